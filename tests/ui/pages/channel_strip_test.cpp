/*
 * Drives a channel strip through its setters and through simulated touches, then checks the texts,
 * child objects, geometry and events that result. The text tests call the formatters directly,
 * while the others share a fixture that builds a strip on the test screen and logs its callbacks.
 * Both texts are copied inside the callback, which lets a test tell whether a text changes before
 * or after its event. Coordinates come from the last layout, so a test that changes size or meter
 * mode calls pass() before comparing positions.
 */
#include "pages_fixture.h"

#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/level_meter.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <algorithm>

#include <string>
#include <vector>

using namespace lvq;
using pages_test::PagesTest;

namespace {

std::string level_text(int32_t v) {
    char buf[32];
    channel_strip_level_text(v, buf, sizeof buf);
    return buf;
}
std::string pan_text(int32_t p) {
    char buf[32];
    channel_strip_pan_text(p, buf, sizeof buf);
    return buf;
}

// The value is in tenths of a decibel and the sign switches at -1200 itself, as -1199 still prints
// a number. The -5 case guards the minus sign: -5 / 10 is 0 in integer arithmetic, which alone
// would print without it.
TEST(ChannelStripText, level_reads_minus_infinity_below_minus_119_9_and_one_decimal_above) {
    EXPECT_EQ(level_text(-1200), "-\u221E");
    EXPECT_EQ(level_text(-3000), "-\u221E");
    EXPECT_EQ(level_text(-1199), "-119.9dB");
    EXPECT_EQ(level_text(-5), "-0.5dB");
    EXPECT_EQ(level_text(0), "0.0dB");
    EXPECT_EQ(level_text(100), "10.0dB");
    EXPECT_EQ(level_text(7), "0.7dB");
}

TEST(ChannelStripText, pan_reads_left_right_or_centre) {
    EXPECT_EQ(pan_text(-37), "L 37%");
    EXPECT_EQ(pan_text(0), "L = R");
    EXPECT_EQ(pan_text(100), "R 100%");
    EXPECT_EQ(pan_text(1), "R 1%");
}

// The texts are copies because the labels go on changing after the event, and a kept pointer would
// not show what they read at that moment.
struct Call {
    int code;
    bool checked;          // state of the reporting button, or of mute for other codes
    std::string level_txt; // level text at the time of the call
    std::string pan_txt;
};

struct ChannelStripTest : PagesTest {
    Obj *strip = nullptr;
    ChannelStrip *s = nullptr;
    std::vector<Call> calls;
    int tag = 0x1234;

    // Static so that it can serve as a plain function callback; the fixture comes back through the
    // data pointer. Only solo and phantom events read their own button. Enter, name, pan and level
    // events record the mute state instead.
    static void on_event(Obj *strip, int code, void *data) {
        auto *t = static_cast<ChannelStripTest *>(data);
        bool checked = false;
        if (code == STRIP_EV_SOLO)
            checked = channel_strip_get_solo(strip);
        else if (code == STRIP_EV_PHANTOM)
            checked = channel_strip_get_phantom(strip);
        else
            checked = channel_strip_get_mute(strip);
        t->calls.push_back({code, checked, label_get_text(channel_strip_get_level_text(strip)),
                            label_get_text(channel_strip_get_pan_text(strip))});
    }

