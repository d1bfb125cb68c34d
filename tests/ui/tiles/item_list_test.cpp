/*
 * Checks the item list, a widget with rows of equal height that keeps its own scroll offset, from
 * adding and selecting rows to dragging, flinging and drawing. The offset is 0 at the top and
 * negative further down; set_scroll() derives the first visible row and its partial offset from
 * it, and the drawing and the taps must agree with that offset. A pointer press ends either as a
 * tap, which selects the row, sends a change event and then calls the select callback, or as a
 * drag, whose release can start one animation that springs back or flings on. Simulated time
 * drives all this, so the order and length of the ui_test_advance() calls decide what has happened
 * at each check. The last tests delete or clear the list from its own callbacks and during
 * animations.
 */
#include "tiles_fixture.h"

#include "widgets/item_list.h"
#include "widgets/ui_toolkit.h"

#include <QPointer>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace lvq;
using tiles_test::count_color;
using tiles_test::EventCounter;
using tiles_test::pixel565;
using tiles_test::TilesTest;

namespace {

constexpr coord_t X = 100, Y = 100, W = 400, H = 300;
constexpr int16_t ROW = 56;
// 299 pixels hold five whole rows of 56 and 19 pixels of a sixth, numbers that the show and page
// tests build on.
constexpr int32_t CONTENT = H - 1; // no vertical padding

// What the last tap reported. The index starts at -2, which is neither a row nor the -1 for no
// selection, so an untouched record cannot pass for a real one.
struct Tap {
    Obj *list = nullptr;
    int32_t index = -2;
    item_list_item *row = nullptr;
    int calls = 0;
};
// Global because the select callback gets no user pointer through which it could reach the
// fixture. SetUp() resets it, so no test sees the taps of an earlier one.
Tap g_tap;

void record_tap(Obj *list, int32_t index, item_list_item *row) {
    g_tap.list = list;
    g_tap.index = index;
    g_tap.row = row;
    ++g_tap.calls;
}

struct ItemListTest : TilesTest {
    Obj *list = nullptr;
    ItemList *il = nullptr;
    EventCounter changed;

    void SetUp() override {
        TilesTest::SetUp();
        g_tap = {};
        list = item_list_create(scr);
        il = dynamic_cast<ItemList *>(list);
        obj_set_pos(list, X, Y);
        obj_set_size(list, W, H);
        // as the media page styles it
        obj_set_style_pad_ver(list, 0, LV_PART_MAIN);
        // The rows are drawn inside this padding: x 102..497 of the list's 100..499, which
        // row_band() repeats.
        obj_set_style_pad_hor(list, 2, LV_PART_MAIN);
        obj_set_style_bg_color(list, 0x0000, LV_PART_MAIN);
        obj_set_style_bg_opa(list, LV_OPA_COVER, LV_PART_MAIN);
        obj_set_style_border_width(list, 0, LV_PART_MAIN);
        obj_set_style_radius(list, 0, LV_PART_MAIN);
        obj_set_style_text_color(list, 0xFFFF, LV_PART_MAIN);
        obj_set_style_text_font(list, ui_font_24, LV_PART_MAIN);
        item_list_set_row_height(list, ROW);
        item_list_set_select_cb(list, record_tap);
        changed.attach(list, LV_EVENT_VALUE_CHANGED);
        // The layout pass sets content_height; scrolling and paging depend on it.
        pass();
    }
    // Appends rows named "row 0", "row 1" and so on. The user data is i + 1, so that even row 0
    // has a pointer other than null. The change counter is reset, so tests count from after the
    // filling.
    void fill(int n) {
        for (int i = 0; i < n; ++i)
            item_list_add(list, -1, ("row " + std::to_string(i)).c_str(),
                          reinterpret_cast<void *>(intptr_t(i + 1)));
        changed.count = 0;
    }
    // Walks the rows with item_list_get() and item_list_next(), so it also checks that the links
    // between rows are whole after inserts.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (item_list_item *r = item_list_get(list, 0); r; r = item_list_next(list, r))
            out.emplace_back(r->name);
        return out;
    }
    // Display point in the middle of row i at the current scroll offset.
    QPoint row_point(int32_t i) const { return {X + W / 2, Y + il->scroll + i * ROW + ROW / 2}; }
    // Press, then one pointer read per move of dy (30 ms apart), then release at once.
    static void flick(const QPoint &from, int moves, int dy) {
        ui_test_press(from);
        ui_test_advance(40);
        QPoint p = from;
        for (int i = 0; i < moves; ++i) {
            p.ry() += dy;
            ui_test_move(p);
            ui_test_advance(30);
        }
        // No time passes after the release, so it has not been read when flick() returns. Callers
        // advance by a few milliseconds to let the list react, or check the drag's last values
        // before that.
        ui_test_release(p);
    }
};

