#pragma once
// The device information page, shown inside the settings page: the mixer's device name (editable),
// the password, lock and factory-reset dialogs, and the interface's and the mixer's versions.
#include "system/page_manager.h"

#include <cstddef>

extern const page_ops page_set_sys_ops;

constexpr size_t DEVICE_NAME_MAX_BYTES = 32;
constexpr lvq::coord_t DEVINFO_ROW_HEIGHT = 64;
constexpr lvq::coord_t DEVINFO_NAME_WIDTH = 160;

// The dispatcher's hooks: the device name and the firmware version as the mixer reports them.
// They do nothing while the page does not exist.
void devinfo_set_name(const char *name);
void devinfo_set_firmware(const char *version);

enum devinfo_button : int {
    DEVINFO_BUTTON_PASSWORD,
    DEVINFO_BUTTON_LOCK,
    DEVINFO_BUTTON_RESET,
    DEVINFO_BUTTON_SAVE_SHOW,
    DEVINFO_BUTTON_OPEN_SHOW,
    DEVINFO_BUTTON_COUNT,
};

// Tests reach the page's parts by name: "devinfo.name", "devinfo.password", "devinfo.lock",
// "devinfo.reset", "devinfo.save_show", "devinfo.open_show", "devinfo.ui_version", "devinfo.firmware".
