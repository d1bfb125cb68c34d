/*
 * Builds a column of full-width rows, where each row is either a button with an optional icon and
 * label or a plain text line. The list_add functions create the row as a child of the list and
 * return it to the caller.
 */
#include "widgets/lvq/widgets/list.h"

#include "widgets/lvq/obj_p.h"
#include "widgets/lvq/widgets/image.h"

namespace lvq {

List::List(Obj *parent) : Obj(parent) {
    set_default_size(LV_DPI_DEF * 3 / 2, LV_DPI_DEF * 2);
    obj_set_flex_flow(this, LV_FLEX_FLOW_COLUMN);
}

void List::theme_apply() {
    Obj::theme_apply();
    obj_add_style(this, theme::list_bg(), LV_PART_MAIN);
}

ListButton::ListButton(Obj *parent) : Button(parent) {
    set_default_size(LV_PCT(100), LV_SIZE_CONTENT);
    obj_set_flex_flow(this, LV_FLEX_FLOW_ROW);
    obj_set_flex_align(this, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
}

// Button's own theme_apply is not called, so a row gets just these three styles from here.
void ListButton::theme_apply() {
    obj_add_style(this, theme::bg_color_white(), LV_PART_MAIN);
    obj_add_style(this, theme::list_btn(), LV_PART_MAIN);
    obj_add_style(this, theme::pressed(), LV_PART_MAIN | LV_STATE_PRESSED);
}

ListText::ListText(Obj *parent) : Label(parent) {
    set_default_size(LV_PCT(100), LV_SIZE_CONTENT);
    set_long_mode(LV_LABEL_LONG_SCROLL_CIRCULAR);
}

void ListText::theme_apply() {
    obj_add_style(this, theme::bg_color_grey(), LV_PART_MAIN);
    obj_add_style(this, theme::list_label(), LV_PART_MAIN);
}

Obj *list_create(Obj *parent) {
    return create<List>(parent);
}

// The icon is created before the label because the row flow places children in order. A None icon
// or a null text leaves that child out.
Obj *list_add_btn(Obj *list, const ImgSrc &icon, const char *text) {
    Obj *btn = create<ListButton>(list);
    if (icon.type() != ImgSrc::Type::None) {
        Obj *img = img_create(btn);
        img_set_src(img, icon);
    }
    if (text) {
        Obj *label = label_create(btn);
        label_set_text(label, text);
        label_set_long_mode(label, LV_LABEL_LONG_SCROLL_CIRCULAR);
        // The label takes the width that the icon leaves free.
        obj_set_flex_grow(label, 1);
    }
    return btn;
}

Obj *list_add_text(Obj *list, const char *text) {
    Obj *t = create<ListText>(list);
    label_set_text(t, text);
    return t;
}

// Looks at direct children only and returns the first label's text. A null button or one without a
// label gives an empty string.
const char *list_get_btn_text(Obj *, Obj *btn) {
    if (!btn) return "";
    for (Obj *c : btn->obj_children())
        if (auto *l = dynamic_cast<Label *>(c)) return l->text();
    return "";
}

} // namespace lvq
