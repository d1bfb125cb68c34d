#pragma once
// lv_textarea: an editable text with a cursor, shown by a label child. Characters go in at the
// cursor; one-line mode keeps the text on a single line (line breaks are dropped) and the maximal
// length counts characters, not bytes. READY and CANCEL are sent by whoever drives the text area
// (the keyboard); the text area itself only sends VALUE_CHANGED when its text changes.
#include "widgets/lvq/obj.h"

#include <string>

namespace lvq {

inline constexpr uint32_t LV_TEXTAREA_CURSOR_LAST = 0x7FFF;

class Textarea : public Obj {
public:
    explicit Textarea(Obj *parent);
    void theme_apply() override;
    Res class_event(Event &e) override;

    void add_char(char32_t c);
    void add_text(const char *utf8);
    void set_text(const char *utf8);
    void del_char();
    void del_char_forward();
    const char *text() const { return utf8_.c_str(); }
    uint32_t length() const { return static_cast<uint32_t>(text_.size()); }

    void set_cursor_pos(int32_t pos);
    uint32_t cursor_pos() const { return cursor_; }
    void set_one_line(bool en);
    bool one_line() const { return one_line_; }
    void set_max_length(uint32_t n);
    uint32_t max_length() const { return max_length_; }
    void set_password_mode(bool en);
    bool password_mode() const { return password_; }
    Obj *label() const { return label_; }

private:
    bool insert(const std::u32string &s);
    void changed();
    void refresh_label();

    Obj *label_ = nullptr;
    std::u32string text_;
    std::string utf8_;
    uint32_t cursor_ = 0;
    uint32_t max_length_ = 0; // 0: no limit
    bool one_line_ = false;
    bool password_ = false;
};

Obj *textarea_create(Obj *parent);
void textarea_add_char(Obj *obj, uint32_t c);
void textarea_add_text(Obj *obj, const char *txt);
void textarea_del_char(Obj *obj);
void textarea_del_char_forward(Obj *obj);
void textarea_set_text(Obj *obj, const char *txt);
const char *textarea_get_text(const Obj *obj);
Obj *textarea_get_label(const Obj *obj);
void textarea_set_cursor_pos(Obj *obj, int32_t pos);
uint32_t textarea_get_cursor_pos(const Obj *obj);
void textarea_cursor_left(Obj *obj);
void textarea_cursor_right(Obj *obj);
void textarea_set_one_line(Obj *obj, bool en);
bool textarea_get_one_line(const Obj *obj);
void textarea_set_max_length(Obj *obj, uint32_t num);
uint32_t textarea_get_max_length(const Obj *obj);
void textarea_set_password_mode(Obj *obj, bool en);
// The object as a text area, or null when it is something else.
Textarea *textarea_cast(Obj *obj);
const Textarea *textarea_cast(const Obj *obj);

} // namespace lvq
