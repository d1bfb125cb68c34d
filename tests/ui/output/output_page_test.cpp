/*
 * Drives the output page through simulated touches, keys and mixer frames, and checks what it
 * shows, what it stores and what it sends. Most tests preset words in param_image, open a bus so
 * that the page reads them, act, and compare the widgets and the image at once; what went to the
 * mixer is looked up after settle(), with sent cleared beforehand so that only the action under
 * test counts. Changes from the mixer take the opposite path and must update the widgets without
 * being written back. The dynamics editor is replaced by a recording page whose counters show what
 * the output page forwards. The last tests cover the meters and the headphone popup, which depend
 * on whether the first full read has finished.
 */
#include "channel_page_fixture.h"
#include "find_obj.h"

#include "link/frame.h"
#include "model/app_state.h"
#include "model/dispatch.h"
#include "model/names.h"
#include "model/panel.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/ui_hooks.h"
#include "pages/output_page.h"
#include "pages/pages.h"
#include "pages/strip_meter.h"
#include "system/page_manager.h"
#include "values/names.h"
#include "values/param_parse.h"
#include "values/value_conv.h"
#include "values/value_step.h"
#include "values/value_text.h"
#include "values/value_type.h"
#include "widgets/channel_strip.h"
#include "widgets/eq_graph.h"
#include "widgets/fader.h"
#include "widgets/filter_card.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/text_entry.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace lvq;
using pages_test::ChannelPageTest;

