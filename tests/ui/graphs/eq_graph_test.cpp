// The EQ graph as a widget: layout, the coalesced recalculation, the pixels of its plot, handle
// drags on the fake clock, and bad input.
#include "graphs_fixture.h"

#include "widgets/eq_graph.h"

#include <cmath>
#include <vector>

using namespace lvq;
using graphs_test::GraphsTest;
using graphs_test::px565;

namespace {

// Runs each test on one live graph with the default axes and keeps a record of every report the
// change callback makes.
struct EqGraphTest : GraphsTest {
    Obj *obj = nullptr;
    EqGraph *g = nullptr;
    // Frequency and gain are copied at the time of the call, because the band behind the pointer
    // keeps changing during a drag.
    struct Change {
        eq_band *band;
        double freq, gain;
    };
    std::vector<Change> changes;

    // The void pointer carries the fixture, as registered in SetUp.
    static void on_change(Obj *, eq_band *band, void *ud) {
        auto *t = static_cast<EqGraphTest *>(ud);
        t->changes.push_back({band, band->frequency, band->gain});
    }

    void SetUp() override {
        GraphsTest::SetUp();
        // Null tables with a count of 0 select the built-in axes, which the row and column numbers
        // in the tests below rely on.
        obj = eq_graph_create(scr, nullptr, 0, nullptr, 0);
        g = dynamic_cast<EqGraph *>(obj);
        // as the input page sets it up: the built-in 14 px font (line height 16)
        obj_set_style_text_font(obj, font_default(), LV_PART_MAIN);
        obj_set_pos(obj, 100, 80);
        eq_graph_set_change_cb(obj, on_change, this);
        pass();
    }

