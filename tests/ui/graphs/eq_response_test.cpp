// Filter responses, axis positions, info texts and the curve rasteriser of the EQ graph, checked
// through the plain functions against values worked out independently.
#include "widgets/graph_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

eq_column column_at(double f) {
    const double w = f * EQ_TWO_PI / EQ_SAMPLE_RATE;
    return {f, std::sin(w), std::cos(w)};
}

int peak_at(double f, double band_f, double gain, double q) {
    const eq_column c = column_at(f);
    int16_t out = 0;
    eq_peak_response(&c, 1, band_f, gain, q, &out);
    return out;
}

int cut_at(double f, int32_t kind, double cut_f, int32_t shape) {
    const eq_column c = column_at(f);
    int16_t out = 0;
    eq_cut_response(&c, 1, kind, cut_f, shape, &out);
    return out;
}

// The peaking biquad of the audio-EQ cookbook, designed and evaluated in double with complex numbers.
double peak_reference_db(double f, double f0, double gain, double q) {
    const double w0 = 2 * M_PI * f0 / 48000, w = 2 * M_PI * f / 48000;
    const double A = std::pow(10.0, gain / 40), alpha = std::sin(w0) / (2 * q);
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    const auto H = (1 + alpha * A - 2 * std::cos(w0) * z1 + (1 - alpha * A) * z2) /
                   (1 + alpha / A - 2 * std::cos(w0) * z1 + (1 - alpha / A) * z2);
    return 20 * std::log10(std::abs(H));
}

// The cookbook's second-order high-pass, evaluated with complex numbers.
double highpass_reference_db(double f, double f0, double q) {
    const double w0 = 2 * M_PI * f0 / 48000, w = 2 * M_PI * f / 48000;
    const double alpha = std::sin(w0) / (2 * q), c = std::cos(w0);
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    const auto H =
        ((1 + c) / 2 - (1 + c) * z1 + (1 + c) / 2 * z2) / (1 + alpha - 2 * c * z1 + (1 - alpha) * z2);
    return 20 * std::log10(std::abs(H));
}

struct PeakCase {
    double f, band_f, gain, q;
    double tolerance = 1.6; // hundredths of a dB
};

class PeakResponse : public ::testing::TestWithParam<PeakCase> {};

TEST_P(PeakResponse, matches_the_cookbook_filter_within_a_hundredth_of_a_db) {
    const PeakCase c = GetParam();
    const double expected = 100 * peak_reference_db(c.f, c.band_f, c.gain, c.q);
    // The band is designed in single precision, so the last hundredth may differ; at the bottom of
    // the axis, where sin w is tiny, the mixer's single-precision design is a few hundredths off.
    EXPECT_NEAR(peak_at(c.f, c.band_f, c.gain, c.q), expected, c.tolerance) << c.f << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Table, PeakResponse,
                         ::testing::Values(PeakCase{1000, 1000, 6, 1}, PeakCase{500, 1000, 6, 1},
                                           PeakCase{2000, 1000, 6, 1}, PeakCase{100, 1000, 6, 1},
                                           PeakCase{250, 250, -12, 4}, PeakCase{280, 250, -12, 4},
                                           PeakCase{16000, 12000, 9.5, 0.6}, PeakCase{40, 60, -3.5, 28.08},
                                           PeakCase{14, 19.7, 12, 0.6, 5}, PeakCase{23999, 20000, 12, 2}));

TEST(PeakResponse, the_centre_frequency_carries_the_full_gain) {
    EXPECT_NEAR(peak_at(1000, 1000, 6, 1), 600, 1);
    EXPECT_NEAR(peak_at(3150, 3150, -12, 7), -1200, 1);
}

TEST(PeakResponse, a_band_with_gain_zero_is_flat_whatever_its_q) {
    for (double q : {0.6, 1.0, 5.0, 28.08})
        for (double f : {14.0, 200.0, 1000.0, 5000.0, 23000.0})
            EXPECT_EQ(peak_at(f, 1000, 0, q), 0) << "Q " << q << " at " << f;
}

