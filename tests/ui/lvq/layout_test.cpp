// Flex and grid placement, sizes and content sizes, as tables of expected rectangles.
#include "lvq_fixture.h"

#include <vector>

using namespace lvq;
using lvq_test::LvqTest;

namespace {

// Checks where the layout engine puts children and how large it makes them, by building a
// container on the test screen, adding children and comparing the resulting rectangles with
// worked-out numbers. The fixture keeps the container in a shared member, so a test creates it
// first, then sets flow, grid and styles, adds items and runs a layout update. Coordinates are
// read after that update, usually through a helper that subtracts the parent's corner. Two
// parameterised suites replay one scene with different alignments, and the remaining tests work
// through single rules.
struct Rect {
    coord_t x, y, w, h;
    bool operator==(const Rect &) const = default;
};
// GoogleTest prints a failed comparison through this operator; without it the message would show
// the raw bytes of the struct.
std::ostream &operator<<(std::ostream &os, const Rect &r) {
    return os << "{" << r.x << "," << r.y << "," << r.w << "," << r.h << "}";
}

// Position relative to the parent's top-left corner, and size.
Rect rel(const Obj *o) {
    // The corner is the outer one, so the parent's border and padding stay in the result: with
    // border 2 and padding 10, a child at the start of the content box reads 12, not 0. The object
    // must have a parent.
    const Area &p = o->parent_obj()->coords();
    return {o->coords().x1 - p.x1, o->coords().y1 - p.y1, o->coords().width(), o->coords().height()};
}

struct LayoutTest : LvqTest {
    // Null until a test sets it through make_cont or, for content-sized containers, by calling
    // bare itself. item and layout work on it, so they must come later.
    Obj *cont = nullptr;
    // bare strips the theme's styles, so the space for children is exactly w by h until a test
    // adds padding or a border.
    void make_cont(coord_t w, coord_t h) {
        cont = bare(scr, w, h);
        obj_set_pos(cont, 0, 0);
    }
    Obj *item(coord_t w, coord_t h) { return bare(cont, w, h); }
    void layout() { obj_update_layout(cont); }
};

// xs needs one entry for each of the three items, because the test indexes it by item number.
struct MainCase {
    int32_t align;
    std::vector<coord_t> xs;
};

} // namespace

class FlexMainAlign : public LayoutTest, public ::testing::WithParamInterface<MainCase> {};

// The space modes divide the free 130 with integer rounding. Evenly gives 130 / 4 = 32 before each
// item, so the second starts at 32 + 50 + 10 + 32 = 124. Around gives 130 / 3 = 43 between items
// and half of that, 21, at the start: 21 + 50 + 10 + 43 = 124. Between gives 130 / 2 = 65, so 0 +
// 50 + 10 + 65 = 125.
TEST_P(FlexMainAlign, places_items_on_the_main_axis_by_the_placement_table) {
    make_cont(300, 100);
    obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    obj_set_flex_align(cont, GetParam().align, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START);
    obj_set_style_pad_column(cont, 10, 0);
    std::vector<Obj *> items{item(50, 20), item(50, 20), item(50, 20)};
    layout();
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(rel(items[i]).x, GetParam().xs[i]) << "item " << i;
}

// 3 items of 50 with gap 10 in 300: used 170, free 130.
INSTANTIATE_TEST_SUITE_P(Table, FlexMainAlign,
                         ::testing::Values(MainCase{LV_FLEX_ALIGN_START, {0, 60, 120}},
                                           MainCase{LV_FLEX_ALIGN_END, {130, 190, 250}},
                                           MainCase{LV_FLEX_ALIGN_CENTER, {65, 125, 185}},
                                           MainCase{LV_FLEX_ALIGN_SPACE_EVENLY, {32, 124, 216}},
                                           MainCase{LV_FLEX_ALIGN_SPACE_AROUND, {21, 124, 227}},
                                           MainCase{LV_FLEX_ALIGN_SPACE_BETWEEN, {0, 125, 250}}));