    // Display point of a band's handle centre.
    QPoint handle(const eq_band *b) const { return display_point(obj, g->handle_center(b)); }
    // Display point whose drag column is c and whose row is r (upward from the plot bottom).
    QPoint drag_point(int32_t c, int32_t r) const {
        // Column c lies one pixel left of its drawn position for a drag, hence the - 1. Rows count
        // upward while screen y grows downward: with a plot height of 112, row 84 is 28 px below
        // the plot's top.
        return {obj->coords().x1 + g->x0 + c - 1, obj->coords().y1 + g->y0 + g->plot_h - r};
    }
};

TEST_F(EqGraphTest, creation_gives_the_default_axes_a_black_304_by_140_box_and_the_main_red_curve) {
    EXPECT_EQ(obj_get_width(obj), 304);
    EXPECT_EQ(obj_get_height(obj), 140);
    EXPECT_EQ(g->x_ticks.size(), 30u);
    EXPECT_EQ(g->y_ticks.size(), 9u);
    EXPECT_EQ(g->y_min, -12);
    EXPECT_EQ(g->y_max, 12);
    // 102 of 255 is an opacity of 40 %, the value behind the blend expected in the fill test.
    EXPECT_EQ(g->fill_opa, 102);
    EXPECT_EQ(g->curve_color, palette_main(LV_PALETTE_RED));
    EXPECT_EQ(obj->get_style_bg_color(), 0x0000);
    EXPECT_EQ(obj->get_style_radius(), 3);
    EXPECT_EQ(eq_graph_band_count(obj), 0);
    EXPECT_EQ(eq_graph_get_low_cut(obj), nullptr);
}

TEST_F(EqGraphTest, the_plot_is_laid_out_from_the_size_of_888_in_the_font) {
    Point sz;
    txt_get_size(&sz, "888", font_default(), 0, 0, LV_COORD_MAX, LV_TEXT_FLAG_NONE);
    EXPECT_EQ(g->label_h, 16);
    EXPECT_EQ(g->label_w, sz.x);
    EXPECT_EQ(g->x0, 2 + sz.x + 4);
    EXPECT_EQ(g->y0, 2 + 8);
    EXPECT_EQ(g->plot_w, 304 - 8 - 2 - g->x0);
    EXPECT_EQ(g->plot_h, 140 - 10 - 16 - 2);
    // The height is 140 - 10 - 16 - 2 = 112. The scale runs evenly from -12 to +12 dB, so 0 dB
    // lies at half of it.
    EXPECT_EQ(g->zero_row, 56);
    // There is one entry per pixel column, so an index into columns, sum_curve or a band's
    // response is always a plot column.
    EXPECT_EQ(static_cast<int32_t>(g->columns.size()), g->plot_w);
    EXPECT_EQ(static_cast<int32_t>(g->sum_curve.size()), g->plot_w);
}

TEST_F(EqGraphTest, the_default_ticks_sit_on_their_columns_and_rows) {
    const int32_t pw = g->plot_w;
    // The axis is logarithmic from 14 Hz to 24 kHz and the result is truncated. On a plot 264 px
    // wide, 1 kHz gives 264 * 0.5732 = 151.3, so column 151.
    auto col = [&](double f) { return static_cast<int32_t>(pw * std::log(f / 14) / std::log(24000.0 / 14)); };
    // The first tick is moved from 0 to -1 and the last lies at the plot width, so both frame
    // lines fall just outside the curve's columns.
    EXPECT_EQ(g->x_ticks[0].position, -1);
    EXPECT_EQ(g->x_ticks[1].position, col(20));
    EXPECT_EQ(g->x_ticks[9].position, col(100));
    EXPECT_EQ(g->x_ticks[18].position, col(1000));
    EXPECT_EQ(g->x_ticks[28].position, col(20000));
    EXPECT_EQ(g->x_ticks[29].position, pw);
    // Nine ticks over 112 rows are 14 apart. Only the first differs, at -1 instead of 0, for the
    // frame line.
    const int32_t expected_y[9] = {-1, 14, 28, 42, 56, 70, 84, 98, 112};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(g->y_ticks[static_cast<size_t>(k)].position, expected_y[k]) << k;
}

TEST_F(EqGraphTest, the_grid_frame_is_solid_and_the_inner_lines_dashed_in_display_phase) {
    const QImage img = eq_graph_render_plot(obj);
    // The picture is two pixels larger than the plot each way, one for the frame line on each
    // side.
    ASSERT_EQ(img.width(), g->plot_w + 2);
    ASSERT_EQ(img.height(), g->plot_h + 2);
    // picture (0, 0) is object (x0 - 1, y0 - 1); the first y tick is the top row
    for (int x = 0; x < img.width(); ++x) {
        EXPECT_EQ(px565(img, x, 0), 0x738E) << x;
        EXPECT_EQ(px565(img, x, img.height() - 1), 0x738E) << x;
    }
    for (int y = 1; y <= g->plot_h; ++y) {
        EXPECT_EQ(px565(img, 0, y), 0x738E) << y;
        EXPECT_EQ(px565(img, img.width() - 1, y), 0x738E) << y;
    }
    // the vertical dashed line of 1 kHz: rows whose Display y mod 9 is 1..4
    const int x = g->x_ticks[18].position + 1;
    // The dash pattern is tied to Display coordinates, so the picture's offset on the Display has
    // to be added before taking the remainder.
    const int oy = obj->coords().y1 + g->y0 - 1;
    for (int y = 1; y <= 20; ++y) {
        if (y == g->y_ticks[1].position + 1) continue; // the -9 dB line crosses here
        const int m = (oy + y) % 9;
        // a dash starts on the line's first row also when that row falls on a period boundary
        const bool on = (m >= 1 && m <= 4) || (y == 1 && m == 0);
        EXPECT_EQ(px565(img, x, y), on ? 0x4A49 : 0x0000) << y;
    }
    // the horizontal dashed line of -6 dB (drawn at the position of the -6 tick, downward from y0)
    const int row = g->y_ticks[2].position + 1;
    const int ox = obj->coords().x1 + g->x0 - 1;
    for (int xx = 2; xx <= 30; ++xx) {
        bool crossing = false;
        // Where a vertical line crosses, its own dash may light a pixel that this line leaves
        // dark, so those columns are skipped.
        for (const eq_tick &t : g->x_ticks)
            crossing = crossing || xx == t.position + 1;
        if (crossing) continue;
        const int m = (ox + xx) % 9;
        // Horizontal dashes light remainders 0 to 4, five pixels, while vertical ones light only 1
        // to 4. The two directions need separate expectations.
        EXPECT_EQ(px565(img, xx, row), m <= 4 ? 0x4A49 : 0x0000) << xx;
    }
}

TEST_F(EqGraphTest, the_plot_picture_starts_from_the_graphs_background_colour) {
    obj_set_style_bg_color(obj, 0x2966, LV_PART_MAIN); // as the input page sets it
    const QImage img = eq_graph_render_plot(obj);
    EXPECT_EQ(px565(img, 5, 5), 0x2966);
    const QImage shot = ui_test_screenshot();
    // The same pixel as (5, 5) in the picture: the picture starts at x0 - 1, y0 - 1, so both
    // offsets become + 4.
    EXPECT_EQ(px565(shot, obj->coords().x1 + g->x0 + 4, obj->coords().y1 + g->y0 + 4), 0x2966);
    EXPECT_EQ(px565(shot, obj->coords().x1 + g->x0 - 1, obj->coords().y1 + g->y0 + 4), 0x738E);
}

TEST_F(EqGraphTest, without_filters_the_curve_is_a_line_on_the_zero_row) {
    const QImage img = eq_graph_render_plot(obj);
    // 112 - 56 + 1 = 57. The dashed 0 dB grid line has the same row, so the curve has to be
    // painted over it.
    const int y = g->plot_h - g->zero_row + 1; // picture row of the 0 dB row
    const color_t red = g->curve_color;
    for (int i : {3, 40, 100, g->plot_w - 1}) {
        EXPECT_EQ(px565(img, i + 1, y), red) << i;
        // The rows above and below must not be red: the line is one pixel thick and has no fill
        // when it lies on the zero row.
        EXPECT_NE(px565(img, i + 1, y - 1), red) << i;
        EXPECT_NE(px565(img, i + 1, y + 1), red) << i;
    }
}

TEST_F(EqGraphTest, a_boosting_band_fills_its_columns_down_to_the_zero_row_with_the_blend) {
    eq_graph_add_band(obj, 1000, 12, 1);
    // Adding a band only marks it for recalculation. 120 ms is enough for one pass of the 100 ms
    // cycle, after which the response can be read.
    ui_test_advance(120);
    const eq_band *b = eq_graph_get_band(obj, 0);
    ASSERT_EQ(b->dirty, 0);
    // a column just beside 1 kHz, off its grid line
    const int32_t c = eq_column_of(1000, g->plot_w) + 2;
    const int32_t row = g->sum_curve[static_cast<size_t>(c)];
    // Responses hold hundredths of a dB. +12 dB would be row 112, and the column two pixels off
    // the centre may lie slightly lower.
    EXPECT_EQ(row, eq_row_of_centi(b->response[static_cast<size_t>(c)], -12, 12, g->plot_h));
    EXPECT_NEAR(row, 110, 2); // about +12 dB at the top of the plot
    const QImage img = eq_graph_render_plot(obj);
    const int px = c + 1;
    const int y_curve = g->plot_h - row + 1, y_zero = g->plot_h - g->zero_row + 1;
    EXPECT_EQ(px565(img, px, y_curve), g->curve_color);
    // red 0xF206 over black at alpha 13 (opacity 102), grid lines aside
    const color_t blended = (12 << 11) | (6 << 5) | 2;
    int checked = 0;
    // The curve pixel itself is opaque and left out, while the zero row belongs to the fill.
    for (int y = y_curve + 1; y <= y_zero; ++y) {
        if (px565(img, px, y) == eq_blend(0x4A49, 0xF206, 13)) continue; // a dashed grid pixel
        EXPECT_EQ(px565(img, px, y), blended) << y;
        ++checked;
    }
    // Guards against a loop that skipped every pixel as grid and so checked nothing.
    EXPECT_GT(checked, 20);
    EXPECT_EQ(px565(img, px, y_zero + 2), 0x0000);
    // the same pixels reach the screen (away from the handle)
    const QImage shot = ui_test_screenshot();
    // 30 columns to the side is clear of the handle, whose radius is the label height of 16, yet
    // the curve is still above 0 dB there and has a fill to sample.
    const size_t far = static_cast<size_t>(c + 30);
    const int32_t far_row = g->sum_curve[far];
    const int sx = obj->coords().x1 + g->x0 + static_cast<int>(far);
    EXPECT_EQ(px565(shot, sx, obj->coords().y1 + g->y0 + g->plot_h - far_row), g->curve_color);
    EXPECT_EQ(px565(shot, sx, obj->coords().y1 + g->y0 + g->plot_h - far_row + 3), blended);
}

TEST_F(EqGraphTest, the_sum_curve_adds_cuts_and_bands_per_column) {
    eq_graph_add_low_cut(obj, 100, 8);
    eq_graph_add_high_cut(obj, 5000, 21);
    eq_graph_add_band(obj, 1000, -6, 2);
    eq_graph_add_band(obj, 300, 4, 0.7);
    ui_test_advance(120);
    // The first and last column are included because a wrong loop limit would show there first.
    for (size_t j : {size_t{0}, size_t{50}, size_t{120}, g->columns.size() - 1}) {
        // The hundredths of a dB are summed and converted to a row once. Rows cannot be added,
        // since each one already contains the offset of the -12 dB bottom.
        const int32_t s = g->low_cut->response[j] + g->high_cut->response[j] + g->bands[0]->response[j] +
                          g->bands[1]->response[j];
        EXPECT_EQ(g->sum_curve[j], eq_row_of_centi(s, -12, 12, g->plot_h)) << j;
    }
}

TEST_F(EqGraphTest, setters_between_two_passes_cost_one_recalculation_and_a_drag_at_most_one_per_100_ms) {
    eq_graph_add_band(obj, 1000, 0, 1);
    // Lets the recalculation for the new band finish, so that it is not counted in base.
    ui_test_advance(300);
    const uint32_t base = g->recalc_count;
    eq_band *b = eq_graph_get_band(obj, 0);
    eq_band_set_freq(b, 2000);
    eq_band_set_gain(b, 3);
    eq_band_set_q(b, 2);
    // A setter only marks the band and the graph. The timer does the work later, which is why
    // three setters in a row cost one pass.
    EXPECT_EQ(b->dirty, 1);
    EXPECT_EQ(g->dirty, 1);
    ui_test_advance(300);
    EXPECT_EQ(g->recalc_count, base + 1);
    EXPECT_EQ(b->dirty, 0);
    EXPECT_EQ(g->dirty, 0);
    // a stream of changes every 30 ms for one second
    for (int i = 0; i < 33; ++i) {
        // The sign alternates so that every call really changes the value. A repeated value would
        // be ignored and would not test the limit.
        eq_band_set_gain(b, (i % 2) ? 5.0 : -5.0);
        ui_test_advance(30);
    }
    // 33 steps of 30 ms are 990 ms, so about ten passes are expected, with one either way for the
    // phase of the timer. The - 1 removes the pass counted before the stream.
    const uint32_t during = g->recalc_count - base - 1;
    EXPECT_GE(during, 9u);
    EXPECT_LE(during, 11u);
    ui_test_advance(500);
    // At most one more pass may follow, for the last change of the stream.
    EXPECT_LE(g->recalc_count - base - 1, 12u);
    const uint32_t idle = g->recalc_count;
    ui_test_advance(500);
    // The timer keeps running, but without a dirty mark it must not recalculate.
    EXPECT_EQ(g->recalc_count, idle);
}

TEST_F(EqGraphTest, a_setter_that_keeps_the_hundredths_does_nothing) {
    eq_graph_add_band(obj, 1000, 2, 1);
    ui_test_advance(200);
    const uint32_t base = g->recalc_count;
    eq_band *b = eq_graph_get_band(obj, 0);
    eq_band_set_freq(b, 1000.004);
    eq_band_set_gain(b, 2.001);
    // 1.0049 is 100.49 hundredths, which is still 100, so Q counts as unchanged.
    eq_band_set_q(b, 1.0049);
    EXPECT_EQ(b->dirty, 0);
    // An ignored value is not stored either: the old 1000 remains, not 1000.004.
    EXPECT_EQ(eq_band_get_freq(b), 1000);
    ui_test_advance(200);
    EXPECT_EQ(g->recalc_count, base);
}

TEST_F(EqGraphTest, a_resize_recomputes_the_ticks_and_every_curve_at_once) {
    eq_graph_add_band(obj, 1000, 6, 1);
    ui_test_advance(120);
    const int32_t old_w = g->plot_w;
    obj_set_size(obj, 600, 240);
    // Only the layout pass runs and the clock is not advanced, so the curves have to be rebuilt by
    // the layout itself. Otherwise arrays of the old width would be read with the new one.
    pass();
    EXPECT_EQ(g->plot_w, 600 - 8 - 2 - g->x0);
    EXPECT_NE(g->plot_w, old_w);
    EXPECT_EQ(g->plot_h, 240 - 10 - 16 - 2);
    EXPECT_EQ(g->x_ticks.back().position, g->plot_w);
    EXPECT_EQ(g->y_ticks.back().position, g->plot_h);
    EXPECT_EQ(static_cast<int32_t>(g->sum_curve.size()), g->plot_w);
    EXPECT_EQ(static_cast<int32_t>(g->bands[0]->response.size()), g->plot_w);
    const int32_t c = eq_column_of(1000, g->plot_w);
    // The new height is 240 - 10 - 16 - 2 = 212, and +6 dB is three quarters of the scale, so row
    // 159.
    EXPECT_NEAR(g->sum_curve[static_cast<size_t>(c)], eq_row_of(6, -12, 12, g->plot_h), 1);
}

// Bands and cuts share one id counter, and a refused cut uses up no id: after 1 and 2 the high cut
// still gets 3. The band count leaves the cuts out.
TEST_F(EqGraphTest, a_second_low_or_high_cut_is_refused_and_ids_count_up_from_one) {
    EXPECT_EQ(eq_graph_add_band(obj, 100, 0, 1), 1);
    EXPECT_EQ(eq_graph_add_low_cut(obj, 23, 8), 2);
    EXPECT_EQ(eq_graph_add_low_cut(obj, 50, 8), -1);
    EXPECT_EQ(eq_graph_add_high_cut(obj, 16000, 9), 3);
    EXPECT_EQ(eq_graph_add_high_cut(obj, 8000, 9), -1);
    EXPECT_EQ(eq_graph_get_low_cut(obj)->frequency, 23);
    EXPECT_EQ(eq_graph_get_high_cut(obj)->frequency, 16000);
    EXPECT_EQ(eq_graph_add_band(obj, 200, 0, 1), 4);
    EXPECT_EQ(eq_graph_band_count(obj), 2);
}

TEST_F(EqGraphTest, out_of_range_band_indexes_and_foreign_objects_give_null_and_change_nothing) {
    eq_graph_add_band(obj, 100, 0, 1);
    EXPECT_EQ(eq_graph_get_band(obj, 1), nullptr);
    EXPECT_EQ(eq_graph_get_band(obj, -1), nullptr);
    // The largest index shows that the range check does not overflow.
    EXPECT_EQ(eq_graph_get_band(obj, INT32_MAX), nullptr);
    // A plain object is a valid object of the wrong class, so a null check alone would not catch
    // it. Adding then returns -1, and the getters return null or an empty picture.
    Obj *plain = obj_create(scr);
    EXPECT_EQ(eq_graph_add_band(plain, 100, 0, 1), -1);
    EXPECT_EQ(eq_graph_add_low_cut(plain, 100, 8), -1);
    EXPECT_EQ(eq_graph_get_band(plain, 0), nullptr);
    EXPECT_EQ(eq_graph_band_count(nullptr), 0);
    EXPECT_TRUE(eq_graph_render_plot(plain).isNull());
    // Pages can pass on the result of a failed lookup, so the band functions have to accept null.
    eq_band_set_freq(nullptr, 100);
    eq_band_set_gain(nullptr, 1);
    eq_band_set_q(nullptr, 1);
    eq_band_set_shape(nullptr, 8);
    EXPECT_EQ(eq_band_get_freq(nullptr), 0);
    eq_graph_set_curve_color(plain, 0x1234);
}

TEST_F(EqGraphTest, values_that_are_not_numbers_or_far_out_of_range_draw_without_harm) {
    eq_graph_add_band(obj, NAN, INFINITY, 0);
    // A negative frequency has no logarithm, so without a guard its column would be NaN, which
    // must not be converted to an integer or used as an index.
    eq_graph_add_band(obj, -50, 1e12, -3);
    eq_graph_add_low_cut(obj, 1e9, 33);
    eq_graph_add_high_cut(obj, -1, 8);
    ui_test_advance(120);
    for (size_t j = 0; j < g->sum_curve.size(); ++j)
        ASSERT_GE(g->sum_curve[j], INT16_MIN);
    ui_test_screenshot();
    // A click also makes the graph compare the finger with handles whose positions come from these
    // values.
    ui_test_click(drag_point(10, 10));
}

TEST_F(EqGraphTest, dragging_a_band_moves_it_to_the_column_and_row_under_the_finger_and_reports_it) {
    eq_graph_add_band(obj, 1000, 0, 1);
    ui_test_advance(120);
    eq_band *b = eq_graph_get_band(obj, 0);
    drag(handle(b), drag_point(40, 84));
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().band, b);
    // The band takes the frequency stored for the column, so an exact comparison is valid. The
    // gain is computed from the row: -12 + 24 * 84 / 112 = 6 dB.
    EXPECT_EQ(b->frequency, g->columns[40].freq);
    EXPECT_DOUBLE_EQ(b->gain, -12 + 24.0 * 84 / g->plot_h);
    EXPECT_EQ(changes.back().freq, b->frequency);
    // The drag includes the release, which has to drop the selection.
    EXPECT_EQ(g->selected, nullptr);
    EXPECT_EQ(g->pressed, 0);
}