TEST_F(ItemListTest, creation_gives_an_empty_list_with_the_font_s_line_height_as_row_height) {
    Obj *fresh = item_list_create(scr);
    ItemList *f = dynamic_cast<ItemList *>(fresh);
    EXPECT_EQ(f->row_height, font_get_line_height(ui_font_20));
    EXPECT_EQ(item_list_count(fresh), 0);
    EXPECT_EQ(item_list_selected(fresh), -1);
    EXPECT_EQ(f->scroll, 0);
    EXPECT_EQ(item_list_get(fresh, 0), nullptr);
    // The toolkit's own scrolling is off: the list moves its rows by its own offset, and a swipe
    // is not handed on to a scrolling parent.
    EXPECT_FALSE(obj_has_flag_any(fresh, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_SCROLL_CHAIN));
    EXPECT_TRUE(obj_has_flag(fresh, LV_OBJ_FLAG_CLICKABLE));
    EXPECT_EQ(il->row_height, ROW);
    EXPECT_EQ(il->content_height, CONTENT);
}

// The inner height less one: 200 - 10 - 6 - 1 = 183.
TEST_F(ItemListTest, the_content_height_follows_the_size_and_the_padding) {
    obj_set_style_pad_top(list, 10, LV_PART_MAIN);
    obj_set_style_pad_bottom(list, 6, LV_PART_MAIN);
    obj_set_height(list, 200);
    pass();
    EXPECT_EQ(il->content_height, 200 - 10 - 6 - 1);
}

// The cases build on each other: order is the whole list after this add and all adds before it.
struct AddCase {
    int32_t index;
    const char *name;
    int32_t result;
    const char *order; // names after the add, joined
};

// An index from 0 to count - 1 inserts before that row; a negative index, the count itself or more
// appends. With six rows, -7 appends "g" at 6, and 6 then puts "h" before it. Adding sends no
// change event.
TEST_F(ItemListTest, adds_insert_before_the_index_or_append_and_return_the_row_s_position) {
    const AddCase cases[] = {
        {-1, "a", 0, "a"},    {-1, "b", 1, "ab"},     {0, "c", 0, "cab"},      {1, "d", 1, "cdab"},
        {4, "e", 4, "cdabe"}, {99, "f", 5, "cdabef"}, {-7, "g", 6, "cdabefg"}, {6, "h", 6, "cdabefhg"},
    };
    for (const AddCase &c : cases) {
        EXPECT_EQ(item_list_add(list, c.index, c.name, nullptr), c.result) << c.name;
        std::string joined;
        for (const std::string &n : names())
            joined += n;
        EXPECT_EQ(joined, c.order) << c.name;
    }
    EXPECT_EQ(item_list_count(list), 8);
    EXPECT_EQ(changed.count, 0);
}

// A name holds at most 63 bytes, cut between characters. The user data pointer is stored as given,
// and a null name becomes an empty one.
TEST_F(ItemListTest, a_new_row_has_its_name_cut_to_whole_characters_its_data_and_an_empty_suffix) {
    const std::string long_ascii(100, 'x');
    std::string cjk;
    for (int i = 0; i < 30; ++i)
        cjk += "歌";
    int tag = 0;
    item_list_add(list, -1, long_ascii.c_str(), &tag);
    item_list_add(list, -1, ("a" + cjk).c_str(), nullptr);
    item_list_add(list, -1, nullptr, nullptr);
    item_list_add(list, -1, "", nullptr);
    EXPECT_EQ(std::string(item_list_get(list, 0)->name), std::string(63, 'x'));
    EXPECT_EQ(item_list_get(list, 0)->user_data, &tag);
    EXPECT_STREQ(item_list_get(list, 0)->suffix, "");
    // 1 + 20 characters of 3 bytes = 61 bytes; the 21st would need 64
    EXPECT_EQ(std::string(item_list_get(list, 1)->name), "a" + cjk.substr(0, 60));
    EXPECT_STREQ(item_list_get(list, 2)->name, "");
    EXPECT_STREQ(item_list_get(list, 3)->name, "");
}

TEST_F(ItemListTest, get_finds_every_row_from_either_end_and_next_walks_them_in_order) {
    fill(7);
    for (int i = 0; i < 7; ++i) {
        ASSERT_NE(item_list_get(list, i), nullptr);
        EXPECT_EQ(std::string(item_list_get(list, i)->name), "row " + std::to_string(i));
        EXPECT_EQ(item_list_get(list, i)->user_data, reinterpret_cast<void *>(intptr_t(i + 1)));
    }
    // The nearest index on both sides and the largest integer give null, as does the step past the
    // last row.
    EXPECT_EQ(item_list_get(list, -1), nullptr);
    EXPECT_EQ(item_list_get(list, 7), nullptr);
    EXPECT_EQ(item_list_get(list, INT32_MAX), nullptr);
    EXPECT_EQ(item_list_next(list, item_list_get(list, 6)), nullptr);
    EXPECT_EQ(item_list_next(list, nullptr), nullptr);
    EXPECT_EQ(names().size(), 7u);
    // a row of another list is not walked
    Obj *other = item_list_create(scr);
    item_list_add(other, -1, "x", nullptr);
    item_list_add(other, -1, "y", nullptr);
    EXPECT_EQ(item_list_next(list, item_list_get(other, 0)), nullptr);
    EXPECT_EQ(item_list_next(other, item_list_get(other, 0)), item_list_get(other, 1));
}

