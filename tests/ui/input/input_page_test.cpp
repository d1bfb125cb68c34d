/*
 * Works the input page with simulated taps, drags and typed keys, and compares three views of each
 * value: the word in param_image, what the widgets show, and the frames recorded for the mixer. A
 * typical test puts words into param_image, opens a strip, clears the recorded frames, acts on a
 * control, checks the table and the widgets at once, then lets the sender run before it looks at
 * the writes. Changes in the other direction go through from_mixer, which must update the page
 * without producing a write. Expected words and texts come from the same value functions the
 * program has, so the checks do not depend on step sizes or number formats.
 */
#include "pages_fixture.h"

#include "find_obj.h"

#include "model/commands.h"
#include "model/app_state.h"
#include "model/names.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/ui_hooks.h"
#include "pages/input_page.h"
#include "pages/strip_meter.h"
#include "system/page_manager.h"
#include "pages/pages.h"
#include "values/names.h"
#include "values/param_parse.h"
#include "values/value_conv.h"
#include "values/value_step.h"
#include "values/value_text.h"
#include "values/value_type.h"
#include "widgets/channel_strip.h"
#include "widgets/eq_graph.h"
#include "widgets/filter_card.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/text_entry.h"
#include "widgets/value_tile.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace lvq;
using pages_test::PageShell;