TEST_F(EqGraphTest, a_band_is_held_between_19_7_hz_and_20_khz_and_its_gain_inside_the_plot) {
    eq_graph_add_band(obj, 1000, 0, 1);
    ui_test_advance(120);
    eq_band *b = eq_graph_get_band(obj, 0);
    drag(handle(b), QPoint(obj->coords().x1 - 50, obj->coords().y1 - 50));
    // This is 19.7 as a float widened to double, so the limit is held in single precision and a
    // comparison with the double 19.7 would fail.
    EXPECT_EQ(b->frequency, 19.700000762939453);
    // The highest row a drag reaches is plot_h - 1, so the gain stops at about 11.79 dB and never
    // reaches 12. At the bottom row 0 gives exactly -12.
    EXPECT_DOUBLE_EQ(b->gain, -12 + 24.0 * (g->plot_h - 1) / g->plot_h);
    drag(handle(b), QPoint(obj->coords().x2 + 50, obj->coords().y2 + 50));
    EXPECT_EQ(b->frequency, 20000);
    EXPECT_EQ(b->gain, -12);
}

TEST_F(EqGraphTest, dragging_the_low_cut_to_the_far_left_switches_it_off_and_the_high_cut_far_right) {
    eq_graph_add_low_cut(obj, 100, 8);
    eq_graph_add_high_cut(obj, 5000, 9);
    ui_test_advance(120);
    eq_band *lc = eq_graph_get_low_cut(obj), *hc = eq_graph_get_high_cut(obj);
    // the cut handles sit on the 0 dB row
    EXPECT_EQ(g->handle_center(lc).y, g->y0 + g->plot_h - g->zero_row);
    drag(handle(lc), QPoint(obj->coords().x1, handle(lc).y() - 40));
    // Just below the 19.7 Hz limit of the bands, so this value can mark the cut as off without
    // colliding with a band setting. The high cut uses 20001 in the same way above 20000.
    EXPECT_EQ(lc->frequency, 19.600000381469727);
    // The finger also moved 40 px upward, but a cut follows only the horizontal movement and keeps
    // its gain of 0.
    EXPECT_EQ(lc->gain, 0);
    EXPECT_EQ(eq_info_text(lc->kind, lc->frequency, lc->gain, lc->q), "OFF");
    drag(handle(hc), QPoint(obj->coords().x2 + 30, handle(hc).y() + 30));
    EXPECT_EQ(hc->frequency, 20001);
    EXPECT_EQ(hc->gain, 0);
    EXPECT_EQ(eq_info_text(hc->kind, hc->frequency, hc->gain, hc->q), "F:20.0k");
    // The responses are stale until the next timer pass. After it, a switched-off cut has to add
    // nothing in any column.
    ui_test_advance(120);
    for (int16_t v : lc->response)
        ASSERT_EQ(v, 0);
    for (int16_t v : hc->response)
        ASSERT_EQ(v, 0);
}

