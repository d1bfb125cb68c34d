#pragma once
// lv_bar and lv_slider. Horizontal when w >= h (slider: vertical when h > w). The slider maps every
// PRESSING to a value and sends VALUE_CHANGED only on a change; it never chains a scroll.
#include "widgets/lvq/obj.h"

namespace lvq {

enum bar_mode_t : uint8_t { LV_BAR_MODE_NORMAL, LV_BAR_MODE_SYMMETRICAL, LV_BAR_MODE_RANGE };

class Bar : public Obj {
public:
    explicit Bar(Obj *parent);
    void theme_apply() override;
    Res class_event(Event &e) override;

    void set_value(int32_t v, anim_enable_t anim);
    void set_start_value(int32_t v, anim_enable_t anim);
    void set_range(int32_t min, int32_t max);
    void set_mode(bar_mode_t m);
    int32_t value() const { return value_; }
    int32_t start_value() const { return start_; }
    int32_t min_value() const { return min_; }
    int32_t max_value() const { return max_; }
    bar_mode_t mode() const { return mode_; }
    bool is_horizontal() const;
    // The indicator area in local coordinates for the drawn value.
    Area indicator_area() const;

protected:
    void draw_indicator(struct DrawCtx *ctx);
    static void value_exec(void *var, int32_t v);
    int32_t min_ = 0, max_ = 100, value_ = 0, start_ = 0;
    int32_t drawn_ = 0; // value being drawn (animated)
    bar_mode_t mode_ = LV_BAR_MODE_NORMAL;
};

class Slider : public Bar {
public:
    explicit Slider(Obj *parent);
    void theme_apply() override;
    Res class_event(Event &e) override;
    bool is_vertical() const;
    coord_t ext_draw_size() const override;
    // The knob area in local coordinates.
    Area knob_area() const;
};

Obj *bar_create(Obj *parent);
void bar_set_value(Obj *obj, int32_t value, anim_enable_t anim);
void bar_set_start_value(Obj *obj, int32_t value, anim_enable_t anim);
void bar_set_range(Obj *obj, int32_t min, int32_t max);
void bar_set_mode(Obj *obj, bar_mode_t mode);
int32_t bar_get_value(const Obj *obj);
int32_t bar_get_min_value(const Obj *obj);
int32_t bar_get_max_value(const Obj *obj);

Obj *slider_create(Obj *parent);
inline void slider_set_value(Obj *obj, int32_t v, anim_enable_t anim) {
    bar_set_value(obj, v, anim);
}
inline void slider_set_range(Obj *obj, int32_t min, int32_t max) {
    bar_set_range(obj, min, max);
}
inline void slider_set_mode(Obj *obj, bar_mode_t m) {
    bar_set_mode(obj, m);
}
inline int32_t slider_get_value(const Obj *obj) {
    return bar_get_value(obj);
}
inline int32_t slider_get_min_value(const Obj *obj) {
    return bar_get_min_value(obj);
}
inline int32_t slider_get_max_value(const Obj *obj) {
    return bar_get_max_value(obj);
}
inline constexpr bar_mode_t LV_SLIDER_MODE_NORMAL = LV_BAR_MODE_NORMAL;
inline constexpr bar_mode_t LV_SLIDER_MODE_SYMMETRICAL = LV_BAR_MODE_SYMMETRICAL;
inline constexpr bar_mode_t LV_SLIDER_MODE_RANGE = LV_BAR_MODE_RANGE;

} // namespace lvq
