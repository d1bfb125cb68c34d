#pragma once
// lv_keyboard: rows of keys that type into a connected text area. Four layouts as in the library:
// lower-case and upper-case letters, special characters and a number pad. Mode keys switch the
// layout ("ABC", "abc", "1#"), the backspace key deletes before the cursor, the arrows move it,
// the new-line key breaks the line (READY on a one-line text area), the OK key sends READY and the
// keyboard key sends CANCEL to the text area (after CANCEL to the keyboard itself).
//
// Every key tap sends VALUE_CHANGED to the keyboard: the class handler types first, then the
// callbacks run and can read the key with keyboard_get_key_text (an input method does so).
#include "widgets/lvq/obj.h"

#include <string>
#include <vector>

// Symbols of the keys, from the symbol face (Font Awesome 4.7).
#define LV_SYMBOL_KEYBOARD "\xEF\x84\x9C"  // U+F11C
#define LV_SYMBOL_BACKSPACE "\xEF\x85\xB7" // U+F177
#define LV_SYMBOL_NEW_LINE "\xEF\x85\x89"  // U+F149

namespace lvq {

enum keyboard_mode_t : uint8_t {
    LV_KEYBOARD_MODE_TEXT_LOWER,
    LV_KEYBOARD_MODE_TEXT_UPPER,
    LV_KEYBOARD_MODE_SPECIAL,
    LV_KEYBOARD_MODE_NUMBER,
};
inline constexpr int LV_KEYBOARD_MODE_COUNT = 4;

// A key's control byte: its relative width (1..15) in the low bits, and this bit for a key the
// keyboard only reports (VALUE_CHANGED) without typing it, for the callbacks to act on.
inline constexpr uint8_t LV_KEYBOARD_CTRL_WIDTH_MASK = 0x0F;
inline constexpr uint8_t LV_KEYBOARD_CTRL_CUSTOM = 0x80;

class Keyboard : public Obj {
public:
    explicit Keyboard(Obj *parent);
    void theme_apply() override;
    Res class_event(Event &e) override;

    void set_textarea(Obj *ta);
    Obj *textarea() const;
    void set_mode(keyboard_mode_t mode);
    keyboard_mode_t mode() const { return mode_; }
    // map: key texts (null: the built-in layout again), "\n" ends a row, "" ends the map; ctrl: one relative
    // width (1..15) per key.
    void set_map(keyboard_mode_t mode, const char *const map[], const uint8_t ctrl[]);
    const std::string &key_text() const { return key_; }
    // The font of the custom keys (an input method's own keys may need other glyphs); null: the
    // keyboard's font.
    void set_custom_key_font(const Font *font);
    // The key object showing text in the current layout, or null.
    Obj *find_key(const char *text) const;

private:
    static void key_clicked(Event *e);
    void rebuild();
    void type_key(const std::string &txt);

    struct layout {
        const char *const *map = nullptr;
        const uint8_t *ctrl = nullptr;
    };
    static layout default_layout(keyboard_mode_t mode);
    layout maps_[LV_KEYBOARD_MODE_COUNT];
    keyboard_mode_t mode_ = LV_KEYBOARD_MODE_TEXT_LOWER;
    Obj *ta_ = nullptr;
    std::string key_;
    bool key_custom_ = false;
    const Font *custom_font_ = nullptr;
    std::vector<Obj *> keys_;
};

Obj *keyboard_create(Obj *parent);
void keyboard_set_textarea(Obj *kb, Obj *ta);
Obj *keyboard_get_textarea(const Obj *kb);
void keyboard_set_mode(Obj *kb, keyboard_mode_t mode);
keyboard_mode_t keyboard_get_mode(const Obj *kb);
void keyboard_set_map(Obj *kb, keyboard_mode_t mode, const char *const map[], const uint8_t ctrl[]);
// The text of the key that was tapped last (valid in VALUE_CHANGED callbacks).
const char *keyboard_get_key_text(const Obj *kb);
Obj *keyboard_find_key(const Obj *kb, const char *text);
Keyboard *keyboard_cast(Obj *obj);

} // namespace lvq