namespace {

// Strip and slot are cut to 8 bits, so both must lie within 0 to 255. The slot is the word's place
// inside the strip: send tile k reads slot 9 + k, so input.send2 is slot 11 and input.send9 is
// slot 18.
ParamId word(int strip, int slot) {
    return param_strip_word(STRIP_GROUP_INPUT, static_cast<uint8_t>(strip), static_cast<uint8_t>(slot));
}

struct InputPageTest : PageShell {
    void SetUp() override { PageShell::SetUp(); }
    // The clock runs on after the switch so that a test finds the page settled before it aims at
    // widget centres. The tests pass -1 to come back to the page without choosing another strip.
    void open(int strip) {
        ui_switch_page(PAGE_INPUT, strip);
        ui_test_advance(40);
    }
    void click(const Obj *o) { ui_test_click(center(o)); }
    // Lets the write sender run.
    void settle() { ui_test_advance(60); }
    // A mixer-side change of a word, as the protocol engine reports it.
    static void from_mixer(ParamId id, uint16_t w) {
        // The table is filled before the hook is called, so whatever looks the word up by its id
        // during the call already finds the new value.
        param_image[id] = w;
        // ASSERT_NE leaves this helper only, not the test that called it: a missing hook is
        // reported as a failure and the test goes on with its next line.
        ASSERT_NE(ui_hooks.page_on_param, nullptr);
        ui_hooks.page_on_param(id, w, PARAM_ORIGIN_MIXER);
    }
    // The cast is unchecked here and in the next two readers, so the caller must pass a widget of
    // the matching type.
    static std::string tile_value(const Obj *t) { return static_cast<const ValueTile *>(t)->value; }
    static std::string tile_title(const Obj *t) { return static_cast<const ValueTile *>(t)->title; }
    // In the high-pass card rows 0 to 2 are frequency, shape family and slope; in a band card they
    // are frequency, gain and Q.
    static std::string card_row(const Obj *c, int row) {
        return static_cast<const FilterCard *>(c)->rows[row];
    }
    static bool hidden(const Obj *o) { return obj_has_flag(o, LV_OBJ_FLAG_HIDDEN); }
    static bool checked(const Obj *o) { return obj_has_state(o, LV_STATE_CHECKED); }
    static QPoint area_center(const Area &a) { return {(a.x1 + a.x2) / 2, (a.y1 + a.y2) / 2}; }
    // Presses a card on one of its rows (the row is chosen on press, the selection on click).
    void click_card_row(Obj *card, int row) {
        // The row's area is used as a display position with no offset added. A null area ends the
        // helper before the click, so nothing is pressed by mistake.
        const Area *a = filter_card_get_row_area(card, row);
        ASSERT_NE(a, nullptr);
        ui_test_click(area_center(*a));
    }
    // Searches every write since the frames were last cleared, so a value that a later write
    // replaced still counts. Call settle() first, because a word changed in the table reaches the
    // frames only once the sender has run.
    bool wrote(ParamId id, uint16_t w) const {
        for (const auto &p : written())
            if (p.first == id && p.second == w) return true;
        return false;
    }
    // Ignores the value, which makes it the right check for proving that a word was not sent at
    // all.
    bool wrote_any(ParamId id) const {
        for (const auto &p : written())
            if (p.first == id) return true;
        return false;
    }
    // Keys go to the display's Qt text box, not to a widget of the page, so a text entry must have
    // been opened first.
    void type(const char *utf8) { QTest::keyClicks(display->text_box(), QString::fromUtf8(utf8)); }
    void key(Qt::Key k) { QTest::keyClick(display->text_box(), k); }
    void tap_edit_icon() {
        // The icon may not exist yet, or may exist but be hidden, when the selected control offers
        // no typed entry. Both cases stop here instead of clicking on whatever lies at that place.
        Obj *icon = edit_icon_obj();
        ASSERT_NE(icon, nullptr);
        ASSERT_FALSE(hidden(icon));
        click(icon);
    }
};

TEST_F(InputPageTest, entering_a_strip_shows_its_words_and_tells_which_strip_is_shown) {
    // Before the first visit no strip is remembered, which is reported as -1.
    EXPECT_EQ(pages_shown_index(PAGE_INPUT), -1);
    const int i = 3;
    param_image[word(i, 4)] = 20;
    param_image[word(i, 7)] = value_to_word(VT_PAN, 30);
    // A send word holds the level and an on flag together, so the flag is combined with the
    // converted level. The tile shows the flag as its marker, which is why send0 has one below and
    // send1 has not.
    param_image[word(i, 9)] = value_to_word(VT_SEND, -6) | LEVEL_FLAG_ON;
    param_image[word(i, 35)] = value_to_word(VT_HPF_FREQ, 120);
    param_image[word(i, 40)] = value_to_word(VT_EQ_GAIN, 4.5);
    open(i);
    EXPECT_EQ(ui_current_page_id(), PAGE_INPUT);
    EXPECT_EQ(input_page_current_strip(), i);
    EXPECT_EQ(pages_shown_index(PAGE_INPUT), i);
    EXPECT_EQ(tile_value(ui_test::find("input.gain_tile")), param_value_text(word(i, 4)).c_str());
    EXPECT_EQ(tile_value(ui_test::find("input.pan_tile")), param_value_text(word(i, 7)).c_str());
    EXPECT_EQ(tile_value(ui_test::find("input.send0")), param_value_text(word(i, 9)).c_str());
    EXPECT_TRUE(static_cast<const ValueTile *>(ui_test::find("input.send0"))->marker);
    EXPECT_FALSE(static_cast<const ValueTile *>(ui_test::find("input.send1"))->marker);
    EXPECT_EQ(card_row(ui_test::find("input.card0"), 0), param_value_text(word(i, 35)).c_str());
    EXPECT_EQ(card_row(ui_test::find("input.card2"), 1), param_value_text(word(i, 40)).c_str());
    // The same two words feed both a card and the graph, so each is checked in both places;
    // loading just one of them would leave the page contradicting itself.
    EXPECT_DOUBLE_EQ(eq_band_get_freq(eq_graph_get_low_cut(ui_test::find("input.graph"))),
                     param_value(word(i, 35)));
    EXPECT_DOUBLE_EQ(eq_band_get_gain(eq_graph_get_band(ui_test::find("input.graph"), 0)),
                     param_value(word(i, 40)));
    EXPECT_EQ(std::string(label_get_text(channel_strip_get_top_text(ui_test::find("input.strip")))),
              channel_name(STRIP_GROUP_INPUT, i).c_str());
    EXPECT_EQ(channel_strip_get_pan(ui_test::find("input.strip")), value_round(param_value(word(i, 7))));
    EXPECT_TRUE(input_page_timers_running());
    EXPECT_EQ(input_page_selected_param(), PARAM_INVALID);
}

TEST_F(InputPageTest, the_send_titles_name_outputs_effects_and_the_main_pair) {
    open(0);
    EXPECT_EQ(tile_title(ui_test::find("input.send0")), channel_name(STRIP_GROUP_OUTPUT, 0).c_str());
    // The index starts again at 0 for the effects, so tile 6 is effect 0 and not output 6.
    EXPECT_EQ(tile_title(ui_test::find("input.send6")), channel_name(STRIP_GROUP_EFFECT, 0).c_str());
    EXPECT_EQ(tile_title(ui_test::find("input.send7")), channel_name(STRIP_GROUP_EFFECT, 1).c_str());
    EXPECT_EQ(tile_title(ui_test::find("input.send8")), "MAIN(L)");
    EXPECT_EQ(tile_title(ui_test::find("input.send9")), "MAIN(R)");
    // Output 4 is the left member of a stereo pair: it is named by its own number.
    EXPECT_NE(tile_title(ui_test::find("input.send4")).find('5'), std::string::npos);
    EXPECT_EQ(tile_title(ui_test::find("input.send4")).find('%'), std::string::npos);
}

TEST_F(InputPageTest, a_stereo_strip_shows_two_meters_and_no_gain_or_phantom_and_a_mono_one_the_reverse) {
    open(24);
    Obj *s = ui_test::find("input.strip");
    EXPECT_EQ(std::string(label_get_text(channel_strip_get_top_text(s))), "PC/MP3");
    EXPECT_NE(channel_strip_get_meter(s, 0), nullptr);
    EXPECT_NE(channel_strip_get_meter(s, 1), nullptr);
    EXPECT_TRUE(hidden(ui_test::find("input.gain_tile")));
    // For a stereo strip the phantom button stays in place but is made transparent and
    // unclickable, so its getter still returns an object and both properties have to be checked.
    EXPECT_FALSE(obj_has_flag(channel_strip_get_phantom_button(s), LV_OBJ_FLAG_CLICKABLE));
    EXPECT_EQ(obj_get_style_opa(channel_strip_get_phantom_button(s), LV_PART_MAIN), LV_OPA_TRANSP);
    EXPECT_EQ(obj_get_style_bg_color(channel_strip_get_name_button(s), LV_PART_MAIN),
              palette_main(LV_PALETTE_GREEN));

    // The second strip is opened on the same page without leaving it, and s is still the same
    // widget. This proves that everything the stereo strip changed is undone, not merely that a
    // fresh page starts out right.
    open(2);
    EXPECT_EQ(input_page_current_strip(), 2);
    EXPECT_EQ(channel_strip_get_meter(s, 1), nullptr);
    EXPECT_FALSE(hidden(ui_test::find("input.gain_tile")));
    EXPECT_TRUE(obj_has_flag(channel_strip_get_phantom_button(s), LV_OBJ_FLAG_CLICKABLE));
    EXPECT_EQ(obj_get_style_bg_color(channel_strip_get_name_button(s), LV_PART_MAIN), 0x8410);
}

TEST_F(InputPageTest, switching_channels_loads_the_new_strip_and_an_argument_outside_the_inputs_keeps_it) {
    param_image[word(3, 4)] = 10;
    param_image[word(5, 4)] = 40;
    open(3);
    EXPECT_EQ(tile_value(ui_test::find("input.gain_tile")), param_value_text(word(3, 4)).c_str());
    open(5);
    EXPECT_EQ(input_page_current_strip(), 5);
    EXPECT_EQ(tile_value(ui_test::find("input.gain_tile")), param_value_text(word(5, 4)).c_str());
    EXPECT_EQ(pages_shown_index(PAGE_INPUT), 5);
    // A change of another strip's word is not shown.
    from_mixer(word(3, 4), 60);
    EXPECT_EQ(tile_value(ui_test::find("input.gain_tile")), param_value_text(word(5, 4)).c_str());
    for (int bad : {-1, 26, 1000}) {
        open(bad);
        EXPECT_EQ(input_page_current_strip(), 5) << bad;
    }
}

TEST_F(InputPageTest, the_plus_and_minus_buttons_step_the_selected_tile_and_write_the_word) {
    const int i = 1;
    const ParamId gain = word(i, 4);
    param_image[gain] = 20;
    open(i);
    click(ui_test::find("input.gain_tile"));
    EXPECT_TRUE(checked(ui_test::find("input.gain_tile")));
    EXPECT_EQ(input_page_selected_param(), gain);
    EXPECT_EQ(input_page_drag_px(), param_drag_px(gain));
    sent.clear();
    // The expected word comes from the stepping function itself. If 20 were already the top of the
    // range, the step would change nothing and the test would prove nothing, hence the assertion
    // that follows.
    const uint16_t up = value_step_word(VT_GAIN, 20, 1, STEP_PRIMARY, 0);
    ASSERT_NE(up, 20);
    click(ui_test::find("input.plus"));
    EXPECT_EQ(param_image[gain], up);
    EXPECT_EQ(tile_value(ui_test::find("input.gain_tile")), param_value_text(gain).c_str());
    click(ui_test::find("input.minus"));
    // Computed from the raised word instead of being taken as 20, so the test does not rely on a
    // step up and a step down cancelling out.
    EXPECT_EQ(param_image[gain], value_step_word(VT_GAIN, up, -1, STEP_PRIMARY, 0));
    settle();
    // The raised word must have been sent although the minus button has since replaced it in the
    // table.
    EXPECT_TRUE(wrote(gain, up));
}

TEST_F(InputPageTest, with_nothing_selected_the_step_controls_do_nothing) {
    open(0);
    // A copy of the whole table, not just of this strip's words, so that a stray change to any
    // other word is noticed too.
    const std::vector<uint16_t> before(param_image, param_image + PARAM_COUNT);
    sent.clear();
    click(ui_test::find("input.plus"));
    click(ui_test::find("input.minus"));
    const QPoint c = center(ui_test::find("input.drag"));
    ui_test_press(c);
    ui_test_advance(40);
    // Screen y grows downwards, so subtracting from it moves the finger up.
    ui_test_move(c - QPoint(0, 60));
    ui_test_advance(40);
    ui_test_release(c - QPoint(0, 60));
    settle();
    EXPECT_TRUE(written().empty());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), param_image));
}