TEST(PeakResponse, a_q_that_is_not_positive_or_a_value_that_is_not_a_number_gives_a_flat_line) {
    EXPECT_EQ(peak_at(1000, 1000, 6, 0), 0);
    EXPECT_EQ(peak_at(1000, 1000, 6, -1), 0);
    EXPECT_EQ(peak_at(1000, NAN, 6, 1), 0);
    EXPECT_EQ(peak_at(1000, 1000, INFINITY, 1), 0);
    EXPECT_EQ(peak_at(1000, 1000, 6, NAN), 0);
}

TEST(PeakResponse, an_extreme_gain_saturates_at_the_int16_limits_or_goes_flat_when_it_overflows) {
    EXPECT_EQ(peak_at(1000, 1000, 1000, 1), 32767);
    EXPECT_EQ(peak_at(1000, 1000, -1000, 1), -32767);
    // 10^(gain / 40) beyond single precision: no defined curve, drawn flat
    EXPECT_EQ(peak_at(1000, 1000, 4000, 1), 0);
}

// A second-order cookbook filter has |H| = Q at its corner; a first-order one 1/sqrt 2. So every
// cascade's level at its corner is the sum of 20 log10 of those factors.
struct CutCase {
    int32_t kind;
    int32_t shape;
    double expected_centi;
};

class CutAtCorner : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutAtCorner, the_level_at_the_corner_is_the_product_of_the_section_gains) {
    const CutCase c = GetParam();
    for (double fc : {63.0, 1000.0, 8000.0})
        EXPECT_NEAR(cut_at(fc, c.kind, fc, c.shape), c.expected_centi, 1.0)
            << "shape " << c.shape << " at " << fc;
}

double db(double gain) {
    return 100 * 20 * std::log10(gain);
}
const double FIRST = db(std::sqrt(0.5));

INSTANTIATE_TEST_SUITE_P(
    Table, CutAtCorner,
    ::testing::Values(
        CutCase{0, 8, db(0.707106544800711)}, CutCase{1, 9, db(0.7071446287005226)},
        CutCase{0, 10, db(0.5773504926818718)}, CutCase{1, 11, db(0.5774155654292669)},
        CutCase{0, 12, 2 * FIRST}, CutCase{1, 13, 2 * FIRST}, CutCase{0, 14, FIRST + db(0.9999992045996837)},
        CutCase{1, 17, FIRST + db(0.5774155654292669)},
        CutCase{0, 20, db(1.3065644940070889 * 0.5411964065845227)},
        CutCase{1, 25, 2 * db(0.7071446287005226)},
        CutCase{0, 26, db(0.5097956299341924 * 0.6013447988467182 * 0.8999759830684372 * 2.5629186436560953)},
        CutCase{1, 29, 4 * db(0.5774155654292669)}, CutCase{0, 40, FIRST}, CutCase{1, 45, FIRST},
        CutCase{0, 46, FIRST + db(1.6180339888271817 * 0.6180339887902606)},
        CutCase{1, 53, db(0.5175921050402528 * 0.7071446287005226 * 1.9314301856396467)},
        CutCase{0, 56, 2 * FIRST + 2 * db(0.9999992045996837)},
        CutCase{1, 63, FIRST + db(0.9997589510477013 * 1.3067514717803075 * 0.5411366136198881)},
        CutCase{0, 64, 0}, CutCase{1, 69, 0}));

TEST(CutResponse, a_high_pass_follows_the_cookbook_filter_through_its_stop_band) {
    for (double f : {14.0, 100.0, 300.0, 700.0, 3000.0, 20000.0})
        EXPECT_NEAR(cut_at(f, 0, 1000, 8), 100 * highpass_reference_db(f, 1000, 0.707106544800711), 1.0) << f;
}

