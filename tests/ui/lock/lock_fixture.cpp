/*
 * Runs the settings shell on a settings file private to each test, and gives the tests shortcuts
 * for opening menu entries, reporting mixer words and reading the toast. SetUp must set the path
 * before the shell is built, and TearDown resets it only after the shell is gone.
 */
#include "lock_fixture.h"

#include "find_obj.h"

#include "link/frame.h"
#include "model/dispatch.h"
#include "pages/setting_page.h"
#include "platform/settings.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/native_secret_edit.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using namespace lvq;

namespace lock_test {

void DeviceShell::SetUp() {
    char name[] = "/tmp/ktm20-lock-settings-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    // Only the unique name is wanted: a test starts without a settings file and writes one if it
    // needs it.
    std::remove(name);
    settings_file = name;
    settings_set_path(settings_file.c_str());
    SettingShell::SetUp();
    open_settings();
}

void DeviceShell::TearDown() {
    ui_toast_hide();
    SettingShell::TearDown();
    settings_set_path(nullptr);
    std::remove(settings_file.c_str());
}

void DeviceShell::open_entry(int index) {
    tap(setting_page_entry(index));
    ui_test_advance(40);
}

void DeviceShell::mixer_reports(uint16_t id, uint16_t value) {
    // Both numbers go high byte first: value 1 is sent as 0, 1.
    mixer_sends(CMD_PARAM_REPORT, {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id & 0xFF),
                                   static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)});
}

std::string DeviceShell::toast_text() {
    // A toast that does not exist yet reads as an empty text.
    return ui_test::find_opt("toast.label") ? label_get_text(ui_test::find_opt("toast.label")) : "";
}

uint16_t DeviceShell::toast_color() {
    return ui_test::find_opt("toast.label")
               ? obj_get_style_text_color(ui_test::find_opt("toast.label"), LV_PART_MAIN)
               : 0;
}

bool DeviceShell::toast_shown() {
    return ui_test::find_opt("toast") && !hidden(ui_test::find_opt("toast"));
}

} // namespace lock_test
