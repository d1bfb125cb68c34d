/*
 * Draws a curve given by a threshold and a ratio over a tick grid and lets the user drag its two
 * handles. The base class owns the tick tables, the plot geometry, the redraw timer and the event
 * handling; the curve class adds the points, their drawing and the meaning of a drag. A change of
 * value leads to compute_points and then to a redraw, which only reads the stored points. init has
 * to run before layout, because layout takes the axis ranges from the first and last tick.
 */
#include "widgets/dyn_curve.h"

#include "widgets/graph_axes.h"
#include "widgets/lvq/color.h"
#include "widgets/lvq/draw.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/indev.h"
#include "widgets/lvq/style.h"
#include "widgets/ui_toolkit.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace lvq;

// Used for both axes; the first and last entries make the default range -80 to 20.
const eq_tick DYN_DEFAULT_TICKS[DYN_DEFAULT_TICK_COUNT] = {{-80, "-80", 0, 0}, {-60, "-60", 0, 0},
                                                           {-40, "-40", 0, 0}, {-20, "-20", 0, 0},
                                                           {0, "0", 0, 0},     {20, "20", 0, 0}};

namespace {

constexpr color_t GRID_EDGE = 0x630C;
constexpr color_t GRID_INNER = 0x4208;
// Out of 255, so about 60 percent when enabled and 30 percent when disabled.
constexpr opa_t FILL_OPA_ON = 153;
constexpr opa_t FILL_OPA_OFF = 76;

const Font *obj_font(const Obj *obj) {
    const Font *f = obj->get_style_text_font();
    return f ? f : font_default();
}

DynGraph *as_dyn(const Obj *obj) {
    return const_cast<DynGraph *>(dynamic_cast<const DynGraph *>(obj));
}
DynCurve *as_curve(const Obj *obj) {
    return const_cast<DynCurve *>(dynamic_cast<const DynCurve *>(obj));
}

void redraw_timer_cb(Timer *t) {
    auto *g = static_cast<DynGraph *>(t->user_data);
    if (!g) return;
    // One redraw per resume: the timer pauses itself here, so requests arriving within its 100 ms
    // period are merged into one.
    obj_invalidate(g);
    g->dirty = 0;
    timer_pause(t);
}

QRect qrect(coord_t x1, coord_t y1, coord_t x2, coord_t y2) {
    // QRect built from two points includes both corners: 0 to 9 is ten pixels wide.
    return QRect(QPoint(x1, y1), QPoint(x2, y2));
}

// Used to compare values at one decimal: 2.34 and 2.39 both give 23 and count as equal.
double trunc10(double v) {
    return std::trunc(10.0 * v);
}

} // namespace

// ---------------------------------------------------------------- shared base

DynGraph::DynGraph(Obj *parent) : Obj(parent) {
    set_default_size(320, 240);
}

DynGraph::~DynGraph() {
    // freed without its DELETE event (a Display torn down by Qt): the timer must not outlive it
    if (timer) timer_del(timer);
    timer = nullptr;
}

void DynGraph::init(const eq_tick *xt, int32_t xn, const eq_tick *yt, int32_t yn, const eq_tick *def_x,
                    int32_t def_xn, const eq_tick *def_y, int32_t def_yn) {
    obj_set_style_pad_all(this, 0, LV_PART_MAIN);
    obj_set_style_bg_color(this, 0x0000, LV_PART_MAIN);
    obj_set_style_bg_opa(this, LV_OPA_COVER, LV_PART_MAIN);
    obj_set_style_border_width(this, 0, LV_PART_MAIN);
    obj_set_style_radius(this, 3, LV_PART_MAIN);
    obj_set_style_bg_color(this, palette_main(LV_PALETTE_LIGHT_BLUE), LV_PART_INDICATOR);
    obj_set_size(this, 320, 240);
    // A table without entries has no range; it falls back to the default like a null one.
    if (!xt || xn <= 0) {
        xt = def_x;
        xn = def_xn;
    }
    if (!yt || yn <= 0) {
        yt = def_y;
        yn = def_yn;
    }
    // The ticks are copied because layout writes pixel positions into them; the caller's table and
    // the constant default stay unchanged.
    x_ticks.assign(xt, xt + xn);
    y_ticks.assign(yt, yt + yn);
    for (auto *ticks : {&x_ticks, &y_ticks})
        for (eq_tick &t : *ticks)
            t.label[sizeof t.label - 1] = '\0';
    timer = timer_create(redraw_timer_cb, 100, this);
}

