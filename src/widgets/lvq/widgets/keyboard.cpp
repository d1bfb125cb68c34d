/*
 * Builds an on-screen keyboard from tables of key texts and control bytes, and turns taps into
 * edits of a text area or into events. The current mode's table is laid out as rows of buttons,
 * each with a label. A tap stores the key's text and its custom bit, then sends VALUE_CHANGED to
 * the keyboard itself, whose class handler hands the text on to be typed. Changing the mode, the
 * shown map or the custom font replaces the key objects, so a pointer to a key must not be kept
 * across such a call.
 */
#include "widgets/lvq/widgets/keyboard.h"

#include "widgets/lvq/obj_p.h"
#include "widgets/lvq/widgets/button.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/lvq/widgets/textarea.h"

#include <QPointer>
#include <QString>

#include <cstring>

namespace lvq {

namespace {

// The library's layouts and key widths.
const char *const MAP_LOWER[] = {"1#",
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
                                 LV_SYMBOL_LEFT,
                                 " ",
                                 LV_SYMBOL_RIGHT,
                                 LV_SYMBOL_OK,
                                 ""};
// Must keep the same number and order of keys as MAP_LOWER, because both layouts read their widths
// from CTRL_TEXT.
const char *const MAP_UPPER[] = {"1#",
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
                                 LV_SYMBOL_LEFT,
                                 " ",
                                 LV_SYMBOL_RIGHT,
                                 LV_SYMBOL_OK,
                                 ""};
// One byte per key, with the "\n" entries not counted: "ABC" is entry 13 of MAP_LOWER but key 12,
// which gives it the 6 that opens the second row here. Widths compare only within a row; in the
// last one the space key gets 6 of 2 + 2 + 6 + 2 + 2 = 14 parts.
const uint8_t CTRL_TEXT[] = {5, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 7, //
                             6, 3, 3, 3, 3, 3, 3, 3, 3, 3, 7,    //
                             1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, //
                             2, 2, 6, 2, 2};
const char *const MAP_SPECIAL[] = {"1",
                                   "2",
                                   "3",
                                   "4",
                                   "5",
                                   "6",
                                   "7",
                                   "8",
                                   "9",
                                   "0",
                                   LV_SYMBOL_BACKSPACE,
                                   "\n",
                                   "abc",
                                   "+",
                                   "-",
                                   "/",
                                   "*",
                                   "=",
                                   "%",
                                   "!",
                                   "?",
                                   "#",
                                   "<",
                                   ">",
                                   "\n",
                                   "\\",
                                   "@",
                                   "$",
                                   "(",
                                   ")",
                                   "{",
                                   "}",
                                   "[",
                                   "]",
                                   ";",
                                   "\"",
                                   "'",
                                   "\n",
                                   LV_SYMBOL_KEYBOARD,
                                   LV_SYMBOL_LEFT,
                                   " ",
                                   LV_SYMBOL_RIGHT,
                                   LV_SYMBOL_OK,
                                   ""};
const uint8_t CTRL_SPECIAL[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2,    //
                                2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, //
                                1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, //
                                2, 2, 6, 2, 2};
// No key here changes the layout, and no key of the other built-in layouts leads here, so this one
// is entered and left through set_mode.
const char *const MAP_NUMBER[] = {"1",   "2", "3", LV_SYMBOL_KEYBOARD,  "\n", //
                                  "4",   "5", "6", LV_SYMBOL_OK,        "\n", //
                                  "7",   "8", "9", LV_SYMBOL_BACKSPACE, "\n", //
                                  "+/-", "0", ".", LV_SYMBOL_LEFT,      LV_SYMBOL_RIGHT,
                                  ""};
const uint8_t CTRL_NUMBER[] = {1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 1, 1};

// Keys are told apart by their text alone, so a map given to set_map gets the mode, arrow and
// delete functions just by using the same strings.
bool is(const std::string &a, const char *b) {
    return a == b;
}

} // namespace

// Serves the constructor and set_map's way back to the built-in layout. Any value without a case
// of its own gets the lower-case letters.
Keyboard::layout Keyboard::default_layout(keyboard_mode_t mode) {
    switch (mode) {
    case LV_KEYBOARD_MODE_TEXT_UPPER:
        return {MAP_UPPER, CTRL_TEXT};
    case LV_KEYBOARD_MODE_SPECIAL:
        return {MAP_SPECIAL, CTRL_SPECIAL};
    case LV_KEYBOARD_MODE_NUMBER:
        return {MAP_NUMBER, CTRL_NUMBER};
    default:
        return {MAP_LOWER, CTRL_TEXT};
    }
}

// Fills the layout table but creates no keys: the first rows appear when theme_apply calls
// rebuild.
Keyboard::Keyboard(Obj *parent) : Obj(parent) {
    set_default_size(LV_PCT(100), LV_PCT(50));
    flags &= ~LV_OBJ_FLAG_SCROLLABLE;
    for (int m = 0; m < LV_KEYBOARD_MODE_COUNT; ++m)
        maps_[m] = default_layout(static_cast<keyboard_mode_t>(m));
    obj_set_flex_flow(this, LV_FLEX_FLOW_COLUMN);
    obj_align(this, LV_ALIGN_BOTTOM_MID, 0, 0);
}

void Keyboard::theme_apply() {
    obj_add_style(this, theme::card(), LV_PART_MAIN);
    obj_add_style(this, theme::pad_small(), LV_PART_MAIN);
    obj_add_style(this, theme::pad_gap(), LV_PART_MAIN);
    rebuild(); // the rows take the keyboard's gap
}

// Rows of buttons; each key's width follows its share of the row.
void Keyboard::rebuild() {
    // Emptied first so that find_key can't return a key of the old layout while those objects wait
    // for their deletion.
    keys_.clear();
    obj_clean_async(this); // the old rows may hold the key being handled right now
    const layout &l = maps_[mode_];
    Obj *row = nullptr;
    size_t key = 0;
    // i walks the map and key walks the control bytes; only i advances on a "\n", which keeps the
    // two tables in step. The map must end with "", as nothing else stops the loop.
    for (size_t i = 0; l.map[i][0] != '\0'; ++i) {
        if (std::strcmp(l.map[i], "\n") == 0) {
            row = nullptr;
            continue;
        }
        if (!row) {
            row = obj_create(this);
            // Comes before the size and flex calls because those set local styles, which this
            // would remove as well.
            obj_remove_style_all(row);
            obj_set_width(row, LV_PCT(100));
            // Each row grows by the same share, so the rows split the keyboard's height evenly
            // however many the map has.
            obj_set_flex_grow(row, 1);
            obj_set_flex_flow(row, LV_FLEX_FLOW_ROW);
            // The gap is copied when the row is made, so a later change of the keyboard's column
            // padding reaches the rows only through another rebuild.
            obj_set_style_pad_column(row, get_style_pad_column(), LV_PART_MAIN);
        }
        Obj *b = btn_create(row);
        b->setObjectName(QStringLiteral("keyboard_key"));
        obj_set_height(b, LV_PCT(100));
        // A token width; the real one comes from the grow factor set below.
        obj_set_width(b, 1);
        // A map without control bytes gives plain keys of equal width. Otherwise the array needs
        // an entry for every key, since its length isn't known here.
        const uint8_t ctrl = l.ctrl ? l.ctrl[key] : 1;
        const uint8_t w = ctrl & LV_KEYBOARD_CTRL_WIDTH_MASK;
        // A byte of 0x86 gives width 6 with the custom bit set. A width of 0, as in a bare 0x80,
        // counts as 1 so that the key still gets a share of the row.
        obj_set_flex_grow(b, w ? w : 1);
        // Keeps the whole control byte on the button, where key_clicked looks up the custom bit.
        b->tag = ctrl;
        obj_set_style_pad_all(b, 0, LV_PART_MAIN);
        Obj *lbl = label_create(b);
        label_set_text(lbl, l.map[i]);
        if ((ctrl & LV_KEYBOARD_CTRL_CUSTOM) && custom_font_)
            obj_set_style_text_font(lbl, custom_font_, LV_PART_MAIN);
        obj_center(lbl);
        obj_add_event_cb(b, key_clicked, LV_EVENT_CLICKED, this);
        keys_.push_back(b);
        ++key;
    }
}

// Runs with the button as current target and the keyboard as user data. The text is read back from
// the button's first child, so the label has to stay child 0.
void Keyboard::key_clicked(Event *e) {
    Keyboard *kb = static_cast<Keyboard *>(event_get_user_data(e));
    Obj *lbl = obj_get_child(event_get_current_target(e), 0);
    kb->key_ = lbl ? label_get_text(lbl) : "";
    kb->key_custom_ = (event_get_current_target(e)->tag & LV_KEYBOARD_CTRL_CUSTOM) != 0;
    // Both key fields are set before this, because the class handler and the callbacks read them
    // during the send. It is also the last step, as a callback may delete the keyboard.
    event_send(kb, LV_EVENT_VALUE_CHANGED);
}

Res Keyboard::class_event(Event &e) {
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    // An empty key_ means that no key has been tapped yet, so there is nothing to type. Custom
    // keys stop here and are left to the callbacks.
    if (e.code == LV_EVENT_VALUE_CHANGED && !key_.empty() && !key_custom_) {
        // A copy, because typing sends events whose callbacks could change key_ or delete the
        // keyboard while type_key still uses the text.
        const std::string txt = key_;
        QPointer<Keyboard> alive(this);
        type_key(txt);
        // Res::Inv tells the caller that the object is gone and must not be used any more.
        if (!alive) return Res::Inv;
    }
    return Res::Ok;
}

// What the library's default keyboard handler does with a key.
void Keyboard::type_key(const std::string &txt) {
    // The mode keys come before the text area is looked up, so they work without one. The switch
    // replaces the tapped key, which is why rebuild deletes the old rows later rather than at
    // once.
    if (is(txt, "abc")) return set_mode(LV_KEYBOARD_MODE_TEXT_LOWER);
    if (is(txt, "ABC")) return set_mode(LV_KEYBOARD_MODE_TEXT_UPPER);
    if (is(txt, "1#")) return set_mode(LV_KEYBOARD_MODE_SPECIAL);
    if (is(txt, LV_SYMBOL_CLOSE) || is(txt, LV_SYMBOL_KEYBOARD)) {
        // Callbacks of the first event may delete the text area, so this local pointer decides
        // whether the second event is sent.
        QPointer<Obj> ta(ta_);
        if (event_send(this, LV_EVENT_CANCEL) == Res::Inv) return;
        if (ta) event_send(ta, LV_EVENT_CANCEL);
        return;
    }
    if (is(txt, LV_SYMBOL_OK)) {
        event_send(this, LV_EVENT_READY);
        if (ta_) event_send(ta_, LV_EVENT_READY);
        return;
    }
    // From here on each key acts on the text area, so without one the tap has no effect beyond its
    // VALUE_CHANGED.
    Obj *ta = textarea();
    if (!ta) return;
    if (is(txt, LV_SYMBOL_LEFT))
        textarea_cursor_left(ta);
    else if (is(txt, LV_SYMBOL_RIGHT))
        textarea_cursor_right(ta);
    else if (is(txt, LV_SYMBOL_BACKSPACE))
        textarea_del_char(ta);
    else if (is(txt, LV_SYMBOL_NEW_LINE)) {
        if (textarea_get_one_line(ta))
            event_send(ta, LV_EVENT_READY);
        else
            textarea_add_char(ta, '\n');
    } else if (is(txt, "+/-")) {
        // Toggles the sign at the start of the text, keeping the cursor on the same character.
        const uint32_t cur = textarea_get_cursor_pos(ta);
        // Empty text gives '\0' here and takes the branch without a sign, leaving "-" with the
        // cursor behind it.
        const char first = textarea_get_text(ta)[0];
        textarea_set_cursor_pos(ta, 0);
        if (first == '-') {
            textarea_del_char_forward(ta);
            // "-12" with the cursor at 3 becomes "12" with the cursor at 2; a cursor at 0 stays
            // there.
            textarea_set_cursor_pos(ta, cur > 0 ? static_cast<int32_t>(cur) - 1 : 0);
        } else {
            if (first == '+') textarea_del_char_forward(ta);
            textarea_add_char(ta, '-');
            // "12" with the cursor at 2 becomes "-12" with the cursor at 3. "+12" with the cursor
            // at 3 becomes "-12" and the cursor stays at 3, since one sign replaced the other.
            textarea_set_cursor_pos(ta, static_cast<int32_t>(cur) + (first == '+' ? 0 : 1));
        }
    } else
        textarea_add_text(ta, txt.c_str());
}

// The font is kept by pointer and must outlive its use here. Labels take it only while they are
// built, hence the rebuild; after null, the new labels are made without a font of their own.
void Keyboard::set_custom_key_font(const Font *font) {
    if (font == custom_font_) return;
    custom_font_ = font;
    rebuild();
}

// Keeps a plain pointer and takes no ownership; null disconnects the keyboard.
void Keyboard::set_textarea(Obj *ta) {
    ta_ = ta;
}

// ta_ isn't cleared when the text area is deleted, so its validity is checked at each call.
Obj *Keyboard::textarea() const {
    return ta_ && obj_is_valid(ta_) ? ta_ : nullptr;
}

// Setting the current mode again returns early and keeps the existing key objects.
void Keyboard::set_mode(keyboard_mode_t mode) {
    if (mode >= LV_KEYBOARD_MODE_COUNT || mode == mode_) return;
    mode_ = mode;
    rebuild();
}

// Stores the pointers without copying, and rebuild reads them again at every mode change, so map,
// its strings and ctrl must stay alive while they are set. With a null map, ctrl is ignored.
void Keyboard::set_map(keyboard_mode_t mode, const char *const map[], const uint8_t ctrl[]) {
    if (mode >= LV_KEYBOARD_MODE_COUNT) return;
    maps_[mode] = map ? layout{map, ctrl} : default_layout(mode);
    // A map for another mode is only stored and shows up once that mode is set.
    if (mode == mode_) rebuild();
}

// Compares whole label texts and returns the first match in map order. Keys of the other modes
// aren't found, as they don't exist as objects.
Obj *Keyboard::find_key(const char *text) const {
    for (Obj *b : keys_) {
        Obj *lbl = obj_get_child(b, 0);
        if (lbl && text && std::strcmp(label_get_text(lbl), text) == 0) return b;
    }
    return nullptr;
}

Obj *keyboard_create(Obj *parent) {
    return create<Keyboard>(parent);
}

// Null for a null pointer or an object of another class, which turns the setters below into no-ops
// and makes the getters return a default.
Keyboard *keyboard_cast(Obj *obj) {
    return dynamic_cast<Keyboard *>(obj);
}

void keyboard_set_textarea(Obj *kb, Obj *ta) {
    if (Keyboard *k = keyboard_cast(kb)) k->set_textarea(ta);
}
Obj *keyboard_get_textarea(const Obj *kb) {
    const Keyboard *k = dynamic_cast<const Keyboard *>(kb);
    return k ? k->textarea() : nullptr;
}
void keyboard_set_mode(Obj *kb, keyboard_mode_t mode) {
    if (Keyboard *k = keyboard_cast(kb)) k->set_mode(mode);
}
keyboard_mode_t keyboard_get_mode(const Obj *kb) {
    const Keyboard *k = dynamic_cast<const Keyboard *>(kb);
    return k ? k->mode() : LV_KEYBOARD_MODE_TEXT_LOWER;
}
void keyboard_set_map(Obj *kb, keyboard_mode_t mode, const char *const map[], const uint8_t ctrl[]) {
    if (Keyboard *k = keyboard_cast(kb)) k->set_map(mode, map, ctrl);
}
// The pointer leads into the keyboard's own string, so copy the text if it is needed after the
// next tap.
const char *keyboard_get_key_text(const Obj *kb) {
    const Keyboard *k = dynamic_cast<const Keyboard *>(kb);
    return k ? k->key_text().c_str() : "";
}
Obj *keyboard_find_key(const Obj *kb, const char *text) {
    const Keyboard *k = dynamic_cast<const Keyboard *>(kb);
    return k ? k->find_key(text) : nullptr;
}

} // namespace lvq
