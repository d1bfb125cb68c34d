/*
 * Does the arithmetic behind the EQ, dynamics and gate graphs: filter responses, tick positions,
 * corner points and the pixels of the EQ curve. For an EQ curve, eq_columns_build prepares one
 * entry per pixel column, the response functions turn a band into hundredths of a dB per column,
 * eq_row_of_centi gives rows, and eq_draw_curve paints them. Rows count upwards from the plot's
 * bottom until the drawing code flips them. The functions keep no state between calls; tables and
 * buffers belong to the caller.
 */
#include "widgets/graph_math.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <initializer_list>

namespace {

constexpr double LN10 = 2.302585092994046;

// Double to int without undefined behaviour: NaN is 0, the rest is clamped far outside any screen.
int32_t trunc_i32(double v) {
    if (std::isnan(v)) return 0;
    // The cast cuts towards zero, so -0.4 becomes 0, whereas round_i32 takes the nearest integer
    // with halves away from zero.
    return static_cast<int32_t>(std::clamp(v, -1.0e9, 1.0e9));
}
int32_t round_i32(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int32_t>(std::round(std::clamp(v, -1.0e9, 1.0e9)));
}
// a / b, 0 when b is 0 (an axis whose first and last tick are equal, a plot without pixels).
double safe_div(double a, double b) {
    return b == 0.0 ? 0.0 : a / b;
}

// |H(e^jw)|^2 of (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2) at one column.
double biquad_mag2(double b0, double b1, double b2, double a1, double a2, const eq_column &c) {
    // The double-angle formulas derive the z^-2 terms from the stored sine and cosine, so no
    // trigonometric call is needed per section and column.
    const double cos2 = 2.0 * c.cos_w * c.cos_w - 1.0;
    const double sin2 = 2.0 * c.sin_w * c.cos_w;
    const double nr = b0 + b1 * c.cos_w + b2 * cos2;
    // z^-1 is cos w - j sin w, hence the minus sign on both imaginary parts.
    const double ni = -(b1 * c.sin_w + b2 * sin2);
    const double dr = 1.0 + a1 * c.cos_w + a2 * cos2;
    const double di = -(a1 * c.sin_w + a2 * sin2);
    return (nr * nr + ni * ni) / (dr * dr + di * di);
}

// Coefficients are already divided by a0, so the denominator starts with 1. A first-order section
// leaves b2 and a2 at 0.
struct section {
    double b0, b1, b2, a1, a2;
};

// One-pole filter from the bilinear transform, 3 dB down at w. The low-pass has gain 1 at
// frequency 0, since 2b / (1 - k) = 1; the high-pass has gain 1 at half the sample rate.
section first_order(double w, bool low_pass) {
    const double k = std::cos(w) / (1.0 + std::sin(w));
    if (low_pass) {
        const double b = (1.0 - k) / 2.0;
        return {b, b, 0.0, -k, 0.0};
    }
    const double b = (1.0 + k) / 2.0;
    return {b, -b, 0.0, -k, 0.0};
}

// The gain at the corner w equals q, so q = 0.7071 is 3 dB down there. q must not be 0, as it
// divides.
section second_order(double w, double q, bool low_pass) {
    const double cw = std::cos(w);
    const double alpha = 0.5 * std::sin(w) / q;
    const double a0 = 1.0 + alpha;
    if (low_pass) {
        const double b = (1.0 - cw) / 2.0 / a0;
        return {b, (1.0 - cw) / a0, b, -2.0 * cw / a0, (1.0 - alpha) / a0};
    }
    const double b = (1.0 + cw) / 2.0 / a0;
    return {b, -(1.0 + cw) / a0, b, -2.0 * cw / a0, (1.0 - alpha) / a0};
}

// The Qs of the cascades, high-pass and low-pass rows (they differ in the last digits).
constexpr double HP_BW12 = 0.707106544800711, LP_BW12 = 0.7071446287005226;
constexpr double HP_BES = 0.5773504926818718, LP_BES = 0.5774155654292669;
// Paired with one first-order section, which is itself 3 dB down at the corner, a Q near 1 keeps
// the total at 3 dB down.
constexpr double HP_Q1 = 0.9999992045996837, LP_Q1 = 0.9997589510477013;
// Meant to be used as a pair: 1.3066 x 0.5412 = 0.7071, so both sections in series are 3 dB down
// at the corner.
constexpr double HP_BW24A = 1.3065644940070889, HP_BW24B = 0.5411964065845227;
constexpr double LP_BW24A = 1.3067514717803075, LP_BW24B = 0.5411366136198881;

} // namespace

