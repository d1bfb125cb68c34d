#pragma once
// The mixer's strips: the four groups, where each strip's words lie in param_image, what each slot
// of a strip means, the stereo pairs, the one numbering of all 38 strips, DCA membership, the meter
// words, and the level/mute/solo writes every mixer page makes. Nothing else computes a word from a
// base and a stride or writes a raw slot number.
#include <cstdint>

using ParamId = uint16_t;
inline constexpr ParamId PARAM_INVALID = 0xFFFF;

// Strip groups (the group field of param_meta).
inline constexpr uint8_t STRIP_GROUP_NONE = 0;
inline constexpr uint8_t STRIP_GROUP_INPUT = 1;  // 26 input strips
inline constexpr uint8_t STRIP_GROUP_EFFECT = 2; // 2 effect units
inline constexpr uint8_t STRIP_GROUP_OUTPUT = 3; // 10 output buses: 0-7 aux, 8/9 main L/R
inline constexpr uint8_t STRIP_GROUP_DCA = 4;    // 2 DCA groups

// Blocks: the word of strip (group, index, slot) is base + index * size + slot.
inline constexpr ParamId INPUT_BASE = 64, INPUT_SIZE = 58, INPUT_COUNT = 26;
inline constexpr ParamId OUTPUT_BASE = 1572, OUTPUT_SIZE = 48, OUTPUT_COUNT = 10;
inline constexpr ParamId EFFECT_BASE = 2088, EFFECT_SIZE = 45, EFFECT_COUNT = 2;
inline constexpr ParamId DCA_BASE = 2247, DCA_SIZE = 5, DCA_COUNT = 2;
// Output buses 8 and 9 are the main left and right.
inline constexpr int OUTPUT_MAIN_L = 8, OUTPUT_MAIN_R = 9;

struct strip_block {
    ParamId base;
    ParamId size;
    ParamId count;
};

// {0, 0, 0} for a group without strips.
constexpr strip_block strip_block_of(int group) {
    switch (group) {
    case STRIP_GROUP_INPUT:
        return {INPUT_BASE, INPUT_SIZE, INPUT_COUNT};
    case STRIP_GROUP_EFFECT:
        return {EFFECT_BASE, EFFECT_SIZE, EFFECT_COUNT};
    case STRIP_GROUP_OUTPUT:
        return {OUTPUT_BASE, OUTPUT_SIZE, OUTPUT_COUNT};
    case STRIP_GROUP_DCA:
        return {DCA_BASE, DCA_SIZE, DCA_COUNT};
    default:
        return {0, 0, 0};
    }
}

constexpr int strip_count(int group) {
    return strip_block_of(group).count;
}

constexpr bool strip_valid(int group, int index) {
    return index >= 0 && index < strip_count(group);
}

// The word of (group, index, slot); PARAM_INVALID when the strip or the slot does not exist.
constexpr ParamId param_strip_word(int group, int index, int slot) {
    const strip_block b = strip_block_of(group);
    if (index < 0 || index >= b.count || slot < 0 || slot >= b.size) return PARAM_INVALID;
    return static_cast<ParamId>(b.base + index * b.size + slot);
}

// A strip named by group and index.
struct strip_ref {
    uint8_t group;
    uint8_t index;
};

// ---- slots ----

// Four words per equaliser band: kind, frequency, gain, Q.
inline constexpr int EQ_BAND_WORDS = 4;
inline constexpr uint8_t EQ_BAND_KIND = 0, EQ_BAND_FREQ = 1, EQ_BAND_GAIN = 2, EQ_BAND_Q = 3;

