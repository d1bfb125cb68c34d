#pragma once
// lv_dropdown: a button showing the selected option (or a fixed text) and a symbol; a release opens
// the option list on the dropdown's screen (below, or above when there is no room), a tap on an option
// selects it, closes the list and sends VALUE_CHANGED; a press on another click-focusable object
// closes it without a change.
#include "widgets/lvq/img.h"
#include "widgets/lvq/obj.h"

#include <QPointer>
#include <QStringList>

#include <string>

namespace lvq {

class DropdownList;

class Dropdown : public Obj {
public:
    explicit Dropdown(Obj *parent);
    ~Dropdown() override;
    void theme_apply() override;
    Res class_event(Event &e) override;
    Point self_size(coord_t content_w) const override;

    void set_options(const char *options);
    void add_option(const char *option, uint32_t pos);
    void clear_options();
    const char *options() const { return options_utf8_.c_str(); }
    uint32_t option_cnt() const { return static_cast<uint32_t>(opts_.size()); }
    void set_selected(uint32_t idx);
    uint32_t selected() const { return sel_; }
    QString selected_str() const { return sel_ < opts_.size() ? opts_[static_cast<int>(sel_)] : QString(); }
    void set_text(const char *text);
    void set_symbol(const ImgSrc &symbol);
    void set_dir(dir_t dir) { dir_ = dir; }
    void open();
    void close();
    bool is_open() const;
    DropdownList *list() const { return list_; }
    const QStringList &option_list() const { return opts_; }

private:
    friend class DropdownList;
    void options_changed();
    QStringList opts_;
    std::string options_utf8_;
    uint32_t sel_ = 0;
    bool has_text_ = false;
    QString text_;
    ImgSrc symbol_;
    dir_t dir_ = LV_DIR_BOTTOM;
    QPointer<DropdownList> list_;
};

class DropdownList : public Obj {
public:
    DropdownList(Obj *parent, Dropdown *owner);
    void theme_apply() override;
    Res class_event(Event &e) override;
    Point self_size(coord_t content_w) const override;
    Dropdown *owner() const { return owner_; }
    // Option index under a Display point, or -1.
    int32_t option_at(const Point &p) const;
    // Row of an option in local coordinates.
    Area option_area(uint32_t idx) const;

private:
    QPointer<Dropdown> owner_;
    int32_t pressed_ = -1;
};

Obj *dropdown_create(Obj *parent);
void dropdown_set_options(Obj *obj, const char *options);
void dropdown_set_options_static(Obj *obj, const char *options);
void dropdown_add_option(Obj *obj, const char *option, uint32_t pos);
void dropdown_clear_options(Obj *obj);
void dropdown_set_selected(Obj *obj, uint16_t idx);
uint16_t dropdown_get_selected(const Obj *obj);
uint16_t dropdown_get_option_cnt(const Obj *obj);
void dropdown_get_selected_str(const Obj *obj, char *buf, uint32_t buf_size);
void dropdown_set_text(Obj *obj, const char *text);
void dropdown_set_symbol(Obj *obj, const ImgSrc &symbol);
void dropdown_set_dir(Obj *obj, dir_t dir);
void dropdown_open(Obj *obj);
void dropdown_close(Obj *obj);
bool dropdown_is_open(Obj *obj);
Obj *dropdown_get_list(Obj *obj);

} // namespace lvq