void DynGraph::request_redraw() {
    dirty = 1;
    if (timer) timer_resume(timer);
}

void DynGraph::layout(coord_t w, coord_t h) {
    // The size of a probe text decides how much room the labels need, and so where the plot
    // starts.
    Point sz;
    txt_get_size(&sz, label_probe(), obj_font(this), get_style_text_letter_space(), 0, LV_COORD_MAX,
                 LV_TEXT_FLAG_NONE);
    label_w = sz.x;
    label_h = sz.y;
    plot = graph_square_plot(w, h, label_w, label_h, space_below(), margins);
    // The range is taken from the ends of the tables without searching, so ticks must be in order.
    x_min = x_ticks.front().value;
    x_max = x_ticks.back().value;
    y_min = y_ticks.front().value;
    y_max = y_ticks.back().value;
    graph_tick_positions(x_ticks.data(), static_cast<int32_t>(x_ticks.size()), plot.width);
    graph_tick_positions(y_ticks.data(), static_cast<int32_t>(y_ticks.size()), plot.height);
    obj_invalidate(this);
    // Comes last because the points depend on the plot and ranges set above.
    compute_points();
}

bool DynGraph::in_handle(const graph_point &c, int32_t r, const Point &p) {
    // A square test that includes the edges: centre 100 and r 8 accept 92 to 108.
    return p.x >= c.x - r && p.x <= c.x + r && p.y >= c.y - r && p.y <= c.y + r;
}

void DynGraph::draw_axes(DrawCtx *ctx) {
    DrawLabelDsc label;
    obj_init_draw_label_dsc(this, LV_PART_MAIN, &label);
    label.font = obj_font(this);
    label.color = 0xFFFF;
    const coord_t lh = label_h;
    const int32_t x0 = plot.x0, y0 = plot.y0, pw = plot.width, ph = plot.height;
    graph_draw_axis_labels(ctx, label, x_ticks, y_ticks, plot.off_left + margins[0], label_w, lh, x0, y0, ph);

    DrawLineDsc line;
    draw_line_dsc_init(&line);
    line.width = 1;
    const int32_t nx = static_cast<int32_t>(x_ticks.size());
    const int32_t ny = static_cast<int32_t>(y_ticks.size());
    for (int32_t k = 0; k < nx; ++k) {
        line.color = k == 0 || k == nx - 1 ? GRID_EDGE : GRID_INNER;
        const coord_t x = x0 + x_ticks[static_cast<size_t>(k)].position;
        const Point a{x, y0}, b{x, y0 + ph};
        draw_line(ctx, &line, &a, &b);
    }
    for (int32_t k = 0; k < ny; ++k) {
        const bool last = k == ny - 1;
        line.color = k == 0 || last ? GRID_EDGE : GRID_INNER;
        const coord_t y = y0 + y_ticks[static_cast<size_t>(k)].position;
        // Horizontal lines other than the last start one pixel in, which leaves the left edge line
        // its own colour. With x0 40 and a width of 200 they run from 41 to 240, the last one from
        // 40 to 241.
        const Point a{last ? x0 : x0 + 1, y}, b{last ? x0 + pw + 1 : x0 + pw, y};
        draw_line(ctx, &line, &a, &b);
    }
}

void DynGraph::draw_segment(DrawCtx *ctx, const graph_point &a, const graph_point &b, const Area &clip) {
    QPainter &p = *ctx->painter;
    p.save();
    // Intersecting keeps the clip the painter already has. save and restore stop this clip from
    // reaching the next segment.
    p.setClipRect(qrect(clip.x1, clip.y1, clip.x2, clip.y2), Qt::IntersectClip);
    if (enabled) {
        DrawLineDsc line;
        draw_line_dsc_init(&line);
        line.color = curve_color();
        line.width = 1;
        const Point pa{a.x, a.y}, pb{b.x, b.y};
        draw_line(ctx, &line, &pa, &pb);
    }
    // the area under the segment, as far down as the object goes
    const coord_t bottom = obj_get_height(this) - 1;
    const coord_t left = std::min(a.x, b.x), right = std::max(a.x, b.x);
    // The right column is left out because the next segment starts there; filling it twice would
    // make a darker stripe at the knee. A vertical segment has no columns and is skipped.
    if (right - 1 >= left) {
        p.setClipRect(qrect(left, std::min(a.y, b.y), right - 1, bottom), Qt::IntersectClip);
        DrawRectDsc fill;
        draw_rect_dsc_init(&fill);
        fill.bg_color = curve_color();
        fill.bg_opa = enabled ? FILL_OPA_ON : FILL_OPA_OFF;
        // The polygon reaches past the object's bottom, but the clip passed in still applies and
        // ends the fill where the caller wants it.
        const Point poly[4] = {{a.x, a.y}, {b.x, b.y}, {b.x, bottom + 1}, {a.x, bottom + 1}};
        draw_polygon(ctx, &fill, poly, 4);
    }
    p.restore();
}

