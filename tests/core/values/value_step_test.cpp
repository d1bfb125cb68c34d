/*
 * Checks how one up or down step changes a stored parameter word. The first tests call
 * value_step_word directly through tables of cases: type, word, delta and mode in, new word out.
 * The later ones call param_step, which takes the word from param_image, steps it and passes a
 * changed result to a replaceable store function. Both the image and the store function are
 * global, so the fixture puts them back after each test.
 */
#include "values/value_step.h"
#include "values/value_type.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// One call and its expected result. Words are in their stored encoding, which differs by type, and
// why is printed when the case fails.
struct StepCase {
    int type;
    uint16_t w;
    int32_t delta;
    int mode;
    uint16_t expected;
    const char *why;
};

// One fx_type serves the whole table. The default 0 is not a known effect type and makes the
// effect parameters come out as 0, so their tables have to pass a type.
void run(const std::vector<StepCase> &cases, int fx_type = 0) {
    for (const StepCase &c : cases)
        EXPECT_EQ(value_step_word(c.type, c.w, c.delta, c.mode, fx_type), c.expected)
            << "type " << c.type << " word " << c.w << " delta " << c.delta << " mode " << c.mode << ": "
            << c.why;
}

// The direction sets the switch and does not toggle it: stepping up a switch that is already 1
// leaves it at 1.
TEST(ValueStep, switch_follows_the_sign_with_zero_counting_as_up) {
    run({
        {VT_SWITCH, 0, 1, 0, 1, "up"},
        {VT_SWITCH, 1, -1, 0, 0, "down"},
        {VT_SWITCH, 0, 0, 0, 1, "zero is up"},
        {VT_SWITCH, 1, 7, 0, 1, "only the sign"},
        {VT_SWITCH, 0, -7, 2, 0, "mode ignored"},
    });
}

// The step is taken first and the result clamped afterwards: gain 200 down gives 199 and then 45,
// where clamping first would give 44. A step is not always one word unit, since release moves by
// 10. The gate threshold stores its level without the minus sign, so going up lowers the word from
// 80 to 79. Raw words stop at 0 and 65535 and do not wrap.
TEST(ValueStep, generic_step_moves_one_record_step_within_the_limits) {
    run({
        {VT_GAIN, 30, 1, 0, 31, "1 dB"},
        {VT_GAIN, 45, 1, 0, 45, "top"},
        {VT_GAIN, 0, -1, 0, 0, "bottom"},
        {VT_GAIN, 30, 10, 0, 31, "only the sign"},
        {VT_GAIN, 200, -1, 0, 45, "outside word is clamped"},
        {VT_ATTACK, 31, 1, 0, 32, "0.1 ms"},
        {VT_ATTACK, 30, -1, 0, 30, "3.0 ms floor"},
        {VT_ATTACK, 10000, 1, 0, 10000, "1000 ms ceiling"},
        {VT_RELEASE, 5000, 1, 0, 5010, "1 ms"},
        {VT_RELEASE, 100, -1, 0, 100, "10 ms floor"},
        {VT_DELAY, 0, 1, 0, 1, "0.1 ms"},
        {VT_DELAY, 400, 1, 0, 400, "40 ms ceiling"},
        {VT_EQ_GAIN, 500, 1, 0, 501, "0.1 dB"},
        {VT_EQ_GAIN, 465, -1, 0, 464, ""},
        {VT_EQ_GAIN, 380, -1, 0, 380, "-12 dB floor"},
        {VT_EQ_GAIN, 620, 1, 0, 620, "+12 dB ceiling"},
        {VT_PAN, 100, 1, 0, 101, "centre to R1"},
        {VT_PAN, 101, -1, 0, 100, "R1 to centre"},
        {VT_PAN, 99, 1, 0, 100, "L1 to centre"},
        {VT_PAN, 0, -1, 0, 0, "full left"},
        {VT_PAN, 200, 1, 0, 200, "full right"},
        {VT_GATE_THRESHOLD, 80, 1, 0, 79, "-80 dB up to -79 dB"},
        {VT_GATE_THRESHOLD, 0, 1, 0, 0, "0 dB ceiling"},
        {VT_GATE_THRESHOLD, 120, -1, 0, 120, "-120 dB floor"},
        {VT_FX_TYPE, 5, 1, 0, 6, ""},
        {VT_FX_TYPE, 32, 1, 0, 32, ""},
        {VT_FX_TYPE, 1, -1, 0, 1, ""},
        {VT_FX_PROGRAM, 32, 1, 0, 32, ""},
        {VT_FX_PROGRAM, 0, -1, 0, 1, "outside word lands on the floor"},
        {VT_PHASE, 0, 1, 0, 1, ""},
        {VT_PHASE, 1, 1, 0, 1, ""},
        {VT_FBC, 3, 1, 0, 3, ""},
        {VT_FBC, 1, -1, 0, 0, ""},
        {VT_PERCENT, 100, 1, 0, 100, ""},
        {VT_PERCENT, 0, 0, 0, 1, "zero is up"},
        {VT_RAW, 7, 1, 0, 8, ""},
        {VT_RAW, 65535, 1, 0, 65535, ""},
        {VT_RAW, 0, -1, 0, 0, ""},
        {5, 7, 1, 0, 8, "absent record behaves as raw"},
        {200, 65535, 1, 0, 65535, "unknown type behaves as raw"},
    });
}

