// Several fingers on the touch screen: each drives its own pointer, none takes over what another
// holds, and the mouse stays one pointer of its own.
#include "lvq_fixture.h"

#include "touch_screen.h"

#include <QMouseEvent>
#include <QPointingDevice>

#include <memory>

#include <vector>

using namespace lvq;
using lvq_test::LvqTest;

namespace {

// Simulates several fingers, and in two tests the mouse, on a display with a fake clock, and
// checks which object receives which events. A shared callback appends the events of the watched
// objects to one global log, which helpers then count or filter by object. A test creates its
// objects, runs a pass so that they are laid out, then alternates touch calls with clock advances,
// because input is read on a timer. Many tests empty the log midway, so later counts cover only
// what happened since.
struct Rec {
    event_code_t code;
    // The object whose handler ran. It is only compared by address, never followed, as a test may
    // delete the object.
    Obj *obj;
    Point point; // the active pointer's position when the event was sent
    uint32_t t;
};
// Global because the event callback is a plain function. It carries over between tests, so SetUp
// empties it.
std::vector<Rec> g_rec;

void record(Event *e) {
    const event_code_t c = event_get_code(e);
    // Drawing and size changes are not input. They would only fill the log with entries that no
    // test here looks at.
    if (is_draw_event(c) || c == LV_EVENT_SIZE_CHANGED) return;
    Point p;
    // Asks for the pointer being processed at this moment, which is how a test can tell whose
    // finger caused the event.
    indev_get_point(indev_get_act(), &p);
    g_rec.push_back({c, event_get_current_target(e), p, ::tick_get()});
}

int count(event_code_t c, const Obj *o) {
    int n = 0;
    for (const Rec &r : g_rec)
        if (r.code == c && r.obj == o) ++n;
    return n;
}

// Positions of the PRESSING events of o, in order.
std::vector<int> pressing_y(const Obj *o) {
    std::vector<int> v;
    for (const Rec &r : g_rec)
        if (r.code == LV_EVENT_PRESSING && r.obj == o) v.push_back(r.point.y);
    return v;
}

struct MultiTouchTest : LvqTest {
    void SetUp() override {
        // The base must run first, since it creates the display and the screen that target and
        // fingers build on.
        LvqTest::SetUp();
        g_rec.clear();
    }
    Obj *target(Obj *parent, coord_t x, coord_t y, coord_t w, coord_t h) {
        Obj *o = bare(parent, w, h);
        obj_set_pos(o, x, y);
        // Set explicitly, so that the object can be pressed whatever bare leaves it with.
        obj_add_flag(o, LV_OBJ_FLAG_CLICKABLE);
        obj_add_event_cb(o, record, LV_EVENT_ALL, nullptr);
        return o;
    }
    // One touch event per call, as a touch screen delivers them; fingers not named stay still.
    std::unique_ptr<ui_test::Fingers> fingers_;
    ui_test::Fingers &fingers() {
        // Created on first use because the display does not exist yet when the fixture is
        // constructed.
        if (!fingers_) fingers_ = std::make_unique<ui_test::Fingers>(display.get());
        return *fingers_;
    }
    void press(int id, const QPoint &p) { fingers().press(id, p); }
    void move(int id, const QPoint &p) { fingers().move(id, p); }
    void release(int id, const QPoint &p) { fingers().release(id, p); }
    void cancel() { fingers().cancel(); }
};

} // namespace

TEST_F(MultiTouchTest, two_fingers_press_two_objects_and_each_follows_its_own_finger) {
    Obj *a = target(scr, 10, 10, 100, 300);
    Obj *b = target(scr, 300, 10, 100, 300);
    pass();
    press(0, QPoint(60, 100));
    press(1, QPoint(350, 200));
    // Input is read every 30 ms while a finger is down, so 40 ms is sure to include a read. The
    // same step is used after touch changes throughout these tests.
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_PRESSED, a), 1);
    EXPECT_EQ(count(LV_EVENT_PRESSED, b), 1);
    g_rec.clear();
    move(0, QPoint(60, 120));
    move(1, QPoint(350, 180));
    ui_test_advance(40);
    // each object's handler sees the position of the finger on it, never the other one's
    for (int y : pressing_y(a))
        EXPECT_TRUE(y == 100 || y == 120) << y;
    // The old position is allowed too, because a read may fall between emptying the log and the
    // move taking effect.
    for (int y : pressing_y(b))
        EXPECT_TRUE(y == 200 || y == 180) << y;
    // The loops above pass on an empty list, and back() needs at least one element, so both lists
    // are checked first.
    ASSERT_FALSE(pressing_y(a).empty());
    ASSERT_FALSE(pressing_y(b).empty());
    EXPECT_EQ(pressing_y(a).back(), 120);
    EXPECT_EQ(pressing_y(b).back(), 180);
    EXPECT_TRUE(obj_has_state(a, LV_STATE_PRESSED));
    EXPECT_TRUE(obj_has_state(b, LV_STATE_PRESSED));
}

