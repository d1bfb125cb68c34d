// The pointer processor: hit testing, click semantics, long press and repeat on the fake clock,
// press lock, click focus, wheel and keys.
#include "lvq_fixture.h"

#include <string>
#include <vector>

using namespace lvq;
using lvq_test::LvqTest;

namespace {

// One event as record saw it. obj is the object whose callback ran, so a bubbled event is logged
// under the object that received it, not under its original target. t is the fake clock, which
// lets tests check exact read times.
struct Rec {
    event_code_t code;
    Obj *obj;
    uint32_t t;
};
// Shared by the whole test program, because record is a plain function without user data. SetUp
// empties it before each InputTest. The stored pointers are compared but not dereferenced, so an
// entry for a deleted object does no harm here.
std::vector<Rec> g_rec;

// Drops events whose number depends on how many reads, redraws or layouts happen. The exact lists
// expected by the tests would otherwise change with timing. A test that needs PRESSING registers
// its own callback.
void record(Event *e) {
    const event_code_t c = event_get_code(e);
    if (c == LV_EVENT_PRESSING || is_draw_event(c) || c == LV_EVENT_SIZE_CHANGED) return;
    g_rec.push_back({c, event_get_current_target(e), ::tick_get()});
}

// Returns the logged codes in the order they arrived. A null object means the events of all
// recorded objects, mixed in time order.
std::vector<event_code_t> codes(Obj *o = nullptr) {
    std::vector<event_code_t> v;
    for (const Rec &r : g_rec)
        if (!o || r.obj == o) v.push_back(r.code);
    return v;
}

// Counts since the last clear of the log, so a second check in the same test sees the earlier
// clicks too. A null object matches any object.
int count(event_code_t c, Obj *o = nullptr) {
    int n = 0;
    for (const Rec &r : g_rec)
        if (r.code == c && (!o || r.obj == o)) ++n;
    return n;
}

struct InputTest : LvqTest {
    void SetUp() override {
        LvqTest::SetUp();
        g_rec.clear();
    }
    // Makes an object that can be hit and logs its events. The position is relative to the parent
    // and takes effect with the next layout, so tests call pass() before they aim at center(o).
    Obj *target(Obj *parent, coord_t x, coord_t y, coord_t w, coord_t h) {
        Obj *o = bare(parent, w, h);
        obj_set_pos(o, x, y);
        obj_add_flag(o, LV_OBJ_FLAG_CLICKABLE);
        obj_add_event_cb(o, record, LV_EVENT_ALL, nullptr);
        return o;
    }
    void click(const QPoint &p) { ui_test_click(p); }
};

} // namespace

// The comparison covers the full list, so an extra or missing event fails as well. FOCUSED stands
// between PRESSED and RELEASED: focus moves on the press and does not wait for the click.
TEST_F(InputTest, a_click_sends_pressed_released_short_clicked_clicked_in_order) {
    Obj *b = target(scr, 10, 10, 100, 50);
    pass();
    click(center(b));
    EXPECT_EQ(codes(b), (std::vector<event_code_t>{LV_EVENT_PRESSED, LV_EVENT_FOCUSED, LV_EVENT_RELEASED,
                                                   LV_EVENT_SHORT_CLICKED, LV_EVENT_CLICKED}));
    EXPECT_FALSE(obj_has_state(b, LV_STATE_PRESSED));
}

TEST_F(InputTest, a_press_and_release_within_one_read_period_is_not_lost) {
    Obj *b = target(scr, 10, 10, 100, 50);
    pass();
    // Both inputs are queued before the clock moves. If the reader looked just at the current
    // pointer state, it would find the button up and miss the click. The 5 ms that follow are
    // shorter than a 30 ms read period.
    ui_test_press(center(b));
    ui_test_release(center(b));
    ui_test_advance(5);
    EXPECT_EQ(count(LV_EVENT_CLICKED, b), 1);
}