// With one item there are no gaps to share out, and for SPACE_BETWEEN the divisor, items minus
// one, would be zero. The expected 125 is half of the free 300 - 50.
TEST_F(LayoutTest, space_modes_with_one_item_act_as_center) {
    for (int32_t a : {LV_FLEX_ALIGN_SPACE_EVENLY, LV_FLEX_ALIGN_SPACE_AROUND, LV_FLEX_ALIGN_SPACE_BETWEEN}) {
        make_cont(300, 100);
        obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
        obj_set_flex_align(cont, a, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START);
        Obj *i = item(50, 20);
        layout();
        EXPECT_EQ(rel(i).x, 125) << "align " << a;
        // Removes this round's container so that the next one starts on an empty screen. cont is
        // stale from here until make_cont assigns it again.
        obj_del(cont);
    }
}

// ys needs one entry for each of the four items. cross places an item inside its track, track
// places the track inside the container.
struct CrossCase {
    int32_t cross;
    int32_t track;
    std::vector<coord_t> ys;
};
class FlexCrossAlign : public LayoutTest, public ::testing::WithParamInterface<CrossCase> {};

// The items take 200 of the 300 width, so there is a single track and the cross axis is vertical.
// END puts the 21 high item at 40 - 21 = 19; CENTER gives it 19 / 2 = 9. Centring the track as
// well adds (100 - 40) / 2 = 30 to each y, and ending it at the bottom adds 100 - 40 = 60.
TEST_P(FlexCrossAlign, places_items_in_their_track_and_the_track_in_the_container) {
    make_cont(300, 100);
    obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    obj_set_flex_align(cont, LV_FLEX_ALIGN_START, GetParam().cross, GetParam().track);
    std::vector<Obj *> items{item(50, 20), item(50, 40), item(50, 30), item(50, 21)};
    layout();
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(rel(items[i]).y, GetParam().ys[i]) << "item " << i;
}

// Track cross size 40 (the tallest item); centring rounds the track up to even first.
INSTANTIATE_TEST_SUITE_P(
    Table, FlexCrossAlign,
    ::testing::Values(CrossCase{LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, {0, 0, 0, 0}},
                      CrossCase{LV_FLEX_ALIGN_END, LV_FLEX_ALIGN_START, {20, 0, 10, 19}},
                      CrossCase{LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_START, {10, 0, 5, 9}},
                      CrossCase{LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, {40, 30, 35, 39}},
                      CrossCase{LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_END, {60, 60, 60, 60}}));

// The tallest item makes the track 21, which is rounded up to 22. The 20 high item then gets (22 -
// 20) / 2 = 1, where an unrounded track would give 1 / 2 = 0; the 21 high one stays at 0.
TEST_F(LayoutTest, centring_in_an_odd_track_rounds_the_track_up) {
    make_cont(300, 100);
    obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    obj_set_flex_align(cont, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_START);
    Obj *a = item(50, 21), *b = item(50, 20);
    layout();
    EXPECT_EQ(rel(a).y, 0);
    EXPECT_EQ(rel(b).y, 1);
}

// The fixed item leaves 250 for a total grow of 4, about 62 a unit. That first share breaks both
// limits: c would get about 125 against a maximum of 60, and d about 62 against a minimum of 100.
// With those two held at their limits, b receives what remains, 250 - 60 - 100 = 90, and the row
// fills exactly 300.
TEST_F(LayoutTest, grow_distributes_free_space_and_redistributes_after_min_and_max_clamps) {
    make_cont(300, 100);
    obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    Obj *a = item(50, 20);
    Obj *b = item(10, 20);
    obj_set_flex_grow(b, 1);
    Obj *c = item(10, 20);
    obj_set_flex_grow(c, 2);
    obj_set_style_max_width(c, 60, 0);
    Obj *d = item(10, 20);
    obj_set_flex_grow(d, 1);
    obj_set_style_min_width(d, 100, 0);
    layout();
    EXPECT_EQ(rel(a), (Rect{0, 0, 50, 20}));
    EXPECT_EQ(rel(b), (Rect{50, 0, 90, 20}));
    EXPECT_EQ(rel(c), (Rect{140, 0, 60, 20}));
    EXPECT_EQ(rel(d), (Rect{200, 0, 100, 20}));
}