// The selection belongs to the row, not to its number: an insert at 1 moves selected row 3 to 4,
// while an append behind it changes nothing.
TEST_F(ItemListTest, an_insert_before_the_selected_row_keeps_that_row_selected) {
    fill(5);
    item_list_select(list, 3);
    item_list_add(list, 1, "new", nullptr);
    EXPECT_EQ(item_list_selected(list), 4);
    EXPECT_STREQ(item_list_get(list, 4)->name, "row 3");
    item_list_add(list, -1, "end", nullptr);
    EXPECT_EQ(item_list_selected(list), 4);
}

// The callback is for taps alone; a selection from code sends the event only. An index out of
// range is ignored, so -1 does not clear the selection.
TEST_F(ItemListTest, select_marks_a_row_and_sends_a_change_without_the_callback) {
    fill(5);
    item_list_select(list, 2);
    EXPECT_EQ(item_list_selected(list), 2);
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(g_tap.calls, 0);
    const int32_t bad[] = {-1, 5, 99, INT32_MIN};
    for (int32_t i : bad) {
        item_list_select(list, i);
        EXPECT_EQ(item_list_selected(list), 2) << i;
    }
    EXPECT_EQ(changed.count, 1);
}

TEST_F(ItemListTest, clear_removes_every_row_resets_the_selection_and_scrolls_to_the_top) {
    fill(20);
    item_list_select(list, 12);
    item_list_page_down(list);
    ASSERT_LT(il->scroll, 0);
    // Drops the change sent by item_list_select(), so that the single change counted below is the
    // clear's.
    changed.count = 0;
    item_list_clear(list);
    EXPECT_EQ(item_list_count(list), 0);
    EXPECT_EQ(item_list_selected(list), -1);
    EXPECT_EQ(il->scroll, 0);
    EXPECT_EQ(il->first_visible, nullptr);
    EXPECT_EQ(item_list_get(list, 0), nullptr);
    EXPECT_EQ(changed.count, 1);
    shot();
    // the list takes rows again
    EXPECT_EQ(item_list_add(list, -1, "again", nullptr), 0);
    // The empty list had no first visible row; the add has to work it out again, or the new row
    // would not be drawn.
    EXPECT_EQ(il->first_index, 0);
}

// first is the row at the top edge, -1 when the rows end above it; offset is where that row starts
// relative to the top edge.
struct CacheCase {
    int32_t scroll;
    int32_t first;
    int32_t offset;
};

// Past the top, the row is -scroll / 56 and the offset is what remains: -100 gives row 1 and -100
// + 56 = -44. A positive scroll keeps row 0 and is the offset itself. From -1120 on, all 20 rows
// lie above the edge and there is no first row.
TEST_F(ItemListTest, the_first_visible_row_and_its_offset_follow_the_scroll) {
    fill(20);
    const CacheCase cases[] = {
        {0, 0, 0},         {30, 0, 30},          {-30, 0, -30},     {-55, 0, -55},
        {-56, 1, 0},       {-100, 1, -44},       {-56 * 19, 19, 0}, {-56 * 19 - 10, 19, -10},
        {-56 * 20, -1, 0}, {-56 * 7 - 1, 7, -1}, {-56 * 3, 3, 0},   {-5000, -1, 0},
    };
    for (const CacheCase &c : cases) {
        il->set_scroll(c.scroll);
        EXPECT_EQ(il->first_index, c.first) << c.scroll;
        EXPECT_EQ(il->partial_offset, c.offset) << c.scroll;
        if (c.first >= 0)
            EXPECT_EQ(il->first_visible_row(), item_list_get(list, c.first)) << c.scroll;
        else
            EXPECT_EQ(il->first_visible, nullptr);
    }
}

struct ShowCase {
    int32_t scroll_before;
    int32_t index;
    int32_t scroll_after;
};

// A row with any part in view counts as shown and does not move the list. Otherwise it becomes the
// top row, but the scroll stops at 299 - 1120 = -821: row 19 alone would ask for -1064.
TEST_F(ItemListTest, show_scrolls_only_as_far_as_needed) {
    fill(20); // 1120 pixels of rows in 299
    const ShowCase cases[] = {
        {0, 3, 0},                   // visible
        {0, 5, 0},                   // starts inside the content, partly cut at the bottom
        {0, 6, -336},                // below: becomes the top row
        {0, 19, CONTENT - 20 * ROW}, // the last rows end at the bottom edge
        {-336, 6, -336},             // already at the top
        {-336, 5, -280},             // just above
        {-300, 5, -300},             // partly visible above: no scroll
        {-336, 0, 0},
        {-336, -1, -336}, // out of range: nothing
        {-336, 20, -336},
    };
    for (const ShowCase &c : cases) {
        il->set_scroll(c.scroll_before);
        item_list_show(list, c.index);
        EXPECT_EQ(il->scroll, c.scroll_after) << c.scroll_before << " show " << c.index;
    }
    EXPECT_EQ(changed.count, 0);
}