TEST(ValueStep, threshold_snaps_to_half_decibels) {
    // Threshold words are sign and magnitude: bit 15 means negative and the lower bits count
    // tenths of a decibel, so NEG | 32 is -3.2 dB. They can't be compared or added as plain
    // integers.
    const uint16_t NEG = 0x8000;
    // A step goes to the next multiple of 0.5 dB in its direction, so -3.2 moves by 0.2 going up
    // and by 0.3 going down, while a value already on a multiple moves by the full 0.5. Reaching
    // zero from below must give plain 0, not NEG with a zero magnitude.
    run({
        {VT_THRESHOLD, NEG | 32, 1, 0, NEG | 30, "-3.2 up to -3.0"},
        {VT_THRESHOLD, NEG | 30, -1, 0, NEG | 35, "-3.0 down to -3.5"},
        {VT_THRESHOLD, NEG | 32, -1, 0, NEG | 35, "-3.2 down to -3.5"},
        {VT_THRESHOLD, NEG | 32, 0, 0, NEG | 30, "zero is up"},
        {VT_THRESHOLD, 100, 1, 0, 100, "+10.0 stays"},
        {VT_THRESHOLD, NEG | 800, -1, 0, NEG | 800, "-80.0 stays"},
        {VT_THRESHOLD, 0, -1, 0, NEG | 5, "0.0 down to -0.5"},
        {VT_THRESHOLD, 0, 1, 0, 5, "0.0 up to +0.5"},
        {VT_THRESHOLD, 3, 1, 0, 5, "+0.3 up to +0.5"},
        {VT_THRESHOLD, 3, -1, 0, 0, "+0.3 down to 0.0"},
        {VT_THRESHOLD, NEG | 2, 1, 0, 0, "-0.2 up to 0.0"},
        {VT_THRESHOLD, 98, 1, 0, 100, ""},
        {VT_THRESHOLD, NEG | 0x7FFF, 1, 0, NEG | 800, "far below the floor"},
        {VT_THRESHOLD, 0x7FFF, -1, 0, 100, "far above the ceiling"},
    });
}

TEST(ValueStep, ladder_types_find_the_nearest_entry_then_move_one) {
    run({
        {VT_RATIO, 23, 1, 0, 30, "typed 2.3 goes to 2.5 then 3.0"},
        {VT_RATIO, 23, -1, 0, 20, "typed 2.3 goes to 2.5 then 2.0"},
        {VT_RATIO, 10, 1, 0, 11, ""},
        {VT_RATIO, 10, -1, 0, 10, "bottom"},
        {VT_RATIO, 200, 1, 0, 200, "top"},
        {VT_RATIO, 20, 1, 0, 25, ""},
        {VT_EQ_Q, 100, 1, 0, 107, "1.0 to 1.074"},
        {VT_EQ_Q, 100, -1, 0, 96, "1.0 to 0.956"},
        {VT_EQ_Q, 60, -1, 0, 60, "bottom"},
        {VT_EQ_Q, 2808, 1, 0, 2808, "top is 28.076, word 2808"},
        {VT_EQ_Q, 2700, 1, 0, 2808, ""},
        {VT_HPF_FREQ, 0x80C4, 1, 0, 0x80C5, "OFF up to 19.7 Hz"},
        {VT_HPF_FREQ, 0x80C4, -1, 0, 0x80C4, "OFF is the floor"},
        {VT_HPF_FREQ, 0x8000 | 987, 1, 0, 102, "tenths form to whole Hz"},
        {VT_HPF_FREQ, 102, -1, 0, 0x8000 | 987, "whole Hz back to tenths form"},
        {VT_HPF_FREQ, 20000, 1, 0, 20000, "high-pass ceiling"},
        {VT_LPF_FREQ, 20000, 1, 0, 0x5078, "low-pass reaches 20600 (OFF)"},
        {VT_LPF_FREQ, 0x80C5, -1, 0, 0x80C5, "low-pass floor 19.7"},
        {VT_EQ_FREQ, 20000, 1, 0, 20000, "EQ ceiling"},
        {VT_EQ_FREQ, 0x80C5, -1, 0, 0x80C5, "EQ floor"},
        {VT_EQ_FREQ, 1000, 1, 0, 1019, "1000 is nearest 990"},
        {VT_EQ_FREQ, 1000, -1, 0, 961, ""},
        {VT_EQ_FREQ, 0, 1, 0, 0x8000 | 200, "0 Hz sits on the bottom entry, then one up"},
        {VT_LPF_FREQ, 0x7FFF, -1, 0, 20000, "far above"},
    });
}

