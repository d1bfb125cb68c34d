// The scroll engine: the 10 px threshold, chaining, elastic ends, momentum, scroll_to_view.
#include "lvq_fixture.h"

#include <vector>

using namespace lvq;
using lvq_test::LvqTest;

namespace {

std::vector<event_code_t> g_ev;
void rec(Event *e) {
    const event_code_t c = event_get_code(e);
    if (c == LV_EVENT_SCROLL_BEGIN || c == LV_EVENT_SCROLL_END || c == LV_EVENT_SCROLL_THROW_BEGIN ||
        c == LV_EVENT_CLICKED)
        g_ev.push_back(c);
}
int count(event_code_t c) {
    int n = 0;
    for (event_code_t x : g_ev)
        n += x == c;
    return n;
}

struct ScrollTest : LvqTest {
    Obj *cont = nullptr, *content = nullptr;
    void SetUp() override {
        LvqTest::SetUp();
        g_ev.clear();
        obj_clear_flag(scr, LV_OBJ_FLAG_SCROLLABLE);
        cont = bare(scr, 300, 300);
        // 900 px of content in 300 leave a scroll range of 0 to 600, which the tests' limits are
        // taken from.
        content = bare(cont, 300, 900);
        obj_add_event_cb(cont, rec, LV_EVENT_ALL, nullptr);
        // The content records only its clicks, so the scroll counts are those of the container
        // alone.
        obj_add_event_cb(content, rec, LV_EVENT_CLICKED, nullptr);
        pass();
    }
    // press at p, then move by dy in steps of `step` per 40 ms
    void drag(QPoint p, int dy, int step) {
        ui_test_press(p);
        ui_test_advance(40);
        // step has to be non-zero and of dy's sign, or the loop never ends. The last step is cut
        // to land on dy: -120 by -50 would go -50, -100, -120. The pointer is still down at the
        // end; the caller releases it.
        int done = 0;
        while (done != dy) {
            const int s = std::abs(dy - done) < std::abs(step) ? dy - done : step;
            done += s;
            ui_test_move(p + QPoint(0, done));
            ui_test_advance(30);
        }
    }
};

} // namespace

TEST_F(ScrollTest, nothing_scrolls_before_10_px_and_the_drag_then_moves_by_each_reads_vector) {
    ui_test_press(QPoint(150, 200));
    ui_test_advance(40);
    ui_test_move(QPoint(150, 191));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_SCROLL_BEGIN), 0);
    EXPECT_EQ(obj_get_scroll_y(cont), 0);
    // 9 px were not enough, 11 are. The scroll takes only this read's movement, 191 to 189, so the
    // position is 2 and not 11.
    ui_test_move(QPoint(150, 189));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_SCROLL_BEGIN), 1);
    EXPECT_EQ(obj_get_scroll_y(cont), 2) << "the content moves from the read that crossed the limit";
    EXPECT_TRUE(obj_has_state(cont, LV_STATE_SCROLLED));
    Point sum;
    indev_get_scroll_sum(indev_get_act(), &sum);
    EXPECT_EQ(sum.y, -11) << "the sum stops growing once the scroll object is found";
    ui_test_move(QPoint(150, 150));
    ui_test_advance(40);
    // The 2 from before plus the 39 from 189 to 150.
    EXPECT_EQ(obj_get_scroll_y(cont), 41);
    EXPECT_EQ(content->coords().y1, -41);
    ui_test_release(QPoint(150, 150));
    ui_test_advance(1500);
    EXPECT_EQ(count(LV_EVENT_CLICKED), 0);
    EXPECT_EQ(count(LV_EVENT_SCROLL_THROW_BEGIN), 1);
    EXPECT_EQ(count(LV_EVENT_SCROLL_END), 1);
    EXPECT_FALSE(obj_has_state(cont, LV_STATE_SCROLLED));
}