TEST_F(MultiTouchTest, one_finger_lifting_clicks_its_object_while_the_other_keeps_pressing) {
    Obj *a = target(scr, 10, 10, 100, 300);
    Obj *b = target(scr, 300, 10, 100, 300);
    pass();
    press(0, QPoint(60, 100));
    press(1, QPoint(350, 100));
    ui_test_advance(40);
    release(1, QPoint(350, 100));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_CLICKED, b), 1);
    // Neither ending may reach a: a RELEASED would mean that the other finger's lift was credited
    // to it, a PRESS_LOST that its press was dropped.
    EXPECT_EQ(count(LV_EVENT_RELEASED, a), 0);
    EXPECT_EQ(count(LV_EVENT_PRESS_LOST, a), 0);
    EXPECT_TRUE(obj_has_state(a, LV_STATE_PRESSED));
    EXPECT_FALSE(obj_has_state(b, LV_STATE_PRESSED));
    g_rec.clear();
    move(0, QPoint(60, 150));
    ui_test_advance(40);
    ASSERT_FALSE(pressing_y(a).empty());
    EXPECT_EQ(pressing_y(a).back(), 150);
    release(0, QPoint(60, 150));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_CLICKED, a), 1);
    EXPECT_EQ(count(LV_EVENT_CLICKED, b), 0);
}

TEST_F(MultiTouchTest, a_second_finger_on_the_object_the_first_presses_does_nothing_to_it) {
    Obj *a = target(scr, 10, 10, 200, 300);
    pass();
    press(0, QPoint(60, 100));
    ui_test_advance(40);
    press(1, QPoint(150, 250));
    ui_test_advance(40);
    move(1, QPoint(150, 280));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_PRESSED, a), 1);
    // The first finger never moves in this phase, so any y other than 100, such as 250 or 280,
    // could only come from the second one.
    for (int y : pressing_y(a))
        EXPECT_EQ(y, 100) << "a PRESSING carried the second finger";
    // the second finger lifting ends nothing
    release(1, QPoint(150, 280));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_RELEASED, a), 0);
    EXPECT_EQ(count(LV_EVENT_CLICKED, a), 0);
    EXPECT_EQ(count(LV_EVENT_PRESS_LOST, a), 0);
    EXPECT_TRUE(obj_has_state(a, LV_STATE_PRESSED));
    g_rec.clear();
    move(0, QPoint(60, 130));
    ui_test_advance(40);
    ASSERT_FALSE(pressing_y(a).empty());
    EXPECT_EQ(pressing_y(a).back(), 130);
    release(0, QPoint(60, 130));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_CLICKED, a), 1);
}

TEST_F(MultiTouchTest, a_finger_that_landed_on_a_held_object_stays_out_after_the_first_lifts) {
    Obj *a = target(scr, 10, 10, 200, 300);
    pass();
    press(0, QPoint(60, 100));
    ui_test_advance(40);
    press(1, QPoint(150, 100));
    ui_test_advance(40);
    release(0, QPoint(60, 100));
    // Long enough for several reads in which the second finger is alone on the object. If it could
    // take over, a second PRESSED would appear here and a second CLICKED after its release.
    ui_test_advance(100);
    release(1, QPoint(150, 100));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_PRESSED, a), 1);
    EXPECT_EQ(count(LV_EVENT_CLICKED, a), 1);
}