    // The base fixture goes first because the strip is created on its scr. The callback is set
    // before the first layout pass, so an event sent during layout would be logged as well.
    void SetUp() override {
        PagesTest::SetUp();
        strip = channel_strip_create(scr);
        s = dynamic_cast<ChannelStrip *>(strip);
        obj_set_size(strip, 160, 700);
        obj_set_pos(strip, 20, 40);
        obj_set_style_bg_color(strip, 0x3186, LV_PART_MAIN);
        channel_strip_set_callback(strip, on_event, this);
        pass();
        ui_test_advance(10);
    }
    std::vector<int> codes() const {
        std::vector<int> c;
        for (const Call &k : calls)
            c.push_back(k.code);
        return c;
    }
    QPoint knob_point() const { return pages_test::fader_knob_point(s->fader); }
};

TEST_F(ChannelStripTest, creation_shows_zero_db_centre_pan_one_meter_and_ch_names) {
    EXPECT_STREQ(label_get_text(s->level_text), "0.0dB");
    EXPECT_STREQ(label_get_text(s->pan_text), "L = R");
    EXPECT_STREQ(label_get_text(s->top_text), "CH");
    EXPECT_STREQ(label_get_text(s->name_btn), "CH");
    EXPECT_EQ(fader_get_value(s->fader), 0);
    EXPECT_EQ(s->meter_mode, 0);
    ASSERT_NE(s->meters[0], nullptr);
    EXPECT_EQ(s->meters[1], nullptr);
    EXPECT_EQ(dynamic_cast<LevelMeter *>(s->meters[0])->max, 100);
    EXPECT_EQ(s->badge, nullptr);
    EXPECT_EQ(s->group_indicator, nullptr);
    EXPECT_EQ(channel_strip_get_callback_data(strip), this);
    // the top text is drawn over the fader row
    EXPECT_EQ(obj_get_index(s->top_text), static_cast<int32_t>(obj_get_child_cnt(s->fader_area)) - 1);
    EXPECT_STREQ(label_get_text(ui_chip_get_label(s->mute_btn)), "静音");
}

TEST_F(ChannelStripTest, setters_change_what_is_shown_and_never_call_back) {
    channel_strip_set_level(strip, -1200);
    EXPECT_STREQ(label_get_text(s->level_text), "-\u221E");
    channel_strip_set_level(strip, 100);
    EXPECT_STREQ(label_get_text(s->level_text), "10.0dB");
    EXPECT_EQ(fader_get_value(s->fader), 100);
    channel_strip_set_pan(strip, -37);
    EXPECT_STREQ(label_get_text(s->pan_text), "L 37%");
    EXPECT_EQ(channel_strip_get_pan(strip), -37);
    channel_strip_set_mute(strip, true);
    channel_strip_set_solo(strip, true);
    channel_strip_set_phantom(strip, true);
    EXPECT_TRUE(channel_strip_get_mute(strip));
    EXPECT_TRUE(channel_strip_get_solo(strip));
    EXPECT_TRUE(channel_strip_get_phantom(strip));
    channel_strip_set_solo(strip, false);
    EXPECT_FALSE(channel_strip_get_solo(strip));
    channel_strip_set_top_text(strip, "CH1");
    channel_strip_set_name(strip, "Vocal");
    EXPECT_STREQ(label_get_text(s->top_text), "CH1");
    EXPECT_STREQ(label_get_text(s->name_btn), "Vocal");
    // Advancing time before reading the log also catches an event that is sent late instead of
    // from within a setter.
    ui_test_advance(100);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ChannelStripTest, each_button_reports_its_code_with_the_toggle_already_done) {
    ui_test_click(center(s->enter_btn));
    ui_test_click(center(s->mute_btn));
    ui_test_click(center(s->solo_btn));
    ui_test_click(center(s->phantom_btn));
    ui_test_click(center(s->name_btn));
    ASSERT_EQ(codes(), (std::vector<int>{STRIP_EV_ENTER, STRIP_EV_MUTE, STRIP_EV_SOLO, STRIP_EV_PHANTOM,
                                         STRIP_EV_NAME}));
    // The enter event logged the mute state, which was still off because that button is tapped
    // next. The following three calls read mute, solo and phantom, each already switched on when
    // its callback ran.
    EXPECT_FALSE(calls[0].checked);
    EXPECT_TRUE(calls[1].checked);
    EXPECT_TRUE(calls[2].checked);
    EXPECT_TRUE(calls[3].checked);
    EXPECT_FALSE(obj_has_state(s->enter_btn, LV_STATE_CHECKED));
    ui_test_click(center(s->mute_btn));
    EXPECT_FALSE(calls.back().checked);
}

TEST_F(ChannelStripTest, a_pan_drag_updates_the_text_before_reporting) {
    const Area &a = s->pan_slider->coords();
    drag(QPoint(a.x1 + a.width() / 2, (a.y1 + a.y2) / 2), QPoint(a.x1 + a.width() / 4, (a.y1 + a.y2) / 2));
    ASSERT_FALSE(calls.empty());
    for (const Call &c : calls)
        EXPECT_EQ(c.code, STRIP_EV_PAN);
    const int32_t pan = channel_strip_get_pan(strip);
    EXPECT_LT(pan, 0);
    // Had the callback run before the label was updated, the last snapshot could still show the
    // text of an earlier drag step.
    EXPECT_EQ(calls.back().pan_txt, pan_text(pan));
}

TEST_F(ChannelStripTest, a_fader_drag_reports_before_the_level_text_follows) {
    const QPoint k = knob_point();
    drag(k, k - QPoint(0, 60), 1);
    // Exactly one event is required here, since a second one would already see the text left by
    // the first.
    ASSERT_EQ(codes(), std::vector<int>{STRIP_EV_LEVEL});
    EXPECT_EQ(calls[0].level_txt, "0.0dB"); // still the old text inside the callback
    const int32_t v = fader_get_value(s->fader);
    EXPECT_GT(v, 0);
    EXPECT_EQ(label_get_text(s->level_text), level_text(v));
}

TEST_F(ChannelStripTest, a_null_callback_lets_the_user_change_the_strip_alone) {
    channel_strip_set_callback(strip, nullptr, nullptr);
    ui_test_click(center(s->mute_btn));
    EXPECT_TRUE(channel_strip_get_mute(strip));
    EXPECT_TRUE(calls.empty());
}

TEST_F(ChannelStripTest, a_hidden_phantom_button_is_invisible_and_takes_no_taps) {
    channel_strip_hide_phantom(strip);
    // Opacity and input are checked separately, because an object that is merely transparent could
    // still receive the tap.
    EXPECT_EQ(obj_get_style_opa(s->phantom_btn, LV_PART_MAIN), 0);
    ui_test_click(center(s->phantom_btn));
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(channel_strip_get_phantom(strip));
    channel_strip_show_phantom(strip);
    EXPECT_EQ(obj_get_style_opa(s->phantom_btn, LV_PART_MAIN), 255);
    ui_test_click(center(s->phantom_btn));
    EXPECT_EQ(codes(), std::vector<int>{STRIP_EV_PHANTOM});
}

TEST_F(ChannelStripTest, a_hidden_pan_is_invisible_and_cannot_be_dragged) {
    channel_strip_hide_pan(strip);
    EXPECT_EQ(obj_get_style_opa(s->pan_text, LV_PART_MAIN), 0);
    EXPECT_EQ(obj_get_style_opa(s->pan_slider, LV_PART_MAIN), 0);
    const Area &a = s->pan_slider->coords();
    drag(QPoint(a.x1 + a.width() / 2, (a.y1 + a.y2) / 2), QPoint(a.x1 + 4, (a.y1 + a.y2) / 2));
    EXPECT_EQ(channel_strip_get_pan(strip), 0);
    EXPECT_TRUE(calls.empty());
}

TEST_F(ChannelStripTest, meter_modes_create_and_delete_meters) {
    channel_strip_set_meter_mode(strip, 2);
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(s->meters[i], nullptr) << i;
    // Index -1 addresses the whole set, and a later call with a real index overrides one meter.
    // That is why meter 0 reads 60 and meter 3 reads 90.
    channel_strip_set_meter_range(strip, -1, 0, 120);
    channel_strip_set_meter_level(strip, -1, 60);
    channel_strip_set_meter_level(strip, 3, 90);
    EXPECT_EQ(channel_strip_get_meter_level(strip, 0), 60);
    EXPECT_EQ(channel_strip_get_meter_level(strip, 3), 90);

    // Returning to one meter keeps slot 0 with its level and clears the other slots. Reading a
    // deleted meter gives 0, not its last level of 90.
    channel_strip_set_meter_mode(strip, 0);
    EXPECT_NE(s->meters[0], nullptr);
    EXPECT_EQ(s->meters[1], nullptr);
    EXPECT_EQ(s->meters[2], nullptr);
    EXPECT_EQ(s->meters[3], nullptr);
    EXPECT_EQ(channel_strip_get_meter_level(strip, 0), 60);
    EXPECT_EQ(channel_strip_get_meter_level(strip, 3), 0);

    // Slot 1 gets a new meter that inherits nothing from the deleted one: its maximum is 100 again
    // instead of 120, and its level is 0 instead of 60.
    channel_strip_set_meter_mode(strip, 1);
    ASSERT_NE(s->meters[1], nullptr);
    EXPECT_EQ(s->meters[2], nullptr);
    EXPECT_EQ(dynamic_cast<LevelMeter *>(s->meters[1])->max, 100);
    EXPECT_EQ(channel_strip_get_meter_level(strip, 1), 0);
}

TEST_F(ChannelStripTest, operations_on_missing_meters_or_bad_indexes_are_skipped) {
    // In mode 0 index 2 is a valid slot without a meter, while 7, 4 and -2 lie outside the four
    // slots. The value -1 means the whole set in a setter but names no single meter to read, so
    // the getter returns 0. The last check shows that no skipped call reached meter 0.
    channel_strip_set_meter_level(strip, 2, 50);
    channel_strip_set_meter_range(strip, 7, 0, 10);
    channel_strip_set_meter_level(strip, -2, 50);
    EXPECT_EQ(channel_strip_get_meter_level(strip, 2), 0);
    EXPECT_EQ(channel_strip_get_meter_level(strip, -1), 0);
    EXPECT_EQ(channel_strip_get_meter_level(strip, 4), 0);
    EXPECT_EQ(channel_strip_get_meter_level(strip, 0), 0);
}

// Every meter spans the knob centre's travel plus one pixel on each side.
void expect_meters_on_travel(const ChannelStrip *s, int count) {
    // Travel bounds are relative to the fader, so its y1 is added to get screen rows. With bounds
    // of 48 and 352 a meter starts at row 47 and is 306 high, ending on row 352. A failed
    // ASSERT_NE leaves only this helper, and the calling test goes on.
    const coord_t t = fader_get_travel_top(s->fader), b = fader_get_travel_bottom(s->fader);
    for (int i = 0; i < count; ++i) {
        ASSERT_NE(s->meters[i], nullptr);
        EXPECT_EQ(s->meters[i]->coords().y1, s->fader->coords().y1 + t - 1) << i;
        EXPECT_EQ(obj_get_height(s->meters[i]), b - t + 2) << i;
    }
}

TEST_F(ChannelStripTest, meters_line_up_with_the_knob_travel_in_every_mode_and_after_a_resize) {
    expect_meters_on_travel(s, 1);
    const Area col = s->meter_col->coords();
    EXPECT_EQ(s->meters[0]->coords().x1, col.x1 + 4);
    EXPECT_EQ(obj_get_width(s->meters[0]), col.width() - 8);

    channel_strip_set_meter_mode(strip, 2);
    pass();
    expect_meters_on_travel(s, 4);
    const coord_t w = obj_get_width(s->meter_col);
    // The gaps are 2, 4 and 2 pixels, 8 in all, which groups the meters in two pairs. A column 40
    // wide gives g = 8 and offsets 0, 10, 22 and 32, so the last meter ends at 40. The division
    // truncates, which can leave up to 3 pixels unused on the right.
    const coord_t g = (w - 8) / 4;
    const coord_t x0 = s->meter_col->coords().x1;
    const coord_t xs[4] = {0, g + 2, 2 * g + 6, 3 * g + 8};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(s->meters[i]->coords().x1, x0 + xs[i]) << i;
        EXPECT_EQ(obj_get_width(s->meters[i]), g) << i;
    }

