#pragma once
// lv_checkbox: a box (INDICATOR part) and a text, checkable.
#include "widgets/lvq/obj.h"

#include <QString>

#include <string>

namespace lvq {

class Checkbox : public Obj {
public:
    explicit Checkbox(Obj *parent);
    void theme_apply() override;
    Res class_event(Event &e) override;
    Point self_size(coord_t content_w) const override;
    void set_text(const char *text);
    const char *text() const { return utf8_.c_str(); }
    // The box in local coordinates.
    Area box_area() const;

private:
    coord_t box_side() const;
    QString text_;
    std::string utf8_;
};

Obj *checkbox_create(Obj *parent);
void checkbox_set_text(Obj *obj, const char *text);
void checkbox_set_text_static(Obj *obj, const char *text);
const char *checkbox_get_text(const Obj *obj);

} // namespace lvq