// The table depends on the width and must be rebuilt when it changes; a width of 0 or less leaves
// it empty. Columns are spaced evenly in ln f, and as j stops at plot_width - 1, the last one lies
// one step short of the upper limit.
void eq_columns_build(std::vector<eq_column> *cols, int32_t plot_width) {
    cols->clear();
    if (plot_width <= 0) return;
    cols->resize(static_cast<size_t>(plot_width));
    for (int32_t j = 0; j < plot_width; ++j) {
        const double f =
            std::exp(EQ_LN_F_MIN + (static_cast<double>(j) / plot_width) * (EQ_LN_F_MAX - EQ_LN_F_MIN));
        // Angle per sample in radians, the form in which the filter formulas take a frequency.
        const double w = f * EQ_TWO_PI / EQ_SAMPLE_RATE;
        (*cols)[static_cast<size_t>(j)] = {f, std::sin(w), std::cos(w)};
    }
}

int16_t eq_centi_db(double db) {
    if (std::isnan(db)) return 0;
    // Clamping comes before the cast because the result must fit 16 bits. 3.014 dB gives 301, and
    // the minus infinity of a response of exactly zero ends at -32767.
    return static_cast<int16_t>(std::round(std::clamp(100.0 * db, -32767.0, 32767.0)));
}

// Fills out with n values, one per column. Unusable parameters draw a flat line; the negated
// comparison also catches a NaN q.
void eq_peak_response(const eq_column *cols, int32_t n, double freq, double gain, double q, int16_t *out) {
    if (n <= 0) return;
    if (!(q > 0.0) || !std::isfinite(freq) || !std::isfinite(gain)) {
        std::fill(out, out + n, int16_t{0});
        return;
    }
    // The mixer designs the band in single precision and the graph evaluates it in double.
    const float w =
        static_cast<float>(freq) * static_cast<float>(EQ_TWO_PI) / static_cast<float>(EQ_SAMPLE_RATE);
    // The square root of the linear gain: the centre gain is alpha * a over alpha / a, which is a
    // squared. For +12 dB, a is 1.995 and a squared 3.98. At 0 dB numerator and denominator are
    // equal and the band is flat.
    const float a = std::pow(10.0f, static_cast<float>(gain) / 40.0f);
    const float alpha = std::sin(w) / (2.0f * static_cast<float>(q));
    const float cw = std::cos(w);
    const float a0 = 1.0f + alpha / a;
    const float b0 = (1.0f + alpha * a) / a0;
    const float b1 = (-2.0f * cw) / a0;
    const float b2 = (1.0f - alpha * a) / a0;
    const float a1 = (-2.0f * cw) / a0;
    const float a2 = (1.0f - alpha / a) / a0;
    for (int32_t j = 0; j < n; ++j) {
        const double m2 = biquad_mag2(b0, b1, b2, a1, a2, cols[j]);
        out[j] = eq_centi_db(20.0 * std::log(std::sqrt(m2)) / LN10);
    }
}