namespace {

// Slots used below: 0 level with flag bits, 1 phase (0 is inverted), 2 on (0 is muted), 3 FBC, 5
// delay in 0.1 ms, 12 and 13 the monitor words that solo sets, 14 EQ on (0 is bypassed), 16 and 17
// high-pass shape and frequency, 18 and 19 the same for low-pass. Band k, from 0 to 6, has
// frequency, gain and Q in 21 + 4k, 22 + 4k and 23 + 4k, so band 6 ends at slot 47.
ParamId word(int bus, int slot) {
    return param_strip_word(STRIP_GROUP_OUTPUT, bus, slot);
}

// Card 0 is the high-pass and card 1 the low-pass, so band k, counted from 0, sits on card k + 2:
// the last band, 6, is output.card8.
std::string card_name(int k) {
    return "output.card" + std::to_string(k);
}

// A stand-in for the output dynamics editor that records what the output page passes on to it.
struct sub_record {
    int entered = -1; // the last enter argument
    int enters = 0, shows = 0, hides = 0, steps = 0, params = 0;
    ParamId last_param = PARAM_INVALID;
};
// The page callbacks are plain functions with no place for a context, so the record is a global;
// SetUp clears it so that counts do not carry over from one test to the next.
sub_record g_sub;

// Creates no widgets: the tests look only at the calls that arrive, not at an editor's content.
void sub_create(Obj *, int32_t) {}
void sub_hide(Obj *) {
    ++g_sub.hides;
}
void sub_show(Obj *) {
    ++g_sub.shows;
}
// The argument is the bus; keeping it lets a test check that the editor follows the output page
// even while it is hidden.
int sub_enter(Obj *, int32_t argument) {
    g_sub.entered = argument;
    ++g_sub.enters;
    return 0;
}
void sub_step(Obj *, int, int16_t) {
    ++g_sub.steps;
}
void sub_param(Obj *, ParamId id, uint16_t, uint8_t) {
    ++g_sub.params;
    g_sub.last_param = id;
}
// The initialiser is positional, so the entries must stay in the member order of page_ops; a null
// marks a callback that this editor does not offer.
const page_ops RECORDING_OUTCOMP = {PAGE_OUTCOMP, "outcomp", sub_create, sub_hide, sub_show, sub_enter,
                                    nullptr,      sub_step,  sub_param,  nullptr,  nullptr};

// Shared by the plain tests and by the three parameterised suites, which derive from it and add
// their own case type.
struct OutputPageTest : ChannelPageTest {
    void SetUp() override {
        ChannelPageTest::SetUp();
        // Cleared and registered before any test opens a bus, because entering a bus already
        // switches the hidden sub-page manager to PAGE_OUTCOMP and calls sub_enter.
        g_sub = {};
        page_ops_register(&RECORDING_OUTCOMP);
    }
    // A valid bus becomes the current one; a value outside 0 to 9 shows the page with the bus it
    // had. The 40 ms let the switch take effect before a test looks at the widgets.
    void open(int bus) {
        ui_switch_page(PAGE_OUTPUT, bus);
        ui_test_advance(40);
    }
    static Obj *strip() { return ui_test::find("output.strip"); }
    // A frame of (id, value) pairs from the mixer, through the dispatcher.
    static void mixer_frame(uint8_t cmd, ParamId id, uint16_t value) {
        // Both numbers go high byte first: id 2053 (0x0805) with value 1100 (0x044C) becomes 08 05
        // 04 4C.
        const uint8_t payload[4] = {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id),
                                    static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        uint8_t frame[16];
        const size_t n = frame_build(frame, sizeof frame, cmd, payload, sizeof payload);
        // A failed ASSERT returns from this helper only, so the calling test is marked as failed
        // but carries on without the frame having been dispatched.
        ASSERT_GT(n, 0u);
        dispatch_frame(frame, n);
    }
    // The box may not exist yet, and a null box counts as not shown, so this can be asked before
    // the first popup.
    static bool popup_shown() {
        Obj *box = headphone_popup_box();
        return box && !hidden(box);
    }
    static std::string popup_text() { return label_get_text(ui_test::find("headphone_popup.label")); }
};

// ---- the bus and its look ----

struct BusLook {
    int bus;
    color_t name_bg;
    const char *knob;
    bool two_meters;
};

// Each case runs as its own test on a fresh fixture, so no bus inherits the look that an earlier
// case left.
class OutputBusLook : public OutputPageTest, public ::testing::WithParamInterface<BusLook> {};

TEST_P(OutputBusLook, entering_a_bus_sets_its_colour_knob_and_meters) {
    const BusLook c = GetParam();
    open(c.bus == 0 ? 9 : 0); // another look first, so that every one is set on enter
    open(c.bus);
    EXPECT_EQ(output_page_current_bus(), c.bus);
    EXPECT_EQ(pages_shown_index(PAGE_OUTPUT), c.bus);
    Obj *s = strip();
    EXPECT_EQ(obj_get_style_bg_color(channel_strip_get_name_button(s), LV_PART_MAIN), c.name_bg);
    EXPECT_EQ(static_cast<const Fader *>(channel_strip_get_fader(s))->knob_image, c.knob);
    EXPECT_NE(channel_strip_get_meter(s, 0), nullptr);
    // A null second meter is how the strip reports a bus with a single one, so the comparison
    // covers both kinds of bus.
    EXPECT_EQ(channel_strip_get_meter(s, 1) != nullptr, c.two_meters);
    EXPECT_EQ(std::string(label_get_text(channel_strip_get_top_text(s))),
              channel_name(STRIP_GROUP_OUTPUT, c.bus).c_str());
    EXPECT_EQ(std::string(label_get_text(channel_strip_get_name_button(s))),
              channel_name(STRIP_GROUP_OUTPUT, c.bus).c_str());
    // An output strip has neither +48V nor pan, and no enter button on its own page.
    EXPECT_FALSE(obj_has_flag(channel_strip_get_phantom_button(s), LV_OBJ_FLAG_CLICKABLE));
    EXPECT_TRUE(hidden(channel_strip_get_enter_button(s)));
}

// Colour and meter count vary independently: 8 is red with two meters, 9 red with one, 4 blue with
// two, 5 blue with one. Buses 0 and 7 are the ends of the range below the two red ones.
INSTANTIATE_TEST_SUITE_P(
    Buses, OutputBusLook,
    ::testing::Values(BusLook{8, 0xE002, "0:res/assets/slider/normal/img_slider_red.png", true},
                      BusLook{9, 0xE002, "0:res/assets/slider/normal/img_slider_red.png", false},
                      BusLook{4, 0x7458, "0:res/assets/slider/normal/img_slider_blue.png", true},
                      BusLook{5, 0x7458, "0:res/assets/slider/normal/img_slider_blue.png", false},
                      BusLook{0, 0x7458, "0:res/assets/slider/normal/img_slider_blue.png", false},
                      BusLook{7, 0x7458, "0:res/assets/slider/normal/img_slider_blue.png", false}),
    [](const auto &info) { return "bus" + std::to_string(info.param.bus); });

TEST_F(OutputPageTest, entering_a_bus_shows_its_words_on_the_tiles_cards_and_graph) {
    EXPECT_EQ(pages_shown_index(PAGE_OUTPUT), -1);
    const int bus = 6;
    // The words are set before the bus is opened, since entering it is what fills the widgets. 125
    // reads as 12.5mS; the 0 in slot 1 means inverted and reads as 180; the 0 in slot 14 means EQ
    // off and therefore shows a checked bypass button.
    param_image[word(bus, 5)] = 125;
    param_image[word(bus, 1)] = 0;
    param_image[word(bus, 3)] = 2;
    param_image[word(bus, 17)] = value_to_word(VT_HPF_FREQ, 150);
    param_image[word(bus, 19)] = value_to_word(VT_LPF_FREQ, 9000);
    param_image[word(bus, 45)] = value_to_word(VT_EQ_FREQ, 6300);
    param_image[word(bus, 46)] = value_to_word(VT_EQ_GAIN, -4.5);
    param_image[word(bus, 14)] = 0;
    open(bus);
    EXPECT_EQ(ui_current_page_id(), PAGE_OUTPUT);
    EXPECT_EQ(tile_value(ui_test::find("output.delay_tile")), "12.5mS");
    EXPECT_EQ(tile_value(ui_test::find("output.phase_tile")), "180");
    EXPECT_EQ(tile_value(ui_test::find("output.fbc_tile")), "2");
    EXPECT_EQ(tile_title(ui_test::find("output.delay_tile")), "DELAY");
    EXPECT_EQ(tile_title(ui_test::find("output.phase_tile")), "PHASE");
    EXPECT_EQ(tile_title(ui_test::find("output.fbc_tile")), "FBC");
    // The cards are compared with the text of the stored word, not with 150 or 9000, so the test
    // does not depend on how finely a word can hold a frequency.
    EXPECT_EQ(card_row(ui_test::find("output.card0"), 0), param_value_text(word(bus, 17)).c_str());
    EXPECT_EQ(card_row(ui_test::find("output.card1"), 0), param_value_text(word(bus, 19)).c_str());
    EXPECT_EQ(card_row(ui_test::find("output.card8"), 0), param_value_text(word(bus, 45)).c_str());
    EXPECT_EQ(card_row(ui_test::find("output.card8"), 1), param_value_text(word(bus, 46)).c_str());
    EXPECT_TRUE(checked(ui_test::find("output.bypass")));
    Obj *g = ui_test::find("output.graph");
    ASSERT_EQ(eq_graph_band_count(g), 7);
    // The graph has to agree with the same words as the cards, so the cuts and the last band are
    // read back from it as well.
    EXPECT_DOUBLE_EQ(eq_band_get_freq(eq_graph_get_low_cut(g)), param_value(word(bus, 17)));
    EXPECT_DOUBLE_EQ(eq_band_get_freq(eq_graph_get_high_cut(g)), param_value(word(bus, 19)));
    EXPECT_DOUBLE_EQ(eq_band_get_freq(eq_graph_get_band(g, 6)), param_value(word(bus, 45)));
    EXPECT_DOUBLE_EQ(eq_band_get_gain(eq_graph_get_band(g, 6)), -4.5);
    EXPECT_TRUE(output_page_timers_running());
    // Opening a bus selects nothing; a tile, a card row or a graph handle has to be touched first.
    EXPECT_EQ(output_page_selected_param(), PARAM_INVALID);
    // A bus outside the outputs keeps the bus shown.
    for (int bad : {-1, 10, 500}) {
        // 10 is the first number past the last bus. -1 is also what later tests pass to show the
        // page again without choosing a bus.
        open(bad);
        EXPECT_EQ(output_page_current_bus(), bus) << bad;
    }
}

TEST_F(OutputPageTest, the_cards_are_titled_and_the_compressor_button_is_labelled) {
    open(0);
    // The array length is OUTPUT_PAGE_CARDS and the loop runs over all of it, so raising that
    // constant without adding a title here would leave a null entry to compare with.
    const char *titles[OUTPUT_PAGE_CARDS] = {"HP", "LP", "1", "2", "3", "4", "5", "6", "7"};
    for (int k = 0; k < OUTPUT_PAGE_CARDS; ++k)
        EXPECT_EQ(std::string(static_cast<const FilterCard *>(ui_test::find(card_name(k)))->title), titles[k])
            << k;
    Obj *comp = ui_test::find("output.comp");
    ASSERT_GT(obj_get_child_cnt(comp), 0u);
    EXPECT_EQ(std::string(label_get_text(obj_get_child(comp, 0))), "COMPRESSOR");
}

// ---- the band row ----

TEST_F(OutputPageTest, the_band_row_arrows_follow_the_scroll_position) {
    // The two arrows depend on the distance left to scroll on each side: at the left end only the
    // right arrow shows, at the right end only the left one, and in between both.
    open(1);
    Obj *row = ui_test::find("output.band_row");
    Obj *left = ui_test::find("output.arrow_left");
    Obj *right = ui_test::find("output.arrow_right");
    ASSERT_GT(obj_get_scroll_right(row), 0) << "the row is meant to be narrower than its seven cards";
    EXPECT_EQ(obj_get_scroll_left(row), 0);
    EXPECT_TRUE(hidden(left));
    EXPECT_FALSE(hidden(right));

    click(right);
    ui_test_advance(1000); // the animated scroll ends
    EXPECT_EQ(obj_get_scroll_right(row), 0);
    EXPECT_GT(obj_get_scroll_left(row), 0);
    EXPECT_FALSE(hidden(left));
    EXPECT_TRUE(hidden(right));

    // Half-way both show.
    obj_scroll_to_x(row, obj_get_scroll_left(row) / 2, LV_ANIM_ON);
    // The scroll is animated, so its distance and the arrows are checked only after enough time
    // for it to end.
    ui_test_advance(1000);
    EXPECT_FALSE(hidden(left));
    EXPECT_FALSE(hidden(right));

    click(left);
    ui_test_advance(1000);
    EXPECT_EQ(obj_get_scroll_left(row), 0);
    EXPECT_TRUE(hidden(left));
    EXPECT_FALSE(hidden(right));
}

TEST_F(OutputPageTest, a_band_row_wide_enough_for_all_cards_shows_no_arrow) {
    open(1);
    Obj *row = ui_test::find("output.band_row");
    // The test scrolls nothing here; the new width alone must make the right arrow, which shows at
    // the normal width, disappear.
    obj_set_width(row, 1400);
    ui_test_advance(40);
    ASSERT_EQ(obj_get_scroll_right(row), 0);
    EXPECT_TRUE(hidden(ui_test::find("output.arrow_left")));
    EXPECT_TRUE(hidden(ui_test::find("output.arrow_right")));
}

// ---- editing ----

TEST_F(OutputPageTest, dragging_an_output_band_writes_its_frequency_and_gain_and_selects_its_card) {
    const int bus = 2;
    // Band 7 apart from the others, so that its handle is the one under the finger.
    param_image[word(bus, 45)] = value_to_word(VT_EQ_FREQ, 250);
    // The other six bands go to 8000 Hz and this one starts at 250 Hz with 0 dB, which leaves room
    // to drag it right and up.
    param_image[word(bus, 46)] = value_to_word(VT_EQ_GAIN, 0);
    for (int k = 0; k < 6; ++k)
        param_image[word(bus, 21 + 4 * k)] = value_to_word(VT_EQ_FREQ, 8000);
    open(bus);
    auto *g = static_cast<EqGraph *>(ui_test::find("output.graph"));
    eq_band *band = eq_graph_get_band(g, 6);
    // handle_center is relative to the graph, while the simulated finger needs window coordinates,
    // hence the graph's top left corner is added below.
    const Point h = g->handle_center(band);
    const QPoint start(g->coords().x1 + h.x, g->coords().y1 + h.y);
    sent.clear();
    ui_test_press(start);
    ui_test_advance(40);
    // Right raises the frequency and up, which is negative y, raises the gain. The drag comes in
    // two moves so that the band must follow an ongoing gesture and not just a single jump.
    ui_test_move(start + QPoint(30, -20));
    ui_test_advance(40);
    ui_test_move(start + QPoint(60, -40));
    ui_test_advance(40);
    ui_test_release(start + QPoint(60, -40));
    ui_test_advance(150);
    const ParamId freq = word(bus, 45), gain = word(bus, 46);
    EXPECT_GT(param_value(freq), 250.0);
    // How far 60 pixels go depends on the graph's scale, so no fixed frequency is expected; the
    // stored word must instead match the frequency the graph now holds.
    EXPECT_EQ(param_image[freq], value_to_word(VT_EQ_FREQ, eq_band_get_freq(band)));
    EXPECT_GT(param_value(gain), 0.0);
    // The image changes during the drag, but what was sent is examined only after settling.
    settle();
    EXPECT_TRUE(wrote(freq, param_image[freq]));
    EXPECT_TRUE(wrote(gain, param_image[gain]));
    // No other band moved.
    EXPECT_FALSE(wrote_any(word(bus, 41)));
    // Slots 41 and 42 are the frequency and gain of band 5 counted from 0, the last of the bands
    // parked at 8000 Hz.
    EXPECT_FALSE(wrote_any(word(bus, 42)));
    Obj *card = ui_test::find("output.card8");
    EXPECT_TRUE(checked(card));
    // Dragging a handle selects the frequency row of its card, so the step buttons would go on
    // with the frequency and not with the gain.
    EXPECT_EQ(filter_card_get_selected(card), 0);
    EXPECT_EQ(output_page_selected_param(), freq);
    EXPECT_EQ(card_row(card, 0), param_value_text(freq).c_str());
}

TEST_F(OutputPageTest, each_band_card_row_and_cut_card_row_selects_its_word) {
    const int bus = 3;
    open(bus);
    for (int band = 0; band < 7; ++band)
        for (int row = 0; row < 3; ++row) {
            Obj *card = ui_test::find(card_name(band + 2));
            // The band row is narrower than its seven cards, so a card has to be scrolled into
            // view before a click can reach it.
            obj_scroll_to_view(card, LV_ANIM_OFF);
            ui_test_advance(40);
            click_card_row(card, row);
            // Four slots lie between neighbouring bands: band 2, row 1 is 21 + 8 + 1 = 30, the
            // gain of the card titled 3.
            EXPECT_EQ(output_page_selected_param(), word(bus, 21 + 4 * band + row)) << band << " " << row;
            EXPECT_FALSE(hidden(edit_icon_obj())) << band << " " << row;
        }
    // Rows 1 and 2 of a cut card show the family and the slope, which share one shape word, so the
    // selected word alone cannot tell them apart; the step mode does.
    struct CutRow {
        int card, row, slot, mode;
        bool icon;
    };
    // The loop above ends with the edit icon visible, so the shape rows also prove that it is
    // hidden again: typed entry is offered for the frequency but not for family or slope.
    for (const CutRow c : {CutRow{0, 0, 17, STEP_PRIMARY, true}, CutRow{0, 1, 16, STEP_PRIMARY, false},
                           CutRow{0, 2, 16, STEP_SECONDARY, false}, CutRow{1, 0, 19, STEP_PRIMARY, true},
                           CutRow{1, 1, 18, STEP_PRIMARY, false}, CutRow{1, 2, 18, STEP_SECONDARY, false}}) {
        click_card_row(ui_test::find(card_name(c.card)), c.row);
        EXPECT_EQ(output_page_selected_param(), word(bus, c.slot)) << c.card << " " << c.row;
        EXPECT_EQ(output_page_step_mode(), c.mode) << c.card << " " << c.row;
        Obj *icon = edit_icon_obj();
        // The icon may be absent as well as hidden; both count as not offered.
        EXPECT_EQ(icon && !hidden(icon), c.icon) << c.card << " " << c.row;
    }
}

// One press may count for nothing at the end of a range, so steps is the number of clicks and not
// the change in the word.
struct TileStep {
    const char *tile;
    int slot;
    uint16_t start;
    int steps;      // plus presses
    uint16_t after; // the word after them
    bool edit_icon; // typed entry offered
};

class OutputTileStep : public OutputPageTest, public ::testing::WithParamInterface<TileStep> {};

TEST_P(OutputTileStep, the_plus_button_steps_the_selected_tile_within_its_range) {
    const TileStep c = GetParam();
    const int bus = 5;
    const ParamId id = word(bus, c.slot);
    param_image[id] = c.start;
    open(bus);
    click(ui_test::find(c.tile));
    EXPECT_EQ(output_page_selected_param(), id);
    // The drag distance for one step belongs to the selected parameter, so it must be set along
    // with the selection.
    EXPECT_EQ(output_page_drag_px(), param_drag_px(id));
    Obj *icon = edit_icon_obj();
    EXPECT_EQ(icon && !hidden(icon), c.edit_icon);
    sent.clear();
    for (int k = 0; k < c.steps; ++k)
        click(ui_test::find("output.plus"));
    // From 399, four presses give 400: the first moves by one and the other three stay at the
    // limit.
    EXPECT_EQ(param_image[id], c.after);
    EXPECT_EQ(tile_value(ui_test::find(c.tile)), param_value_text(id).c_str());
    settle();
    EXPECT_TRUE(wrote(id, c.after));
    // One step down must work from the upper limit too, so surplus presses there are not stored
    // up.
    click(ui_test::find("output.minus"));
    EXPECT_LT(param_image[id], c.after);
}

// The cases are named by index because test names may hold only letters, digits and underscores,
// while the tile names contain a dot, and because the delay tile occurs twice.
INSTANTIATE_TEST_SUITE_P(Tiles, OutputTileStep,
                         ::testing::Values(
                             // FBC walks 0 (off) up to 3 and stops there.
                             TileStep{"output.fbc_tile", 3, 0, 5, 3, true},
                             // Delay moves by 0.1 ms: 12.0 ms three times up is 12.3 ms.
                             TileStep{"output.delay_tile", 5, 120, 3, 123, true},
                             // Delay stops at 40.0 ms.
                             TileStep{"output.delay_tile", 5, 399, 4, 400, true},
                             // Phase: inverted (0) to normal (1); no typed entry.
                             TileStep{"output.phase_tile", 1, 0, 2, 1, false}),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

// The zero arrives from the mixer after the page is open, so the tile must switch between the word
// OFF and a number while shown, not only on entering the bus.
TEST_F(OutputPageTest, the_fbc_tile_shows_off_for_zero) {
    const int bus = 0;
    open(bus);
    from_mixer(word(bus, 3), 0);
    EXPECT_EQ(tile_value(ui_test::find("output.fbc_tile")), "OFF");
    from_mixer(word(bus, 3), 1);
    EXPECT_EQ(tile_value(ui_test::find("output.fbc_tile")), "1");
}

struct Typed {
    const char *tile;
    int slot;
    uint16_t start;
    const char *text;
    uint16_t after;
};

class OutputTyped : public OutputPageTest, public ::testing::WithParamInterface<Typed> {};

// Follows the whole path of a typed value: selecting the tile brings up the edit icon, the icon
// opens the entry, and Return parses the text and stores the result.
TEST_P(OutputTyped, a_typed_value_is_parsed_written_and_shown) {
    const Typed c = GetParam();
    const int bus = 4;
    const ParamId id = word(bus, c.slot);
    param_image[id] = c.start;
    open(bus);
    click(ui_test::find(c.tile));
    tap_edit_icon();
    ASSERT_TRUE(text_entry_is_open());
    sent.clear();
    type(c.text);
    key(Qt::Key_Return);
    ui_test_advance(40);
    EXPECT_EQ(param_image[id], c.after);
    EXPECT_EQ(tile_value(ui_test::find(c.tile)), param_value_text(id).c_str());
    settle();
    // Written even when unchanged: typing again repairs a mixer that missed a write.
    EXPECT_TRUE(wrote(id, c.after));
}

// Numbers are scaled and then limited: 12.5 becomes 125 and 99 becomes 400, the word for 40.0 ms.
// Text that is no number keeps the old word, as late does with 30 and on with 1.
INSTANTIATE_TEST_SUITE_P(Tiles, OutputTyped,
                         ::testing::Values(Typed{"output.delay_tile", 5, 0, "12.5", 125},
                                           Typed{"output.delay_tile", 5, 0, "99", 400},
                                           Typed{"output.delay_tile", 5, 30, "late", 30},
                                           Typed{"output.fbc_tile", 3, 0, "2", 2},
                                           // A plain integer only, and never outside 0..3.
                                           Typed{"output.fbc_tile", 3, 1, "9", 3},
                                           Typed{"output.fbc_tile", 3, 2, "-1", 0},
                                           Typed{"output.fbc_tile", 3, 1, "on", 1}),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

TEST_F(OutputPageTest, with_nothing_selected_the_step_controls_do_nothing) {
    open(2);
    // A copy of the whole image and not just of this bus, so that a step landing on some unrelated
    // word would be noticed too.
    const std::vector<uint16_t> before(param_image, param_image + PARAM_COUNT);
    sent.clear();
    click(ui_test::find("output.plus"));
    click(ui_test::find("output.minus"));
    const QPoint c = center(ui_test::find("output.drag"));
    ui_test_press(c);
    ui_test_advance(40);
    ui_test_move(c - QPoint(0, 60));
    ui_test_advance(40);
    ui_test_release(c - QPoint(0, 60));
    // Settling comes first, so that a write sent with a delay would still be caught.
    settle();
    EXPECT_TRUE(written().empty());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), param_image));
}