TEST_F(InputTest, pressing_is_sent_every_read_even_without_movement) {
    Obj *b = target(scr, 10, 10, 100, 50);
    // Static because a lambda that captures nothing is needed for the plain callback pointer. It
    // is set to zero separately, since a static keeps its value when the test is repeated in one
    // process.
    static int pressing;
    pressing = 0;
    obj_add_event_cb(
        b, [](Event *) { ++pressing; }, LV_EVENT_PRESSING, nullptr);
    pass();
    ui_test_press(center(b));
    ui_test_advance(5);
    EXPECT_EQ(pressing, 2) << "the queued press read and the read of the current state";
    ui_test_advance(300);
    // The first 5 ms gave 2 events, and 300 ms at one read per 30 ms add 10 more.
    EXPECT_EQ(pressing, 12);
    ui_test_release(center(b));
    ui_test_advance(40);
}

TEST_F(InputTest, long_press_fires_once_after_400_ms_and_then_no_short_click) {
    Obj *b = target(scr, 10, 10, 100, 50);
    pass();
    const uint32_t t0 = ::tick_get();
    ui_test_press(center(b));
    // Reads come at 5, 35, 65 and so on up to 395 ms, then at 425 ms. The read at 395 is too early
    // and the next one lies beyond this advance, so nothing has fired yet at 400 ms.
    ui_test_advance(400);
    EXPECT_EQ(count(LV_EVENT_LONG_PRESSED, b), 0);
    ui_test_advance(50);
    // An assert, as the loop below would check nothing if the event were absent.
    ASSERT_EQ(count(LV_EVENT_LONG_PRESSED, b), 1);
    for (const Rec &r : g_rec) {
        if (r.code == LV_EVENT_LONG_PRESSED) {
            EXPECT_EQ(r.t - t0, 425u) << "the first 30 ms read after more than 400 ms";
        }
    }
    // A long press takes away SHORT_CLICKED but not CLICKED, so a handler on CLICKED also runs
    // after a long hold.
    ui_test_release(center(b));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_SHORT_CLICKED, b), 0);
    EXPECT_EQ(count(LV_EVENT_CLICKED, b), 1);
}

TEST_F(InputTest, long_press_repeat_comes_every_120_ms_with_30_ms_reads) {
    Obj *b = target(scr, 10, 10, 100, 50);
    pass();
    const uint32_t t0 = ::tick_get();
    ui_test_press(center(b));
    ui_test_advance(1000);
    std::vector<uint32_t> at;
    for (const Rec &r : g_rec)
        if (r.code == LV_EVENT_LONG_PRESSED_REPEAT) at.push_back(r.t - t0);
    // The long press itself comes at 425 ms, and the first repeat follows four reads later at 545.
    // The one after 905 would be due at 1025, outside the 1000 ms held here.
    EXPECT_EQ(at, (std::vector<uint32_t>{545, 665, 785, 905}));
    ui_test_release(center(b));
    ui_test_advance(40);
}

TEST_F(InputTest, a_checkable_object_toggles_and_reports_before_the_click) {
    Obj *b = target(scr, 10, 10, 100, 50);
    obj_add_flag(b, LV_OBJ_FLAG_CHECKABLE);
    // Holds the state seen inside the CLICKED callback. Checking the object after the click could
    // not tell whether the toggle came before or after that callback.
    static bool checked_at_click;
    obj_add_event_cb(
        b, [](Event *e) { checked_at_click = obj_has_state(event_get_target(e), LV_STATE_CHECKED); },
        LV_EVENT_CLICKED, nullptr);
    pass();
    click(center(b));
    EXPECT_TRUE(checked_at_click);
    // the class handler toggles on RELEASED before the callbacks of RELEASED run
    EXPECT_EQ(codes(b),
              (std::vector<event_code_t>{LV_EVENT_PRESSED, LV_EVENT_FOCUSED, LV_EVENT_VALUE_CHANGED,
                                         LV_EVENT_RELEASED, LV_EVENT_SHORT_CLICKED, LV_EVENT_CLICKED}));
    // This second click turns the state off again. It also adds to the log, so the exact list has
    // to be compared before it.
    click(center(b));
    EXPECT_FALSE(obj_has_state(b, LV_STATE_CHECKED));
}