TEST_F(MultiTouchTest, long_press_and_repeat_are_timed_per_finger) {
    Obj *a = target(scr, 10, 10, 100, 100);
    Obj *b = target(scr, 300, 10, 100, 100);
    pass();
    const uint32_t t0 = ::tick_get();
    press(0, center(a));
    // Staggers the presses by 200 ms, so a timer shared by both fingers would show up as a wrong
    // delay for b.
    ui_test_advance(200);
    press(1, center(b));
    ui_test_advance(700);
    // Returns the time of the first match. If there is none the result is 0, and subtracting t0,
    // which is at least 10000 on the fake clock, wraps to a huge value that fails the upper limits
    // below. 0u keeps both returns the same type.
    auto first = [](event_code_t c, const Obj *o) {
        for (const Rec &r : g_rec)
            if (r.code == c && r.obj == o) return r.t;
        return 0u;
    };
    const uint32_t la = first(LV_EVENT_LONG_PRESSED, a) - t0;
    const uint32_t lb = first(LV_EVENT_LONG_PRESSED, b) - t0;
    const uint32_t pb = first(LV_EVENT_PRESSED, b) - t0;
    // 400 ms after each finger's own press, within one 30 ms read
    EXPECT_GT(la, 400u);
    EXPECT_LE(la, 400u + 35u);
    // Both values are relative to t0, so it cancels out and leaves the delay from b's own press.
    EXPECT_GT(lb - pb, 400u);
    EXPECT_LE(lb - pb, 400u + 35u);
    EXPECT_EQ(count(LV_EVENT_LONG_PRESSED, a), 1);
    EXPECT_EQ(count(LV_EVENT_LONG_PRESSED, b), 1);
    // repeats every 100 ms after each one's long press: a has had 200 ms more
    EXPECT_GE(count(LV_EVENT_LONG_PRESSED_REPEAT, a), count(LV_EVENT_LONG_PRESSED_REPEAT, b) + 1);
    release(0, center(a));
    release(1, center(b));
    ui_test_advance(40);
    // A press that has become a long press still ends in CLICKED, but no longer counts as a short
    // click.
    EXPECT_EQ(count(LV_EVENT_SHORT_CLICKED, a), 0);
    EXPECT_EQ(count(LV_EVENT_SHORT_CLICKED, b), 0);
    EXPECT_EQ(count(LV_EVENT_CLICKED, a), 1);
    EXPECT_EQ(count(LV_EVENT_CLICKED, b), 1);
}

TEST_F(MultiTouchTest, a_short_tap_of_one_finger_during_a_long_press_of_another_is_a_short_click) {
    Obj *a = target(scr, 10, 10, 100, 100);
    Obj *b = target(scr, 300, 10, 100, 100);
    pass();
    press(0, center(a));
    // Past the 400 ms limit, so a is already in its long press when b is tapped. b is held for
    // only about 40 ms and must be judged by its own duration.
    ui_test_advance(500);
    press(1, center(b));
    ui_test_advance(40);
    release(1, center(b));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_LONG_PRESSED, a), 1);
    EXPECT_EQ(count(LV_EVENT_LONG_PRESSED, b), 0);
    EXPECT_EQ(count(LV_EVENT_SHORT_CLICKED, b), 1);
}

TEST_F(MultiTouchTest, the_mouse_and_a_finger_are_separate_pointers) {
    Obj *a = target(scr, 10, 10, 100, 100);
    Obj *b = target(scr, 300, 10, 100, 100);
    pass();
    // This press comes from the mouse, and it stays down while finger 0 completes a whole tap on
    // b.
    ui_test_press(center(a));
    press(0, center(b));
    ui_test_advance(40);
    release(0, center(b));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_CLICKED, b), 1);
    EXPECT_EQ(count(LV_EVENT_CLICKED, a), 0);
    EXPECT_TRUE(obj_has_state(a, LV_STATE_PRESSED));
    ui_test_release(center(a));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_CLICKED, a), 1);
}

