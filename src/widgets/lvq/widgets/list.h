#pragma once
// lv_list: a scrollable flex column of buttons (icon and a growing, circularly scrolling label) and
// text rows.
#include "widgets/lvq/img.h"
#include "widgets/lvq/obj.h"
#include "widgets/lvq/widgets/button.h"
#include "widgets/lvq/widgets/label.h"

namespace lvq {

class List : public Obj {
public:
    explicit List(Obj *parent);
    void theme_apply() override;
};

class ListButton : public Button {
public:
    explicit ListButton(Obj *parent);
    void theme_apply() override;
};

class ListText : public Label {
public:
    explicit ListText(Obj *parent);
    void theme_apply() override;
};

Obj *list_create(Obj *parent);
Obj *list_add_btn(Obj *list, const ImgSrc &icon, const char *text);
Obj *list_add_text(Obj *list, const char *text);
const char *list_get_btn_text(Obj *list, Obj *btn);

} // namespace lvq
