#pragma once
// lv_btn: a plain object with the button look; not scrollable, sized to its content.
#include "widgets/lvq/obj.h"

namespace lvq {

class Button : public Obj {
public:
    explicit Button(Obj *parent);
    void theme_apply() override;
};

Obj *btn_create(Obj *parent);

} // namespace lvq
