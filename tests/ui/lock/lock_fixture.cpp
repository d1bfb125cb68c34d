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

bool DeviceShell::secret_box_open() {
    return native_secret_edit_visible();
}

void DeviceShell::type_and_accept(const char *utf8) {
    ASSERT_TRUE(text_entry_is_open());
    if (native_secret_edit_visible()) {
        QWidget *w = native_secret_edit_widget();
        QTest::keyClicks(w, QString::fromUtf8(utf8));
        QTest::keyClick(w, Qt::Key_Return);
    } else {
        QWidget *w = disp_get_default()->text_box();
        QTest::keyClicks(w, QString::fromUtf8(utf8));
        QTest::keyClick(w, Qt::Key_Return);
    }
    ui_test_advance(20);
}

std::vector<std::string> DeviceShell::texts_sent(uint8_t cmd) {
    std::vector<std::string> out;
    for (const auto &f : sent_with(cmd))
        out.emplace_back(f.begin() + 3, f.end() - 2);
    return out;
}

void DeviceShell::mixer_command_reply(const char *text) {
    const std::string s = text;
    mixer_sends(CMD_COMMAND, std::vector<uint8_t>(s.begin(), s.end()));
}

void DeviceShell::mixer_settings(const char *text) {
    const std::string s = text;
    mixer_sends(CMD_SETTINGS, std::vector<uint8_t>(s.begin(), s.end()));
}

void DeviceShell::mixer_reports(uint16_t id, uint16_t value) {
    mixer_sends(CMD_PARAM_REPORT, {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id & 0xFF),
                                   static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)});
}

std::string DeviceShell::toast_text() {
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
