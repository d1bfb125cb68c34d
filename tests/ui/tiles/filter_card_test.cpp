/*
 * Checks the filter card, a widget with a title strip over three rows of which at most one is
 * selected, through its creation, setters, drawing and pointer handling. The fixture puts a 150 x
 * 130 card at (100, 100), so the tests can compare fixed display pixels and areas. Drawing comes
 * before hitting: shot() paints the card, the paint stores the title and row areas, and a press is
 * matched against those stored areas, so tests that expect a row to be hit call shot() first. The
 * selection is a row number, -1 for none, and is kept apart from the checked state: the setters
 * send no event, while a click on a row selects it on the press and toggles the state with one
 * change event.
 */
#include "tiles_fixture.h"

#include "widgets/filter_card.h"
#include "widgets/ui_toolkit.h"

#include <QPointer>

#include <algorithm>
#include <climits>
#include <string>

using namespace lvq;
using tiles_test::count_color;
using tiles_test::EventCounter;
using tiles_test::pixel565;
using tiles_test::TilesTest;

namespace {

// Both pointers mean the same object: card goes into the toolkit calls, fc reads the stored texts
// and the title area directly.
struct FilterCardTest : TilesTest {
    Obj *card = nullptr;
    FilterCard *fc = nullptr;
    EventCounter changed;
    EventCounter all; // a member: the delete event at tear-down still finds it

