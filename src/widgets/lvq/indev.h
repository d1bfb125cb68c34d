#pragma once
// The pointer processor, the scroll engine and the input group.
//
// The Display queues press and release transitions and keeps the latest pointer position;
// timer_handler reads them like the library's input driver: hit test through non-clickable objects
// and the layers, press lock, long press and repeat, click semantics, scroll detection after 10 px
// with chaining, elastic ends and momentum. Input is read when it arrives: a transition at once, a
// move at once unless a move was read less than 30 ms ago (then 30 ms after that one), so that a
// drag still reaches the widgets at most every 30 ms. While a press, a throw or a wait for the
// release is on, a read also runs every 30 ms without input (long press, repeat, momentum); between
// gestures nothing is read until input comes.
//
// There is one such pointer for the mouse and a small pool for the fingers of a touch screen, each
// with all of the above on its own, so that two faders move at once. A finger never takes over what
// another pointer holds: landing on an object another pointer presses, or inside a container another
// pointer is dragging, it does nothing until it lifts, and no pointer scrolls a container in which
// another one is pressing.
#include "widgets/lvq/obj.h"

#include <QPointer>

#include <deque>
#include <vector>

namespace lvq {

class Indev {
public:
    // the library's default driver configuration
    uint32_t read_period = 30;
    uint32_t long_press_time = 400;
    uint32_t long_press_repeat_time = 100;
    coord_t scroll_limit = 10;
    uint8_t scroll_throw = 10; // percent of speed lost per read

    // processing state
    Point act_point{}, last_point{}, vect{}, scroll_sum{}, scroll_throw_vect{};
    QPointer<Obj> act_obj, last_obj, scroll_obj;
    dir_t scroll_dir = LV_DIR_NONE;
    uint32_t pr_timestamp = 0, longpr_rep_timestamp = 0;
    bool long_pr_sent = false;
    bool wait_until_release = false;
    bool reset_query = false;

    // input queued by the Display
    struct Transition {
        bool pressed;
        Point point;
        bool cancel = false; // the gesture is taken away: no release, no click
    };
    std::deque<Transition> queue;
    Point cur_point{};
    bool cur_pressed = false;
    bool moved = false;          // the position changed since the last read
    uint32_t last_read = 0;      // any read
    uint32_t last_move_read = 0; // the last read that carried new input
    int touch_id = -1;           // the finger driving this pointer (-1: none)

    std::deque<uint32_t> keys;
};

// Touch pointers in the pool; more fingers at once are ignored.
constexpr int INDEV_TOUCH_POINTERS = 10;

// The pointer whose read is being processed; the mouse pointer outside a read.
Indev *indev_get_act();
// Pointer 0 is the mouse, 1 .. INDEV_TOUCH_POINTERS the touch pool (nullptr out of range).
Indev *indev_get_pointer(int index);
void indev_get_point(const Indev *indev, Point *point);
void indev_get_vect(const Indev *indev, Point *point);
void indev_get_scroll_sum(const Indev *indev, Point *point);
coord_t indev_get_scroll_limit(const Indev *indev);
Obj *indev_get_scroll_obj(const Indev *indev);
dir_t indev_get_scroll_dir(const Indev *indev);
Obj *indev_get_obj_act();
// Ignore the rest of the current press (nothing gets events until the release).
void indev_wait_release(Indev *indev);
// Forget obj (or everything with nullptr) as pressed or scrolled object, on indev or, with nullptr,
// on every pointer.
void indev_reset(Indev *indev, Obj *obj);
Obj *indev_search_obj(Obj *root, const Point &p);

// Queued input (Display). Positions are Display coordinates. These drive the mouse pointer.
void indev_queue_press(const Point &p);
void indev_queue_release(const Point &p);
void indev_set_point(const Point &p);
// Touch input: each finger id is given a pointer of the pool from its press to its release.
void indev_touch_press(int id, const Point &p);
void indev_touch_move(int id, const Point &p);
void indev_touch_release(int id, const Point &p);
// Every finger is lifted without a click; the pressed objects get PRESS_LOST.
void indev_touch_cancel();
void indev_queue_key(uint32_t key);
// Runs the queued transitions and a read if one is due (timer_handler).
void indev_read_task();
// Milliseconds until indev_read_task has a read to run (0: one is due); `limit` when none is.
uint32_t indev_next_read_ms(uint32_t limit);
// Drops all queued input and processing state (tests).
void indev_clear();

// The input group: a list of objects with a focused one; keys go to the focused object.
class Group {
public:
    std::vector<QPointer<Obj>> objs;
    QPointer<Obj> focused;
    bool editing = false;
};
Group *group_create();
void group_del(Group *group);
Group *group_get_default();
void group_set_default(Group *group);
void group_add_obj(Group *group, Obj *obj);
void group_remove_obj(Obj *obj);
void group_remove_all_objs(Group *group);
void group_focus_obj(Obj *obj);
Obj *group_get_focused(const Group *group);
void group_set_editing(Group *group, bool edit);
bool group_get_editing(const Group *group);
// Sends LV_EVENT_KEY with the key to the focused object.
Res group_send_data(Group *group, uint32_t key);

} // namespace lvq
