/*
 * Checks a checkable tile with a title strip above a value area, through its setters, its rendered
 * pixels and simulated clicks. The fixture puts one tile at a fixed place. The pixel tests render
 * the screen with shot() and then read the value area, because the draw is what stores it; from
 * its corners they derive where the title line, the texts and the marker must appear. A
 * parameterised suite holds title and value to the same byte limit, and the last test deletes
 * tiles from inside their own click events.
 */
#include "tiles_fixture.h"

#include "widgets/ui_toolkit.h"
#include "widgets/value_tile.h"

#include <QPointer>

#include <algorithm>
#include <string>

using namespace lvq;
using tiles_test::count_color;
using tiles_test::EventCounter;
using tiles_test::pixel565;
using tiles_test::TilesTest;

namespace {

// The fixed position and size matter: the pixel coordinates in the tests are worked out from a
// tile covering 100..259 by 100..199, corners included.
struct ValueTileTest : TilesTest {
    Obj *tile = nullptr;
    ValueTile *vt = nullptr;
    EventCounter changed;
    // members: the delete events at tear-down still find them
    EventCounter all;
    EventCounter clicked;

    void SetUp() override {
        TilesTest::SetUp();
        tile = value_tile_create(scr);
        vt = dynamic_cast<ValueTile *>(tile);
        obj_set_pos(tile, 100, 100);
        obj_set_size(tile, 160, 100);
        changed.attach(tile, LV_EVENT_VALUE_CHANGED);
        pass();
    }
    // The strip is as tall as a line of the title font but at least 32 rows. At 32 the value area
    // starts at row 102 + 32 = 134 and, ending at 197, is 64 rows high.
    coord_t title_height() const {
        return std::max(font_get_line_height(tile->get_style_text_font(LV_PART_MAIN)), coord_t{32});
    }
    // The value area the tile at (100, 100), 160 x 100, border 2 must store.
    Area expected_value_area() const { return {102, 102 + title_height(), 257, 197}; }
};

TEST_F(ValueTileTest, creation_gives_the_default_texts_and_a_checkable_tagged_tile) {
    // Stops here if the cast in SetUp failed, since the checks below read through vt.
    ASSERT_NE(vt, nullptr);
    EXPECT_STREQ(vt->title, "title");
    EXPECT_STREQ(vt->value, "value");
    EXPECT_EQ(vt->title_color, 0xFFFF);
    EXPECT_EQ(vt->marker, 0);
    EXPECT_TRUE(obj_has_flag(tile, LV_OBJ_FLAG_CHECKABLE));
    EXPECT_EQ(ui_obj_get_tag(tile), UI_TAG_VALUE_TILE);
    EXPECT_EQ(ui_obj_get_tag(tile), 'd');
    EXPECT_EQ(tile->get_style_pad_top(), 0);
    EXPECT_EQ(tile->get_style_pad_left(), 0);
    EXPECT_EQ(tile->get_style_bg_opa(), LV_OPA_TRANSP);
    EXPECT_EQ(tile->get_style_border_opa(), LV_OPA_TRANSP);
    EXPECT_EQ(tile->get_style_border_width(), 2);
    EXPECT_EQ(tile->get_style_radius(), 4);
    EXPECT_EQ(tile->get_style_text_color(LV_PART_ITEMS), 0xFFFF);
    EXPECT_EQ(tile->get_style_bg_color(LV_PART_SELECTED), 0x39E8);
    // Only the state changes here; the getters below must now answer with the checked colours,
    // without any style being set again.
    obj_add_state(tile, LV_STATE_CHECKED);
    EXPECT_EQ(tile->get_style_text_color(LV_PART_ITEMS), 0xFA08);
    EXPECT_EQ(tile->get_style_bg_color(LV_PART_MAIN), 0xA965);
    EXPECT_EQ(tile->get_style_border_color(LV_PART_MAIN), 0xFA08);
    EXPECT_EQ(tile->get_style_bg_color(LV_PART_SELECTED), 0xFA08);
}

struct TextCase {
    const char *name;
    const char *in;
    std::string out;
};

class ValueTileText : public TilesTest, public ::testing::WithParamInterface<TextCase> {};

TEST_P(ValueTileText, title_and_value_keep_at_most_twenty_three_bytes_of_whole_characters) {
    Obj *tile = value_tile_create(scr);
    ValueTile *vt = dynamic_cast<ValueTile *>(tile);
    // Both setters get the same input, null included, so the two texts are held to the same limit.
    value_tile_set_title(tile, GetParam().in);
    value_tile_set_value(tile, GetParam().in);
    EXPECT_EQ(std::string(vt->title), GetParam().out);
    EXPECT_EQ(std::string(vt->value), GetParam().out);
}

// The limit counts bytes, not characters: "ab" plus seven 3-byte characters is 2 + 21 = 23 and
// just fits. The case names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cut, ValueTileText,
    ::testing::Values(TextCase{"short", "-12.5dB", "-12.5dB"}, TextCase{"empty", "", ""},
                      TextCase{"null", nullptr, ""},
                      TextCase{"exactly23", "12345678901234567890123", "12345678901234567890123"},
                      TextCase{"twenty_four", "123456789012345678901234", "12345678901234567890123"},
                      // seven 3-byte characters are 21 bytes; the eighth would need 24
                      TextCase{"cjk_split", "输入通道输入通道输入", "输入通道输入通"},
                      TextCase{"cjk_two_bytes_short", "ab输入通道输入通道输入", "ab输入通道输入通"}),
    [](const ::testing::TestParamInfo<TextCase> &i) { return std::string(i.param.name); });

