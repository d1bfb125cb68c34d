/*
 * Holds the tables that describe parameter words, and the lookups that guard access to them. A
 * parameter id leads to its type and the type to its record, with VT_RAW as the fallback at both
 * steps, so stepping and printing have a usable record for any id. Filter shapes are decoded by
 * searching the code table; effect types count from 1 and are checked before they index their
 * tables.
 */
#include "values/value_type.h"

// clang-format off
const value_type_info value_type_table[VALUE_TYPE_COUNT] = {
    //  scale step   min     max    dec  unit     drag
    /*  0 VT_RAW            */ {1,   1,     0,  65535, 0, nullptr,   0, 0, 0},
    /*  1 VT_SWITCH         */ {1,   1,     0,      1, 0, nullptr, 100, 0, 0},
    /*  2 VT_PAN            */ {1,   1,  -100,    100, 0, nullptr,   0, 0, 0},
    /*  3 VT_GAIN           */ {1,   1,     0,     45, 0, nullptr,   5, 0, 0},
    /*  4 VT_GATE_THRESHOLD */ {1,   1,  -120,      0, 0, "dB",      5, 0, 0},
    /*  5 */ {}, /* 6 */ {}, /* 7 */ {}, /* 8 */ {},
    /*  9 VT_THRESHOLD      */ {10,  5,  -800,    100, 1, "dB",      5, 0, 0},
    /* 10 VT_ATTACK         */ {10,  1,    30,  10000, 1, "mS",      1, 0, 0},
    /* 11 VT_RATIO          */ {10,  1,    10,    200, 1, nullptr,   5, 0, 0},
    /* 12 VT_RELEASE        */ {10, 10,   100,  50000, 0, "mS",      1, 0, 0},
    /* 13 VT_LEVEL20        */ {10,  1,     0,    200, 1, "dB",      0, 0, 0},
    /* 14 VT_FADER          */ {10,  1, -1200,    100, 1, "dB",      1, 0, 0},
    /* 15 VT_SEND           */ {10,  1, -1200,      0, 1, "dB",      1, 0, 0},
    /* 16 VT_HPF_SHAPE      */ {1,   1,     0,  65535, 0, nullptr, 100, 0, 0},
    /* 17 VT_LPF_SHAPE      */ {1,   1,     0,  65535, 0, nullptr, 100, 0, 0},
    /* 18 VT_HPF_FREQ       */ {10,  1,   196, 200000, 0, "Hz",      0, 0, 0},
    /* 19 VT_LPF_FREQ       */ {10,  1,   197, 206000, 0, "Hz",      0, 0, 0},
    /* 20 VT_EQ_FREQ        */ {10,  1,   197, 200000, 0, "Hz",      0, 0, 0},
    /* 21 VT_EQ_GAIN        */ {10,  1,  -120,    120, 1, "dB",      0, 0, 0},
    /* 22 VT_EQ_Q           */ {100, 1,    60,   2808, 2, nullptr,   0, 0, 0},
    /* 23 VT_FX_TYPE        */ {1,   1,     1,     32, 0, nullptr,   0, 0, 0},
    /* 24 VT_FX_PARAM1: ranges depend on the effect type */ {},
    /* 25 VT_FX_PARAM2 */ {},
    /* 26 VT_FX_PROGRAM     */ {1,   1,     1,     32, 0, nullptr,   0, 0, 0},
    /* 27 */ {}, /* 28 */ {}, /* 29 */ {}, /* 30 */ {}, /* 31 */ {},
    /* 32 VT_DELAY          */ {10,  1,     0,    400, 1, "mS",      1, 0, 0},
    /* 33 VT_PHASE          */ {1,   1,     0,      1, 0, nullptr,  50, 0, 0},
    /* 34 VT_FBC            */ {1,   1,     0,      3, 0, nullptr,  20, 0, 0},
    /* 35 */ {}, /* 36 */ {},
    /* 37 VT_PERCENT        */ {1,   1,     0,    100, 0, nullptr,   5, 0, 0},
};

// Each LPF code is the HPF code plus 1. The codes do not rise with the slope: 48 dB uses 26 to 31,
// below those of 30 dB. Decoding therefore searches the table instead of calculating.
const uint16_t FILTER_SHAPE_CODES[2][FILTER_SLOPE_COUNT][FILTER_FAMILY_COUNT] = {
    {{8, 10, 12}, {14, 16, 18}, {20, 22, 24}, {46, 48, 50}, {52, 54, 56}, {58, 60, 62}, {26, 28, 30}},
    {{9, 11, 13}, {15, 17, 19}, {21, 23, 25}, {47, 49, 51}, {53, 55, 57}, {59, 61, 63}, {27, 29, 31}},
};

// Indexed like the slope dimension of FILTER_SHAPE_CODES. At least one entry must stay true,
// because filter_shape_step falls back to the lowest or highest steppable slope and would
// otherwise index with -1. Slopes marked false are still decoded and displayed.
const bool FILTER_SLOPE_STEPPABLE[FILTER_SLOPE_COUNT] = {true, false, true, false, false, false, false};