void DynGraph::draw_handle(DrawCtx *ctx, const graph_point &c, const char *letter) {
    const coord_t r = label_h / 2;
    QPainter &p = *ctx->painter;
    p.save();
    // Wider than the plot by the handle's radius, so a handle on the edge is drawn whole.
    p.setClipRect(
        qrect(plot.x0 - r, plot.y0 - r, plot.x0 + plot.width + r + 1, plot.y0 + plot.height + r + 1),
        Qt::IntersectClip);
    DrawRectDsc d;
    draw_rect_dsc_init(&d);
    d.radius = LV_RADIUS_CIRCLE;
    d.bg_color = 0x0000;
    d.bg_opa = LV_OPA_COVER;
    d.border_width = 1;
    d.border_opa = LV_OPA_COVER;
    d.border_color = palette_main(enabled ? LV_PALETTE_ORANGE : LV_PALETTE_GREY);
    const Area a{c.x - r, c.y - r, c.x + r, c.y + r};
    draw_rect(ctx, &d, &a);
    DrawLabelDsc text;
    obj_init_draw_label_dsc(this, LV_PART_MAIN, &text);
    text.font = obj_font(this);
    text.color = 0xFFFF;
    text.align = LV_TEXT_ALIGN_CENTER;
    ui_draw_label_vcenter(ctx, &text, &a, letter, nullptr);
    p.restore();
}

Res DynGraph::class_event(Event &e) {
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    switch (e.code) {
    case LV_EVENT_DRAW_POST_END: {
        DrawCtx *ctx = event_get_draw_ctx(&e);
        draw_axes(ctx);
        draw_curve(ctx);
        break;
    }
    case LV_EVENT_SIZE_CHANGED:
        layout(obj_get_width(this), obj_get_height(this));
        break;
    case LV_EVENT_PRESSED: {
        if (!enabled) break;
        Point pt;
        indev_get_point(indev_get_act(), &pt);
        // Points and plot are relative to the object, so the absolute pointer position is
        // converted first.
        return on_pressed({pt.x - coords().x1, pt.y - coords().y1});
    }
    case LV_EVENT_PRESSING: {
        // on_pressing divides by the plot width, so an empty plot must not get there.
        if (!enabled || !drag_mode || plot.width <= 0 || plot.height <= 0) break;
        Point pt;
        indev_get_point(indev_get_act(), &pt);
        return on_pressing({pt.x - coords().x1, pt.y - coords().y1});
    }
    case LV_EVENT_RELEASED:
    case LV_EVENT_PRESS_LOST:
        // A lost press ends the drag as a release does, so the widget never keeps it.
        on_released();
        break;
    case LV_EVENT_DELETE:
        if (timer) timer_del(timer);
        // Cleared so that the destructor does not delete the timer a second time.
        timer = nullptr;
        x_ticks.clear();
        y_ticks.clear();
        drag_mode = 0;
        break;
    default:
        break;
    }
    return Res::Ok;
}

// ---------------------------------------------------------------- dynamics curve

void DynCurve::compute_points() {
    // The tables are empty after the DELETE event, and front() on an empty vector is undefined.
    if (x_ticks.empty() || y_ticks.empty()) return;
    points = dyn_curve_points(plot, x_min, x_max, y_min, y_max, x_ticks.front().value, x_ticks.back().value,
                              threshold, ratio);
}

void DynCurve::draw_curve(DrawCtx *ctx) {
    const Area clip{plot.x0 + 1, plot.y0 + 1, plot.x0 + plot.width, plot.y0 + plot.height - 1};
    draw_segment(ctx, points.start, points.knee, clip);
    draw_segment(ctx, points.knee, points.end, clip);
    // Handles come after both segments so that the curve does not cross their letters.
    draw_handle(ctx, points.knee, "T");
    draw_handle(ctx, points.end, "R");
}

Res DynCurve::on_pressed(const Point &p) {
    const int32_t r = label_h / 2;
    // The knee is tested first, so it gets the press when the handles overlap.
    if (in_handle(points.knee, r, p))
        drag_mode = 1;
    else if (in_handle(points.end, r, p))
        drag_mode = 2;
    else
        return Res::Ok;
    obj_invalidate(this);
    request_redraw();
    // The drag belongs to the handle: nothing above may turn it into a scroll.
    obj_clear_flag(this, LV_OBJ_FLAG_SCROLL_CHAIN | LV_OBJ_FLAG_SCROLLABLE);
    return Res::Ok;
}

