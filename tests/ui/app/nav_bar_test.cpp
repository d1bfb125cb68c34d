/*
 * Tests the navigation bar at the top of the shell: its layout, the page each item leads to, the
 * online indicator, the level meters and the change of language. Pages that only record their
 * entry stand in for the real ones, so a tap can be checked as a pair of page id and argument in
 * g_enters. The shell fixture builds the bar with everything around it, while two smaller set-ups
 * cover a bar alone on the screen and a shell without a bar.
 */
#include "app_fixture.h"

#include "find_obj.h"

#include "base/lang.h"
#include "model/app_state.h"
#include "system/device_list.h"
#include "system/nav_bar.h"
#include "system/page_manager.h"
#include "values/value_ladder.h"
#include "values/value_type.h"
#include "widgets/lvq/widgets/bar.h"
#include "widgets/lvq/widgets/image.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <limits>
#include <string>
#include <vector>

using namespace lvq;

namespace {

// Page id and argument of each entry, in order of arrival; the fixture empties it before each
// test.
std::vector<std::pair<int32_t, int32_t>> g_enters;

// The enter callback is not told which page it belongs to, so the id is built in as a template
// argument.
template <int ID> int rec_enter(Obj *, int32_t arg) {
    g_enters.emplace_back(ID, arg);
    return 0;
}
void plain_create(Obj *, int32_t) {}
template <int ID>
const page_ops ENTER_PAGE = {ID,      "p",     plain_create, nullptr, nullptr, rec_enter<ID>,
                             nullptr, nullptr, nullptr,      nullptr, nullptr};

struct NavBar : app_test::Shell {
    void SetUp() override {
        Shell::SetUp();
        g_enters.clear();
        build();
        // Registered after build, so that the ids the bar switches to lead to the recording pages
        // while the tests run.
        for (const page_ops *p : {&ENTER_PAGE<0>, &ENTER_PAGE<1>, &ENTER_PAGE<6>, &ENTER_PAGE<7>})
            page_ops_register(p);
        pass();
    }
    // Child 0 of an item is its label; where there is an icon, it is child 1.
    std::string item_text(int i) {
        return label_get_text(obj_get_child(ui_test::find("nav_bar.item" + std::to_string(i)), 0));
    }
    // The meters are read through the slider calls, so the value is a position on the scale and
    // not a level in dB.
    int32_t meter(Obj *m) { return slider_get_value(m); }
};

TEST_F(NavBar, is_the_first_row_64_pixels_high_above_the_main_manager) {
    Obj *bar = nav_bar_get();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(obj_get_child(ui_root, 0), bar);
    EXPECT_EQ(obj_get_child(ui_root, 1), ui_main_manager);
    EXPECT_EQ(obj_get_height(bar), 64);
    EXPECT_EQ(obj_get_width(bar), 1280);
    // The manager gets what the bar leaves of the window, 736 pixels.
    EXPECT_EQ(obj_get_height(ui_main_manager), 800 - 64);
    EXPECT_EQ(bar->get_style_bg_color(), 0x4208);
    EXPECT_EQ(bar->get_style_pad_left(), 4);
    EXPECT_EQ(bar->get_style_pad_top(), 2);
}

TEST_F(NavBar, items_have_their_sizes_texts_and_no_check_at_start) {
    const int widths[] = {112, 160, 120, 112, 112};
    const char *texts[] = {"HOME", "LAYER", "AUX", "MEDIA", "SYSTEM"};
    for (int i = 0; i < NAV_ITEM_COUNT; ++i) {
        Obj *item = ui_test::find("nav_bar.item" + std::to_string(i));
        EXPECT_EQ(obj_get_width(item), widths[i]) << i;
        EXPECT_EQ(obj_get_height(item), 60) << i;
        EXPECT_EQ(item_text(i), texts[i]);
        EXPECT_FALSE(obj_has_state(item, LV_STATE_CHECKED));
        EXPECT_EQ(item->get_style_border_color(), 0xA514);
        EXPECT_EQ(obj_get_child(item, 0)->get_style_text_font(), ui_font_16);
    }
    // The icons are 32 x 32 pictures from the volume, recoloured white.
    for (int i : {0, 3, 4}) {
        Obj *icon = obj_get_child(ui_test::find("nav_bar.item" + std::to_string(i)), 1);
        EXPECT_EQ(obj_get_width(icon), 32);
        EXPECT_EQ(obj_get_height(icon), 32);
        EXPECT_EQ(icon->get_style_img_recolor(), 0xFFFF);
        EXPECT_EQ(icon->get_style_img_recolor_opa(), LV_OPA_COVER);
    }
}

TEST_F(NavBar, taps_switch_pages_and_check_the_tapped_item) {
    click(ui_test::find("nav_bar.item1"));
    click(ui_test::find("nav_bar.item2"));
    click(ui_test::find("nav_bar.item3"));
    click(ui_test::find("nav_bar.item4"));
    click(ui_test::find("nav_bar.item0"));
    // LAYER and AUX lead to the same page 1 and differ only in the argument, 0 or 1, so the id
    // alone would not tell them apart.
    EXPECT_EQ(g_enters, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {1, 1}, {6, 0}, {7, 0}, {0, 0}}));
    EXPECT_TRUE(obj_has_state(ui_test::find("nav_bar.item0"), LV_STATE_CHECKED));
    // HOME was tapped last, so the four items tapped before it must have lost their check.
    for (int i = 1; i < NAV_ITEM_COUNT; ++i)
        EXPECT_FALSE(obj_has_state(ui_test::find("nav_bar.item" + std::to_string(i)), LV_STATE_CHECKED)) << i;
    EXPECT_EQ(ui_test::find("nav_bar.item0")->get_style_bg_color(), 0xE8EC);
    EXPECT_EQ(ui_test::find("nav_bar.item0")->get_style_bg_opa(), LV_OPA_50);
}

