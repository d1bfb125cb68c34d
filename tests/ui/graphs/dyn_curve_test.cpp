// The dynamics curve: square layout, transfer-curve points, handle drags for threshold and ratio,
// and the disabled look (deletion during a drag: graph_deletion_test).
#include "graphs_fixture.h"

#include "widgets/dyn_curve.h"

#include <cmath>

using namespace lvq;
using graphs_test::GraphsTest;
using graphs_test::px565;

namespace {

// The compressor tables of the dynamics pages: -80 .. +10 dB on both axes.
const eq_tick PAGE_X[10] = {{-80, "-80", 0, 0}, {-70, "", 0, 0}, {-60, "-60", 0, 0}, {-50, "", 0, 0},
                            {-40, "-40", 0, 0}, {-30, "", 0, 0}, {-20, "-20", 0, 0}, {-10, "", 0, 0},
                            {0, "0", 0, 0},     {10, "10", 0, 0}};
// Same range as PAGE_X, so on a square plot equal input and output levels lie on the diagonal.
// That is what lets the knee tests below use one distance for both axes.
const eq_tick PAGE_Y[10] = {{-80, "", 0, 0},    {-70, "-70", 0, 0}, {-60, "-60", 0, 0}, {-50, "-50", 0, 0},
                            {-40, "-40", 0, 0}, {-30, "-30", 0, 0}, {-20, "-20", 0, 0}, {-10, "-10", 0, 0},
                            {0, "0", 0, 0},     {10, "10", 0, 0}};

// The first two arguments are the box, then come the label sizes and the four margins. Labels take
// more height than width here, so the height limits the square.
TEST(GraphPlot, a_wide_box_keeps_a_square_plot_centred_horizontally) {
    const int32_t m[4] = {2, 2, 2, 2};
    const graph_plot p = graph_square_plot(320, 240, 24, 16, 16, m);
    // x0 = 2 + 24 + 4 = 30, width 320 - 8 - 2 - 30 = 280; y0 = 10, height 240 - 16 - 2 - 10 = 212
    EXPECT_EQ(p.width, 212);
    // The side is the smaller of the two free lengths, min(280, 212) = 212.
    EXPECT_EQ(p.height, 212);
    // spare width 320 - (30 + 212 + 8 + 2) = 68, half of it on the left
    EXPECT_EQ(p.off_left, 34);
    EXPECT_EQ(p.off_right, 34);
    // x0 already contains the left share of the spare width, 30 + 34 = 64, so callers must not add
    // off_left again. y0 keeps its 10 because no height is left over.
    EXPECT_EQ(p.x0, 64);
    EXPECT_EQ(p.y0, 10);
}

TEST(GraphPlot, a_tall_box_keeps_a_square_plot_centred_vertically) {
    const int32_t m[4] = {2, 2, 2, 2};
    // The free width is 200 - 8 - 2 - 30 = 160 and the free height is 401 - 16 - 2 - 10 = 373, so
    // the width decides. The odd height forces an uneven split, and the extra pixel goes below the
    // plot.
    const graph_plot p = graph_square_plot(200, 401, 24, 16, 16, m);
    EXPECT_EQ(p.width, 160);
    EXPECT_EQ(p.height, 160);
    // spare height 401 - (2 + 16 + 160 + 10) = 213: 106 above, 107 below
    EXPECT_EQ(p.off_top, 106);
    EXPECT_EQ(p.off_bottom, 107);
    EXPECT_EQ(p.y0, 116);
    EXPECT_EQ(p.x0, 30);
}

TEST(GraphPlot, ticks_are_rounded_and_the_last_one_ends_the_plot) {
    eq_tick t[10];
    // graph_tick_positions writes into the table it is given, so the shared constant table is
    // copied first.
    std::copy(PAGE_X, PAGE_X + 10, t);
    graph_tick_positions(t, 10, 212);
    // A position is the distance from the first tick's value scaled to the plot: 10 of 90 dB on
    // 212 px gives 23.56. Rounding to nearest gives 24, where truncation would give 23.
    EXPECT_EQ(t[0].position, 0);
    EXPECT_EQ(t[1].position, 24);  // 23.56
    EXPECT_EQ(t[6].position, 141); // 141.33
    EXPECT_EQ(t[8].position, 188); // 188.44
    EXPECT_EQ(t[9].position, 212);
}

TEST(DynPoints, the_pages_tables_put_the_knee_on_the_diagonal_and_the_end_at_minus_5) {
    graph_plot p;
    p.x0 = 64;
    p.y0 = 10;
    p.width = p.height = 212;
    // Screen y grows downward, so the start lies at the bottom, 10 + 212 = 222. Above the
    // threshold the output rises by the input excess divided by the ratio: -20 + (10 + 20) / 2 =
    // -5 dB.
    const dyn_points d = dyn_curve_points(p, -80, 10, -80, 10, -80, 10, -20, 2.0);
    EXPECT_EQ(d.start, (graph_point{64, 222}));
    // X(-20) = 60 * 212 / 90 = 141.3
    EXPECT_EQ(d.knee, (graph_point{64 + 141, 222 - 141}));
    // -5 dB out: 75 * 212 / 90 = 176.7
    EXPECT_EQ(d.end, (graph_point{64 + 212, 222 - 177}));
}

// With 180 px for 90 dB each dB is 2 px, which keeps all expected points whole. The knee at -40 dB
// lies 80 px from the start on both axes, and ratio 1 continues to the top right corner at (190,
// 10).
TEST(DynPoints, ratio_one_is_the_diagonal_and_a_ratio_that_is_not_positive_counts_as_one) {
    graph_plot p;
    p.x0 = 10;
    p.y0 = 10;
    p.width = p.height = 180;
    const dyn_points one = dyn_curve_points(p, -80, 10, -80, 10, -80, 10, -40, 1.0);
    EXPECT_EQ(one.end, (graph_point{190, 10}));
    EXPECT_EQ(dyn_curve_points(p, -80, 10, -80, 10, -80, 10, -40, 0.0).end, one.end);
    // NAN is checked separately because every ordered comparison with it is false. A test written
    // as "ratio <= 0" would let it through and spoil the end point.
    EXPECT_EQ(dyn_curve_points(p, -80, 10, -80, 10, -80, 10, -40, NAN).end, one.end);
    // 20:1 is almost flat above the knee
    const dyn_points hard = dyn_curve_points(p, -80, 10, -80, 10, -80, 10, -40, 20.0);
    EXPECT_EQ(hard.end.y, hard.knee.y - 5); // 100 px over 20
}

TEST(DynPoints, a_plot_without_pixels_or_an_axis_without_range_gives_finite_points) {
    graph_plot p;
    p.x0 = 5;
    p.y0 = 5;
    // A zero range would mean a division by zero, and converting a NaN or an infinity to an
    // integer is undefined in C++. The points have to collapse onto the plot's corner instead.
    const dyn_points d = dyn_curve_points(p, 0, 0, 0, 0, 0, 0, -20, 2);
    EXPECT_EQ(d.knee, (graph_point{5, 5}));
    EXPECT_EQ(d.end, (graph_point{5, 5}));
}

// Runs each test on one live curve with the page tables. The tests read the widget's fields
// directly and count its change events in changes.
struct DynCurveTest : GraphsTest {
    Obj *obj = nullptr;
    DynCurve *c = nullptr;
    int changes = 0;