// The low 14 bits hold the level as 1200 plus ten times the decibels, so 0 dB is 1200, -99 dB is
// 210 and code 0 is -120 dB. Bits 14 and 15 are flags that a level step must leave alone. Modes 1
// and 2 do the reverse: they set or clear one flag and keep the level. In mode 1 a zero delta
// clears, unlike the types above where zero counts as up.
TEST(ValueStep, fader_and_send_walk_the_level_ladder_and_keep_their_flags) {
    run({
        {VT_FADER, 1200, 1, 0, 1205, "0 to +0.5 dB"},
        {VT_FADER, 1200, -1, 0, 1195, "0 to -0.5 dB"},
        {VT_FADER, 0x84B0, 1, 0, 0x84B5, "flags kept"},
        {VT_FADER, 0x4000 | 1, -1, 0, 0x4000, "level code 1 down lands on -120 dB = code 0"},
        {VT_FADER, 0, 1, 0, 210, "-inf up to -99 dB"},
        {VT_FADER, 0, -1, 0, 0, "bottom"},
        {VT_FADER, 1300, 1, 0, 1300, "+10 dB top"},
        {VT_SEND, 1200, 1, 0, 1205, "sends step past 0 dB"},
        {VT_SEND, 1295, 1, 0, 1300, ""},
        {VT_FADER, 1200, 1, 1, 0x44B0, "mode 1 sets bit 14"},
        {VT_FADER, 0x44B0, -1, 1, 0x04B0, "mode 1 clears bit 14"},
        {VT_FADER, 0x44B0, 0, 1, 0x04B0, "zero clears"},
        {VT_SEND, 1200, 1, 2, 0x84B0, "mode 2 sets bit 15"},
        {VT_SEND, 0xC4B0, -1, 2, 0x44B0, "mode 2 clears bit 15"},
        {VT_SEND, 0xC4B0, 1, 3, 0xC4B0, "other modes keep the word"},
        {VT_SEND, 0xC4B0, 1, -1, 0xC4B0, "other modes keep the word"},
        {VT_LEVEL20, 1200, 1, 0, 1201, "generic 0.1 dB"},
        {VT_LEVEL20, 1400, 1, 0, 1400, "+20 dB top"},
        {VT_LEVEL20, 1200, -1, 0, 1200, "0 dB bottom"},
        {VT_LEVEL20, 0xC4B0, 1, 0, 0xC4B1, "flags kept"},
        {VT_LEVEL20, 0, 1, 0, 1200, "below the range lands on the floor"},
        {VT_LEVEL20, 1300, 1, 1, 0x4000 | 1300, "mode 1"},
        {VT_LEVEL20, 0x8000 | 1300, -1, 2, 1300, "mode 2"},
        {VT_LEVEL20, 1300, 1, 7, 1300, "other modes"},
    });
}