// Translates a shape code into a chain of sections. Each order adds 6 dB per octave, a
// second-order section counting twice. On false, out is left untouched, so callers must check the
// result before reading it.
bool eq_shape_cascade(int32_t shape, eq_cut_cascade *out) {
    eq_cut_cascade c;
    auto set = [&](int32_t first, std::initializer_list<double> qs) {
        c.first_order = first;
        c.second_order = 0;
        for (double q : qs)
            c.q[c.second_order++] = q;
    };
    switch (shape) {
    case 8:
        set(0, {HP_BW12});
        break;
    case 9:
        set(0, {LP_BW12});
        break;
    case 10:
        set(0, {HP_BES});
        break;
    case 11:
        set(0, {LP_BES});
        break;
    // Two first-order sections, each 3 dB down at the corner, together 6 dB down and falling 12 dB
    // per octave.
    case 12:
    case 13:
        set(2, {});
        break;
    case 14:
        set(1, {HP_Q1});
        break;
    case 15:
        set(1, {LP_Q1});
        break;
    case 16:
        set(1, {HP_BES});
        break;
    case 17:
        set(1, {LP_BES});
        break;
    case 18:
        set(1, {HP_BW12});
        break;
    case 19:
        set(1, {LP_BW12});
        break;
    case 20:
        set(0, {HP_BW24A, HP_BW24B});
        break;
    case 21:
        set(0, {LP_BW24A, LP_BW24B});
        break;
    case 22:
        set(0, {HP_BES, HP_BES});
        break;
    case 23:
        set(0, {LP_BES, LP_BES});
        break;
    // Two equal sections double the dB values of one: 6 dB down at the corner, 24 dB per octave.
    case 24:
        set(0, {HP_BW12, HP_BW12});
        break;
    case 25:
        set(0, {LP_BW12, LP_BW12});
        break;
    // Eighth order, 48 dB per octave; the four Qs multiply to 0.7071, so the corner is still 3 dB
    // down.
    case 26:
        set(0, {0.5097956299341924, 0.6013447988467182, 0.8999759830684372, 2.5629186436560953});
        break;
    case 27:
        set(0, {0.509862408694738, 0.6013821034084735, 0.9000991248190391, 2.563485122055519});
        break;
    case 28:
        set(0, {HP_BES, HP_BES, HP_BES, HP_BES});
        break;
    case 29:
        set(0, {LP_BES, LP_BES, LP_BES, LP_BES});
        break;
    // The pair of code 20 taken twice, so 6 dB down at the corner instead of 3.
    case 30:
        set(0, {HP_BW24A, HP_BW24B, HP_BW24A, HP_BW24B});
        break;
    case 31:
        set(0, {LP_BW24A, LP_BW24B, LP_BW24A, LP_BW24B});
        break;
    // A single first-order section, 6 dB per octave; these codes differ only in the even or odd
    // choice of high-pass or low-pass.
    case 40:
    case 41:
    case 42:
    case 43:
    case 44:
    case 45:
        set(1, {});
        break;
    // The two Qs multiply to 1, so the 3 dB at the corner come from the first-order section alone.
    // Fifth order, 30 dB per octave.
    case 46:
    case 47:
        set(1, {1.6180339888271817, 0.6180339887902606});
        break;
    case 48:
        set(1, {HP_BES, HP_BES});
        break;
    case 49:
        set(1, {LP_BES, LP_BES});
        break;
    case 50:
        set(1, {HP_BW12, HP_Q1});
        break;
    case 51:
        set(1, {LP_BW12, LP_Q1});
        break;
    case 52:
        set(0, {0.5176381882164414, 0.707106544800711, 1.931851489633714});
        break;
    case 53:
        set(0, {0.5175921050402528, 0.7071446287005226, 1.9314301856396467});
        break;
    case 54:
        set(0, {HP_BES, HP_BES, HP_BES});
        break;
    case 55:
        set(0, {LP_BES, LP_BES, LP_BES});
        break;
    case 56:
        set(2, {HP_Q1, HP_Q1});
        break;
    case 57:
        set(2, {LP_Q1, LP_Q1});
        break;
    // Seventh order built the same way: the three Qs multiply to 1.
    case 58:
    case 59:
        set(1, {2.246979603823764, 0.8019377357999808, 0.5549581321144866});
        break;
    case 60:
        set(1, {HP_BES, HP_BES, HP_BES});
        break;
    case 61:
        set(1, {LP_BES, LP_BES, LP_BES});
        break;
    case 62:
        set(1, {HP_Q1, HP_BW24A, HP_BW24B});
        break;
    case 63:
        set(1, {LP_Q1, LP_BW24A, LP_BW24B});
        break;
    default:
        return false; // flat: 64..69 by definition, every unlisted code by our choice
    }
    // Within the listed codes the high-pass rows are even and the low-pass rows odd.
    c.low_pass = (shape & 1) != 0;
    *out = c;
    return true;
}