// The third step down would reach -897 and is held at -821. Going up, the values are -522 and
// -223, and the next step would pass 0 and is held there.
TEST_F(ItemListTest, pages_move_by_one_content_height_and_stop_at_both_ends) {
    fill(20);
    const int32_t end = CONTENT - 20 * ROW; // -821
    const int32_t down[] = {-299, -598, end, end};
    for (int32_t s : down) {
        item_list_page_down(list);
        EXPECT_EQ(il->scroll, s);
    }
    const int32_t up[] = {end + 299, end + 598, 0, 0};
    for (int32_t s : up) {
        item_list_page_up(list);
        EXPECT_EQ(il->scroll, s);
    }
    EXPECT_EQ(changed.count, 0);
}

// Three rows take 168 of 299 pixels, so the end position would be +131. The top limit has to win,
// or paging would push the rows down.
TEST_F(ItemListTest, pages_of_a_short_list_stay_at_the_top) {
    fill(3);
    il->set_scroll(-20);
    item_list_page_down(list);
    EXPECT_EQ(il->scroll, 0);
    il->set_scroll(-20);
    item_list_page_up(list);
    EXPECT_EQ(il->scroll, 0);
    item_list_show(list, 2);
    EXPECT_EQ(il->scroll, 0);
}

// A tap from the pointer does both: the change event and the callback, once each.
TEST_F(ItemListTest, a_tap_on_a_row_selects_it_and_reports_it_through_the_callback) {
    fill(20);
    shot();
    ui_test_click(row_point(2));
    EXPECT_EQ(item_list_selected(list), 2);
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(g_tap.calls, 1);
    EXPECT_EQ(g_tap.list, list);
    EXPECT_EQ(g_tap.index, 2);
    EXPECT_EQ(g_tap.row, item_list_get(list, 2));
    // scrolled: the rows move under the finger
    il->set_scroll(-100);
    // 10 pixels below the top at scroll -100 is 110 pixels into the rows, and 110 / 56 gives row
    // 1.
    ui_test_click(QPoint(X + 50, Y + 10));
    EXPECT_EQ(item_list_selected(list), 1);
    EXPECT_EQ(g_tap.index, 1);
    EXPECT_EQ(g_tap.calls, 2);
}

TEST_F(ItemListTest, a_tap_below_the_last_row_selects_nothing_and_calls_nothing) {
    fill(3);
    item_list_select(list, 1);
    changed.count = 0;
    ui_test_click(QPoint(X + 50, Y + 3 * ROW + 20));
    EXPECT_EQ(item_list_selected(list), 1);
    EXPECT_EQ(changed.count, 0);
    EXPECT_EQ(g_tap.calls, 0);
    // nor does one on an empty list
    item_list_clear(list);
    // The clear has sent a change of its own, which must not be counted as the tap's.
    changed.count = 0;
    ui_test_click(QPoint(X + 50, Y + 10));
    EXPECT_EQ(changed.count, 0);
    EXPECT_EQ(g_tap.calls, 0);
}

// At scroll 40 the rows start 40 below the top, so the tap at 20 lies 20 above row 0. Whole-number
// division turns -20 / 56 into 0 in C++, so the position has to be checked before dividing or row
// 0 would be picked.
TEST_F(ItemListTest, a_tap_above_rows_pulled_below_the_top_selects_nothing) {
    fill(5);
    il->set_scroll(40);
    ui_test_click(QPoint(X + 50, Y + 20));
    EXPECT_EQ(g_tap.calls, 0);
    EXPECT_EQ(item_list_selected(list), -1);
}

// The list grows by as much as the padding, so the content height stays 299. The tap is at 320,
// where row 5 (280..335) would lie.
TEST_F(ItemListTest, a_tap_on_the_bottom_padding_does_not_pick_the_hidden_row_under_it) {
    obj_set_style_pad_bottom(list, 40, LV_PART_MAIN);
    obj_set_height(list, H + 40);
    pass();
    fill(20);
    ui_test_click(QPoint(X + 50, Y + H + 20)); // row 5 would lie there, behind the padding
    EXPECT_EQ(g_tap.calls, 0);
    EXPECT_EQ(item_list_selected(list), -1);
}

// The first 10 pixels of a move decide between tap and drag and are kept out of the scroll, so
// that the rows do not jump when the drag starts. A move of -30 scrolls by -20 and one of -60 by
// -50. The release resets the drag values for the next press.
TEST_F(ItemListTest, a_short_move_is_still_a_tap_and_a_longer_one_drags) {
    fill(20);
    const QPoint p = row_point(1);
    ui_test_press(p);
    ui_test_advance(40);
    ui_test_move(p + QPoint(0, -8));
    ui_test_advance(70);
    EXPECT_EQ(il->dragging, 0);
    ui_test_release(p + QPoint(0, -8));
    ui_test_advance(40);
    EXPECT_EQ(g_tap.index, 1);
    EXPECT_EQ(il->scroll, 0);

    g_tap = {};
    ui_test_press(p);
    ui_test_advance(40);
    ui_test_move(p + QPoint(0, -30));
    ui_test_advance(70);
    EXPECT_EQ(il->dragging, 1);
    EXPECT_EQ(il->drag_threshold, -10);
    EXPECT_EQ(il->drag_delta, -20);
    EXPECT_EQ(il->scroll, -20);
    ui_test_move(p + QPoint(0, -60));
    ui_test_advance(70);
    EXPECT_EQ(il->scroll, -50);
    ui_test_release(p + QPoint(0, -60));
    ui_test_advance(5);
    EXPECT_EQ(g_tap.calls, 0); // a drag is no tap
    EXPECT_EQ(il->dragging, 0);
    EXPECT_EQ(il->drag_delta, 0);
    EXPECT_EQ(il->drag_threshold, 0);
}