TEST_F(MultiTouchTest, mouse_events_made_from_a_touch_are_ignored) {
    Obj *a = target(scr, 10, 10, 100, 100);
    pass();
    const QPointF p(center(a));
    const QPointF g = display->mapToGlobal(p);
    struct Case {
        Qt::MouseEventSource source;
        const QPointingDevice *device;
    };
    // The first case names the touch screen as its device. The second comes from the primary
    // pointing device, so only its source value shows that it was made from a touch.
    const Case cases[] = {{Qt::MouseEventSynthesizedByQt, ui_test::touch_screen()},
                          {Qt::MouseEventSynthesizedBySystem, QPointingDevice::primaryPointingDevice()}};
    for (const Case &c : cases) {
        // Qt's buttons argument is the state after the event, hence the left button here and none
        // in the release below.
        QMouseEvent pr(QEvent::MouseButtonPress, p, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier,
                       c.source, c.device);
        QCoreApplication::sendEvent(display.get(), &pr);
        ui_test_advance(40);
        QMouseEvent rl(QEvent::MouseButtonRelease, p, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier,
                       c.source, c.device);
        QCoreApplication::sendEvent(display.get(), &rl);
        ui_test_advance(40);
    }
    EXPECT_EQ(count(LV_EVENT_PRESSED, a), 0);
    // and a real touch presses once, not once as a finger and again as the mouse
    press(0, center(a));
    ui_test_advance(40);
    release(0, center(a));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_PRESSED, a), 1);
    EXPECT_EQ(count(LV_EVENT_CLICKED, a), 1);
}

TEST_F(MultiTouchTest, a_touch_cancel_lifts_every_finger_without_a_click) {
    Obj *a = target(scr, 10, 10, 100, 100);
    Obj *b = target(scr, 300, 10, 100, 100);
    pass();
    press(0, center(a));
    press(1, center(b));
    ui_test_advance(40);
    cancel();
    ui_test_advance(100);
    for (Obj *o : {a, b}) {
        // A cancel ends the press as lost, so the object leaves its pressed state without the
        // RELEASED and CLICKED of a real lift.
        EXPECT_EQ(count(LV_EVENT_PRESS_LOST, o), 1);
        EXPECT_EQ(count(LV_EVENT_RELEASED, o), 0);
        EXPECT_EQ(count(LV_EVENT_CLICKED, o), 0);
        EXPECT_FALSE(obj_has_state(o, LV_STATE_PRESSED));
    }
    // The argument is the longest wait to report and comes back unchanged when no read is due.
    EXPECT_EQ(indev_next_read_ms(1000), 1000u) << "nothing left to read";
    // the fingers work again afterwards, with the same ids
    press(0, center(b));
    ui_test_advance(40);
    release(0, center(b));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_CLICKED, b), 1);
}

TEST_F(MultiTouchTest, reads_run_every_30_ms_while_any_finger_is_down_and_stop_after) {
    Obj *a = target(scr, 10, 10, 100, 100);
    Obj *b = target(scr, 300, 10, 100, 100);
    pass();
    press(0, center(a));
    ui_test_advance(20);
    press(1, center(b));
    // Delivers the touch event without running the timers, so the read it asks for is still
    // pending and the wait is 0. A full pass would already have used it up.
    QCoreApplication::processEvents();
    EXPECT_EQ(indev_next_read_ms(1000), 0u) << "a press is read on arrival";
    ui_test_advance(5);
    release(0, center(a));
    ui_test_advance(40);
    const uint32_t w = indev_next_read_ms(1000);
    // If the first finger's release had stopped the reads for all pointers, this would be 1000.
    EXPECT_LE(w, 30u) << "the second finger is still down";
    release(1, center(b));
    ui_test_advance(40);
    EXPECT_EQ(indev_next_read_ms(1000), 1000u);
}

TEST_F(MultiTouchTest, deleting_one_fingers_object_leaves_the_other_finger_pressing) {
    Obj *a = target(scr, 10, 10, 100, 100);
    Obj *b = target(scr, 300, 10, 100, 100);
    pass();
    press(0, center(a));
    press(1, center(b));
    ui_test_advance(40);
    // Deletes the object while finger 0 is still down on it. The log is emptied next, which also
    // drops the entries that point to it.
    obj_del(a);
    g_rec.clear();
    ui_test_advance(40);
    EXPECT_FALSE(pressing_y(b).empty());
    release(1, center(b));
    // Lifts the first finger over the place where its object used to be, after the other one, to
    // complete both touches.
    release(0, QPoint(60, 60));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_CLICKED, b), 1);
    EXPECT_EQ(count(LV_EVENT_PRESSED, scr), 0) << "the first finger waits for its release";
}