TEST_F(InputTest, a_release_outside_the_object_still_clicks_with_press_lock) {
    Obj *b = target(scr, 10, 10, 100, 50);
    Obj *other = target(scr, 300, 300, 100, 100);
    // With scrolling left on, the long drag to the other object could be taken as a scroll of the
    // screen, which would compete with the click under test.
    obj_set_scroll_dir(scr, LV_DIR_NONE);
    pass();
    ui_test_press(center(b));
    // 40 ms is longer than a read period, so the press is handled before the pointer moves, and
    // the move before the release.
    ui_test_advance(40);
    ui_test_move(center(other));
    ui_test_advance(40);
    ui_test_release(center(other));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_CLICKED, b), 1);
    // The object under the release point gets no press at all: the lock keeps the whole gesture on
    // the object where it began.
    EXPECT_EQ(count(LV_EVENT_PRESSED, other), 0);
}

TEST_F(InputTest, without_press_lock_the_press_moves_to_the_object_under_the_pointer) {
    Obj *b = target(scr, 10, 10, 100, 50);
    // The lock is on by default for these objects, as the test before this one relies on it
    // without setting it.
    obj_clear_flag(b, LV_OBJ_FLAG_PRESS_LOCK);
    Obj *other = target(scr, 120, 10, 100, 50);
    obj_set_scroll_dir(scr, LV_DIR_NONE);
    pass();
    ui_test_press(center(b));
    ui_test_advance(40);
    ui_test_move(center(other));
    ui_test_advance(40);
    // Both events come from the move, while the button is still down. The first object loses the
    // press, the second starts a new one and so is the one that gets the click.
    EXPECT_EQ(count(LV_EVENT_PRESS_LOST, b), 1);
    EXPECT_EQ(count(LV_EVENT_PRESSED, other), 1);
    ui_test_release(center(other));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_CLICKED, other), 1);
    EXPECT_EQ(count(LV_EVENT_CLICKED, b), 0);
}

TEST_F(InputTest, a_non_clickable_object_is_transparent_but_its_children_and_lower_siblings_are_hit) {
    Obj *below = target(scr, 0, 0, 400, 400);
    // Created after its sibling, so it lies on top and is asked first. Both cover the same 400 by
    // 400 area, and just the flag decides whether the search goes on below.
    Obj *cover = bare(scr, 400, 400);
    obj_clear_flag(cover, LV_OBJ_FLAG_CLICKABLE);
    Obj *child = target(cover, 100, 100, 50, 50);
    pass();
    click(QPoint(20, 20));
    EXPECT_EQ(count(LV_EVENT_CLICKED, below), 1);
    // The child covers 100 to 149 on both axes, so this point hits it although its parent cannot
    // be clicked. The count of the lower object stays at 1, since a press goes to one target.
    click(QPoint(120, 120));
    EXPECT_EQ(count(LV_EVENT_CLICKED, child), 1);
    EXPECT_EQ(count(LV_EVENT_CLICKED, below), 1);
}

TEST_F(InputTest, a_clickable_object_swallows_presses_on_its_empty_area) {
    Obj *below = target(scr, 0, 0, 400, 400);
    Obj *cover = bare(scr, 400, 400);
    // The only difference from the test before is this flag. The cover has no callback of its own,
    // so the press ends there without any handler.
    obj_add_flag(cover, LV_OBJ_FLAG_CLICKABLE);
    pass();
    click(QPoint(20, 20));
    EXPECT_EQ(count(LV_EVENT_CLICKED, below), 0);
}

TEST_F(InputTest, children_outside_their_parent_are_not_hit) {
    Obj *p = bare(scr, 100, 100);
    obj_clear_flag(p, LV_OBJ_FLAG_CLICKABLE);
    // The child spans 80 to 139 while its parent ends at 99. The point 120 lies in the child but
    // outside the parent and misses; 90 lies in both and hits. The search enters children only
    // where the parent itself contains the point.
    Obj *c = target(p, 80, 80, 60, 60);
    pass();
    click(QPoint(120, 120));
    EXPECT_EQ(count(LV_EVENT_CLICKED, c), 0);
    click(QPoint(90, 90));
    EXPECT_EQ(count(LV_EVENT_CLICKED, c), 1);
}

