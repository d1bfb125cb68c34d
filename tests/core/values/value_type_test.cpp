/*
 * Pins the value type table and the small functions around it to literal expected numbers, so that
 * a changed entry fails here by name. The tests share only the RECORDS table, which one test uses
 * for the contents of the records and the next for which ids exist at all. Lookups are tried with
 * good and bad input, and the bad input must give a fixed fallback or leave the caller's outputs
 * untouched. No order of calls matters, since the tests keep nothing between them.
 */
#include "values/value_type.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// What one table record must hold. A null unit means that the record's own unit must be null too,
// and a drag_px of 0 is the stored value, not the one in effect: param_drag_px turns it into 5.
struct RecordCase {
    int type;
    int32_t scale, step, min, max, decimals;
    const char *unit;
    int32_t drag_px;
};

// A type missing from this list is taken as absent by the next test, which then expects scale 0
// for it. A new record therefore needs a row here and a higher count there.
const RecordCase RECORDS[] = {
    {VT_RAW, 1, 1, 0, 65535, 0, nullptr, 0},         {VT_SWITCH, 1, 1, 0, 1, 0, nullptr, 100},
    {VT_PAN, 1, 1, -100, 100, 0, nullptr, 0},        {VT_GAIN, 1, 1, 0, 45, 0, nullptr, 5},
    {VT_GATE_THRESHOLD, 1, 1, -120, 0, 0, "dB", 5},  {VT_THRESHOLD, 10, 5, -800, 100, 1, "dB", 5},
    {VT_ATTACK, 10, 1, 30, 10000, 1, "mS", 1},       {VT_RATIO, 10, 1, 10, 200, 1, nullptr, 5},
    {VT_RELEASE, 10, 10, 100, 50000, 0, "mS", 1},    {VT_LEVEL20, 10, 1, 0, 200, 1, "dB", 0},
    {VT_FADER, 10, 1, -1200, 100, 1, "dB", 1},       {VT_SEND, 10, 1, -1200, 0, 1, "dB", 1},
    {VT_HPF_SHAPE, 1, 1, 0, 65535, 0, nullptr, 100}, {VT_LPF_SHAPE, 1, 1, 0, 65535, 0, nullptr, 100},
    {VT_HPF_FREQ, 10, 1, 196, 200000, 0, "Hz", 0},   {VT_LPF_FREQ, 10, 1, 197, 206000, 0, "Hz", 0},
    {VT_EQ_FREQ, 10, 1, 197, 200000, 0, "Hz", 0},    {VT_EQ_GAIN, 10, 1, -120, 120, 1, "dB", 0},
    {VT_EQ_Q, 100, 1, 60, 2808, 2, nullptr, 0},      {VT_FX_TYPE, 1, 1, 1, 32, 0, nullptr, 0},
    {VT_FX_PROGRAM, 1, 1, 1, 32, 0, nullptr, 0},     {VT_DELAY, 10, 1, 0, 400, 1, "mS", 1},
    {VT_PHASE, 1, 1, 0, 1, 0, nullptr, 50},          {VT_FBC, 1, 1, 0, 3, 0, nullptr, 20},
    {VT_PERCENT, 1, 1, 0, 100, 0, nullptr, 5},
};

TEST(ValueType, every_present_record_holds_its_scale_limits_step_unit_and_drag) {
    for (const RecordCase &c : RECORDS) {
        SCOPED_TRACE(c.type);
        const value_type_info &r = value_type_get(c.type);
        // Comparing addresses shows that the lookup returns the table's own entry and not a copy
        // with equal contents.
        EXPECT_EQ(&r, &value_type_table[c.type]);
        EXPECT_EQ(r.scale, c.scale);
        EXPECT_EQ(r.step, c.step);
        EXPECT_EQ(r.min, c.min);
        EXPECT_EQ(r.max, c.max);
        EXPECT_EQ(r.decimals, c.decimals);
        if (c.unit) {
            ASSERT_NE(r.unit, nullptr);
            EXPECT_STREQ(r.unit, c.unit);
        } else {
            EXPECT_EQ(r.unit, nullptr);
        }
        EXPECT_EQ(r.drag_px, c.drag_px);
        EXPECT_EQ(r.reserved1, 0);
        EXPECT_EQ(r.reserved2, 0);
    }
}

// Goes through the ids instead of the rows, so an entry filled in the table but not listed in
// RECORDS is noticed by its non-zero scale.
TEST(ValueType, absent_records_and_ids_out_of_range_give_record_zero) {
    int present = 0;
    for (int id = 0; id < VALUE_TYPE_COUNT; ++id) {
        bool listed = false;
        for (const RecordCase &c : RECORDS)
            listed |= c.type == id;
        if (listed) {
            ++present;
            continue;
        }
        SCOPED_TRACE(id);
        EXPECT_EQ(value_type_table[id].scale, 0);
        EXPECT_EQ(&value_type_get(id), &value_type_table[VT_RAW]);
    }
    // Ids are counted, not rows: a type listed twice in RECORDS counts once, and one outside the
    // table counts not at all.
    EXPECT_EQ(present, 25);
    // The braces turn the enumerators into int, because a braced list in a range-for needs one
    // common element type.
    for (int id : {int{VT_FX_PARAM1}, int{VT_FX_PARAM2}, 38, 255, 1000, -1})
        EXPECT_EQ(&value_type_get(id), &value_type_table[VT_RAW]) << id;
}

