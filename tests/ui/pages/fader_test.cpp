/*
 * Checks the law that links a fader's level to its place on the travel, then the widget built on
 * it: geometry, dragging, scrolling and drawing. Levels are tenths of a decibel, and positions run
 * from 0 at the bottom to 1000 at the top. The law tests call the conversion functions directly,
 * while the widget tests use a fader of fixed size and count its value-changed events. That size
 * puts the travel between rows 48 and 352 of the fader, the numbers used in the expected values.
 */
#include "pages_fixture.h"

#include "widgets/fader.h"

using namespace lvq;
using pages_test::PagesTest;

namespace {

struct PosCase {
    int32_t value;
    int32_t pos;
};

class FaderTravel : public ::testing::TestWithParam<PosCase> {};

TEST_P(FaderTravel, value_maps_to_its_travel_position) {
    EXPECT_EQ(fader_pos_from_value(GetParam().value), GetParam().pos);
}

// Levels beyond either end are clamped to 0 or 1000. Between steps the unrounded step of 1000 / 60
// counts: 3 is 3/7 of the way from 0 to 7, so 800 + 16.67 * 3 / 7 = 807.1 gives 807.
INSTANTIATE_TEST_SUITE_P(Law, FaderTravel,
                         ::testing::Values(PosCase{-1200, 0}, PosCase{-5000, 0}, PosCase{-1100, 16},
                                           PosCase{-483, 133}, PosCase{0, 800}, PosCase{3, 807},
                                           PosCase{7, 816}, PosCase{-3, 791}, PosCase{100, 1000},
                                           PosCase{101, 1000}, PosCase{32767, 1000}));

// Steps are evenly spaced although their levels are not: -1200 to -1100 takes as much travel as 0
// to 7. The division truncates, so step 1 sits at 16.
TEST(FaderLaw, every_scale_step_is_one_sixtieth_of_the_travel) {
    for (int k = 0; k < FADER_SCALE_COUNT; ++k)
        EXPECT_EQ(fader_pos_from_value(FADER_SCALE[k]), 1000 * k / 60) << "step " << k;
}

TEST(FaderLaw, a_drag_position_selects_a_level_between_the_scale_steps) {
    EXPECT_EQ(fader_value_from_pos(0), -1200);
    EXPECT_EQ(fader_value_from_pos(-40), -1200);
    EXPECT_EQ(fader_value_from_pos(1000), 100);
    EXPECT_EQ(fader_value_from_pos(1400), 100);
    EXPECT_EQ(fader_value_from_pos(800), 0);
    // 810 is 0.6 of the step from 0 to 7: 7 * 600 / 1000 = 4.2 -> 4
    EXPECT_EQ(fader_value_from_pos(810), 4);
    // halfway between -1200 and -1100
    EXPECT_EQ(fader_value_from_pos(8), -1152);
}

TEST(FaderLaw, the_marks_sit_on_their_travel_positions) {
    const int32_t *pos = fader_mark_positions();
    const int32_t expected[FADER_MARK_COUNT] = {0, 116, 216, 333, 433, 533, 650, 800, 916, 1000};
    for (int i = 0; i < FADER_MARK_COUNT; ++i)
        EXPECT_EQ(pos[i], expected[i]) << FADER_MARKS[i];
}

struct FaderTest : PagesTest {
    Obj *fader = nullptr;
    Fader *f = nullptr;
    int changes = 0;

    static void on_change(Event *e) { ++*static_cast<int *>(event_get_user_data(e)); }

