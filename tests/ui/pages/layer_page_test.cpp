/*
 * Checks the page with the full-size channel strips, which shows one of two layers: 22 mixed
 * strips on layer 0 and five outputs on layer 1. Words stored in param_image reach the strips
 * through ui_notify_param and must not be echoed, while taps, drags and encoder steps change the
 * image at once and send their writes later. Tests therefore call settle before reading written(),
 * and reveal before touching a strip beyond the right edge. The rest covers scrolling, meter
 * timing, names and partial layout, which must give the same geometry as a full pass.
 */
#include "pages_fixture.h"

#include "find_obj.h"

#include "link/frame.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/names.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/ui_hooks.h"
#include "pages/layer_page.h"
#include "pages/strip_meter.h"
#include "system/page_manager.h"
#include "values/names.h"
#include "values/value_text.h"
#include "values/value_type.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/level_meter.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <QRect>

#include <string>
#include <vector>

using namespace lvq;
using pages_test::PageShell;

namespace {

// The slots used below depend on the group. Inputs have phantom power in 1, on/off in 6, pan in 7,
// fader in 8 and solo in 19. Outputs have the fader in 0 and solo in 12 and 13. Effects have
// on/off in 1 and the type in 40.
ParamId word(int group, int index, int slot) {
    return param_strip_word(static_cast<uint8_t>(group), static_cast<uint8_t>(index),
                            static_cast<uint8_t>(slot));
}

struct LayerPageTest : PageShell {
    // The recording pages are registered before the layer page opens. Opening it leaves g_entered
    // untouched, which is why tests can expect -1 there until a strip opens a channel page.
    void SetUp() override {
        PageShell::SetUp();
        pages_test::register_recording_pages();
        open(0);
    }
    // The layer number travels as the page argument. The 40 ms afterwards let the page settle
    // before positions are read for touches.
    void open(int layer) {
        ui_switch_page(PAGE_HOME_LAYER, layer);
        ui_test_advance(40);
    }
    static Obj *strip(int layer, int pos) { return layer_page_strip(layer, pos); }
    // The tag is an integer kept in the strip's user data pointer itself, so it is cast back and
    // never dereferenced.
    static int32_t tag(int layer, int pos) {
        return static_cast<int32_t>(
            reinterpret_cast<intptr_t>(channel_strip_get_user_data(strip(layer, pos))));
    }
    // Brings a strip of layer 0 into view without animation.
    void reveal(int pos) {
        obj_scroll_to_view(strip(0, pos), LV_ANIM_OFF);
        ui_test_advance(40);
    }
    // Clicks at the screen position of the centre, so the object must be in view on the visible
    // layer.
    void click(const Obj *o) { ui_test_click(center(o)); }
    // Lets the write sender run.
    void settle() { ui_test_advance(60); }
    static std::string text(const Obj *label) { return label_get_text(label); }
    static QPoint knob_point(Obj *s) { return pages_test::fader_knob_point(channel_strip_get_fader(s)); }
};

TEST_F(LayerPageTest, layer_0_lists_inputs_auxes_effects_and_main_in_order) {
    std::vector<int32_t> tags;
    for (int p = 0; p < LAYER0_STRIPS; ++p)
        tags.push_back(tag(0, p));
    // Positions follow from this list: 13 is input 24, outputs 0 to 4 start at 14, effects 0 and 1
    // are 19 and 20, and output 8 is 21. On layer 1 the position equals the output index.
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
    for (int p = 0; p < LAYER1_STRIPS; ++p)
        EXPECT_EQ(tag(1, p), strip_make_tag(STRIP_GROUP_OUTPUT, p));
    // The first position past the end of each layer gives null: layer 0 ends at 21 and layer 1 at
    // 4.
    EXPECT_EQ(layer_page_strip(0, 22), nullptr);
    EXPECT_EQ(layer_page_strip(1, 5), nullptr);
}

TEST_F(LayerPageTest, strips_carry_the_names_knobs_colours_and_meters_of_their_kind) {
    struct Case {
        int pos;
        const char *name;
        const char *knob;
        color_t name_bg;
        int meters;
        bool phantom_shown;
        bool badge;
    };
    // Here all inputs share the grey knob, paired ones included. Only inputs offer phantom power,
    // and only effects carry a badge.
    const Case cases[] = {
        {0, "CH1", "0:res/assets/slider/normal/img_slider_grey.png", 0x8410, 1, true, false},
        {12, "CH13/14", "0:res/assets/slider/normal/img_slider_grey.png", 0x8410, 2, true, false},
        {13, "PC/MP3", "0:res/assets/slider/normal/img_slider_grey.png", 0x8410, 2, true, false},
        {14, "AUX1", "0:res/assets/slider/normal/img_slider_blue.png", 0x7458, 1, false, false},
        {18, "AUX5/6", "0:res/assets/slider/normal/img_slider_blue.png", 0x7458, 2, false, false},
        {19, "FX1", "0:res/assets/slider/normal/img_slider_gold.png", 0xF567, 1, false, true},
        {21, "MAIN", "0:res/assets/slider/normal/img_slider_red.png", 0xE002, 2, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Obj *s = strip(0, c.pos);
        EXPECT_EQ(text(channel_strip_get_name_button(s)), c.name);
        EXPECT_EQ(text(channel_strip_get_top_text(s)), c.name);
        Fader *f = dynamic_cast<Fader *>(channel_strip_get_fader(s));
        EXPECT_EQ(f->knob_image, c.knob);
        EXPECT_EQ(f->fill_color, 0xF568);
        EXPECT_EQ(obj_get_style_bg_color(channel_strip_get_name_button(s), LV_PART_MAIN), c.name_bg);
        EXPECT_EQ(obj_get_style_bg_color(s, LV_PART_MAIN), 0x3186);
        EXPECT_EQ(obj_get_style_min_width(s, LV_PART_MAIN), 142);
        EXPECT_EQ(obj_get_style_max_width(s, LV_PART_MAIN), 180);
        // Counts the slots that hold a meter, since a strip returns null for the meter slots it
        // does not use.
        int meters = 0;
        for (int m = 0; m < 4; ++m)
            if (channel_strip_get_meter(s, m)) {
                ++meters;
                EXPECT_EQ(dynamic_cast<LevelMeter *>(channel_strip_get_meter(s, m))->max, 120);
            }
        EXPECT_EQ(meters, c.meters);
        // The phantom button object exists on every strip tested here, so its clickable flag tells
        // whether it is offered.
        EXPECT_EQ(obj_has_flag(channel_strip_get_phantom_button(s), LV_OBJ_FLAG_CLICKABLE), c.phantom_shown);
        EXPECT_EQ(channel_strip_get_badge(s) != nullptr, c.badge);
    }
    EXPECT_EQ(text(ui_chip_get_label(channel_strip_get_enter_button(strip(0, 0)))), "ENTER");
    EXPECT_EQ(text(ui_chip_get_label(channel_strip_get_mute_button(strip(1, 0)))), "MUTE");
}

TEST_F(LayerPageTest, entering_with_1_shows_the_aux_layer_and_2_or_more_keeps_the_current_one) {
    EXPECT_EQ(layer_page_visible_layer(), 0);
    EXPECT_TRUE(obj_is_visible(layer_page_layer(0)));
    open(1);
    EXPECT_EQ(layer_page_visible_layer(), 1);
    EXPECT_TRUE(obj_is_visible(layer_page_layer(1)));
    EXPECT_FALSE(obj_is_visible(layer_page_layer(0)));
    // Arguments outside 0 and 1 are ignored rather than clamped: clamping -1 would have switched
    // back to layer 0.
    open(2);
    EXPECT_EQ(layer_page_visible_layer(), 1);
    open(-1);
    EXPECT_EQ(layer_page_visible_layer(), 1);
    open(0);
    EXPECT_EQ(layer_page_visible_layer(), 0);
}

TEST_F(LayerPageTest, a_mixer_change_of_aux_3_moves_the_visible_layers_strip_only) {
    open(1);
    // Output 3 has a strip on both layers, at position 3 on layer 1 and at 14 + 3 = 17 on layer 0.
    // Only the visible one may move, so the hidden copy still reads 0.
    const ParamId id = word(STRIP_GROUP_OUTPUT, 3, 0);
    param_image[id] = 1200 - 150; // -15.0 dB
    ui_notify_param(id);
    EXPECT_EQ(fader_get_value(channel_strip_get_fader(strip(1, 3))), -150);
    EXPECT_EQ(text(channel_strip_get_level_text(strip(1, 3))), "-15.0dB");
    EXPECT_EQ(fader_get_value(channel_strip_get_fader(strip(0, 17))), 0);
}

TEST_F(LayerPageTest, mixer_words_set_the_strips_without_writing_anything_back) {
    param_image[word(STRIP_GROUP_INPUT, 2, 6)] = 0;        // off: muted
    param_image[word(STRIP_GROUP_INPUT, 2, 1)] = 1;        // +48V on
    param_image[word(STRIP_GROUP_INPUT, 2, 7)] = 100 - 37; // pan L 37 (100 is the centre)
    param_image[word(STRIP_GROUP_INPUT, 2, 19)] = SOLO_ON_WORD;
    param_image[word(STRIP_GROUP_INPUT, 24, 8)] = 0xC000 | 1100; // flags kept apart from the level
    param_image[word(STRIP_GROUP_OUTPUT, 8, 12)] = 1200;
    param_image[word(STRIP_GROUP_EFFECT, 1, 1)] = 0;
    // Clearing here and checking written() after settle proves that applying mixer values does not
    // send them back, which would echo every change to the mixer.
    sent.clear();
    for (ParamId id :
         {word(STRIP_GROUP_INPUT, 2, 6), word(STRIP_GROUP_INPUT, 2, 1), word(STRIP_GROUP_INPUT, 2, 7),
          word(STRIP_GROUP_INPUT, 2, 19), word(STRIP_GROUP_INPUT, 24, 8), word(STRIP_GROUP_OUTPUT, 8, 12),
          word(STRIP_GROUP_EFFECT, 1, 1)})
        ui_notify_param(id);
    settle();
    Obj *in2 = strip(0, 2);
    EXPECT_TRUE(channel_strip_get_mute(in2));
    EXPECT_TRUE(channel_strip_get_phantom(in2));
    // Pan is stored with an offset of 100, so the word 63 becomes -37 and is shown as L 37%.
    EXPECT_EQ(channel_strip_get_pan(in2), -37);
    EXPECT_EQ(text(channel_strip_get_pan_text(in2)), "L 37%");
    EXPECT_TRUE(channel_strip_get_solo(in2));
    // Input 24 sits at position 13. Without its two flag bits the word is 1100, and 1100 - 1200 =
    // -100, or -10.0 dB.
    EXPECT_EQ(fader_get_value(channel_strip_get_fader(strip(0, 13))), -100);
    // Position 21 is output 8, whose solo shows as lit when slot 12 holds 1200. Position 20 below
    // it is effect 1, muted by a 0 in slot 1.
    EXPECT_TRUE(channel_strip_get_solo(strip(0, 21)));
    EXPECT_TRUE(channel_strip_get_mute(strip(0, 20)));
    EXPECT_TRUE(written().empty());
}

TEST_F(LayerPageTest, the_effect_badge_shows_the_effect_type_name) {
    const ParamId id = word(STRIP_GROUP_EFFECT, 0, 40);
    param_image[id] = 3;
    ui_notify_param(id);
    Obj *badge = channel_strip_get_badge(strip(0, 19));
    ASSERT_NE(badge, nullptr);
    // Checked on its own, because two empty strings would pass the comparison that follows.
    EXPECT_FALSE(text(badge).empty());
    EXPECT_EQ(text(badge), param_value_text(id).c_str());
}

TEST_F(LayerPageTest, mute_solo_and_phantom_taps_write_their_words) {
    const ParamId mute = word(STRIP_GROUP_INPUT, 1, 6), solo = word(STRIP_GROUP_INPUT, 1, 19),
                  phantom = word(STRIP_GROUP_INPUT, 1, 1);
    // 0x84B0 is bit 15 plus 1200 (0x4B0). Notifying both words first makes the strip agree with
    // the image, so each tap toggles from a known state.
    param_image[solo] = 0x84B0 | 0; // lit
    ui_notify_param(solo);
    param_image[mute] = 1;
    ui_notify_param(mute);
    sent.clear();
    click(channel_strip_get_mute_button(strip(0, 1)));
    // The mute word holds "on": muting writes 0 and 1 means audible.
    EXPECT_EQ(param_image[mute], 0);
    click(channel_strip_get_solo_button(strip(0, 1))); // was lit: now off, level kept
    EXPECT_EQ(param_image[solo], solo_off_word(0x84B0));
    click(channel_strip_get_solo_button(strip(0, 1)));
    EXPECT_EQ(param_image[solo], SOLO_ON_WORD);
    click(channel_strip_get_phantom_button(strip(0, 1)));
    EXPECT_EQ(param_image[phantom], 1);
    // Solo was tapped twice before the sender is given time, so only its final value is required
    // among the writes, not the off value in between.
    settle();
    const auto w = written();
    auto has = [&](ParamId id, uint16_t v) {
        return std::find(w.begin(), w.end(), std::pair<uint16_t, uint16_t>{id, v}) != w.end();
    };
    EXPECT_TRUE(has(mute, 0));
    EXPECT_TRUE(has(solo, SOLO_ON_WORD));
    EXPECT_TRUE(has(phantom, 1));
    // the page is not told again: the strip keeps what the user made of it
    EXPECT_TRUE(channel_strip_get_mute(strip(0, 1)));
}

TEST_F(LayerPageTest, solo_on_an_output_writes_0_db_to_its_monitor_word_and_partner) {
    // Position 16 is output 2, reached by scrolling first because the click goes to a screen
    // position.
    reveal(16);
    const ParamId s12 = word(STRIP_GROUP_OUTPUT, 2, 12), s13 = word(STRIP_GROUP_OUTPUT, 2, 13);
    click(channel_strip_get_solo_button(strip(0, 16)));
    // Both words must change together in each direction: 1200 is 0 dB when solo is on, and 0
    // silences them when it is off.
    EXPECT_EQ(param_image[s12], 1200);
    EXPECT_EQ(param_image[s13], 1200);
    click(channel_strip_get_solo_button(strip(0, 16)));
    EXPECT_EQ(param_image[s12], 0);
    EXPECT_EQ(param_image[s13], 0);
}

TEST_F(LayerPageTest,
       a_fader_drag_writes_the_level_keeping_the_flag_bits_and_reads_minus_infinity_at_the_bottom) {
    const ParamId id = word(STRIP_GROUP_INPUT, 3, 8);
    // Bit 15 has to survive the drag: the level code falls from 1200 to 0, which leaves 0x8000 in
    // the word.
    param_image[id] = 0x8000 | 1200;
    ui_notify_param(id);
    sent.clear();
    Obj *s = strip(0, 3);
    const QPoint k = knob_point(s);
    drag(k, QPoint(k.x(), channel_strip_get_fader(s)->coords().y2 - 2));
    EXPECT_EQ(fader_get_value(channel_strip_get_fader(s)), -1200);
    EXPECT_EQ(text(channel_strip_get_level_text(s)), "-\u221E");
    EXPECT_EQ(param_image[id], 0x8000);
    settle();
    const auto w = written();
    // Must be a fatal check, since back() on an empty vector is undefined.
    ASSERT_FALSE(w.empty());
    // Levels passed on the way down may be sent as well, so only the last write is compared with
    // the final position.
    EXPECT_EQ(w.back(), (std::pair<uint16_t, uint16_t>{id, 0x8000}));
}

TEST_F(LayerPageTest, moving_the_pan_writes_the_pan_word) {
    Obj *pan = channel_strip_get_pan_slider(strip(0, 4));
    const Area &a = pan->coords();
    // The drag runs from the middle to the right end. The exact value depends on the slider's
    // geometry, so the word is compared with the pan the strip reports, for example 100 + 90 = 190
    // for a pan of 90.
    drag(QPoint((a.x1 + a.x2) / 2, (a.y1 + a.y2) / 2), QPoint(a.x2 - 2, (a.y1 + a.y2) / 2));
    const int32_t p = channel_strip_get_pan(strip(0, 4));
    EXPECT_GT(p, 50);
    EXPECT_EQ(param_image[word(STRIP_GROUP_INPUT, 4, 7)], 100 + p);
    // the drag selected the pan knob for the encoder
    EXPECT_TRUE(obj_has_state(pan, LV_STATE_CHECKED));
}

TEST_F(LayerPageTest, the_encoder_nudges_only_a_selected_pan_on_layer_0) {
    const page_ops *ops = page_table[PAGE_HOME_LAYER];
    Obj *c = nullptr;
    // The call returns the page's operations and also fills c, the object that on_step needs as
    // its first argument.
    ASSERT_EQ(layer_page_ops(&c), ops);
    const ParamId pan = word(STRIP_GROUP_INPUT, 5, 7);
    const uint16_t untouched = param_image[pan];
    // No pan is selected yet, so a step on control 0 must leave the word alone.
    ops->on_step(c, 0, 1);
    EXPECT_EQ(param_image[pan], untouched);

    Obj *slider = channel_strip_get_pan_slider(strip(0, 5));
    click(slider); // a tap in the middle leaves the value and selects it
    ASSERT_TRUE(obj_has_state(slider, LV_STATE_CHECKED));
    // Read after the tap, so that the comparison covers the encoder step alone.
    const uint16_t before = param_image[pan];
    ops->on_step(c, 0, 1);
    EXPECT_EQ(param_image[pan], before + 1);
    // Strip and word must move together, because the step comes from the user and no notification
    // follows to bring the strip up to date.
    EXPECT_EQ(channel_strip_get_pan(strip(0, 5)), param_image[pan] - 100);
    ops->on_step(c, 1, 1); // other controls do nothing
    EXPECT_EQ(param_image[pan], before + 1);

    // a second pan knob takes the selection
    Obj *other = channel_strip_get_pan_slider(strip(0, 6));
    click(other);
    EXPECT_FALSE(obj_has_state(slider, LV_STATE_CHECKED));
    EXPECT_TRUE(obj_has_state(other, LV_STATE_CHECKED));

    open(1); // entering clears the selection, and layer 1 takes no steps
    EXPECT_FALSE(obj_has_state(other, LV_STATE_CHECKED));
    // Input 6 held the last selection, so its word is the one a leftover selection would change.
    const uint16_t now = param_image[word(STRIP_GROUP_INPUT, 6, 7)];
    ops->on_step(c, 0, 1);
    EXPECT_EQ(param_image[word(STRIP_GROUP_INPUT, 6, 7)], now);
}

TEST_F(LayerPageTest, the_encoder_does_nothing_while_another_page_is_shown) {
    Obj *slider = channel_strip_get_pan_slider(strip(0, 5));
    click(slider);
    // Leaves with pan 5 still selected, then calls on_step directly. The step must be refused
    // because the page is not the current one, whatever the selection was.
    ui_switch_page(PAGE_HOME, 0);
    ui_test_advance(40);
    Obj *c = nullptr;
    const page_ops *ops = layer_page_ops(&c);
    ASSERT_NE(ops, nullptr);
    const uint16_t before = param_image[word(STRIP_GROUP_INPUT, 5, 7)];
    ops->on_step(c, 0, 1);
    EXPECT_EQ(param_image[word(STRIP_GROUP_INPUT, 5, 7)], before);
}

TEST_F(LayerPageTest, enter_opens_the_channel_page_of_the_strip) {
    reveal(13);
    // Position 13 opens input 24: the argument is the index within the group, not the position. On
    // layer 1 the two are equal.
    click(channel_strip_get_enter_button(strip(0, 13)));
    EXPECT_EQ(ui_current_page_id(), PAGE_INPUT);
    EXPECT_EQ(pages_test::g_entered.arg, 24);
    open(1);
    click(channel_strip_get_enter_button(strip(1, 4)));
    EXPECT_EQ(pages_test::g_entered.page, PAGE_OUTPUT);
    EXPECT_EQ(pages_test::g_entered.arg, 4);
}

TEST_F(LayerPageTest, arrows_show_where_the_row_can_scroll_and_bring_the_ends_into_view) {
    Obj *left = ui_test::find("layer.arrow_left"), *right = ui_test::find("layer.arrow_right");
    EXPECT_TRUE(obj_has_flag(left, LV_OBJ_FLAG_HIDDEN));
    EXPECT_FALSE(obj_has_flag(right, LV_OBJ_FLAG_HIDDEN));
    click(right);
    // The arrow scrolls with an animation, so the end position is read only after it has had time
    // to finish.
    ui_test_advance(600);
    EXPECT_GT(obj_get_scroll_x(layer_page_layer(0)), 0);
    // Nothing is left to scroll on the right, which is the condition for hiding the right arrow.
    // The left one mirrors it with a scroll position of 0.
    EXPECT_EQ(obj_get_scroll_right(layer_page_layer(0)), 0);
    EXPECT_FALSE(obj_has_flag(left, LV_OBJ_FLAG_HIDDEN));
    EXPECT_TRUE(obj_has_flag(right, LV_OBJ_FLAG_HIDDEN));
    click(left);
    ui_test_advance(600);
    EXPECT_EQ(obj_get_scroll_x(layer_page_layer(0)), 0);
    EXPECT_TRUE(obj_has_flag(left, LV_OBJ_FLAG_HIDDEN));
    EXPECT_FALSE(obj_has_flag(right, LV_OBJ_FLAG_HIDDEN));
}

TEST_F(LayerPageTest, when_all_strips_fit_both_arrows_stay_hidden) {
    // Layer 1 has only five strips, so there is nothing to scroll in either direction.
    open(1);
    EXPECT_TRUE(obj_has_flag(ui_test::find("layer.arrow_left"), LV_OBJ_FLAG_HIDDEN));
    EXPECT_TRUE(obj_has_flag(ui_test::find("layer.arrow_right"), LV_OBJ_FLAG_HIDDEN));
}

TEST_F(LayerPageTest, a_swipe_scrolls_the_row_with_momentum_but_knob_and_pan_drags_never_do) {
    Obj *row = layer_page_layer(0);
    Obj *s = strip(0, 2);
    const QPoint k = knob_point(s);
    // A sideways drag that begins on the knob belongs to the fader. The wait afterwards would
    // expose a scroll that only started on release.
    drag(k, k - QPoint(200, 0));
    ui_test_advance(500);
    EXPECT_EQ(obj_get_scroll_x(row), 0);
    Obj *pan = channel_strip_get_pan_slider(s);
    drag(center(pan), center(pan) - QPoint(200, 0));
    ui_test_advance(500);
    EXPECT_EQ(obj_get_scroll_x(row), 0);

    const QPoint name = center(channel_strip_get_name_button(s));
    drag(name, name - QPoint(120, 0), 3);
    // Taken right at the release, so that growth after it can only come from momentum.
    const coord_t at_release = obj_get_scroll_x(row);
    ui_test_advance(800);
    EXPECT_GT(at_release, 0);
    EXPECT_GT(obj_get_scroll_x(row), at_release); // the throw carries on after the release
    // The swipe starts on a name button, and must not count as a tap that opens a page.
    EXPECT_EQ(pages_test::g_entered.page, -1);
}

TEST_F(LayerPageTest, meters_rise_at_once_and_fall_half_a_segment_per_tick) {
    set_synchronised(true);
    dispatch_enabled = false; // keep the words as the test sets them
    // The low byte belongs to input 0: 0 dB is nine segments, giving 90 at ten units each.
    param_image[2] = static_cast<uint16_t>(0x00 | (static_cast<uint8_t>(-60) << 8)); // in 0: 0 dB
    // Low and high byte feed the two meters of output 4: 10 dB gives 110 and -2 dB gives 80.
    param_image[45] = static_cast<uint16_t>(static_cast<uint8_t>(10) | (static_cast<uint8_t>(-2) << 8));
    ui_test_advance(25);
    Obj *in0 = strip(0, 0), *aux56 = strip(0, 18);
    EXPECT_EQ(channel_strip_get_meter_level(in0, 0), 90);
    EXPECT_EQ(channel_strip_get_meter_level(aux56, 0), 110);
    EXPECT_EQ(channel_strip_get_meter_level(aux56, 1), 80);
    // The level drops to -60 dB at once, but each 20 ms step takes off only 5 units: 90, 85, 80,
    // 75.
    param_image[2] = static_cast<uint16_t>(static_cast<uint8_t>(-60));
    ui_test_advance(20);
    EXPECT_EQ(channel_strip_get_meter_level(in0, 0), 85);
    ui_test_advance(20);
    EXPECT_EQ(channel_strip_get_meter_level(in0, 0), 80);
    ui_test_advance(20);
    EXPECT_EQ(channel_strip_get_meter_level(in0, 0), 75);
    dispatch_enabled = true;
}

TEST_F(LayerPageTest, input_strip_12_shows_the_louder_of_itself_and_input_14) {
    set_synchronised(true);
    dispatch_enabled = false;
    // Two words feed one stereo strip, and each side takes its own maximum: the low bytes -20 and
    // 5 give 5, the high bytes 0 and -30 give 0. Putting the louder value in a different word on
    // each side shows that the choice is made per side.
    param_image[8] = static_cast<uint16_t>(static_cast<uint8_t>(-20) | (static_cast<uint8_t>(0) << 8));
    param_image[9] = static_cast<uint16_t>(static_cast<uint8_t>(5) | (static_cast<uint8_t>(-30) << 8));
    ui_test_advance(25);
    EXPECT_EQ(channel_strip_get_meter_level(strip(0, 12), 0), meter_segments(5) * 10);
    EXPECT_EQ(channel_strip_get_meter_level(strip(0, 12), 1), meter_segments(0) * 10);
    dispatch_enabled = true;
}

TEST_F(LayerPageTest, offline_meters_stay_where_they_were) {
    set_synchronised(true);
    dispatch_enabled = false;
    param_image[2] = 0;
    ui_test_advance(25);
    EXPECT_EQ(channel_strip_get_meter_level(strip(0, 0), 0), 90);
    // Goes offline before the word falls. At 5 units per tick, 100 ms would have lowered the meter
    // from 90 to 65.
    set_synchronised(false);
    param_image[2] = static_cast<uint16_t>(static_cast<uint8_t>(-60));
    ui_test_advance(100);
    EXPECT_EQ(channel_strip_get_meter_level(strip(0, 0), 0), 90);
    dispatch_enabled = true;
}

TEST_F(LayerPageTest, strip_names_from_the_mixer_replace_the_default_names) {
    // The name index counts inputs from 0, outputs from 26 and effects from 36, so 26 + 2 is
    // output 2, shown at position 16 on layer 0 and position 2 on layer 1.
    std::snprintf(strip_names[26 + 2], NAME_STORE_SIZE, "%s", "Monitors");
    std::snprintf(strip_names[0], NAME_STORE_SIZE, "%s", "Kick");
    sent.clear();
    ASSERT_NE(ui_hooks.layer_refresh_names, nullptr);
    ui_hooks.layer_refresh_names();
    EXPECT_EQ(text(channel_strip_get_name_button(strip(0, 0))), "Kick");
    EXPECT_EQ(text(channel_strip_get_name_button(strip(0, 16))), "Monitors");
    EXPECT_EQ(text(channel_strip_get_name_button(strip(1, 2))), "Monitors");
    // The top text keeps the default name, so the channel stays identifiable under a user name.
    EXPECT_EQ(text(channel_strip_get_top_text(strip(0, 0))), "CH1");

    // one name arriving while the page is shown
    ASSERT_NE(ui_hooks.page_on_strip_name, nullptr);
    ui_hooks.page_on_strip_name(36 + 1, "Plate");
    EXPECT_EQ(text(channel_strip_get_name_button(strip(0, 20))), "Plate");
    // An empty name restores the default.
    ui_hooks.page_on_strip_name(0, "");
    EXPECT_EQ(text(channel_strip_get_name_button(strip(0, 0))), "CH1");
    settle();
    // A name that came from the mixer must not be sent back as a set command.
    for (const auto &f : sent)
        EXPECT_NE(f[2], CMD_STRIP_NAME_SET);
    strip_names[26 + 2][0] = strip_names[0][0] = '\0';
}

// Mixer-side changes lay out again only the strips they touch, and leave the window exactly as a pass
// over the whole window would: no object left where a whole pass would put it elsewhere.
TEST_F(LayerPageTest, mixer_changes_lay_out_their_strips_only_and_match_a_whole_window_pass) {
    // Collected once as plain pointers, so the changes below must not delete any of these objects;
    // objects created later would not be compared.
    std::vector<Obj *> objs;
    for (QWidget *w : display->findChildren<QWidget *>())
        if (Obj *o = dynamic_cast<Obj *>(w)) objs.push_back(o);
    // Records both the toolkit's own coordinates and the Qt widget geometry, because a partial
    // pass could update one and leave the other behind.
    auto snapshot = [&] {
        std::vector<std::pair<QRect, QRect>> g;
        for (Obj *o : objs) {
            const Area &a = o->coords();
            g.emplace_back(QRect(QPoint(a.x1, a.y1), QPoint(a.x2, a.y2)), o->geometry());
        }
        return g;
    };
    struct Change {
        const char *what;
        ParamId id;
        uint16_t value;
    };
    // One change for each kind of word a strip shows. The strips differ, so an earlier change
    // cannot hide the effect of a later one.
    const Change changes[] = {
        {"fader", word(STRIP_GROUP_INPUT, 3, 8), 1200 - 655},
        {"fader to -inf", word(STRIP_GROUP_INPUT, 4, 8), 0},
        {"mute", word(STRIP_GROUP_INPUT, 5, 6), 0},
        {"pan", word(STRIP_GROUP_INPUT, 6, 7), 100 + 42},
        {"+48V", word(STRIP_GROUP_INPUT, 7, 1), 1},
        {"solo", word(STRIP_GROUP_INPUT, 8, 19), SOLO_ON_WORD},
        {"aux fader", word(STRIP_GROUP_OUTPUT, 2, 0), 1200 - 30},
        {"effect type", word(STRIP_GROUP_EFFECT, 0, 40), 3},
    };
    for (const Change &c : changes) {
        param_image[c.id] = c.value;
        // The counter only grows, so the cost is a difference. It is read before the notification
        // to include layout work done inside that call.
        const uint32_t start = layout_obj_count();
        ui_notify_param(c.id);
        update_layout();
        const uint32_t laid_out = layout_obj_count() - start;
        // Fewer than a tenth of the objects may be laid out; with 500 objects the count must stay
        // below 50.
        EXPECT_LT(laid_out, objs.size() / 10) << c.what << ": " << laid_out << " of " << objs.size();
        const auto partial = snapshot();
        // Marking the screen dirty forces the full pass used as the reference. It also leaves a
        // settled layout for the next change.
        obj_mark_layout_as_dirty(display->screen());
        update_layout();
        EXPECT_TRUE(partial == snapshot()) << c.what;
    }
    // A name arrives through its own hook instead of a parameter word, so it is handled outside
    // the loop. Only the resulting geometry is checked here, not the number of objects laid out.
    std::snprintf(strip_names[0], NAME_STORE_SIZE, "%s", "Overhead left");
    ui_hooks.page_on_strip_name(0, "Overhead left");
    update_layout();
    const auto partial = snapshot();
    obj_mark_layout_as_dirty(display->screen());
    update_layout();
    EXPECT_TRUE(partial == snapshot()) << "name";
    strip_names[0][0] = '\0';
}

} // namespace
