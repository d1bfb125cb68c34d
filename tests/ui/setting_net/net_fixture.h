#pragma once
// The settings shell with one of its sub-pages shown (the copy page or the network page), and what
// their tests share: the object by name, the popup, the hex form of a text.
#include "setting_fixture.h"

#include "widgets/lvq/lvq.h"

#include <string>

namespace net_test {

enum settings_entry : int { ENTRY_COPY = 1, ENTRY_NETWORK = 2 };

struct SubPageShell : setting_test::SettingShell {
    void open_entry(int entry);
    static lvq::Obj *obj(const std::string &name);
    // The popup's text, "" when none is shown; and its colour.
    static std::string popup_text();
    static lvq::color_t popup_color();
    static std::string hex_of(const std::string &s);
};

} // namespace net_test