TEST(CutResponse, a_low_cut_at_19_6_hz_and_a_high_cut_at_20001_hz_are_off) {
    for (double f : {14.0, 19.6, 50.0, 20000.0}) {
        EXPECT_EQ(cut_at(f, 0, 19.600000381469727, 8), 0);
        EXPECT_EQ(cut_at(f, 0, 19.6, 26), 0);
        EXPECT_EQ(cut_at(f, 1, 20001, 9), 0);
        EXPECT_EQ(cut_at(f, 1, 20600, 27), 0);
    }
    // just inside the range they filter
    EXPECT_LT(cut_at(14, 0, 19.700000762939453, 8), -100);
    EXPECT_LT(cut_at(23000, 1, 20000, 9), -100);
}

TEST(CutResponse, cuts_at_23_hz_and_16_khz_roll_off_the_ends_of_the_axis) {
    EXPECT_LT(cut_at(14, 0, 23, 8), -500);
    EXPECT_EQ(cut_at(1000, 0, 23, 8), 0);
    EXPECT_LT(cut_at(23999, 1, 16000, 9), -500);
    EXPECT_EQ(cut_at(1000, 1, 16000, 9), 0);
}

TEST(CutResponse, codes_without_a_cascade_give_a_flat_line) {
    for (int32_t shape : {-1, 0, 7, 32, 33, 34, 35, 36, 37, 38, 39, 64, 69, 70, 65535}) {
        EXPECT_EQ(cut_at(30, 0, 1000, shape), 0) << shape;
        EXPECT_EQ(cut_at(20000, 1, 1000, shape), 0) << shape;
    }
}

TEST(CutResponse, the_response_at_zero_gain_never_turns_into_an_undefined_value) {
    // A frequency so close to DC that a section's zero makes |H| tiny: clamped, not -inf.
    const eq_column c{1e-9, std::sin(1e-12), std::cos(1e-12)};
    int16_t out = 0;
    eq_cut_response(&c, 1, 0, 20000, 28, &out);
    EXPECT_EQ(out, -32767);
}

TEST(EqColumns, the_columns_run_logarithmically_from_14_hz_towards_24_khz) {
    std::vector<eq_column> cols;
    eq_columns_build(&cols, 200);
    ASSERT_EQ(cols.size(), 200u);
    EXPECT_NEAR(cols[0].freq, 14.0, 1e-9);
    EXPECT_NEAR(cols[100].freq, std::sqrt(14.0 * 24000.0), 1e-6);
    EXPECT_NEAR(cols[199].freq, std::exp(std::log(14.0) + 199.0 / 200 * std::log(24000.0 / 14)), 1e-6);
    EXPECT_NEAR(cols[50].sin_w, std::sin(cols[50].freq * 2 * M_PI / 48000), 1e-6);
    eq_columns_build(&cols, 0);
    EXPECT_TRUE(cols.empty());
    eq_columns_build(&cols, -5);
    EXPECT_TRUE(cols.empty());
}

TEST(EqAxes, x_ticks_sit_on_their_columns_with_the_ends_one_pixel_outside) {
    eq_tick t[4] = {{14, "Hz", 0, 0}, {100, "100", 0, 0}, {1000, "1K", 0, 0}, {24000, "", 0, 0}};
    eq_x_tick_positions(t, 4, 250);
    EXPECT_EQ(t[0].position, -1);
    // 250 * ln(100 / 14) / ln(24000 / 14) = 66.4; 250 * ln(1000 / 14) / ln(24000 / 14) = 143.6
    EXPECT_EQ(t[1].position, 66);
    EXPECT_EQ(t[2].position, 143);
    EXPECT_EQ(t[3].position, 250);
    EXPECT_EQ(eq_column_of(1000, 250), 143);
    EXPECT_EQ(eq_column_of(14, 250), 0);
}

