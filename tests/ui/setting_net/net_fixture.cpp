/*
 * Helpers for the sub-page tests: they open a menu entry and let the page settle, find objects by
 * name, and read the popup without failing when there is none.
 */
#include "net_fixture.h"

#include "find_obj.h"

#include "pages/setting_page.h"
#include "widgets/lvq/widgets/label.h"

#include <cstdio>

using namespace lvq;

namespace net_test {

void SubPageShell::open_entry(int entry) {
    open_settings();
    tap(setting_page_entry(entry));
    ui_test_advance(40);
}

Obj *SubPageShell::obj(const std::string &name) {
    return ui_test::find(name);
}

std::string SubPageShell::popup_text() {
    Obj *label = ui_test::find_opt("network.popup.text");
    return label ? label_get_text(label) : "";
}

// Also returns 0, which is black, when no popup is shown.
color_t SubPageShell::popup_color() {
    Obj *label = ui_test::find_opt("network.popup.text");
    return label ? obj_get_style_text_color(label, LV_PART_MAIN) : 0;
}

std::string SubPageShell::hex_of(const std::string &s) {
    std::string out;
    char b[3];
    // Unsigned, so a byte such as 0xE8 prints as E8 and is not sign-extended past the two digits
    // that b can hold.
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

} // namespace net_test
