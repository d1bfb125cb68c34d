/*
 * Covers the number side of the conversions: the two rounding helpers, word to value, value to
 * word, the scaled integers, and reading a parameter through its type. Most types store a scaled
 * number, some with an offset, a sign bit or a tenths flag. The tables pin single words and
 * values, and a sweep then checks that a word turned into a value and back is unchanged. Text
 * handling and clamping to the allowed range are not part of these functions.
 */
#include "values/value_conv.h"
#include "values/value_type.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The negative rows matter most: adding 0.5 and rounding down would turn -2.5 into -2, and
// rounding down instead of truncating would turn -2.9 into -3.
TEST(Rounding, round_goes_half_away_from_zero_and_truncate_toward_zero) {
    const struct {
        double x;
        int32_t rounded, truncated;
    } cases[] = {
        {2.5, 3, 2},   {-2.5, -3, -2}, {2.4999, 2, 2}, {-2.4999, -2, -2}, {0.5, 1, 0},
        {-0.5, -1, 0}, {2.9, 3, 2},    {-2.9, -3, -2}, {0.0, 0, 0},       {-0.0, 0, 0},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(value_round(c.x), c.rounded) << c.x;
        EXPECT_EQ(value_truncate(c.x), c.truncated) << c.x;
    }
}

// Converting a double that does not fit an int32_t is undefined in C++, so the limits and NaN have
// to be caught before the cast.
TEST(Rounding, saturates_and_maps_nan_to_zero) {
    EXPECT_EQ(value_round(1e300), INT32_MAX);
    EXPECT_EQ(value_round(-1e300), INT32_MIN);
    EXPECT_EQ(value_truncate(INFINITY), INT32_MAX);
    EXPECT_EQ(value_truncate(-INFINITY), INT32_MIN);
    EXPECT_EQ(value_round(std::nan("")), 0);
    EXPECT_EQ(value_truncate(std::nan("")), 0);
}

struct FromWordCase {
    int type;
    uint16_t w;
    double v;
};