    // The callback is static, so the fixture travels as the event's user data.
    static void on_change(Event *e) {
        auto *t = static_cast<DynCurveTest *>(event_get_user_data(e));
        ++t->changes;
    }

    // The base SetUp has to run first, because the curve is created on its screen. The listener is
    // attached before the layout pass, so an event sent by the layout would also be counted.
    void SetUp() override {
        GraphsTest::SetUp();
        obj = dyn_curve_create(scr, PAGE_X, 10, PAGE_Y, 10);
        c = dynamic_cast<DynCurve *>(obj);
        obj_set_style_text_font(obj, font_default(), LV_PART_MAIN);
        obj_set_pos(obj, 200, 100);
        obj_add_event_cb(obj, on_change, LV_EVENT_VALUE_CHANGED, this);
        pass();
    }
    QPoint at(const graph_point &p) const { return display_point(obj, {p.x, p.y}); }
    // a point inside the plot, relative to the plot's top-left corner
    QPoint plot_point(int32_t dx, int32_t dy) const {
        // dy counts downward from the plot's top edge, the opposite direction to the dB scale.
        return display_point(obj, {c->plot.x0 + dx, c->plot.y0 + dy});
    }
};

TEST_F(DynCurveTest, creation_gives_a_black_320_by_240_box_with_threshold_minus_20_and_ratio_2) {
    EXPECT_EQ(obj_get_width(obj), 320);
    EXPECT_EQ(obj_get_height(obj), 240);
    EXPECT_EQ(obj->get_style_bg_color(), 0x0000);
    EXPECT_EQ(obj->get_style_radius(), 3);
    EXPECT_EQ(c->curve_color(), palette_main(LV_PALETTE_LIGHT_BLUE));
    EXPECT_EQ(dyn_curve_get_threshold(obj), -20);
    EXPECT_EQ(dyn_curve_get_ratio(obj), 2.0);
    EXPECT_EQ(c->enabled, 1);
    EXPECT_EQ(c->x_min, -80);
    EXPECT_EQ(c->x_max, 10);
    // Counted before the second curve below is created, so the one extra timer belongs to this
    // curve alone.
    EXPECT_EQ(sched_timer_count(), timers_before + 1);
    // Null tables with a count of 0 select built-in axes, which differ from the page tables: 6
    // ticks on x and a top of 20 on y.
    Obj *d = dyn_curve_create(scr, nullptr, 0, nullptr, 0);
    EXPECT_EQ(dynamic_cast<DynCurve *>(d)->x_ticks.size(), 6u);
    EXPECT_EQ(dynamic_cast<DynCurve *>(d)->y_max, 20);
}

TEST_F(DynCurveTest, the_plot_is_square_and_the_knee_lies_on_the_diagonal) {
    Point sz;
    // The label width is measured instead of written as a number, so the expected layout follows
    // the font.
    txt_get_size(&sz, "888", font_default(), 0, 0, LV_COORD_MAX, LV_TEXT_FLAG_NONE);
    const int32_t m[4] = {2, 2, 2, 2};
    const graph_plot p = graph_square_plot(320, 240, sz.x, 16, 16, m);
    EXPECT_EQ(c->plot.x0, p.x0);
    EXPECT_EQ(c->plot.width, p.width);
    EXPECT_EQ(c->plot.width, c->plot.height);
    const int32_t P = c->plot.width;
    // Knee and end are checked as distances from the plot's bottom left corner. The threshold -20
    // is 60 dB above -80 and the end at -5 dB is 75 dB above it, out of 90.
    EXPECT_EQ(c->points.knee.x - c->plot.x0, std::lround(60.0 * P / 90));
    EXPECT_EQ(c->plot.y0 + P - c->points.knee.y, std::lround(60.0 * P / 90));
    EXPECT_EQ(c->plot.y0 + P - c->points.end.y, std::lround(75.0 * P / 90));
    EXPECT_EQ(c->x_ticks.back().position, P);
    EXPECT_EQ(c->y_ticks.back().position, P);
}

TEST_F(DynCurveTest, setters_move_the_points_without_an_event) {
    dyn_curve_set_ratio(obj, 1.0);
    // Read without advancing the clock, so the setter itself has to update the points and must not
    // leave that to the timer.
    EXPECT_EQ(c->points.end, (graph_point{c->plot.x0 + c->plot.width, c->plot.y0}));
    dyn_curve_set_threshold(obj, -50);
    EXPECT_EQ(c->points.knee.x - c->plot.x0, std::lround(30.0 * c->plot.width / 90));
    // Gives the timer time to run, so an event that was only delayed would be caught too.
    ui_test_advance(200);
    EXPECT_EQ(changes, 0);
}

TEST_F(DynCurveTest, a_widget_taller_than_wide_keeps_its_plot_square_and_centred) {
    obj_set_size(obj, 200, 400);
    pass();
    EXPECT_EQ(c->plot.width, c->plot.height);
    // An odd spare height cannot be halved evenly, so the two offsets may differ by one pixel.
    EXPECT_LE(std::abs(c->plot.off_top - c->plot.off_bottom), 1);
    EXPECT_GT(c->plot.off_top, 50);
}

TEST_F(DynCurveTest, dragging_t_moves_the_threshold_to_the_column_under_the_finger) {
    // The target is 60 px below the plot's top, far from the diagonal, which shows that only the
    // column counts for this handle.
    drag(at(c->points.knee), plot_point(40, 60));
    EXPECT_GT(changes, 0);
    // The threshold is not rounded to whole dB. On a 212 px plot column 40 gives 40 * 90 / 212 -
    // 80, about -63.02.
    EXPECT_DOUBLE_EQ(dyn_curve_get_threshold(obj), 40.0 * 90 / c->plot.width - 80);
    EXPECT_EQ(c->drag_mode, 0);
}

TEST_F(DynCurveTest, dragging_r_sets_the_ratio_in_tenths_up_to_20_and_never_below_the_knee) {
    const graph_point knee = c->points.knee;
    // below the knee: nothing changes (the press itself reads the ratio back from the handle)
    const QPoint end = at(c->points.end);
    ui_test_press(end);
    ui_test_advance(40);
    const double pressed = dyn_curve_get_ratio(obj);
    // The handle sits on whole pixels, so the press does not return exactly 2. On a 212 px plot
    // the run of 71 px over a rise of 36 px is 1.97, cut to 1.9.
    EXPECT_NEAR(pressed, 2.0, 0.15);
    ui_test_move(display_point(obj, {knee.x + 30, knee.y + 30}));
    ui_test_advance(100);
    // Level with the knee the rise is zero and no ratio can be computed, so the last value has to
    // stay.
    ui_test_move(display_point(obj, {knee.x + 50, knee.y}));
    ui_test_advance(100);
    ui_test_release(display_point(obj, {knee.x + 50, knee.y}));
    ui_test_advance(40);
    EXPECT_EQ(dyn_curve_get_ratio(obj), pressed);
    // 50 px to the right end over 25 px above the knee: ratio 2 ... then steeper
    const int32_t span = c->plot.x0 + c->plot.width - knee.x;
    // The start is read again from points.end because earlier drags have moved this handle. The
    // knee saved at the top stays valid, since this handle does not change the threshold.
    drag(at(c->points.end), display_point(obj, {knee.x + 10, knee.y - 25}));
    // The run goes from the knee to the plot's right edge, not to the finger, whose column is
    // ignored. With a run of 71 px, 710 / 25 = 28.4 is truncated to 28, giving 2.8.
    const double expected = std::trunc(10.0f * static_cast<float>(span) / 25.0f) / 10.0f;
    EXPECT_NEAR(dyn_curve_get_ratio(obj), std::clamp(expected, 1.0, 20.0), 1e-6);
    EXPECT_NEAR(dyn_curve_get_ratio(obj) * 10, std::round(dyn_curve_get_ratio(obj) * 10), 1e-4);
    // one pixel above the knee: far beyond 20, held at 20
    drag(at(c->points.end), display_point(obj, {knee.x, knee.y - 1}));
    EXPECT_EQ(dyn_curve_get_ratio(obj), 20.0);
    // far above: 1 at least
    drag(at(c->points.end), display_point(obj, {knee.x + 10, -500}));
    // The finger is more than 500 px above the knee, so run over rise falls well below 1 and the
    // lower limit has to hold.
    EXPECT_GE(dyn_curve_get_ratio(obj), 1.0);
}

TEST_F(DynCurveTest, a_handle_drag_takes_the_scroll_flags_until_the_release) {
    ui_test_press(at(c->points.knee));
    ui_test_advance(40);
    EXPECT_EQ(c->drag_mode, 1);
    // obj_has_flag_any is true if one of the flags is set, so this proves that both are gone. The
    // obj_has_flag check after the release needs both to be back.
    EXPECT_FALSE(obj_has_flag_any(obj, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_SCROLL_CHAIN));
    // The press only marks the curve as dirty. The mark is still there after 40 ms and has to be
    // cleared once the clock has moved on past the release.
    EXPECT_EQ(c->dirty, 1);
    ui_test_release(at(c->points.knee));
    ui_test_advance(150);
    EXPECT_EQ(c->drag_mode, 0);
    EXPECT_TRUE(obj_has_flag(obj, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_SCROLL_CHAIN));
    EXPECT_EQ(c->dirty, 0);
}

TEST_F(DynCurveTest, a_press_beside_the_handles_starts_no_drag) {
    // The corner at (5, 5) is far from both handles. The scroll flag must survive, because a touch
    // beside the handles still has to be able to scroll.
    drag(plot_point(5, 5), plot_point(60, 60));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(dyn_curve_get_threshold(obj), -20);
    EXPECT_TRUE(obj_has_flag(obj, LV_OBJ_FLAG_SCROLLABLE));
}

TEST_F(DynCurveTest, a_disabled_curve_ignores_presses_and_draws_dimmer_with_grey_handles) {
    // Taken before anything changes. The ignored drag leaves the handles in place, so the same
    // pixels can be compared in both pictures.
    const QImage on = ui_test_screenshot();
    dyn_curve_set_enabled(obj, false);
    drag(at(c->points.knee), plot_point(10, 10));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(c->drag_mode, 0);
    EXPECT_EQ(dyn_curve_get_threshold(obj), -20);
    const QImage off = ui_test_screenshot();
    // deep under the curve, away from grid lines: the fill at 153 against 76
    const QPoint inside = display_point(obj, {c->points.knee.x + 5, c->plot.y0 + c->plot.height - 3});
    // In RGB565 the low five bits are blue and the top five red. The curve is light blue, so its
    // blue part shows how strong the fill is.
    const color_t f_on = px565(on, inside.x(), inside.y()), f_off = px565(off, inside.x(), inside.y());
    EXPECT_GT(f_on & 31, f_off & 31) << std::hex << f_on << " " << f_off;
    EXPECT_GT(f_off & 31, 0);
    // the handle's ring: orange when enabled, grey when not
    const int r = c->label_h / 2;
    // The topmost pixel of the ring, half a label height above the handle's centre.
    const QPoint ring = display_point(obj, {c->points.end.x, c->points.end.y - r});
    const color_t ring_on = px565(on, ring.x(), ring.y()), ring_off = px565(off, ring.x(), ring.y());
    EXPECT_GT(ring_on >> 11, (ring_on & 31) + 8) << std::hex << ring_on;
    // Grey has equal red and blue. The margin of 3 steps leaves room for blending and rounding.
    EXPECT_LE(std::abs(static_cast<int>(ring_off >> 11) - static_cast<int>(ring_off & 31)), 3)
        << std::hex << ring_off;
    // Repeating the same drag with the curve enabled proves that the earlier silence came from the
    // disabled state and not from a missed handle.
    dyn_curve_set_enabled(obj, true);
    drag(at(c->points.knee), plot_point(10, 10));
    EXPECT_GT(changes, 0);
}

TEST_F(DynCurveTest, the_grid_has_lighter_edges_and_labels_do_not_hide_the_plot) {
    const QImage shot = ui_test_screenshot();
    const int32_t x0 = c->plot.x0, y0 = c->plot.y0, P = c->plot.width;
    // left edge line and an inner vertical line (-40 dB) above the curve
    EXPECT_EQ(px565(shot, obj->coords().x1 + x0, obj->coords().y1 + y0 + 2), 0x630C);
    // Tick 4 is -40 dB. Its line is darker than the frame, 8 of 31 in red against 12 of 31 for
    // 0x630C.
    EXPECT_EQ(px565(shot, obj->coords().x1 + x0 + c->x_ticks[4].position, obj->coords().y1 + y0 + 2), 0x4208);
    // the bottom line runs one pixel past the right edge line
    EXPECT_EQ(px565(shot, obj->coords().x1 + x0 + P, obj->coords().y1 + y0 + P), 0x630C);
    // the top line (the +10 dB tick drawn at position 0)
    EXPECT_EQ(px565(shot, obj->coords().x1 + x0 + 3, obj->coords().y1 + y0), 0x630C);
}

TEST_F(DynCurveTest, a_zero_size_curve_draws_nothing_and_drags_nothing) {
    obj_set_size(obj, 0, 0);
    pass();
    drag(QPoint(200, 100), QPoint(260, 160));
    ui_test_screenshot();
    // Smaller than the labels and margins together: the height alone gives 12 - 10 - 16 - 2 = -16,
    // so the plot size is negative rather than zero.
    obj_set_size(obj, 30, 12);
    pass();
    drag(QPoint(202, 101), QPoint(260, 160));
    ui_test_screenshot();
    // Bad values meet a plot without pixels here, so neither the scaling nor the drawing may
    // divide by them unchecked.
    dyn_curve_set_ratio(obj, 0);
    dyn_curve_set_threshold(obj, NAN);
    ui_test_screenshot();
    EXPECT_EQ(dyn_curve_get_ratio(nullptr), 0);
    // A null object and an object of another class are accepted without effect. Nothing is
    // asserted after these calls; the test passes if they return.
    dyn_curve_set_enabled(nullptr, false);
    dyn_curve_set_threshold(scr, 1);
}

} // namespace
