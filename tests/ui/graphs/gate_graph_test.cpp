// The gate graph: envelope corners, the label space under the plot, drags of its three corners, the
// shared enabling operation (deletion during a drag: graph_deletion_test).
#include "graphs_fixture.h"

#include "widgets/gate_graph.h"

#include <cmath>

using namespace lvq;
using graphs_test::GraphsTest;
using graphs_test::px565;

namespace {

// The gate page's level table: -120 .. 0 in steps of 20, the first entry without text.
const eq_tick PAGE_Y[7] = {{-120, "", 0, 0},   {-100, "-100", 0, 0}, {-80, "-80", 0, 0}, {-60, "-60", 0, 0},
                           {-40, "-40", 0, 0}, {-20, "-20", 0, 0},   {0, "0", 0, 0}};

// The attack counts ten times on the x axis and the later times add on: 80 gives 800, 800 + 2300 =
// 3100, 3100 + 1500 = 4600. With 200 pixels for 5000 units, one pixel is 25 units.
TEST(GateCorners, the_gate_pages_times_rise_until_800_hold_until_3100_and_fall_at_4600) {
    graph_plot p;
    p.x0 = 40;
    p.y0 = 10;
    p.width = p.height = 200;
    const gate_corners g = gate_graph_corners(p, 0, 5000, -120, 0, -40, 80, 2300, 1500);
    // y grows downwards, so the bottom line is y0 + height = 10 + 200 = 210 and levels are
    // subtracted from it. 200 * 80 / 120 = 133.3 is cut to 133.
    EXPECT_EQ(g.start, (graph_point{40, 210}));
    // 800 of 5000 is 32 px; -40 of -120 .. 0 is 2/3 of the height
    EXPECT_EQ(g.attack, (graph_point{40 + 32, 210 - 133}));
    EXPECT_EQ(g.hold, (graph_point{40 + 124, 210 - 133})); // 3100 / 25
    EXPECT_EQ(g.release, (graph_point{40 + 184, 210}));    // 4600 / 25
}

TEST(GateCorners, a_threshold_at_the_bottom_of_the_axis_puts_the_top_on_the_bottom_line) {
    graph_plot p;
    p.x0 = 40;
    p.y0 = 10;
    p.width = p.height = 200;
    const gate_corners g = gate_graph_corners(p, 0, 5000, -120, 0, -120, 80, 2300, 1500);
    EXPECT_EQ(g.attack.y, 210);
    EXPECT_EQ(g.hold.y, 210);
}

// Both ranges are zero and would be divisors, while NaN, infinity and 1e300 have no integer pixel;
// converting them to an int unchecked is undefined in C++.
TEST(GateCorners, an_axis_without_range_gives_finite_corners) {
    graph_plot p;
    const gate_corners g = gate_graph_corners(p, 0, 0, 0, 0, NAN, 1e300, -1e300, INFINITY);
    EXPECT_EQ(g.start, (graph_point{0, 0}));
    EXPECT_EQ(g.attack.y, 0);
}

// obj and g are the same widget, once as the handle the C-style calls take and once as the type
// whose fields the tests read.
struct GateGraphTest : GraphsTest {
    Obj *obj = nullptr;
    GateGraph *g = nullptr;
    int changes = 0;
    bool page_reset = false; // act like the gate page: put the times back after every drag step

    // Runs inside the widget's change event and calls its setters there, so those setters must not
    // send the event themselves or this would recurse.
    static void on_change(Event *e) {
        auto *t = static_cast<GateGraphTest *>(event_get_user_data(e));
        ++t->changes;
        if (t->page_reset) {
            gate_graph_set_attack(t->obj, 80);
            gate_graph_set_hold(t->obj, 2300);
            gate_graph_set_release(t->obj, 1500);
        }
    }