    void SetUp() override {
        TilesTest::SetUp();
        card = filter_card_create(scr);
        // The cast gives null if the created object is no FilterCard; the creation test asserts on
        // that.
        fc = dynamic_cast<FilterCard *>(card);
        // With this position and size the card covers x 100..249 and y 100..229. The pixels and
        // areas expected below are worked out from these numbers, so a change here moves them all.
        obj_set_pos(card, 100, 100);
        obj_set_size(card, 150, 130);
        changed.attach(card, LV_EVENT_VALUE_CHANGED);
        // Lays the card out but does not paint it: the row areas are still unset until a test
        // calls shot().
        pass();
    }
    // The title strip's height for the card's title font: its line height, at least 32.
    coord_t title_height() const {
        // The draw test derives the row areas from this value, so it has to follow the same rule
        // as the widget. A font with a line height of 24 still gives a strip of 32.
        return std::max(font_get_line_height(card->get_style_text_font(LV_PART_MAIN)), coord_t{32});
    }
    static QPoint mid(const Area &a) { return {(a.x1 + a.x2) / 2, (a.y1 + a.y2) / 2}; }
};

TEST_F(FilterCardTest, creation_gives_the_default_texts_no_selection_and_a_checkable_tagged_card) {
    ASSERT_NE(fc, nullptr);
    EXPECT_STREQ(fc->title, "title");
    EXPECT_STREQ(fc->rows[0], "item 0");
    EXPECT_STREQ(fc->rows[1], "item 1");
    EXPECT_STREQ(fc->rows[2], "item 2");
    // -1 means no row; 0 would already be the first one.
    EXPECT_EQ(filter_card_get_selected(card), -1);
    EXPECT_TRUE(obj_has_flag(card, LV_OBJ_FLAG_CHECKABLE));
    EXPECT_EQ(ui_obj_get_tag(card), UI_TAG_FILTER_CARD);
    EXPECT_EQ(ui_obj_get_tag(card), 'e');
    EXPECT_EQ(card->get_style_pad_left(), 0);
    EXPECT_EQ(card->get_style_pad_top(), 0);
    EXPECT_EQ(card->get_style_pad_right(), 0);
    EXPECT_EQ(card->get_style_pad_bottom(), 0);
    EXPECT_EQ(card->get_style_bg_opa(), LV_OPA_TRANSP);
    EXPECT_EQ(card->get_style_border_opa(), LV_OPA_TRANSP);
}

// One expected background colour, as a raw 16-bit 5-6-5 value, for a part in the unchecked or
// checked state.
struct StyleCase {
    part_t part;
    bool checked;
    color_t bg;
};

TEST_F(FilterCardTest, the_style_parts_start_with_the_card_colours_in_both_states) {
    // Unchecked, LV_PART_SELECTED has the same colour as LV_PART_ITEMS, so a selected row stands
    // out only once the card is checked.
    const StyleCase cases[] = {
        {LV_PART_MAIN, false, 0x52CB},  {LV_PART_INDICATOR, false, 0x52CB},
        {LV_PART_ITEMS, false, 0x39E8}, {LV_PART_SELECTED, false, 0x39E8},
        {LV_PART_MAIN, true, 0xA965},   {LV_PART_SELECTED, true, 0xFA08},
        {LV_PART_ITEMS, true, 0x39E8},
    };
    for (const StyleCase &c : cases) {
        // The state is set anew for each case, so the cases do not depend on their order in the
        // table.
        if (c.checked)
            obj_add_state(card, LV_STATE_CHECKED);
        else
            obj_clear_state(card, LV_STATE_CHECKED);
        EXPECT_EQ(card->get_style_bg_color(c.part), c.bg) << std::hex << c.part << " checked " << c.checked;
    }
    // The last case leaves the card checked; the border colour below is the unchecked one.
    obj_clear_state(card, LV_STATE_CHECKED);
    EXPECT_EQ(card->get_style_border_color(LV_PART_MAIN), 0x52CB);
    EXPECT_EQ(card->get_style_border_width(LV_PART_MAIN), 2);
    EXPECT_EQ(card->get_style_radius(LV_PART_MAIN), 4);
    EXPECT_EQ(card->get_style_radius(LV_PART_ITEMS), 0);
    EXPECT_EQ(card->get_style_border_width(LV_PART_ITEMS), 0);
    obj_add_state(card, LV_STATE_CHECKED);
    EXPECT_EQ(card->get_style_border_color(LV_PART_MAIN), 0xFA08);
}

struct TextCase {
    const char *name;
    const char *in;
    std::string out;
};

// Built on TilesTest rather than FilterCardTest, so the test makes its own card, one for each
// text.
class FilterCardText : public TilesTest, public ::testing::WithParamInterface<TextCase> {};

// The limit counts bytes, not characters. "ab" and four 3-byte characters make 2 + 12 = 14 bytes;
// a fifth would need 17, so the text ends at 14 and byte 15 stays unused. A null text is stored as
// an empty one.
TEST_P(FilterCardText, title_and_rows_keep_at_most_fifteen_bytes_of_whole_characters) {
    Obj *card = filter_card_create(scr);
    FilterCard *fc = dynamic_cast<FilterCard *>(card);
    filter_card_set_title(card, GetParam().in);
    EXPECT_EQ(std::string(fc->title), GetParam().out);
    for (int r = 0; r < FILTER_CARD_ROWS; ++r) {
        filter_card_set_row(card, r, GetParam().in);
        EXPECT_EQ(std::string(fc->rows[r]), GetParam().out) << "row " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cut, FilterCardText,
    ::testing::Values(TextCase{"short", "HP", "HP"}, TextCase{"empty", "", ""}, TextCase{"null", nullptr, ""},
                      TextCase{"exactly15", "123456789012345", "123456789012345"},
                      TextCase{"sixteen", "1234567890123456", "123456789012345"},
                      TextCase{"long", "20.0kHz 24dB/oct Butterworth", "20.0kHz 24dB/oc"},
                      // five whole 3-byte characters fill the 15 bytes
                      TextCase{"cjk_fits", "高通高通高通", "高通高通高"},
                      // a character that would be split at byte 15 is left out whole
                      TextCase{"cjk_split", "ab高通高通高通", "ab高通高通"},
                      TextCase{"two_lines", "1.0k\n2.0k", "1.0k\n2.0k"}),
    [](const ::testing::TestParamInfo<TextCase> &i) { return std::string(i.param.name); });

// A row number out of range is dropped, not clamped: were 3 clamped to 2, "x" would land in the
// last row. The selection setter differs here, since it does clamp.
TEST_F(FilterCardTest, a_row_outside_zero_to_two_is_ignored) {
    filter_card_set_row(card, -1, "x");
    filter_card_set_row(card, 3, "x");
    filter_card_set_row(card, INT32_MIN, "x");
    filter_card_set_row(card, INT32_MAX, "x");
    EXPECT_STREQ(fc->rows[0], "item 0");
    EXPECT_STREQ(fc->rows[1], "item 1");
    EXPECT_STREQ(fc->rows[2], "item 2");
    filter_card_set_row(card, 1, "Bessel");
    EXPECT_STREQ(fc->rows[1], "Bessel");
}

// The source may lie inside the card's own buffers, even inside the one being written. title + 5
// points at the "2" of "item 2", so a setter that emptied the title before copying would lose its
// source.
TEST_F(FilterCardTest, a_title_can_be_set_from_the_card_s_own_text) {
    filter_card_set_title(card, fc->rows[2]);
    EXPECT_STREQ(fc->title, "item 2");
    filter_card_set_title(card, fc->title + 5);
    EXPECT_STREQ(fc->title, "2");
}

struct SelCase {
    int32_t in;
    int32_t out;
};

// Values above 2 become 2 and values below -1 become -1, so 7 selects the last row and -5 clears
// the selection. The two INT32 limits show that no arithmetic on the input overflows on the way.
TEST_F(FilterCardTest, the_selected_row_is_clamped_to_minus_one_to_two) {
    const SelCase cases[] = {{0, 0},   {1, 1}, {2, 2},         {-1, -1},       {7, 2},
                             {-5, -1}, {3, 2}, {INT32_MAX, 2}, {INT32_MIN, -1}};
    for (const SelCase &c : cases) {
        filter_card_set_selected(card, c.in);
        EXPECT_EQ(filter_card_get_selected(card), c.out) << c.in;
    }
}

TEST_F(FilterCardTest, setters_send_no_event) {
    // Attached here and not in SetUp(), so that the count starts after the card has been created
    // and placed.
    all.attach(card, LV_EVENT_ALL);
    filter_card_set_title(card, "LP");
    filter_card_set_row(card, 0, "1.0kHz");
    filter_card_set_selected(card, 2);
    EXPECT_EQ(all.count, 0);
    EXPECT_EQ(changed.count, 0);
}

// Traced for a strip of 32: the body starts at 134 and is 94 high, two dividers of 2 leave 90, so
// v is 30 and the rows are 134..163, 166..195 and 198..227. The last row runs to 227 whatever the
// division leaves over: a strip of 33 gives v = 29 and a last row of 31.
TEST_F(FilterCardTest, the_draw_stores_the_title_and_three_row_areas_in_display_coordinates) {
    shot();
    const coord_t th = title_height();
    // border 2: the strip and body span x 102..247; the body runs from the strip's end to 227
    EXPECT_EQ(fc->title_area, (Area{102, 102, 247, 102 + th - 1}));
    const coord_t body_y1 = 102 + th, body_h = 227 - body_y1 + 1;
    const coord_t v = (body_h - 4) / 3;
    EXPECT_EQ(*filter_card_get_row_area(card, 0), (Area{102, body_y1, 247, body_y1 + v - 1}));
    EXPECT_EQ(*filter_card_get_row_area(card, 1), (Area{102, body_y1 + v + 2, 247, body_y1 + 2 * v + 1}));
    EXPECT_EQ(*filter_card_get_row_area(card, 2), (Area{102, body_y1 + 2 * v + 4, 247, 227}));
    // any other row gives the card's own area
    EXPECT_EQ(*filter_card_get_row_area(card, 3), card->coords());
    EXPECT_EQ(*filter_card_get_row_area(card, -1), card->coords());
    // An object that is no filter card, and a null one, give null instead of an area, so a caller
    // has to check before it dereferences.
    EXPECT_EQ(filter_card_get_row_area(scr, 0), nullptr);
    EXPECT_EQ(filter_card_get_row_area(nullptr, 0), nullptr);
}

TEST_F(FilterCardTest, the_row_areas_follow_the_card_when_it_moves_from_the_next_draw_on) {
    shot();
    // Copied by value, since the next draw stores new areas.
    const Area before = *filter_card_get_row_area(card, 1);
    obj_set_pos(card, 300, 220);
    pass();
    EXPECT_EQ(*filter_card_get_row_area(card, 1), before); // not drawn yet
    shot();
    Area moved = before;
    // The card went from (100, 100) to (300, 220), which is 200 to the right and 120 down.
    area_move(&moved, 200, 120);
    EXPECT_EQ(*filter_card_get_row_area(card, 1), moved);
}

TEST_F(FilterCardTest, the_frame_body_and_dividers_are_drawn_in_their_part_colours) {
    // The divider part starts with the same colour as the border and title strip; a colour of its
    // own makes its pixels tell apart.
    obj_set_style_bg_color(card, 0x07E0, LV_PART_INDICATOR);
    obj_invalidate(card);
    const QImage s = shot();
    const Area r0 = *filter_card_get_row_area(card, 0);
    const Area r1 = *filter_card_get_row_area(card, 1);
    EXPECT_EQ(pixel565(s, 100, 180), 0x52CB);       // left border
    EXPECT_EQ(pixel565(s, 249, 180), 0x52CB);       // right border
    EXPECT_EQ(pixel565(s, 104, 105), 0x52CB);       // title strip
    EXPECT_EQ(pixel565(s, 104, r0.y1 + 2), 0x39E8); // row area
    // the divider between rows 0 and 1, inset by a tenth of the 146-pixel body width
    const int dy = r0.y2 + 1;
    EXPECT_EQ(r1.y1 - dy, 2);
    // A tenth of 146 is 14 in whole numbers, so the divider covers x 116..233. The pixels at an
    // inset of 13 on both sides must still show the row colour.
    EXPECT_EQ(pixel565(s, 102 + 14, dy), 0x07E0);
    EXPECT_EQ(pixel565(s, 102 + 14, dy + 1), 0x07E0);
    EXPECT_EQ(pixel565(s, 247 - 14, dy), 0x07E0);
    EXPECT_EQ(pixel565(s, 102 + 13, dy), 0x39E8);
    EXPECT_EQ(pixel565(s, 247 - 13, dy), 0x39E8);
    EXPECT_EQ(pixel565(s, 102 + 14, dy + 2), 0x39E8);
    // no selection: every row keeps the row colour at its left edge
    for (int r = 0; r < FILTER_CARD_ROWS; ++r)
        EXPECT_EQ(pixel565(s, 103, filter_card_get_row_area(card, r)->y1 + 1), 0x39E8);
}

TEST_F(FilterCardTest, a_checked_card_shows_the_checked_colours_without_code_of_its_own) {
    // The selection is set but stays invisible while the card is unchecked; the second picture
    // below shows row 1 in the plain row colour again although it is still selected.
    filter_card_set_selected(card, 1);
    obj_add_state(card, LV_STATE_CHECKED);
    const QImage s = shot();
    const Area r0 = *filter_card_get_row_area(card, 0);
    const Area r1 = *filter_card_get_row_area(card, 1);
    EXPECT_EQ(pixel565(s, 100, 180), 0xFA08);       // border
    EXPECT_EQ(pixel565(s, 104, 105), 0xA965);       // title strip
    EXPECT_EQ(pixel565(s, 103, r1.y1 + 1), 0xFA08); // selected row
    EXPECT_EQ(pixel565(s, 103, r0.y1 + 1), 0x39E8); // other row
    obj_clear_state(card, LV_STATE_CHECKED);
    const QImage u = shot();
    EXPECT_EQ(pixel565(u, 100, 180), 0x52CB);
    EXPECT_EQ(pixel565(u, 103, r1.y1 + 1), 0x39E8);
}

// Each part has its own filter strength: the border is darkened by LV_PART_MAIN's 128 and the row
// by LV_PART_ITEMS' 64, so a mix-up of the two would show.
TEST_F(FilterCardTest, colours_pass_through_the_colour_filter_of_their_part) {
    obj_set_style_color_filter_opa(card, 128, LV_PART_MAIN);
    obj_set_style_color_filter_opa(card, 64, LV_PART_ITEMS);
    obj_invalidate(card);
    const QImage s = shot();
    EXPECT_EQ(pixel565(s, 100, 180), color_darken(0x52CB, 128));
    EXPECT_EQ(pixel565(s, 104, filter_card_get_row_area(card, 0)->y1 + 2), color_darken(0x39E8, 64));
}

TEST_F(FilterCardTest, restyled_parts_change_the_drawing_after_an_invalidation) {
    obj_set_style_bg_color(card, 0x001F, LV_PART_ITEMS);
    obj_set_style_bg_color(card, 0xF800, LV_PART_SELECTED);
    // With a border of 4 the inside starts at x 104 and ends at y 229 - 4 = 225, so the stored row
    // areas shrink with it.
    obj_set_style_border_width(card, 4, LV_PART_MAIN);
    filter_card_set_selected(card, 2);
    const QImage s = shot();
    const Area r2 = *filter_card_get_row_area(card, 2);
    EXPECT_EQ(r2.x1, 104);
    EXPECT_EQ(r2.y2, 225);
    EXPECT_EQ(pixel565(s, 103, 180), 0x52CB); // the wider border
    EXPECT_EQ(pixel565(s, 105, filter_card_get_row_area(card, 0)->y1 + 1), 0x001F);
    EXPECT_EQ(pixel565(s, 105, r2.y1 + 1), 0xF800);
}

// The selection is made on the press, not on the release or click. A press that hits no row leaves
// the old selection in place instead of clearing it.
TEST_F(FilterCardTest, a_press_on_a_row_selects_it_and_a_press_on_the_title_keeps_the_selection) {
    shot();
    const Area r2 = *filter_card_get_row_area(card, 2);
    ui_test_press(mid(r2));
    // Long enough for the pointer to be read once, so the press has reached the card before the
    // check.
    ui_test_advance(40);
    EXPECT_EQ(filter_card_get_selected(card), 2); // on the press, before the release
    ui_test_release(mid(r2));
    ui_test_advance(40);
    EXPECT_EQ(filter_card_get_selected(card), 2);

    ui_test_click(mid(fc->title_area));
    EXPECT_EQ(filter_card_get_selected(card), 2);

    ui_test_click(mid(*filter_card_get_row_area(card, 0)));
    EXPECT_EQ(filter_card_get_selected(card), 0);
    // the border row belongs to no row: the selection stays
    ui_test_click(QPoint(160, 228));
    EXPECT_EQ(filter_card_get_selected(card), 0);
}

// Both clicks hit the same row: the second one unchecks the card and sends its change even though
// the selection stays at 1.
TEST_F(FilterCardTest, a_click_toggles_the_checked_state_and_sends_one_change_each_time) {
    shot();
    const QPoint p = mid(*filter_card_get_row_area(card, 1));
    ui_test_click(p);
    EXPECT_TRUE(obj_has_state(card, LV_STATE_CHECKED));
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(filter_card_get_selected(card), 1);
    ui_test_click(p);
    EXPECT_FALSE(obj_has_state(card, LV_STATE_CHECKED));
    EXPECT_EQ(changed.count, 2);
}

TEST_F(FilterCardTest, a_press_before_the_first_draw_selects_nothing) {
    Obj *fresh = filter_card_create(scr);
    obj_set_pos(fresh, 500, 100);
    obj_set_size(fresh, 150, 130);
    // Gives the card its place without painting it, which is the state this test needs.
    obj_update_layout(fresh);
    // no paint has happened yet: no stored rows to hit
    ui_test_press(center(fresh));
    lvq::timer_handler();
    EXPECT_EQ(filter_card_get_selected(fresh), -1);
    ui_test_release(center(fresh));
    ui_test_advance(40);
}

// White pixels (the text) in the rows of an area, as a range of rows.
std::pair<int, int> white_rows(const QImage &s, const Area &a) {
    // first stays -1 when the area holds no white pixel, so callers check it before using the
    // range. The match is exact: blended glyph edges do not count.
    int first = -1, last = -1;
    for (int y = a.y1; y <= a.y2; ++y)
        for (int x = a.x1; x <= a.x2; ++x)
            if (pixel565(s, x, y) == 0xFFFF) {
                if (first < 0) first = y;
                last = y;
                // One white pixel settles the row; the search goes on with the next y.
                break;
            }
    return {first, last};
}

TEST_F(FilterCardTest, a_row_text_with_a_line_feed_shows_both_lines_centred) {
    // Two lines of 21 need 42 pixels. With a strip of 32 the usual card has rows of only 30, while
    // a height of 230 gives (226 - 32 - 4) / 3 = 63.
    obj_set_size(card, 150, 230);
    obj_set_style_text_font(card, ui_font_24, LV_PART_ITEMS);
    filter_card_set_row(card, 0, "Q");
    filter_card_set_row(card, 1, "Q\nQ");
    // A carriage return alone breaks the line just as a line feed does.
    filter_card_set_row(card, 2, "Q\rQ");
    const QImage s = shot();
    const Area r0 = *filter_card_get_row_area(card, 0);
    const Area r1 = *filter_card_get_row_area(card, 1);
    const Area r2 = *filter_card_get_row_area(card, 2);
    const auto one = white_rows(s, r0);
    const auto two = white_rows(s, r1);
    const auto cr = white_rows(s, r2);
    ASSERT_GE(one.first, 0);
    ASSERT_GE(two.first, 0);
    ASSERT_GE(cr.first, 0);
    ASSERT_EQ(font_get_line_height(font_montserrat(18)), FILTER_CARD_MULTILINE_HEIGHT);
    // two lines of the 21-pixel built-in font reach over more than one line height
    EXPECT_GT(two.second - two.first, FILTER_CARD_MULTILINE_HEIGHT);
    EXPECT_LT(one.second - one.first, FILTER_CARD_MULTILINE_HEIGHT);
    EXPECT_GT(cr.second - cr.first, FILTER_CARD_MULTILINE_HEIGHT);
    // centred: as much room above the first line as below the second, within the glyphs' own margins
    const int above = two.first - r1.y1, below = r1.y2 - two.second;
    EXPECT_NEAR(above, below, 8);
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
}

// Two borders of 2 leave 2 pixels inside, less than the title strip's least height of 32, so
// nothing is left for the rows. Their stored areas are empty, and the click in the middle finds no
// row.
TEST_F(FilterCardTest, a_tiny_card_draws_without_harm_and_its_rows_hold_no_point) {
    obj_set_size(card, 6, 6);
    shot();
    for (int r = 0; r < FILTER_CARD_ROWS; ++r)
        EXPECT_LE(filter_card_get_row_area(card, r)->height(), 0) << "row " << r;
    ui_test_click(center(card));
    EXPECT_EQ(filter_card_get_selected(card), -1);
}

// Deletes the card from inside its own event, so the code that sent the event returns to an object
// that is gone.
void delete_target(Event *e) {
    obj_del(event_get_target(e));
}

struct DeleteCase {
    const char *name;
    event_code_t code;
};

class FilterCardDelete : public TilesTest, public ::testing::WithParamInterface<DeleteCase> {};

// A click runs through press, release, change and click; the deletion happens at the one given by
// the parameter, and the later steps must cope with a missing target. The guard turns null when
// the object is destroyed. The time and the picture afterwards bring out late uses of the card.
TEST_P(FilterCardDelete, deleting_the_card_in_its_own_callback_is_safe) {
    Obj *card = filter_card_create(scr);
    obj_set_pos(card, 100, 100);
    obj_set_size(card, 150, 130);
    QPointer<Obj> guard(card);
    obj_add_event_cb(card, delete_target, GetParam().code, nullptr);
    shot();
    // Copied before the click, because the stored area goes away with the card.
    const Area r1 = *filter_card_get_row_area(card, 1);
    ui_test_click(QPoint((r1.x1 + r1.x2) / 2, (r1.y1 + r1.y2) / 2));
    EXPECT_TRUE(guard.isNull());
    ui_test_advance(100);
    shot();
}

INSTANTIATE_TEST_SUITE_P(Events, FilterCardDelete,
                         ::testing::Values(DeleteCase{"pressed", LV_EVENT_PRESSED},
                                           DeleteCase{"released", LV_EVENT_RELEASED},
                                           DeleteCase{"value_changed", LV_EVENT_VALUE_CHANGED},
                                           DeleteCase{"clicked", LV_EVENT_CLICKED}),
                         [](const ::testing::TestParamInfo<DeleteCase> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