TEST_F(OutputPageTest, dragging_up_over_the_drag_area_steps_the_selected_delay_up) {
    const int bus = 1;
    const ParamId delay = word(bus, 5);
    param_image[delay] = 100;
    open(bus);
    click(ui_test::find("output.delay_tile"));
    const int px = output_page_drag_px();
    // With a distance of 0 the finger below would not move at all and the test would say nothing
    // about dragging.
    ASSERT_GT(px, 0);
    const QPoint c = center(ui_test::find("output.drag"));
    ui_test_press(c);
    ui_test_advance(40);
    // Two and a half step distances, so that the finger ends midway between two steps and rounding
    // cannot add or drop one: at 10 px a step it moves 25 px, which makes two steps, from 100 to
    // 102.
    ui_test_move(c - QPoint(0, 2 * px + px / 2));
    ui_test_advance(40);
    ui_test_release(c - QPoint(0, 2 * px + px / 2));
    ui_test_advance(40);
    EXPECT_EQ(param_image[delay], 102);
}

// ---- what comes from the mixer ----

TEST_F(OutputPageTest, a_mixer_side_change_moves_the_controls_without_writing_back) {
    const int bus = 8;
    open(bus);
    // The delay tile is selected before its word changes, to check that a change from the mixer
    // does not disturb a selection. Settling and clearing then keep this click out of the writes
    // counted below.
    click(ui_test::find("output.delay_tile"));
    settle();
    sent.clear();
    from_mixer(word(bus, 5), 250);
    from_mixer(word(bus, 3), 1);
    from_mixer(word(bus, 1), 0);
    from_mixer(word(bus, 2), 0);
    // 1200 in slot 12 is the 0 dB monitor level and lights solo; the 0 in slot 2 just above lights
    // mute.
    from_mixer(word(bus, 12), 1200);
    from_mixer(word(bus, 0), value_to_word(VT_FADER, -20));
    from_mixer(word(bus, 14), 0);
    from_mixer(word(bus, 16),
               value_step_word(VT_HPF_SHAPE, param_image[word(bus, 16)], 1, STEP_SECONDARY, 0));
    // Slot 47 is the Q of the last band, shown in row 2 of card 8 and held by the graph as q.
    from_mixer(word(bus, 47), value_to_word(VT_EQ_Q, 2));
    settle();
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(tile_value(ui_test::find("output.delay_tile")), "25.0mS");
    EXPECT_EQ(tile_value(ui_test::find("output.fbc_tile")), "1");
    EXPECT_EQ(tile_value(ui_test::find("output.phase_tile")), "180");
    EXPECT_TRUE(channel_strip_get_mute(strip()));
    EXPECT_TRUE(channel_strip_get_solo(strip()));
    // The fader counts in tenths of a decibel, so -20 dB reads as -200.
    EXPECT_EQ(fader_get_value(channel_strip_get_fader(strip())), -200);
    EXPECT_TRUE(checked(ui_test::find("output.bypass")));
    const filter_shape_texts shape = filter_shape_text(param_image[word(bus, 16)]);
    EXPECT_EQ(card_row(ui_test::find("output.card0"), 1), shape.family);
    EXPECT_EQ(card_row(ui_test::find("output.card0"), 2), shape.slope);
    EXPECT_EQ(card_row(ui_test::find("output.card8"), 2), param_value_text(word(bus, 47)).c_str());
    EXPECT_DOUBLE_EQ(eq_graph_get_band(ui_test::find("output.graph"), 6)->q, 2.0);
    // The selected tile keeps its selection and steps on from the mixer's value.
    EXPECT_EQ(output_page_selected_param(), word(bus, 5));

    // Another bus's word changes nothing here.
    from_mixer(word(bus + 1, 5), 10);
    // The neighbour's word 10 would read 1.0mS if the page took it for its own.
    EXPECT_EQ(tile_value(ui_test::find("output.delay_tile")), "25.0mS");
}

