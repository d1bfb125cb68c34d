#pragma once
// lv_switch: checkable, 52 x 30; the knob slides in the theme's animation time (120 ms).
#include "widgets/lvq/obj.h"

namespace lvq {

class Switch : public Obj {
public:
    explicit Switch(Obj *parent);
    ~Switch() override;
    void theme_apply() override;
    Res class_event(Event &e) override;
    // Knob position 0 (off) .. 1000 (on), animated.
    int32_t knob_pos() const { return pos_; }
    Area knob_area() const;

private:
    static void pos_exec(void *var, int32_t v);
    void animate_to(int32_t target);
    int32_t pos_ = 0;
};

Obj *switch_create(Obj *parent);

} // namespace lvq
