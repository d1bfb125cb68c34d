/*
 * Drives the effects page on a simulated display and checks what it shows, what it stores in
 * param_image and what it sends to the mixer. A test usually seeds param_image, opens a unit,
 * clicks parts found by name and then compares tiles, image words and captured writes. Two
 * directions are kept apart: a user's action changes the image and leads to writes, while a word
 * arriving through from_mixer may only redraw. Writes can be paced, so a test clears sent before
 * the action and calls settle before it reads written().
 */
#include "pages_fixture.h"

#include "find_obj.h"

#include "model/app_state.h"
#include "model/commands.h"
#include "model/names.h"
#include "model/panel.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/ui_hooks.h"
#include "pages/efx_page.h"
#include "pages/layer_page.h"
#include "pages/pages.h"
#include "pages/strip_meter.h"
#include "system/page_manager.h"
#include "values/names.h"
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
#include "widgets/value_tile.h"

#include <QTest>

#include <string>
#include <utility>
#include <vector>

using namespace lvq;
using pages_test::PageShell;

namespace {

// The program words of the two effect units and the first word of each unit's block.
constexpr ParamId PROGRAM_WORD[2] = {2257, 2258};
constexpr ParamId UNIT_BASE[2] = {2088, 2133};

// Turns a slot of a unit's block into a parameter id, so one slot number reaches the same control
// on both units: slot 40, the effect type, is 2088 + 40 = 2128 on unit 0 and 2133 + 40 = 2173 on
// unit 1. The bases are 45 apart, so a slot above 44 of unit 0 would land in unit 1's block.
ParamId word(int unit, int slot) {
    return static_cast<ParamId>(UNIT_BASE[unit] + slot);
}

// Adds the gestures and lookups the tests share. The tile and card helpers use static_cast without
// a check, so they must be given an object that really is a ValueTile or a FilterCard.
struct EfxPageTest : PageShell {
    // Runs test time after the switch so that the page is built and filled before its parts are
    // looked up. The unit is passed on unchecked, which lets a later test open the page with
    // indices that do not exist.
    void open(int unit) {
        ui_switch_page(PAGE_EFX, unit);
        ui_test_advance(40);
    }
    void click(const Obj *o) { ui_test_click(center(o)); }
    // The hold has to outlast the toolkit's long-press time, otherwise this would count as a plain
    // click. The centre is worked out again for the release, so it follows the object should it
    // have moved.
    void long_press(const Obj *o) {
        ui_test_press(center(o));
        ui_test_advance(800);
        ui_test_release(center(o));
        ui_test_advance(40);
    }
    // Lets the write sender run.
    void settle() { ui_test_advance(60); }
    // Stands in for the receiving side: the word is stored first and the hook called second, so a
    // page that reads the image back finds the new value. When the ASSERT fails it leaves only
    // this helper, and the calling test runs on.
    static void from_mixer(ParamId id, uint16_t w) {
        param_image[id] = w;
        ASSERT_NE(ui_hooks.page_on_param, nullptr);
        ui_hooks.page_on_param(id, w, PARAM_ORIGIN_MIXER);
    }
    static std::string tile_value(const Obj *t) { return static_cast<const ValueTile *>(t)->value; }
    static std::string tile_title(const Obj *t) { return static_cast<const ValueTile *>(t)->title; }
    static bool marker(const Obj *t) { return static_cast<const ValueTile *>(t)->marker != 0; }
    // Rows count from 0. On the band cards row 1 is the gain and row 2 the Q, while row 0 of card0
    // is the high-pass frequency.
    static std::string card_row(const Obj *c, int row) {
        return static_cast<const FilterCard *>(c)->rows[row];
    }
    static std::string text(const Obj *label) { return label_get_text(label); }
    static bool hidden(const Obj *o) { return obj_has_flag(o, LV_OBJ_FLAG_HIDDEN); }
    static bool checked(const Obj *o) { return obj_has_state(o, LV_STATE_CHECKED); }
    static Obj *part(const std::string &name) { return ui_test::find(name); }
    // Entries are named from 0 but stand for numbers from 1, so entry 2 of the program picker
    // reads "3. REVERB PLATE".
    static Obj *entry(const char *picker, int k) {
        return ui_test::find(std::string(picker) + ".entry" + std::to_string(k));
    }
    // Searches all captured writes for the exact pair, so neither the order nor a repeated write
    // matters.
    bool wrote(ParamId id, uint16_t w) const {
        for (const auto &p : written())
            if (p.first == id && p.second == w) return true;
        return false;
    }
    // Meant for negative checks: it matches the word with whatever value, so false means the word
    // was not sent at all since sent was cleared.
    bool wrote_any(ParamId id) const {
        for (const auto &p : written())
            if (p.first == id) return true;
        return false;
    }
    void type(const char *utf8) { QTest::keyClicks(display->text_box(), QString::fromUtf8(utf8)); }
    void key(Qt::Key k) { QTest::keyClick(display->text_box(), k); }
    // A point on the veil outside the dialog.
    static QPoint outside_dialog() { return {20, 20}; }
};

TEST_F(EfxPageTest, entering_a_unit_shows_its_program_type_parameters_sends_and_eq) {
    // No unit has been shown yet, so the index is -1; opening the page turns it into the unit
    // number.
    EXPECT_EQ(pages_shown_index(PAGE_EFX), -1);
    const int u = 1;
    param_image[PROGRAM_WORD[u]] = 4;
    param_image[word(u, 40)] = 19; // plate reverb of unit 1
    // The type decides how its two parameters read: for plate reverb 8 becomes 8ms and 80 becomes
    // 8.0s.
    param_image[word(u, 41)] = 8;
    param_image[word(u, 42)] = 80;
    // A send word holds its level and an on flag together. Slot 3 gets the flag and must show the
    // marker, slot 11 goes without and must not. Tile numbers and slots do not run in step: send1
    // is slot 3 and send2 slot 4, but send6 is slot 10 and send7 slot 11.
    param_image[word(u, 3)] = value_to_word(VT_SEND, -6) | LEVEL_FLAG_ON;
    param_image[word(u, 11)] = value_to_word(VT_SEND, -12);
    param_image[word(u, 17)] = value_to_word(VT_HPF_FREQ, 120);
    param_image[word(u, 26)] = value_to_word(VT_EQ_GAIN, 4.5);
    open(u);
    EXPECT_EQ(ui_current_page_id(), PAGE_EFX);
    EXPECT_EQ(efx_page_current_unit(), u);
    EXPECT_EQ(pages_shown_index(PAGE_EFX), u);
    Obj *effect = part("efx.effect_tile");
    EXPECT_EQ(tile_title(effect), "EFF4");
    EXPECT_EQ(tile_value(effect), "REVERB PLATE");
    EXPECT_EQ(tile_title(part("efx.param1_tile")), "Rvb PreDly");
    EXPECT_EQ(tile_title(part("efx.param2_tile")), "Rvb Durat.");
    EXPECT_EQ(tile_value(part("efx.param1_tile")), "8ms");
    EXPECT_EQ(tile_value(part("efx.param2_tile")), "8.0s");
    EXPECT_EQ(text(part("efx.select")), "SELECT");
    // The edit image needs both a selected effect tile and a user program; here nothing is
    // selected and program 4 is a factory one.
    EXPECT_TRUE(hidden(part("efx.edit")));
    EXPECT_EQ(tile_value(part("efx.send1")), param_value_text(word(u, 3)).c_str());
    EXPECT_TRUE(marker(part("efx.send1")));
    EXPECT_EQ(tile_value(part("efx.send7")), param_value_text(word(u, 11)).c_str());
    EXPECT_FALSE(marker(part("efx.send7")));
    EXPECT_EQ(card_row(part("efx.card0"), 0), param_value_text(word(u, 17)).c_str());
    EXPECT_EQ(card_row(part("efx.card3"), 1), param_value_text(word(u, 26)).c_str());
    // One word feeds two views: slot 26 is row 1 of card3 and also the gain of graph band 1, so
    // card and band numbers differ by two.
    EXPECT_DOUBLE_EQ(eq_band_get_gain(eq_graph_get_band(part("efx.graph"), 1)), 4.5);
    EXPECT_EQ(eq_graph_band_count(part("efx.graph")), 4);
    Obj *s = part("efx.strip");
    EXPECT_EQ(text(channel_strip_get_top_text(s)), "FX2");
    EXPECT_EQ(text(channel_strip_get_name_button(s)), "FX2");
    EXPECT_EQ(obj_get_style_bg_color(channel_strip_get_name_button(s), LV_PART_MAIN), 0xF567);
    // The strip has a single meter at index 0, so asking for index 1 gives null.
    EXPECT_EQ(channel_strip_get_meter(s, 1), nullptr);
    EXPECT_TRUE(efx_page_timers_running());
    EXPECT_EQ(efx_page_selected_param(), PARAM_INVALID);
}

// Tiles 6 and 7 feed the main pair, so a title made from the index alone would wrongly read AUX7
// and AUX8.
TEST_F(EfxPageTest, the_send_titles_name_the_outputs_and_the_main_pair) {
    open(0);
    const std::vector<std::pair<int, std::string>> titles = {{0, "AUX1"}, {3, "AUX4"},    {4, "AUX5"},
                                                             {5, "AUX6"}, {6, "MAIN(L)"}, {7, "MAIN(R)"}};
    for (const auto &[k, title] : titles)
        EXPECT_EQ(tile_title(part("efx.send" + std::to_string(k))), title) << k;
}

TEST_F(EfxPageTest, the_program_picker_of_unit_1_names_its_types_and_confirming_entry_3_stores_program_3) {
    // Starts away from program 3, so that the choice below is a real change and has to be sent.
    param_image[PROGRAM_WORD[1]] = 7;
    open(1);
    Obj *veil = part("efx.programs");
    EXPECT_TRUE(hidden(veil));
    EXPECT_EQ(obj_get_parent(veil), layer_top());
    click(part("efx.select"));
    EXPECT_FALSE(hidden(veil));
    EXPECT_EQ(text(entry("efx.programs", 0)), "1. REVERB HALL");
    EXPECT_EQ(text(entry("efx.programs", 2)), "3. REVERB PLATE");
    // Unit 1's types follow the 16 of unit 0, so entry k names type 16 + k + 1; the last entry is
    // 16 + 15 + 1 = 32.
    EXPECT_EQ(text(entry("efx.programs", 15)), std::string("16. ") + fx_type_name(32));
    EXPECT_EQ(text(obj_get_child(part("efx.programs.ok"), 0)), "OK");
    EXPECT_EQ(text(obj_get_child(part("efx.programs.cancel"), 0)), "CANCEL");
    sent.clear();
    // The tap only checks the entry. The word is stored when OK is pressed, which is why
    // cancelling after a tap can leave everything as it was.
    click(entry("efx.programs", 2));
    EXPECT_TRUE(checked(entry("efx.programs", 2)));
    click(part("efx.programs.ok"));
    EXPECT_TRUE(hidden(veil));
    EXPECT_EQ(param_image[PROGRAM_WORD[1]], 3);
    EXPECT_EQ(param_image[PROGRAM_WORD[0]], param_default(PROGRAM_WORD[0]));
    EXPECT_EQ(tile_title(part("efx.effect_tile")), "EFF3");
    settle();
    EXPECT_TRUE(wrote(PROGRAM_WORD[1], 3));
    EXPECT_FALSE(wrote_any(PROGRAM_WORD[0]));
}

TEST_F(EfxPageTest, the_program_picker_preselects_the_current_type_for_a_factory_program_only) {
    struct row {
        uint16_t program, type;
        int checked; // -1: none
    };
    // The preselection follows the type word and not the program number: program 16 with type 14
    // checks entry 13. Program 20 is a user program, so nothing is checked although its type 5
    // would match entry 4.
    const row rows[] = {{5, 5, 4}, {16, 14, 13}, {20, 5, -1}};
    for (const row &c : rows) {
        param_image[PROGRAM_WORD[0]] = c.program;
        param_image[word(0, 40)] = c.type;
        open(0);
        click(part("efx.select"));
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(checked(entry("efx.programs", k)), k == c.checked) << c.program << " " << k;
        // Confirming with nothing checked writes nothing.
        if (c.checked < 0) {
            sent.clear();
            click(part("efx.programs.ok"));
            settle();
            EXPECT_FALSE(wrote_any(PROGRAM_WORD[0]));
            EXPECT_EQ(param_image[PROGRAM_WORD[0]], c.program);
        }
        click(part("efx.programs.cancel"));
        EXPECT_TRUE(hidden(part("efx.programs")));
    }
}

TEST_F(EfxPageTest, the_edit_image_and_the_long_press_open_the_type_picker_only_on_a_user_program) {
    struct row {
        uint16_t program;
        bool user;
    };
    // 16 and 17 are the two sides of the border between factory and user programs; 5 and 20 lie
    // well inside each range.
    for (const row &c : {row{5, false}, row{16, false}, row{17, true}, row{20, true}}) {
        param_image[PROGRAM_WORD[0]] = c.program;
        open(0);
        Obj *effect = part("efx.effect_tile");
        EXPECT_TRUE(hidden(part("efx.edit"))) << c.program; // nothing selected yet
        click(effect);
        EXPECT_TRUE(checked(effect));
        EXPECT_EQ(efx_page_selected_param(), PROGRAM_WORD[0]);
        EXPECT_EQ(hidden(part("efx.edit")), !c.user) << c.program;
        long_press(effect);
        EXPECT_EQ(hidden(part("efx.types")), !c.user) << c.program;
        EXPECT_TRUE(hidden(part("efx.programs")));
        if (c.user) {
            // The picker is closed again so that the second way in, the edit image, is tried from
            // the same starting point as the long press.
            click(part("efx.types.cancel"));
            EXPECT_TRUE(hidden(part("efx.types")));
            click(part("efx.edit"));
            EXPECT_FALSE(hidden(part("efx.types")));
            click(part("efx.types.cancel"));
        }
        // Another control hides the edit image again.
        click(part("efx.param1_tile"));
        EXPECT_TRUE(hidden(part("efx.edit"))) << c.program;
    }
}

// The tile stays selected while its program changes underneath, so the page has to decide about
// the edit image on each incoming program word and not just on selection. The title of a user
// program counts from 17: 20 - 16 = 4 gives USER4.
TEST_F(EfxPageTest, a_program_change_from_the_mixer_shows_or_hides_the_edit_image_of_the_selected_tile) {
    param_image[PROGRAM_WORD[0]] = 5;
    open(0);
    click(part("efx.effect_tile"));
    EXPECT_TRUE(hidden(part("efx.edit")));
    from_mixer(PROGRAM_WORD[0], 20);
    EXPECT_FALSE(hidden(part("efx.edit")));
    EXPECT_EQ(tile_title(part("efx.effect_tile")), "EFF(USER4)");
    // The other unit's program word does not touch this page.
    from_mixer(PROGRAM_WORD[1], 3);
    EXPECT_EQ(tile_title(part("efx.effect_tile")), "EFF(USER4)");
    from_mixer(PROGRAM_WORD[0], 2);
    EXPECT_TRUE(hidden(part("efx.edit")));
    EXPECT_EQ(tile_title(part("efx.effect_tile")), "EFF2");
}

TEST_F(EfxPageTest, choosing_a_type_stores_it_with_both_defaults_without_reading_them_back) {
    struct row {
        int unit;
        int entry;
        uint16_t type, p1, p2;
        const char *name, *title1, *title2, *value1, *value2;
    };
    // The same entry gives a different type on each unit: entry 2 is type 3 on unit 0 and type 16
    // + 3 = 19 on unit 1, with equal names and defaults.
    const row rows[] = {
        {0, 2, 3, 8, 80, "REVERB PLATE", "Rvb PreDly", "Rvb Durat.", "8ms", "8.0s"},
        {1, 2, 19, 8, 80, "REVERB PLATE", "Rvb PreDly", "Rvb Durat.", "8ms", "8.0s"},
    };
    for (const row &c : rows) {
        param_image[PROGRAM_WORD[c.unit]] = 20;
        // This is the type behind entry 0: 0 * 16 + 1 = 1 for unit 0 and 1 * 16 + 1 = 17 for unit
        // 1. Choosing entry 2 therefore changes the type on both.
        param_image[word(c.unit, 40)] = static_cast<uint16_t>(c.unit * 16 + 1);
        open(c.unit);
        click(part("efx.effect_tile"));
        click(part("efx.edit"));
        ASSERT_FALSE(hidden(part("efx.types")));
        EXPECT_TRUE(checked(entry("efx.types", 0))) << "the current type is preselected";
        EXPECT_EQ(text(entry("efx.types", c.entry)), c.name);
        // The reads that entering asked for are given up first.
        ui_test_advance(1500);
        sent.clear();
        click(entry("efx.types", c.entry));
        click(part("efx.types.ok"));
        EXPECT_TRUE(hidden(part("efx.types")));
        EXPECT_EQ(param_image[word(c.unit, 40)], c.type);
        EXPECT_EQ(param_image[word(c.unit, 41)], c.p1);
        EXPECT_EQ(param_image[word(c.unit, 42)], c.p2);
        // A read still pending here could answer with the mixer's older values and replace the
        // defaults just stored.
        for (int slot = 41; slot <= 44; ++slot)
            EXPECT_FALSE(pending_test(param_reads, word(c.unit, slot))) << slot;
        EXPECT_EQ(tile_value(part("efx.effect_tile")), c.name);
        EXPECT_EQ(tile_title(part("efx.param1_tile")), c.title1);
        EXPECT_EQ(tile_title(part("efx.param2_tile")), c.title2);
        EXPECT_EQ(tile_value(part("efx.param1_tile")), c.value1);
        EXPECT_EQ(tile_value(part("efx.param2_tile")), c.value2);
        settle();
        EXPECT_TRUE(wrote(word(c.unit, 40), c.type));
        EXPECT_TRUE(wrote(word(c.unit, 41), c.p1));
        EXPECT_TRUE(wrote(word(c.unit, 42), c.p2));
        // Choosing a type edits the user program in place; the program number itself stays at 20.
        EXPECT_EQ(param_image[PROGRAM_WORD[c.unit]], 20);
    }
}

// The counterpart of choosing a type by hand: the new parameter values are known only to the
// mixer, so the page must ask for slots 41 to 44 and must not send defaults of its own.
TEST_F(EfxPageTest, a_type_change_from_the_mixer_reads_the_parameters_again_and_writes_nothing) {
    open(0);
    // Lets the reads asked for on entry run out, so that the marks found below can only come from
    // the type change.
    ui_test_advance(1500);
    dispatch_enabled = false; // keep the read marks as the page sets them
    sent.clear();
    from_mixer(word(0, 40), 6);
    for (int slot = 41; slot <= 44; ++slot)
        EXPECT_TRUE(pending_test(param_reads, word(0, slot))) << slot;
    EXPECT_EQ(tile_value(part("efx.effect_tile")), param_value_text(word(0, 40)).c_str());
    EXPECT_EQ(tile_title(part("efx.param1_tile")), fx_param1_name(6));
    // Sending is allowed again before the wait, otherwise an unwanted write could be held back and
    // the empty list would prove nothing.
    dispatch_enabled = true;
    settle();
    EXPECT_TRUE(written().empty());
}

TEST_F(EfxPageTest, stepping_the_effect_tile_walks_the_programs_and_writes_a_change_at_once) {
    struct row {
        uint16_t from;
        int16_t delta;
        uint16_t to;
        const char *title;
    };
    // Programs run from 1 to 32 and stop at both ends, so stepping up from 32 or down from 1
    // changes nothing. The other two rows cross the border between 16 and 17, where the title
    // changes form and the edit image appears or goes.
    const row rows[] = {
        {16, 1, 17, "EFF(USER1)"}, {32, 1, 32, "EFF(USER16)"}, {17, -1, 16, "EFF16"}, {1, -1, 1, "EFF1"}};
    for (const row &c : rows) {
        param_image[PROGRAM_WORD[0]] = c.from;
        open(0);
        click(part("efx.effect_tile"));
        // Selecting a tile also gives the page the drag distance of that tile's parameter.
        EXPECT_EQ(efx_page_drag_px(), param_drag_px(PROGRAM_WORD[0]));
        // With the paced senders held back, only an immediate write reaches the wire.
        dispatch_enabled = false;
        sent.clear();
        click(part(c.delta > 0 ? "efx.plus" : "efx.minus"));
        EXPECT_EQ(param_image[PROGRAM_WORD[0]], c.to) << c.from;
        // At the two ends the word keeps its value, and then no write may go out, not even one
        // repeating the old value.
        EXPECT_EQ(wrote(PROGRAM_WORD[0], c.to), c.to != c.from) << c.from;
        EXPECT_EQ(wrote_any(PROGRAM_WORD[0]), c.to != c.from) << c.from;
        EXPECT_EQ(tile_title(part("efx.effect_tile")), c.title);
        EXPECT_EQ(hidden(part("efx.edit")), c.to <= 16) << c.from;
        // Turned on again within the loop, so that whatever this row left waiting is sent before
        // the next row clears sent.
        dispatch_enabled = true;
        settle();
    }
}

TEST_F(EfxPageTest, the_parameter_tiles_step_by_the_type_and_offer_no_typed_entry_while_sends_do) {
    param_image[word(0, 40)] = 3;
    param_image[word(0, 41)] = 8;
    open(0);
    click(part("efx.param1_tile"));
    EXPECT_EQ(efx_page_selected_param(), word(0, 41));
    // The icon is made on first use, so at this point it may not exist yet; a null pointer is as
    // good as a hidden icon.
    EXPECT_TRUE(!edit_icon_obj() || hidden(edit_icon_obj()));
    click(part("efx.plus"));
    // The step size depends on the effect type, so the type 3 seeded above goes into the expected
    // value as well.
    EXPECT_EQ(param_image[word(0, 41)], value_step_word(VT_FX_PARAM1, 8, 1, STEP_PRIMARY, 3));
    EXPECT_EQ(tile_value(part("efx.param1_tile")), param_value_text(word(0, 41)).c_str());

    click(part("efx.send2"));
    EXPECT_EQ(efx_page_selected_param(), word(0, 4));
    // Selecting a send must have created the icon. Going back to the effect tile then hides it,
    // since a program is chosen from a picker or by steps and not typed.
    ASSERT_NE(edit_icon_obj(), nullptr);
    EXPECT_FALSE(hidden(edit_icon_obj()));
    click(part("efx.effect_tile"));
    EXPECT_TRUE(hidden(edit_icon_obj()));
}

TEST_F(EfxPageTest, a_typed_send_level_is_written) {
    const ParamId send = word(1, 10);
    // The word starts without the on flag and is later compared with the bare converted level, so
    // typing a level must not switch the send on.
    param_image[send] = value_to_word(VT_SEND, -20);
    open(1);
    click(part("efx.send6"));
    ASSERT_NE(edit_icon_obj(), nullptr);
    click(edit_icon_obj());
    ASSERT_TRUE(text_entry_is_open());
    sent.clear();
    type("-5");
    key(Qt::Key_Return);
    ui_test_advance(40);
    EXPECT_EQ(param_image[send], value_to_word(VT_SEND, -5));
    EXPECT_EQ(tile_value(part("efx.send6")), param_value_text(send).c_str());
    settle();
    EXPECT_TRUE(wrote(send, value_to_word(VT_SEND, -5)));
}

TEST_F(EfxPageTest, a_tap_outside_a_picker_or_its_cancel_closes_it_and_writes_nothing) {
    // A user program with its tile selected keeps the edit image in view, so one loop can reach
    // both pickers.
    param_image[PROGRAM_WORD[0]] = 20;
    open(0);
    click(part("efx.effect_tile"));
    // A copy of the whole image catches a stray store to words that neither picker should touch.
    const std::vector<uint16_t> before(param_image, param_image + PARAM_COUNT);
    // Waits until the reads asked for on entry are given up, so they add nothing to what is
    // captured below.
    ui_test_advance(1500);
    sent.clear();
    for (const char *picker : {"efx.programs", "efx.types"}) {
        for (const char *close : {"veil", "cancel"}) {
            if (std::string(picker) == "efx.programs")
                click(part("efx.select"));
            else
                click(part("efx.edit"));
            ASSERT_FALSE(hidden(part(picker))) << picker;
            // An entry is checked before each closing; closing an untouched picker would not show
            // that a choice is thrown away.
            click(entry(picker, 5));
            EXPECT_TRUE(checked(entry(picker, 5)));
            if (std::string(close) == "veil")
                ui_test_click(outside_dialog());
            else
                click(part(std::string(picker) + ".cancel"));
            EXPECT_TRUE(hidden(part(picker))) << picker << " " << close;
        }
    }
    settle();
    EXPECT_TRUE(written().empty());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), param_image));
}