// Input strip.
inline constexpr uint8_t IN_PHANTOM = 1;
inline constexpr uint8_t IN_GATE_ON = 2;
inline constexpr uint8_t IN_GATE_THRESHOLD = 3;
inline constexpr uint8_t IN_GAIN = 4;
inline constexpr uint8_t IN_PHASE = 5;
inline constexpr uint8_t IN_MUTE = 6; // the strip's on word: 1 playing, 0 muted
inline constexpr uint8_t IN_PAN = 7;
inline constexpr uint8_t IN_LEVEL = 8;
inline constexpr uint8_t IN_SEND_AUX1 = 9; // aux 1-8: slots 9-16
inline constexpr uint8_t IN_MAIN_L = 17;
inline constexpr uint8_t IN_MAIN_R = 18;
inline constexpr uint8_t IN_SOLO = 19;   // the monitor word the strip's solo key toggles
inline constexpr uint8_t IN_SOLO_R = 20; // the second monitor word
inline constexpr uint8_t IN_SEND_FX1 = 21;
inline constexpr uint8_t IN_SEND_FX2 = 22;
inline constexpr uint8_t IN_COMP_ON = 25;
inline constexpr uint8_t IN_COMP_RATIO = 26;
inline constexpr uint8_t IN_COMP_ATTACK = 27;
inline constexpr uint8_t IN_COMP_RELEASE = 28;
inline constexpr uint8_t IN_COMP_THRESHOLD = 29;
inline constexpr uint8_t IN_COMP_LEVEL = 31;
inline constexpr uint8_t IN_EQ_ON = 32; // the EQ block: slots 32-57
inline constexpr uint8_t IN_HPF_SHAPE = 34;
inline constexpr uint8_t IN_HPF_FREQ = 35;
inline constexpr uint8_t IN_LPF_SHAPE = 36;
inline constexpr uint8_t IN_LPF_FREQ = 37;
inline constexpr uint8_t IN_BAND0 = 38; // four bands of four words
inline constexpr uint8_t IN_EQ_LAST = 57;
inline constexpr int IN_BANDS = 4;

// Output bus.
inline constexpr uint8_t OUT_LEVEL = 0;
inline constexpr uint8_t OUT_PHASE = 1;
inline constexpr uint8_t OUT_MUTE = 2; // the bus's on word: 1 playing, 0 muted
inline constexpr uint8_t OUT_FBC = 3;
inline constexpr uint8_t OUT_DELAY = 5;
inline constexpr uint8_t OUT_COMP_ON = 6;
inline constexpr uint8_t OUT_COMP_RATIO = 7;
inline constexpr uint8_t OUT_COMP_ATTACK = 8;
inline constexpr uint8_t OUT_COMP_RELEASE = 9;
inline constexpr uint8_t OUT_COMP_THRESHOLD = 10;
inline constexpr uint8_t OUT_COMP_LEVEL = 11;
inline constexpr uint8_t OUT_SOLO = 12;
inline constexpr uint8_t OUT_SOLO_R = 13;
inline constexpr uint8_t OUT_EQ_ON = 14; // the EQ block: slots 14-47
inline constexpr uint8_t OUT_HPF_SHAPE = 16;
inline constexpr uint8_t OUT_HPF_FREQ = 17;
inline constexpr uint8_t OUT_LPF_SHAPE = 18;
inline constexpr uint8_t OUT_LPF_FREQ = 19;
inline constexpr uint8_t OUT_BAND0 = 20; // seven bands of four words
inline constexpr uint8_t OUT_EQ_LAST = 47;
inline constexpr int OUT_BANDS = 7;

// Effect unit.
inline constexpr uint8_t FX_LEVEL = 0;
inline constexpr uint8_t FX_MUTE = 1;
inline constexpr uint8_t FX_SEND_OUT1 = 2; // outputs 1-8: slots 2-9
inline constexpr uint8_t FX_MAIN_L = 10;
inline constexpr uint8_t FX_MAIN_R = 11;
inline constexpr uint8_t FX_SOLO = 12;
inline constexpr uint8_t FX_SOLO_R = 13;
inline constexpr uint8_t FX_EQ_ON = 14; // the return EQ block: slots 14-39
inline constexpr uint8_t FX_HPF_SHAPE = 16;
inline constexpr uint8_t FX_HPF_FREQ = 17;
inline constexpr uint8_t FX_LPF_SHAPE = 18;
inline constexpr uint8_t FX_LPF_FREQ = 19;
inline constexpr uint8_t FX_BAND0 = 20; // four bands of four words
inline constexpr uint8_t FX_EQ_LAST = 39;
inline constexpr uint8_t FX_TYPE = 40; // the effect type (program) of the unit
inline constexpr uint8_t FX_PARAM1 = 41;
inline constexpr uint8_t FX_PARAM2 = 42;
inline constexpr uint8_t FX_TYPE_LAST = 44; // slots 43 and 44 follow the type with its parameters
inline constexpr int FX_BANDS = 4;