// Mode 0 steps the family and mode 1 the slope. Neighbouring families at one slope are 2 apart,
// and a low-pass code is the high-pass code plus 1. Slope steps land on 12 or 24 dB only, so
// Butterworth 24 (20) goes down to Butterworth 12 (8), passing 18 dB, and 48 dB stepped up comes
// back to 24. A word unknown to its row becomes Butterworth 12 without being stepped, whatever the
// mode.
TEST(ValueStep, filter_shape_steps_family_and_steppable_slopes) {
    run({
        {VT_HPF_SHAPE, 20, 1, 1, 20, "Butterworth 24 up by slope stays"},
        {VT_HPF_SHAPE, 20, -1, 1, 8, "Butterworth 24 down by slope to 12"},
        {VT_HPF_SHAPE, 16, 1, 1, 22, "Bessel 18 up to Bessel 24"},
        {VT_HPF_SHAPE, 16, -1, 1, 10, "Bessel 18 down to Bessel 12"},
        {VT_HPF_SHAPE, 16, 0, 1, 10, "zero counts as down for the slope"},
        {VT_HPF_SHAPE, 8, -1, 1, 8, "no lower steppable slope: the lowest"},
        {VT_HPF_SHAPE, 26, 1, 1, 20, "48 dB up: no higher steppable slope, the highest"},
        {VT_HPF_SHAPE, 30, -1, 1, 24, "Linkwitz-Riley 48 down to 24"},
        {VT_HPF_SHAPE, 46, 1, 1, 20, "30 dB up: the highest"},
        {VT_HPF_SHAPE, 8, 1, 0, 10, "family up"},
        {VT_HPF_SHAPE, 12, 1, 0, 12, "family clamped at Linkwitz-Riley"},
        {VT_HPF_SHAPE, 12, -5, 0, 8, "family moves by delta, clamped"},
        {VT_HPF_SHAPE, 8, 2, 0, 12, "family moves by delta"},
        {VT_HPF_SHAPE, 16, 0, 0, 16, "zero delta keeps the family"},
        {VT_HPF_SHAPE, 52, 1, 0, 54, "family step keeps a non-steppable slope"},
        {VT_HPF_SHAPE, 16, 1, 2, 16, "other modes keep the shape"},
        {VT_HPF_SHAPE, 9, 1, 0, 8, "a low-pass code is unknown to the high-pass row"},
        {VT_HPF_SHAPE, 0, 1, 1, 8, "unknown word: Butterworth 12"},
        {VT_LPF_SHAPE, 9, 1, 0, 11, ""},
        {VT_LPF_SHAPE, 17, 1, 1, 23, ""},
        {VT_LPF_SHAPE, 31, -1, 1, 25, ""},
        {VT_LPF_SHAPE, 8, 1, 0, 9, "unknown word: Butterworth 12"},
        {VT_LPF_SHAPE, 0xFFFF, -1, 2, 9, ""},
    });
}

// Here the whole delta is added and then clamped to a range that depends on the effect type: 98 +
// 5 is 103 and becomes 100 for type 11, while type 8 lets the first parameter reach 135.
TEST(ValueStep, effect_parameters_move_by_delta_within_the_effect_type_range) {
    run({{VT_FX_PARAM1, 98, 5, 0, 100, "gate reverb first parameter runs 0..100"},
         {VT_FX_PARAM1, 0, 0, 0, 0, "delta 0 keeps"},
         {VT_FX_PARAM1, 50, -60, 0, 0, ""},
         {VT_FX_PARAM2, 95, 10, 0, 100, ""},
         {VT_FX_PARAM2, 2, -3, 0, 0, ""}},
        11);
    run({{VT_FX_PARAM1, 130, 10, 0, 135, ""},
         {VT_FX_PARAM1, 130, 3, 0, 133, "delta counts, not only its sign"}},
        8);
    run({{VT_FX_PARAM1, 0, 200, 0, 127, ""}}, 16);
    run({{VT_FX_PARAM1, 20, 40, 0, 30, ""}, {VT_FX_PARAM1, 500, -1, 0, 30, "outside word clamped"}}, 1);
    run({{VT_FX_PARAM1, 0, INT32_MAX, 0, 135, "no overflow"}, {VT_FX_PARAM2, 100, INT32_MIN, 0, 0, ""}}, 32);
    // 0 and 33 lie just outside the known types 1 to 32. With no range to clamp to, the result is
    // 0 even for a delta that would have moved 20 to 21.
    for (int t : {0, 33, -5, 1000})
        run({{VT_FX_PARAM1, 20, 1, 0, 0, "unknown effect type"},
             {VT_FX_PARAM2, 20, 1, 0, 0, "unknown effect type"}},
            t);
}

// param_step through the parameter image and the store seam.
std::vector<std::pair<ParamId, uint16_t>> g_stored;
// Only notes the call and leaves param_image untouched, so a test that wants the next step to
// start from the new word must write it itself.
void record_store(ParamId id, uint16_t value) {
    g_stored.emplace_back(id, value);
}