// Pan is moved 0.001 away from the centre, so 150 reads as 50.001 and 99 as -1.001, which keeps
// the truncation on the way back from losing a step. Types computed in single precision expect the
// float widened to double, not the nearest double.
TEST(ValueFromWord, each_type_reads_its_word_form) {
    const FromWordCase cases[] = {
        {VT_PAN, 150, 50.001},
        {VT_PAN, 100, 0.0},
        {VT_PAN, 0, -100.001},
        {VT_PAN, 99, -1.001},
        {VT_GATE_THRESHOLD, 80, -80.0},
        {VT_GATE_THRESHOLD, 0, 0.0},
        {VT_THRESHOLD, 0x8320, -80.0},
        {VT_THRESHOLD, 0x807D, -12.5},
        {VT_THRESHOLD, 100, 10.0},
        {VT_THRESHOLD, 0, 0.0},
        {VT_ATTACK, 10, 1.0},
        {VT_ATTACK, 31, static_cast<double>(3.1f)}, // single precision
        {VT_RELEASE, 5000, 500.0},
        {VT_RELEASE, 1234, static_cast<double>(123.4f)},
        {VT_DELAY, 400, 40.0},
        {VT_DELAY, 3, static_cast<double>(0.3f)},
        {VT_RATIO, 40, 4.0},
        {VT_RATIO, 23, 2.3},
        {VT_LEVEL20, 1200, 0.0},
        {VT_LEVEL20, 1400, 20.0},
        {VT_FADER, 0, -120.0},
        {VT_FADER, 1, -119.9},
        {VT_FADER, 0x84B0, 0.0}, // flags ignored
        {VT_FADER, 0xC000, -120.0},
        {VT_SEND, 1300, 10.0},
        {VT_HPF_FREQ, 0x80C4, 19.6},
        {VT_LPF_FREQ, 20600, 20600.0},
        {VT_EQ_FREQ, 0x83E8, 100.0},
        {VT_EQ_FREQ, 1000, 1000.0},
        {VT_EQ_GAIN, 465, -3.5},
        {VT_EQ_GAIN, 380, -12.0},
        {VT_EQ_GAIN, 501, static_cast<double>(0.1f)}, // single precision
        {VT_EQ_Q, 141, 1.41},
        {VT_EQ_Q, 2808, 28.08},
        {VT_RAW, 65535, 65535.0},
        {VT_SWITCH, 1, 1.0},
        {VT_FX_PARAM1, 135, 135.0},
        {VT_PERCENT, 100, 100.0},
        {99, 1234, 1234.0},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(value_from_word(c.type, c.w), c.v) << c.type << " " << c.w;
    // 3.1f widened differs from 3.1 by about 1e-7, far more than EXPECT_DOUBLE_EQ allows. Doing
    // this calculation in double would change the result and fail here.
    EXPECT_NE(value_from_word(VT_ATTACK, 31), 3.1) << "computed in single precision";
    EXPECT_NE(value_from_word(VT_EQ_GAIN, 501), 0.1) << "computed in single precision";
}

// w is wider than a word because the plain types can give a negative result, such as -12 for
// -12.9.
struct ToWordCase {
    int type;
    double v;
    int32_t w;
};

// Pan truncates after the nudge: 0.9995 becomes 1.0005 and gives 101. There is no range check, so
// 99.96 Hz gives 1000 tenths, 0x83E8, where the text parser moves on to 100. 0.0 Hz gives the
// tenths flag with nothing below it, while a negative frequency gives 0. -0.05 dB on a send is
// half a tenth and rounds away to 1199.
TEST(ValueToWord, each_type_writes_its_word_form_with_its_rounding_kind) {
    const ToWordCase cases[] = {
        {VT_PAN, 50.001, 150},
        {VT_PAN, 50.9, 150},   // truncated
        {VT_PAN, 0.9995, 101}, // the 0.001 nudge lifts it over 1
        {VT_PAN, -30.0, 70},
        {VT_PAN, -0.5, 100},
        {VT_PAN, 0.0, 100},
        {VT_GATE_THRESHOLD, -80.0, 80},
        {VT_GATE_THRESHOLD, -79.5, 80}, // rounded half away
        {VT_GATE_THRESHOLD, -79.4, 79},
        {VT_THRESHOLD, -80.0, 0x8320},
        {VT_THRESHOLD, -12.5, 0x807D},
        {VT_THRESHOLD, 10.0, 100},
        {VT_THRESHOLD, -0.04, 0},
        {VT_THRESHOLD, -0.05, 0x8001},
        {VT_ATTACK, 1.0, 10},
        {VT_ATTACK, 3.14, 31},
        {VT_RATIO, 4.0, 40},
        {VT_RELEASE, 500.0, 5000},
        {VT_DELAY, 0.05, 1},
        {VT_LEVEL20, 20.0, 1400},
        {VT_FADER, 0.0, 1200},
        {VT_FADER, -120.0, 0},
        {VT_FADER, 10.0, 1300},
        {VT_SEND, -0.05, 1199},
        {VT_HPF_FREQ, 99.96, 0x83E8},
        {VT_HPF_FREQ, 99.94, 0x83E7},
        {VT_HPF_FREQ, 100.0, 100},
        {VT_HPF_FREQ, 19.6, 0x80C4},
        {VT_LPF_FREQ, 20600.0, 0x5078},
        {VT_EQ_FREQ, 1019.4, 1019},
        {VT_EQ_FREQ, -1.0, 0},
        {VT_EQ_FREQ, 70000.0, 0xFFFF},
        {VT_EQ_FREQ, 0.0, 0x8000},
        {VT_EQ_GAIN, -3.5, 465},
        {VT_EQ_GAIN, 12.0, 620},
        {VT_EQ_GAIN, -1e9, 0},
        {VT_EQ_GAIN, 1e9, 0xFFFF},
        {VT_EQ_Q, 2.675, 268}, // in double, 100 * 2.675 rounds up to exactly 267.5
        {VT_EQ_Q, static_cast<double>(2.675f), 267},
        {VT_EQ_Q, 1.41, 141},
        {VT_RAW, 12.9, 12},
        {VT_RAW, -12.9, -12},
        {VT_FX_TYPE, 5.99, 5},
        {99, 7.7, 7},
    };
    for (const auto &c : cases)
        EXPECT_EQ(value_to_word(c.type, c.v), c.w) << c.type << " " << c.v;
}

TEST(ValueToWord, every_word_in_range_survives_the_round_trip) {
    const struct {
        int type;
        uint32_t from, to;
    } ranges[] = {
        {VT_PAN, 0, 200},    {VT_GATE_THRESHOLD, 0, 120}, {VT_ATTACK, 30, 10000},
        {VT_RATIO, 10, 200}, {VT_RELEASE, 100, 50000},    {VT_LEVEL20, 1200, 1400},
        {VT_FADER, 0, 1300}, {VT_SEND, 0, 1200},          {VT_EQ_GAIN, 380, 620},
        {VT_EQ_Q, 60, 2808}, {VT_DELAY, 0, 400},          {VT_EQ_FREQ, 100, 20000},
        {VT_RAW, 0, 65535},
    };
    // The counter is 32 bits wide because one range ends at 65535, and a 16-bit counter would wrap
    // to 0 and never leave the loop.
    for (const auto &r : ranges)
        for (uint32_t w = r.from; w <= r.to; ++w) {
            const uint16_t word = static_cast<uint16_t>(w);
            ASSERT_EQ(value_to_word(r.type, value_from_word(r.type, word)), static_cast<int32_t>(w))
                << r.type << " " << w;
        }
    // The tenths form of a frequency, 19.6 to 99.9 Hz, which the table above does not reach.
    for (uint32_t t = 196; t <= 999; ++t) {
        const uint16_t word = static_cast<uint16_t>(0x8000 | t);
        ASSERT_EQ(value_to_word(VT_HPF_FREQ, value_from_word(VT_HPF_FREQ, word)), word) << t;
    }
    for (uint32_t t = 0; t <= 800; ++t) {
        // Zero has no sign bit. 0x8000 would read as zero too but be written back as 0, so it
        // cannot survive the trip.
        const uint16_t word = static_cast<uint16_t>(t == 0 ? 0 : 0x8000 | t);
        ASSERT_EQ(value_to_word(VT_THRESHOLD, value_from_word(VT_THRESHOLD, word)), word) << t;
    }
}

TEST(ValueToWord, non_finite_values_give_defined_words) {
    const double bad[] = {std::nan(""), INFINITY, -INFINITY, 1e300, -1e300};
    for (int type = 0; type < 40; ++type)
        for (double v : bad)
            (void)value_to_word(type, v); // must not trap under the sanitizers
    // NaN gives 0 here and not the 0x8000 that 0.0 Hz gives.
    EXPECT_EQ(value_to_word(VT_EQ_FREQ, std::nan("")), 0);
    EXPECT_EQ(value_to_word(VT_EQ_FREQ, INFINITY), 0xFFFF);
    EXPECT_EQ(value_to_word(VT_EQ_GAIN, -INFINITY), 0);
    // NaN rounds to 0 tenths, and the level offset then makes it 1200, which is 0 dB and not off.
    EXPECT_EQ(value_to_word(VT_FADER, std::nan("")), 1200);
}

// A scaled value has the type's factor but not the word's offset or sign bit: -3.5 dB on a fader
// is -35, not 1165. -12.25 is -122.5 tenths and rounds away from zero to -123.
TEST(ValueScaled, scaled_values_use_the_record_scale) {
    EXPECT_EQ(value_to_scaled(VT_THRESHOLD, -12.25), -123);
    EXPECT_EQ(value_to_scaled(VT_EQ_Q, 1.41), 141);
    EXPECT_EQ(value_to_scaled(VT_GAIN, 30.5), 31);
    EXPECT_EQ(value_to_scaled(VT_FX_PARAM1, 12.5), 13) << "no record: scale 1";
    EXPECT_DOUBLE_EQ(value_from_scaled(VT_EQ_Q, 141), 1.41);
    EXPECT_DOUBLE_EQ(value_from_scaled(VT_FADER, -35), -3.5);
    EXPECT_DOUBLE_EQ(value_from_scaled(VT_RAW, 7), 7.0);
    EXPECT_DOUBLE_EQ(value_from_scaled(200, 7), 7.0);
}

TEST(ParamValue, reads_the_image_through_the_parameter_type) {
    const ParamId threshold = param_strip_word(STRIP_GROUP_INPUT, 2, 29);
    const ParamId q = param_strip_word(STRIP_GROUP_OUTPUT, 1, 23);
    // The image is shared by the tests in the process, so both words are put back at the end.
    const uint16_t saved_t = param_image[threshold], saved_q = param_image[q];
    param_image[threshold] = 0x807D;
    param_image[q] = 141;
    EXPECT_DOUBLE_EQ(param_value(threshold), -12.5);
    // The sign bit is decoded first: 0x807D gives -125 and not the raw word.
    EXPECT_EQ(param_scaled(threshold), -125);
    EXPECT_DOUBLE_EQ(param_value(q), 1.41);
    EXPECT_EQ(param_scaled(q), 141);
    param_image[threshold] = saved_t;
    param_image[q] = saved_q;
}

} // namespace