    channel_strip_set_meter_mode(strip, 1);
    obj_set_size(strip, 180, 520);
    pass();
    expect_meters_on_travel(s, 2);
    // Two meters share the column with a single gap of 4: a width of 40 gives 18 each, and the
    // second starts at offset 22.
    const coord_t w1 = obj_get_width(s->meter_col), g1 = (w1 - 4) / 2;
    EXPECT_EQ(s->meters[1]->coords().x1, s->meter_col->coords().x1 + g1 + 4);
    // the zone pictures follow the new height
    ASSERT_NE(level_meter_lit_image(s->meters[0]), nullptr);
    EXPECT_EQ(level_meter_lit_image(s->meters[0])->height(), obj_get_height(s->meters[0]));
}

TEST_F(ChannelStripTest, the_badge_sits_on_the_phantom_button_and_follows_a_resize) {
    // Setting a text while there is no badge does not create one. The text is set again once the
    // badge exists, so the test does not rely on the first one being remembered.
    channel_strip_set_badge_text(strip, "Hall");
    EXPECT_EQ(s->badge, nullptr);
    channel_strip_hide_phantom(strip);
    channel_strip_show_badge(strip);
    ASSERT_NE(s->badge, nullptr);
    Obj *badge = s->badge;
    channel_strip_show_badge(strip);
    EXPECT_EQ(s->badge, badge);
    channel_strip_set_badge_text(strip, "Hall");
    EXPECT_STREQ(label_get_text(badge), "Hall");
    // The badge takes no part in the strip's layout and is its last child, so it is drawn over the
    // buttons. Its position therefore has to be worked out again when the layout moves the phantom
    // button.
    EXPECT_TRUE(obj_has_flag(badge, LV_OBJ_FLAG_IGNORE_LAYOUT));
    EXPECT_EQ(obj_get_index(badge), static_cast<int32_t>(obj_get_child_cnt(strip)) - 1);
    pass();
    // x = button x1 - strip x1 - left padding, in the strip's content area (which starts after the
    // strip's 1-pixel border)
    const coord_t border = obj_get_style_border_width(strip, LV_PART_MAIN);
    // For example, with the strip at x 20, a border of 1, left padding p and the button at x 30,
    // the badge gets x = 10 - p. Its origin is 20 + 1 + p, which puts it at 31.
    EXPECT_EQ(badge->coords().x1, s->phantom_btn->coords().x1 + border);
    EXPECT_EQ(badge->coords().y1, s->phantom_btn->coords().y1 + border);

    obj_set_size(strip, 142, 600);
    channel_strip_set_level(strip, -1200); // a layout pass without the badge in the way
    pass();
    ui_test_advance(10);
    EXPECT_EQ(badge->coords().x1, s->phantom_btn->coords().x1 + border);
    EXPECT_EQ(badge->coords().y1, s->phantom_btn->coords().y1 + border);
}