// The program word of each effect unit, outside its strip: programs 1-16 are the factory programs,
// 17-32 the user programs, whose effect type (slot 40) the user chooses.
inline constexpr ParamId FX_PROGRAM_BASE = 2257;
inline constexpr int FX_FACTORY_PROGRAMS = 16;
constexpr ParamId fx_program_word(int unit) {
    return strip_valid(STRIP_GROUP_EFFECT, unit) ? static_cast<ParamId>(FX_PROGRAM_BASE + unit)
                                                 : PARAM_INVALID;
}

// DCA.
inline constexpr uint8_t DCA_LEVEL = 0;
inline constexpr uint8_t DCA_MUTE = 1;
inline constexpr uint8_t DCA_SOLO = 2;
inline constexpr uint8_t DCA_MASK_HIGH = 3; // member masks, see dca_members
inline constexpr uint8_t DCA_MASK_LOW = 4;

// Slot of field f (EQ_BAND_*) of band k in a block whose first band starts at band0.
constexpr int eq_band_slot(int band0, int k, int field) {
    return band0 + EQ_BAND_WORDS * k + field;
}

// Where a group's EQ block lies in its strip: the on word, the two cut filters (shape, frequency)
// and the peaking bands; bands 0 for a group without one (the DCAs).
struct strip_eq_block {
    uint8_t on, hpf_shape, hpf_freq, lpf_shape, lpf_freq, band0, last;
    uint8_t bands;
};
constexpr strip_eq_block strip_eq_of(int group) {
    switch (group) {
    case STRIP_GROUP_INPUT:
        return {IN_EQ_ON,    IN_HPF_SHAPE, IN_HPF_FREQ, IN_LPF_SHAPE,
                IN_LPF_FREQ, IN_BAND0,     IN_EQ_LAST,  IN_BANDS};
    case STRIP_GROUP_OUTPUT:
        return {OUT_EQ_ON,    OUT_HPF_SHAPE, OUT_HPF_FREQ, OUT_LPF_SHAPE,
                OUT_LPF_FREQ, OUT_BAND0,     OUT_EQ_LAST,  OUT_BANDS};
    case STRIP_GROUP_EFFECT:
        return {FX_EQ_ON,    FX_HPF_SHAPE, FX_HPF_FREQ, FX_LPF_SHAPE,
                FX_LPF_FREQ, FX_BAND0,     FX_EQ_LAST,  FX_BANDS};
    default:
        return {0, 0, 0, 0, 0, 0, 0, 0};
    }
}

// The level, mute and solo slots of any group (-1 where the group has none).
inline constexpr int STRIP_ROLE_SLOTS[5][3] = {
    {-1, -1, -1},                    // no group
    {IN_LEVEL, IN_MUTE, IN_SOLO},    // input
    {FX_LEVEL, FX_MUTE, FX_SOLO},    // effect
    {OUT_LEVEL, OUT_MUTE, OUT_SOLO}, // output
    {DCA_LEVEL, DCA_MUTE, DCA_SOLO}, // DCA
};
constexpr int strip_role_slot(int group, int role) {
    return group > 0 && group <= STRIP_GROUP_DCA ? STRIP_ROLE_SLOTS[group][role] : -1;
}
constexpr int strip_level_slot(int group) {
    return strip_role_slot(group, 0);
}
constexpr int strip_mute_slot(int group) {
    return strip_role_slot(group, 1);
}
constexpr int strip_solo_slot(int group) {
    return strip_role_slot(group, 2);
}

constexpr ParamId strip_level_word(int group, int index) {
    return param_strip_word(group, index, strip_level_slot(group));
}
constexpr ParamId strip_mute_word(int group, int index) {
    return param_strip_word(group, index, strip_mute_slot(group));
}
constexpr ParamId strip_solo_word(int group, int index) {
    return param_strip_word(group, index, strip_solo_slot(group));
}

// ---- stereo pairs ----

// Left member of a stereo pair: inputs 12, 14, 24 and outputs 4, 8; the right member is index + 1.
constexpr bool is_stereo_left(int group, int index) {
    if (group == STRIP_GROUP_INPUT) return index == 12 || index == 14 || index == 24;
    if (group == STRIP_GROUP_OUTPUT) return index == 4 || index == 8;
    return false;
}