TEST_F(InputPageTest, dragging_up_over_the_drag_area_steps_up_once_per_drag_distance_and_lights_the_arrows) {
    const ParamId pan = word(0, 7);
    param_image[pan] = value_to_word(VT_PAN, 0);
    open(0);
    click(ui_test::find("input.pan_tile"));
    ASSERT_EQ(input_page_selected_param(), pan);
    const int px = input_page_drag_px();
    ASSERT_GT(px, 0);
    // The target is reached by three single steps, each starting from the word the last one gave,
    // because steps need not be equally large over the whole range.
    uint16_t expected = param_image[pan];
    for (int k = 0; k < 3; ++k)
        expected = value_step_word(VT_PAN, expected, 1, STEP_PRIMARY, 0);
    const QPoint c = center(ui_test::find("input.drag"));
    ui_test_press(c);
    ui_test_advance(40);
    EXPECT_EQ(obj_get_style_img_opa(ui_test::find("input.arrow_up"), LV_PART_MAIN), LV_OPA_COVER);
    // The extra half distance keeps the finger clear of a step boundary. With px = 10 it stands 35
    // above the start, which holds three full steps and half of a fourth.
    ui_test_move(c - QPoint(0, 3 * px + px / 2));
    ui_test_advance(40);
    EXPECT_EQ(param_image[pan], expected);
    // Back down by one step.
    ui_test_move(c - QPoint(0, px + px / 2));
    ui_test_advance(40);
    // With px = 10 the finger has come back from 35 to 15 above the start. Measured from the third
    // step's mark at 30 that is 15 down, one full step and a half, so two steps remain and not the
    // one that a count from the start would give.
    EXPECT_EQ(param_image[pan], value_step_word(VT_PAN, expected, -1, STEP_PRIMARY, 0));
    ui_test_release(c - QPoint(0, px + px / 2));
    ui_test_advance(40);
    // At rest the arrow is dimmed to 76 of 255, about 30 percent.
    EXPECT_EQ(obj_get_style_img_opa(ui_test::find("input.arrow_up"), LV_PART_MAIN), 76);
}