// ---- the channel strip ----

TEST_F(OutputPageTest, solo_writes_the_zero_db_word_to_both_monitor_words_and_mute_the_on_word) {
    const int bus = 3;
    // Solo off and the bus on, so that each of the first two clicks has a definite change to make:
    // 0 to 1200 in both monitor words and 1 to 0 in the on word.
    param_image[word(bus, 12)] = 0;
    param_image[word(bus, 13)] = 0;
    param_image[word(bus, 2)] = 1;
    open(bus);
    sent.clear();
    click(channel_strip_get_solo_button(strip()));
    EXPECT_EQ(param_image[word(bus, 12)], 1200);
    EXPECT_EQ(param_image[word(bus, 13)], 1200);
    click(channel_strip_get_mute_button(strip()));
    EXPECT_EQ(param_image[word(bus, 2)], 0);
    settle();
    EXPECT_TRUE(wrote(word(bus, 12), 1200));
    EXPECT_TRUE(wrote(word(bus, 13), 1200));
    EXPECT_TRUE(wrote(word(bus, 2), 0));
    // Cleared again so that the zeros found below can only come from the second solo click.
    sent.clear();
    click(channel_strip_get_solo_button(strip()));
    EXPECT_EQ(param_image[word(bus, 12)], 0);
    EXPECT_EQ(param_image[word(bus, 13)], 0);
    settle();
    EXPECT_TRUE(wrote(word(bus, 12), 0));
    EXPECT_TRUE(wrote(word(bus, 13), 0));
}

