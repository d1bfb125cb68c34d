#pragma once
#include <cstddef>
#include <cstdint>

#include "model/param.h"

// Every call that the engine makes into pages, overlays, toasts and dialogs goes through this
// table, which the interface fills at start-up. Any slot may be null; callers skip null slots.
// Core tests fill it with recorders.

// A toast as data: the interface shows it with ui_toast_show.
struct ui_toast {
    const char *text; // already passed through lang_lookup
    uint16_t color;   // RGB565
    uint32_t ms;
    uint8_t font_px; // 14, 16, 20, 22, 24 or 32
    bool modal;      // blocks pointer input while shown
};

// Origins of a reported word.
enum : int { PARAM_ORIGIN_READ = 0, PARAM_ORIGIN_MIXER = 1 };

struct ui_hooks_table {
    // The visible page of the main page manager (its page_ops).
    void (*page_on_param)(ParamId id, uint16_t value, int origin);
    void (*page_on_scene_name)(int n, const char *name);     // n 1-16
    void (*page_on_strip_name)(int index, const char *name); // index 0-39
    // Whether the main page manager shows a page yet; nothing is reported before. Null: yes.
    bool (*pages_ready)();

    // Navigation bar meter (does nothing when the bar does not exist); level in dB.
    void (*nav_bar_set_meter)(uint8_t group, uint8_t index, double level_db);

    // Overlays and notices.
    void (*loading_overlay_hide)();
    void (*rejected_notice_show)();
    void (*toast_show)(const ui_toast *toast);

    // Lock screen: opened in unlock mode when the mixer reports the panel locked, hidden when it
    // reports it unlocked.
    void (*lock_screen_open_unlock)();
    void (*lock_screen_hide)();

    // Dialogs told about command results.
    void (*password_change_succeeded)();
    void (*factory_reset_succeeded)();

    // Hooks of pages that receive text replies while hidden (they do nothing without their page).
    void (*devinfo_set_name)(const char *name);
    void (*devinfo_set_firmware)(const char *version);
    void (*network_on_value)(const char *key, const char *value);
    void (*network_on_saved)();
    // names: count NUL-terminated texts one after another, all inside the frame.
    void (*network_on_scan_result)(int count, const char *names);
    void (*headphone_popup_show)();
    void (*home_refresh_names)();
    void (*layer_refresh_names)();
};

extern ui_hooks_table ui_hooks;

// Empties every slot; for tests.
void ui_hooks_clear();

// Tells the visible page that word id now holds param_get(id) (origin 0), then the meter.
void ui_notify_param(ParamId id);
// Tells the navigation-bar meter about a word of value type 14.
void ui_notify_meter(ParamId id);
