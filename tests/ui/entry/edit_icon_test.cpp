/*
 * Checks the pencil icon that offers typed input on a control: where it sits, whom it calls and
 * how long it lives. A single icon is passed around: edit_icon_show moves it to a target and keeps
 * the callback, id, flags and data, and a tap hands these to the callback, which may open the text
 * entry. While shown on a target the icon is that target's child, so several tests delete or
 * rebuild the target and then use the icon again. Most tests call pass() after a change, before
 * they read positions or visibility.
 */
#include "entry_fixture.h"

#include "system/page_manager.h"
#include "widgets/text_entry.h"

using namespace lvq;
using entry_test::EntryTest;

namespace {

// Holds what the last tap delivered and how many taps there were. It is file-wide because the
// callback is a plain function; SetUp clears it for each test.
struct icon_tap {
    int calls = 0;
    Obj *target = nullptr;
    uint16_t id = 0;
    int16_t flags = 0;
    void *user_data = nullptr;
};
icon_tap g_tap;
int g_data;

void on_icon(Obj *target, uint16_t id, int16_t flags, void *user_data) {
    ++g_tap.calls;
    // The assignment replaces the whole record, so the count raised just before has to be put back
    // in as its first member.
    g_tap = {g_tap.calls, target, id, flags, user_data};
}

// What a page does when the icon is tapped: typed entry over the target.
void open_entry_on_tap(Obj *target, uint16_t id, int16_t flags, void *user_data) {
    on_icon(target, id, flags, user_data);
    text_entry_open(EntryTest::record, nullptr, target, id, flags, user_data, "0.0");
}

// The tile lies at 100 + 40 = 140 across and 50 + 30 = 80 down on the display, is 200 by 120 large
// and has a border of 3. The expected positions below are built on these numbers.
struct EditIcon : EntryTest {
    Obj *page = nullptr;
    Obj *tile = nullptr;
    void SetUp() override {
        EntryTest::SetUp();
        g_tap = {};
        page = plain(scr, 100, 50, 800, 600);
        tile = plain(page, 40, 30, 200, 120, 3);
        pass();
    }
    Obj *icon() const { return edit_icon_obj(); }
    // The icon does not exist before its first use, so null counts as not shown.
    bool icon_shown() const { return icon() && obj_is_visible(icon()); }
};

TEST_F(EditIcon, sits_at_the_targets_top_right_corner_less_its_border_and_one_pixel) {
    edit_icon_show(on_icon, nullptr, false, tile, 77, 0x12, &g_data);
    pass();
    ASSERT_NE(icon(), nullptr);
    EXPECT_EQ(obj_get_parent(icon()), tile);
    EXPECT_TRUE(icon_shown());
    // Relative to the tile: right edge of its area (199) - icon width (32) - border (3) - 1.
    EXPECT_EQ(obj_get_x(icon()), 199 - 32 - 3 - 1);
    EXPECT_EQ(obj_get_y(icon()), 0);
    EXPECT_EQ(obj_get_width(icon()), 32);
    EXPECT_EQ(obj_get_height(icon()), 32);
    EXPECT_TRUE(obj_has_flag(icon(), LV_OBJ_FLAG_IGNORE_LAYOUT));
    EXPECT_TRUE(obj_has_flag(icon(), LV_OBJ_FLAG_CLICKABLE));
    // A white pencil.
    EXPECT_EQ(icon()->get_style_img_recolor(), 0xFFFF);
    EXPECT_EQ(icon()->get_style_img_recolor_opa(), LV_OPA_COVER);
}

TEST_F(EditIcon, is_drawn_as_a_white_pencil_from_the_asset_volume) {
    // A solid black tile gives a known background: white edges blended into black can only give
    // greys, so a coloured pixel means the recolouring failed.
    obj_set_style_bg_color(tile, 0x0000, LV_PART_MAIN);
    obj_set_style_bg_opa(tile, LV_OPA_COVER, LV_PART_MAIN);
    edit_icon_show(on_icon, nullptr, false, tile, 1, 0, nullptr);
    pass();
    const QImage shot = ui_test_screenshot();
    const Area a = icon()->coords();
    int white = 0, other = 0;
    for (int y = a.y1; y <= a.y2; ++y)
        for (int x = a.x1; x <= a.x2; ++x) {
            const QRgb p = shot.pixel(x, y);
            if (qRed(p) == 255 && qGreen(p) == 255 && qBlue(p) == 255)
                ++white;
            else if (qRed(p) != qGreen(p) || qGreen(p) != qBlue(p))
                ++other; // recoloured to white: only greys from edge blending may remain
        }
    EXPECT_GT(white, 20);
    EXPECT_EQ(other, 0);
}

TEST_F(EditIcon, a_rectangle_inside_the_target_is_made_relative_to_it) {
    const Area value_area{150, 100, 329, 139}; // display coordinates, inside the tile (140..339, 80..199)
    edit_icon_show(on_icon, &value_area, false, tile, 1, 0, nullptr);
    pass();
    // The tile's left edge is taken off first: 329 - 140 = 189, and less icon, border and one
    // pixel that leaves 153.
    EXPECT_EQ(obj_get_x(icon()), (329 - 140) - 32 - 3 - 1);
    EXPECT_EQ(obj_get_y(icon()), 100 - 80);
}

TEST_F(EditIcon, on_screen_it_is_a_child_of_the_screen_at_the_rectangles_corner) {
    const Area r{500, 300, 699, 359};
    edit_icon_show(on_icon, &r, true, tile, 1, 0, nullptr);
    pass();
    EXPECT_EQ(obj_get_parent(icon()), scr);
    // No border is taken off on the screen. The icon covers columns 667 to 698, one short of the
    // rectangle's right edge at 699, and rows 300 to 331.
    EXPECT_EQ(icon()->coords(), (Area{699 - 32, 300, 698, 331}));
    EXPECT_TRUE(icon_shown());
}

TEST_F(EditIcon, moves_from_target_to_target_and_is_visible_after_each_move) {
    Obj *other = plain(page, 400, 200, 160, 80, 1);
    pass();
    edit_icon_show(on_icon, nullptr, false, tile, 1, 0, nullptr);
    pass();
    edit_icon_show(on_icon, nullptr, false, other, 2, 0, nullptr);
    pass();
    EXPECT_EQ(obj_get_parent(icon()), other);
    EXPECT_EQ(obj_get_child_cnt(tile), 0u);
    EXPECT_TRUE(icon_shown());
    EXPECT_TRUE(icon()->isVisible()); // Qt shows a re-parented widget only when told again
    EXPECT_EQ(obj_get_x(icon()), 159 - 32 - 1 - 1);
    // Goes from a tile to the screen and back again, so both kinds of parent change are covered.
    const Area r{10, 10, 109, 49};
    edit_icon_show(on_icon, &r, true, other, 3, 0, nullptr);
    pass();
    EXPECT_EQ(obj_get_parent(icon()), scr);
    EXPECT_TRUE(icon()->isVisible());
    edit_icon_show(on_icon, nullptr, false, tile, 4, 0, nullptr);
    pass();
    EXPECT_EQ(obj_get_parent(icon()), tile);
    EXPECT_TRUE(icon()->isVisible());
}

TEST_F(EditIcon, a_tap_calls_back_with_its_target_id_full_flags_and_data) {
    // The flags combine an option with a small number, and the callback must get both parts back
    // unchanged.
    edit_icon_show(on_icon, nullptr, false, tile, 77, static_cast<int16_t>(TEXT_ENTRY_ALLOW_EMPTY | 5),
                   &g_data);
    pass();
    ui_test_click(center(icon()));
    ASSERT_EQ(g_tap.calls, 1);
    EXPECT_EQ(g_tap.target, tile);
    EXPECT_EQ(g_tap.id, 77);
    EXPECT_EQ(g_tap.flags, TEXT_ENTRY_ALLOW_EMPTY | 5);
    EXPECT_EQ(g_tap.user_data, &g_data);
}

TEST_F(EditIcon, tapping_it_opens_the_entry_over_the_tile_and_enter_delivers) {
    edit_icon_show(open_entry_on_tap, nullptr, false, tile, 77, 0, &g_data);
    pass();
    ui_test_click(center(icon()));
    ASSERT_TRUE(text_entry_is_open());
    // No rectangle was given, so the entry covers the whole tile in display coordinates.
    EXPECT_EQ(box()->geometry(), QRect(140, 80, 200, 120));
    type("-6");
    key(Qt::Key_Return);
    ASSERT_EQ(got.calls, 1);
    EXPECT_EQ(got.target, tile);
    EXPECT_EQ(got.id, 77);
    EXPECT_EQ(got.text, "-6");
    EXPECT_TRUE(display->hasFocus());
}

TEST_F(EditIcon, hiding_forgets_the_callback) {
    edit_icon_show(on_icon, nullptr, false, tile, 1, 0, nullptr);
    pass();
    // The position is read while the icon is still shown, so that the later tap hits the spot
    // where it was.
    const QPoint at = center(icon());
    edit_icon_hide();
    pass();
    EXPECT_FALSE(icon_shown());
    ui_test_click(at);
    EXPECT_EQ(g_tap.calls, 0);
}

TEST_F(EditIcon, deleting_its_target_leaves_a_usable_hidden_icon) {
    edit_icon_show(on_icon, nullptr, false, tile, 1, 0, nullptr);
    pass();
    Obj *ic = icon();
    obj_del(tile);
    tile = nullptr;
    pass();
    ASSERT_EQ(icon(), ic); // taken out before the tile's children went
    EXPECT_TRUE(obj_is_valid(ic));
    // The icon is parked hidden on the screen, so the same object can serve the next target.
    EXPECT_EQ(obj_get_parent(ic), scr);
    EXPECT_FALSE(icon_shown());
    Obj *other = plain(page, 400, 200, 160, 80);
    pass();
    edit_icon_show(on_icon, nullptr, false, other, 2, 0, nullptr);
    pass();
    EXPECT_EQ(obj_get_parent(icon()), other);
    ui_test_click(center(icon()));
    EXPECT_EQ(g_tap.calls, 1);
    EXPECT_EQ(g_tap.target, other);
}

TEST_F(EditIcon, deleting_a_tile_that_holds_the_icon_and_the_open_entry_closes_both_cleanly) {
    edit_icon_show(open_entry_on_tap, nullptr, false, tile, 1, 0, nullptr);
    pass();
    ui_test_click(center(icon()));
    ASSERT_TRUE(text_entry_is_open());
    type("4");
    obj_del(tile);
    tile = nullptr;
    pass();
    EXPECT_FALSE(text_entry_is_open());
    EXPECT_FALSE(box()->isVisible());
    ASSERT_NE(icon(), nullptr);
    EXPECT_FALSE(icon_shown());
    // Both ways of finishing an entry are tried after the tile is gone. Neither may deliver,
    // because the result would carry a pointer to a deleted object.
    key(Qt::Key_Return);
    text_entry_accept();
    EXPECT_EQ(got.calls, 0);
    EXPECT_TRUE(display->hasFocus());
}

TEST_F(EditIcon, deleting_the_page_around_its_target_leaves_a_usable_icon) {
    edit_icon_show(on_icon, nullptr, false, tile, 1, 0, nullptr);
    pass();
    // The target goes as part of its parent here, so the icon has to be rescued although the
    // deletion was not asked for on the target itself.
    obj_del(page);
    page = tile = nullptr;
    pass();
    ASSERT_NE(icon(), nullptr);
    EXPECT_EQ(obj_get_parent(icon()), scr);
    const Area r{10, 10, 109, 49};
    // A null target is accepted because the icon goes on the screen and the rectangle alone gives
    // its place.
    edit_icon_show(on_icon, &r, true, nullptr, 3, 0, nullptr);
    pass();
    EXPECT_TRUE(icon_shown());
}

TEST_F(EditIcon, an_icon_removed_with_its_targets_children_is_made_again) {
    edit_icon_show(on_icon, nullptr, false, tile, 1, 0, nullptr);
    edit_icon_hide();
    // Hiding leaves the icon a child of the tile, so clearing the children deletes it.
    // edit_icon_obj must then give null and not a stale pointer, and the next show makes a new
    // icon.
    obj_clean(tile); // the tile rebuilds its content and takes the hidden icon along
    pass();
    EXPECT_EQ(icon(), nullptr);
    edit_icon_show(on_icon, nullptr, false, tile, 1, 0, nullptr);
    pass();
    ASSERT_NE(icon(), nullptr);
    EXPECT_TRUE(icon_shown());
}

TEST_F(EditIcon, an_icon_off_the_screen_needs_a_target) {
    edit_icon_show(on_icon, nullptr, false, nullptr, 1, 0, nullptr); // not on screen and no target
    EXPECT_FALSE(icon_shown());
}

TEST_F(EditIcon, moving_the_icon_while_the_entry_is_open_does_not_redirect_the_text) {
    edit_icon_show(open_entry_on_tap, nullptr, false, tile, 10, 0, nullptr);
    pass();
    ui_test_click(center(icon()));
    ASSERT_TRUE(text_entry_is_open());
    Obj *other = plain(page, 400, 200, 160, 80);
    edit_icon_show(on_icon, nullptr, false, other, 20, 0, nullptr); // e.g. a change from the mixer
    type("3");
    key(Qt::Key_Return);
    ASSERT_EQ(got.calls, 1);
    // The entry keeps the target and id it was opened with, so the text goes to the tile with id
    // 10 although the icon now belongs to id 20.
    EXPECT_EQ(got.target, tile);
    EXPECT_EQ(got.id, 10);
}

// ---- page switches ----

void page_create(Obj *container, int32_t) {
    // This one tile is child 0 of the container, which is how the page switch test finds its
    // target.
    Obj *tile = obj_create(container);
    obj_remove_style_all(tile);
    obj_set_pos(tile, 20, 20);
    obj_set_size(tile, 200, 60);
}
const page_ops PAGE_A = {0,       "a",     page_create, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr,     nullptr, nullptr};
const page_ops PAGE_B = {1,       "b",     page_create, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr,     nullptr, nullptr};

TEST_F(EditIcon, a_page_switch_closes_the_entry_and_hides_the_icon_without_a_result) {
    page_ops_register(&PAGE_A);
    page_ops_register(&PAGE_B);
    static const int32_t IDS[] = {0, 1};
    Obj *manager = page_manager_create(page, IDS, 2);
    page_manager_switch(manager, 0, 0);
    pass();
    Obj *t = obj_get_child(page_manager_container(manager, 0), 0);
    ASSERT_NE(t, nullptr);
    edit_icon_show(open_entry_on_tap, nullptr, false, t, 5, 0, nullptr);
    pass();
    ui_test_click(center(icon()));
    ASSERT_TRUE(text_entry_is_open());
    type("12");

    // The module put its own closers into the switch hooks.
    EXPECT_EQ(ui_edit_icon_hide_fn, &edit_icon_hide);
    EXPECT_EQ(ui_text_entry_cancel_fn, &text_entry_cancel);
    page_manager_switch(manager, 1, 0);
    pass();
    EXPECT_FALSE(text_entry_is_open());
    EXPECT_FALSE(box()->isVisible());
    EXPECT_TRUE(obj_has_flag(text_entry_backdrop(), LV_OBJ_FLAG_HIDDEN));
    // The flag itself is checked, because an icon on a page that was switched away would be out of
    // sight even without being hidden.
    EXPECT_TRUE(obj_has_flag(icon(), LV_OBJ_FLAG_HIDDEN));
    EXPECT_EQ(got.calls, 0);
    EXPECT_TRUE(display->hasFocus());

    // Back on the first page the old icon does not come back by itself, and a tap does nothing.
    page_manager_switch(manager, 0, 0);
    pass();
    EXPECT_TRUE(obj_has_flag(icon(), LV_OBJ_FLAG_HIDDEN));
    ui_test_click(center(t));
    EXPECT_FALSE(text_entry_is_open());
}

TEST_F(EditIcon, a_page_switch_before_any_use_creates_nothing) {
    // Fills the hooks while neither icon nor entry exists. Calling the closers must then do
    // nothing, which the unchanged number of screen children shows.
    text_entry_install_page_hooks();
    const uint32_t before = obj_get_child_cnt(scr);
    ui_edit_icon_hide_fn();
    ui_text_entry_cancel_fn();
    EXPECT_EQ(obj_get_child_cnt(scr), before);
}

} // namespace
