#pragma once
#include <cstddef>
#include <cstdint>

#include "model/param.h"

// The mixer's hardware control surface: keys and encoders arrive as cmd 96 (through the
// dispatcher) and act like touches; the key lamps go back as cmd 99 lamp words. Main thread only.

// Lamp words: 101 words sent as ids 157-257; lamp bit n is bit n % 16 of word n / 16.
constexpr size_t LAMP_WORD_COUNT = 101;
constexpr ParamId LAMP_FIRST_ID = 157;
constexpr int LAMP_BIT_LAST = 84;
constexpr size_t LAMP_FRAME_PAIRS = 62;
constexpr uint32_t LAMP_FLUSH_MS = 50;
constexpr uint32_t LAMP_REFRESH_MS = 50;
constexpr uint32_t LAMP_BLINK_MS = 200;
constexpr int LAMP_BLINK_COUNT = 10;

// Key numbers (and the lamps of the same numbers).
enum : int {
    PANEL_KEY_INPUT_LAST = 13,   // 0-12 input strips 0-12, 13 input strip 24
    PANEL_KEY_OUTPUT_FIRST = 14, // 14 bus 8, 15-19 buses 0-4
    PANEL_KEY_OUTPUT_LAST = 19,
    PANEL_KEY_EFX0 = 60,
    PANEL_KEY_EFX1 = 63,
    PANEL_KEY_SCENE_FIRST = 66, // scene slots 0-3
    PANEL_KEY_SCENE_LAST = 69,
    PANEL_KEY_PLAYER = 70,
    PANEL_KEY_SETTING = 71,
    PANEL_KEY_HOME = 72,
    PANEL_KEY_HOME2 = 73,
};
constexpr uint16_t PANEL_KEY_HELD = 0x8000;

// Page ids of the main page manager that the panel switches to and asks about; equal to the
// interface's PageId values.
enum : int {
    PANEL_PAGE_HOME = 0,
    PANEL_PAGE_HOME_LAYER = 1,
    PANEL_PAGE_INPUT = 2,
    PANEL_PAGE_OUTPUT = 3,
    PANEL_PAGE_EFX = 4,
    PANEL_PAGE_PLAYER = 6,
    PANEL_PAGE_SETTING = 7,
    PANEL_PAGE_NONE = 28, // PAGE_COUNT: no page shown yet
};

// Interface calls of the panel; the interface fills the table, any slot may be null.
struct panel_hooks_table {
    int (*current_page_id)(); // ui_current_page_id; null: no page
    int (*page_shown_index)(
        int page_id); // strip, bus or unit that the input, output or effects page shows; -1 none
    void (*switch_page)(int page_id, int32_t argument);            // ui_switch_page
    bool (*page_created)(int page_id);                             // the main manager has built that page
    void (*page_on_key)(int page_id, uint16_t code);               // that page's page_ops on_key
    void (*page_on_step)(int page_id, int control, int16_t delta); // its on_step
};
extern panel_hooks_table panel_hooks;
void panel_hooks_clear();

// Clears the lamps and timers and installs the panel in engine_slots (keys, steps, lamp updates).
void panel_init();

void panel_key(uint16_t code);
void panel_step(int control, int16_t delta);

void lamp_set(int bit, bool on);
bool lamp_get(int bit);
void lamps_param_changed(ParamId id);
void lamps_refresh_all();

// For tests: the lamp words, whether a blink runs, and a reset of everything (timers included).
uint16_t lamp_word(size_t k);
bool lamp_blink_running();
void panel_reset();

// The parameter word behind a key or lamp number 20-59, 61, 62, 64, 65; false for other numbers.
bool panel_lamp_word(int number, ParamId *id);