// 100 does not divide by 3, so the widths are 33, 33 and 34. They must add up to the full 100, or
// a one pixel strip would stay empty at the end of the row.
TEST_F(LayoutTest, grow_rounding_leftovers_go_to_later_items) {
    make_cont(100, 50);
    obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    std::vector<Obj *> g;
    for (int i = 0; i < 3; ++i) {
        g.push_back(item(1, 10));
        obj_set_flex_grow(g.back(), 1);
    }
    layout();
    EXPECT_EQ(rel(g[0]).w, 33);
    EXPECT_EQ(rel(g[1]).w, 33);
    EXPECT_EQ(rel(g[2]).w, 34);
    EXPECT_EQ(rel(g[2]).x, 66);
}

TEST_F(LayoutTest, a_grown_child_lays_out_its_own_children_in_the_granted_size) {
    make_cont(300, 100);
    obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    item(100, 20);
    Obj *g = item(10, 20);
    obj_set_flex_grow(g, 1);
    // The percentage has to resolve against the width that g is granted, 300 - 100 = 200, and not
    // against the 10 it was created with, which would give 5.
    Obj *inner = bare(g, LV_PCT(50), 10);
    layout();
    EXPECT_EQ(rel(g).w, 200);
    EXPECT_EQ(rel(inner).w, 100);
}

// Two items and their gap need 80 + 10 + 80 = 170, while a third would need 260 of the 200
// available. The column gap separates items within a track and the row gap separates tracks, so
// tracks start at 0, 20 + 5 = 25 and 50.
TEST_F(LayoutTest, wrap_starts_a_new_track_when_an_item_would_pass_the_content_width) {
    make_cont(200, 100);
    obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW_WRAP);
    obj_set_style_pad_column(cont, 10, 0);
    obj_set_style_pad_row(cont, 5, 0);
    std::vector<Obj *> it;
    for (int i = 0; i < 5; ++i)
        it.push_back(item(80, 20));
    layout();
    EXPECT_EQ(rel(it[0]), (Rect{0, 0, 80, 20}));
    EXPECT_EQ(rel(it[1]), (Rect{90, 0, 80, 20}));
    EXPECT_EQ(rel(it[2]), (Rect{0, 25, 80, 20}));
    EXPECT_EQ(rel(it[3]), (Rect{90, 25, 80, 20}));
    EXPECT_EQ(rel(it[4]), (Rect{0, 50, 80, 20}));
}

// Both items are wider than the container. Each still gets a track of its own and overflows at its
// full 80 instead of being shrunk; without this rule no track could ever accept them.
TEST_F(LayoutTest, a_track_always_takes_at_least_one_item) {
    make_cont(50, 100);
    obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW_WRAP);
    Obj *big = item(80, 20), *next = item(80, 20);
    layout();
    EXPECT_EQ(rel(big), (Rect{0, 0, 80, 20}));
    EXPECT_EQ(rel(next), (Rect{0, 20, 80, 20}));
}

// Reversal starts with the child created last, so b is at 0 and a follows at 30 + 7 = 37. The
// items are stacked vertically here, which is why the row gap lies between them.
TEST_F(LayoutTest, column_flow_uses_the_row_gap_and_reverse_takes_children_backwards) {
    make_cont(100, 300);
    obj_set_flex_flow(cont, LV_FLEX_FLOW_COLUMN_REVERSE);
    obj_set_style_pad_row(cont, 7, 0);
    Obj *a = item(10, 20), *b = item(10, 30);
    layout();
    EXPECT_EQ(rel(b).y, 0);
    EXPECT_EQ(rel(a).y, 37);
}