Res DynCurve::on_pressing(Point p) {
    const int32_t x0 = plot.x0, y0 = plot.y0, pw = plot.width, ph = plot.height;
    // The pointer may leave the widget during a drag; its position is held inside the plot.
    p.x = std::clamp(p.x, x0, x0 + pw);
    p.y = std::clamp(p.y, y0 + 1, y0 + ph);
    if (drag_mode == 2) {
        // At or below the knee there is no height to divide by, so the ratio stays as it is.
        if (p.y < points.knee.y) {
            // horizontal distance from the knee to the end of the input axis over the height above it
            const double span = x_max - x_min;
            const double x_last = span == 0.0 ? 0.0 : (x_ticks.back().value - x_min) * pw / span;
            const float q =
                10.0f * static_cast<float>(x0 + static_cast<int32_t>(std::trunc(x_last)) - points.knee.x) /
                static_cast<float>(points.knee.y - p.y);
            // Cut to one decimal and held to 1 to 20. With 80 px to the end of the axis and 30 px
            // above the knee, q is 26.67 and the ratio 2.6.
            const float r = std::clamp(std::trunc(q) / 10.0f, 1.0f, 20.0f);
            if (trunc10(r) != trunc10(ratio)) {
                ratio = r;
                compute_points();
            }
        }
    } else if (drag_mode == 1) {
        // Pixel to axis value: on -80 to 20 over 200 px, a pointer 100 px from the left gives -30.
        // The full value is stored, but only when its first decimal differs.
        const double t = static_cast<double>(p.x - x0) * (x_max - x_min) / pw + x_min;
        if (trunc10(t) != trunc10(threshold)) {
            threshold = t;
            compute_points();
        }
    }
    // Sent for every move, even if the value stayed the same. Inv means the object may be gone, so
    // nothing is touched afterwards.
    if (event_send(this, LV_EVENT_VALUE_CHANGED) == Res::Inv) return Res::Inv;
    request_redraw();
    return Res::Ok;
}

void DynCurve::on_released() {
    drag_mode = 0;
    obj_invalidate(this);
    // Gives back the scrolling that on_pressed took away. This runs on every release, also when no
    // handle was held.
    obj_add_flag(this, LV_OBJ_FLAG_SCROLL_CHAIN | LV_OBJ_FLAG_SCROLLABLE);
}

// ---------------------------------------------------------------- public interface

Obj *dyn_curve_create(Obj *parent, const eq_tick *xt, int32_t xn, const eq_tick *yt, int32_t yn) {
    DynCurve *c = create<DynCurve>(parent);
    c->init(xt, xn, yt, yn, DYN_DEFAULT_TICKS, DYN_DEFAULT_TICK_COUNT, DYN_DEFAULT_TICKS,
            DYN_DEFAULT_TICK_COUNT);
    // Both values are set before layout, which computes the points from them.
    c->threshold = -20;
    c->ratio = 2.0;
    // the size just set; the first layout pass lays it out again
    c->layout(320, 240);
    return c;
}

void dyn_curve_set_enabled(Obj *obj, bool en) {
    // Accepts any graph built on the shared base, not just this curve.
    if (DynGraph *g = as_dyn(obj)) {
        g->enabled = en ? 1 : 0;
        obj_invalidate(g);
    }
}

void dyn_curve_set_threshold(Obj *obj, double threshold) {
    if (DynCurve *c = as_curve(obj)) {
        // Stored as given and shown at once, without a value changed event.
        c->threshold = threshold;
        c->compute_points();
        obj_invalidate(c);
    }
}

void dyn_curve_set_ratio(Obj *obj, double ratio) {
    if (DynCurve *c = as_curve(obj)) {
        // The limits of 1 to 20 and the step of 0.1 belong to dragging and are not applied here.
        c->ratio = ratio;
        c->compute_points();
        obj_invalidate(c);
    }
}

double dyn_curve_get_threshold(const Obj *obj) {
    const DynCurve *c = as_curve(obj);
    // 0.0 is also a valid threshold, so the result does not reveal a wrong object.
    return c ? c->threshold : 0.0;
}

double dyn_curve_get_ratio(const Obj *obj) {
    const DynCurve *c = as_curve(obj);
    return c ? c->ratio : 0.0;
}