TEST_F(NavBar, tapping_the_checked_item_again_keeps_it_checked) {
    click(ui_test::find("nav_bar.item2"));
    click(ui_test::find("nav_bar.item2"));
    EXPECT_TRUE(obj_has_state(ui_test::find("nav_bar.item2"), LV_STATE_CHECKED));
    // The second tap enters the page again, although its item is already checked.
    EXPECT_EQ(g_enters.size(), 2u);
}

TEST_F(NavBar, the_indicator_shows_offline_red_then_online_green) {
    Obj *ind = ui_test::find("nav_bar.indicator");
    EXPECT_FALSE(nav_bar_is_online());
    EXPECT_STREQ(static_cast<Image *>(ind)->src().text().constData(), "0:res/common/img_offline.png");
    EXPECT_EQ(ind->get_style_img_recolor(), 0xF800);
    EXPECT_EQ(obj_get_width(ind), 58);
    EXPECT_EQ(obj_get_height(ind), 40);
    nav_bar_set_online(nav_bar_get(), true);
    EXPECT_STREQ(static_cast<Image *>(ind)->src().text().constData(), "0:res/common/img_online.png");
    EXPECT_EQ(ind->get_style_img_recolor(), 0x07E0);
    EXPECT_EQ(ind->get_style_img_recolor_opa(), LV_OPA_COVER);
    // It sits at the right end of the bar.
    EXPECT_EQ(ind->coords().x2, 1280 - 1 - nav_bar_get()->get_style_pad_right());
}

TEST_F(NavBar, the_indicator_opens_the_layer_page_and_the_device_list) {
    // A peer is set so that the disconnect made by opening the device list can be seen.
    link_set_peer(0x7F000001);
    click(ui_test::find("nav_bar.indicator"));
    // One tap does two things: it enters page 1 with argument 0 and opens the device list over it.
    EXPECT_EQ(g_enters, (std::vector<std::pair<int32_t, int32_t>>{{1, 0}}));
    EXPECT_TRUE(device_list_is_open());
    EXPECT_EQ(link_peer(), 0u);
}

using NavBarAlone = app_test::Screen;

TEST_F(NavBarAlone, meters_span_the_scale_up_to_plus_10_db_and_start_at_0) {
    nav_bar_create(scr);
    pass();
    int32_t top = nav_bar_meter_max();
    // The top is the place of +10 dB on the fader's ladder of values, so the meters follow the
    // same scale as the faders.
    EXPECT_EQ(top, ladder_index(VT_FADER, 10.0));
    EXPECT_GT(top, 0);
    for (int i = 0; i < NAV_LAYER_METERS; ++i) {
        Obj *m = nav_bar_layer_meter(i);
        EXPECT_EQ(slider_get_max_value(m), top);
        EXPECT_EQ(slider_get_value(m), 0);
        EXPECT_EQ(obj_get_width(m), 4);
        EXPECT_FALSE(obj_has_flag(m, LV_OBJ_FLAG_CLICKABLE));
        EXPECT_EQ(m->get_style_pad_left(LV_PART_KNOB), 1);
    }
    for (int i = 0; i < NAV_AUX_METERS; ++i)
        EXPECT_EQ(slider_get_max_value(nav_bar_aux_meter(i)), top);
}