TEST_F(InputPageTest, a_mixer_side_change_updates_the_controls_without_writing_back) {
    const int i = 4;
    open(i);
    // One of the tiles about to change is selected first, so the update is also tested on a
    // control that is being edited.
    click(ui_test::find("input.send2"));
    settle();
    sent.clear();
    from_mixer(word(i, 11), value_to_word(VT_SEND, -12) | LEVEL_FLAG_ON);
    // Two of these words read the opposite way to their controls: 0 in slot 6 shows the strip as
    // muted, and 0 in slot 32 shows the bypass button as checked.
    from_mixer(word(i, 6), 0);
    from_mixer(word(i, 8), value_to_word(VT_FADER, -20));
    from_mixer(word(i, 32), 0);
    // Stepping from the current word gives a valid shape whatever the default is.
    from_mixer(word(i, 34), value_step_word(VT_HPF_SHAPE, param_image[word(i, 34)], 1, STEP_SECONDARY, 0));
    from_mixer(word(i, 45), value_to_word(VT_EQ_Q, 2));
    settle();
    // Checked after settle(), when the sender has had its turn; earlier, an empty list would not
    // show that nothing is waiting to go out.
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(tile_value(ui_test::find("input.send2")), param_value_text(word(i, 11)).c_str());
    EXPECT_TRUE(static_cast<const ValueTile *>(ui_test::find("input.send2"))->marker);
    EXPECT_TRUE(channel_strip_get_mute(ui_test::find("input.strip")));
    EXPECT_TRUE(checked(ui_test::find("input.bypass")));
    const filter_shape_texts shape = filter_shape_text(param_image[word(i, 34)]);
    EXPECT_EQ(card_row(ui_test::find("input.card0"), 1), shape.family);
    EXPECT_EQ(card_row(ui_test::find("input.card0"), 2), shape.slope);
    EXPECT_EQ(card_row(ui_test::find("input.card3"), 2), param_value_text(word(i, 45)).c_str());
    EXPECT_DOUBLE_EQ(eq_graph_get_band(ui_test::find("input.graph"), 1)->q, param_value(word(i, 45)));
}

