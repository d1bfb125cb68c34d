#pragma once
#include <cstddef>
#include <cstdint>

#include "model/param.h"

// Slots that later core modules fill at their start-up: the control-surface lamps and keys, the
// stored-scene transfer and the media client. Any slot may be null; callers skip null slots.

struct engine_slots_table {
    // Control-surface lamps: a word changed (param_store and every received word), and the
    // rebuild of every lamp (end of a full read, unlock).
    void (*lamps_param_changed)(ParamId id);
    void (*lamps_refresh_all)();
    // Control-surface events of cmd 96: a key code (control 1) and an encoder step.
    void (*panel_key)(uint16_t code);
    void (*panel_step)(int control, int16_t delta);
    // Stored-scene transfer replies (cmds 90-94, 106, 107): the whole frame of n bytes.
    void (*xfer_on_frame)(const uint8_t *frame, size_t n);
    // Media client: status frames (cmd 113) and the periodic work at the end of each pass.
    void (*media_on_status_frame)(const uint8_t *frame, size_t n);
    void (*media_tick)();
};

extern engine_slots_table engine_slots;

// Empties every slot; for tests.
void engine_slots_clear();