TEST_F(OutputPageTest, the_fader_writes_the_level_and_keeps_the_flag_bits) {
    const int bus = 0;
    const ParamId fader = word(bus, 0);
    // The level word carries flag bits beside the level. The fader must replace the level part
    // alone; storing a bare level would drop LEVEL_FLAG_ON.
    param_image[fader] = value_to_word(VT_FADER, -30) | LEVEL_FLAG_ON;
    open(bus);
    const QPoint k = pages_test::fader_knob_point(channel_strip_get_fader(strip()));
    sent.clear();
    ui_test_press(k);
    ui_test_advance(40);
    ui_test_move(k - QPoint(0, 60));
    ui_test_advance(40);
    ui_test_release(k - QPoint(0, 60));
    settle();
    EXPECT_GT(param_value(fader), -30.0);
    EXPECT_EQ(param_image[fader] & LEVEL_FLAG_MASK, LEVEL_FLAG_ON);
    // The exact level depends on the fader's travel, so any write of this word is accepted.
    EXPECT_TRUE(wrote_any(fader));
}

TEST_F(OutputPageTest, renaming_a_bus_stores_the_name_and_an_empty_text_restores_the_default) {
    const int bus = 2;
    open(bus);
    Obj *name = channel_strip_get_name_button(strip());
    click(name);
    ASSERT_TRUE(text_entry_is_open());
    type("Wedges");
    key(Qt::Key_Return);
    ui_test_advance(40);
    EXPECT_EQ(std::string(label_get_text(name)), "Wedges");
    EXPECT_EQ(std::string(strip_names[name_slot(STRIP_GROUP_OUTPUT, bus)]), "Wedges");
    // Another bus keeps its own name.
    EXPECT_EQ(std::string(strip_names[name_slot(STRIP_GROUP_OUTPUT, bus + 1)]), "");
    // The same name button serves whichever bus is open, so its label has to be refilled on every
    // change of bus, and coming back must find the stored name again.
    open(bus + 1);
    EXPECT_EQ(std::string(label_get_text(name)), channel_name(STRIP_GROUP_OUTPUT, bus + 1).c_str());
    open(bus);
    EXPECT_EQ(std::string(label_get_text(name)), "Wedges");

    click(name);
    ASSERT_TRUE(text_entry_is_open());
    // One Backspace is enough to empty the entry although the bus has a name at this point.
    key(Qt::Key_Backspace);
    key(Qt::Key_Return);
    ui_test_advance(40);
    EXPECT_EQ(std::string(label_get_text(name)), channel_name(STRIP_GROUP_OUTPUT, bus).c_str());
    EXPECT_EQ(std::string(strip_names[name_slot(STRIP_GROUP_OUTPUT, bus)]),
              channel_name(STRIP_GROUP_OUTPUT, bus).c_str());

    // A name from the mixer for this bus is shown; one for another strip is not.
    Obj *page = ui_test::find("output");
    page_table[PAGE_OUTPUT]->on_strip_name(page, name_slot(STRIP_GROUP_OUTPUT, bus), "Side fill");
    EXPECT_EQ(std::string(label_get_text(name)), "Side fill");
    // The strip number is the same but the group differs; name_slot separates the two, so the page
    // has to compare the whole slot and not just the number.
    page_table[PAGE_OUTPUT]->on_strip_name(page, name_slot(STRIP_GROUP_INPUT, bus), "Kick");
    EXPECT_EQ(std::string(label_get_text(name)), "Side fill");
    // An empty name from the mixer does not blank the button: the label falls back to what
    // channel_name gives.
    page_table[PAGE_OUTPUT]->on_strip_name(page, name_slot(STRIP_GROUP_OUTPUT, bus), "");
    EXPECT_EQ(std::string(label_get_text(name)), channel_name(STRIP_GROUP_OUTPUT, bus).c_str());
}