TEST_F(InputPageTest, the_main_right_tile_of_a_stereo_left_strip_edits_and_shows_its_partners_word) {
    // Strips 12 and 13 form a stereo pair. Both have a word in slot 18, and the two start with
    // different levels so that the tile's text tells which one it reads.
    const ParamId own = word(12, 18), partner = word(13, 18);
    param_image[own] = value_to_word(VT_SEND, -30);
    param_image[partner] = value_to_word(VT_SEND, -3);
    open(12);
    Obj *tile = ui_test::find("input.send9");
    EXPECT_EQ(tile_value(tile), param_value_text(partner).c_str());
    from_mixer(partner, value_to_word(VT_SEND, -9));
    EXPECT_EQ(tile_value(tile), param_value_text(partner).c_str());
    // The strip's own word still changes in the table, but the tile must not pick it up.
    from_mixer(own, value_to_word(VT_SEND, -40));
    EXPECT_EQ(tile_value(tile), param_value_text(partner).c_str());
    click(tile);
    EXPECT_EQ(input_page_selected_param(), partner);
    const uint16_t before = param_image[partner];
    click(ui_test::find("input.plus"));
    EXPECT_EQ(param_image[partner], value_step_word(VT_SEND, before, 1, STEP_PRIMARY, 0));
}

TEST_F(InputPageTest, a_long_press_toggles_an_aux_send_on_but_not_a_main_send) {
    const int i = 2;
    const ParamId aux = word(i, 9), main_left = word(i, 17);
    param_image[aux] = value_to_word(VT_SEND, -10);
    param_image[main_left] = value_to_word(VT_SEND, -10);
    open(i);
    sent.clear();
    // Tile 0 is an aux send in slot 9 and tile 8 the left main send in slot 17. Both get the same
    // long press, so only the kind of send can explain a different result.
    for (int k : {0, 8}) {
        const QPoint c = center(ui_test::find("input.send" + std::to_string(k)));
        ui_test_press(c);
        ui_test_advance(800);
        ui_test_release(c);
        ui_test_advance(40);
    }
    EXPECT_EQ(param_image[aux], (value_to_word(VT_SEND, -10) | LEVEL_FLAG_ON));
    EXPECT_EQ(param_image[main_left], value_to_word(VT_SEND, -10));
    EXPECT_TRUE(static_cast<const ValueTile *>(ui_test::find("input.send0"))->marker);
    settle();
    EXPECT_TRUE(wrote_any(aux));
    EXPECT_FALSE(wrote_any(main_left));
}

TEST_F(InputPageTest, selecting_the_high_pass_slope_steps_the_slopes_without_an_edit_icon) {
    const int i = 0;
    const ParamId shape = word(i, 34);
    open(i);
    Obj *card = ui_test::find("input.card0");
    click_card_row(card, 2);
    EXPECT_EQ(filter_card_get_selected(card), 2);
    EXPECT_EQ(input_page_selected_param(), shape);
    // Family and slope are both read from this one word, so its id does not tell which of them to
    // step; the step mode does.
    EXPECT_EQ(input_page_step_mode(), STEP_SECONDARY);
    Obj *icon = edit_icon_obj();
    // No icon at all is as good as a hidden one here, since nothing before this point needs typed
    // entry.
    EXPECT_TRUE(!icon || hidden(icon));
    const uint16_t before = param_image[shape];
    click(ui_test::find("input.plus"));
    EXPECT_EQ(param_image[shape], value_step_word(VT_HPF_SHAPE, before, 1, STEP_SECONDARY, 0));
    EXPECT_EQ(card_row(card, 2), filter_shape_text(param_image[shape]).slope);

    // The frequency row of the same card offers typed entry and steps the frequency.
    click_card_row(card, 0);
    EXPECT_EQ(input_page_selected_param(), word(i, 35));
    EXPECT_EQ(input_page_step_mode(), STEP_PRIMARY);
    ASSERT_NE(edit_icon_obj(), nullptr);
    EXPECT_FALSE(hidden(edit_icon_obj()));
}