// The stored drag of 0 becomes 5 in param_drag_px, as for pan, while non-zero values such as the
// fader's 1 pass through. The effect parameter has no record of its own, so it gets record zero,
// whose 0 again gives 5.
TEST(ValueType, parameters_take_the_record_of_their_metadata_type_and_drag_defaults_to_five) {
    const ParamId pan = param_strip_word(STRIP_GROUP_INPUT, 0, 7);
    const ParamId gate_on = param_strip_word(STRIP_GROUP_INPUT, 3, 2);
    const ParamId fader = param_strip_word(STRIP_GROUP_OUTPUT, 9, 0);
    const ParamId fx_param1 = param_strip_word(STRIP_GROUP_EFFECT, 1, 41);
    EXPECT_EQ(&param_type_info(pan), &value_type_table[VT_PAN]);
    EXPECT_EQ(param_drag_px(pan), 5);
    EXPECT_EQ(param_drag_px(gate_on), 100);
    EXPECT_EQ(param_drag_px(fader), 1);
    EXPECT_EQ(param_drag_px(param_strip_word(STRIP_GROUP_INPUT, 0, 5)), 50); // phase
    EXPECT_EQ(&param_type_info(fx_param1), &value_type_table[VT_RAW]);
    EXPECT_EQ(param_drag_px(fx_param1), 5);
    EXPECT_EQ(param_drag_px(0), 5);
}

// SOLO_ON_WORD is 0x8000 plus the 0 dB code 1200 (0x4B0). Switching solo off clears 0x8000, sets
// 0x4000 and keeps the lower bits, so 0xC123 becomes 0x4123. Lit is not the same as on: 0x0001 is
// lit without the top bit, and 0x8000 is on but not lit.
TEST(LevelWord, flags_solo_words_and_lit_state) {
    EXPECT_EQ(SOLO_ON_WORD, 0x84B0);
    EXPECT_EQ(LEVEL_CODE_0DB, 1200);
    EXPECT_TRUE(level_word_on(0x8000));
    EXPECT_TRUE(level_word_on(SOLO_ON_WORD));
    EXPECT_FALSE(level_word_on(0x7FFF));
    EXPECT_EQ(solo_off_word(SOLO_ON_WORD), 0x44B0);
    EXPECT_EQ(solo_off_word(0xC123), 0x4123);
    EXPECT_EQ(solo_off_word(0x0000), 0x4000);
    EXPECT_TRUE(level_word_solo_lit(SOLO_ON_WORD));
    EXPECT_TRUE(level_word_solo_lit(0x0001));
    EXPECT_FALSE(level_word_solo_lit(0x8000)) << "the default monitor word is not lit";
    EXPECT_FALSE(level_word_solo_lit(solo_off_word(SOLO_ON_WORD)));
    EXPECT_FALSE(level_word_solo_lit(0x4001));
}

TEST(FilterShape, every_code_decodes_to_its_family_and_slope_in_its_own_row_only) {
    for (int row = 0; row < 2; ++row)
        for (int s = 0; s < FILTER_SLOPE_COUNT; ++s)
            for (int f = 0; f < FILTER_FAMILY_COUNT; ++f) {
                // Starting from -1, which is no valid index, makes a decode that returns true
                // without writing its outputs fail.
                int fam = -1, slope = -1;
                const uint16_t code = FILTER_SHAPE_CODES[row][s][f];
                ASSERT_TRUE(filter_shape_decode(code, row, &fam, &slope)) << code;
                EXPECT_EQ(fam, f);
                EXPECT_EQ(slope, s);
                // The other row must refuse the code. Null outputs are passed because only the
                // answer matters.
                EXPECT_FALSE(filter_shape_decode(code, 1 - row, nullptr, nullptr)) << code;
                EXPECT_EQ(code % 2, row) << "high-pass codes are even, low-pass codes odd";
            }
    // The loop above only shows that table and decoder agree with each other; these four entries
    // tie the table to fixed numbers.
    EXPECT_EQ(FILTER_SHAPE_CODES[0][0][0], 8);
    EXPECT_EQ(FILTER_SHAPE_CODES[1][6][2], 31);
    EXPECT_EQ(FILTER_SHAPE_CODES[0][3][1], 48);
    EXPECT_EQ(FILTER_SHAPE_CODES[1][5][0], 59);
}