TEST_F(LayoutTest, hidden_children_are_skipped_and_ignore_layout_children_keep_their_own_position) {
    make_cont(300, 100);
    obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    obj_set_style_pad_column(cont, 10, 0);
    Obj *a = item(50, 20);
    Obj *h = item(50, 20);
    obj_add_flag(h, LV_OBJ_FLAG_HIDDEN);
    Obj *b = item(50, 20);
    Obj *ign = item(30, 30);
    obj_add_flag(ign, LV_OBJ_FLAG_IGNORE_LAYOUT);
    // Measured from the container's bottom right corner: 300 - 30 - 5 = 265 and 100 - 30 - 7 = 63.
    obj_align(ign, LV_ALIGN_BOTTOM_RIGHT, -5, -7);
    layout();
    EXPECT_EQ(rel(a).x, 0);
    // One item and one gap, 50 + 10. The hidden child takes neither width nor a gap, otherwise
    // this would be 120.
    EXPECT_EQ(rel(b).x, 60);
    EXPECT_EQ(rel(ign), (Rect{265, 63, 30, 30}));
    EXPECT_EQ(rel(h).w, 50) << "a hidden object keeps its size";
}

TEST_F(LayoutTest, raising_a_child_moves_it_to_the_end_of_the_flex_order) {
    make_cont(300, 100);
    obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    Obj *a = item(50, 20), *b = item(50, 20);
    // Flex follows the child order, so changing the stacking order also changes the place in the
    // row.
    obj_move_foreground(a);
    layout();
    EXPECT_EQ(rel(b).x, 0);
    EXPECT_EQ(rel(a).x, 50);
    EXPECT_EQ(obj_get_index(a), 1);
}

TEST_F(LayoutTest, translate_is_added_after_flex_placement_without_changing_the_row) {
    make_cont(300, 100);
    obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    Obj *a = item(50, 20), *b = item(50, 20);
    // The shift applies to a alone: b keeps the 50 it gets from a's unshifted slot, and the two
    // overlap by 12 pixels.
    obj_set_style_translate_x(a, 12, 0);
    layout();
    EXPECT_EQ(rel(a).x, 12);
    EXPECT_EQ(rel(b).x, 50);
}

