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

    static void open_entry(int index);                      // a settings menu entry (3 language, 4 system)
    static void mixer_reports(uint16_t id, uint16_t value); // cmd 6 pair
    static std::string toast_text();
    static uint16_t toast_color();
    static bool toast_shown();

    std::string settings_file;
};

} // namespace lock_test