TEST_F(ScrollTest, a_small_wobble_still_clicks) {
    ui_test_press(QPoint(150, 200));
    ui_test_advance(40);
    // 5 px on each axis stays under the 10 px limit, so the press remains a click.
    ui_test_move(QPoint(155, 195));
    ui_test_advance(40);
    ui_test_release(QPoint(155, 195));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_CLICKED), 1);
    EXPECT_EQ(count(LV_EVENT_SCROLL_BEGIN), 0);
}

TEST_F(ScrollTest, momentum_carries_the_content_on_after_the_release_and_slows_down) {
    drag(QPoint(150, 250), -120, -30);
    const coord_t at_release = obj_get_scroll_y(cont);
    ui_test_release(QPoint(150, 130));
    ui_test_advance(60);
    const coord_t soon = obj_get_scroll_y(cont);
    ui_test_advance(2000);
    const coord_t end = obj_get_scroll_y(cont);
    EXPECT_GT(soon, at_release);
    EXPECT_GT(end, soon);
    // The throw must not leave the content past its end, 900 - 300.
    EXPECT_LE(end, 600);
    EXPECT_EQ(count(LV_EVENT_SCROLL_END), 1);
}

TEST_F(ScrollTest, without_momentum_the_content_stops_at_the_release) {
    obj_clear_flag(cont, LV_OBJ_FLAG_SCROLL_MOMENTUM);
    drag(QPoint(150, 250), -120, -30);
    const coord_t at_release = obj_get_scroll_y(cont);
    ui_test_release(QPoint(150, 130));
    ui_test_advance(500);
    EXPECT_EQ(obj_get_scroll_y(cont), at_release);
    EXPECT_EQ(count(LV_EVENT_SCROLL_END), 1);
}

TEST_F(ScrollTest, an_elastic_object_follows_at_half_speed_beyond_its_end_and_springs_back) {
    drag(QPoint(150, 100), 60, 10);
    const coord_t pulled = obj_get_scroll_y(cont);
    EXPECT_LT(pulled, 0);
    EXPECT_GE(pulled, -30) << "half of the movement after the threshold";
    // Being pulled past the end is still part of the scroll; SCROLL_END waits until the content
    // has sprung back after the release.
    EXPECT_EQ(count(LV_EVENT_SCROLL_END), 0);
    ui_test_release(QPoint(150, 160));
    ui_test_advance(1000);
    EXPECT_EQ(obj_get_scroll_y(cont), 0);
    EXPECT_EQ(content->coords().y1, 0);
    EXPECT_EQ(count(LV_EVENT_SCROLL_END), 1);
    EXPECT_EQ(count(LV_EVENT_CLICKED), 0);
}

TEST_F(ScrollTest, a_non_elastic_object_clamps_at_its_end_but_the_swipe_is_no_click) {
    obj_clear_flag(cont, LV_OBJ_FLAG_SCROLL_ELASTIC);
    drag(QPoint(150, 100), 60, 10);
    EXPECT_EQ(obj_get_scroll_y(cont), 0);
    ui_test_release(QPoint(150, 160));
    ui_test_advance(500);
    EXPECT_EQ(obj_get_scroll_y(cont), 0);
    EXPECT_EQ(count(LV_EVENT_CLICKED), 0);
    // The scroll begins and ends although the position stays at 0, so a swipe against the end
    // counts as a scroll and not as a click.
    EXPECT_EQ(count(LV_EVENT_SCROLL_BEGIN), 1);
    EXPECT_EQ(count(LV_EVENT_SCROLL_END), 1);
}