// A cut at its end stop, a frequency that is not finite or a shape without a cascade gives a flat
// line of n zeros.
void eq_cut_response(const eq_column *cols, int32_t n, int32_t kind, double freq, int32_t shape,
                     int16_t *out) {
    if (n <= 0) return;
    eq_cut_cascade c;
    const bool off = (kind == EQ_BAND_LOW_CUT && freq <= EQ_LOW_CUT_OFF) ||
                     (kind == EQ_BAND_HIGH_CUT && freq >= EQ_HIGH_CUT_OFF) || !std::isfinite(freq);
    // The cascade is looked up only when the band is on, and c is read below only after a
    // successful lookup.
    if (off || !eq_shape_cascade(shape, &c)) {
        std::fill(out, out + n, int16_t{0});
        return;
    }
    const double w = freq * EQ_TWO_PI / EQ_SAMPLE_RATE;
    // The shape table yields at most four sections, for example one first-order and three
    // second-order ones.
    section s[6];
    int32_t ns = 0;
    for (int32_t i = 0; i < c.first_order; ++i)
        s[ns++] = first_order(w, c.low_pass);
    for (int32_t i = 0; i < c.second_order; ++i)
        s[ns++] = second_order(w, c.q[i], c.low_pass);
    // Sections in series multiply their magnitudes, so their dB values are added; rounding to
    // hundredths happens once, on the sum.
    for (int32_t j = 0; j < n; ++j) {
        double sum = 0.0;
        for (int32_t i = 0; i < ns; ++i)
            sum += 20.0 *
                   std::log10(std::sqrt(biquad_mag2(s[i].b0, s[i].b1, s[i].b2, s[i].a1, s[i].a2, cols[j])));
        out[j] = eq_centi_db(sum);
    }
}

// Inverse of the spacing in eq_columns_build. The result is not limited to the plot: the upper
// limit maps to plot_width, one past the last column, and a zero, negative or NaN frequency lands
// far to the left.
int32_t eq_column_of(double freq, int32_t plot_width) {
    if (!(freq > 0.0)) return trunc_i32(-1.0e9);
    return trunc_i32(plot_width * (std::log(freq) - EQ_LN_F_MIN) / (EQ_LN_F_MAX - EQ_LN_F_MIN));
}

// Row 0 is y_min and plot_height is y_max. On a plot of 200 rows from -20 to 20 dB, 5 dB is row
// 125. Values beyond the range give rows outside the plot.
int32_t eq_row_of(double db, double y_min, double y_max, int32_t plot_height) {
    return round_i32(safe_div((db - y_min) * plot_height, y_max - y_min));
}

// A steep cut can fall far below the plot; clamping keeps such a row at the 16-bit limit instead
// of letting it wrap to the other side.
int16_t eq_row_of_centi(int32_t centi, double y_min, double y_max, int32_t plot_height) {
    const int32_t r = eq_row_of(centi / 100.0, y_min, y_max, plot_height);
    return static_cast<int16_t>(std::clamp<int32_t>(r, INT16_MIN, INT16_MAX));
}

// Only the positions are rewritten. The last tick ignores its own value and is pinned plot_width +
// 1 after the first: with the first tick at the lower limit they get -1 and plot_width, the
// columns just outside the plot on either side.
void eq_x_tick_positions(eq_tick *t, int32_t count, int32_t plot_width) {
    if (count <= 0) return;
    auto pos = [&](double v) {
        if (!(v > 0.0)) return trunc_i32(-1.0e9);
        return trunc_i32(plot_width * (std::log(v) - EQ_LN_F_MIN) / (EQ_LN_F_MAX - EQ_LN_F_MIN));
    };
    for (int32_t k = 0; k < count; ++k)
        t[k].position = pos(t[k].value);
    t[0].position -= 1;
    if (count > 1) t[count - 1].position = t[0].position + plot_width + 1;
}

void eq_y_tick_positions(eq_tick *t, int32_t count, int32_t plot_height, double y_min, double y_max) {
    if (count <= 0) return;
    for (int32_t k = 0; k < count; ++k)
        t[k].position = trunc_i32(safe_div(plot_height * (t[k].value - y_min), y_max - y_min));
    // Same pinning as on the x axis: with the first tick at y_min and 200 rows, the ends become -1
    // and 200.
    t[0].position -= 1;
    if (count > 1) t[count - 1].position = t[0].position + plot_height + 1;
}