TEST(EqAxes, y_ticks_run_from_one_pixel_above_the_bottom_value_to_one_past_the_plot) {
    eq_tick t[5] = {{-12, "dB", 0, 0}, {-6, "-6", 0, 0}, {0, "0", 0, 0}, {5, "", 0, 0}, {12, "+12", 0, 0}};
    eq_y_tick_positions(t, 5, 100, -12, 12);
    EXPECT_EQ(t[0].position, -1);
    EXPECT_EQ(t[1].position, 25);
    EXPECT_EQ(t[2].position, 50);
    EXPECT_EQ(t[3].position, 70); // trunc(100 * 17 / 24) = 70
    EXPECT_EQ(t[4].position, 100);
}

TEST(EqAxes, a_level_axis_without_range_gives_zero_rows_instead_of_dividing_by_zero) {
    eq_tick t[2] = {{3, "", 0, 0}, {3, "", 0, 0}};
    eq_y_tick_positions(t, 2, 100, 3, 3);
    EXPECT_EQ(t[0].position, -1);
    EXPECT_EQ(t[1].position, 100);
    EXPECT_EQ(eq_row_of(6, 3, 3, 100), 0);
    EXPECT_EQ(eq_row_of_centi(600, 3, 3, 100), 0);
}

TEST(EqAxes, rows_round_halves_away_from_zero_and_clamp_to_int16) {
    EXPECT_EQ(eq_row_of(0, -12, 12, 113), 57); // 56.5
    EXPECT_EQ(eq_row_of(-0.0001, -12, 12, 113), 56);
    EXPECT_EQ(eq_row_of_centi(-32767, -12, 12, 100000), INT16_MIN);
    EXPECT_EQ(eq_row_of_centi(32767, -12, 12, 100000), INT16_MAX);
}

struct InfoCase {
    int32_t kind;
    double f, gain, q;
    const char *text;
};

class InfoText : public ::testing::TestWithParam<InfoCase> {};