TEST_F(ValueTileTest, setters_send_no_event) {
    // Attached here and not in SetUp, so that events from creating, placing and sizing the tile
    // are not counted.
    all.attach(tile, LV_EVENT_ALL);
    value_tile_set_title(tile, "AUX 1");
    value_tile_set_value(tile, "0.0dB");
    value_tile_set_marker(tile, true);
    value_tile_set_title_color(tile, 0x07E0);
    EXPECT_EQ(all.count, 0);
    EXPECT_EQ(vt->marker, 1);
    EXPECT_EQ(vt->title_color, 0x07E0);
    value_tile_set_marker(tile, false);
    EXPECT_EQ(vt->marker, 0);
}

TEST_F(ValueTileTest, the_draw_stores_the_value_area_below_the_title_strip) {
    shot();
    EXPECT_EQ(*value_tile_get_value_area(tile), expected_value_area());
    EXPECT_EQ(value_tile_get_value_area(scr), nullptr);
    EXPECT_EQ(value_tile_get_value_area(nullptr), nullptr);
}

// Moving the tile does not update the stored area, even after pass(); the next draw does. Code
// that needs the current area must draw first. The shift is 400 - 100 = 300 across and 300 - 100 =
// 200 down.
TEST_F(ValueTileTest, the_stored_value_area_follows_the_tile_from_the_next_draw_on) {
    shot();
    obj_set_pos(tile, 400, 300);
    pass();
    EXPECT_EQ(*value_tile_get_value_area(tile), expected_value_area());
    shot();
    Area moved = expected_value_area();
    area_move(&moved, 300, 200);
    EXPECT_EQ(*value_tile_get_value_area(tile), moved);
}

TEST_F(ValueTileTest, frame_value_area_and_title_line_are_drawn_in_their_part_colours) {
    // Gives the title line a colour of its own, so that its pixels can be told from the strip and
    // border, which share 0x52CB.
    obj_set_style_bg_color(tile, 0x07E0, LV_PART_INDICATOR);
    obj_invalidate(tile);
    const QImage s = shot();
    const Area va = *value_tile_get_value_area(tile);
    const int line_y = va.y1 - 1;                   // the title strip's last row
    EXPECT_EQ(pixel565(s, 100, 150), 0x52CB);       // border
    EXPECT_EQ(pixel565(s, 103, 104), 0x52CB);       // title strip
    EXPECT_EQ(pixel565(s, 103, va.y1 + 2), 0x39E8); // value area
    EXPECT_EQ(pixel565(s, va.x1, line_y), 0x07E0);  // the line, from x1 ...
    EXPECT_EQ(pixel565(s, va.x2, line_y), 0x07E0);  // ... to x2
    EXPECT_EQ(pixel565(s, va.x1, line_y - 1), 0x52CB);
    EXPECT_EQ(pixel565(s, va.x2 + 1, line_y), 0x52CB); // the border beyond the line's end
}

TEST_F(ValueTileTest, texts_use_the_title_colour_and_the_item_text_colour) {
    value_tile_set_title(tile, "MMMM");
    value_tile_set_value(tile, "8888");
    value_tile_set_title_color(tile, 0x07E0);
    const QImage s = shot();
    const Area va = *value_tile_get_value_area(tile);
    // Ends one row above the title line, so the line's pixels cannot be counted as title text.
    const Area strip{102, 102, 257, va.y1 - 2};
    EXPECT_GT(count_color(s, strip, 0x07E0), 10);
    EXPECT_GT(count_color(s, va, 0xFFFF), 10);
    EXPECT_EQ(count_color(s, va, 0xFA08), 0);
}

// Adding the state recolours border, strip and value text, while the value area's background stays
// 0x39E8 as in the unchecked tile.
TEST_F(ValueTileTest, a_checked_tile_shows_the_checked_colours_without_code_of_its_own) {
    value_tile_set_value(tile, "8888");
    obj_add_state(tile, LV_STATE_CHECKED);
    const QImage s = shot();
    const Area va = *value_tile_get_value_area(tile);
    EXPECT_EQ(pixel565(s, 100, 150), 0xFA08);
    EXPECT_EQ(pixel565(s, 103, 104), 0xA965);
    EXPECT_EQ(pixel565(s, 103, va.y1 + 2), 0x39E8);
    EXPECT_GT(count_color(s, va, 0xFA08), 10); // the value text
    EXPECT_EQ(count_color(s, va, 0xFFFF), 0);
}