    void SetUp() override {
        PagesTest::SetUp();
        fader = fader_create(scr);
        f = dynamic_cast<Fader *>(fader);
        obj_set_size(fader, 130, 400);
        obj_set_pos(fader, 100, 50);
        obj_add_event_cb(fader, on_change, LV_EVENT_VALUE_CHANGED, &changes);
        pass();
    }
    QPoint knob_center() const { return pages_test::fader_knob_point(fader); }
};

TEST_F(FaderTest, creation_gives_value_zero_the_default_knob_and_the_travel_inside_the_padding) {
    EXPECT_EQ(fader_get_value(fader), 0);
    EXPECT_EQ(f->knob_image, "0:res/common/img_slider_normal.png");
    EXPECT_EQ(f->knob_width, 48);
    EXPECT_EQ(f->knob_height, 64);
    EXPECT_EQ(f->fill_color, 0x57EF);
    // The knob's centre stops half a knob, 32 pixels, short of the 16-pixel padding. The track has
    // no such inset and runs from row 16 to row 383.
    EXPECT_EQ(fader_get_travel_top(fader), 32 + 16);
    EXPECT_EQ(fader_get_travel_bottom(fader), 400 - 32 - 16);
    EXPECT_EQ(f->track_x2 - f->track_x1, 3);
    EXPECT_EQ(f->track_y1, 16);
    EXPECT_EQ(f->track_y2, 400 - 16 - 1);
    EXPECT_EQ(f->tick_gap, 17); // (48 - 14) / 2
    EXPECT_EQ(obj_get_style_pad_left(fader, LV_PART_MAIN), 16);
}

TEST_F(FaderTest, the_knob_centre_sits_on_the_travel_position_of_the_value) {
    // y(p) = bottom - trunc(p * (bottom - top + 1) / 1000)
    EXPECT_EQ(f->pos_to_y(0), 352);
    // 800 * 305 / 1000 = 244 puts level 0 on row 108. The factor is one more than bottom minus
    // top, so position 1000 lands on row 47, just above the travel top.
    EXPECT_EQ(f->pos_to_y(800), 352 - 244);
    EXPECT_EQ(f->pos_to_y(1000), 48 - 1);
    const Area k = f->knob_area();
    EXPECT_EQ(k.y1, 352 - 244 - 32);
    EXPECT_EQ(k.height(), 64);
    EXPECT_EQ(k.x1, (f->track_x1 + f->track_x2 + 1) / 2 - 24);
}

TEST_F(FaderTest, a_value_outside_the_scale_is_stored_and_drawn_at_the_end_of_the_travel) {
    fader_set_value(fader, 300);
    EXPECT_EQ(fader_get_value(fader), 300);
    EXPECT_EQ(f->knob_area().y1, 47 - 32);
    fader_set_value(fader, -3000);
    EXPECT_EQ(fader_get_value(fader), -3000);
    EXPECT_EQ(f->knob_area().y1, 352 - 32);
    pass();
    EXPECT_EQ(changes, 0);
}

TEST_F(FaderTest, dragging_the_knob_to_the_very_top_gives_plus_ten_and_to_the_bottom_minus_infinity) {
    // Both drags overshoot: 300 pixels up from row 108 is row -192 of the fader, and screen row
    // 700 is its row 650. The position is limited to the travel, which yields the end levels.
    drag(knob_center(), knob_center() - QPoint(0, 300));
    EXPECT_EQ(fader_get_value(fader), 100);
    EXPECT_GT(changes, 0);
    const int up = changes;
    drag(knob_center(), QPoint(knob_center().x(), 700));
    EXPECT_EQ(fader_get_value(fader), -1200);
    EXPECT_GT(changes, up);
}

TEST_F(FaderTest, a_drag_follows_the_pointer_through_the_travel_law) {
    const QPoint start = knob_center();
    const int target_y = fader->coords().y1 + 200;
    drag(start, QPoint(start.x(), target_y));
    // Dragging divides by 304, not by the 305 used for drawing, so row 200 gives 152 * 1000 / 304
    // = 500.
    const int32_t e = (352 - 200) * 1000 / (352 - 48);
    EXPECT_EQ(fader_get_value(fader), fader_value_from_pos(e));
}

TEST_F(FaderTest, a_drag_that_stays_on_the_knob_row_sends_nothing) {
    // Row 108 gives 244 * 1000 / 304 = 802, which is 0.12 of the step from 0 to 7 and truncates to
    // level 0. The level does not change, so no event is due.
    const QPoint c = knob_center();
    drag(c, c + QPoint(3, 0));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(fader_get_value(fader), 0);
}

TEST_F(FaderTest, a_press_off_the_centre_row_of_the_knob_takes_the_level_under_the_pointer) {
    // The level follows the pointer's row, not the distance moved: one pixel above the centre row
    // is already a little louder.
    const QPoint c = knob_center() - QPoint(0, 1);
    drag(c, c + QPoint(3, 0));
    EXPECT_EQ(changes, 1);
    // Row 107 gives position 805, 0.3 of the step: 7 * 0.3 = 2.1, so the level becomes 2.
    EXPECT_EQ(fader_get_value(fader), fader_value_from_pos((352 - 107) * 1000 / 304));
}

TEST_F(FaderTest, a_tap_or_drag_away_from_the_knob_never_moves_the_fader) {
    const QPoint c = knob_center();
    ui_test_click(QPoint(c.x(), fader->coords().y1 + 330));
    // The knob covers rows 76 to 139, and this drag crosses them on its way up from row 330. What
    // counts is where the press began.
    drag(QPoint(c.x(), fader->coords().y1 + 330), QPoint(c.x(), fader->coords().y1 + 60));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(fader_get_value(fader), 0);
}

TEST_F(FaderTest, the_knob_glows_only_while_it_is_pressed) {
    const QPoint c = knob_center();
    ui_test_press(c);
    ui_test_advance(40);
    EXPECT_EQ(f->pressed, 1);
    // Clearing the flag while the knob is held keeps a scrolling parent from taking over the
    // gesture. Both flags must return on release, or later swipes on the fader would not move the
    // row.
    EXPECT_FALSE(obj_has_flag_any(fader, LV_OBJ_FLAG_SCROLLABLE));
    ui_test_release(c);
    ui_test_advance(40);
    EXPECT_EQ(f->pressed, 0);
    EXPECT_TRUE(obj_has_flag(fader, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_SCROLL_CHAIN));
}

TEST_F(FaderTest, the_lit_track_runs_in_the_fill_colour_from_the_knob_down) {
    fader_set_fill_color(fader, 0xF568);
    fader_set_value(fader, -500); // position 116
    pass();
    const QImage shot = ui_test_screenshot();
    const int x = fader->coords().x1 + f->track_x1 + 1;
    const int below = fader->coords().y1 + 370; // under the knob (285..348)
    const int above = fader->coords().y1 + 60;
    EXPECT_EQ(pages_test::pixel565(shot, x, below), 0xF568);
    EXPECT_EQ(pages_test::pixel565(shot, x, above), 0x2104);
}

// The stand-in for an unreadable picture is a green rectangle of the knob's area; with the zero
// size that area is empty, so the knob simply disappears.
TEST_F(FaderTest, an_unreadable_knob_picture_gives_a_zero_size_and_leaves_no_knob_on_screen) {
    // Taken before the picture is replaced, because the area is empty afterwards.
    const Area k = f->knob_area();
    const Area on_screen{
        static_cast<coord_t>(fader->coords().x1 + k.x1), static_cast<coord_t>(fader->coords().y1 + k.y1),
        static_cast<coord_t>(fader->coords().x1 + k.x2), static_cast<coord_t>(fader->coords().y1 + k.y2)};
    const QImage before = ui_test_screenshot();
    fader_set_knob_image(fader, "0:res/none/missing.png");
    EXPECT_EQ(f->knob_width, 0);
    EXPECT_EQ(f->knob_height, 0);
    // a new picture does not lay the fader out again
    EXPECT_EQ(fader_get_travel_top(fader), 48);
    const QImage after = ui_test_screenshot();
    int changed = 0, green = 0;
    for (int y = on_screen.y1; y <= on_screen.y2; ++y)
        for (int x = on_screen.x1; x <= on_screen.x2; ++x) {
            changed += pages_test::pixel565(before, x, y) != pages_test::pixel565(after, x, y);
            green += pages_test::pixel565(after, x, y) == palette_main(LV_PALETTE_GREEN);
        }
    EXPECT_GT(changed, 48 * 64 / 4) << "the picture is gone";
    EXPECT_EQ(green, 0) << "the zero-sized stand-in covers nothing";
}

TEST_F(FaderTest, a_knob_drag_never_scrolls_the_row_while_a_swipe_elsewhere_does) {
    Obj *row = bare(scr, 300, 500);
    obj_set_pos(row, 600, 0);
    obj_set_flex_flow(row, LV_FLEX_FLOW_ROW);
    obj_set_layout(row, LV_LAYOUT_FLEX);
    obj_add_flag(row, LV_OBJ_FLAG_SCROLLABLE);
    Obj *fs[4];
    for (auto &x : fs) {
        x = fader_create(row);
        obj_set_size(x, 130, 400);
    }
    pass();
    Fader *first = dynamic_cast<Fader *>(fs[0]);
    const Area k = first->knob_area();
    const QPoint kc(fs[0]->coords().x1 + (k.x1 + k.x2) / 2, fs[0]->coords().y1 + first->pos_to_y(800));
    drag(kc, kc - QPoint(80, 0));
    ui_test_advance(500);
    EXPECT_EQ(obj_get_scroll_x(row), 0);

    // Row 370 is on the same fader but below its knob, so this swipe belongs to the row and must
    // leave the level at 0.
    const QPoint off(kc.x(), fs[0]->coords().y1 + 370);
    drag(off, off - QPoint(80, 0));
    ui_test_advance(500);
    EXPECT_GT(obj_get_scroll_x(row), 0);
    EXPECT_EQ(fader_get_value(fs[0]), 0);
}

} // namespace