// Gives each test an empty record list and a copy of the whole image to restore, because the tests
// write straight into param_image.
struct ParamStepTest : ::testing::Test {
    uint16_t saved[PARAM_COUNT];
    void SetUp() override {
        std::copy(param_image, param_image + PARAM_COUNT, saved);
        g_stored.clear();
    }
    void TearDown() override {
        // Null brings back the default store; otherwise record_store would stay installed for
        // later tests.
        value_set_store_fn(nullptr);
        std::copy(saved, saved + PARAM_COUNT, param_image);
    }
};

TEST_F(ParamStepTest, default_store_writes_the_image) {
    const ParamId threshold = param_strip_word(STRIP_GROUP_INPUT, 0, 29);
    // 0x8020 is -3.2 dB in the threshold encoding, and one step up gives 0x801E, -3.0 dB.
    param_image[threshold] = 0x8020;
    EXPECT_EQ(param_step(threshold, 1, STEP_PRIMARY), 0x801E);
    EXPECT_EQ(param_image[threshold], 0x801E);
}

TEST_F(ParamStepTest, stores_through_the_installed_function_only_when_the_word_changes) {
    value_set_store_fn(record_store);
    EXPECT_EQ(value_get_store_fn(), &record_store);
    const ParamId gain = param_strip_word(STRIP_GROUP_INPUT, 3, 4);
    param_image[gain] = 44;
    EXPECT_EQ(param_step(gain, 1, STEP_PRIMARY), 45);
    ASSERT_EQ(g_stored.size(), 1u);
    EXPECT_EQ(g_stored[0], std::make_pair(gain, uint16_t{45}));
    EXPECT_EQ(param_image[gain], 44) << "the installed function decides how to store";
    // Written by hand because record_store left the image at 44. The next step then starts at the
    // ceiling and leaves the word unchanged.
    param_image[gain] = 45;
    EXPECT_EQ(param_step(gain, 1, STEP_PRIMARY), 45);
    EXPECT_EQ(g_stored.size(), 1u) << "an unchanged word is not stored";
    value_set_store_fn(nullptr);
    EXPECT_NE(value_get_store_fn(), &record_store);
}

TEST_F(ParamStepTest, effect_parameters_use_the_type_of_their_own_unit) {
    value_set_store_fn(record_store);
    const ParamId type0 = param_strip_word(STRIP_GROUP_EFFECT, 0, 40);
    const ParamId type1 = param_strip_word(STRIP_GROUP_EFFECT, 1, 40);
    const ParamId p1_unit1 = param_strip_word(STRIP_GROUP_EFFECT, 1, 41);
    const ParamId p2_unit1 = param_strip_word(STRIP_GROUP_EFFECT, 1, 42);
    // The two units get types with different ranges on purpose. If unit 1 were stepped with the
    // type of unit 0, 98 + 5 would be clamped to 30 and not to 100.
    param_image[type0] = 1;  // first parameter 0..30
    param_image[type1] = 11; // gate reverb: 0..100
    param_image[p1_unit1] = 98;
    EXPECT_EQ(param_step(p1_unit1, 5, STEP_PRIMARY), 100);
    // An unknown type forces the parameter to 0. That differs from the 40 in the image, so it
    // counts as a change and is stored.
    param_image[type1] = 0;
    param_image[p2_unit1] = 40;
    EXPECT_EQ(param_step(p2_unit1, 1, STEP_PRIMARY), 0);
    ASSERT_EQ(g_stored.size(), 2u);
    EXPECT_EQ(g_stored[1], std::make_pair(p2_unit1, uint16_t{0}));
}

TEST_F(ParamStepTest, level_flags_and_ids_outside_the_image) {
    value_set_store_fn(record_store);
    const ParamId solo = param_strip_word(STRIP_GROUP_INPUT, 5, 19);
    param_image[solo] = 0x8000;
    EXPECT_EQ(param_step(solo, 1, STEP_SECONDARY), 0xC000);
    // The image still holds 0x8000, since the previous step was only recorded. Clearing bit 15
    // therefore gives 0 and not 0x4000.
    EXPECT_EQ(param_step(solo, -1, STEP_ON_FLAG), 0x0000);
    // PARAM_COUNT is the first id past the image. Such ids return 0 and must not reach the store,
    // so the count below stays at the two flag steps.
    EXPECT_EQ(param_step(PARAM_COUNT, 1, STEP_PRIMARY), 0);
    EXPECT_EQ(param_step(0xFFFF, -1, STEP_PRIMARY), 0);
    EXPECT_EQ(g_stored.size(), 2u);
}

} // namespace
