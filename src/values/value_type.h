#pragma once
#include <cstdint>

#include "model/param.h"

// The value types of the parameter words: scale, limits, step, decimals, unit and drag sensitivity of
// each, the level-word flags, the filter-shape codes, the effect parameter ranges and the meter scale.

enum ValueType : uint8_t {
    VT_RAW = 0,
    VT_SWITCH = 1,
    VT_PAN = 2,
    VT_GAIN = 3,
    VT_GATE_THRESHOLD = 4,
    VT_THRESHOLD = 9,
    VT_ATTACK = 10,
    VT_RATIO = 11,
    VT_RELEASE = 12,
    VT_LEVEL20 = 13,
    VT_FADER = 14,
    VT_SEND = 15,
    VT_HPF_SHAPE = 16,
    VT_LPF_SHAPE = 17,
    VT_HPF_FREQ = 18,
    VT_LPF_FREQ = 19,
    VT_EQ_FREQ = 20,
    VT_EQ_GAIN = 21,
    VT_EQ_Q = 22,
    VT_FX_TYPE = 23,
    VT_FX_PARAM1 = 24,
    VT_FX_PARAM2 = 25,
    VT_FX_PROGRAM = 26,
    VT_DELAY = 32,
    VT_PHASE = 33,
    VT_FBC = 34,
    VT_PERCENT = 37,
};

constexpr int VALUE_TYPE_COUNT = 38;

// Limits and steps are in scaled units (engineering value times scale). scale 0 marks an absent record.
struct value_type_info {
    int32_t scale;
    int32_t step;
    int32_t min;
    int32_t max;
    int32_t decimals;
    const char *unit; // nullptr: none
    int32_t drag_px;  // 0 means 5
    int32_t reserved1;
    int32_t reserved2;
};

extern const value_type_info value_type_table[VALUE_TYPE_COUNT];

// Value types are passed as int so that both ValueType and param_value_type's byte fit without casts;
// anything outside 0..37, or an absent record, yields record 0 (VT_RAW).
const value_type_info &value_type_get(int type);
// param_value_type, but VT_RAW for an id outside the image.
int param_type(ParamId id);
const value_type_info &param_type_info(ParamId id);
int param_drag_px(ParamId id);

// ---- Level words (VT_LEVEL20, VT_FADER, VT_SEND): bits 0-13 level code, bits 14 and 15 flags.
constexpr uint16_t LEVEL_CODE_0DB = 1200;
constexpr uint16_t LEVEL_CODE_MASK = 0x3FFF;
constexpr uint16_t LEVEL_FLAG_MASK = 0xC000;
constexpr uint16_t LEVEL_FLAG_ON = 0x8000;        // bit 15
constexpr uint16_t LEVEL_FLAG_SECONDARY = 0x4000; // bit 14
constexpr uint16_t SOLO_ON_WORD = 0x84B0;

constexpr bool level_word_on(uint16_t w) {
    return (w & LEVEL_FLAG_ON) != 0;
}
constexpr bool level_word_solo_lit(uint16_t w) {
    return (w & LEVEL_FLAG_SECONDARY) == 0 && (w & LEVEL_CODE_MASK) != 0;
}
constexpr uint16_t solo_off_word(uint16_t w) {
    return static_cast<uint16_t>((w & LEVEL_CODE_MASK) | LEVEL_FLAG_SECONDARY);
}

// ---- Filter shapes (VT_HPF_SHAPE, VT_LPF_SHAPE).
enum : int { FILTER_ROW_HPF = 0, FILTER_ROW_LPF = 1 };
enum : int { FILTER_BUTTERWORTH = 0, FILTER_BESSEL = 1, FILTER_LINKWITZ_RILEY = 2 };
constexpr int FILTER_FAMILY_COUNT = 3;
constexpr int FILTER_SLOPE_COUNT = 7; // 12, 18, 24, 30, 36, 42, 48 dB per octave

// [row][slope][family]
extern const uint16_t FILTER_SHAPE_CODES[2][FILTER_SLOPE_COUNT][FILTER_FAMILY_COUNT];
// Only these slopes can be reached by stepping (12 and 24 dB).
extern const bool FILTER_SLOPE_STEPPABLE[FILTER_SLOPE_COUNT];

// Searches slopes 0..6 and within each the families 0..2; false for an unknown word or a row other
// than 0 or 1. family and slope may be null.
bool filter_shape_decode(uint16_t w, int row, int *family, int *slope);

// ---- Effect parameters. Types are 1..32; anything else has empty ranges.
constexpr int FX_TYPE_COUNT = 32;
constexpr int FX_PARAM2_MAX = 100;
extern const uint8_t FX_PARAM1_MAX[FX_TYPE_COUNT];
extern const uint8_t FX_PARAM_DEFAULTS[FX_TYPE_COUNT][2];

int fx_param1_max(int fx_type); // 0 outside 1..32
int fx_param2_max(int fx_type); // 0 outside 1..32
// false for a type outside 1..32 (outputs untouched); either output may be null.
bool fx_param_defaults(int fx_type, int *param1, int *param2);

// ---- Meters: lit segments (0..12) of a 12-segment meter for a signed dB byte.
int meter_segments(int8_t db);