TEST_F(EqGraphTest, a_press_that_does_not_change_the_hundredths_reports_nothing) {
    // put the band exactly where a press would put it: column c, the 0 dB row
    const int32_t c = 60;
    // The column's own frequency and the 0 dB row, -12 + 24 * 56 / 112 = 0, are exactly what the
    // press computes, so no hundredth changes.
    eq_graph_add_band(obj, g->columns[c].freq, 0, 1);
    ui_test_advance(120);
    const QPoint p = drag_point(c, g->zero_row);
    ui_test_press(p);
    ui_test_advance(40);
    // Shows that the press did hit the handle, so the empty list at the end is not due to a miss.
    EXPECT_NE(g->selected, nullptr);
    EXPECT_EQ(g->pressed, 1);
    ui_test_move(p);
    ui_test_advance(100);
    ui_test_release(p);
    ui_test_advance(40);
    EXPECT_TRUE(changes.empty());
}

TEST_F(EqGraphTest, setters_from_the_page_never_call_the_change_callback) {
    eq_graph_add_band(obj, 1000, 0, 1);
    eq_graph_add_low_cut(obj, 23, 8);
    eq_band_set_freq(eq_graph_get_band(obj, 0), 500);
    eq_band_set_gain(eq_graph_get_band(obj, 0), 3);
    eq_band_set_shape(eq_graph_get_low_cut(obj), 24);
    // Long enough for several timer passes, so a report sent from the recalculation would be
    // caught as well.
    ui_test_advance(300);
    EXPECT_TRUE(changes.empty());
}

