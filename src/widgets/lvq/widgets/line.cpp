/*
 * Draws a polyline from its own copy of the points it is given. Setting the points also marks the
 * layout dirty, self_size reports the room they need, and the main draw event strokes one segment
 * for each neighbouring pair. The free functions do nothing when the object is not a Line.
 */
#include "widgets/lvq/widgets/line.h"

#include "widgets/lvq/draw.h"
#include "widgets/lvq/obj_p.h"

#include <algorithm>

namespace lvq {

Line::Line(Obj *parent) : Obj(parent) {
    set_default_size(LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    flags &= ~(LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);
}

void Line::theme_apply() {
    obj_add_style(this, theme::line(), LV_PART_MAIN);
}

void Line::set_points(const Point *points, uint16_t n) {
    // A null pointer gives an empty range whatever n says, which clears the line.
    points_.assign(points, points + (points ? n : 0));
    obj_mark_layout_as_dirty(this);
    update();
}

void Line::set_y_invert(bool en) {
    y_invert_ = en;
    update();
}

// Measured from the origin, so negative coordinates add nothing. Points (0,0) and (50,20) with a
// line width of 4 give 54 by 24.
Point Line::self_size(coord_t) const {
    coord_t w = 0, h = 0;
    for (const Point &p : points_) {
        w = std::max(w, p.x);
        h = std::max(h, p.y);
    }
    const coord_t lw = get_style_line_width();
    return {points_.empty() ? 0 : w + lw, points_.empty() ? 0 : h + lw};
}

Res Line::class_event(Event &e) {
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    if (e.code != LV_EVENT_DRAW_MAIN || points_.size() < 2) return Res::Ok;
    DrawCtx *ctx = event_get_draw_ctx(&e);
    DrawLineDsc d;
    obj_init_draw_line_dsc(this, LV_PART_MAIN, &d);
    Area ca;
    obj_get_content_coords(this, &ca);
    area_move(&ca, -coords().x1, -coords().y1);
    // With a content height of 40, h is 39, so an inverted y of 0 lands on row 39 and a y of 39 on
    // row 0.
    const coord_t h = ca.height() - 1;
    for (size_t i = 0; i + 1 < points_.size(); ++i) {
        Point a{ca.x1 + points_[i].x, ca.y1 + (y_invert_ ? h - points_[i].y : points_[i].y)};
        Point b{ca.x1 + points_[i + 1].x, ca.y1 + (y_invert_ ? h - points_[i + 1].y : points_[i + 1].y)};
        draw_line(ctx, &d, &a, &b);
    }
    return Res::Ok;
}

Obj *line_create(Obj *parent) {
    return create<Line>(parent);
}
void line_set_points(Obj *obj, const Point points[], uint16_t n) {
    if (Line *l = dynamic_cast<Line *>(obj)) l->set_points(points, n);
}
void line_set_y_invert(Obj *obj, bool en) {
    if (Line *l = dynamic_cast<Line *>(obj)) l->set_y_invert(en);
}

} // namespace lvq