// Width is 10 + 50 + 5 + 30 + 10 = 105, with the gap counted once between the two items. Height is
// the taller item plus padding, 10 + 40 + 10 = 60.
TEST_F(LayoutTest, content_size_is_the_children_extent_plus_padding) {
    cont = bare(scr, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    obj_set_style_pad_all(cont, 10, 0);
    obj_set_flex_flow(cont, LV_FLEX_FLOW_ROW);
    obj_set_style_pad_column(cont, 5, 0);
    item(50, 20);
    item(30, 40);
    layout();
    EXPECT_EQ(obj_get_width(cont), 105);
    EXPECT_EQ(obj_get_height(cont), 60);
}

// The first child reaches 30 + 20 = 50 across and 5 + 20 = 25 down, measured inside the padding,
// and these edges set the content box.
TEST_F(LayoutTest, content_size_without_layout_uses_the_furthest_child_edge) {
    cont = bare(scr, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    obj_set_style_pad_all(cont, 4, 0);
    Obj *a = item(20, 20);
    obj_set_pos(a, 30, 5);
    Obj *centred = item(50, 10);
    obj_align(centred, LV_ALIGN_CENTER, 0, 0);
    layout();
    EXPECT_EQ(obj_get_width(cont), 4 + 30 + 20 + 4);
    EXPECT_EQ(obj_get_height(cont), 4 + 5 + 20 + 4);
    // The centred child is exactly as wide as the content box of 50, so its offset is zero and
    // only the padding of 4 remains.
    EXPECT_EQ(rel(centred).x, 4 + (50 - 50) / 2 + 50 / 2 - 25) << "centred in the final content box";
}

TEST_F(LayoutTest, hidden_children_do_not_count_for_content_size) {
    cont = bare(scr, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    item(20, 20);
    Obj *h = item(200, 200);
    obj_add_flag(h, LV_OBJ_FLAG_HIDDEN);
    layout();
    EXPECT_EQ(obj_get_width(cont), 20);
    EXPECT_EQ(obj_get_height(cont), 20);
}

// The child's width would depend on the parent's and the parent's on the child's. The cycle is
// broken by giving the child no content width, which leaves its padding and border, 3 + 3 + 1 + 1
// = 8. The parent then wraps that to 28.
TEST_F(LayoutTest, percentages_of_a_content_sized_parent_collapse_to_the_childs_own_padding) {
    cont = bare(scr, LV_SIZE_CONTENT, 100);
    obj_set_style_pad_all(cont, 10, 0);
    Obj *c = item(LV_PCT(50), LV_PCT(50));
    obj_set_style_pad_hor(c, 3, 0);
    obj_set_style_border_width(c, 1, 0);
    layout();
    EXPECT_EQ(obj_get_width(c), 3 + 3 + 2);
    EXPECT_EQ(obj_get_height(c), 40) << "the height of the parent is fixed: 50 % of 80";
    EXPECT_EQ(obj_get_width(cont), 10 + 8 + 10);
}

// Limits may be percentages too: 100 % of 200 is cut to 25 %, which is 50. Where the limits
// contradict each other, as 40 and 30 do for b, the minimum decides.
TEST_F(LayoutTest, min_and_max_clamp_sizes_and_min_wins) {
    make_cont(200, 200);
    Obj *a = item(LV_PCT(100), 10);
    obj_set_style_max_width(a, LV_PCT(25), 0);
    Obj *b = item(5, 10);
    obj_set_style_min_width(b, 40, 0);
    obj_set_style_max_width(b, 30, 0);
    layout();
    EXPECT_EQ(obj_get_width(a), 50);
    EXPECT_EQ(obj_get_width(b), 40);
}

TEST_F(LayoutTest, align_places_from_the_parents_content_box) {
    make_cont(200, 100);
    obj_set_style_pad_all(cont, 10, 0);
    obj_set_style_border_width(cont, 2, 0);
    Obj *c = item(31, 21);
    obj_align(c, LV_ALIGN_CENTER, 3, -4);
    // The far corner is also that of the content box: 176 - 10 = 166 and 76 - 10 = 66, each moved
    // by the 12 of border and padding.
    Obj *br = item(10, 10);
    obj_align(br, LV_ALIGN_BOTTOM_RIGHT, 0, 0);
    layout();
    // content box 176 x 76 at (12, 12); centre: 88 - 15 + 3, 38 - 10 - 4
    EXPECT_EQ(rel(c), (Rect{12 + 76, 12 + 24, 31, 21}));
    EXPECT_EQ(rel(br), (Rect{12 + 166, 12 + 66, 10, 10}));
}

TEST_F(LayoutTest, align_to_is_computed_once_in_display_coordinates) {
    make_cont(400, 300);
    obj_set_style_pad_all(cont, 10, 0);
    Obj *base = item(100, 40);
    obj_set_pos(base, 20, 30);
    Obj *note = item(60, 20);
    obj_align_to(note, base, LV_ALIGN_OUT_BOTTOM_LEFT, 0, 5);
    layout();
    EXPECT_EQ(note->coords().x1, base->coords().x1);
    // y2 is the last row inside the base, so one more pixel gives the row just below it, and the
    // offset of 5 counts from there.
    EXPECT_EQ(note->coords().y1, base->coords().y2 + 1 + 5);
    obj_set_pos(base, 100, 100);
    layout();
    EXPECT_NE(note->coords().x1, base->coords().x1) << "not re-evaluated when the base moves";
}

TEST_F(LayoutTest, size_changed_is_sent_synchronously_with_the_old_area) {
    make_cont(200, 100);
    Obj *c = item(50, 50);
    // Settles the initial size before the callback is attached, so that only the later width
    // change is counted.
    layout();
    static Area old;
    // Static because a lambda passed as a plain callback cannot capture locals. Statics outlive
    // the test body, so the count is reset explicitly in case the test is repeated in the same
    // process.
    static int count;
    count = 0;
    obj_add_event_cb(
        c,
        [](Event *e) {
            old = *event_get_old_area(e);
            ++count;
        },
        LV_EVENT_SIZE_CHANGED, nullptr);
    obj_set_width(c, 70);
    // The count is checked right after this call, with no timer pass in between, so the event has
    // to be sent from within the update.
    obj_update_layout(c);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(old.width(), 50);
    EXPECT_EQ(obj_get_width(c), 70);
    obj_set_style_bg_color(c, 0x1234, 0);
    obj_update_layout(c);
    EXPECT_EQ(count, 1) << "a colour change is not a size change";
}

TEST_F(LayoutTest, hidden_objects_are_laid_out_and_get_size_changed) {
    make_cont(200, 100);
    obj_add_flag(cont, LV_OBJ_FLAG_HIDDEN);
    Obj *c = item(LV_PCT(50), 10);
    static int count;
    count = 0;
    // Attached before the first layout, so the sizing from the percentage to 100 is the one event
    // expected.
    obj_add_event_cb(
        c, [](Event *) { ++count; }, LV_EVENT_SIZE_CHANGED, nullptr);
    layout();
    EXPECT_EQ(obj_get_width(c), 100);
    EXPECT_EQ(count, 1);
}

// ---------------------------------------------------------------- grid

TEST_F(LayoutTest, grid_fr_tracks_share_the_free_space_and_the_last_absorbs_rounding) {
    // The arrays are passed without a length, so the closing LV_GRID_TEMPLATE_LAST is what marks
    // their end.
    static const coord_t cols[] = {LV_GRID_FR(1), LV_GRID_FR(1), LV_GRID_FR(1), LV_GRID_TEMPLATE_LAST};
    static const coord_t rows[] = {20, LV_GRID_TEMPLATE_LAST};
    make_cont(100, 50);
    obj_set_grid_dsc_array(cont, cols, rows);
    std::vector<Obj *> it;
    for (int i = 0; i < 3; ++i) {
        it.push_back(item(5, 5));
        // Stretching in both directions replaces the item's own 5 x 5, so the rectangles read back
        // are the cells themselves.
        obj_set_grid_cell(it.back(), LV_GRID_ALIGN_STRETCH, i, 1, LV_GRID_ALIGN_STRETCH, 0, 1);
    }
    layout();
    EXPECT_EQ(rel(it[0]), (Rect{0, 0, 33, 20}));
    EXPECT_EQ(rel(it[1]), (Rect{33, 0, 33, 20}));
    EXPECT_EQ(rel(it[2]), (Rect{66, 0, 34, 20}));
}

// The last weighted track takes the remainder, 64, instead of its own rounded share 95 * 2 / 3 =
// 63, so no pixel is lost. Its x is 10 + 5 + 31 + 5 = 51.
TEST_F(LayoutTest, grid_fr_weights_with_gaps_and_fixed_tracks) {
    static const coord_t cols[] = {10, LV_GRID_FR(1), LV_GRID_FR(2), LV_GRID_TEMPLATE_LAST};
    static const coord_t rows[] = {20, LV_GRID_TEMPLATE_LAST};
    make_cont(115, 50);
    obj_set_style_pad_column(cont, 5, 0);
    obj_set_grid_dsc_array(cont, cols, rows);
    Obj *b = item(5, 5), *c = item(5, 5);
    obj_set_grid_cell(b, LV_GRID_ALIGN_STRETCH, 1, 1, LV_GRID_ALIGN_START, 0, 1);
    obj_set_grid_cell(c, LV_GRID_ALIGN_STRETCH, 2, 1, LV_GRID_ALIGN_START, 0, 1);
    layout();
    // free = 115 - 10 - 2 * 5 = 95: 31 and 95 - 95 * 1 / 3 = 64
    EXPECT_EQ(rel(b), (Rect{15, 0, 31, 5}));
    EXPECT_EQ(rel(c), (Rect{51, 0, 64, 5}));
}

// The third row collapses to height 0 but the gaps on both sides of it stay, so the fourth row
// starts at 64 and not at 56. The container's height of 84 includes both gaps as well.
TEST_F(LayoutTest, a_grid_row_whose_items_are_all_hidden_is_zero_but_keeps_its_gap) {
    static const coord_t cols[] = {LV_GRID_FR(1), LV_GRID_TEMPLATE_LAST};
    static const coord_t rows[] = {LV_GRID_CONTENT, LV_GRID_CONTENT, LV_GRID_CONTENT, LV_GRID_CONTENT,
                                   LV_GRID_TEMPLATE_LAST};
    cont = bare(scr, 100, LV_SIZE_CONTENT);
    obj_set_style_pad_row(cont, 8, 0);
    obj_set_grid_dsc_array(cont, cols, rows);
    Obj *r0 = item(10, 20), *r1 = item(10, 20), *r2 = item(10, 20), *r3 = item(10, 20);
    obj_set_grid_cell(r0, LV_GRID_ALIGN_START, 0, 1, LV_GRID_ALIGN_START, 0, 1);
    obj_set_grid_cell(r1, LV_GRID_ALIGN_START, 0, 1, LV_GRID_ALIGN_START, 1, 1);
    obj_set_grid_cell(r2, LV_GRID_ALIGN_START, 0, 1, LV_GRID_ALIGN_START, 2, 1);
    obj_set_grid_cell(r3, LV_GRID_ALIGN_START, 0, 1, LV_GRID_ALIGN_START, 3, 1);
    obj_add_flag(r2, LV_OBJ_FLAG_HIDDEN);
    layout();
    EXPECT_EQ(rel(r1).y, 28);
    EXPECT_EQ(rel(r3).y, 28 + 20 + 8 + 0 + 8);
    EXPECT_EQ(obj_get_height(cont), 20 + 8 + 20 + 8 + 0 + 8 + 20);
}

// A span covers the gap between its tracks: 40 + 4 + 40 = 84 wide and 30 + 6 + 30 = 66 high. The
// third column starts at 2 * (40 + 4) = 88; centring adds (40 - 10) / 2 = 15, and the row's end
// alignment gives 30 - 10 = 20.
TEST_F(LayoutTest, grid_cell_alignment_and_spans_include_inner_gaps) {
    static const coord_t cols[] = {40, 40, 40, LV_GRID_TEMPLATE_LAST};
    static const coord_t rows[] = {30, 30, LV_GRID_TEMPLATE_LAST};
    make_cont(200, 100);
    obj_set_style_pad_column(cont, 4, 0);
    obj_set_style_pad_row(cont, 6, 0);
    obj_set_grid_dsc_array(cont, cols, rows);
    Obj *span = item(10, 10);
    obj_set_grid_cell(span, LV_GRID_ALIGN_STRETCH, 0, 2, LV_GRID_ALIGN_STRETCH, 0, 2);
    Obj *centred = item(10, 10);
    obj_set_grid_cell(centred, LV_GRID_ALIGN_CENTER, 2, 1, LV_GRID_ALIGN_END, 0, 1);
    layout();
    EXPECT_EQ(rel(span), (Rect{0, 0, 84, 66}));
    EXPECT_EQ(rel(centred), (Rect{88 + 15, 20, 10, 10}));
}