// The parent page can scroll too, so the same swipe could move either. Five moves of -20 less the
// threshold of 10 come to about -90, all of it in the list.
TEST_F(ItemListTest, a_drag_inside_a_scrolling_page_moves_the_rows_not_the_page) {
    // a page taller than the screen, which would scroll on a vertical swipe
    Obj *page = lvq::obj_create(scr);
    obj_set_pos(page, 0, 0);
    obj_set_size(page, 1280, 800);
    Obj *tall = lvq::obj_create(page);
    obj_set_size(tall, 100, 2000);
    obj_set_parent(list, page);
    obj_set_pos(list, X, Y);
    pass();
    fill(20);
    flick(row_point(3), 5, -20);
    ui_test_advance(5);
    EXPECT_EQ(obj_get_scroll_y(page), 0);
    EXPECT_LT(il->scroll, -50);
    EXPECT_EQ(g_tap.calls, 0);
}

TEST_F(ItemListTest, rows_pulled_below_the_top_are_drawn_lower) {
    fill(5);
    item_list_select(list, 0);
    il->set_scroll(40);
    obj_invalidate(list);
    const QImage s = shot();
    EXPECT_EQ(il->first_index, 0);
    EXPECT_EQ(il->partial_offset, 40);
    // Row 0 starts at Y + 40. The first row's selection begins one pixel lower, at Y + 41, and
    // ends one above the separator line, at Y + 94.
    EXPECT_EQ(pixel565(s, X + W - 10, Y + 20), 0x0000);
    EXPECT_EQ(pixel565(s, X + W - 10, Y + 40), 0x0000);
    EXPECT_EQ(pixel565(s, X + W - 10, Y + 41), ITEM_LIST_SELECTED_COLOR);
    EXPECT_EQ(pixel565(s, X + W - 10, Y + 40 + ROW - 2), ITEM_LIST_SELECTED_COLOR);
}

// The offset in pixels stays, so another row comes to the top: 100 pixels are two rows of 40 and
// 20 of the third.
TEST_F(ItemListTest, setting_the_row_height_sends_no_change_and_keeps_the_scroll) {
    fill(20);
    il->set_scroll(-100);
    item_list_set_row_height(list, 40);
    EXPECT_EQ(changed.count, 0);
    EXPECT_EQ(il->scroll, -100);
    EXPECT_EQ(il->first_index, 2);
    EXPECT_EQ(il->partial_offset, -20);
}

// Four moves of 25 less the threshold of 10 give 90. After the release the spring is checked on
// both sides of its length: still running at about 185 ms, done at about 215 ms.
TEST_F(ItemListTest, a_pull_down_from_the_top_springs_back_in_200_ms) {
    fill(20);
    const QPoint p = row_point(1);
    ui_test_press(p);
    ui_test_advance(40);
    for (int i = 1; i <= 4; ++i) {
        ui_test_move(p + QPoint(0, 25 * i));
        ui_test_advance(30);
    }
    ui_test_advance(30);
    EXPECT_EQ(il->scroll, 90); // the offset is not limited while dragging
    ui_test_release(p + QPoint(0, 100));
    ui_test_advance(5); // the release is read and the spring starts
    ASSERT_EQ(anim_count_running(), 1);
    ui_test_advance(180);
    EXPECT_EQ(anim_count_running(), 1);
    EXPECT_GE(il->scroll, 0);
    ui_test_advance(30);
    EXPECT_EQ(anim_count_running(), 0);
    EXPECT_EQ(il->scroll, 0);
    EXPECT_EQ(g_tap.calls, 0);
}

// All three rows fit, so the place to return to is the top and not the end, and the way back takes
// 500 ms instead of 200.
TEST_F(ItemListTest, a_short_list_dragged_up_springs_back_to_the_top_in_500_ms) {
    fill(3);
    flick(row_point(1), 4, -25);
    ui_test_advance(5);
    EXPECT_LT(il->scroll, 0);
    const int32_t start = il->scroll;
    ASSERT_EQ(anim_count_running(), 1);
    ui_test_advance(240);
    // linear: half way after half the time
    EXPECT_EQ(il->scroll, start + ((240 * 1024 / 500) * (0 - start) >> 10));
    ui_test_advance(240);
    EXPECT_EQ(anim_count_running(), 1);
    ui_test_advance(30);
    EXPECT_EQ(anim_count_running(), 0);
    EXPECT_EQ(il->scroll, 0);
}

