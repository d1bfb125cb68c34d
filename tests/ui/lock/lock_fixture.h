#pragma once
// The settings shell with the device information page shown, and helpers for typing into the text
// entry, reading toasts and the configuration texts that were sent.
#include "setting_fixture.h"

#include <string>
#include <vector>

namespace lock_test {

struct DeviceShell : setting_test::SettingShell {
    void SetUp() override;
    void TearDown() override;

    static void open_entry(int index); // a settings menu entry (3 language, 4 system)
    // Types into whichever host box is open (the masked one for passwords) and presses Enter.
    static void type_and_accept(const char *utf8);
    static bool secret_box_open();
    // The texts of the sent frames of one command (payload between header and checksum).
    static std::vector<std::string> texts_sent(uint8_t cmd);
    static void mixer_command_reply(const char *text);      // cmd 58
    static void mixer_settings(const char *text);           // cmd 57
    static void mixer_reports(uint16_t id, uint16_t value); // cmd 6 pair
    static std::string toast_text();
    static uint16_t toast_color();
    static bool toast_shown();

    std::string settings_file;
};

} // namespace lock_test