TEST_F(InputTest, the_system_layer_comes_before_the_top_layer_before_the_screen) {
    Obj *s = target(scr, 0, 0, 200, 200);
    Obj *holder = bare(layer_top(), LV_PCT(100), LV_PCT(100));
    // The holder fills the top layer. Without this it would take the touch before the screen is
    // searched.
    obj_clear_flag(holder, LV_OBJ_FLAG_CLICKABLE);
    pass();
    click(QPoint(50, 50));
    EXPECT_EQ(count(LV_EVENT_CLICKED, s), 1) << "a non-clickable toast holder passes touches through";
    obj_add_flag(holder, LV_OBJ_FLAG_CLICKABLE);
    // Logging starts here, so the holder's count covers just the clicks made after it became
    // clickable.
    obj_add_event_cb(holder, record, LV_EVENT_ALL, nullptr);
    click(QPoint(50, 50));
    EXPECT_EQ(count(LV_EVENT_CLICKED, s), 1) << "a modal holder blocks the screen";
    EXPECT_EQ(count(LV_EVENT_CLICKED, holder), 1);
    // The holder below is still clickable and still covers the point. Its count staying at 1 shows
    // that the system layer is searched first.
    Obj *notice = target(layer_sys(), 0, 0, 100, 100);
    click(QPoint(50, 50));
    EXPECT_EQ(count(LV_EVENT_CLICKED, notice), 1);
    EXPECT_EQ(count(LV_EVENT_CLICKED, holder), 1);
}

TEST_F(InputTest, hidden_objects_and_their_children_are_not_hit) {
    Obj *below = target(scr, 0, 0, 200, 200);
    Obj *top = target(scr, 0, 0, 200, 200);
    // This object is the later sibling and would take the click if it were visible.
    obj_add_flag(top, LV_OBJ_FLAG_HIDDEN);
    pass();
    click(QPoint(50, 50));
    EXPECT_EQ(count(LV_EVENT_CLICKED, below), 1);
    EXPECT_EQ(count(LV_EVENT_CLICKED, top), 0);
}

TEST_F(InputTest, the_extended_click_area_grows_the_hit_area) {
    Obj *s = slider_create(scr);
    obj_set_pos(s, 100, 100);
    obj_set_size(s, 200, 10);
    obj_add_event_cb(s, record, LV_EVENT_ALL, nullptr);
    pass();
    // The slider's last row is y 109, as its height is 10 from y 100. The point at 116 is 7 px
    // below that and hits, the one at 118 is 9 px below and misses. The margin comes with the
    // slider; nothing here sets it.
    click(QPoint(150, 100 + 10 + 6));
    EXPECT_EQ(count(LV_EVENT_CLICKED, s), 1);
    click(QPoint(150, 100 + 10 + 8));
    EXPECT_EQ(count(LV_EVENT_CLICKED, s), 1);
}

TEST_F(InputTest, click_focus_defocuses_the_previously_pressed_object) {
    Obj *a = target(scr, 0, 0, 100, 100);
    Obj *b = target(scr, 200, 0, 100, 100);
    pass();
    click(center(a));
    // Pressing the second object is what takes focus from the first. The test makes no group, so
    // this works from presses alone.
    click(center(b));
    EXPECT_EQ(count(LV_EVENT_DEFOCUSED, a), 1);
    EXPECT_EQ(count(LV_EVENT_FOCUSED, b), 1);
    EXPECT_TRUE(obj_has_state(b, LV_STATE_FOCUSED));
    EXPECT_FALSE(obj_has_state(a, LV_STATE_FOCUSED));
}

TEST_F(InputTest, wheel_notches_and_arrow_keys_reach_the_focused_object_of_the_group) {
    Group *g = group_create();
    group_set_default(g);
    Obj *w = bare(scr, 10, 10);
    // Nothing focuses the object explicitly: joining the empty group has to be enough for it to
    // receive the keys.
    group_add_obj(g, w);
    static std::vector<uint32_t> keys;
    keys.clear();
    obj_add_event_cb(
        w, [](Event *e) { keys.push_back(event_get_key(e)); }, LV_EVENT_KEY, nullptr);
    // A full notch is 120 units and gives one key, left for positive and right for negative. The
    // two steps of -60 add up to one right key, and 240 gives two left keys. With the two arrow
    // keys that makes six.
    ui_test_wheel(QPoint(10, 10), 120);
    ui_test_wheel(QPoint(10, 10), -60);
    ui_test_wheel(QPoint(10, 10), -60);
    ui_test_wheel(QPoint(10, 10), 240);
    ui_test_key(Qt::Key_Left);
    ui_test_key(Qt::Key_Right);
    ui_test_advance(5);
    EXPECT_EQ(keys, (std::vector<uint32_t>{LV_KEY_LEFT, LV_KEY_RIGHT, LV_KEY_LEFT, LV_KEY_LEFT, LV_KEY_LEFT,
                                           LV_KEY_RIGHT}));
    // The default is cleared before the group is deleted, so that it does not go on naming a
    // deleted group.
    group_set_default(nullptr);
    group_del(g);
}

