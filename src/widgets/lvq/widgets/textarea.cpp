/*
 * Keeps an editable text as code points with a cursor index, and shows it through a child label.
 * Typed and set text passes through insert, which filters it and cuts it to the length limit.
 * Edits end in changed, which refreshes the UTF-8 copy and the label and then sends VALUE_CHANGED.
 * Cursor, focus and password changes rebuild the label only. The free functions cast the object
 * first and do nothing, or return an empty value, when it is not a Textarea.
 */
#include "widgets/lvq/widgets/textarea.h"

#include "widgets/lvq/obj_p.h"
#include "widgets/lvq/widgets/label.h"

#include <QString>

namespace lvq {

namespace {

// Null counts as empty. The result has one element per code point, which is what the cursor and
// the length limit count.
std::u32string from_utf8(const char *utf8) {
    const QString q = QString::fromUtf8(utf8 ? utf8 : "");
    std::u32string out;
    for (char32_t c : q.toUcs4())
        out.push_back(c);
    return out;
}

std::string to_utf8(const std::u32string &s) {
    return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size())).toStdString();
}

// A text area never holds control characters; a line break only outside one-line mode.
bool acceptable(char32_t c, bool one_line) {
    if (c == U'\n') return !one_line;
    // Surrogates and values past the last code point are refused too, since textarea_add_char
    // passes on any 32-bit number.
    return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c <= 0x9F) && !(c >= 0xD800 && c <= 0xDFFF) &&
           c <= 0x10FFFF;
}

constexpr char32_t CURSOR_MARK = U'|';
constexpr char32_t PASSWORD_BULLET = U'\u2022';

} // namespace

Textarea::Textarea(Obj *parent) : Obj(parent) {
    set_default_size(LV_DPI_DEF * 2, LV_DPI_DEF);
    flags |= LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_CLICK_FOCUSABLE | LV_OBJ_FLAG_SCROLL_ON_FOCUS;
    label_ = label_create(this);
    label_->setObjectName(QStringLiteral("textarea_label"));
    obj_set_width(label_, LV_PCT(100));
    refresh_label();
}

void Textarea::theme_apply() {
    obj_add_style(this, theme::card(), LV_PART_MAIN);
    obj_add_style(this, theme::pad_small(), LV_PART_MAIN);
    obj_add_style(this, theme::scrollbar(), LV_PART_SCROLLBAR);
}

Res Textarea::class_event(Event &e) {
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    // Focus decides whether the cursor bar is part of the shown string, so the label is rebuilt on
    // both events.
    if (e.code == LV_EVENT_FOCUSED || e.code == LV_EVENT_DEFOCUSED) refresh_label();
    return Res::Ok;
}

// Returns false, with no event sent, when filtering and the limit leave nothing to insert.
bool Textarea::insert(const std::u32string &s) {
    std::u32string add;
    for (char32_t c : s) {
        if (c == U'\r') c = U'\n';
        if (acceptable(c, one_line_)) add.push_back(c);
    }
    // With a limit of 5 and 4 characters present, an addition of 3 is cut to 1. The text may
    // already exceed a limit that was lowered later, and the inner test then keeps the unsigned
    // subtraction from wrapping.
    if (max_length_ && text_.size() + add.size() > max_length_)
        add.resize(text_.size() < max_length_ ? max_length_ - text_.size() : 0);
    if (add.empty()) return false;
    text_.insert(cursor_, add);
    cursor_ += static_cast<uint32_t>(add.size());
    changed();
    return true;
}

void Textarea::add_char(char32_t c) {
    insert(std::u32string(1, c));
}

void Textarea::add_text(const char *utf8) {
    insert(from_utf8(utf8));
}

void Textarea::set_text(const char *utf8) {
    text_.clear();
    cursor_ = 0;
    // A successful insert has already called changed. Calling it here otherwise means that
    // clearing the text is reported too, and each set_text sends one event.
    if (!insert(from_utf8(utf8))) changed();
}

void Textarea::del_char() {
    if (cursor_ == 0) return;
    text_.erase(cursor_ - 1, 1);
    --cursor_;
    changed();
}

void Textarea::del_char_forward() {
    if (cursor_ >= text_.size()) return;
    text_.erase(cursor_, 1);
    changed();
}

void Textarea::set_cursor_pos(int32_t pos) {
    const int32_t len = static_cast<int32_t>(text_.size());
    // For a length of 5, -1 gives 5 (behind the last character), -2 gives 4, and -9 is clamped to
    // 0.
    if (pos < 0) pos = len + pos + 1; // counted from the end, as the library does
    if (pos < 0) pos = 0;
    if (pos > len) pos = len;
    cursor_ = static_cast<uint32_t>(pos);
    refresh_label();
}