// Limits are in word units, and their meaning depends on the form in FX_TYPES: type 8 allows 135
// steps of 5 ms, or 675 ms, while type 11 allows 100 tenths, or 10.0 s.
const uint8_t FX_PARAM1_MAX[FX_TYPE_COUNT] = {
    30, 30, 30, 30, 30, 68, 68, 135, 135, 135, 100, 63, 42, 63, 63, 127,
    30, 30, 30, 30, 30, 68, 68, 135, 135, 100, 100, 42, 63, 42, 63, 135,
};

// Pairs of first and second parameter in word units, each within the limits for its type. For type
// 3, {8, 80} means 8 ms and 8.0 s.
const uint8_t FX_PARAM_DEFAULTS[FX_TYPE_COUNT][2] = {
    /*  1 */ {0, 78},  /*  2 */ {0, 78},  /*  3 */ {8, 80},  /*  4 */ {0, 78},
    /*  5 */ {0, 78},  /*  6 */ {30, 50}, /*  7 */ {30, 50}, /*  8 */ {30, 50},
    /*  9 */ {30, 50}, /* 10 */ {30, 50}, /* 11 */ {78, 50}, /* 12 */ {35, 50},
    /* 13 */ {25, 50}, /* 14 */ {30, 50}, /* 15 */ {35, 50}, /* 16 */ {35, 50},
    /* 17 */ {0, 78},  /* 18 */ {0, 78},  /* 19 */ {8, 80},  /* 20 */ {0, 78},
    /* 21 */ {0, 78},  /* 22 */ {30, 50}, /* 23 */ {30, 50}, /* 24 */ {30, 50},
    /* 25 */ {30, 50}, /* 26 */ {70, 50}, /* 27 */ {78, 50}, /* 28 */ {25, 50},
    /* 29 */ {35, 50}, /* 30 */ {30, 50}, /* 31 */ {35, 50}, /* 32 */ {30, 50},
};
// clang-format on

const value_type_info &value_type_get(int type) {
    // Empty table entries have scale 0. Replacing them with VT_RAW, whose scale is 1, also
    // protects generic_step, which divides by the scale. The effect parameter types take this path
    // too.
    if (type < 0 || type >= VALUE_TYPE_COUNT || value_type_table[type].scale == 0)
        return value_type_table[VT_RAW];
    return value_type_table[type];
}

int param_type(ParamId id) {
    // The range test comes first so that param_value_type is not asked about an id outside the
    // image.
    if (id >= PARAM_COUNT) return VT_RAW;
    return param_value_type(id);
}

const value_type_info &param_type_info(ParamId id) {
    return value_type_get(param_type(id));
}

int param_drag_px(ParamId id) {
    int px = param_type_info(id).drag_px;
    // Callers get the resolved distance and need not know the table's 0 convention: VT_PAN gives 5
    // and VT_FADER gives 1.
    return px == 0 ? 5 : px;
}

// The outputs are written only on a match, so callers must set them beforehand or test the result.
// No code occurs twice in the table, which makes the first match the only one.
bool filter_shape_decode(uint16_t w, int row, int *family, int *slope) {
    if (row != FILTER_ROW_HPF && row != FILTER_ROW_LPF) return false;
    for (int s = 0; s < FILTER_SLOPE_COUNT; ++s) {
        for (int f = 0; f < FILTER_FAMILY_COUNT; ++f) {
            if (FILTER_SHAPE_CODES[row][s][f] != w) continue;
            if (family) *family = f;
            if (slope) *slope = s;
            return true;
        }
    }
    return false;
}

int fx_param1_max(int fx_type) {
    // A maximum of 0 makes fx_param_step return 0, so an unknown effect type cannot keep a stale
    // parameter value.
    if (fx_type < 1 || fx_type > FX_TYPE_COUNT) return 0;
    return FX_PARAM1_MAX[fx_type - 1];
}

int fx_param2_max(int fx_type) {
    if (fx_type < 1 || fx_type > FX_TYPE_COUNT) return 0;
    return FX_PARAM2_MAX;
}

bool fx_param_defaults(int fx_type, int *param1, int *param2) {
    if (fx_type < 1 || fx_type > FX_TYPE_COUNT) return false;
    if (param1) *param1 = FX_PARAM_DEFAULTS[fx_type - 1][0];
    if (param2) *param2 = FX_PARAM_DEFAULTS[fx_type - 1][1];
    return true;
}

int meter_segments(int8_t db) {
    // Lowest level (dB) that lights each segment count, from the top of the meter down.
    static const int8_t floor_db[] = {14, 10, 5, 0, -2, -4, -7, -10, -15, -20, -25, -30};
    // Starts at full scale and drops one segment for each floor missed. At 3 dB the floors 14, 10
    // and 5 are missed and 0 is met, so 9 segments light; -30 lights 1 and -31 none. The floors
    // must stay in descending order, and lit must start at their number.
    int lit = 12;
    for (int8_t f : floor_db) {
        if (db >= f) return lit;
        --lit;
    }
    return 0;
}
