#pragma once
#include <cstdint>

#include "model/param.h"
#include "values/value_str.h"

// Default channel names and the small identity questions pages ask about a strip.

constexpr uint8_t STRIP_INPUT = STRIP_GROUP_INPUT;   // 26 input strips
constexpr uint8_t STRIP_EFFECT = STRIP_GROUP_EFFECT; // 2 effect units
constexpr uint8_t STRIP_OUTPUT = STRIP_GROUP_OUTPUT; // 10 output buses: 0-7 aux, 8/9 main L/R
constexpr uint8_t STRIP_DCA = STRIP_GROUP_DCA;       // 2 DCA groups

constexpr int NAME_SLOT_COUNT = 40;

// Translated default name; empty for a group other than the four.
value_str channel_name(int group, int index);
// Left member of a stereo pair: inputs 12, 14, 24 and outputs 4, 8.
bool is_stereo_left(int group, int index);
// Slot in strip_names: input i -> i, output i -> 26 + i, effect i -> 36 + i; 0 for any other group and
// for an index outside its group, so the result always lies within the 40 slots.
int name_slot(int group, int index);

// Where a strip's level meter lives: parameter word and byte (0 low, 1 high); word -1 for none.
struct meter_ref {
    int word;
    int byte;
};
meter_ref meter_word(int group, int index);

struct strip_ref {
    uint8_t group;
    uint8_t index;
};
// Members of DCA d (0, or 1 for any other d) from its member masks, inputs 0..21 then outputs 0..7 then
// effects 0..1, at most capacity of them. Returns the number written.
int dca_members(int dca, strip_ref *out, int capacity);