TEST_F(EqGraphTest, the_first_handle_in_the_order_low_cut_high_cut_bands_takes_the_press) {
    eq_graph_add_band(obj, 1000, 0, 1);
    // Same frequency and both at 0 dB, so the handles cover each other. The band was added first,
    // which shows that the kind decides and not the order of creation.
    eq_graph_add_low_cut(obj, 1000, 8);
    ui_test_advance(120);
    ui_test_press(handle(eq_graph_get_band(obj, 0)));
    ui_test_advance(40);
    EXPECT_EQ(g->selected, eq_graph_get_low_cut(obj));
    ui_test_release(handle(eq_graph_get_band(obj, 0)));
    ui_test_advance(40);
    // a press beside every handle selects nothing
    ui_test_press(drag_point(g->plot_w - 5, 5));
    ui_test_advance(40);
    EXPECT_EQ(g->selected, nullptr);
    EXPECT_EQ(g->pressed, 0);
    ui_test_release(drag_point(g->plot_w - 5, 5));
    ui_test_advance(40);
    // A press may or may not report here, but any report has to name the low cut.
    for (const Change &ch : changes)
        EXPECT_EQ(ch.band, eq_graph_get_low_cut(obj));
}

TEST_F(EqGraphTest, the_selected_band_is_drawn_in_green_with_its_own_curve_during_a_drag) {
    eq_graph_add_band(obj, 1000, 0, 1);
    ui_test_advance(120);
    eq_band *b = eq_graph_get_band(obj, 0);
    const QPoint start = handle(b);
    ui_test_press(start);
    ui_test_advance(40);
    ui_test_move(drag_point(100, 100));
    ui_test_advance(200);
    ASSERT_EQ(g->selected, b);
    const QImage shot = ui_test_screenshot();
    const QPoint h = handle(b);
    // the handle: green at opacity 153 over the plot; its centre carries the white "1"
    const color_t edge = px565(shot, h.x() - g->label_h + 3, h.y());
    EXPECT_GT((edge >> 5) & 63, 20) << std::hex << edge;
    // the band's own curve (0x4A49) lies at its row in its column, over the sum curve
    const int32_t c = eq_column_of(b->frequency, g->plot_w) - 30;
    const int32_t row = eq_row_of_centi(b->response[static_cast<size_t>(c)], -12, 12, g->plot_h);
    const QImage img = eq_graph_render_plot(obj);
    // With a single band the sum curve runs through the same pixels in red. Finding 0x4A49 proves
    // that the band's own curve is drawn after it. The picture is taken before the release, while
    // the band is still selected.
    EXPECT_EQ(px565(img, c + 1, g->plot_h - row + 1), 0x4A49);
    ui_test_release(drag_point(100, 100));
    ui_test_advance(40);
    EXPECT_EQ(g->selected, nullptr);
}

