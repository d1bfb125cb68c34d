#pragma once
// The arithmetic of the EQ graph, the dynamics curve and the gate graph, without Qt: biquad
// responses per plot column, axis tick positions, curve rows and corners, the info text, and the
// per-pixel curve rasteriser of the EQ graph (it writes an RGB565 buffer). The widgets call these;
// tests and benchmarks can call them directly.
#include <cstdint>
#include <string>
#include <vector>

// ---- axis ticks (24 bytes, as callers pass them) ----
struct eq_tick {
    double value;     // Hz on a frequency axis, dB on a level axis, x units on the gate's time axis
    char label[8];    // NUL-terminated, empty: no text
    int32_t position; // pixels, computed by the widget
    int32_t reserved;
};
static_assert(sizeof(eq_tick) == 24, "eq_tick is a 24-byte record");

// ---- EQ graph ----
constexpr int32_t EQ_SAMPLE_RATE = 48000;
constexpr double EQ_TWO_PI = 6.2831854820251465;   // 2 pi as the mixer's single-precision constant
constexpr double EQ_LN_F_MAX = 10.085809109330082; // ln 24000
constexpr double EQ_LN_F_MIN = 2.6390573296152584; // ln 14
// The mixer switches a low cut off at 19.6 Hz and a high cut at 20001 Hz (single-precision values).
constexpr double EQ_LOW_CUT_OFF = 19.600000381469727;
constexpr double EQ_HIGH_CUT_OFF = 20001.0;
constexpr double EQ_FREQ_MIN = 19.700000762939453;
constexpr double EQ_FREQ_MAX = 20000.0;

enum : int32_t { EQ_BAND_LOW_CUT = 0, EQ_BAND_HIGH_CUT = 1, EQ_BAND_PEAK = 2 };

// One plot column: its frequency and the sine and cosine of its angular frequency.
struct eq_column {
    double freq;
    double sin_w;
    double cos_w;
};

// f_j = exp(ln 14 + (j / width) (ln 24000 - ln 14)) for j = 0 .. width - 1; empty for width <= 0.
void eq_columns_build(std::vector<eq_column> *cols, int32_t plot_width);

// Hundredths of a dB from a level in dB: NaN gives 0, then clamped to +-32767 and rounded.
int16_t eq_centi_db(double db);

// Response of a peaking band per column, hundredths of a dB. A Q that is not positive gives a flat line.
void eq_peak_response(const eq_column *cols, int32_t n, double freq, double gain, double q, int16_t *out);
// Response of a low cut (kind 0) or a high cut (kind 1) with a shape code, hundredths of a dB.
// Off positions and shape codes without a defined cascade give a flat line.
void eq_cut_response(const eq_column *cols, int32_t n, int32_t kind, double freq, int32_t shape,
                     int16_t *out);

// The biquad sections of a shape code: number of first-order sections, second-order Qs, low-pass
// or high-pass. False for codes without a cascade (flat).
struct eq_cut_cascade {
    int32_t first_order = 0;
    int32_t second_order = 0;
    double q[4] = {0, 0, 0, 0};
    bool low_pass = false;
};
bool eq_shape_cascade(int32_t shape, eq_cut_cascade *out);

// Pixel column of a frequency and row of a level (upward from the plot bottom).
int32_t eq_column_of(double freq, int32_t plot_width);
int32_t eq_row_of(double db, double y_min, double y_max, int32_t plot_height);
// Row of a response in hundredths of a dB, clamped to the int16 range.
int16_t eq_row_of_centi(int32_t centi, double y_min, double y_max, int32_t plot_height);

// Tick positions: the first one pixel before its place, the last one pixel after the plot's end.
void eq_x_tick_positions(eq_tick *ticks, int32_t count, int32_t plot_width);
void eq_y_tick_positions(eq_tick *ticks, int32_t count, int32_t plot_height, double y_min, double y_max);

// The text of the info box during a drag ("F:1.5k", "OFF", with G: and Q: lines for a peaking band).
std::string eq_info_text(int32_t kind, double freq, double gain, double q);

// The library's blend of the RGB565 fill: alpha 0..32 on the 0x07E0F81F spread form.
uint16_t eq_blend(uint16_t old_px, uint16_t color, uint32_t alpha32);

// An RGB565 buffer and the part of it that may be written. ox, oy: the object-local coordinates of
// px[0]; the clip is object-local and inclusive.
struct eq_canvas {
    uint16_t *px = nullptr;
    int32_t stride = 0; // pixels per row
    int32_t ox = 0, oy = 0;
    int32_t cx1 = 0, cy1 = 0, cx2 = -1, cy2 = -1;
};
// Rasterises a curve of rows (upward from the plot bottom) column by column: steps between
// neighbouring columns split between the two, then every pixel from the curve to the 0 dB row
// blended at alpha (opa + 4) >> 3.
void eq_draw_curve(const eq_canvas &canvas, const int16_t *rows, int32_t count, int32_t x0, int32_t y0,
                   int32_t plot_height, int32_t zero_row, uint16_t color, uint8_t opa);

// ---- dynamics curve and gate graph ----
struct graph_point {
    int32_t x = 0, y = 0;
    bool operator==(const graph_point &) const = default;
};

// The square plot of the dynamics widgets: below is the space kept under the plot for the x labels.
struct graph_plot {
    int32_t x0 = 0, y0 = 0, width = 0, height = 0;
    int32_t off_left = 0, off_top = 0, off_right = 0, off_bottom = 0;
};
graph_plot graph_square_plot(int32_t w, int32_t h, int32_t label_w, int32_t label_h, int32_t below,
                             const int32_t margins[4]);
// round(size (v - min) / (max - min)) for all but the last tick, the last at the first plus size.
void graph_tick_positions(eq_tick *ticks, int32_t count, int32_t size);

// Start, knee and end point of a compressor's transfer curve (object-local).
struct dyn_points {
    graph_point start, knee, end;
};
dyn_points dyn_curve_points(const graph_plot &plot, double x_min, double x_max, double y_min, double y_max,
                            double v_first, double v_last, double threshold, double ratio);

// Corners of the gate envelope (object-local).
struct gate_corners {
    graph_point start, attack, hold, release;
};
gate_corners gate_graph_corners(const graph_plot &plot, double x_min, double x_max, double y_min,
                                double y_max, double threshold, double attack, double hold, double release);