// ---- EQ reset and bypass ----

TEST_F(OutputPageTest, reset_restores_the_eq_words_and_leaves_slots_0_to_13_alone) {
    // Each word starts one above its default, so a word that reset forgets stays visibly wrong,
    // and so does one that it resets by mistake.
    const int bus = 7;
    for (int slot = 0; slot <= 47; ++slot)
        param_image[word(bus, slot)] = static_cast<uint16_t>(param_default(word(bus, slot)) + 1);
    open(bus);
    const std::vector<uint16_t> before(param_image, param_image + PARAM_COUNT);
    click(ui_test::find("output.reset"));
    for (int slot = 0; slot <= 13; ++slot)
        EXPECT_EQ(param_image[word(bus, slot)], before[word(bus, slot)]) << slot;
    // The range starts at 14, so reset also restores the EQ on word and with it the bypass state,
    // besides both cuts and all seven bands.
    for (int slot = 14; slot <= 47; ++slot)
        EXPECT_EQ(param_image[word(bus, slot)], param_default(word(bus, slot))) << slot;
    EXPECT_EQ(card_row(ui_test::find("output.card8"), 1), param_value_text(word(bus, 46)).c_str());
}

// The button is the inverse of the word: checked while the word is 0, so the first click turns 1
// into 0 and the second turns it back.
TEST_F(OutputPageTest, bypass_writes_the_eq_on_word) {
    const int bus = 9;
    const ParamId on = word(bus, 14);
    param_image[on] = 1;
    open(bus);
    sent.clear();
    click(ui_test::find("output.bypass"));
    EXPECT_TRUE(checked(ui_test::find("output.bypass")));
    EXPECT_EQ(param_image[on], 0);
    click(ui_test::find("output.bypass"));
    EXPECT_EQ(param_image[on], 1);
    settle();
    EXPECT_TRUE(wrote(on, 0));
}