TEST_F(EqGraphTest, a_zero_size_graph_has_no_plot_and_ignores_presses) {
    eq_graph_add_band(obj, 1000, 6, 1);
    eq_graph_add_low_cut(obj, 100, 8);
    obj_set_size(obj, 0, 0);
    pass();
    ui_test_advance(120);
    EXPECT_LE(g->plot_w, 0);
    // The curves have one entry per column, so they must be empty here. A size taken unchecked
    // from a negative width would turn into a huge unsigned number.
    EXPECT_TRUE(g->columns.empty());
    EXPECT_TRUE(g->sum_curve.empty());
    EXPECT_TRUE(eq_graph_render_plot(obj).isNull());
    drag(QPoint(100, 80), QPoint(150, 120));
    ui_test_screenshot();
    obj_set_size(obj, 20, 10); // a plot of negative size
    pass();
    ui_test_advance(120);
    drag(QPoint(105, 82), QPoint(150, 120));
    ui_test_screenshot();
    EXPECT_TRUE(changes.empty());
}

TEST_F(EqGraphTest, deleting_the_graph_with_a_recalculation_pending_leaves_no_timer_behind) {
    eq_graph_add_band(obj, 1000, 0, 1);
    ui_test_advance(200);
    eq_band_set_gain(eq_graph_get_band(obj, 0), 6);
    EXPECT_EQ(g->dirty, 1);
    // The graph has one timer for its whole life, and a pending recalculation adds no second one.
    EXPECT_EQ(sched_timer_count(), timers_before + 1);
    obj_del(obj);
    // g dangles after the deletion too, so from here on the test looks only at the timer count.
    obj = nullptr;
    EXPECT_EQ(sched_timer_count(), timers_before);
    // A timer left behind would fire in this time and reach the deleted graph.
    ui_test_advance(300);
}