// The list starts at its end, -821, and the drag takes it 90 further, to -911, before the spring
// brings it back.
TEST_F(ItemListTest, a_pull_beyond_the_end_springs_back_to_the_end_in_200_ms) {
    fill(20);
    const int32_t end = CONTENT - 20 * ROW;
    il->set_scroll(end);
    flick(QPoint(X + 50, Y + 200), 4, -25);
    ui_test_advance(5);
    EXPECT_LT(il->scroll, end);
    ui_test_advance(180);
    EXPECT_EQ(anim_count_running(), 1);
    ui_test_advance(30);
    EXPECT_EQ(anim_count_running(), 0);
    EXPECT_EQ(il->scroll, end);
}

// The drag of -180 less 10 ends at -570, which leaves 251 pixels to the end. The fling has to use
// them up and stop there without overshooting and springing back.
TEST_F(ItemListTest, a_fling_keeps_moving_for_up_to_a_second_and_stops_exactly_at_the_end) {
    fill(20);
    const int32_t end = CONTENT - 20 * ROW;
    il->set_scroll(-400);
    flick(QPoint(X + 50, Y + 250), 3, -60);
    // The velocity is the distance of the last move between two pointer reads, here -60; it is
    // checked before the release is read.
    EXPECT_EQ(il->last_velocity, -60);
    ui_test_advance(5);
    ASSERT_EQ(anim_count_running(), 1);
    int32_t prev = il->scroll;
    int moving_steps = 0;
    for (int t = 0; t < 1100; t += 5) {
        ui_test_advance(5);
        EXPECT_GE(il->scroll, end) << t; // never beyond the end
        EXPECT_LE(il->scroll, prev) << t;
        if (il->scroll != prev) ++moving_steps;
        prev = il->scroll;
    }
    EXPECT_EQ(il->scroll, end);
    // The way to the end is covered in several steps, not in one jump.
    EXPECT_GT(moving_steps, 2);
    EXPECT_EQ(anim_count_running(), 0);
}

// Forty rows put the end at 299 - 2240 = -1941, too far for three moves of 12, so the fling runs
// its whole time instead of being cut off at the end.
TEST_F(ItemListTest, a_gentle_fling_slows_down_and_stops_within_the_rows) {
    fill(40);
    il->set_scroll(-400);
    flick(QPoint(X + 50, Y + 250), 3, -12);
    ui_test_advance(5);
    const int32_t after_release = il->scroll;
    ui_test_advance(990);
    EXPECT_EQ(anim_count_running(), 1); // 33 steps of 30 ms
    ui_test_advance(30);
    EXPECT_EQ(anim_count_running(), 0);
    EXPECT_LT(il->scroll, after_release); // it kept going up the rows
    EXPECT_GT(il->scroll, CONTENT - 40 * ROW);
    const int32_t stopped = il->scroll;
    // The list stopped between both limits, so no spring may start afterwards.
    ui_test_advance(500);
    EXPECT_EQ(il->scroll, stopped);
}

// The press alone ends the animation; the list then holds its place while the finger rests.
TEST_F(ItemListTest, a_touch_during_a_fling_stops_the_list_under_the_finger) {
    fill(40);
    il->set_scroll(-400);
    flick(QPoint(X + 50, Y + 250), 3, -40);
    ui_test_advance(95);
    ASSERT_EQ(anim_count_running(), 1);
    ui_test_press(QPoint(X + 50, Y + 100));
    ui_test_advance(5);
    EXPECT_EQ(anim_count_running(), 0);
    const int32_t held = il->scroll;
    ui_test_advance(100);
    EXPECT_EQ(il->scroll, held);
    ui_test_release(QPoint(X + 50, Y + 100));
    ui_test_advance(40);
    // the tap picks the row now under the finger
    EXPECT_EQ(item_list_selected(list), (100 - held) / ROW);
}

TEST_F(ItemListTest, a_row_height_below_one_is_taken_as_one) {
    fill(5);
    item_list_set_row_height(list, 0);
    EXPECT_EQ(il->row_height, 1);
    item_list_set_row_height(list, -20);
    EXPECT_EQ(il->row_height, 1);
    // Rows one pixel high put row 3 exactly 3 pixels below the top.
    ui_test_click(QPoint(X + 50, Y + 3));
    EXPECT_EQ(item_list_selected(list), 3);
    // These calls have no expected value; they have to get through with the smallest row height.
    item_list_show(list, 4);
    item_list_page_down(list);
    shot();
}

// The rows' bands in Display coordinates at scroll 0.
Area row_band(int i) {
    // The insets of 2 are the horizontal padding from SetUp().
    return {X + 2, Y + i * ROW, X + W - 3, Y + i * ROW + ROW - 1};
}

