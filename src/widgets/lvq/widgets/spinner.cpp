/*
 * Shows an endlessly turning arc over a full ring. Two animations started in the constructor write
 * the start and end angles, and each write asks for a repaint. The draw event then paints the ring
 * and the indicator from the latest pair of angles.
 */
#include "widgets/lvq/widgets/spinner.h"

#include "widgets/lvq/anim.h"
#include "widgets/lvq/draw.h"
#include "widgets/lvq/obj_p.h"

#include <algorithm>

namespace lvq {

Spinner::Spinner(Obj *parent, uint32_t time, uint32_t arc_length) : Obj(parent) {
    set_default_size(LV_DPI_DEF, LV_DPI_DEF);
    flags &= ~(LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);
    Anim a;
    anim_init(&a);
    anim_set_var(&a, this);
    anim_set_exec_cb(&a, end_exec);
    // Both ends travel 360 degrees per period, so a repeat joins without a jump. With an
    // arc_length of 60 the end runs from 60 to 420 and the start from 0 to 360.
    anim_set_values(&a, static_cast<int32_t>(arc_length), 360 + static_cast<int32_t>(arc_length));
    anim_set_time(&a, time);
    anim_set_repeat_count(&a, LV_ANIM_REPEAT_INFINITE);
    anim_set_path_cb(&a, anim_path_linear);
    anim_start(&a);
    anim_set_exec_cb(&a, start_exec);
    anim_set_values(&a, 0, 360);
    anim_set_path_cb(&a, anim_path_ease_in_out);
    anim_start(&a);
}

void Spinner::theme_apply() {
    obj_add_style(this, theme::arc_indic(), LV_PART_MAIN);
    obj_add_style(this, theme::arc_indic(), LV_PART_INDICATOR);
    obj_add_style(this, theme::arc_indic_primary(), LV_PART_INDICATOR);
}

void Spinner::start_exec(void *var, int32_t v) {
    Spinner *s = static_cast<Spinner *>(var);
    s->start_ = v;
    s->update();
}
void Spinner::end_exec(void *var, int32_t v) {
    Spinner *s = static_cast<Spinner *>(var);
    s->end_ = v;
    s->update();
}

Res Spinner::class_event(Event &e) {
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    if (e.code != LV_EVENT_DRAW_MAIN) return Res::Ok;
    DrawCtx *ctx = event_get_draw_ctx(&e);
    Area ca;
    obj_get_content_coords(this, &ca);
    area_move(&ca, -coords().x1, -coords().y1);
    const coord_t r = std::min(ca.width(), ca.height()) / 2;
    // A content box under two pixels in either direction has no radius to draw, and a negative one
    // must not reach the unsigned cast below.
    if (r <= 0) return Res::Ok;
    const Point c{ca.x1 + ca.width() / 2, ca.y1 + ca.height() / 2};
    DrawArcDsc bg;
    obj_init_draw_arc_dsc(this, LV_PART_MAIN, &bg);
    draw_arc(ctx, &bg, &c, static_cast<uint16_t>(r), 0, 360);
    DrawArcDsc ind;
    obj_init_draw_arc_dsc(this, LV_PART_INDICATOR, &ind);
    // A start of 0 and an end of 60 become 270 and 330. An end of 120 wraps to 30, so the second
    // angle can be the smaller one.
    const int32_t s = (start_ + 270) % 360, en = (end_ + 270) % 360;
    draw_arc(ctx, &ind, &c, static_cast<uint16_t>(r), static_cast<uint16_t>(s), static_cast<uint16_t>(en));
    return Res::Ok;
}

Obj *spinner_create(Obj *parent, uint32_t time, uint32_t arc_length) {
    return create<Spinner>(parent, time, arc_length);
}

} // namespace lvq