TEST_F(ScrollTest, a_drag_chains_from_a_non_overflowing_child_to_the_parent_unless_chaining_is_off) {
    // Makes room for inner at the same place; the fixture's content pointer dangles from here on.
    obj_del(content);
    Obj *inner = bare(cont, 300, 900); // scrollable but nothing overflows inside it
    bare(inner, 50, 50);
    pass();
    drag(QPoint(150, 250), -60, -20);
    EXPECT_GT(obj_get_scroll_y(cont), 0);
    EXPECT_EQ(obj_get_scroll_y(inner), 0);
    ui_test_release(QPoint(150, 190));
    // Lets the throw run out first: momentum still running would move the container away from the
    // 0 set next.
    ui_test_advance(2000);
    obj_scroll_to_y(cont, 0, LV_ANIM_OFF);
    // inner has nothing to scroll itself and may no longer hand the drag on, so no scroll object
    // is found and not even SCROLL_BEGIN comes.
    obj_clear_flag(inner, LV_OBJ_FLAG_SCROLL_CHAIN);
    g_ev.clear();
    drag(QPoint(150, 250), -60, -20);
    EXPECT_EQ(obj_get_scroll_y(cont), 0);
    EXPECT_EQ(count(LV_EVENT_SCROLL_BEGIN), 0);
    ui_test_release(QPoint(150, 190));
    ui_test_advance(100);
}

TEST_F(ScrollTest, a_widget_that_clears_its_scroll_flags_on_press_keeps_the_page_still) {
    Obj *knob = bare(content, 60, 60);
    obj_set_pos(knob, 100, 100);
    obj_add_event_cb(
        knob,
        [](Event *e) {
            // Both flags have to go, and at the press, before the first move looks for something
            // to scroll: with SCROLL_CHAIN left on, the drag would pass from the knob on to the
            // container.
            obj_clear_flag(event_get_target(e), LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_SCROLL_CHAIN);
        },
        LV_EVENT_PRESSED, nullptr);
    pass();
    drag(QPoint(130, 130), -80, -20);
    EXPECT_EQ(obj_get_scroll_y(cont), 0);
    ui_test_release(QPoint(130, 50));
    ui_test_advance(100);
}

TEST_F(ScrollTest, scroll_to_view_animates_the_smallest_distance_with_begin_and_end) {
    Obj *child = bare(cont, 50, 50);
    obj_set_pos(child, 0, 500);
    pass();
    obj_scroll_to_view(child, LV_ANIM_ON);
    EXPECT_EQ(count(LV_EVENT_SCROLL_BEGIN), 1);
    ui_test_advance(200);
    EXPECT_EQ(count(LV_EVENT_SCROLL_END), 0);
    ui_test_advance(300);
    EXPECT_EQ(count(LV_EVENT_SCROLL_END), 1);
    // The child ends at 550 and the view is 300 high, so 250 is the least that shows it whole;
    // bringing its top to the top would take 500.
    EXPECT_EQ(obj_get_scroll_y(cont), 250) << "the child's bottom on the content box's bottom";
    EXPECT_EQ(child->coords().y2, cont->coords().y2);
}

TEST_F(ScrollTest, scroll_extents_count_hidden_content_on_each_side) {
    EXPECT_EQ(obj_get_scroll_top(cont), 0);
    EXPECT_EQ(obj_get_scroll_bottom(cont), 600);
    obj_scroll_to_y(cont, 100, LV_ANIM_OFF);
    EXPECT_EQ(obj_get_scroll_top(cont), 100);
    // The hidden parts above and below still add up to the 600 px range.
    EXPECT_EQ(obj_get_scroll_bottom(cont), 500);
    EXPECT_EQ(obj_get_scroll_right(cont), 0);
}

TEST_F(ScrollTest, shrinking_content_scrolls_back_so_no_empty_space_shows) {
    obj_scroll_to_y(cont, 500, LV_ANIM_OFF);
    obj_set_height(content, 400);
    pass();
    // The range is now 400 - 300 = 100, so the layout pulls 500 back to 100 and nothing is left
    // below.
    EXPECT_EQ(obj_get_scroll_y(cont), 100);
    EXPECT_EQ(obj_get_scroll_bottom(cont), 0);
}
