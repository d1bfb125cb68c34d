// Bad input: objects deleted inside their own callbacks, during a press or a scroll, hidden while
// pressed, deleted while painting, and pages that overflow. Nothing crashes, nothing dangles
// (run under AddressSanitizer in CI).
#include "lvq_fixture.h"

#include <QPointer>

#include <vector>

using namespace lvq;
using lvq_test::LvqTest;

namespace {

// The recorded events of a test, oldest first and from all its buttons together, so a count says
// that an event came but not which button got it.
std::vector<event_code_t> g_ev;
void rec(Event *e) {
    const event_code_t c = event_get_code(e);
    // PRESSING, drawing and size events come with reads, repaints and layout, not with a change in
    // the press; recording them would make g_ev.empty() in the hiding test fail for reasons it
    // does not ask about.
    if (c != LV_EVENT_PRESSING && !is_draw_event(c) && c != LV_EVENT_SIZE_CHANGED) g_ev.push_back(c);
}
int count(event_code_t c) {
    int n = 0;
    for (event_code_t x : g_ev)
        n += x == c;
    return n;
}
void del_target(Event *e) {
    obj_del(event_get_target(e));
}

struct RobustTest : LvqTest {
    void SetUp() override {
        LvqTest::SetUp();
        g_ev.clear();
    }
    Obj *button(Obj *parent, coord_t x, coord_t y) {
        Obj *b = bare(parent, 100, 60);
        obj_set_pos(b, x, y);
        obj_add_flag(b, LV_OBJ_FLAG_CLICKABLE);
        // Added before a test's own callbacks, so the event on which del_target deletes the button
        // is still recorded first; the press test's before + 1 relies on that.
        obj_add_event_cb(b, rec, LV_EVENT_ALL, nullptr);
        return b;
    }
};

} // namespace

TEST_F(RobustTest, an_object_deleted_in_its_own_click_callback_gets_nothing_more) {
    Obj *b = button(scr, 10, 10);
    obj_add_event_cb(b, del_target, LV_EVENT_SHORT_CLICKED, nullptr);
    QPointer<Obj> g(b);
    pass();
    ui_test_click(center(b));
    EXPECT_TRUE(g.isNull());
    EXPECT_EQ(count(LV_EVENT_CLICKED), 0) << "deleted before its later callbacks and the CLICKED";
    // The button covered x 10 to 109 and y 10 to 69, so this press falls where it was; a pointer
    // still kept to it would be used here.
    ui_test_click(QPoint(50, 30));
}

TEST_F(RobustTest, an_object_deleted_on_press_ends_the_press_and_nothing_below_gets_it) {
    Obj *below = button(scr, 10, 10);
    Obj *top = button(scr, 10, 10);
    obj_add_event_cb(top, del_target, LV_EVENT_PRESSED, nullptr);
    pass();
    const int before = count(LV_EVENT_PRESSED);
    ui_test_press(QPoint(50, 30));
    // The pointer stays down over the lower button and then moves, so a read that looked for a new
    // object to press would find that button.
    ui_test_advance(600);
    ui_test_move(QPoint(60, 40));
    ui_test_advance(60);
    ui_test_release(QPoint(60, 40));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_PRESSED), before + 1) << "only the deleted object was pressed";
    EXPECT_EQ(count(LV_EVENT_CLICKED), 0);
    EXPECT_EQ(count(LV_EVENT_LONG_PRESSED), 0);
    ui_test_click(center(below));
    EXPECT_EQ(count(LV_EVENT_CLICKED), 1) << "the next press works normally";
}

TEST_F(RobustTest, an_object_deleted_by_its_parents_long_press_handler_mid_press) {
    Obj *p = button(scr, 10, 10);
    bare(p, 10, 10);
    obj_add_event_cb(
        p, [](Event *e) { obj_clean(event_get_target(e)); }, LV_EVENT_LONG_PRESSED, nullptr);
    obj_add_event_cb(p, del_target, LV_EVENT_LONG_PRESSED_REPEAT, nullptr);
    QPointer<Obj> g(p);
    pass();
    ui_test_press(center(p));
    // Has to last past the long press and at least one repeat: the first empties p, the second
    // deletes p, and without the repeat g would stay set.
    ui_test_advance(800);
    ui_test_release(QPoint(50, 30));
    ui_test_advance(40);
    EXPECT_TRUE(g.isNull());
}

TEST_F(RobustTest, hiding_the_pressed_object_ends_the_press_silently) {
    Obj *below = button(scr, 10, 10);
    Obj *top = button(scr, 10, 10);
    pass();
    ui_test_press(QPoint(50, 30));
    ui_test_advance(40);
    obj_add_flag(top, LV_OBJ_FLAG_HIDDEN);
    // Cleared after the flag is set, so the test covers the reads that follow and not what
    // obj_add_flag may send itself.
    g_ev.clear();
    ui_test_advance(100);
    ui_test_release(QPoint(50, 30));
    ui_test_advance(40);
    EXPECT_TRUE(g_ev.empty()) << "no RELEASED, CLICKED or PRESS_LOST, and no press on the object below";
    EXPECT_FALSE(obj_has_state(top, LV_STATE_PRESSED)) << "shown again, it must not look pressed";
    // top is still hidden, so this click goes to the button below and is the only one counted.
    ui_test_click(QPoint(50, 30));
    EXPECT_EQ(count(LV_EVENT_CLICKED), 1);
    (void)below;
}