TEST_F(InputPageTest, a_band_card_binds_its_three_rows_and_the_phase_tile_has_no_edit_icon) {
    const int i = 6;
    open(i);
    for (int band = 0; band < 4; ++band)
        for (int row = 0; row < 3; ++row) {
            click_card_row(ui_test::find("input.card" + std::to_string(band + 2)), row);
            // Each band takes four slots, of which the card shows the first three. Band 0 has
            // slots 39 to 41, band 1 has 43 to 45, and band 3 ends at 53. Its card is number band
            // + 2, so band 0 is input.card2.
            EXPECT_EQ(input_page_selected_param(), word(i, 39 + 4 * band + row)) << band << row;
            EXPECT_FALSE(hidden(edit_icon_obj()));
        }
    click(ui_test::find("input.phase_tile"));
    EXPECT_EQ(input_page_selected_param(), word(i, 5));
    EXPECT_TRUE(hidden(edit_icon_obj()));
}

TEST_F(InputPageTest, a_typed_send_level_is_written_and_a_text_that_is_no_number_sends_the_word_unchanged) {
    const int i = 7;
    const ParamId aux = word(i, 10);
    param_image[aux] = value_to_word(VT_SEND, -20);
    open(i);
    click(ui_test::find("input.send1"));
    tap_edit_icon();
    ASSERT_TRUE(text_entry_is_open());
    sent.clear();
    type("-5");
    key(Qt::Key_Return);
    ui_test_advance(40);
    // The parser also gets the old word, as it does for the text that is no number. The assertion
    // after it makes sure that typing -5 really asks for a change.
    const uint16_t expected = value_parse_word(VT_SEND, value_to_word(VT_SEND, -20), "-5", 0);
    ASSERT_NE(expected, value_to_word(VT_SEND, -20));
    EXPECT_EQ(param_image[aux], expected);
    EXPECT_EQ(tile_value(ui_test::find("input.send1")), param_value_text(aux).c_str());
    settle();
    EXPECT_TRUE(wrote(aux, expected));

    click(ui_test::find("input.send1"));
    ui_test_advance(40);
    // The tile may still be selected from the first entry, in which case the click turned it off.
    // A second click selects it again, as the edit icon is needed next.
    if (!checked(ui_test::find("input.send1"))) click(ui_test::find("input.send1"));
    tap_edit_icon();
    ASSERT_TRUE(text_entry_is_open());
    sent.clear();
    type("loud");
    key(Qt::Key_Return);
    settle();
    EXPECT_EQ(param_image[aux], expected);
    EXPECT_EQ(tile_value(ui_test::find("input.send1")), param_value_text(aux).c_str());
    // The frames were cleared just before typing, so this write comes from the second entry: the
    // text leaves the word as it was, yet the word is sent again.
    EXPECT_TRUE(wrote(aux, expected));
}

TEST_F(InputPageTest, typing_the_value_a_word_already_has_sends_it_again) {
    const int i = 7;
    const ParamId gain = word(i, IN_GAIN);
    param_image[gain] = 20;
    const std::string text = param_value_text_bare(gain).c_str();
    // The text has to convert back to exactly 20. If rounding made it another word, the test would
    // show an ordinary change instead of a repeated value.
    ASSERT_EQ(value_parse_word(VT_GAIN, 20, text.c_str(), 0), 20);
    open(i);
    click(ui_test::find("input.gain_tile"));
    tap_edit_icon();
    ASSERT_TRUE(text_entry_is_open());
    // Flushes anything still waiting from the steps so far before the frames are cleared, so the
    // write found at the end can only come from the typed text.
    settle();
    sent.clear();
    type(text.c_str());
    key(Qt::Key_Return);
    ui_test_advance(40);
    EXPECT_EQ(param_image[gain], 20);
    settle();
    EXPECT_TRUE(wrote(gain, 20));
}

TEST_F(InputPageTest, dragging_a_band_handle_writes_its_frequency_and_gain_and_selects_its_card) {
    const int i = 8;
    open(i);
    auto *g = static_cast<EqGraph *>(ui_test::find("input.graph"));
    eq_band *band = eq_graph_get_band(g, 1);
    const Point h = g->handle_center(band);
    // The handle's centre is relative to the graph, so the graph's own corner is added to get a
    // display position.
    const QPoint start(g->coords().x1 + h.x, g->coords().y1 + h.y);
    sent.clear();
    ui_test_press(start);
    ui_test_advance(40);
    // Right raises the frequency and up raises the gain. The drag goes in two moves with the clock
    // running between them, as a real finger would give several positions.
    ui_test_move(start + QPoint(40, -20));
    ui_test_advance(40);
    ui_test_move(start + QPoint(80, -40));
    ui_test_advance(40);
    ui_test_release(start + QPoint(80, -40));
    ui_test_advance(150);
    const ParamId freq = word(i, 43), gain = word(i, 44);
    // The exact frequency depends on the graph's scale, so the word is compared with what the band
    // itself now holds. For the gain it is enough that it went above zero.
    EXPECT_EQ(param_image[freq], value_to_word(VT_EQ_FREQ, eq_band_get_freq(band)));
    EXPECT_GT(param_value(gain), 0.0);
    settle();
    EXPECT_TRUE(wrote(freq, param_image[freq]));
    EXPECT_TRUE(wrote(gain, param_image[gain]));
    Obj *card = ui_test::find("input.card3");
    EXPECT_TRUE(checked(card));
    // Row 0 is the frequency, so that is the row selected after a drag even though the drag
    // changed the gain as well.
    EXPECT_EQ(filter_card_get_selected(card), 0);
    EXPECT_EQ(input_page_selected_param(), freq);
    EXPECT_EQ(card_row(card, 0), param_value_text(freq).c_str());
}

