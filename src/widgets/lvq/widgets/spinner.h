#pragma once
// lv_spinner: a ring and an indicator arc whose end runs linearly and whose start runs ease-in-out
// over the period, repeating, rotated by 270 degrees.
#include "widgets/lvq/obj.h"

namespace lvq {

class Spinner : public Obj {
public:
    Spinner(Obj *parent, uint32_t time, uint32_t arc_length);
    void theme_apply() override;
    Res class_event(Event &e) override;
    int32_t start_angle() const { return start_; }
    int32_t end_angle() const { return end_; }

private:
    static void start_exec(void *var, int32_t v);
    static void end_exec(void *var, int32_t v);
    int32_t start_ = 0, end_ = 0;
};

Obj *spinner_create(Obj *parent, uint32_t time, uint32_t arc_length);

} // namespace lvq