TEST_F(RobustTest, deleting_the_scrolled_container_during_a_drag_and_during_the_throw) {
    obj_clear_flag(scr, LV_OBJ_FLAG_SCROLLABLE);
    for (int round = 0; round < 2; ++round) {
        Obj *cont = bare(scr, 300, 300);
        Obj *content = bare(cont, 300, 2000);
        (void)content;
        static int scrolls;
        scrolls = 0;
        if (round == 0)
            obj_add_event_cb(
                cont,
                [](Event *e) {
                    // The seven moves from y 240 to 120 are enough for a third SCROLL event, so
                    // round 0 deletes the container in the middle of the drag, inside the scroll
                    // code that sent the event.
                    if (++scrolls == 3) obj_del(event_get_target(e));
                },
                LV_EVENT_SCROLL, nullptr);
        QPointer<Obj> g(cont);
        pass();
        ui_test_press(QPoint(150, 250));
        ui_test_advance(40);
        for (int y = 240; y > 100; y -= 20) {
            ui_test_move(QPoint(150, y));
            ui_test_advance(30);
        }
        ui_test_release(QPoint(150, 100));
        ui_test_advance(60);
        if (g) obj_del(g); // round 1: while the momentum still runs
        ui_test_advance(1000);
        EXPECT_TRUE(g.isNull());
        // The input device must have let go of the container, or a later read would use a deleted
        // object.
        EXPECT_EQ(indev_get_scroll_obj(indev_get_act()), nullptr);
    }
}

TEST_F(RobustTest, deleting_a_pressed_objects_ancestor_from_a_timer) {
    Obj *page = bare(scr, 400, 400);
    Obj *b = button(page, 10, 10);
    static Obj *victim;
    victim = page;
    pass();
    ui_test_press(center(b));
    ui_test_advance(40);
    // The deletion comes from a timer rather than from an event, so the press has to notice that b
    // went with its page. One run only, as victim dangles after it.
    timer_set_repeat_count(timer_create([](Timer *) { obj_del(victim); }, 10, nullptr), 1);
    ui_test_advance(100);
    ui_test_release(QPoint(50, 30));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_CLICKED), 0);
}

TEST_F(RobustTest, delete_callbacks_run_parent_first_and_may_not_delete_twice) {
    Obj *p = obj_create(scr);
    Obj *c = obj_create(p);
    static std::vector<Obj *> order;
    order.clear();
    obj_add_event_cb(
        p,
        [](Event *e) {
            order.push_back(event_get_target(e));
            obj_del(event_get_target(e)); // deleting itself again is ignored
        },
        LV_EVENT_DELETE, nullptr);
    obj_add_event_cb(
        c,
        [](Event *e) {
            order.push_back(event_get_target(e));
            obj_del(obj_get_parent(event_get_target(e))); // so is its parent, being deleted
        },
        LV_EVENT_DELETE, nullptr);
    QPointer<Obj> gp(p), gc(c);
    obj_del(p);
    // Exactly two entries: each object gets DELETE once, the parent before its child, although
    // both callbacks call obj_del again. The pointers are compared, not followed.
    EXPECT_EQ(order, (std::vector<Obj *>{p, c}));
    EXPECT_TRUE(gp.isNull());
    EXPECT_TRUE(gc.isNull());
}

TEST_F(RobustTest, deleting_the_screen_leaves_a_display_without_a_screen_but_working) {
    obj_del(scr);
    EXPECT_EQ(scr_act(), nullptr);
    ui_test_click(QPoint(50, 50));
    (void)ui_test_screenshot();
}

TEST_F(RobustTest, an_object_deleted_while_painting_goes_at_the_next_pass) {
    Obj *o = bare(scr, 50, 50);
    obj_add_event_cb(o, del_target, LV_EVENT_DRAW_MAIN, nullptr);
    QPointer<Obj> g(o);
    (void)ui_test_screenshot();
    EXPECT_FALSE(g.isNull()) << "not deleted inside Qt's paint";
    // A draw callback cannot count on the object being gone when obj_del returns: the deletion
    // waits for the next pass, which these 5 ms let run.
    ui_test_advance(5);
    EXPECT_TRUE(g.isNull());
}

TEST_F(RobustTest, async_delete_then_immediate_delete_is_one_deletion) {
    Obj *o = obj_create(scr);
    static int deletions;
    deletions = 0;
    obj_add_event_cb(
        o, [](Event *) { ++deletions; }, LV_EVENT_DELETE, nullptr);
    QPointer<Obj> g(o);
    const uint32_t children = obj_get_child_cnt(scr);
    obj_del_async(o);
    obj_del_async(o);
    // Deletes at once and leaves two queued requests for an object that is gone by the time they
    // run.
    obj_del(o);
    EXPECT_TRUE(g.isNull());
    EXPECT_EQ(deletions, 1);
    ui_test_advance(10);
    EXPECT_EQ(deletions, 1) << "the queued deletions find nothing left to delete";
    EXPECT_EQ(obj_get_child_cnt(scr), children - 1);
}