TEST_F(NavBar, meter_updates_reach_their_meters_by_group_and_index) {
    Obj *bar = nav_bar_get();
    const int32_t pos = nav_bar_meter_position(-6.0);
    // The meters start at 0, so a position of 0 could not show whether an update had arrived.
    ASSERT_GT(pos, 0);
    struct meter_case {
        uint8_t group, index;
        Obj *meter;
    };
    // Indices 0, 11 and 12 of group 1 go to the layer meters of the same number, while index 24
    // goes to meter 13. Group 2 feeds meters 14 and 15. Group 3 goes to the aux meters, tried at
    // both ends with 0 and 4, except that its index 8 ends up at layer meter 16.
    for (meter_case c :
         {meter_case{1, 0, nav_bar_layer_meter(0)}, meter_case{1, 11, nav_bar_layer_meter(11)},
          meter_case{1, 12, nav_bar_layer_meter(12)}, meter_case{1, 24, nav_bar_layer_meter(13)},
          meter_case{2, 0, nav_bar_layer_meter(14)}, meter_case{2, 1, nav_bar_layer_meter(15)},
          meter_case{3, 0, nav_bar_aux_meter(0)}, meter_case{3, 4, nav_bar_aux_meter(4)},
          meter_case{3, 8, nav_bar_layer_meter(16)}}) {
        nav_bar_set_meter(bar, c.group, c.index, -6.0);
        EXPECT_EQ(meter(c.meter), pos) << int(c.group) << "/" << int(c.index);
    }
}

TEST_F(NavBar, other_strips_move_no_meter) {
    Obj *bar = nav_bar_get();
    // All meters are noted before and after, layer meters first, so that a stray update shows up
    // wherever it lands.
    std::vector<int32_t> before;
    for (int i = 0; i < NAV_LAYER_METERS; ++i)
        before.push_back(meter(nav_bar_layer_meter(i)));
    for (int i = 0; i < NAV_AUX_METERS; ++i)
        before.push_back(meter(nav_bar_aux_meter(i)));
    struct strip {
        uint8_t group, index;
    };
    // These lie in the gaps and just past the ends of the known strips, such as 13 and 23 between
    // 12 and 24 in group 1, or 5 to 7 between 4 and 8 in group 3. Groups 0 and 4 do not belong to
    // any meter.
    for (strip s : {strip{1, 13}, strip{1, 23}, strip{1, 25}, strip{3, 5}, strip{3, 6}, strip{3, 7},
                    strip{3, 9}, strip{2, 2}, strip{4, 0}, strip{0, 0}})
        nav_bar_set_meter(bar, s.group, s.index, 5.0);
    // Strip 1/0 does have a meter, but without a bar the call must change nothing.
    nav_bar_set_meter(nullptr, 1, 0, 5.0);
    std::vector<int32_t> after;
    for (int i = 0; i < NAV_LAYER_METERS; ++i)
        after.push_back(meter(nav_bar_layer_meter(i)));
    for (int i = 0; i < NAV_AUX_METERS; ++i)
        after.push_back(meter(nav_bar_aux_meter(i)));
    EXPECT_EQ(after, before);
}

TEST_F(NavBar, levels_above_the_top_or_minus_infinity_stay_on_the_scale) {
    EXPECT_EQ(nav_bar_meter_position(10.0), nav_bar_meter_max());
    // Levels are limited at both ends: 40 dB gives the same position as 10 dB, and -200 dB and
    // minus infinity both give 0.
    EXPECT_EQ(nav_bar_meter_position(40.0), nav_bar_meter_max());
    EXPECT_EQ(nav_bar_meter_position(-200.0), 0);
    EXPECT_EQ(nav_bar_meter_position(-std::numeric_limits<double>::infinity()), 0);
}

TEST_F(NavBar, retranslate_sets_the_item_texts_again) {
    lang_select("zh-cn");
    // The labels hold copies of the words in the old language until this call looks them up again.
    nav_bar_retranslate();
    EXPECT_EQ(item_text(0), "主页");
    EXPECT_EQ(item_text(2), "辅助输出");
    // The way back is tested too, and the language is left as the fixture set it.
    lang_select("en");
    nav_bar_retranslate();
    EXPECT_EQ(item_text(4), "SYSTEM");
}

// Built without the bar and without the quiet page, so the home page from start-up stays on show.
struct NoNavBar : app_test::Shell {
    void SetUp() override {
        Shell::SetUp();
        build(false, false);
    }
};

TEST_F(NoNavBar, the_main_manager_fills_the_window_and_bar_calls_do_nothing) {
    EXPECT_EQ(nav_bar_get(), nullptr);
    EXPECT_EQ(obj_get_child(ui_root, 0), ui_main_manager);
    EXPECT_EQ(obj_get_height(ui_main_manager), 800);
    // The bar's calls must accept null, as callers may use them without asking whether there is a
    // bar.
    nav_bar_set_online(nullptr, true);
    nav_bar_set_meter(nullptr, 1, 0, 0.0);
    nav_bar_retranslate();
    // Still offline although true was passed above: without a bar the state is not kept.
    EXPECT_FALSE(nav_bar_is_online());
    EXPECT_EQ(ui_current_page_id(), PAGE_HOME);
}

} // namespace