    void SetUp() override {
        GraphsTest::SetUp();
        obj = gate_graph_create(scr, nullptr, 0, PAGE_Y, 7);
        g = dynamic_cast<GateGraph *>(obj);
        obj_set_style_text_font(obj, font_default(), LV_PART_MAIN);
        obj_set_pos(obj, 300, 200);
        // Registered before the times are set, so an event sent by one of the setters below would
        // show up in changes.
        obj_add_event_cb(obj, on_change, LV_EVENT_VALUE_CHANGED, this);
        gate_graph_set_attack(obj, 80);
        gate_graph_set_hold(obj, 2300);
        gate_graph_set_release(obj, 1500);
        pass();
    }
    // Corners are relative to the object's top left, while the pointer helpers take display
    // points.
    QPoint at(const graph_point &p) const { return display_point(obj, {p.x, p.y}); }
    // Inverse of the x mapping for an object-local pixel, valid for an axis of 0 to 5000. With x0
    // 40 and width 200, pixel 72 gives 32 * 25 = 800.
    double x_of(int32_t px) const { return (px - g->plot.x0) * 5000.0 / g->plot.width; }
};

TEST_F(GateGraphTest, creation_gives_the_defaults_and_measures_labels_on_four_digits) {
    Obj *d = gate_graph_create(scr, nullptr, 0, nullptr, 0);
    GateGraph *dg = dynamic_cast<GateGraph *>(d);
    EXPECT_EQ(dg->threshold, -40);
    EXPECT_EQ(dg->attack, 80);
    EXPECT_EQ(dg->hold, 1000);
    EXPECT_EQ(dg->release, 1500);
    ASSERT_EQ(dg->x_ticks.size(), 7u);
    // Without ticks from the caller the axis is cut into six steps of 5000 / 6, truncated: 833.3
    // becomes 833 and 1666.7 becomes 1666.
    const double xs[7] = {0, 833, 1666, 2500, 3333, 4166, 5000};
    for (int k = 0; k < 7; ++k)
        EXPECT_EQ(dg->x_ticks[static_cast<size_t>(k)].value, xs[k]);
    EXPECT_EQ(dg->y_min, -60);
    EXPECT_EQ(dg->y_max, 0);
    Point sz;
    txt_get_size(&sz, "8888", font_default(), 0, 0, LV_COORD_MAX, LV_TEXT_FLAG_NONE);
    EXPECT_EQ(g->label_w, sz.x);
    EXPECT_EQ(g->curve_color(), palette_main(LV_PALETTE_LIGHT_BLUE));
}

TEST_F(GateGraphTest, unlabelled_x_ticks_leave_half_a_line_under_the_plot_and_labelled_ones_a_full_line) {
    const int32_t m[4] = {2, 2, 2, 2};
    // The 8 is half of the 16 pixel text line that the labelled graph below gives up in full; the
    // 240 and the 2 are the same for both.
    EXPECT_EQ(g->plot.y0 + g->plot.height + g->plot.off_bottom, 240 - 8 - 2);
    EXPECT_EQ(g->plot.width, g->plot.height);
    (void)m;
    eq_tick xs[2] = {{0, "0", 0, 0}, {5000, "5s", 0, 0}};
    Obj *o = gate_graph_create(scr, xs, 2, PAGE_Y, 7);
    obj_set_style_text_font(o, font_default(), LV_PART_MAIN);
    pass();
    const GateGraph *l = dynamic_cast<GateGraph *>(o);
    EXPECT_EQ(l->plot.y0 + l->plot.height + l->plot.off_bottom, 240 - 16 - 2);
}

TEST_F(GateGraphTest, the_envelope_follows_the_pages_times_on_the_x_axis) {
    const int32_t pw = g->plot.width;
    EXPECT_EQ(g->corners.attack.x - g->plot.x0, static_cast<int32_t>(pw * 800.0 / 5000));
    // One pixel in axis units. Corners sit on whole pixels, so the time read back from one can
    // differ from the time that was set.
    const double px_units = 5000.0 / pw;
    EXPECT_NEAR(x_of(g->corners.hold.x), 3100, px_units);
    EXPECT_NEAR(x_of(g->corners.release.x), 4600, 2 * px_units);
    EXPECT_EQ(g->corners.release.y, g->plot.y0 + g->plot.height);
    EXPECT_EQ(g->corners.attack.y,
              g->plot.y0 + g->plot.height - static_cast<int32_t>(g->plot.height * 80.0 / 120));
    // The corner is checked with no pass in between, so the setter has to recompute the corners
    // itself.
    gate_graph_set_threshold(obj, -120.0f);
    EXPECT_EQ(g->corners.hold.y, g->plot.y0 + g->plot.height);
    // Gives a delayed event time to arrive; the count also covers the setters called in SetUp.
    ui_test_advance(200);
    EXPECT_EQ(changes, 0);
}

TEST_F(GateGraphTest, dragging_t_straight_up_raises_the_threshold_and_the_pages_reset_keeps_the_shape) {
    page_reset = true;
    const gate_corners before = g->corners;
    const QPoint from = at(g->corners.hold);
    // The callback restores the three times after each step, so the time that the drag reads from
    // a whole pixel column does not stay and shift the later corners.
    drag(from, from - QPoint(0, 40));
    EXPECT_GT(changes, 0);
    const int32_t y = g->corners.hold.y;
    EXPECT_EQ(y, before.hold.y - 40);
    // Inverse of the level mapping: pixels above the bottom line times 120 / height, minus 120. At
    // height 200, 133 pixels give 79.8 - 120 = -40.2.
    EXPECT_NEAR(gate_graph_get_threshold(obj),
                (g->plot.y0 + g->plot.height - y) * 120.0 / g->plot.height - 120, 1e-4);
    EXPECT_EQ(g->corners.attack.x, before.attack.x);
    EXPECT_EQ(g->corners.hold.x, before.hold.x);
    EXPECT_EQ(g->corners.release.x, before.release.x);
    // the page keeps the times; only the top moved
    EXPECT_EQ(g->attack, 80);
    EXPECT_EQ(g->hold, 2300);
}

TEST_F(GateGraphTest, dragging_d_sets_attack_and_threshold_and_the_release_corner_sets_the_release) {
    const QPoint a = at(g->corners.attack);
    drag(a, a + QPoint(20, 30));
    const int32_t x = a.x() + 20 - obj->coords().x1;
    // The division by 10 undoes the attack's scaling on the axis: a corner at 1300 means an attack
    // of 130.
    EXPECT_DOUBLE_EQ(g->attack, x_of(x) / 10);
    EXPECT_NEAR(
        g->threshold,
        (g->plot.y0 + g->plot.height - (a.y() + 30 - obj->coords().y1)) * 120.0 / g->plot.height - 120, 1e-9);
    // Taken again after the first drag, because a longer attack also moves the hold and release
    // corners to the right.
    const gate_corners c = g->corners;
    const QPoint r = at(c.release);
    drag(r, QPoint(r.x() + 500, r.y()));
    // held inside the plot: the last column
    EXPECT_DOUBLE_EQ(g->release, x_of(g->plot.x0 + g->plot.width - 1) - x_of(c.hold.x));
    // dragged left past the hold corner: at least 2
    drag(at(g->corners.release), at(g->corners.hold) - QPoint(30, 0));
    EXPECT_EQ(g->release, 2);
}

// The hold is the distance from the attack corner, which would be negative here; the minimum of 2
// keeps the corners in order.
TEST_F(GateGraphTest, a_hold_dragged_left_of_the_attack_stays_at_2) {
    const QPoint h = at(g->corners.hold);
    drag(h, at(g->corners.attack) - QPoint(40, 0));
    EXPECT_EQ(g->hold, 2);
}

TEST_F(GateGraphTest, the_shared_enabling_operation_switches_the_gate_off_without_touching_scroll_flags) {
    dyn_curve_set_enabled(obj, false);
    EXPECT_EQ(g->enabled, 0);
    drag(at(g->corners.hold), at(g->corners.hold) - QPoint(0, 30));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(g->threshold, -40);
    dyn_curve_set_enabled(obj, true);
    ui_test_press(at(g->corners.hold));
    // The press has to be processed before drag_mode is read; 2 stands for the hold corner and 0
    // for no drag.
    ui_test_advance(40);
    EXPECT_EQ(g->drag_mode, 2);
    EXPECT_TRUE(obj_has_flag(obj, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_SCROLL_CHAIN));
    ui_test_release(at(g->corners.hold));
    ui_test_advance(40);
    EXPECT_EQ(g->drag_mode, 0);
}

TEST_F(GateGraphTest, the_area_under_the_envelope_is_filled_in_the_curve_colour) {
    obj_set_style_bg_color(obj, 0x07E0, LV_PART_INDICATOR); // as the gate page sets it
    const QImage shot = ui_test_screenshot();
    // Between attack and hold the envelope is level, so 10 pixels below hold.y lies in the fill
    // and 10 above lies outside it.
    const int xm = (g->corners.attack.x + g->corners.hold.x) / 2;
    const color_t under = px565(shot, obj->coords().x1 + xm, obj->coords().y1 + g->corners.hold.y + 10);
    const color_t above = px565(shot, obj->coords().x1 + xm, obj->coords().y1 + g->corners.hold.y - 10);
    // Full green is 63 in RGB565, and 63 * 153 / 255 is about 38, well over the limit of 20.
    EXPECT_GT((under >> 5) & 63, 20) << std::hex << under; // green at opacity 153 over black
    EXPECT_EQ(under >> 11, 0);
    EXPECT_LT((above >> 5) & 63, 20) << std::hex << above;
}

TEST_F(GateGraphTest, a_zero_size_graph_and_foreign_objects_are_harmless) {
    obj_set_size(obj, 0, 0);
    pass();
    drag(QPoint(300, 200), QPoint(340, 260));
    ui_test_screenshot();
    // The screen is an object of another type and the next call passes null: the setters must
    // ignore both, and the getter answers 0 for null.
    gate_graph_set_threshold(scr, 1);
    gate_graph_set_attack(nullptr, 1);
    EXPECT_EQ(gate_graph_get_threshold(nullptr), 0.0f);
    // the dynamics curve's setters do not apply to a gate graph
    dyn_curve_set_threshold(obj, -10);
    // The 0 is the answer for an object of the wrong type, not the gate's own threshold, which
    // starts at -40.
    EXPECT_EQ(dyn_curve_get_threshold(obj), 0.0);
}

} // namespace