// ---- the dynamics editor ----

TEST_F(OutputPageTest, the_compressor_button_shows_the_dynamics_sub_page_for_the_bus) {
    open(3);
    Obj *sub = output_page_sub_manager();
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(hidden(sub));
    // Switched with the bus while hidden, so that it follows the bus.
    EXPECT_EQ(page_manager_current_id(sub), PAGE_OUTCOMP);
    EXPECT_EQ(g_sub.entered, 3);
    click(ui_test::find("output.delay_tile"));
    // Cleared right before the press, so that the zero expected below concerns this one step.
    g_sub.steps = 0;
    click(ui_test::find("output.plus"));
    EXPECT_EQ(g_sub.steps, 0) << "a hidden editor gets no steps";

    // Opening bus 3 has already entered the editor once; from here on only the enter caused by the
    // button counts.
    g_sub.enters = 0;
    click(ui_test::find("output.comp"));
    EXPECT_FALSE(hidden(sub));
    EXPECT_EQ(g_sub.enters, 1);
    EXPECT_EQ(g_sub.entered, 3);
    // Opening the editor drops the selection, so the tile under it is no longer the target of
    // steps.
    EXPECT_EQ(output_page_selected_param(), PARAM_INVALID);
    EXPECT_FALSE(checked(ui_test::find("output.delay_tile")));

    // Steps and words go on to the editor while it is open.
    page_table[PAGE_OUTPUT]->on_step(ui_test::find("output"), 0, 1);
    // The step was handed to the page's own callback, which passes it on because the editor is now
    // visible; the plus press above, with the editor hidden, was not passed on.
    EXPECT_EQ(g_sub.steps, 1);
    from_mixer(word(3, OUT_COMP_RATIO), 7);
    EXPECT_EQ(g_sub.last_param, word(3, OUT_COMP_RATIO));

    // Another bus hides it and switches it to that bus.
    open(8);
    EXPECT_TRUE(hidden(sub));
    EXPECT_EQ(g_sub.entered, 8);

    // Hiding and showing the page are passed on.
    const int hides = g_sub.hides, shows = g_sub.shows;
    ui_switch_page(PAGE_HOME, 0);
    ui_test_advance(40);
    EXPECT_EQ(g_sub.hides, hides + 1);
    ui_switch_page(PAGE_OUTPUT, -1);
    ui_test_advance(40);
    EXPECT_EQ(g_sub.shows, shows + 1);
    EXPECT_EQ(output_page_current_bus(), 8);
}

// ---- navigation ----

TEST_F(OutputPageTest, the_back_image_returns_to_the_fader_layer_page_and_the_bus_stays_remembered) {
    open(4);
    click(ui_test::find("output.back"));
    EXPECT_EQ(ui_current_page_id(), PAGE_HOME_LAYER);
    EXPECT_FALSE(output_page_timers_running());
    // Leaving the page stops its timers but not its memory of the bus: the shown index stays 4 and
    // does not go back to the -1 it has before the first opening.
    EXPECT_EQ(pages_shown_index(PAGE_OUTPUT), 4);
}

TEST_F(OutputPageTest, the_control_surface_keys_open_their_buses_and_a_second_press_goes_back) {
    struct KeyCase {
        uint16_t key;
        int bus;
    };
    // Each key is pressed while the previous bus is still open, so a key for another bus must
    // switch to it; only the key of the bus already shown goes back.
    for (const KeyCase c : {KeyCase{14, 8}, KeyCase{15, 0}, KeyCase{19, 4}}) {
        panel_key(c.key);
        ui_test_advance(40);
        EXPECT_EQ(ui_current_page_id(), PAGE_OUTPUT) << c.key;
        EXPECT_EQ(output_page_current_bus(), c.bus) << c.key;
    }
    // Bus 4 is the last one opened by the loop, which makes this the second press of its key.
    panel_key(19);
    ui_test_advance(40);
    EXPECT_EQ(ui_current_page_id(), PAGE_HOME_LAYER);
}