TEST_F(InputTest, event_callbacks_run_after_the_class_handler_in_registration_order_and_can_be_removed) {
    Obj *b = target(scr, 0, 0, 100, 100);
    static std::string log;
    log.clear();
    // Writes "1p" if the object already has the pressed state, which the class handler sets. A
    // "1-" would mean that the callback ran first.
    obj_add_event_cb(
        b, [](Event *e) { log += obj_has_state(event_get_target(e), LV_STATE_PRESSED) ? "1p" : "1-"; },
        LV_EVENT_PRESSED, nullptr);
    EventDsc *two = obj_add_event_cb(
        b, [](Event *) { log += "2"; }, LV_EVENT_PRESSED, nullptr);
    obj_add_event_cb(
        b, [](Event *) { log += "3"; }, LV_EVENT_PRESSED, nullptr);
    pass();
    event_send(b, LV_EVENT_PRESSED);
    EXPECT_EQ(log, "1p23");
    EXPECT_TRUE(obj_remove_event_dsc(b, two));
    // The descriptor is gone after the first removal, so a second try finds no match and reports
    // false.
    EXPECT_FALSE(obj_remove_event_dsc(b, two));
    log.clear();
    event_send(b, LV_EVENT_PRESSED);
    EXPECT_EQ(log, "1p3");
}

TEST_F(InputTest, bubbling_sends_the_event_on_to_the_parent_with_the_original_target) {
    Obj *p = target(scr, 0, 0, 200, 200);
    Obj *c = target(p, 10, 10, 50, 50);
    obj_add_flag(c, LV_OBJ_FLAG_EVENT_BUBBLE);
    static Obj *seen_target;
    // The child, not the parent, carries the bubble flag. The callback sits on the parent, yet
    // event_get_target still names the child; event_get_current_target would tell where the event
    // is being handled.
    seen_target = nullptr;
    obj_add_event_cb(
        p, [](Event *e) { seen_target = event_get_target(e); }, LV_EVENT_VALUE_CHANGED, nullptr);
    event_send(c, LV_EVENT_VALUE_CHANGED);
    EXPECT_EQ(seen_target, c);
}

TEST_F(InputTest, registered_event_ids_follow_the_built_in_codes) {
    const event_code_t a = event_register_id();
    const event_code_t b = event_register_id();
    // Checked against the bound and each other, not fixed numbers, so ids registered earlier in
    // the same process do not matter.
    EXPECT_GE(a, LV_EVENT_LAST);
    EXPECT_EQ(b, a + 1);
    Obj *o = target(scr, 0, 0, 10, 10);
    event_send(o, b);
    EXPECT_EQ(count(b, o), 1);
}

namespace {

// Where the pointer was at each PRESSING, with the time.
struct PressingLog {
    // Holds an entry per PRESSING event, including those where the pointer stood still; moves()
    // filters these out.
    std::vector<std::pair<uint32_t, Point>> at;
    static void cb(Event *e) {
        // The log is a local of the test and reaches the callback as user data, so it has to
        // outlive the press. The tests release and let that be read before they return.
        auto *log = static_cast<PressingLog *>(event_get_user_data(e));
        Point p;
        indev_get_point(indev_get_act(), &p);
        log->at.push_back({::tick_get(), p});
    }
    // The times of the reads that brought a new position.
    std::vector<uint32_t> moves(uint32_t t0) const {
        std::vector<uint32_t> v;
        // Starts at 1 because the first entry has nothing to compare with, so the press itself
        // does not count as a move.
        for (size_t i = 1; i < at.size(); ++i)
            if (at[i].second.x != at[i - 1].second.x || at[i].second.y != at[i - 1].second.y)
                v.push_back(at[i].first - t0);
        return v;
    }
};

} // namespace