// Precision follows size: 55 gives "F:55.0", 440 "F:440", 2340 "F:2.3k" and 12500 "F:12.5k". A
// peak band gets its gain and Q lines even after "OFF".
std::string eq_info_text(int32_t kind, double f, double gain, double q) {
    char buf[64];
    if (!(f >= 20.0)) // NaN shows as off as well
        std::snprintf(buf, sizeof buf, "OFF");
    else if (f < 100.0)
        std::snprintf(buf, sizeof buf, "F:%.1f", f);
    else if (f < 1000.0)
        std::snprintf(buf, sizeof buf, "F:%d", round_i32(f));
    else if (f < 10000.0)
        std::snprintf(buf, sizeof buf, "F:%.2gk", f / 1000.0);
    else
        std::snprintf(buf, sizeof buf, "F:%.1fk", f / 1000.0);
    std::string s = buf;
    if (kind == EQ_BAND_PEAK) {
        std::snprintf(buf, sizeof buf, "\nG:%.1f\nQ:%.2g", gain, q);
        s += buf;
    }
    return s;
}

// Blends RGB565 pixels with a from 0 (old pixel) to 32 (full colour). Moving green to the upper
// half leaves free bits above each channel, so one multiplication handles all three; the mask
// removes what spills into the gaps.
uint16_t eq_blend(uint16_t old_px, uint16_t color, uint32_t a) {
    auto spread = [](uint32_t p) { return ((p << 16) | p) & 0x07E0F81Fu; };
    const uint32_t o = spread(old_px), c = spread(color);
    const uint32_t r = (o + ((c - o) * a >> 5)) & 0x07E0F81Fu;
    // Folds green from the upper half back between red and blue.
    return static_cast<uint16_t>(r | r >> 16);
}

// rows holds count heights above the plot's bottom. The clip bounds are inclusive, and px points
// at the pixel (ox, oy), with stride counted in pixels.
void eq_draw_curve(const eq_canvas &cv, const int16_t *rows, int32_t count, int32_t x0, int32_t y0,
                   int32_t plot_height, int32_t zero_row, uint16_t color, uint8_t opa) {
    if (!cv.px || count <= 0 || cv.cx1 > cv.cx2 || cv.cy1 > cv.cy2) return;
    auto at = [&](int32_t x, int32_t y) -> uint16_t * {
        if (x < cv.cx1 || x > cv.cx2 || y < cv.cy1 || y > cv.cy2) return nullptr;
        return cv.px + static_cast<std::ptrdiff_t>(y - cv.oy) * cv.stride + (x - cv.ox);
    };
    // Scales 0..255 to the 0..32 of eq_blend: 255 gives 32 and 128 gives 16.
    const uint32_t alpha = (static_cast<uint32_t>(opa) + 4) >> 3;
    const int32_t bottom = y0 + plot_height;
    const int32_t y_zero = bottom - zero_row;
    // Starting at the first point itself makes the first step 0 high, so no stroke leads into the
    // curve.
    int32_t x_prev = x0, y_prev = bottom - rows[0];
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = x0 + i;
        const int32_t y = bottom - rows[i];
        const int32_t n = std::abs(y - y_prev);
        // A jump of two or more rows is closed by a vertical stroke, half in the old column and
        // half in the new one. From y 10 to 15, rows 11 and 12 go in the old column and 13 to 15
        // in the new.
        if (n >= 2) {
            const int32_t dir = y > y_prev ? 1 : -1;
            for (int32_t k = 1; k <= n; ++k)
                if (uint16_t *p = at(k <= n / 2 ? x_prev : x, y_prev + dir * k)) *p = color;
        } else if (uint16_t *p = at(x, y)) {
            *p = color;
        }
        // Only the visible rows of the fill are walked: a curve far off the plot costs nothing.
        const int32_t f1 = std::max(std::min(y, y_zero), cv.cy1);
        // The fill includes the curve's own pixel, which keeps its colour because blending a
        // colour with itself changes nothing.
        const int32_t f2 = std::min(std::max(y, y_zero), cv.cy2);
        if (x >= cv.cx1 && x <= cv.cx2)
            for (int32_t yy = f1; yy <= f2; ++yy) {
                // No null check is needed: x and yy are already limited to the clip.
                uint16_t *p = at(x, yy);
                *p = eq_blend(*p, color, alpha);
            }
        x_prev = x;
        y_prev = y;
    }
}

