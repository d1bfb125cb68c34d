/*
 * Finds keys and candidates by the text they show and taps their centers, so the tests depend on
 * no positions. Each lookup asks the text entry afresh, because layout, page and candidates change
 * with every tap. A failed ASSERT in press or pick leaves just that helper; the calling test goes
 * on.
 */
#include "osk_keys.h"

#include "widgets/lvq/test_support.h"
#include "widgets/text_entry.h"

#include <gtest/gtest.h>

using namespace lvq;

namespace osk_test {

Obj *key(const char *text) {
    Obj *kb = text_entry_osk_keyboard();
    return kb ? keyboard_find_key(kb, text) : nullptr;
}

void press(const char *text) {
    Obj *k = key(text);
    ASSERT_NE(k, nullptr) << "no key " << text;
    ASSERT_TRUE(obj_is_visible(k)) << text;
    ui_test_click(ui_test_center(k));
}

void press_each(const std::string &keys) {
    // Goes byte by byte, so a character of several UTF-8 bytes would be split.
    for (char c : keys)
        press(std::string(1, c).c_str());
}

namespace {
std::vector<Obj *> shown_candidates() {
    std::vector<Obj *> out;
    Obj *panel = ime_pinyin_get_cand_panel(text_entry_osk_ime());
    if (!panel || !obj_is_visible(panel)) return out;
    // The panel also holds page buttons, hence the check of the object name.
    for (Obj *c : panel->obj_children())
        if (c->objectName() == QLatin1String("ime_cand") && obj_is_visible(c)) out.push_back(c);
    return out;
}
} // namespace

Obj *candidate(const char *utf8) {
    // The character is on the button's first child, a label.
    for (Obj *c : shown_candidates())
        if (std::string(label_get_text(obj_get_child(c, 0))) == utf8) return c;
    return nullptr;
}

void pick(const char *utf8) {
    Obj *c = candidate(utf8);
    ASSERT_NE(c, nullptr) << "no candidate " << utf8 << " among " << candidates_shown();
    ui_test_click(ui_test_center(c));
}

std::string candidates_shown() {
    std::string s;
    for (Obj *c : shown_candidates())
        s += label_get_text(obj_get_child(c, 0));
    return s;
}

std::string text() {
    Obj *ta = text_entry_osk_textarea();
    return ta ? textarea_get_text(ta) : "<none>";
}

bool panel_shown() {
    Obj *panel = ime_pinyin_get_cand_panel(text_entry_osk_ime());
    return panel && obj_is_visible(panel);
}

} // namespace osk_test
