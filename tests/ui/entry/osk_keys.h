#pragma once
// Taps on the on-screen keyboard of the text entry, as a finger would make them.
#include "widgets/lvq/lvq.h"

#include <string>

namespace osk_test {

// The key showing this text in the keyboard's current layout (null when there is none).
lvq::Obj *key(const char *text);
// Taps the key (fails the test when the layout has no such key).
void press(const char *text);
// Taps one key per character of the text (single-character key texts only, e.g. "gu" or "12").
void press_each(const std::string &keys);
// The shown candidate button with this character, or null.
lvq::Obj *candidate(const char *utf8);
// Taps the candidate (fails the test when it is not on the panel's current page).
void pick(const char *utf8);
// The characters on the panel's current page, in order.
std::string candidates_shown();
std::string text();
bool panel_shown();

} // namespace osk_test