TEST_F(ChannelStripTest, a_swipe_across_the_strip_scrolls_the_row_but_a_knob_drag_does_not) {
    Obj *row = bare(scr, 400, 760);
    obj_set_pos(row, 300, 0);
    obj_set_layout(row, LV_LAYOUT_FLEX);
    obj_set_flex_flow(row, LV_FLEX_FLOW_ROW);
    obj_add_flag(row, LV_OBJ_FLAG_SCROLLABLE);
    // The fixture's strip becomes the first child of the row and keeps its callback, so events are
    // still logged. Five strips of 160 need at least 800 pixels in a row 400 wide, which gives it
    // something to scroll.
    obj_set_parent(strip, row);
    for (int i = 0; i < 4; ++i) {
        Obj *o = channel_strip_create(row);
        obj_set_size(o, 160, 700);
    }
    pass();
    const QPoint k = knob_point();
    drag(k, k - QPoint(100, 0));
    ui_test_advance(400);
    EXPECT_EQ(obj_get_scroll_x(row), 0);
    const QPoint name = center(s->name_btn);
    drag(name, name - QPoint(100, 0));
    ui_test_advance(600);
    EXPECT_GT(obj_get_scroll_x(row), 0);
    // neither gesture was a tap
    const std::vector<int> c = codes();
    EXPECT_TRUE(std::find(c.begin(), c.end(), STRIP_EV_NAME) == c.end());
}

} // namespace