TEST_P(InfoText, formats_the_frequency_by_its_decade) {
    const InfoCase c = GetParam();
    EXPECT_EQ(eq_info_text(c.kind, c.f, c.gain, c.q), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, InfoText,
    ::testing::Values(InfoCase{0, 19.600000381469727, 0, 0, "OFF"}, InfoCase{0, 23, 0, 0, "F:23.0"},
                      InfoCase{1, 99.96, 0, 0, "F:100.0"}, InfoCase{1, 250.5, 0, 0, "F:251"},
                      InfoCase{1, 1500, 0, 0, "F:1.5k"}, InfoCase{1, 2000, 0, 0, "F:2k"},
                      InfoCase{1, 20001, 0, 0, "F:20.0k"}, InfoCase{0, 12345, 0, 0, "F:12.3k"},
                      InfoCase{2, 19.700000762939453, -3.25, 0.6, "OFF\nG:-3.2\nQ:0.6"},
                      InfoCase{2, 1000, 6, 1.414, "F:1k\nG:6.0\nQ:1.4"},
                      InfoCase{2, NAN, 0, 28.08, "OFF\nG:0.0\nQ:28"}));

TEST(EqBlend, blending_over_black_scales_every_channel_by_alpha_over_32) {
    // 0xF206 is r 30, g 16, b 6; alpha 13 gives r 12, g 6, b 2.
    EXPECT_EQ(eq_blend(0x0000, 0xF206, 13), (12 << 11) | (6 << 5) | 2);
    EXPECT_EQ(eq_blend(0x1234, 0xF206, 32), 0xF206);
    EXPECT_EQ(eq_blend(0x1234, 0xF206, 0), 0x1234);
    EXPECT_EQ(eq_blend(0xF206, 0xF206, 16), 0xF206);
    // from white towards black, half way, in the unsigned spread arithmetic (worked by hand):
    // 0x07E0F81F + ((0 - 0x07E0F81F) * 16 >> 5) masked is 0x03E0780F
    EXPECT_EQ(eq_blend(0xFFFF, 0x0000, 16), 0x7BEF);
}

// A 12 x 12 canvas whose local origin is (0, 0); the plot covers it from (1, 1), 10 x 10.
struct Canvas {
    std::vector<uint16_t> px = std::vector<uint16_t>(144, 0x0000);
    eq_canvas cv;
    Canvas() {
        cv.px = px.data();
        cv.stride = 12;
        cv.cx1 = 1;
        cv.cy1 = 1;
        cv.cx2 = 10;
        cv.cy2 = 10;
    }
    uint16_t at(int x, int y) const { return px[static_cast<size_t>(y * 12 + x)]; }
};

TEST(EqCurve, a_step_is_split_between_the_two_columns_and_the_fill_reaches_the_zero_row) {
    Canvas c;
    // plot height 10 from y0 = 1: row r is at y = 11 - r; zero row 5 is y = 6
    const int16_t rows[3] = {5, 5, 9}; // y 6, 6, 2
    eq_draw_curve(c.cv, rows, 3, 1, 1, 10, 5, 0xFFFF, 255);
    const uint16_t full = 0xFFFF;
    EXPECT_EQ(c.at(1, 6), full);
    EXPECT_EQ(c.at(2, 6), full);
    // n = 4: rows y 5 and 4 go into column 2, rows 3 and 2 into column 3
    EXPECT_EQ(c.at(2, 5), full);
    EXPECT_EQ(c.at(2, 4), full);
    EXPECT_EQ(c.at(2, 3), 0x0000);
    EXPECT_EQ(c.at(3, 3), full);
    EXPECT_EQ(c.at(3, 2), full);
    // the fill of column 3 runs from y 2 down to the zero row at y 6 (opa 255: alpha 32)
    for (int y = 2; y <= 6; ++y)
        EXPECT_EQ(c.at(3, y), full) << y;
    EXPECT_EQ(c.at(3, 7), 0x0000);
    EXPECT_EQ(c.at(3, 1), 0x0000);
}

TEST(EqCurve, the_fill_blends_at_opacity_plus_four_over_eight) {
    Canvas c;
    const int16_t rows[1] = {8}; // y 3; zero row 5 at y 6
    eq_draw_curve(c.cv, rows, 1, 4, 1, 10, 5, 0xF206, 102);
    // (102 + 4) >> 3 = 13: the curve pixel is blended over its own colour, the rest over black
    EXPECT_EQ(c.at(4, 3), 0xF206);
    for (int y = 4; y <= 6; ++y)
        EXPECT_EQ(c.at(4, y), (12 << 11) | (6 << 5) | 2) << y;
    EXPECT_EQ(c.at(4, 7), 0x0000);
    EXPECT_EQ(c.at(4, 2), 0x0000);
}

TEST(EqCurve, a_curve_far_outside_the_plot_is_clipped_and_nothing_outside_is_written) {
    Canvas c;
    const int16_t rows[4] = {INT16_MAX, INT16_MIN, 30, -30};
    eq_draw_curve(c.cv, rows, 4, -1, 1, 10, 5, 0xFFFF, 255);
    for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(c.at(x, 0), 0x0000);
        EXPECT_EQ(c.at(x, 11), 0x0000);
    }
    for (int y = 0; y < 12; ++y) {
        EXPECT_EQ(c.at(0, y), 0x0000);
        EXPECT_EQ(c.at(11, y), 0x0000);
    }
    // the column whose curve lies above the plot is coloured from the top down
    EXPECT_EQ(c.at(1, 1), 0xFFFF);
    EXPECT_EQ(c.at(1, 10), 0xFFFF);
    // the one below it is filled up to the zero row only
    EXPECT_EQ(c.at(2, 5), 0x0000);
    EXPECT_EQ(c.at(2, 6), 0xFFFF);
}

} // namespace