// The veil is a child of the top layer and not of the page, so it does not go away with the page.
// Unless leaving hides it, it would lie over the next page.
TEST_F(EfxPageTest, leaving_the_page_closes_an_open_picker) {
    open(0);
    click(part("efx.select"));
    ASSERT_FALSE(hidden(part("efx.programs")));
    ui_switch_page(PAGE_HOME, 0);
    ui_test_advance(40);
    EXPECT_TRUE(hidden(part("efx.programs")));
    EXPECT_FALSE(efx_page_timers_running());
}

TEST_F(EfxPageTest, a_mixer_side_change_moves_the_controls_without_writing_back) {
    const int u = 0;
    open(u);
    // The tile that is about to change is selected on purpose: a new word from the mixer must not
    // be taken for an edit of the selected control.
    click(part("efx.send0"));
    settle();
    sent.clear();
    from_mixer(word(u, 2), value_to_word(VT_SEND, -12) | LEVEL_FLAG_ON);
    from_mixer(word(u, 10), value_to_word(VT_SEND, -3));
    // Slots 1 and 14 are on switches, so 0 means muted and bypassed. Solo has no switch of its own
    // here: slot 12 is a level, and the 0 dB code counts as solo on.
    from_mixer(word(u, 1), 0);
    from_mixer(word(u, 12), LEVEL_CODE_0DB);
    from_mixer(word(u, 0), value_to_word(VT_FADER, -20));
    from_mixer(word(u, 14), 0);
    from_mixer(word(u, 31), value_to_word(VT_EQ_Q, 2));
    from_mixer(word(u, 42), 30);
    // The other unit's words do not show here.
    from_mixer(word(1, 2), value_to_word(VT_SEND, -40));
    settle();
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(tile_value(part("efx.send0")), param_value_text(word(u, 2)).c_str());
    EXPECT_TRUE(marker(part("efx.send0")));
    EXPECT_EQ(tile_value(part("efx.send6")), param_value_text(word(u, 10)).c_str());
    Obj *s = part("efx.strip");
    EXPECT_TRUE(channel_strip_get_mute(s));
    EXPECT_TRUE(channel_strip_get_solo(s));
    // The fader counts in tenths of a decibel, so -20 dB is -200.
    EXPECT_EQ(fader_get_value(channel_strip_get_fader(s)), -200);
    EXPECT_TRUE(checked(part("efx.bypass")));
    EXPECT_EQ(card_row(part("efx.card4"), 2), param_value_text(word(u, 31)).c_str());
    // Slot 31 is the Q of graph band 2 and also row 2 of card4, so both views must follow the one
    // word.
    EXPECT_DOUBLE_EQ(eq_graph_get_band(part("efx.graph"), 2)->q, 2.0);
    EXPECT_EQ(tile_value(part("efx.param2_tile")), param_value_text(word(u, 42)).c_str());
}

