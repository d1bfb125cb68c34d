/*
 * Checks the home page in both directions between parameter words and mini strips. A test either
 * stores a word in param_image and calls ui_notify_param to watch the fader and label follow, or
 * drags and taps on screen and checks the stored word, the frames sent or the page entered. Level
 * codes count tenths of a dB with 1200 as 0 dB, and the two top bits are flags apart from the
 * level. ui_test_advance gives the meters and the write sender time to run, so results that depend
 * on them are read after it.
 */
#include "pages_fixture.h"

#include "model/app_state.h"
#include "model/commands.h"
#include "model/names.h"
#include "model/param.h"
#include "model/ui_hooks.h"
#include "pages/home_page.h"
#include "pages/strip_meter.h"
#include "system/page_manager.h"
#include "values/names.h"
#include "widgets/fader.h"
#include "widgets/level_meter.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace lvq;
using pages_test::PageShell;

namespace {

// The level word is slot 8 of an input strip but slot 0 of an output or effect strip, so input 3
// uses slot 8 and effect 1 uses slot 0.
ParamId fader_id(int group, int index) {
    return param_strip_word(static_cast<uint8_t>(group), static_cast<uint8_t>(index),
                            group == STRIP_GROUP_INPUT ? 8 : 0);
}

struct HomePageTest : PageShell {
    // The base setup runs first and the recording pages are registered on top of it, so that a tap
    // leaves its page id and argument in g_entered.
    void SetUp() override {
        PageShell::SetUp();
        pages_test::register_recording_pages();
    }
    static Obj *mini(int pos) { return home_page_strip(pos); }
    // The std::string result makes EXPECT_EQ compare characters rather than addresses.
    static std::string text(const Obj *label) { return label_get_text(label); }
    // A drag has to start on the knob to move the fader; a touch elsewhere on the track changes
    // nothing, as the fader tap test shows.
    static QPoint knob_point(Obj *m) { return pages_test::fader_knob_point(mini_strip_fader(m)); }
};

TEST_F(HomePageTest, the_home_page_is_shown_at_start_with_22_strips_in_three_rows) {
    EXPECT_EQ(ui_current_page_id(), PAGE_HOME);
    std::vector<int32_t> tags;
    for (int p = 0; p < HOME_STRIPS; ++p)
        tags.push_back(mini_strip_tag(mini(p)));
    // This order fixes the positions used by the other tests: 0 to 12 are inputs 0 to 12, 13 is
    // input 24, 14 to 18 are outputs 0 to 4, 19 and 20 are the effects, and 21 is output 8.
    std::vector<int32_t> expected;
    for (int i = 0; i <= 12; ++i)
        expected.push_back(strip_make_tag(STRIP_GROUP_INPUT, i));
    expected.push_back(strip_make_tag(STRIP_GROUP_INPUT, 24));
    for (int o = 0; o < 5; ++o)
        expected.push_back(strip_make_tag(STRIP_GROUP_OUTPUT, o));
    expected.push_back(strip_make_tag(STRIP_GROUP_EFFECT, 0));
    expected.push_back(strip_make_tag(STRIP_GROUP_EFFECT, 1));
    expected.push_back(strip_make_tag(STRIP_GROUP_OUTPUT, 8));
    EXPECT_EQ(tags, expected);
    // rows of eight: the row holding "PC/MP3" ends in two empty columns of the same width
    EXPECT_EQ(mini(0)->coords().y1, mini(7)->coords().y1);
    EXPECT_EQ(mini(8)->coords().y1, mini(13)->coords().y1);
    EXPECT_LT(mini(0)->coords().y1, mini(8)->coords().y1);
    EXPECT_LT(mini(8)->coords().y1, mini(14)->coords().y1);
    // Position 13 is the sixth strip of its row (13 - 8 = 5), so it must line up with position 5
    // above it. The last row starts at 14 and is full, so position 21 ends where position 7 does.
    EXPECT_EQ(mini(13)->coords().x1, mini(5)->coords().x1);
    EXPECT_EQ(mini(13)->coords().width(), mini(5)->coords().width());
    EXPECT_EQ(mini(21)->coords().x2, mini(7)->coords().x2);
    EXPECT_TRUE(home_page_timers_running());
}

TEST_F(HomePageTest, strips_have_the_colours_knobs_names_and_bars_of_their_kind) {
    struct Case {
        int pos;
        const char *name;
        const char *knob;
        color_t name_bg;
        int bars;
        color_t fill;
    };
    // One row for each kind of strip, with single and paired inputs and outputs listed separately
    // because a paired strip has two bars, and a paired input also a different knob image from
    // CH1.
    const Case cases[] = {
        {0, "CH1", "0:res/assets/slider/small/img_slider_grey.png", 0x8410, 1, 0x57EF},
        {12, "CH13/14", "0:res/assets/slider/small/img_slider_green.png", 0x8410, 2, 0x57EF},
        {13, "PC/MP3", "0:res/assets/slider/small/img_slider_green.png", 0x8410, 2, 0x57EF},
        {14, "AUX1", "0:res/assets/slider/small/img_slider_blue.png", 0x7458, 1, 0x57EF},
        {18, "AUX5/6", "0:res/assets/slider/small/img_slider_blue.png", 0x7458, 2, 0x57EF},
        {19, "FX1", "0:res/assets/slider/small/img_slider_gold.png", 0xF567, 1, 0x57EF},
        {21, "MAIN", "0:res/assets/slider/small/img_slider_red.png", 0xE002, 2, 0xF568},
    };
    for (const Case &c : cases) {
        // All cases share the same assertions, so the trace puts the strip name into a failure
        // message.
        SCOPED_TRACE(c.name);
        Obj *m = mini(c.pos);
        EXPECT_EQ(text(mini_strip_name_label(m)), c.name);
        EXPECT_EQ(obj_get_style_text_font(mini_strip_name_label(m), LV_PART_MAIN), ui_font_22);
        Fader *f = dynamic_cast<Fader *>(mini_strip_fader(m));
        EXPECT_EQ(f->knob_image, c.knob);
        EXPECT_EQ(f->fill_color, c.fill);
        EXPECT_EQ(obj_get_style_bg_color(mini_strip_name_box(m), LV_PART_MAIN), c.name_bg);
        EXPECT_EQ(mini_strip_bar_count(m), c.bars);
        for (int b = 0; b < c.bars; ++b) {
            Obj *bar = mini_strip_bar(m, b);
            EXPECT_EQ(obj_get_width(bar), 6);
            EXPECT_EQ(dynamic_cast<LevelMeter *>(bar)->max, 120);
            // The bars must not be clickable, or they would swallow the taps that open the channel
            // page.
            EXPECT_FALSE(obj_has_flag(bar, LV_OBJ_FLAG_CLICKABLE));
        }
    }
}

TEST_F(HomePageTest, a_third_bar_narrows_the_first_two_and_a_fifth_is_refused) {
    // Position 0 starts with one bar, so three additions reach the limit of four and the next call
    // returns null instead of a meter.
    Obj *m = mini(0);
    EXPECT_NE(mini_strip_add_meter(m), nullptr);
    EXPECT_NE(mini_strip_add_meter(m), nullptr);
    EXPECT_NE(mini_strip_add_meter(m), nullptr);
    EXPECT_EQ(mini_strip_add_meter(m), nullptr);
    // Widths and coordinates are read only after this step, which gives the layout time to take in
    // the added bars.
    ui_test_advance(10);
    EXPECT_EQ(mini_strip_bar_count(m), 4);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(obj_get_width(mini_strip_bar(m, b)), 4) << b;
    // bar, bar, spacer, bar, bar
    EXPECT_GE(mini_strip_bar(m, 2)->coords().x1 - mini_strip_bar(m, 1)->coords().x2, 4 + 4);
}

TEST_F(HomePageTest, a_fader_word_moves_the_mini_fader_and_its_two_line_level) {
    const ParamId id = fader_id(STRIP_GROUP_INPUT, 3);
    // Code 1200 - 125 = 1075 is 12.5 dB below zero, so the fader reads -125. Bit 15 is set to show
    // that it does not leak into the level.
    param_image[id] = 0x8000 | (1200 - 125);
    ui_notify_param(id);
    EXPECT_EQ(fader_get_value(mini_strip_fader(mini(3))), -125);
    EXPECT_EQ(text(mini_strip_level_label(mini(3))), "-12.5\ndB");

    param_image[id] = 0; // level code 0: minus infinity, fader at its bottom
    ui_notify_param(id);
    EXPECT_EQ(text(mini_strip_level_label(mini(3))), "-\u221E\ndB");
    EXPECT_EQ(fader_get_value(mini_strip_fader(mini(3))), -1200);
}

TEST_F(HomePageTest, words_of_strips_without_a_mini_strip_leave_the_page_unchanged) {
    // The state of every strip is captured first, because a misrouted word could land on any
    // position.
    std::vector<std::string> before;
    std::vector<int32_t> levels;
    for (int p = 0; p < HOME_STRIPS; ++p) {
        before.push_back(text(mini_strip_level_label(mini(p))));
        levels.push_back(fader_get_value(mini_strip_fader(mini(p))));
    }
    std::vector<ParamId> ids;
    for (int o : {5, 6, 7, 9})
        ids.push_back(fader_id(STRIP_GROUP_OUTPUT, o));
    for (int i = 13; i <= 23; ++i)
        ids.push_back(fader_id(STRIP_GROUP_INPUT, i));
    ids.push_back(fader_id(STRIP_GROUP_INPUT, 25));
    ids.push_back(param_strip_word(STRIP_GROUP_INPUT, 0, 6)); // not a fader word
    // If one of these words reached a strip, code 100 would show as 100 - 1200 = -1100, or -110.0
    // dB, which stands out from the captured levels.
    for (ParamId id : ids) {
        param_image[id] = 100;
        ui_notify_param(id);
    }
    for (int p = 0; p < HOME_STRIPS; ++p) {
        EXPECT_EQ(text(mini_strip_level_label(mini(p))), before[p]) << p;
        EXPECT_EQ(fader_get_value(mini_strip_fader(mini(p))), levels[p]) << p;
    }
}

TEST_F(HomePageTest, moving_a_mini_fader_writes_the_level_and_keeps_bits_14_and_15) {
    const ParamId id = fader_id(STRIP_GROUP_OUTPUT, 8);
    // Starts at 0 dB with both flag bits set. After the drag to the bottom the level code is 0, so
    // only the flags remain: 0xC000.
    param_image[id] = 0xC000 | 1200;
    ui_notify_param(id);
    // Clearing the list after the notification leaves only frames caused by the drag.
    sent.clear();
    Obj *m = mini(21);
    const QPoint k = knob_point(m);
    drag(k, QPoint(k.x(), mini_strip_fader(m)->coords().y2 - 1));
    EXPECT_EQ(fader_get_value(mini_strip_fader(m)), -1200);
    EXPECT_EQ(param_image[id], 0xC000);
    EXPECT_EQ(text(mini_strip_level_label(m)), "-\u221E\ndB");
    // The image changes during the drag, but the write itself goes out later, so the sender needs
    // time before written() is read.
    ui_test_advance(60);
    const auto w = written();
    EXPECT_NE(std::find(w.begin(), w.end(), std::pair<uint16_t, uint16_t>{id, 0xC000}), w.end());
    EXPECT_EQ(ui_current_page_id(), PAGE_HOME); // a fader drag is no tap
}

// One tap: the strip position, whether to hit the name box or the first meter, and the page id and
// argument that must be entered.
struct TapCase {
    int pos;
    bool on_name;
    int32_t page;
    int32_t arg;
};

class HomePageTaps : public HomePageTest, public ::testing::WithParamInterface<TapCase> {};

TEST_P(HomePageTaps, a_tap_on_a_strip_opens_its_channel_page) {
    const TapCase c = GetParam();
    Obj *m = mini(c.pos);
    QPoint p;
    if (c.on_name) {
        p = center(mini_strip_name_box(m));
    } else {
        // the meters and their box take no taps: it falls through to the strip
        p = center(mini_strip_bar(m, 0));
    }
    ui_test_click(p);
    EXPECT_EQ(ui_current_page_id(), c.page);
    EXPECT_EQ(pages_test::g_entered.page, c.page);
    EXPECT_EQ(pages_test::g_entered.arg, c.arg);
}

// The argument is the index within the strip's group, not the position: 13 opens input 24, 20
// opens effect 1 and 16 opens output 16 - 14 = 2.
INSTANTIATE_TEST_SUITE_P(Strips, HomePageTaps,
                         ::testing::Values(TapCase{13, true, PAGE_INPUT, 24},
                                           TapCase{13, false, PAGE_INPUT, 24},
                                           TapCase{21, false, PAGE_OUTPUT, 8},
                                           TapCase{2, true, PAGE_INPUT, 2}, TapCase{20, true, PAGE_EFX, 1},
                                           TapCase{16, false, PAGE_OUTPUT, 2}));

TEST_F(HomePageTest, a_tap_on_the_fader_opens_nothing_and_moves_nothing) {
    Obj *m = mini(4);
    Fader *f = dynamic_cast<Fader *>(mini_strip_fader(m));
    // The point lies on the track close to its lower end, far from a knob at 0 dB. A fader that
    // jumped to the touch would read near -1200 here.
    ui_test_click(QPoint(f->coords().x1 + f->track_x1 + 1, f->coords().y2 - 6));
    EXPECT_EQ(fader_get_value(f), 0);
    EXPECT_EQ(ui_current_page_id(), PAGE_HOME);
    // -1 means that no recording page has been entered since the setup.
    EXPECT_EQ(pages_test::g_entered.page, -1);
}

TEST_F(HomePageTest, show_requests_and_reapplies_the_fader_words) {
    ui_switch_page(PAGE_HOME_LAYER, 0);
    ui_test_advance(40);
    const ParamId id = fader_id(STRIP_GROUP_EFFECT, 1);
    // The word changes while the home page is hidden and without a notification, so the -300 read
    // later can only come from entering the page.
    param_image[id] = 1200 - 300;
    // With dispatch off and the commands reset, the pending bits found below are the requests made
    // by the page switch, still waiting to be sent.
    dispatch_enabled = false;
    commands_reset();
    ui_switch_page(PAGE_HOME, 0);
    EXPECT_EQ(fader_get_value(mini_strip_fader(mini(20))), -300);
    // Every input and output is requested, including those without a mini strip.
    for (int i = 0; i < INPUT_COUNT; ++i)
        EXPECT_TRUE(pending_test(param_reads, fader_id(STRIP_GROUP_INPUT, i))) << i;
    for (int o = 0; o < OUTPUT_COUNT; ++o)
        EXPECT_TRUE(pending_test(param_reads, fader_id(STRIP_GROUP_OUTPUT, o))) << o;
    for (ParamId w : {2088, 2133, 2247, 2252, 2250, 2251, 2255, 2256})
        EXPECT_TRUE(pending_test(param_reads, w)) << w;
    dispatch_enabled = true;
}

TEST_F(HomePageTest, meters_follow_their_bytes_and_stay_put_offline) {
    set_synchronised(true);
    dispatch_enabled = false;
    // Each word carries two signed dB bytes, the low one for the first bar and the high one for
    // the second. Here -4 gives 70 and 14 gives the full 120.
    param_image[14] =
        static_cast<uint16_t>(static_cast<uint8_t>(-4) | (static_cast<uint8_t>(14) << 8)); // PC/MP3
    param_image[47] =
        static_cast<uint16_t>(static_cast<uint8_t>(-30) | (static_cast<uint8_t>(0) << 8)); // main
    ui_test_advance(25);
    EXPECT_EQ(level_meter_get_value(mini_strip_bar(mini(13), 0)), 70);
    EXPECT_EQ(level_meter_get_value(mini_strip_bar(mini(13), 1)), 120);
    EXPECT_EQ(level_meter_get_value(mini_strip_bar(mini(21), 0)), 10);
    EXPECT_EQ(level_meter_get_value(mini_strip_bar(mini(21), 1)), 90);
    // Both bytes drop to -100, yet one tick lowers the bar by only 5, from 120 to 115.
    param_image[14] = static_cast<uint16_t>(static_cast<uint8_t>(-100) | (static_cast<uint8_t>(-100) << 8));
    ui_test_advance(20);
    EXPECT_EQ(level_meter_get_value(mini_strip_bar(mini(13), 1)), 115);
    // Offline, the bar must hold 115 although the word still says -100; ten more ticks of 5 would
    // have brought it down to 65.
    set_synchronised(false);
    ui_test_advance(200);
    EXPECT_EQ(level_meter_get_value(mini_strip_bar(mini(13), 1)), 115);
    dispatch_enabled = true;
}

TEST_F(HomePageTest, user_names_replace_the_defaults_and_a_line_break_takes_the_small_font) {
    // Names are stored by a running index: inputs from 0, outputs from 26 and effects from 36, so
    // 36 is effect 0 at position 19.
    std::snprintf(strip_names[5], NAME_STORE_SIZE, "%s", "Lead\nVox");
    std::snprintf(strip_names[36], NAME_STORE_SIZE, "%s", "Hall");
    ASSERT_NE(ui_hooks.home_refresh_names, nullptr);
    ui_hooks.home_refresh_names();
    EXPECT_EQ(text(mini_strip_name_label(mini(5))), "Lead\nVox");
    EXPECT_EQ(obj_get_style_text_font(mini_strip_name_label(mini(5)), LV_PART_MAIN), ui_font_16);
    EXPECT_EQ(text(mini_strip_name_label(mini(19))), "Hall");
    EXPECT_EQ(obj_get_style_text_font(mini_strip_name_label(mini(19)), LV_PART_MAIN), ui_font_22);

    // An empty name brings back the default CH6, and with the line break gone the font returns to
    // the large one.
    ui_hooks.page_on_strip_name(5, "");
    EXPECT_EQ(text(mini_strip_name_label(mini(5))), "CH6");
    EXPECT_EQ(obj_get_style_text_font(mini_strip_name_label(mini(5)), LV_PART_MAIN), ui_font_22);
    ui_hooks.page_on_strip_name(26 + 8, "PA");
    EXPECT_EQ(text(mini_strip_name_label(mini(21))), "PA");
    // Empties the entries again so that the names set here do not carry over.
    strip_names[5][0] = strip_names[36][0] = '\0';
}

} // namespace
