/*
 * Tests the level meter from its numbers to its pixels. The fixture puts one bar on a fresh
 * screen; a test sizes it, runs a pass, then sets a level or a range and reads back fields,
 * pictures or a screenshot. Zone heights are compared as runs of equal rows in the lit picture,
 * while the boundary row tells where the dim rows end and the lit rows begin. The last suite makes
 * one change to a bar over a bordered background and compares the window after partial repaints
 * with a full repaint.
 */
#include "pages_fixture.h"

#include "widgets/level_meter.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <functional>
#include <string>

using namespace lvq;
using pages_test::PagesTest;

namespace {

// Both pointers name the same bar: meter goes to the widget calls, m gives direct access to the
// range, the thresholds and boundary_row().
struct LevelMeterTest : PagesTest {
    Obj *meter = nullptr;
    LevelMeter *m = nullptr;
    void SetUp() override {
        PagesTest::SetUp();
        meter = level_meter_create(scr);
        m = dynamic_cast<LevelMeter *>(meter);
        // The pixel tests below build on this position: bar row r is screen row 30 + r, and an 8
        // wide bar covers columns 40 to 47.
        obj_set_pos(meter, 40, 30);
    }
    // Runs a pass after the size change, so the layout has been done by the time the caller reads
    // the pictures.
    void resize(coord_t w, coord_t h) {
        obj_set_size(meter, w, h);
        pass();
    }
    // Rows of a picture counted by colour, from the top, as (colour, count) runs.
    static std::vector<std::pair<color_t, int>> runs(const QImage &img) {
        // Reads the scan lines as 16-bit pixels, so it suits only pictures in RGB16 format. A row
        // of mixed colours is reported but still counted under its first pixel, and a colour that
        // comes back after another one opens a new run, so the order of the zones is checked as
        // well as their size.
        std::vector<std::pair<color_t, int>> out;
        for (int y = 0; y < img.height(); ++y) {
            const auto *row = reinterpret_cast<const uint16_t *>(img.constScanLine(y));
            for (int x = 1; x < img.width(); ++x)
                EXPECT_EQ(row[x], row[0]) << "row " << y << " is not one colour";
            if (out.empty() || out.back().first != row[0])
                out.emplace_back(row[0], 1);
            else
                ++out.back().second;
        }
        return out;
    }
};

TEST_F(LevelMeterTest, creation_gives_an_8_by_100_bar_of_range_0_to_120) {
    pass();
    EXPECT_EQ(obj_get_width(meter), 8);
    EXPECT_EQ(obj_get_height(meter), 100);
    EXPECT_EQ(m->min, 0);
    EXPECT_EQ(m->max, 120);
    // On the range 0 to 120 the thresholds lie at three quarters (90) and eleven twelfths (110).
    EXPECT_EQ(m->yellow_start, 90);
    EXPECT_EQ(m->red_start, 110);
    EXPECT_EQ(level_meter_get_value(meter), 0);
    EXPECT_FALSE(obj_has_flag_any(meter, LV_OBJ_FLAG_SCROLLABLE));
    EXPECT_EQ(obj_get_style_pad_top(meter, LV_PART_MAIN), 0);
    EXPECT_EQ(obj_get_style_bg_opa(meter, LV_PART_MAIN), 0);
}

TEST_F(LevelMeterTest, a_bar_120_high_has_10_red_20_yellow_and_90_green_rows) {
    resize(6, 120);
    ASSERT_NE(level_meter_lit_image(meter), nullptr);
    ASSERT_NE(level_meter_dim_image(meter), nullptr);
    EXPECT_EQ(level_meter_lit_image(meter)->format(), QImage::Format_RGB16);
    using R = std::vector<std::pair<color_t, int>>;
    // With 120 rows for 120 units each row stands for one unit: red gets 120 - 110 = 10 rows,
    // yellow 110 - 90 = 20 and green 90. Red comes first because runs() counts from the top.
    EXPECT_EQ(runs(*level_meter_lit_image(meter)), (R{{0xF800, 10}, {0xFFE0, 20}, {0x07E0, 90}}));
    EXPECT_EQ(runs(*level_meter_dim_image(meter)), (R{{0x0000, 120}}));
}

// One bar height and range with the rows expected in each zone; the three counts add up to the
// height.
struct ZoneCase {
    coord_t height;
    int32_t min, max;
    int red, yellow, green;
};

class LevelMeterZones : public LevelMeterTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(LevelMeterZones, zone_heights_follow_the_thresholds_in_integer_arithmetic) {
    const ZoneCase c = GetParam();
    // The range goes in before the size, so the pass inside resize() is the one that follows both
    // changes.
    level_meter_set_range(meter, c.min, c.max);
    resize(4, c.height);
    ASSERT_NE(level_meter_lit_image(meter), nullptr);
    using R = std::vector<std::pair<color_t, int>>;
    EXPECT_EQ(runs(*level_meter_lit_image(meter)),
              (R{{0xF800, c.red}, {0xFFE0, c.yellow}, {0x07E0, c.green}}));
}

// Division drops the fraction and red takes the rows left over. For 347 rows, green is 347 * 90 /
// 120 = 260 and yellow is 347 * 20 / 120 = 57, which leaves 30 for red. The case from -60 to 60
// shows that the span counts and not the upper bound: 48 * 90 / 120 = 36 green rows.
INSTANTIATE_TEST_SUITE_P(Sizes, LevelMeterZones,
                         ::testing::Values(ZoneCase{120, 0, 120, 10, 20, 90},
                                           ZoneCase{100, 0, 120, 9, 16, 75},
                                           ZoneCase{347, 0, 120, 30, 57, 260},
                                           ZoneCase{100, 0, 100, 9, 16, 75},
                                           ZoneCase{48, -60, 60, 4, 8, 36}));

TEST_F(LevelMeterTest, a_bar_too_small_for_three_zones_has_no_pictures_and_draws_nothing) {
    resize(8, 5); // green 3, yellow 0
    EXPECT_EQ(level_meter_lit_image(meter), nullptr);
    EXPECT_EQ(level_meter_dim_image(meter), nullptr);
    level_meter_set_value(meter, 120);
    const QImage full = ui_test_screenshot();
    // Hiding the bar gives the reference picture of the screen without it; the two are equal only
    // if the full bar drew no pixel.
    obj_add_flag(meter, LV_OBJ_FLAG_HIDDEN);
    EXPECT_EQ(ui_test_screenshot(), full) << "a full bar of this size leaves the screen as it was";
    obj_clear_flag(meter, LV_OBJ_FLAG_HIDDEN);
    // A bar without width has no pictures either, however tall it is.
    resize(0, 100);
    EXPECT_EQ(level_meter_lit_image(meter), nullptr);
}

TEST_F(LevelMeterTest, the_level_lights_the_bar_from_the_bottom_with_fixed_zone_colours) {
    resize(8, 120);
    const QImage empty = ui_test_screenshot();
    // Column 43 lies inside the bar; at level 0 the whole height, screen rows 30 to 149, must be
    // dark.
    for (int y = 30; y < 150; ++y)
        ASSERT_EQ(pages_test::pixel565(empty, 43, y), 0x0000) << y;

    level_meter_set_value(meter, 100); // boundary row 120 - 100 = 20
    EXPECT_EQ(m->boundary_row(), 20);
    const QImage shot = ui_test_screenshot();
    // Row 19 is the last dim row and row 20 the first lit one. It shows yellow rather than red
    // because a row keeps the colour of its zone: rows 0 to 9 are red, 10 to 29 yellow and 30 to
    // 119 green.
    EXPECT_EQ(pages_test::pixel565(shot, 43, 30 + 19), 0x0000);
    EXPECT_EQ(pages_test::pixel565(shot, 43, 30 + 20), 0xFFE0);
    EXPECT_EQ(pages_test::pixel565(shot, 43, 30 + 29), 0xFFE0);
    EXPECT_EQ(pages_test::pixel565(shot, 43, 30 + 30), 0x07E0);
    EXPECT_EQ(pages_test::pixel565(shot, 43, 30 + 119), 0x07E0);

    level_meter_set_value(meter, 120);
    EXPECT_EQ(m->boundary_row(), 0);
    const QImage full = ui_test_screenshot();
    // Columns 40 and 47 are the first and last of the bar, so these pixels also prove that it is
    // lit across its full width.
    EXPECT_EQ(pages_test::pixel565(full, 40, 30), 0xF800);
    EXPECT_EQ(pages_test::pixel565(full, 47, 30 + 9), 0xF800);
    EXPECT_EQ(pages_test::pixel565(full, 47, 30 + 10), 0xFFE0);
}

// Every pixel of the bar is what Qt draws from the RGB16 pictures themselves: the dim rows above the
// boundary, the lit rows from it down.
TEST_F(LevelMeterTest, the_bar_shows_exactly_the_rows_of_its_rgb16_pictures) {
    resize(8, 120);
    // The levels take in both ends of the range, the steps next to them and the yellow threshold,
    // so b runs from 120 (dim rows only) to 0 (lit rows only).
    for (int32_t level : {0, 1, 37, 90, 100, 119, 120}) {
        level_meter_set_value(meter, level);
        const QImage shot = ui_test_screenshot();
        const QImage &dim = *level_meter_dim_image(meter);
        const QImage &lit = *level_meter_lit_image(meter);
        // The expected picture has the screenshot's format, because QImage counts pictures of
        // different formats as unequal. It starts uninitialised, and the two draws below fill all
        // 120 rows between them.
        QImage expected(dim.size(), shot.format());
        {
            // The inner block ends the painter before the picture is compared.
            QPainter p(&expected);
            const int b = m->boundary_row();
            p.drawImage(QRect(0, 0, 8, b), dim, QRect(0, 0, 8, b));
            p.drawImage(QRect(0, b, 8, 120 - b), lit, QRect(0, b, 8, 120 - b));
        }
        EXPECT_EQ(shot.copy(40, 30, 8, 120), expected) << "level " << level;
    }
}

TEST_F(LevelMeterTest, values_are_clamped_to_the_range) {
    level_meter_set_value(meter, 500);
    EXPECT_EQ(level_meter_get_value(meter), 120);
    level_meter_set_value(meter, -4);
    EXPECT_EQ(level_meter_get_value(meter), 0);
}

TEST_F(LevelMeterTest, a_new_range_clamps_the_value_and_moves_the_thresholds) {
    // The value 110 no longer fits once the maximum is 100 and comes down to it. The thresholds
    // are worked out again and rounded down: 100 * 11 / 12 gives 91.
    level_meter_set_value(meter, 110);
    level_meter_set_range(meter, 0, 100);
    EXPECT_EQ(level_meter_get_value(meter), 100);
    EXPECT_EQ(m->yellow_start, 75);
    EXPECT_EQ(m->red_start, 91);
    level_meter_set_range(meter, 20, 50);
    EXPECT_EQ(level_meter_get_value(meter), 50);
    level_meter_set_value(meter, 0);
    EXPECT_EQ(level_meter_get_value(meter), 20);
}

TEST_F(LevelMeterTest, a_range_whose_minimum_is_not_below_its_maximum_is_ignored) {
    // Spans of 50 - 50 = 0 and 10 - 80 = -70 are both refused, and the earlier range stays whole,
    // thresholds included.
    level_meter_set_range(meter, 50, 50);
    level_meter_set_range(meter, 80, 10);
    EXPECT_EQ(m->min, 0);
    EXPECT_EQ(m->max, 120);
    EXPECT_EQ(m->yellow_start, 90);
}

// What the window holds after Qt repainted only what changed, beside a full repaint of the same
// window: a bar that paints itself alone must leave the window exactly as a full repaint draws it.
struct IncrementalStep {
    // Serves as the failure message and, with underscores for spaces, as the test's name, so it
    // must be unique and hold only letters, digits and spaces.
    const char *what;
    // Receives the bar and the background it lies on, and may change either.
    std::function<void(Obj *meter, Obj *under)> act;
};

class LevelMeterRepaint : public LevelMeterTest, public ::testing::WithParamInterface<IncrementalStep> {};

TEST_P(LevelMeterRepaint, repainting_only_what_changed_matches_a_full_repaint) {
    // A striped background below the bar, so that anything left unpainted or painted twice shows.
    Obj *under = bare(scr, 60, 200);
    obj_set_style_bg_opa(under, LV_OPA_COVER, LV_PART_MAIN);
    obj_set_style_bg_color(under, 0x001F, LV_PART_MAIN);
    obj_set_style_border_width(under, 3, LV_PART_MAIN);
    obj_set_style_border_color(under, 0xF81F, LV_PART_MAIN);
    obj_set_style_border_opa(under, LV_OPA_COVER, LV_PART_MAIN);
    // As a child of the background the bar is drawn over it, and its position now counts from that
    // parent instead of the screen.
    obj_set_parent(meter, under);
    obj_set_pos(meter, 20, 30);
    resize(8, 120);
    level_meter_set_value(meter, 100);
    pass();
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // pass() handles events before timers, so the extra processEvents() paints what the timers
    // have just marked as changed. Further rounds pick up work that the first one sets off.
    auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            pass();
            QCoreApplication::processEvents();
        }
    };
    // Reads the pixels the window already holds. Both pictures are brought to one format, since a
    // difference in format alone would make them unequal.
    auto incremental = [&] {
        return screen->grabWindow(display->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto full = [&] { return ui_test_screenshot().convertToFormat(QImage::Format_RGB32); };
    settle();
    // A mismatch here ends the test, so that it is not blamed on the step.
    ASSERT_EQ(incremental(), full()) << "the window before the step";
    GetParam().act(meter, under);
    settle();
    EXPECT_EQ(incremental(), full()) << GetParam().what;
    // A further level after the step is painted right too.
    level_meter_set_value(meter, 37);
    settle();
    EXPECT_EQ(incremental(), full()) << GetParam().what << ", then a new level";
}

INSTANTIATE_TEST_SUITE_P(
    Steps, LevelMeterRepaint,
    ::testing::Values(
        IncrementalStep{"level up to full", [](Obj *m, Obj *) { level_meter_set_value(m, 120); }},
        IncrementalStep{"level down to nothing", [](Obj *m, Obj *) { level_meter_set_value(m, 0); }},
        IncrementalStep{"level down by one row", [](Obj *m, Obj *) { level_meter_set_value(m, 99); }},
        IncrementalStep{"bar made transparent",
                        [](Obj *m, Obj *) {
                            // The new level arrives while the bar is invisible, so a bar that
                            // painted itself regardless of its opacity would show up here.
                            obj_set_style_opa(m, LV_OPA_TRANSP, LV_PART_MAIN);
                            level_meter_set_value(m, 20);
                        }},
        IncrementalStep{"bar made transparent with no new level",
                        [](Obj *m, Obj *) { obj_set_style_opa(m, LV_OPA_TRANSP, LV_PART_MAIN); }},
        IncrementalStep{"bar too small for its zones",
                        [](Obj *m, Obj *) {
                            // At 5 rows yellow gets 5 * 20 / 120 = 0, so there are no pictures and
                            // even a full level must leave the background alone.
                            obj_set_size(m, 8, 5);
                            level_meter_set_value(m, 120);
                        }},
        IncrementalStep{"bar with a shadow around it",
                        [](Obj *m, Obj *) {
                            // A shadow reaches beyond the bar's own rectangle, so a repaint
                            // confined to that rectangle is compared with one that includes the
                            // surroundings.
                            obj_set_style_shadow_width(m, 12, LV_PART_MAIN);
                            obj_set_style_shadow_opa(m, LV_OPA_COVER, LV_PART_MAIN);
                            obj_set_style_shadow_color(m, 0xFFFF, LV_PART_MAIN);
                            level_meter_set_value(m, 60);
                        }},
        IncrementalStep{"bar moved and resized",
                        [](Obj *m, Obj *) {
                            // The rows the bar leaves behind must show the background again, not
                            // just the new place the bar.
                            obj_set_pos(m, 5, 10);
                            obj_set_size(m, 12, 150);
                            level_meter_set_value(m, 110);
                        }},
        IncrementalStep{"background below changed",
                        [](Obj *, Obj *u) { obj_set_style_bg_color(u, 0x07FF, LV_PART_MAIN); }},
        IncrementalStep{"a sibling drawn over the bar",
                        [](Obj *m, Obj *u) {
                            // The sibling is half transparent, so blending it twice, or painting
                            // the bar over it, changes the colour. It covers bar rows 30 to 49.
                            // Level 118 moves the boundary from row 20 to row 2, above the
                            // sibling, and the later level 37 moves it to row 83, right across it.
                            Obj *over = obj_create(u);
                            obj_remove_style_all(over);
                            obj_set_size(over, 30, 20);
                            obj_set_pos(over, 10, 60);
                            obj_set_style_bg_opa(over, LV_OPA_50, LV_PART_MAIN);
                            obj_set_style_bg_color(over, 0xFFFF, LV_PART_MAIN);
                            level_meter_set_value(m, 118);
                        }},
        IncrementalStep{"bar hidden", [](Obj *m, Obj *) { obj_add_flag(m, LV_OBJ_FLAG_HIDDEN); }}),
    [](const ::testing::TestParamInfo<IncrementalStep> &i) {
        // GoogleTest takes only letters, digits and underscores in the name of a parameterised
        // test.
        std::string n = i.param.what;
        for (char &c : n)
            if (c == ' ') c = '_';
        return n;
    });

} // namespace