TEST_F(EfxPageTest, the_strip_bypass_and_reset_write_the_units_words) {
    const int u = 1;
    // Each word starts opposite to what its click should leave: on before muting, silent before
    // solo, EQ on before bypass. A click that does nothing would therefore be noticed.
    param_image[word(u, 1)] = 1;
    param_image[word(u, 12)] = 0;
    param_image[word(u, 14)] = 1;
    param_image[word(u, 22)] = value_to_word(VT_EQ_GAIN, 6);
    open(u);
    Obj *s = part("efx.strip");
    sent.clear();
    click(channel_strip_get_mute_button(s));
    EXPECT_EQ(param_image[word(u, 1)], 0);
    click(channel_strip_get_solo_button(s));
    EXPECT_EQ(param_image[word(u, 12)], LEVEL_CODE_0DB);
    click(part("efx.bypass"));
    EXPECT_EQ(param_image[word(u, 14)], 0);
    click(part("efx.reset"));
    // The range begins with the EQ switch, so the bypass word just cleared is also put back to its
    // default, and it ends one slot before the effect type.
    for (int slot = 14; slot <= 39; ++slot)
        EXPECT_EQ(param_image[word(u, slot)], param_default(word(u, slot))) << slot;
    // The effect type and its parameters are no part of the EQ.
    settle();
    EXPECT_TRUE(wrote(word(u, 1), 0));
    EXPECT_TRUE(wrote(word(u, 12), LEVEL_CODE_0DB));
    EXPECT_TRUE(wrote(word(u, 22), param_default(word(u, 22))));
    EXPECT_FALSE(wrote_any(word(u, 40)));
}