TEST_F(OutputPageTest, showing_the_page_again_clears_the_selection) {
    open(1);
    click(ui_test::find("output.fbc_tile"));
    ASSERT_NE(output_page_selected_param(), PARAM_INVALID);
    ui_switch_page(PAGE_HOME, 0);
    ui_test_advance(40);
    // Shown with -1, so the bus stays the same and the cleared selection cannot come from a change
    // of bus.
    ui_switch_page(PAGE_OUTPUT, -1);
    ui_test_advance(40);
    EXPECT_EQ(output_page_selected_param(), PARAM_INVALID);
    EXPECT_FALSE(checked(ui_test::find("output.fbc_tile")));
}

// ---- meters ----

TEST_F(OutputPageTest, the_main_outputs_two_meters_follow_the_two_bytes_of_word_47) {
    open(8);
    set_synchronised(true);
    dispatch_enabled = false; // keep the words as the test sets them
    // Going through uint8_t keeps the sign bits of the first level out of the high byte: -6 is
    // 0xFA and -30 is 0xE2, which together give 0xE2FA. The first meter takes the low byte.
    param_image[47] = static_cast<uint16_t>(static_cast<uint8_t>(-6) | (static_cast<uint8_t>(-30) << 8));
    int8_t bytes[2];
    ASSERT_TRUE(strip_meter_bytes(STRIP_GROUP_OUTPUT, 8, bytes));
    ASSERT_EQ(bytes[0], -6);
    ASSERT_EQ(bytes[1], -30);
    ui_test_advance(25);
    // The expected level is one strip_meter_next step from an empty meter, so the test follows the
    // meter's own rule and not fixed heights.
    EXPECT_EQ(channel_strip_get_meter_level(strip(), 0), strip_meter_next(0, -6));
    EXPECT_EQ(channel_strip_get_meter_level(strip(), 1), strip_meter_next(0, -30));
    EXPECT_GT(channel_strip_get_meter_level(strip(), 0), channel_strip_get_meter_level(strip(), 1));
    dispatch_enabled = true;
}

// ---- the headphone popup ----

TEST_F(OutputPageTest, a_headphone_level_change_before_the_first_full_read_shows_no_popup) {
    // Without this precondition the missing popup would prove nothing about the time before the
    // first full read.
    ASSERT_FALSE(sync_end_seen);
    mixer_frame(CMD_PARAM_REPORT, 2053, 1100);
    ui_test_advance(40);
    EXPECT_FALSE(popup_shown());
}

TEST_F(OutputPageTest, the_headphone_popup_shows_the_new_level_for_two_seconds_after_the_last_change) {
    // The last word of the full read arrives: the first synchronisation is done.
    mixer_frame(CMD_PARAM_READ, 2606, 0);
    ASSERT_TRUE(sync_end_seen);
    // A read answer is no change made on the mixer.
    mixer_frame(CMD_PARAM_READ, 2053, 1000);
    // Command and state both matter: the same word as a read answer stays silent even after
    // synchronisation, while the report below opens the popup.
    EXPECT_FALSE(popup_shown());

    mixer_frame(CMD_PARAM_REPORT, 2053, 1100);
    ASSERT_TRUE(popup_shown());
    EXPECT_EQ(popup_text(), "Phone: " + std::string(param_value_text(2053).c_str()));
    // Guards against the format string itself being shown instead of the filled-in text.
    EXPECT_EQ(popup_text().find("%s"), std::string::npos);
    ui_test_advance(1000);
    EXPECT_TRUE(popup_shown());
    // A new level one second later: shown for two seconds more.
    mixer_frame(CMD_PARAM_REPORT, 2053, 0);
    EXPECT_EQ(popup_text(), "Phone: -∞");
    // Counted from the second change this is 1900 ms, still shown, although 2900 ms have passed
    // since the first. The 200 ms below bring it to 2100 ms, past the two seconds.
    ui_test_advance(1900);
    EXPECT_TRUE(popup_shown());
    EXPECT_TRUE(headphone_popup_timer_running());
    ui_test_advance(200);
    EXPECT_FALSE(popup_shown());
    // The timer stops with the popup, so nothing keeps running until the next change.
    EXPECT_FALSE(headphone_popup_timer_running());

    // Shown again by the next change, over whatever page is visible, and gone two seconds later.
    open(2);
    mixer_frame(CMD_PARAM_REPORT, 2053, 1200);
    EXPECT_TRUE(popup_shown());
    EXPECT_EQ(popup_text(), "Phone: " + std::string(param_value_text(2053).c_str()));
    ui_test_advance(2100);
    EXPECT_FALSE(popup_shown());
}

TEST_F(OutputPageTest, the_headphone_popup_lets_touches_through_to_the_page) {
    // Ends the first synchronisation; without it the report below would open no popup to test.
    mixer_frame(CMD_PARAM_READ, 2606, 0);
    open(0);
    param_image[word(0, 3)] = 0;
    mixer_frame(CMD_PARAM_REPORT, 2053, 900);
    ASSERT_TRUE(popup_shown());
    Obj *box = headphone_popup_box();
    // Without the clickable flag the box is no target for a touch, so the page beneath it stays
    // usable while the level is displayed.
    EXPECT_FALSE(obj_has_flag(box, LV_OBJ_FLAG_CLICKABLE));
    EXPECT_EQ(obj_get_style_text_color(ui_test::find("headphone_popup.label"), LV_PART_MAIN),
              palette_main(LV_PALETTE_ORANGE));
}

} // namespace