TEST_F(EqGraphTest, tables_given_by_the_page_are_copied_and_an_empty_one_falls_back_to_the_default) {
    eq_tick y[3] = {{-24, "dB", 0, 0}, {0, "0", 0, 0}, {24, "+24", 0, 0}};
    eq_tick x[2] = {{14, "Hz", 0, 0}, {24000, "24K", 0, 0}};
    Obj *o = eq_graph_create(scr, x, 2, y, 3);
    // Changed after creation but before the layout pass, so a graph that kept the caller's pointer
    // would show 99.
    y[2].value = 99;
    pass();
    EqGraph *e = dynamic_cast<EqGraph *>(o);
    EXPECT_EQ(e->y_max, 24);
    EXPECT_EQ(e->y_ticks[2].value, 24);
    EXPECT_EQ(e->x_ticks.size(), 2u);
    // A valid pointer with a count of 0 and a negative count both have to select the default
    // table, so the pointer alone does not decide.
    Obj *d = eq_graph_create(scr, x, 0, y, -4);
    EqGraph *f = dynamic_cast<EqGraph *>(d);
    EXPECT_EQ(f->x_ticks.size(), 30u);
    EXPECT_EQ(f->y_ticks.size(), 9u);
    // a label without its terminating NUL is cut to seven bytes
    eq_tick bad[2] = {{-6, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, 0, 0}, {6, "", 0, 0}};
    Obj *b = eq_graph_create(scr, nullptr, 0, bad, 2);
    EXPECT_STREQ(dynamic_cast<EqGraph *>(b)->y_ticks[0].label, "ABCDEFG");
    ui_test_screenshot();
}

} // namespace