TEST(FilterShape, unknown_words_and_rows_find_nothing) {
    int fam = 7, slope = 7;
    for (uint16_t w : {0, 7, 32, 45, 64, 0xFFFF}) {
        EXPECT_FALSE(filter_shape_decode(w, 0, &fam, &slope)) << w;
        EXPECT_FALSE(filter_shape_decode(w, 1, &fam, &slope)) << w;
    }
    // Code 8 is valid in row 0, so these two calls can fail only because of the row.
    EXPECT_FALSE(filter_shape_decode(8, 2, &fam, &slope));
    EXPECT_FALSE(filter_shape_decode(8, -1, &fam, &slope));
    EXPECT_EQ(fam, 7);
    EXPECT_EQ(slope, 7);
    // Only slopes 0 and 2 are steppable. The list needs one entry for each slope, as the loop runs
    // to FILTER_SLOPE_COUNT.
    const bool steppable[] = {true, false, true, false, false, false, false};
    for (int s = 0; s < FILTER_SLOPE_COUNT; ++s)
        EXPECT_EQ(FILTER_SLOPE_STEPPABLE[s], steppable[s]);
}

// Types count from 1 and the array from 0, so type 16 is checked against max1[15], which is 127.
// Types outside 1 to 32 have a maximum of 0 for both parameters.
TEST(EffectParams, first_parameter_range_depends_on_type_second_is_zero_to_hundred) {
    const int max1[] = {30, 30, 30, 30, 30, 68, 68, 135, 135, 135, 100, 63, 42, 63, 63, 127,
                        30, 30, 30, 30, 30, 68, 68, 135, 135, 100, 100, 42, 63, 42, 63, 135};
    for (int t = 1; t <= 32; ++t) {
        EXPECT_EQ(fx_param1_max(t), max1[t - 1]) << t;
        EXPECT_EQ(fx_param2_max(t), 100) << t;
    }
    for (int t : {0, 33, -1, 255}) {
        EXPECT_EQ(fx_param1_max(t), 0) << t;
        EXPECT_EQ(fx_param2_max(t), 0) << t;
    }
}

TEST(EffectParams, defaults_by_type_group) {
    struct Group {
        std::initializer_list<int> types;
        int p1, p2;
    };
    const Group groups[] = {
        {{1, 2, 4, 5, 17, 18, 20, 21}, 0, 78},
        {{3, 19}, 8, 80},
        {{6, 7, 8, 9, 10, 22, 23, 24, 25}, 30, 50},
        {{11, 27}, 78, 50},
        {{12, 15, 16, 29, 31}, 35, 50},
        {{13, 28}, 25, 50},
        {{14, 30, 32}, 30, 50},
        {{26}, 70, 50},
    };
    // Counts the types visited, so that one dropped from the groups shows up as a total below 32.
    int seen = 0;
    for (const Group &g : groups)
        for (int t : g.types) {
            int p1 = -1, p2 = -1;
            ASSERT_TRUE(fx_param_defaults(t, &p1, &p2)) << t;
            EXPECT_EQ(p1, g.p1) << t;
            EXPECT_EQ(p2, g.p2) << t;
            // A default must lie within its type's own range: type 13 starts at 25 and may go up
            // to 42.
            EXPECT_LE(p1, fx_param1_max(t)) << t;
            ++seen;
        }
    EXPECT_EQ(seen, 32);
    int p1 = -1, p2 = -1;
    EXPECT_FALSE(fx_param_defaults(0, &p1, &p2));
    EXPECT_FALSE(fx_param_defaults(33, &p1, &p2));
    EXPECT_EQ(p1, -1);
    EXPECT_EQ(p2, -1);
    // Both outputs may be null when the caller only asks whether the type exists.
    EXPECT_TRUE(fx_param_defaults(1, nullptr, nullptr));
}

// Both ends of each band are listed, so an edge moved by one fails: 13 and 10 both light 11
// segments, while 14 lights 12 and 9 lights 10. The outermost cases are the limits of int8_t.
TEST(MeterSegments, each_band_edge_lights_its_segment_count) {
    const struct {
        int8_t db;
        int segments;
    } cases[] = {
        {127, 12}, {14, 12}, {13, 11}, {10, 11}, {9, 10},  {5, 10},  {4, 9},   {0, 9},    {-1, 8},
        {-2, 8},   {-3, 7},  {-4, 7},  {-5, 6},  {-7, 6},  {-8, 5},  {-10, 5}, {-11, 4},  {-15, 4},
        {-16, 3},  {-20, 3}, {-21, 2}, {-25, 2}, {-26, 1}, {-30, 1}, {-31, 0}, {-128, 0},
    };
    // The level is printed through int because an int8_t would be streamed as a character.
    for (const auto &c : cases)
        EXPECT_EQ(meter_segments(c.db), c.segments) << int(c.db);
}

} // namespace
