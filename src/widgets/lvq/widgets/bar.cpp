/*
 * Draws a value as a filled stretch of a track, and for the slider adds a knob at the filled
 * stretch's moving end and turns pointer positions into values. Two numbers drive it: value_ is
 * the value callers read, drawn_ is the one on screen, and the two differ while an animation runs.
 * Setters change this state and ask for a repaint; the draw event then goes through
 * indicator_area, which works out the geometry from drawn_ on each call. The slider's knob is
 * derived from that same area, so the two stay aligned.
 */
#include "widgets/lvq/widgets/bar.h"

#include "widgets/lvq/anim.h"
#include "widgets/lvq/draw.h"
#include "widgets/lvq/indev.h"
#include "widgets/lvq/obj_p.h"

#include <algorithm>

namespace lvq {

namespace {

// Areas include both corners, so an empty indicator comes out with x2 = x1 - 1 and fails this
// test.
bool valid(const Area &a) {
    return a.x2 >= a.x1 && a.y2 >= a.y1;
}

// A plain bar has no knob and gets an invalid area, which the repaint loop below skips.
Area knob_of(const Bar *b) {
    const Slider *s = dynamic_cast<const Slider *>(b);
    return s ? s->knob_area() : Area{0, 0, -1, -1};
}

bool draws_outside(const Bar *b, part_t part) {
    return b->get_style_shadow_width(part) > 0 || b->get_style_shadow_spread(part) > 0;
}

// A value set at once repaints only what it moves: the indicator's moving end with its rounding,
// and a slider's knob where it was and where it is. Meters that change every frame then repaint
// a few rows rather than the whole bar. False where that is not certain (other modes, shadows that
// reach outside a part, companions, an indicator so short that its rounded ends meet): the
// caller repaints the whole bar then.
bool invalidate_moved_end(Bar *b, const Area &indicator_before, const Area &knob_before) {
    // Only in normal mode is the other end pinned to min_, so that a single end can move.
    if (b->mode() != LV_BAR_MODE_NORMAL || b->in().shadow || b->in().post) return false;
    if (draws_outside(b, LV_PART_INDICATOR) || draws_outside(b, LV_PART_KNOB)) return false;
    const Area after = b->indicator_area();
    if (!valid(indicator_before) || !valid(after)) return false;
    // This test must agree with the one in indicator_area, or the band would follow the wrong
    // axis.
    const bool hor = b->coords().width() >= b->coords().height();
    const coord_t thickness = hor ? after.height() : after.width();
    const coord_t len_before = hor ? indicator_before.width() : indicator_before.height();
    const coord_t len_after = hor ? after.width() : after.height();
    // With a thickness of 10, both lengths must be at least 13 for the short cut to apply.
    if (std::min(len_before, len_after) <= thickness + 2) return false;
    const coord_t reach = thickness / 2 + 2; // the rounding of the end, and a row for smoothing
    const coord_t ext = b->in().ext;
    QRect band;
    if (hor) {
        // With x2 going from 49 to 59 at thickness 10, reach is 7 and the band covers 42 to 60
        // before the ext shift.
        const coord_t lo = std::min(indicator_before.x2, after.x2) - reach;
        const coord_t hi = std::max(indicator_before.x2, after.x2) + 1;
        band = QRect(lo + ext, 0, hi - lo + 1, b->height());
    } else {
        // A vertical indicator grows upwards, so its moving end is y1 and the rounding lies below
        // it; reach is therefore added on the high side.
        const coord_t lo = std::min(indicator_before.y1, after.y1) - 1;
        const coord_t hi = std::max(indicator_before.y1, after.y1) + reach;
        band = QRect(0, lo + ext, b->width(), hi - lo + 1);
    }
    // By now drawn_ holds the new value, so knob_of gives the new place while knob_before holds
    // the old one. Each is widened by one unit on every side.
    for (const Area &k : {knob_before, knob_of(b)})
        if (valid(k)) band |= QRect(k.x1 + ext - 1, k.y1 + ext - 1, k.width() + 2, k.height() + 2);
    b->update(band);
    return true;
}

} // namespace

Bar::Bar(Obj *parent) : Obj(parent) {
    set_default_size(LV_DPI_DEF * 2, LV_DPI_DEF / 10);
    flags &= ~(LV_OBJ_FLAG_CHECKABLE | LV_OBJ_FLAG_SCROLLABLE);
}

void Bar::theme_apply() {
    obj_add_style(this, theme::bg_color_primary_muted(), LV_PART_MAIN);
    obj_add_style(this, theme::circle(), LV_PART_MAIN);
    obj_add_style(this, theme::bg_color_primary(), LV_PART_INDICATOR);
    obj_add_style(this, theme::circle(), LV_PART_INDICATOR);
}

bool Bar::is_horizontal() const {
    return coords().width() >= coords().height();
}

// Animation step: it moves drawn_ only, as value_ already holds the target. The function also
// identifies the animation in the anim_del calls, so both uses must name the same callback.
void Bar::value_exec(void *var, int32_t v) {
    Bar *b = static_cast<Bar *>(var);
    b->drawn_ = v;
    b->update();
}

void Bar::set_value(int32_t v, anim_enable_t anim) {
    // std::clamp needs min_ <= max_, which set_range ensures by swapping.
    v = std::clamp(v, min_, max_);
    if (mode_ == LV_BAR_MODE_RANGE && v < start_) v = start_;
    // Both must match: if value_ is already v but an animation is still under way, a call without
    // animation has to go on and finish it at once.
    if (v == value_ && drawn_ == v) return;
    const int32_t from = drawn_;
    value_ = v;
    // A running animation would otherwise keep overwriting drawn_. The new one starts from the
    // value on screen, so a change midway does not jump.
    anim_del(this, value_exec);
    if (anim && from != v) {
        Anim a;
        anim_init(&a);
        anim_set_var(&a, this);
        anim_set_exec_cb(&a, value_exec);
        anim_set_values(&a, from, v);
        const uint32_t t = get_style_anim_time();
        // A style time of zero falls back to 200.
        anim_set_time(&a, t ? t : 200);
        anim_start(&a);
    } else {
        // Both areas depend on drawn_, so they must be taken before it is assigned.
        const Area indicator_before = indicator_area();
        const Area knob_before = knob_of(this);
        drawn_ = v;
        if (invalidate_moved_end(this, indicator_before, knob_before)) return;
    }
    obj_invalidate(this);
}

void Bar::set_start_value(int32_t v, anim_enable_t) {
    start_ = std::clamp(v, min_, max_);
    obj_invalidate(this);
}

void Bar::set_range(int32_t min, int32_t max) {
    if (min > max) std::swap(min, max);
    min_ = min;
    max_ = max;
    value_ = std::clamp(value_, min_, max_);
    start_ = std::clamp(start_, min_, max_);
    // The old animation runs towards a value of the old range, so it is dropped and the display
    // snaps to the clamped value.
    anim_del(this, value_exec);
    drawn_ = value_;
    obj_invalidate(this);
}

void Bar::set_mode(bar_mode_t m) {
    mode_ = m;
    if (mode_ != LV_BAR_MODE_RANGE) start_ = min_;
    obj_invalidate(this);
}

Area Bar::indicator_area() const {
    const coord_t w = coords().width(), h = coords().height();
    Area bar{get_style_pad_left(), get_style_pad_top(), w - 1 - get_style_pad_right(),
             h - 1 - get_style_pad_bottom()};
    // The difference of two int32_t values can exceed 32 bits, so the range and the products in
    // pos use 64.
    const int64_t range = static_cast<int64_t>(max_) - min_;
    const bool hor = w >= h && !(dynamic_cast<const Slider *>(this) && h > w);
    const coord_t len = hor ? bar.width() : bar.height();
    auto pos = [&](int32_t v) -> coord_t {
        // For 0 to 100 on a length of 200, value 50 gives 100. A range of zero puts every value at
        // 0, which makes the indicator empty instead of dividing by zero.
        return range ? static_cast<coord_t>((static_cast<int64_t>(v) - min_) * len / range) : 0;
    };
    int32_t from = min_;
    // Zero is the origin only if it lies strictly inside the range; otherwise the fill starts at
    // min_.
    if (mode_ == LV_BAR_MODE_SYMMETRICAL && min_ < 0 && max_ > 0)
        from = 0;
    else if (mode_ == LV_BAR_MODE_RANGE)
        from = start_;
    coord_t a = pos(from), b = pos(drawn_);
    // For -100 to 100 on a length of 200, a drawn value of -50 gives 100 and 50, swapped to cover
    // offsets 50 to 99.
    if (a > b) std::swap(a, b);
    if (hor) return {bar.x1 + a, bar.y1, bar.x1 + b - 1, bar.y2};
    return {bar.x1, bar.y2 - b + 1, bar.x2, bar.y2 - a};
}

void Bar::draw_indicator(DrawCtx *ctx) {
    const Area ia = indicator_area();
    if (ia.width() <= 0 || ia.height() <= 0) return;
    DrawRectDsc d;
    obj_init_draw_rect_dsc(this, LV_PART_INDICATOR, &d);
    draw_rect(ctx, &d, &ia);
}

Res Bar::class_event(Event &e) {
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    if (e.code == LV_EVENT_DRAW_MAIN) draw_indicator(event_get_draw_ctx(&e));
    return Res::Ok;
}

// ---------------------------------------------------------------- slider

Slider::Slider(Obj *parent) : Bar(parent) {
    flags &= ~(LV_OBJ_FLAG_SCROLL_CHAIN | LV_OBJ_FLAG_SCROLLABLE);
    flags |= LV_OBJ_FLAG_SCROLL_ON_FOCUS;
    ext_click_area = dpx(8);
}

void Slider::theme_apply() {
    Bar::theme_apply();
    obj_add_style(this, theme::knob(), LV_PART_KNOB);
    obj_add_style(this, theme::pressed(), LV_PART_KNOB | LV_STATE_PRESSED);
}

// A square counts as horizontal, in line with w >= h in Bar.
bool Slider::is_vertical() const {
    return coords().height() > coords().width();
}

// The knob is centred on the indicator's end and grown by its padding: it reaches past the bar.
coord_t Slider::ext_draw_size() const {
    // The final 0 keeps negative paddings from shrinking the margin.
    const coord_t kp = std::max({get_style_pad_left(LV_PART_KNOB), get_style_pad_right(LV_PART_KNOB),
                                 get_style_pad_top(LV_PART_KNOB), get_style_pad_bottom(LV_PART_KNOB), 0});
    // At either end of the track half the knob sticks out. A 200 by 10 slider with knob padding 4
    // needs 4 + 5 + 1 = 10.
    return kp + std::min(coords().width(), coords().height()) / 2 + 1;
}

Area Slider::knob_area() const {
    const Area ia = indicator_area();
    const coord_t w = coords().width(), h = coords().height();
    Area k;
    if (!is_vertical()) {
        const coord_t t = h - get_style_pad_top() - get_style_pad_bottom();
        // The knob is as long as the track is thick and centred on the moving end: with thickness
        // 10 and ia.x2 at 99, it covers 95 to 104 before padding. For an empty indicator, x2 + 1
        // is still its start.
        const coord_t cx = (mode_ == LV_BAR_MODE_SYMMETRICAL && drawn_ < 0) ? ia.x1 : ia.x2 + 1;
        k = {cx - t / 2, get_style_pad_top(), cx - t / 2 + t - 1, h - 1 - get_style_pad_bottom()};
    } else {
        const coord_t t = w - get_style_pad_left() - get_style_pad_right();
        const coord_t cy = (mode_ == LV_BAR_MODE_SYMMETRICAL && drawn_ < 0) ? ia.y2 + 1 : ia.y1;
        k = {get_style_pad_left(), cy - t / 2, w - 1 - get_style_pad_right(), cy - t / 2 + t - 1};
    }
    k.x1 -= get_style_pad_left(LV_PART_KNOB);
    k.x2 += get_style_pad_right(LV_PART_KNOB);
    k.y1 -= get_style_pad_top(LV_PART_KNOB);
    k.y2 += get_style_pad_bottom(LV_PART_KNOB);
    return k;
}

Res Slider::class_event(Event &e) {
    // Bar handles the event first, so the knob is painted over the indicator.
    if (Bar::class_event(e) == Res::Inv) return Res::Inv;
    switch (e.code) {
    case LV_EVENT_PRESSING: {
        Point p;
        indev_get_point(indev_get_act(), &p);
        const Area &c = coords();
        const int64_t range = static_cast<int64_t>(max_) - min_;
        int64_t v;
        if (!is_vertical()) {
            const coord_t len = c.width() - get_style_pad_left() - get_style_pad_right();
            // On a track 200 long starting at 0, with range 0 to 100, a pointer at 50 gives 25. A
            // track without length gives min_.
            v = min_ +
                (len > 0 ? (static_cast<int64_t>(p.x) - (c.x1 + get_style_pad_left())) * range / len : 0);
        } else {
            const coord_t len = c.height() - get_style_pad_top() - get_style_pad_bottom();
            // Measured up from the bottom edge, as the vertical indicator grows that way.
            v = min_ +
                (len > 0 ? (static_cast<int64_t>(c.y2 - get_style_pad_bottom()) - p.y) * range / len : 0);
        }
        // The pointer may be dragged beyond the track, which gives values outside the range.
        const int32_t nv = static_cast<int32_t>(std::clamp<int64_t>(v, min_, max_));
        if (nv != value_) {
            // Without animation drawn_ follows at once, which keeps the knob with the pointer.
            set_value(nv, LV_ANIM_OFF);
            if (event_send(this, LV_EVENT_VALUE_CHANGED) == Res::Inv) return Res::Inv;
        }
        break;
    }
    case LV_EVENT_DRAW_MAIN: {
        DrawRectDsc d;
        obj_init_draw_rect_dsc(this, LV_PART_KNOB, &d);
        const Area k = knob_area();
        draw_rect(event_get_draw_ctx(&e), &d, &k);
        break;
    }
    default:
        break;
    }
    return Res::Ok;
}

// ---------------------------------------------------------------- API

Obj *bar_create(Obj *parent) {
    return create<Bar>(parent);
}
Obj *slider_create(Obj *parent) {
    return create<Slider>(parent);
}
// The cast yields null for a null pointer or another kind of object, and the call then does
// nothing. Sliders pass, being bars.
void bar_set_value(Obj *obj, int32_t value, anim_enable_t anim) {
    if (Bar *b = dynamic_cast<Bar *>(obj)) b->set_value(value, anim);
}
void bar_set_start_value(Obj *obj, int32_t value, anim_enable_t anim) {
    if (Bar *b = dynamic_cast<Bar *>(obj)) b->set_start_value(value, anim);
}
void bar_set_range(Obj *obj, int32_t min, int32_t max) {
    if (Bar *b = dynamic_cast<Bar *>(obj)) b->set_range(min, max);
}
void bar_set_mode(Obj *obj, bar_mode_t mode) {
    if (Bar *b = dynamic_cast<Bar *>(obj)) b->set_mode(mode);
}
// A result of 0 can also mean that obj is not a bar.
int32_t bar_get_value(const Obj *obj) {
    const Bar *b = dynamic_cast<const Bar *>(obj);
    return b ? b->value() : 0;
}
int32_t bar_get_min_value(const Obj *obj) {
    const Bar *b = dynamic_cast<const Bar *>(obj);
    return b ? b->min_value() : 0;
}
int32_t bar_get_max_value(const Obj *obj) {
    const Bar *b = dynamic_cast<const Bar *>(obj);
    return b ? b->max_value() : 0;
}

} // namespace lvq