TEST_F(EfxPageTest, renaming_a_unit_to_an_empty_text_restores_its_default_name) {
    for (int u : {0, 1}) {
        open(u);
        Obj *name = channel_strip_get_name_button(part("efx.strip"));
        click(name);
        ASSERT_TRUE(text_entry_is_open());
        type("Verb");
        key(Qt::Key_Return);
        ui_test_advance(40);
        EXPECT_EQ(text(name), "Verb");
        // Unit u owns name index 36 + u, so the two units use 36 and 37.
        EXPECT_STREQ(strip_names[36 + u], "Verb");

        click(name);
        ASSERT_TRUE(text_entry_is_open());
        // Four backspaces cover the four letters of Verb. Confirming the empty text must bring
        // back the default name and not store a blank one.
        for (int k = 0; k < 4; ++k)
            key(Qt::Key_Backspace);
        key(Qt::Key_Return);
        ui_test_advance(40);
        const std::string fallback = u == 0 ? "FX1" : "FX2";
        EXPECT_EQ(text(name), fallback);
        EXPECT_EQ(std::string(strip_names[36 + u]), fallback);
    }
    // A name from the mixer for the unit shown is shown; one for the other unit is not.
    page_table[PAGE_EFX]->on_strip_name(part("efx"), 37, "Delay");
    EXPECT_EQ(text(channel_strip_get_name_button(part("efx.strip"))), "Delay");
    page_table[PAGE_EFX]->on_strip_name(part("efx"), 36, "Hall");
    EXPECT_EQ(text(channel_strip_get_name_button(part("efx.strip"))), "Delay");
}