// The separator takes the last pixel line of its row, below the selection, so it shows under a
// selected row too. Its colour is not fixed here: it must differ from the background and the
// selection and be the same for both rows.
TEST_F(ItemListTest, rows_are_drawn_with_separators_the_selection_and_their_texts) {
    fill(3);
    item_list_select(list, 1);
    const QImage s = shot();
    const int x = X + W - 10; // clear of the texts
    const Area r0 = row_band(0), r1 = row_band(1), r2 = row_band(2);
    // separators below rows 0 and 1, none below the last row
    EXPECT_NE(pixel565(s, x, r0.y2), 0x0000);
    EXPECT_NE(pixel565(s, x, r0.y2), ITEM_LIST_SELECTED_COLOR);
    EXPECT_NE(pixel565(s, x, r1.y2), 0x0000);
    EXPECT_EQ(pixel565(s, x, r2.y2), 0x0000);
    EXPECT_EQ(pixel565(s, x, r0.y2), pixel565(s, x, r1.y2));
    // the selected row from y1 to y2 - 1, across the content's width
    EXPECT_EQ(pixel565(s, x, r1.y1), ITEM_LIST_SELECTED_COLOR);
    EXPECT_EQ(pixel565(s, x, r1.y2 - 1), ITEM_LIST_SELECTED_COLOR);
    EXPECT_EQ(pixel565(s, X + 2, r1.y1 + 5), ITEM_LIST_SELECTED_COLOR);
    EXPECT_EQ(pixel565(s, X + 1, r1.y1 + 5), 0x0000); // the padding
    EXPECT_EQ(pixel565(s, x, r0.y1 + 5), 0x0000);
    // texts in the list's text colour, from 4 pixels in
    for (const Area &r : {r0, r1, r2})
        EXPECT_GT(count_color(s, r, 0xFFFF), 20);
    EXPECT_EQ(count_color(s, Area{X + 2, r0.y1, X + 5, r2.y2}, 0xFFFF), 0);
    // nothing below the rows
    EXPECT_EQ(count_color(s, Area{X, Y + 3 * ROW + 1, X + W - 1, Y + H - 1}, 0xFFFF), 0);
}

// Unlike the other rows, whose selection starts at y1, the first row leaves its top pixel line
// free.
TEST_F(ItemListTest, the_first_row_s_selection_starts_one_pixel_down) {
    fill(3);
    item_list_select(list, 0);
    const QImage s = shot();
    const Area r0 = row_band(0);
    EXPECT_EQ(pixel565(s, X + W - 10, r0.y1), 0x0000);
    EXPECT_EQ(pixel565(s, X + W - 10, r0.y1 + 1), ITEM_LIST_SELECTED_COLOR);
}

TEST_F(ItemListTest, the_suffix_is_drawn_after_the_name) {
    fill(1);
    QImage s = shot();
    const int without = count_color(s, row_band(0), 0xFFFF);
    // The suffix is written straight into the row, which the list cannot notice, so the test has
    // to invalidate it.
    std::strcpy(item_list_get(list, 0)->suffix, "(12)");
    obj_invalidate(list);
    s = shot();
    EXPECT_GT(count_color(s, row_band(0), 0xFFFF), without);
}

TEST_F(ItemListTest, rows_scrolled_by_part_of_a_row_are_clipped_to_the_content) {
    obj_set_style_pad_top(list, 20, LV_PART_MAIN);
    obj_set_style_pad_bottom(list, 20, LV_PART_MAIN);
    pass();
    fill(20);
    item_list_select(list, 0);
    // The second selection replaces the first; the colour of row 0 must not be left anywhere.
    item_list_select(list, 5);
    // Row 0 now starts 10 above the list's top edge; the part of it that lies in the top padding
    // must be cut off.
    il->set_scroll(-30);
    obj_invalidate(list);
    const QImage s = shot();
    // the paddings above and below stay empty
    EXPECT_EQ(count_color(s, Area{X, Y, X + W - 1, Y + 19}, ITEM_LIST_SELECTED_COLOR), 0);
    EXPECT_EQ(count_color(s, Area{X, Y, X + W - 1, Y + 19}, 0xFFFF), 0);
    EXPECT_EQ(count_color(s, Area{X, Y + H - 20, X + W - 1, Y + H - 1}, 0xFFFF), 0);
    // row 5 starts 20 + 5 * 56 - 30 = 270 below the top, inside the content (ends at 279)
    EXPECT_EQ(pixel565(s, X + W - 10, Y + 275), ITEM_LIST_SELECTED_COLOR);
    EXPECT_EQ(pixel565(s, X + W - 10, Y + 285), 0x0000);
}

// Both fields are filled to the last byte, so neither has a terminating zero and the drawing has
// to stop at the field's size.
TEST_F(ItemListTest, names_edited_in_place_without_an_end_are_drawn_safely) {
    obj_set_width(list, 1180); // wide enough for the whole row's text
    fill(2);
    item_list_item *r = item_list_get(list, 0);
    std::memset(r->name, 'x', sizeof r->name);
    std::memset(r->suffix, 'y', sizeof r->suffix);
    r->user_data = nullptr;
    obj_invalidate(list);
    // The reference picture, taken while the bytes behind the name are zero.
    const QImage first = shot();
    EXPECT_GT(count_color(first, Area{X, Y, X + 1179, Y + ROW - 1}, 0xFFFF), 0) << "the row shows text";
    // Each field is read up to its size only: printable bytes right after the name (the row's user
    // data) do not reach the screen.
    r->user_data = reinterpret_cast<void *>(uintptr_t{0x4141414141414141});
    obj_invalidate(list);
    EXPECT_EQ(shot(), first);
    r->user_data = nullptr;
}