TEST_F(MultiTouchTest, a_finger_inside_a_list_another_finger_scrolls_does_not_touch_it) {
    Obj *list = bare(scr, 300, 300);
    obj_set_pos(list, 10, 10);
    obj_set_scroll_dir(list, LV_DIR_VER);
    // The list is recorded as well as its rows, because the check for SCROLL_END at the end needs
    // its events.
    obj_add_event_cb(list, record, LV_EVENT_ALL, nullptr);
    std::vector<Obj *> rows;
    for (int i = 0; i < 10; ++i) {
        // Rows of 90 every 100 pixels reach 990 in a list 300 high, so there is plenty to scroll.
        Obj *r = target(list, 0, i * 100, 300, 90);
        rows.push_back(r);
    }
    pass();
    press(0, QPoint(150, 250));
    // The first finger lands 240 below the list's top, on row 2, and is dragged up from 250 to 150
    // in steps of 20. Time passes before each move so that the press and each step are read
    // separately.
    for (int y = 230; y >= 150; y -= 20) {
        ui_test_advance(30);
        move(0, QPoint(150, y));
    }
    ui_test_advance(30);
    // 250 - 150 = 100. The rest of the test relies on this offset, so it stops here if the scroll
    // did not happen.
    ASSERT_EQ(obj_get_scroll_y(list), 100);
    press(1, QPoint(150, 50));
    ui_test_advance(30);
    // With the list scrolled by 100, y = 50 lies over row 1. The finger then drags down by 80,
    // which would pull the list back if it had any say.
    for (int y = 50; y <= 130; y += 20) {
        move(1, QPoint(150, y));
        ui_test_advance(30);
    }
    for (Obj *r : rows) {
        if (r == rows[2]) continue; // the first finger's row
        EXPECT_EQ(count(LV_EVENT_PRESSED, r), 0);
    }
    EXPECT_EQ(obj_get_scroll_y(list), 100) << "the list follows the first finger only";
    move(0, QPoint(150, 130));
    ui_test_advance(30);
    // The first finger has moved 20 further up, so the scroll continues from 100 as if the second
    // had never landed.
    EXPECT_EQ(obj_get_scroll_y(list), 120);
    release(1, QPoint(150, 130));
    ui_test_advance(30);
    // The second finger's lift must not finish a scroll that it did not start.
    EXPECT_EQ(count(LV_EVENT_SCROLL_END, list), 0);
    EXPECT_TRUE(obj_has_state(list, LV_STATE_SCROLLED));
}

TEST_F(MultiTouchTest, no_finger_scrolls_a_list_in_which_another_finger_presses) {
    Obj *list = bare(scr, 300, 300);
    obj_set_pos(list, 10, 10);
    obj_set_scroll_dir(list, LV_DIR_VER);
    std::vector<Obj *> rows;
    for (int i = 0; i < 10; ++i)
        rows.push_back(target(list, 0, i * 100, 300, 90));
    pass();
    press(0, QPoint(150, 50)); // holds row 0
    ui_test_advance(40);
    press(1, QPoint(150, 250)); // drags on row 2
    // A drag of 120 pixels, more than the 100 that scrolls the same kind of list in the test
    // above, so only the finger on row 0 can be holding it back.
    for (int y = 230; y >= 130; y -= 20) {
        ui_test_advance(30);
        move(1, QPoint(150, y));
    }
    ui_test_advance(30);
    EXPECT_EQ(obj_get_scroll_y(list), 0);
    EXPECT_TRUE(obj_has_state(rows[0], LV_STATE_PRESSED));
    // Had the list started to scroll, the press on row 0 could have been taken away; it survives
    // and still ends in a click below.
    EXPECT_EQ(count(LV_EVENT_PRESS_LOST, rows[0]), 0);
    release(0, QPoint(150, 50));
    release(1, QPoint(150, 130));
    ui_test_advance(40);
    EXPECT_EQ(count(LV_EVENT_CLICKED, rows[0]), 1);
}