void Textarea::set_one_line(bool en) {
    one_line_ = en;
    if (en) {
        std::u32string kept;
        for (char32_t c : text_)
            if (c != U'\n') kept.push_back(c);
        if (kept != text_) {
            text_ = kept;
            // refresh_label inserts the bar at cursor_, and an index past the end would make that
            // insert throw.
            if (cursor_ > text_.size()) cursor_ = static_cast<uint32_t>(text_.size());
            changed();
        }
    }
    label_set_long_mode(label_, en ? LV_LABEL_LONG_CLIP : LV_LABEL_LONG_WRAP);
}

void Textarea::set_max_length(uint32_t n) {
    // Text already present is not shortened; the limit applies to later insertions.
    max_length_ = n;
}

void Textarea::set_password_mode(bool en) {
    password_ = en;
    refresh_label();
}

void Textarea::changed() {
    // Refreshed before the event goes out, so a handler that calls text() reads the new text.
    utf8_ = to_utf8(text_);
    refresh_label();
    event_send(this, LV_EVENT_VALUE_CHANGED);
}

// The cursor is shown as a bar in the text while the text area has the focus.
void Textarea::refresh_label() {
    // One bullet per character keeps cursor_ a valid index into the masked text.
    std::u32string shown = password_ ? std::u32string(text_.size(), PASSWORD_BULLET) : text_;
    if (has_state(LV_STATE_FOCUSED)) shown.insert(cursor_, 1, CURSOR_MARK);
    label_set_text(label_, to_utf8(shown).c_str());
}

Obj *textarea_create(Obj *parent) {
    return create<Textarea>(parent);
}

Textarea *textarea_cast(Obj *obj) {
    return dynamic_cast<Textarea *>(obj);
}

const Textarea *textarea_cast(const Obj *obj) {
    return dynamic_cast<const Textarea *>(obj);
}

void textarea_add_char(Obj *obj, uint32_t c) {
    if (Textarea *t = textarea_cast(obj)) t->add_char(static_cast<char32_t>(c));
}
void textarea_add_text(Obj *obj, const char *txt) {
    if (Textarea *t = textarea_cast(obj)) t->add_text(txt);
}
void textarea_del_char(Obj *obj) {
    if (Textarea *t = textarea_cast(obj)) t->del_char();
}
void textarea_del_char_forward(Obj *obj) {
    if (Textarea *t = textarea_cast(obj)) t->del_char_forward();
}
void textarea_set_text(Obj *obj, const char *txt) {
    if (Textarea *t = textarea_cast(obj)) t->set_text(txt);
}
const char *textarea_get_text(const Obj *obj) {
    const Textarea *t = textarea_cast(obj);
    return t ? t->text() : "";
}
Obj *textarea_get_label(const Obj *obj) {
    const Textarea *t = textarea_cast(obj);
    return t ? t->label() : nullptr;
}
void textarea_set_cursor_pos(Obj *obj, int32_t pos) {
    if (Textarea *t = textarea_cast(obj)) t->set_cursor_pos(pos == LV_TEXTAREA_CURSOR_LAST ? -1 : pos);
}
uint32_t textarea_get_cursor_pos(const Obj *obj) {
    const Textarea *t = textarea_cast(obj);
    return t ? t->cursor_pos() : 0;
}
void textarea_cursor_left(Obj *obj) {
    // The check for 0 matters because set_cursor_pos reads -1 as the end of the text.
    if (Textarea *t = textarea_cast(obj); t && t->cursor_pos() > 0)
        t->set_cursor_pos(static_cast<int32_t>(t->cursor_pos()) - 1);
}
void textarea_cursor_right(Obj *obj) {
    if (Textarea *t = textarea_cast(obj)) t->set_cursor_pos(static_cast<int32_t>(t->cursor_pos()) + 1);
}
void textarea_set_one_line(Obj *obj, bool en) {
    if (Textarea *t = textarea_cast(obj)) t->set_one_line(en);
}
bool textarea_get_one_line(const Obj *obj) {
    const Textarea *t = textarea_cast(obj);
    return t && t->one_line();
}
void textarea_set_max_length(Obj *obj, uint32_t num) {
    if (Textarea *t = textarea_cast(obj)) t->set_max_length(num);
}
uint32_t textarea_get_max_length(const Obj *obj) {
    const Textarea *t = textarea_cast(obj);
    return t ? t->max_length() : 0;
}
void textarea_set_password_mode(Obj *obj, bool en) {
    if (Textarea *t = textarea_cast(obj)) t->set_password_mode(en);
}

} // namespace lvq