TEST_F(InputPageTest, bypass_and_reset_write_the_eq_words) {
    const int i = 9;
    const ParamId on = word(i, 32), band_gain = word(i, 40);
    // The word says that the EQ is on, so bypassing writes 0 and the button is checked while the
    // word is 0.
    param_image[on] = 1;
    param_image[band_gain] = value_to_word(VT_EQ_GAIN, 6);
    open(i);
    sent.clear();
    click(ui_test::find("input.bypass"));
    EXPECT_TRUE(checked(ui_test::find("input.bypass")));
    EXPECT_EQ(param_image[on], 0);
    click(ui_test::find("input.bypass"));
    EXPECT_EQ(param_image[on], 1);
    click(ui_test::find("input.reset"));
    // Reset covers 26 words, slots 32 to 57: the on switch, the high-pass words and the bands as
    // well as the one gain this test had changed.
    for (int slot = 32; slot <= 57; ++slot)
        EXPECT_EQ(param_image[word(i, slot)], param_default(word(i, slot))) << slot;
    EXPECT_EQ(card_row(ui_test::find("input.card2"), 1), param_value_text(band_gain).c_str());
    settle();
    EXPECT_TRUE(wrote(band_gain, param_default(band_gain)));
}

TEST_F(InputPageTest, the_strip_buttons_and_fader_write_the_strips_words) {
    const int i = 5;
    const ParamId mute = word(i, 6), phantom = word(i, 1), fader = word(i, 8);
    param_image[mute] = 1;
    param_image[phantom] = 0;
    param_image[fader] = value_to_word(VT_FADER, -10) | LEVEL_FLAG_ON;
    open(i);
    Obj *s = ui_test::find("input.strip");
    // Slot 6 is 1 while the strip is heard, so pressing mute writes 0; the phantom word runs the
    // usual way and goes from 0 to 1.
    click(channel_strip_get_mute_button(s));
    EXPECT_EQ(param_image[mute], 0);
    click(channel_strip_get_phantom_button(s));
    EXPECT_EQ(param_image[phantom], 1);
    settle();
    EXPECT_TRUE(wrote(mute, 0));
    EXPECT_TRUE(wrote(phantom, 1));
    // The fader word carries flag bits beside its level, and they must survive the two button
    // presses.
    EXPECT_EQ(param_image[fader] & LEVEL_FLAG_MASK, LEVEL_FLAG_ON);
}

TEST_F(InputPageTest, the_pan_slider_is_a_selectable_control_of_the_page) {
    const ParamId pan = word(0, 7);
    open(0);
    click(channel_strip_get_pan_slider(ui_test::find("input.strip")));
    EXPECT_EQ(input_page_selected_param(), pan);
    // The slider and the tile edit the same word but are separate controls, so selecting one must
    // not light the other.
    EXPECT_FALSE(checked(ui_test::find("input.pan_tile")));
    // Read after the click, because pressing the slider may itself have moved the pan.
    const uint16_t before = param_image[pan];
    click(ui_test::find("input.plus"));
    EXPECT_EQ(param_image[pan], value_step_word(VT_PAN, before, 1, STEP_PRIMARY, 0));
    EXPECT_EQ(channel_strip_get_pan(ui_test::find("input.strip")), value_round(param_value(pan)));
}

