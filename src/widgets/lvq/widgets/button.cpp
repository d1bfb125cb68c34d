/*
 * Sets up an object whose look comes from theme_apply: one base style, plus one bound to the
 * pressed state and one to the checked state.
 */
#include "widgets/lvq/widgets/button.h"

#include "widgets/lvq/obj_p.h"

namespace lvq {

Button::Button(Obj *parent) : Obj(parent) {
    set_default_size(LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    flags &= ~LV_OBJ_FLAG_SCROLLABLE;
}

void Button::theme_apply() {
    obj_add_style(this, theme::btn(), LV_PART_MAIN);
    obj_add_style(this, theme::pressed(), LV_PART_MAIN | LV_STATE_PRESSED);
    obj_add_style(this, theme::btn_checked(), LV_PART_MAIN | LV_STATE_CHECKED);
}

Obj *btn_create(Obj *parent) {
    return create<Button>(parent);
}

} // namespace lvq