// The margins m are left, top, right and bottom. The longer side shrinks to the shorter and the
// spare space is split, an odd pixel going right or below. Example: 320 x 240 with lw 40, lh 20,
// below 10 and no margins leaves 266 x 220, so the plot becomes 220 square and moves 23 right, to
// x0 = 67.
graph_plot graph_square_plot(int32_t w, int32_t h, int32_t lw, int32_t lh, int32_t below,
                             const int32_t m[4]) {
    graph_plot p;
    p.x0 = m[0] + lw + 4;
    p.y0 = m[1] + lh / 2;
    p.width = w - lh / 2 - m[2] - p.x0;
    p.height = h - below - m[3] - p.y0;
    if (p.width < p.height) {
        p.height = p.width;
        const int32_t s = h - (m[3] + below + p.width + p.y0);
        p.off_top = s / 2;
        p.off_bottom = s - s / 2;
        p.y0 += p.off_top;
    } else if (p.height < p.width) {
        p.width = p.height;
        const int32_t s = w - (p.x0 + p.height + lh / 2 + m[2]);
        p.off_left = s / 2;
        p.off_right = s - s / 2;
        p.x0 += p.off_left;
    }
    return p;
}

// The first and last tick define the range, so they land on 0 and size. With -60 to 0 on 220
// pixels, -50 gets 37.
void graph_tick_positions(eq_tick *t, int32_t count, int32_t size) {
    if (count <= 0) return;
    const double mn = t[0].value, mx = t[count - 1].value;
    for (int32_t k = 0; k < count; ++k)
        t[k].position = round_i32(safe_div(size * (t[k].value - mn), mx - mn));
    if (count > 1) t[count - 1].position = t[0].position + size;
}

// Below the knee the curve follows the line where output equals input; above it, the rise is
// divided by the ratio. With ratio 4, 80 pixels to the right of the knee climb 20 on a square plot
// with equal axes.
dyn_points dyn_curve_points(const graph_plot &p, double x_min, double x_max, double y_min, double y_max,
                            double v_first, double v_last, double threshold, double ratio) {
    auto X = [&](double v) { return safe_div((v - x_min) * p.width, x_max - x_min); };
    auto Y = [&](double v) { return safe_div((v - y_min) * p.height, y_max - y_min); };
    // The pixel line on which output equals input.
    auto L = [&](double x) { return Y(-10) + safe_div((x - X(-10)) * (Y(0) - Y(-10)), X(0) - X(-10)); };
    // A ratio below 1 is an expander and still a line; zero, negative or NaN would divide by nothing.
    const double r = ratio > 0.0 && std::isfinite(ratio) ? ratio : 1.0;
    const int32_t bottom = p.y0 + p.height;
    dyn_points d;
    d.start = {p.x0 + round_i32(X(v_first)), bottom - round_i32(L(X(v_first)))};
    d.knee = {p.x0 + round_i32(X(threshold)), bottom - round_i32(L(X(threshold)))};
    d.end = {p.x0 + round_i32(X(v_last)),
             bottom - round_i32(L(X(threshold)) + (X(v_last) - X(threshold)) / r)};
    return d;
}

// Each later corner starts from the truncated pixel of the one before, converted back by T, which
// matches how GateGraph measures a drag. With x from 0 to 5000 on 250 pixels, attack 80, hold 1000
// and release 1500 put the corners 40, 90 and 165 right of x0. Corners may lie beyond the plot.
gate_corners gate_graph_corners(const graph_plot &p, double x_min, double x_max, double y_min, double y_max,
                                double threshold, double attack, double hold, double release) {
    const double xs = x_max - x_min;
    auto T = [&](int32_t px) { return x_min + safe_div((px - p.x0) * xs, p.width); };
    const int32_t bottom = p.y0 + p.height;
    gate_corners g;
    g.start = {p.x0, bottom};
    g.attack = {p.x0 + trunc_i32(safe_div(p.width * (10.0 * attack - x_min), xs)),
                bottom - trunc_i32(safe_div(p.height * (threshold - y_min), y_max - y_min))};
    g.hold = {p.x0 + trunc_i32(safe_div(T(g.attack.x) + hold - x_min, xs) * p.width), g.attack.y};
    g.release = {p.x0 + trunc_i32(safe_div(T(g.hold.x) + release - x_min, xs) * p.width), bottom};
    return g;
}