TEST_F(InputPageTest, renaming_to_an_empty_text_restores_the_default_name) {
    const int i = 2;
    open(i);
    Obj *name = channel_strip_get_name_button(ui_test::find("input.strip"));
    click(name);
    ASSERT_TRUE(text_entry_is_open());
    type("Kick");
    key(Qt::Key_Return);
    ui_test_advance(40);
    EXPECT_EQ(std::string(label_get_text(name)), "Kick");
    // The name is kept in a table shared by all strips and found through name_slot, so the label
    // and the table entry are checked separately.
    EXPECT_EQ(std::string(strip_names[name_slot(STRIP_GROUP_INPUT, i)]), "Kick");

    click(name);
    ASSERT_TRUE(text_entry_is_open());
    // One Backspace has to empty the whole field. If it took away only the last letter, the
    // shorter name would be stored and the default would not come back.
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    ui_test_advance(40);
    EXPECT_EQ(std::string(label_get_text(name)), channel_name(STRIP_GROUP_INPUT, i).c_str());

    // A name from the mixer for this strip is shown; one for another strip is not.
    page_table[PAGE_INPUT]->on_strip_name(ui_test::find("input"), name_slot(STRIP_GROUP_INPUT, i), "Snare");
    EXPECT_EQ(std::string(label_get_text(name)), "Snare");
    page_table[PAGE_INPUT]->on_strip_name(ui_test::find("input"), name_slot(STRIP_GROUP_INPUT, i + 1), "Hat");
    EXPECT_EQ(std::string(label_get_text(name)), "Snare");
}

TEST_F(InputPageTest, the_dynamics_button_opens_the_sub_page_and_entering_a_strip_closes_it) {
    open(3);
    Obj *sub = input_page_sub_manager();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(hidden(sub));
    // The sub-page manager already has its page while it is still hidden, so the button only has
    // to reveal it.
    EXPECT_EQ(page_manager_current_id(sub), PAGE_CHARTS);
    // Selects a tile first, so that opening the sub-page has a selection to clear.
    click(ui_test::find("input.gain_tile"));
    click(input_page_gate_button());
    EXPECT_FALSE(hidden(sub));
    EXPECT_EQ(input_page_selected_param(), PARAM_INVALID);
    EXPECT_FALSE(checked(ui_test::find("input.gain_tile")));
    open(4);
    EXPECT_TRUE(hidden(sub));
}

TEST_F(InputPageTest, the_back_image_returns_to_the_fader_layer_page) {
    open(1);
    click(ui_test::find("input.back"));
    EXPECT_EQ(ui_current_page_id(), PAGE_HOME_LAYER);
    EXPECT_FALSE(input_page_timers_running());
    // The strip stays remembered while the page is hidden.
    EXPECT_EQ(pages_shown_index(PAGE_INPUT), 1);
}

TEST_F(InputPageTest, showing_the_page_again_clears_the_selection) {
    open(1);
    click(ui_test::find("input.gain_tile"));
    ASSERT_NE(input_page_selected_param(), PARAM_INVALID);
    ui_switch_page(PAGE_HOME, 0);
    ui_test_advance(40);
    // With -1 the page keeps the strip it had, so the selection cannot have been dropped merely
    // because another strip was loaded.
    ui_switch_page(PAGE_INPUT, -1);
    ui_test_advance(40);
    EXPECT_EQ(input_page_current_strip(), 1);
    EXPECT_EQ(input_page_selected_param(), PARAM_INVALID);
    EXPECT_FALSE(checked(ui_test::find("input.gain_tile")));
}

} // namespace

namespace {

TEST_F(InputPageTest, a_stereo_strips_two_meters_follow_the_two_bytes_of_its_meter_word) {
    open(24);
    // The meters run only on a link that is online and has finished its first full read.
    set_synchronised(true);
    dispatch_enabled = false; // keep the words as the test sets them
    const meter_ref m = meter_word(STRIP_GROUP_INPUT, 24);
    ASSERT_GE(m.word, 0);
    // The low byte is the first meter and the high byte the second: -6 is 0xFA and -30 is 0xE2,
    // giving 0xE2FA. Without the casts to uint8_t the sign bits of -6 would fill the high byte and
    // wipe out the second level.
    param_image[m.word] = static_cast<uint16_t>(static_cast<uint8_t>(-6) | (static_cast<uint8_t>(-30) << 8));
    int8_t bytes[2];
    ASSERT_TRUE(strip_meter_bytes(STRIP_GROUP_INPUT, 24, bytes));
    // Long enough for a single meter step, which is why the expected levels are one
    // strip_meter_next from 0.
    ui_test_advance(25);
    Obj *s = ui_test::find("input.strip");
    EXPECT_EQ(channel_strip_get_meter_level(s, 0), strip_meter_next(0, bytes[0]));
    EXPECT_EQ(channel_strip_get_meter_level(s, 1), strip_meter_next(0, bytes[1]));
    // The louder byte must give the higher bar, which would fail if the two meters were swapped.
    EXPECT_GT(channel_strip_get_meter_level(s, 0), channel_strip_get_meter_level(s, 1));
    // The switch is shared program state, so it is turned on again for whatever runs next.
    dispatch_enabled = true;
}

} // namespace