// 5000 rows make 280000 pixels, so positions exceed 16 bits: row 4000 starts at 224000. One page
// further is 224299, and divided by 56 that is row 4005.
TEST_F(ItemListTest, a_long_list_draws_only_its_visible_rows) {
    fill(5000);
    item_list_show(list, 4000);
    EXPECT_EQ(il->first_index, 4000);
    const QImage s = shot();
    EXPECT_GT(count_color(s, row_band(0), 0xFFFF), 20);
    item_list_page_down(list);
    EXPECT_EQ(il->first_index, (4000 * ROW + 299) / ROW);
}

// The first two helpers fit the select callback and the next two an event callback. Each takes the
// list apart while the list's own code is still waiting for the call to return.
void delete_list(Obj *list, int32_t, item_list_item *) {
    obj_del(list);
}
void clear_list(Obj *list, int32_t, item_list_item *) {
    item_list_clear(list);
}
void delete_target(Event *e) {
    obj_del(event_get_target(e));
}
void clear_target(Event *e) {
    item_list_clear(event_get_target(e));
}

TEST_F(ItemListTest, the_select_callback_may_delete_the_list) {
    fill(5);
    QPointer<Obj> guard(list);
    item_list_set_select_cb(list, delete_list);
    ui_test_click(row_point(1));
    EXPECT_TRUE(guard.isNull());
    ui_test_advance(100);
    shot();
}

// The selection must still be -1 after the tap: the list may not write the tapped index back once
// the callback has returned.
TEST_F(ItemListTest, the_select_callback_may_clear_the_list) {
    fill(5);
    item_list_set_select_cb(list, clear_list);
    ui_test_click(row_point(1));
    EXPECT_EQ(item_list_count(list), 0);
    EXPECT_EQ(item_list_selected(list), -1);
    shot();
}

// The change event goes out before the callback, so a handler can remove the tapped row in
// between, and the list has to notice that before it reports the row.
TEST_F(ItemListTest, a_change_handler_that_clears_the_list_on_a_tap_stops_the_callback) {
    fill(5);
    obj_add_event_cb(list, clear_target, LV_EVENT_VALUE_CHANGED, nullptr);
    ui_test_click(row_point(3));
    EXPECT_EQ(g_tap.calls, 0); // the tapped row is gone
    EXPECT_EQ(item_list_count(list), 0);
    // the tap's change and the clear's own change, which the clear inside it does not repeat
    EXPECT_EQ(changed.count, 2);
    // A clear of an empty list, called from outside, still sends one change.
    item_list_clear(list);
    EXPECT_EQ(changed.count, 3);
}

struct DeleteCase {
    const char *name;
    event_code_t code;
};

// Built on ItemListTest, so every case starts with the styled list and its helpers.
class ItemListDelete : public ItemListTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(ItemListDelete, deleting_the_list_in_its_own_handler_is_safe) {
    fill(20);
    QPointer<Obj> guard(list);
    obj_add_event_cb(list, delete_target, GetParam().code, nullptr);
    ui_test_click(row_point(1));
    // Some events may not come with a quick click. If the list has survived it, a longer drag
    // gives the handler another chance; if not, the list must not be touched again.
    if (guard) flick(QPoint(X + 50, Y + 250), 3, -40);
    // Longer than the longest fling, so an animation left behind would have run in this time.
    ui_test_advance(1100);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(anim_count_running(), 0);
    shot();
}

INSTANTIATE_TEST_SUITE_P(Events, ItemListDelete,
                         ::testing::Values(DeleteCase{"pressed", LV_EVENT_PRESSED},
                                           DeleteCase{"pressing", LV_EVENT_PRESSING},
                                           DeleteCase{"released", LV_EVENT_RELEASED},
                                           DeleteCase{"value_changed", LV_EVENT_VALUE_CHANGED},
                                           DeleteCase{"clicked", LV_EVENT_CLICKED}),
                         [](const ::testing::TestParamInfo<DeleteCase> &i) {
                             return std::string(i.param.name);
                         });

// A running animation works on the list, so the deletion has to end it at once; the second of
// simulated time then shows that nothing goes on.
TEST_F(ItemListTest, deleting_a_list_while_it_springs_or_flings_leaves_no_animation) {
    fill(20);
    il->set_scroll(-400);
    flick(QPoint(X + 50, Y + 250), 3, -40);
    ui_test_advance(65);
    ASSERT_EQ(anim_count_running(), 1);
    obj_del(list);
    EXPECT_EQ(anim_count_running(), 0);
    ui_test_advance(1000);
    shot();
}

// The clear puts the scroll at 0, and a fling still running would move the empty list away from
// there.
TEST_F(ItemListTest, clear_during_a_fling_stops_it) {
    fill(20);
    il->set_scroll(-400);
    flick(QPoint(X + 50, Y + 250), 3, -40);
    ui_test_advance(35);
    item_list_clear(list);
    EXPECT_EQ(anim_count_running(), 0);
    ui_test_advance(500);
    EXPECT_EQ(il->scroll, 0);
}

} // namespace