TEST_F(EfxPageTest, the_effect_keys_open_the_unit_and_a_second_press_returns_to_the_fader_layer) {
    struct row {
        uint16_t key;
        int unit;
    };
    for (const row &c : {row{60, 0}, row{63, 1}}) {
        // Each row starts from the home page, so the first press opens the unit and only the
        // second one is a return.
        ui_switch_page(PAGE_HOME, 0);
        ui_test_advance(40);
        panel_key(c.key);
        ui_test_advance(120);
        EXPECT_EQ(ui_current_page_id(), PAGE_EFX) << c.key;
        EXPECT_EQ(efx_page_current_unit(), c.unit);
        EXPECT_TRUE(lamp_get(c.key));
        panel_key(c.key);
        ui_test_advance(40);
        EXPECT_EQ(ui_current_page_id(), PAGE_HOME_LAYER) << c.key;
    }
}

// Unit 1 is tried first, so the second pass has to move the page away from the unit it remembers.
TEST_F(EfxPageTest, the_enter_button_of_an_effect_return_on_the_fader_layer_opens_its_unit) {
    // Positions 19 and 20 of layer 0 are the effect returns of units 0 and 1.
    for (int u : {1, 0}) {
        ui_switch_page(PAGE_HOME_LAYER, 0);
        ui_test_advance(40);
        Obj *strip = layer_page_strip(0, 19 + u);
        ASSERT_NE(strip, nullptr);
        // A strip may be scrolled out of view, where a click at its centre would miss it. The wait
        // lets the scroll take effect before the button's position is read.
        obj_scroll_to_view(strip, LV_ANIM_OFF);
        ui_test_advance(40);
        click(channel_strip_get_enter_button(strip));
        ui_test_advance(40);
        EXPECT_EQ(ui_current_page_id(), PAGE_EFX) << u;
        EXPECT_EQ(efx_page_current_unit(), u);
        EXPECT_EQ(text(channel_strip_get_top_text(part("efx.strip"))), u == 0 ? "FX1" : "FX2");
    }
}