// Corners are inclusive, so the box is 18 x 18 pixels, 4 in from the right and top edges. With x2
// = 257 it spans columns 236 to 253. The border is one pixel wide, as the red starts at x1 + 1.
TEST_F(ValueTileTest, the_marker_is_a_red_box_with_a_black_border_at_the_value_area_s_top_right) {
    shot();
    const Area va = *value_tile_get_value_area(tile);
    const Area box = ValueTile::marker_box(va);
    EXPECT_EQ(box, (Area{va.x2 - 21, va.y1 + 4, va.x2 - 4, va.y1 + 21}));
    const color_t red = palette_main(LV_PALETTE_RED);
    QImage s = shot();
    EXPECT_EQ(count_color(s, box, red), 0);

    value_tile_set_marker(tile, true);
    s = shot();
    EXPECT_EQ(pixel565(s, box.x1, box.y1), 0x0000);
    EXPECT_EQ(pixel565(s, box.x2, box.y2), 0x0000);
    EXPECT_EQ(pixel565(s, box.x1 + 1, box.y1 + 1), red);
    EXPECT_GT(count_color(s, box, 0xFFFF), 3); // the "P"
    EXPECT_EQ(pixel565(s, box.x2 + 1, box.y1 + 1), 0x39E8);

    value_tile_set_marker(tile, false);
    s = shot();
    EXPECT_EQ(count_color(s, box, red), 0);
}

// The filter is set on the main part alone, so the border darkens while the value area, drawn from
// another part, keeps its colour.
TEST_F(ValueTileTest, colours_pass_through_the_colour_filter_of_their_part) {
    obj_set_style_color_filter_opa(tile, 100, LV_PART_MAIN);
    obj_invalidate(tile);
    const QImage s = shot();
    EXPECT_EQ(pixel565(s, 100, 150), color_darken(0x52CB, 100));
    EXPECT_EQ(pixel565(s, 103, value_tile_get_value_area(tile)->y1 + 2), 0x39E8);
}

// Two clicks bring the tile back to unchecked, and each sends one value-changed event; the value
// text is not touched by the toggle.
TEST_F(ValueTileTest, a_click_toggles_the_checked_state_and_nothing_else) {
    clicked.attach(tile, LV_EVENT_CLICKED);
    shot();
    ui_test_click(center(tile));
    EXPECT_TRUE(obj_has_state(tile, LV_STATE_CHECKED));
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(clicked.count, 1);
    EXPECT_STREQ(vt->value, "value");
    ui_test_click(center(tile));
    EXPECT_FALSE(obj_has_state(tile, LV_STATE_CHECKED));
    EXPECT_EQ(changed.count, 2);
}

TEST_F(ValueTileTest, a_radio_group_of_tiles_keeps_one_checked) {
    // Starts at x = 300, clear of the first tile's last column 259, so each click hits one tile.
    Obj *other = value_tile_create(scr);
    obj_set_pos(other, 300, 100);
    obj_set_size(other, 160, 100);
    Obj *members[] = {tile, other};
    ui_radio_group *g = ui_radio_group_create(members, 2);
    shot();
    ui_test_click(center(tile));
    ui_test_click(center(other));
    EXPECT_FALSE(obj_has_state(tile, LV_STATE_CHECKED));
    EXPECT_TRUE(obj_has_state(other, LV_STATE_CHECKED));
    EXPECT_EQ(ui_radio_group_get_selected(g), other);
    ui_radio_group_delete(g);
}

// Ten rows with a 2-pixel border leave 102..107, but the value area would start at 134 or lower,
// giving a height of 107 - 134 + 1 = -26 or less. The marker is switched on so that its drawing
// also meets such an area.
TEST_F(ValueTileTest, a_tile_smaller_than_its_title_strip_draws_without_harm) {
    obj_set_size(tile, 10, 10);
    value_tile_set_marker(tile, true);
    shot();
    EXPECT_LE(value_tile_get_value_area(tile)->height(), 0);
}

// Destroys the object while its event is still being delivered, so whatever runs after this
// callback must not touch the object again.
void delete_target(Event *e) {
    obj_del(event_get_target(e));
}

// Each code removes the tile at a different stage of the click, so a new tile is needed for each
// round. The QPointer turns null when the object is destroyed, which shows the callback ran; the
// final shot() then draws the screen without the tile.
TEST_F(ValueTileTest, deleting_the_tile_in_its_own_click_callbacks_is_safe) {
    const event_code_t codes[] = {LV_EVENT_PRESSED, LV_EVENT_VALUE_CHANGED, LV_EVENT_CLICKED};
    for (event_code_t code : codes) {
        Obj *t = value_tile_create(scr);
        obj_set_pos(t, 500, 100);
        obj_set_size(t, 160, 100);
        QPointer<Obj> guard(t);
        obj_add_event_cb(t, delete_target, code, nullptr);
        shot();
        ui_test_click(center(t));
        EXPECT_TRUE(guard.isNull()) << code;
        shot();
    }
}

} // namespace