namespace {

// One placement case: where the band sits, and the directions in which the box has to give way.
struct InfoBoxCase {
    double freq, gain;
    bool moved_left, moved_up;
};

class EqInfoBox : public EqGraphTest, public ::testing::WithParamInterface<InfoBoxCase> {};

TEST_P(EqInfoBox, sits_right_of_the_handle_unless_the_plot_ends_there) {
    const InfoBoxCase p = GetParam();
    eq_graph_add_band(obj, p.freq, p.gain, 1);
    ui_test_advance(120);
    Area box;
    // Without a pressed handle there is no box, and the function reports that by returning false.
    EXPECT_FALSE(g->info_box(&box));
    const QPoint h = handle(eq_graph_get_band(obj, 0));
    ui_test_press(h);
    ui_test_advance(40);
    ASSERT_TRUE(g->info_box(&box));
    // Read after the press, because the press already moves the band to the column and row under
    // the finger.
    const Point c = g->handle_center(eq_graph_get_band(obj, 0));
    const coord_t r = g->label_h; // 16
    // text line of the handle: top c.y - r + (2r + 1 - lh) / 2
    Area expected{c.x + r + r / 2, c.y - r + (2 * r + 1 - r) / 2 + r / 2, 0, 0};
    // Areas include their last pixel, so + 63 gives a width of 64, and 3 * 16 - 1 a height of 48.
    expected.x2 = expected.x1 + 63;
    expected.y2 = expected.y1 + 3 * r - 1;
    // 3 * 16 + 66 = 114 px to the left puts the box at c.x - 90 to c.x - 27, clear of the handle
    // on its other side.
    if (p.moved_left) area_move(&expected, -(3 * r + 66), 0);
    // 49 px up puts the bottom edge at c.y - 2, just above the handle's centre.
    if (p.moved_up) area_move(&expected, 0, -(3 * r + 1));
    EXPECT_EQ(box, expected);
    ui_test_screenshot(); // drawn with its text
    ui_test_release(h);
    ui_test_advance(40);
    EXPECT_FALSE(g->info_box(&box));
}

// Covers all four combinations. Near 15 kHz the 64 px box would pass the right end of the plot,
// and at -11 dB fewer than 5 rows remain below the centre for its 48.
INSTANTIATE_TEST_SUITE_P(Placement, EqInfoBox,
                         ::testing::Values(InfoBoxCase{500, 0, false, false},
                                           InfoBoxCase{15000, 0, true, false},
                                           InfoBoxCase{500, -11, false, true},
                                           InfoBoxCase{15000, -11, true, true}));

} // namespace

namespace {

TEST_F(EqGraphTest, handles_are_clipped_to_the_plot) {
    // 14.2 Hz is so close to the axis start of 14 Hz that it falls into column 0, which leaves the
    // handle's left half outside the plot.
    eq_graph_add_low_cut(obj, 14.2, 8);
    ui_test_advance(120);
    const Point c = g->handle_center(eq_graph_get_low_cut(obj));
    ASSERT_EQ(c.x, g->x0);
    const QImage shot = ui_test_screenshot();
    const int X = obj->coords().x1, Y = obj->coords().y1;
    // The two samples mirror each other, 10 px to either side and 8 px down, about 12.8 px from
    // the centre and so inside the radius of 16. Without clipping both would be red.
    EXPECT_EQ(px565(shot, X + c.x + 10, Y + c.y + 8), 0xF800);
    EXPECT_EQ(px565(shot, X + c.x - 10, Y + c.y + 8), 0x0000);
}

} // namespace
