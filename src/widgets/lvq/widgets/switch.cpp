/*
 * Draws a two-state switch whose knob position runs from 0 to 1000. A VALUE_CHANGED event starts a
 * slide towards the position for the checked state, and pos_exec stores each step and asks for a
 * repaint. The draw event paints the indicator first and the knob over it.
 */
#include "widgets/lvq/widgets/switch.h"

#include "widgets/lvq/anim.h"
#include "widgets/lvq/draw.h"
#include "widgets/lvq/obj_p.h"

namespace lvq {

Switch::Switch(Obj *parent) : Obj(parent) {
    set_default_size(4 * LV_DPI_DEF / 10, 4 * LV_DPI_DEF / 17);
    flags &= ~LV_OBJ_FLAG_SCROLLABLE;
    flags |= LV_OBJ_FLAG_CHECKABLE | LV_OBJ_FLAG_SCROLL_ON_FOCUS;
}

Switch::~Switch() {
    // The animation holds a bare pointer to this object, so it has to go before the object does.
    anim_del(this, pos_exec);
}

void Switch::theme_apply() {
    obj_add_style(this, theme::bg_color_grey(), LV_PART_MAIN);
    obj_add_style(this, theme::circle(), LV_PART_MAIN);
    obj_add_style(this, theme::anim_fast(), LV_PART_MAIN);
    obj_add_style(this, theme::circle(), LV_PART_INDICATOR);
    obj_add_style(this, theme::bg_color_primary(), LV_PART_INDICATOR | LV_STATE_CHECKED);
    obj_add_style(this, theme::knob(), LV_PART_KNOB);
    obj_add_style(this, theme::bg_color_white(), LV_PART_KNOB);
    obj_add_style(this, theme::switch_knob(), LV_PART_KNOB);
}

void Switch::pos_exec(void *var, int32_t v) {
    Switch *s = static_cast<Switch *>(var);
    s->pos_ = v;
    s->update();
}

void Switch::animate_to(int32_t target) {
    const uint32_t t = get_style_anim_time();
    if (!t || !isVisible()) {
        // A slide that is still running would overwrite the position set here.
        anim_del(this, pos_exec);
        pos_ = target;
        update();
        return;
    }
    Anim a;
    anim_init(&a);
    anim_set_var(&a, this);
    anim_set_exec_cb(&a, pos_exec);
    // Starting from the current position lets a toggle in mid-slide turn back from where the knob
    // is.
    anim_set_values(&a, pos_, target);
    anim_set_time(&a, t);
    anim_start(&a);
}

// The knob is a square as high as the padded switch, then widened by its own part's padding. At 52
// by 30 with padding 3, kh is 24 and travel is 22, so position 1000 puts x at 25 and the right
// edge at 48.
Area Switch::knob_area() const {
    const coord_t w = coords().width(), h = coords().height();
    const coord_t pl = get_style_pad_left(), pr = get_style_pad_right(), pt = get_style_pad_top(),
                  pb = get_style_pad_bottom();
    const coord_t kh = h - pt - pb;
    const coord_t travel = w - pl - pr - kh;
    const coord_t x = pl + travel * pos_ / 1000;
    Area k{x, pt, x + kh - 1, h - 1 - pb};
    k.x1 -= get_style_pad_left(LV_PART_KNOB);
    k.x2 += get_style_pad_right(LV_PART_KNOB);
    k.y1 -= get_style_pad_top(LV_PART_KNOB);
    k.y2 += get_style_pad_bottom(LV_PART_KNOB);
    return k;
}

Res Switch::class_event(Event &e) {
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    if (e.code == LV_EVENT_VALUE_CHANGED) {
        animate_to(has_state(LV_STATE_CHECKED) ? 1000 : 0);
    } else if (e.code == LV_EVENT_DRAW_MAIN) {
        // state set by code (no VALUE_CHANGED) snaps the knob
        const int32_t target = has_state(LV_STATE_CHECKED) ? 1000 : 0;
        // While a slide runs, the animation owns pos_. Setting it here as well would throw the
        // knob to its end on the next repaint.
        if (!anim_get(this, pos_exec)) pos_ = target;
        DrawCtx *ctx = event_get_draw_ctx(&e);
        const coord_t w = coords().width(), h = coords().height();
        const Area ind{get_style_pad_left(), get_style_pad_top(), w - 1 - get_style_pad_right(),
                       h - 1 - get_style_pad_bottom()};
        DrawRectDsc d;
        obj_init_draw_rect_dsc(this, LV_PART_INDICATOR, &d);
        draw_rect(ctx, &d, &ind);
        DrawRectDsc kd;
        obj_init_draw_rect_dsc(this, LV_PART_KNOB, &kd);
        const Area k = knob_area();
        draw_rect(ctx, &kd, &k);
    }
    return Res::Ok;
}

Obj *switch_create(Obj *parent) {
    return create<Switch>(parent);
}

} // namespace lvq