TEST_F(RobustTest, deleting_inside_size_changed_and_scroll_end) {
    Obj *o = obj_create(scr);
    obj_add_event_cb(o, del_target, LV_EVENT_SIZE_CHANGED, nullptr);
    QPointer<Obj> g(o);
    // The first layout gives o its size, so SIZE_CHANGED deletes it in the middle of the layout
    // pass.
    pass();
    EXPECT_TRUE(g.isNull());
    Obj *c = bare(scr, 100, 100);
    // 500 px in 100 leave 400 to scroll, so the animated scroll to 200 can reach its target and
    // end with SCROLL_END.
    bare(c, 100, 500);
    obj_add_event_cb(c, del_target, LV_EVENT_SCROLL_END, nullptr);
    pass();
    obj_scroll_to_y(c, 200, LV_ANIM_ON);
    ui_test_advance(600);
    EXPECT_EQ(obj_get_child_cnt(scr), 0u);
}

TEST_F(RobustTest, an_overflowing_page_lays_out_scrolls_and_tears_down) {
    Obj *page = bare(scr, LV_PCT(100), LV_PCT(100));
    obj_set_flex_flow(page, LV_FLEX_FLOW_ROW_WRAP);
    for (int i = 0; i < 300; ++i) {
        Obj *cell = obj_create(page);
        obj_set_size(cell, 150, 90);
        Obj *l = label_create(cell);
        label_set_text_fmt(l, "cell %d", i);
    }
    pass();
    EXPECT_GT(obj_get_scroll_bottom(page), 0);
    ui_test_press(QPoint(600, 700));
    ui_test_advance(40);
    for (int y = 680; y > 0; y -= 40) {
        ui_test_move(QPoint(600, y));
        ui_test_advance(30);
    }
    ui_test_release(QPoint(600, 0));
    ui_test_advance(2000);
    EXPECT_GT(obj_get_scroll_y(page), 0);
    (void)ui_test_screenshot();
    obj_del(page);
    pass();
}

TEST_F(RobustTest, widgets_with_running_animations_and_open_lists_are_deleted_cleanly) {
    Obj *sp = spinner_create(scr, 1000, 60);
    Obj *l = label_create(scr);
    obj_set_width(l, 30);
    label_set_long_mode(l, LV_LABEL_LONG_SCROLL_CIRCULAR);
    label_set_text(l, "a long text that scrolls around");
    Obj *dd = dropdown_create(scr);
    obj_set_pos(dd, 300, 100);
    pass();
    dropdown_open(dd);
    pass();
    EXPECT_GT(anim_count_running(), 0);
    ui_test_advance(100);
    obj_del(sp);
    obj_del(l);
    obj_del(dd);
    // Checked before time moves on: deletion has to stop the animations at once, because one left
    // running would write to a freed widget.
    EXPECT_EQ(anim_count_running(), 0);
    ui_test_advance(100);
    EXPECT_EQ(obj_get_child_cnt(scr), 0u) << "the dropdown's list went with it";
}

TEST_F(RobustTest, removing_callbacks_while_they_run) {
    Obj *o = obj_create(scr);
    static EventDsc *second;
    static int calls;
    calls = 0;
    obj_add_event_cb(
        o,
        [](Event *e) {
            ++calls;
            // The first send removes the second callback before its turn, and the second send
            // passes the same removed descriptor again. So calls goes 1, 2; had the second
            // callback run once, it would be 102.
            obj_remove_event_dsc(event_get_target(e), second);
        },
        LV_EVENT_VALUE_CHANGED, nullptr);
    second = obj_add_event_cb(
        o, [](Event *) { calls += 100; }, LV_EVENT_VALUE_CHANGED, nullptr);
    event_send(o, LV_EVENT_VALUE_CHANGED);
    event_send(o, LV_EVENT_VALUE_CHANGED);
    EXPECT_EQ(calls, 2);
}

TEST_F(RobustTest, events_to_deleted_or_null_objects_report_invalid) {
    Obj *o = obj_create(scr);
    obj_del(o);
    // o dangles here, so the object has to be recognised as gone from its address alone, without
    // reading it.
    EXPECT_EQ(event_send(o, LV_EVENT_CLICKED), Res::Inv);
    EXPECT_EQ(event_send(nullptr, LV_EVENT_CLICKED), Res::Inv);
    EXPECT_FALSE(obj_is_valid(o));
    obj_del(o);
    obj_add_flag(nullptr, LV_OBJ_FLAG_HIDDEN);
    EXPECT_EQ(obj_get_child(scr, 5), nullptr);
    EXPECT_EQ(obj_get_child(nullptr, 0), nullptr);
}