TEST_F(EfxPageTest, the_back_image_returns_to_the_fader_layer_and_the_unit_stays_remembered) {
    open(1);
    click(part("efx.back"));
    EXPECT_EQ(ui_current_page_id(), PAGE_HOME_LAYER);
    EXPECT_FALSE(efx_page_timers_running());
    // Leaving keeps the shown index, and opening the page with -1 then means the remembered unit.
    EXPECT_EQ(pages_shown_index(PAGE_EFX), 1);
    ui_switch_page(PAGE_EFX, -1);
    ui_test_advance(40);
    EXPECT_EQ(efx_page_current_unit(), 1);
    // 2 is the first index past the two units. A wrong index keeps unit 1 and does not fall back
    // to unit 0.
    for (int bad : {-1, 2, 1000}) {
        open(bad);
        EXPECT_EQ(efx_page_current_unit(), 1) << bad;
    }
}

TEST_F(EfxPageTest, the_units_meter_word_drives_the_strips_meter) {
    open(1);
    set_synchronised(true);
    dispatch_enabled = false; // keep the word as the test sets it
    // The level is a signed byte kept in the low half of the word: -30 is stored as 226 and -6 as
    // 250.
    param_image[42] = static_cast<uint8_t>(-30);
    // 600 ms hold 600 / 20 = 30 steps, enough for a fall of 15 segments.
    ui_test_advance(600); // falls to it at most half a segment per 20 ms
    // The meter level is in tenths of a segment, hence the factor 10.
    EXPECT_EQ(channel_strip_get_meter_level(part("efx.strip"), 0), meter_segments(-30) * 10);
    param_image[42] = static_cast<uint8_t>(-6);
    ui_test_advance(25); // rises at once
    EXPECT_EQ(channel_strip_get_meter_level(part("efx.strip"), 0), meter_segments(-6) * 10);
    // Guards the checks above: if both levels gave the same number of segments, the rise would
    // show nothing.
    EXPECT_GT(meter_segments(-6), meter_segments(-30));
    dispatch_enabled = true;
}

} // namespace