TEST_F(InputTest, a_move_after_a_quiet_moment_is_read_at_once_and_the_next_one_30_ms_after_it) {
    Obj *b = target(scr, 10, 10, 300, 300);
    PressingLog log;
    obj_add_event_cb(b, PressingLog::cb, LV_EVENT_PRESSING, &log);
    pass();
    const uint32_t t0 = ::tick_get();
    ui_test_press(QPoint(100, 100));
    ui_test_advance(50); // the press is read at 5 ms, then every 30 ms without movement
    ui_test_move(QPoint(100, 140));
    // The last periodic read was at 35 ms and the next would be at 65. The move is still read at
    // 50, because the read before it brought no movement.
    pass(); // no time passes
    EXPECT_EQ(log.moves(t0), (std::vector<uint32_t>{50})) << "read in the same pass";
    ui_test_move(QPoint(100, 180));
    pass();
    EXPECT_EQ(log.moves(t0), (std::vector<uint32_t>{50})) << "a move read less than 30 ms ago";
    // Counted from the read at 50 ms, so the waiting move is due at 80. The 25 ms step reaches 75
    // and must show nothing yet.
    EXPECT_EQ(indev_next_read_ms(1000), 30u);
    ui_test_advance(25);
    EXPECT_EQ(log.moves(t0), (std::vector<uint32_t>{50}));
    ui_test_advance(5);
    EXPECT_EQ(log.moves(t0), (std::vector<uint32_t>{50, 80})) << "30 ms after the last one";
    ui_test_release(QPoint(100, 180));
    ui_test_advance(40);
}

TEST_F(InputTest, a_steady_drag_reaches_the_widget_every_30_ms_as_before) {
    Obj *b = target(scr, 10, 10, 300, 300);
    PressingLog log;
    obj_add_event_cb(b, PressingLog::cb, LV_EVENT_PRESSING, &log);
    pass();
    const uint32_t t0 = ::tick_get();
    ui_test_press(QPoint(100, 20));
    ui_test_advance(5);
    // 60 steps of 5 ms make 300 ms, or about 10 reads at 30 ms. The bounds of 9 and 11 allow for
    // where the first and last read fall. The final y is 140, the same as the release point.
    for (int i = 1; i <= 60; ++i) { // a pointer that reports every 5 ms, 2 px each
        ui_test_move(QPoint(100, 20 + 2 * i));
        ui_test_advance(5);
    }
    const std::vector<uint32_t> m = log.moves(t0);
    ASSERT_GE(m.size(), 9u);
    EXPECT_LE(m.size(), 11u) << "300 ms of drag: one read with movement per 30 ms";
    for (size_t i = 1; i < m.size(); ++i)
        EXPECT_GE(m[i] - m[i - 1], 30u) << "read " << i;
    ui_test_release(QPoint(100, 140));
    ui_test_advance(40);
}

TEST_F(InputTest, between_gestures_nothing_is_read_until_input_comes) {
    Obj *b = target(scr, 10, 10, 300, 300);
    pass();
    ui_test_advance(100);
    struct Case {
        const char *what;
        void (*input)();
        uint32_t expected;
    };
    // The cases run in this order and build on each other: the held press needs the press before
    // it, and the last rows need the release. The expected value is the wait in ms, where 1000 is
    // the limit passed in and means that nothing is due. The held press gives 20, as 10 of the 30
    // ms have passed since its read.
    const Case cases[] = {
        {"nothing", [] {}, 1000},
        {"a hover move", [] { ui_test_move(QPoint(50, 60)); }, 0},
        {"a press", [] { ui_test_press(QPoint(50, 60)); }, 0},
        {"a held press", [] { ui_test_advance(10); }, 20},
        {"the release", [] { ui_test_release(QPoint(50, 60)); }, 0},
        {"after the release", [] { ui_test_advance(40); }, 1000},
        {"a wheel notch", [] { indev_queue_key(LV_KEY_LEFT); }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.input();
        EXPECT_EQ(indev_next_read_ms(1000), c.expected);
        // Reads the input of this case, so the next one starts without anything left in the queue.
        pass();
    }
    (void)b;
}