// Input strips 12/13 mirror into 14/15, slot for slot.
inline constexpr int STEREO_MIRROR_FROM = 12, STEREO_MIRROR_TO = 14;

// ---- one numbering of all strips ----

// Inputs 0-25, outputs 26-35, effect units 36-37: the strip link positions and the strip name
// slots. -1 for a DCA or an index outside its group.
inline constexpr int STRIP_NUMBER_OUTPUT = 26, STRIP_NUMBER_EFFECT = 36, STRIP_NUMBERS = 38;
constexpr int strip_number(int group, int index) {
    if (!strip_valid(group, index)) return -1;
    switch (group) {
    case STRIP_GROUP_INPUT:
        return index;
    case STRIP_GROUP_OUTPUT:
        return STRIP_NUMBER_OUTPUT + index;
    case STRIP_GROUP_EFFECT:
        return STRIP_NUMBER_EFFECT + index;
    default:
        return -1;
    }
}
// The strip of a number 0-37; false for any other number.
constexpr bool strip_of_number(int number, strip_ref *out) {
    if (number < 0 || number >= STRIP_NUMBERS) return false;
    if (number < STRIP_NUMBER_OUTPUT)
        *out = {STRIP_GROUP_INPUT, static_cast<uint8_t>(number)};
    else if (number < STRIP_NUMBER_EFFECT)
        *out = {STRIP_GROUP_OUTPUT, static_cast<uint8_t>(number - STRIP_NUMBER_OUTPUT)};
    else
        *out = {STRIP_GROUP_EFFECT, static_cast<uint8_t>(number - STRIP_NUMBER_EFFECT)};
    return true;
}

// Slot in strip_names: the strip's number; 0 for any strip without one, so the result always lies
// within the 40 name slots.
inline constexpr int NAME_SLOT_COUNT = 40;
constexpr int name_slot(int group, int index) {
    const int n = strip_number(group, index);
    return n < 0 ? 0 : n;
}

// ---- meters ----

// Where a strip's level meter lives: parameter word and byte (0 low, 1 high); word -1 for none.
struct meter_ref {
    int word;
    int byte;
};
inline constexpr ParamId METER_INPUT_WORD = 2, METER_EFFECT_WORD = 41, METER_OUTPUT_WORD = 43;
constexpr meter_ref meter_word(int group, int index) {
    if (!strip_valid(group, index)) return {-1, 0};
    switch (group) {
    case STRIP_GROUP_INPUT:
        return {METER_INPUT_WORD + index / 2, index % 2};
    case STRIP_GROUP_EFFECT:
        return {METER_EFFECT_WORD + index, 0};
    case STRIP_GROUP_OUTPUT:
        return {METER_OUTPUT_WORD + index / 2, index % 2};
    default:
        return {-1, 0};
    }
}

// The strip whose meter is byte `byte` of parameter word `word`; false for a byte that belongs to
// no strip (the inverse of meter_word).
constexpr bool meter_strip(int word, int byte, strip_ref *out) {
    for (int g = STRIP_GROUP_INPUT; g <= STRIP_GROUP_OUTPUT; ++g)
        for (int i = 0; i < strip_count(g); ++i) {
            const meter_ref m = meter_word(g, i);
            if (m.word != word || m.byte != byte) continue;
            *out = {static_cast<uint8_t>(g), static_cast<uint8_t>(i)};
            return true;
        }
    return false;
}

// ---- DCA membership ----

// Members of DCA d (0, or 1 for any other d) from its member masks, inputs 0..21 then outputs 0..7
// then effects 0..1, at most capacity of them. Returns the number written.
int dca_members(int dca, strip_ref *out, int capacity);

// ---- writes ----

// Level from tenths of a dB, keeping the word's flag bits (bits 14-15). Stores it through the
// parameter-set path, tells the visible page when tell_page, and tells the meters once.
void strip_set_level(int group, int index, int32_t tenths_db, bool tell_page);
// Mute on or off (the on word: 0 muted, 1 playing).
void strip_set_mute(int group, int index, bool muted, bool tell_page);
// Solo on or off: an input's monitor word keeps its level when switched off; outputs and effect
// units switch between 0 dB and 0. A DCA's solo is not written here.
void strip_set_solo(int group, int index, bool on, bool tell_page);
