/*
 * Turns latin letters typed on a keyboard widget into characters picked from a dictionary. The
 * letters go into the text area as usual, while input_ mirrors the ones still pending. Each key
 * press reaches on_key(), which updates input_; refresh() then looks up the candidates and
 * show_page() builds buttons for them in a panel. Clicking one calls pick(), which replaces the
 * pending letters in the text area. Since the text can change by other means, input_ is compared
 * with the text before the cursor before it is relied on.
 */
#include "widgets/lvq/widgets/ime_pinyin.h"

#include "widgets/lvq/obj_p.h"
#include "widgets/lvq/widgets/button.h"
#include "widgets/lvq/widgets/keyboard.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/lvq/widgets/textarea.h"

#include <cstring>

namespace lvq {

namespace {

constexpr size_t CANDS_PER_PAGE = 10;
constexpr coord_t PANEL_PAD = 4;
constexpr coord_t CAND_PAD_HOR = 12;
constexpr const char *PREV_PAGE = "<";
constexpr const char *NEXT_PAGE = ">";

// The keyboard's letter layouts with the mode key between the keyboard key and the left arrow.
const char *const LOWER_KEYS[] = {"1#",
                                  "q",
                                  "w",
                                  "e",
                                  "r",
                                  "t",
                                  "y",
                                  "u",
                                  "i",
                                  "o",
                                  "p",
                                  LV_SYMBOL_BACKSPACE,
                                  "\n",
                                  "ABC",
                                  "a",
                                  "s",
                                  "d",
                                  "f",
                                  "g",
                                  "h",
                                  "j",
                                  "k",
                                  "l",
                                  LV_SYMBOL_NEW_LINE,
                                  "\n",
                                  "_",
                                  "-",
                                  "z",
                                  "x",
                                  "c",
                                  "v",
                                  "b",
                                  "n",
                                  "m",
                                  ".",
                                  ",",
                                  ":",
                                  "\n",
                                  LV_SYMBOL_KEYBOARD,
                                  nullptr,
                                  LV_SYMBOL_LEFT,
                                  " ",
                                  LV_SYMBOL_RIGHT,
                                  LV_SYMBOL_OK,
                                  ""};
// Must keep the same key order and row breaks as LOWER_KEYS, because both use KEY_WIDTHS. The
// nullptr marks the mode key, whose caption install_maps() fills in.
const char *const UPPER_KEYS[] = {"1#",
                                  "Q",
                                  "W",
                                  "E",
                                  "R",
                                  "T",
                                  "Y",
                                  "U",
                                  "I",
                                  "O",
                                  "P",
                                  LV_SYMBOL_BACKSPACE,
                                  "\n",
                                  "abc",
                                  "A",
                                  "S",
                                  "D",
                                  "F",
                                  "G",
                                  "H",
                                  "J",
                                  "K",
                                  "L",
                                  LV_SYMBOL_NEW_LINE,
                                  "\n",
                                  "_",
                                  "-",
                                  "Z",
                                  "X",
                                  "C",
                                  "V",
                                  "B",
                                  "N",
                                  "M",
                                  ".",
                                  ",",
                                  ":",
                                  "\n",
                                  LV_SYMBOL_KEYBOARD,
                                  nullptr,
                                  LV_SYMBOL_LEFT,
                                  " ",
                                  LV_SYMBOL_RIGHT,
                                  LV_SYMBOL_OK,
                                  ""};
// One entry per key, with the "\n" row breaks and the closing "" not counted: 12, 11, 12 and 6
// keys. Adding or moving a key in the layouts needs the same change here, otherwise later widths
// and the CUSTOM flag land on the wrong keys.
const uint8_t KEY_WIDTHS[] = {5, 4,
                              4, 4,
                              4, 4,
                              4, 4,
                              4, 4,
                              4, 7, //
                              6, 3,
                              3, 3,
                              3, 3,
                              3, 3,
                              3, 3,
                              7, //
                              1, 1,
                              1, 1,
                              1, 1,
                              1, 1,
                              1, 1,
                              1, 1, //
                              2, 2 | LV_KEYBOARD_CTRL_CUSTOM,
                              2, 5,
                              2, 2};

// Capitals, digits and multi-byte keys fail this test, so on_key() treats them as the end of the
// pending input.
bool is_lower_letter(const std::string &k) {
    return k.size() == 1 && k[0] >= 'a' && k[0] <= 'z';
}

std::vector<QString> split_chars(const char *utf8) {
    std::vector<QString> out;
    // Goes through UCS-4 so that a character stored as two UTF-16 units stays one candidate.
    for (char32_t c : QString::fromUtf8(utf8).toUcs4())
        out.push_back(QString::fromUcs4(&c, 1));
    return out;
}

} // namespace

ImePinyin::ImePinyin(Obj *parent) : Obj(parent) {
    // The object itself takes no space; what the user sees is the panel, created as a sibling in
    // the same parent.
    set_default_size(0, 0);
    flags &= ~(LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);
    Obj *host = parent ? parent : this;
    panel_ = obj_create(host);
    panel_->setObjectName(QStringLiteral("ime_cand_panel"));
    obj_set_size(panel_, LV_PCT(100), LV_PCT(10));
    obj_set_flex_flow(panel_, LV_FLEX_FLOW_ROW);
    obj_set_flex_align(panel_, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
    obj_clear_flag(panel_, LV_OBJ_FLAG_SCROLLABLE);
    obj_set_style_pad_all(panel_, PANEL_PAD, LV_PART_MAIN);
    obj_add_flag(panel_, LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT);
    // The panel belongs to the parent and can be deleted before this object; the callback then
    // clears panel_, which the other methods test before use.
    obj_add_event_cb(panel_, panel_deleted, LV_EVENT_DELETE, this);
    for (int m = 0; m < 2; ++m)
        for (const char *const *k = m ? UPPER_KEYS : LOWER_KEYS;; ++k) {
            maps_[m].push_back(*k);
            if (*k && (*k)[0] == '\0') break;
        }
}

ImePinyin::~ImePinyin() = default;

void ImePinyin::theme_apply() {}

Res ImePinyin::class_event(Event &e) {
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    // The target check leaves out delete events that come from other objects.
    if (e.code == LV_EVENT_DELETE && e.target == this) {
        // The keyboard outlives us: give it back its own layouts. The panel goes with us.
        set_keyboard(nullptr);
        if (panel_ && !panel_->is_deleting()) {
            // The panel is deleted later, when this object may be gone, so the callback that
            // points here has to be removed first. Hiding makes it disappear at once. A panel
            // already being deleted is left alone.
            obj_remove_event_cb_with_user_data(panel_, panel_deleted, this);
            obj_add_flag(panel_, LV_OBJ_FLAG_HIDDEN);
            obj_del_async(panel_);
        }
        panel_ = nullptr;
    }
    return Res::Ok;
}

void ImePinyin::panel_deleted(Event *e) {
    static_cast<ImePinyin *>(event_get_user_data(e))->panel_ = nullptr;
}

void ImePinyin::set_dict(const pinyin_dict_t *dict) {
    dict_.clear();
    // The table ends at the first entry with a null spelling or a null character string.
    for (const pinyin_dict_t *d = dict; d && d->py && d->py_mb; ++d)
        dict_.emplace(d->py, d->py_mb);
    // Candidates on display came from the previous dictionary and are dropped.
    reset();
}

void ImePinyin::install_maps() {
    // Without a keyboard the mode is merely remembered in active_; set_keyboard() calls this again
    // once there is one.
    if (!kb_) return;
    const char *key = active_ ? LV_IME_PINYIN_KEY_CN : LV_IME_PINYIN_KEY_EN;
    for (auto &m : maps_)
        for (auto &k : m)
            if (!k || std::strcmp(k, LV_IME_PINYIN_KEY_CN) == 0 || std::strcmp(k, LV_IME_PINYIN_KEY_EN) == 0)
                k = key;
    keyboard_cast(kb_)->set_custom_key_font(get_style_text_font()); // the mode key's 中
    keyboard_set_map(kb_, LV_KEYBOARD_MODE_TEXT_LOWER, maps_[0].data(), KEY_WIDTHS);
    keyboard_set_map(kb_, LV_KEYBOARD_MODE_TEXT_UPPER, maps_[1].data(), KEY_WIDTHS);
}

void ImePinyin::set_keyboard(Obj *kb) {
    // Releases the previous keyboard before taking the new one, so setting the same keyboard twice
    // does not register the callback twice. A keyboard already being deleted is not touched.
    if (kb_ && !kb_->is_deleting()) {
        obj_remove_event_cb_with_user_data(kb_, kb_value_changed, this);
        keyboard_cast(kb_)->set_custom_key_font(nullptr);
        keyboard_set_map(kb_, LV_KEYBOARD_MODE_TEXT_LOWER, nullptr, nullptr);
        keyboard_set_map(kb_, LV_KEYBOARD_MODE_TEXT_UPPER, nullptr, nullptr);
    }
    kb_ = keyboard_cast(kb);
    reset();
    // A null keyboard ends here, which makes set_keyboard(nullptr) the way to detach.
    if (!kb_) return;
    obj_add_event_cb(kb_, kb_value_changed, LV_EVENT_VALUE_CHANGED, this);
    install_maps();
}

void ImePinyin::set_active(bool pinyin) {
    active_ = pinyin;
    // Switching the mode forgets the pending letters, but they stay in the text area as plain
    // text.
    reset();
    install_maps();
}

void ImePinyin::reset() {
    input_.clear();
    matched_ = 0;
    cands_.clear();
    page_ = 0;
    // The old buttons stay in the hidden panel until show_page() cleans it.
    if (panel_) obj_add_flag(panel_, LV_OBJ_FLAG_HIDDEN);
}

void ImePinyin::kb_value_changed(Event *e) {
    ImePinyin *ime = static_cast<ImePinyin *>(event_get_user_data(e));
    ime->on_key(keyboard_get_key_text(event_get_current_target(e)));
}

// Runs after the keyboard has typed the key.
void ImePinyin::on_key(const std::string &key) {
    // The mode key is handled before the active_ test, otherwise it could not switch the input
    // method back on.
    if (key == LV_IME_PINYIN_KEY_CN || key == LV_IME_PINYIN_KEY_EN) {
        set_active(!active_);
        return;
    }
    if (!active_) return;
    if (is_lower_letter(key)) {
        input_ += key;
        if (!input_before_cursor()) input_.clear(); // the letter did not go in (text full)
    } else if (key == LV_SYMBOL_BACKSPACE && !input_.empty()) {
        // The keyboard has already removed the character from the text, so just the mirror is
        // shortened: "niha" becomes "nih".
        input_.pop_back();
    } else {
        // Any other key, such as a space or an arrow, ends the pending input, and refresh() then
        // hides the panel.
        input_.clear();
    }
    refresh();
}

// The pending letters must still be what stands just before the cursor.
bool ImePinyin::input_before_cursor() const {
    Obj *ta = kb_ ? keyboard_get_textarea(kb_) : nullptr;
    if (!ta || input_.empty()) return false;
    const QString text = QString::fromUtf8(textarea_get_text(ta));
    // The cursor counts characters, not bytes, so the text is compared as code points. With two
    // Chinese characters followed by "ni" and the cursor at 4, entries 2 and 3 are checked against
    // the letters.
    const QList<uint> cps = text.toUcs4();
    const size_t cur = textarea_get_cursor_pos(ta);
    // Keeps the unsigned subtraction below from wrapping and the index inside the text.
    if (cur < input_.size() || cur > static_cast<size_t>(cps.size())) return false;
    for (size_t i = 0; i < input_.size(); ++i)
        if (cps[static_cast<qsizetype>(cur - input_.size() + i)] != static_cast<uint>(input_[i]))
            return false;
    return true;
}

void ImePinyin::refresh() {
    matched_ = 0;
    cands_.clear();
    page_ = 0;
    // Tries the longest prefix first and shortens it from the end. If the dictionary has "ni" but
    // no longer match, "nihao" is tried at lengths 5, 4 and 3 before 2 matches; "hao" stays
    // pending for the next round. With no match cands_ stays empty and the panel is hidden.
    for (size_t len = input_.size(); len > 0; --len) {
        auto it = dict_.find(input_.substr(0, len));
        if (it != dict_.end()) {
            matched_ = len;
            cands_ = split_chars(it->second);
            break;
        }
    }
    show_page();
}

void ImePinyin::show_page() {
    if (!panel_) return;
    obj_clean_async(panel_); // a candidate being handled may be among them
    if (cands_.empty()) {
        obj_add_flag(panel_, LV_OBJ_FLAG_HIDDEN);
        return;
    }
    Obj *py = label_create(panel_);
    py->setObjectName(QStringLiteral("ime_input"));
    // Shows the matched part of the input, the letters the listed candidates stand for.
    label_set_text(py, input_.substr(0, matched_).c_str());
    auto add_btn = [this](const QString &text, event_cb_t cb, size_t index) {
        Obj *b = btn_create(panel_);
        b->setObjectName(cb == cand_clicked ? QStringLiteral("ime_cand") : QStringLiteral("ime_page"));
        // For a candidate the tag is its index in the whole list, not on the page, so pick() can
        // use it directly. For the page buttons 0 means back and 1 means forward.
        b->tag = static_cast<int32_t>(index);
        obj_set_height(b, LV_PCT(100));
        obj_set_style_pad_ver(b, 0, LV_PART_MAIN);
        obj_set_style_pad_hor(b, CAND_PAD_HOR, LV_PART_MAIN);
        Obj *l = label_create(b);
        label_set_text(l, text.toUtf8().constData());
        obj_center(l);
        obj_add_event_cb(b, cb, LV_EVENT_CLICKED, this);
    };
    // With 23 candidates the pages start at 0, 10 and 20. The forward button appears while first +
    // 10 is below 23, so the page starting at 20 shows its 3 candidates without one.
    const size_t first = page_ * CANDS_PER_PAGE;
    if (page_ > 0) add_btn(QString::fromUtf8(PREV_PAGE), page_clicked, 0);
    for (size_t i = first; i < cands_.size() && i < first + CANDS_PER_PAGE; ++i)
        add_btn(cands_[i], cand_clicked, i);
    if (first + CANDS_PER_PAGE < cands_.size()) add_btn(QString::fromUtf8(NEXT_PAGE), page_clicked, 1);
    obj_clear_flag(panel_, LV_OBJ_FLAG_HIDDEN);
}

void ImePinyin::page_clicked(Event *e) {
    ImePinyin *ime = static_cast<ImePinyin *>(event_get_user_data(e));
    const bool next = event_get_current_target(e)->tag == 1;
    // Checks the limits again before moving: on page 2 of 23 candidates, (2 + 1) * 10 = 30 is not
    // below 23, so the page stays.
    if (next && (ime->page_ + 1) * CANDS_PER_PAGE < ime->cands_.size())
        ++ime->page_;
    else if (!next && ime->page_ > 0)
        --ime->page_;
    ime->show_page();
}

void ImePinyin::cand_clicked(Event *e) {
    ImePinyin *ime = static_cast<ImePinyin *>(event_get_user_data(e));
    ime->pick(static_cast<size_t>(event_get_current_target(e)->tag));
}

bool ImePinyin::pick(size_t i) {
    // If the index is out of range, or the cursor or text has changed since the letters were
    // typed, nothing is replaced and the input is dropped. Passing this test also guarantees that
    // kb_ and its text area exist for the lines below.
    if (i >= cands_.size() || !input_before_cursor()) {
        reset();
        return false;
    }
    Obj *ta = keyboard_get_textarea(kb_);
    // The rest and the chosen character are copied first, because input_ is overwritten and
    // refresh() replaces cands_.
    const std::string rest = input_.substr(matched_);
    const QByteArray ch = cands_[i].toUtf8();
    // Removes all pending letters, not just the matched ones, so the character can go in front of
    // the rest: "nihao" with "ni" matched loses 5 letters, then gets the character and "hao". The
    // letters are ASCII, so the byte count equals the number of deletions.
    for (size_t n = 0; n < input_.size(); ++n)
        textarea_del_char(ta);
    textarea_add_text(ta, ch.constData());
    textarea_add_text(ta, rest.c_str());
    input_ = rest;
    // If the text area did not take the whole rest, the mirror no longer fits and is cleared.
    // Otherwise refresh() offers candidates for the rest straight away.
    if (!input_before_cursor()) input_.clear();
    refresh();
    return true;
}

Obj *ime_pinyin_create(Obj *parent) {
    return create<ImePinyin>(parent);
}

ImePinyin *ime_pinyin_cast(Obj *obj) {
    return dynamic_cast<ImePinyin *>(obj);
}

void ime_pinyin_set_dict(Obj *ime, const pinyin_dict_t *dict) {
    if (ImePinyin *p = ime_pinyin_cast(ime)) p->set_dict(dict);
}
void ime_pinyin_set_keyboard(Obj *ime, Obj *kb) {
    if (ImePinyin *p = ime_pinyin_cast(ime)) p->set_keyboard(kb);
}
Obj *ime_pinyin_get_kb(const Obj *ime) {
    const ImePinyin *p = dynamic_cast<const ImePinyin *>(ime);
    return p ? p->keyboard() : nullptr;
}
Obj *ime_pinyin_get_cand_panel(const Obj *ime) {
    const ImePinyin *p = dynamic_cast<const ImePinyin *>(ime);
    // Null for another widget type, and also once the panel has been deleted.
    return p ? p->cand_panel() : nullptr;
}

} // namespace lvq
