// The output page against the real simulator: its EQ, tiles and strip reach the mixer's words, and
// what the mixer changes moves the page without a write back.
#include "connected_fixture.h"
#include "find_obj.h"

#include "model/commands.h"
#include "model/param.h"
#include "pages/output_page.h"
#include "system/page_manager.h"
#include "values/value_conv.h"
#include "values/value_text.h"
#include "values/value_type.h"
#include "widgets/eq_graph.h"
#include "widgets/filter_card.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/value_tile.h"

#include <gtest/gtest.h>

#include <string>

using namespace lvq;

namespace {

ParamId word(int bus, int slot) {
    return param_strip_word(STRIP_GROUP_OUTPUT, bus, slot);
}

struct OutputE2e : e2e::ConnectedInterfaceTest {
    void open(int bus) {
        ui_switch_page(PAGE_OUTPUT, bus);
        loop_for(100);
    }
    // Waits until the mixer has echoed every write of the ids.
    bool acknowledged(std::initializer_list<ParamId> ids) {
        // The capture copies the list's view, not its elements. That is enough because the wait
        // finishes inside this call, while the caller's braced list still exists.
        return loop_until(
            [ids] {
                // One word still waiting for its echo keeps the whole wait going.
                for (ParamId id : ids)
                    if (pending_test(param_writes, id)) return false;
                return true;
            },
            2000);
    }
};

TEST_F(OutputE2e, stepping_an_output_band_and_dragging_it_on_the_graph_reach_the_mixers_words) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    const int bus = 2;
    open(bus);
    // Band 3's gain row, three steps up.
    const ParamId gain = word(bus, 30);
    const long before = mixer_word(gain);
    // The page's copy and the mixer must agree before the steps, or the comparisons with before
    // would prove nothing.
    ASSERT_EQ(before, param_image[gain]);
    Obj *card = ui_test::find("output.card4");
    // The press below uses screen coordinates, so the card is scrolled into view, without
    // animation, before the row's area is read.
    obj_scroll_to_view(card, LV_ANIM_OFF);
    loop_for(40);
    const Area *row = filter_card_get_row_area(card, 1);
    ASSERT_NE(row, nullptr);
    const QPoint p((row->x1 + row->x2) / 2, (row->y1 + row->y2) / 2);
    // Input is read during loop passes, so the press and the release each get passes of their own;
    // back to back, the press could go unseen.
    ui_test_press(p);
    loop_for(40);
    ui_test_release(p);
    loop_for(40);
    // The plus button steps the selected parameter, so the gain word must be the selection before
    // the clicks.
    ASSERT_EQ(output_page_selected_param(), gain);
    for (int k = 0; k < 3; ++k)
        click(ui_test::find("output.plus"));
    ASSERT_TRUE(acknowledged({gain}));
    EXPECT_NE(param_image[gain], before);
    EXPECT_EQ(mixer_word(gain), param_image[gain]);
    EXPECT_EQ(std::string(static_cast<const FilterCard *>(card)->rows[1]), param_value_text(gain).c_str());

    // Band 7 dragged up and right on the graph: its frequency and gain words.
    auto *g = static_cast<EqGraph *>(ui_test::find("output.graph"));
    eq_band *band = eq_graph_get_band(g, 6);
    // Band 3's gain is slot 30 and band 7's is slot 46: sixteen slots for four bands, so four per
    // band, with the frequency just before the gain.
    const ParamId freq7 = word(bus, 45), gain7 = word(bus, 46);
    // The handle's centre is relative to the graph; adding the graph's top left corner gives the
    // screen point to press.
    const Point h = g->handle_center(band);
    const QPoint start(g->coords().x1 + h.x, g->coords().y1 + h.y);
    ui_test_press(start);
    loop_for(40);
    // Screen y grows downwards, so a negative y offset drags the handle up. The drag goes in two
    // moves, ending 60 right and 40 up.
    ui_test_move(start + QPoint(30, -20));
    loop_for(40);
    ui_test_move(start + QPoint(60, -40));
    loop_for(40);
    ui_test_release(start + QPoint(60, -40));
    loop_for(150);
    ASSERT_TRUE(acknowledged({freq7, gain7}));
    EXPECT_EQ(mixer_word(freq7), param_image[freq7]);
    EXPECT_EQ(mixer_word(gain7), param_image[gain7]);
    EXPECT_GT(param_value(gain7), 0.0);
    // The word must equal the conversion of the frequency the graph's band now holds, so the
    // handle and the mixer agree.
    EXPECT_EQ(param_image[freq7], value_to_word(VT_EQ_FREQ, eq_band_get_freq(band)));
}

TEST_F(OutputE2e, the_delay_set_on_the_mixer_moves_the_tile_without_a_write_back) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    const int bus = 8;
    open(bus);
    const ParamId delay = word(bus, 5);
    // Forgets earlier frames, so the check at the end sees just what was sent after the mixer's
    // change.
    sent.clear();
    EXPECT_EQ(mixer.control("set " + std::to_string(delay) + " 215").rfind("OK", 0), 0u);
    Obj *tile = ui_test::find("output.delay_tile");
    // The delay word counts tenths of a millisecond: 215 is shown as 21.5.
    ASSERT_TRUE(loop_until(
        [tile] { return std::string(static_cast<const ValueTile *>(tile)->value) == "21.5mS"; }, 2000));
    loop_for(300); // several sender ticks: nothing goes back
    EXPECT_FALSE(wrote(delay));
    EXPECT_EQ(mixer_word(delay), 215);
}

TEST_F(OutputE2e, the_headphone_level_changed_on_the_mixer_shows_the_popup_for_two_seconds) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    EXPECT_EQ(headphone_popup_box(), nullptr);
    EXPECT_EQ(mixer.control("set 2053 1000").rfind("OK", 0), 0u);
    ASSERT_TRUE(loop_until(
        [] { return headphone_popup_box() && !obj_has_flag(headphone_popup_box(), LV_OBJ_FLAG_HIDDEN); },
        2000));
    EXPECT_EQ(std::string(label_get_text(ui_test::find("headphone_popup.label"))),
              "Phone: " + std::string(param_value_text(2053).c_str()));
    EXPECT_EQ(param_image[2053], 1000);
    // The wait starts once the popup has been seen, and 2500 ms leaves half a second of margin
    // over its two seconds.
    ASSERT_TRUE(loop_until([] { return obj_has_flag(headphone_popup_box(), LV_OBJ_FLAG_HIDDEN); }, 2500));
    EXPECT_FALSE(wrote(2053));
}

} // namespace
