/*
 * Drives pointer and key input, scrolling and focus groups. Presses, releases and cancels are
 * queued per pointer, while moves only update its newest point; indev_read_task replays them
 * through read_once, which makes that pointer the active one and runs proc_press, proc_release or
 * proc_cancel. Those find the object, send its events and hand movement to the scroll engine,
 * whose momentum runs on in later reads after the release. Handlers may delete or hide objects, so
 * the pointer steps look at reset_query before going on. timer_handler ties input, timers,
 * animations and layout together.
 */
#include "widgets/lvq/indev.h"

#include "widgets/lvq/anim.h"
#include "widgets/lvq/display.h"
#include "widgets/lvq/obj_p.h"
#include "widgets/lvq/timer.h"

#include <algorithm>
#include <cstdlib>

namespace lvq {

namespace {

constexpr int POINTER_COUNT = 1 + INDEV_TOUCH_POINTERS;
Indev g_pointers[POINTER_COUNT]; // [0] the mouse, then the touch pool
Indev *g_act = nullptr;          // the pointer whose read is being processed
// The object focused by the last press of any pointer: focus is one for the whole display.
QPointer<Obj> g_last_pressed;
// Set only while indev_forget_subtree runs; reset_one reads it to hold back SCROLL_END.
bool g_silent_reset = false;
Group *g_default_group = nullptr;
std::vector<Group *> g_groups;

constexpr uint32_t SCROLL_ANIM_TIME_MIN = 200;
constexpr uint32_t SCROLL_ANIM_TIME_MAX = 400;

Indev &mouse() {
    return g_pointers[0];
}

Indev &cur() {
    // Outside a read there is no active pointer, and the queries then answer for the mouse.
    return g_act ? *g_act : mouse();
}

// After an event: was the processing reset (pressed or scrolled object deleted or hidden)?
bool reset_check() {
    // read_once clears the flag at the start of a read and reset_one sets it. Once it is set, the
    // pointer's objects have been dropped and the current step must return.
    return cur().reset_query;
}

void send(Obj *o, event_code_t code) {
    event_send(o, code, &cur());
}

// Runs fn as a read of pointer d (the handlers it reaches see d as the active pointer).
template <typename F> void as_pointer(Indev &d, F fn) {
    // The previous pointer is put back afterwards because calls nest: stop_throws_under switches
    // to another pointer in the middle of a press.
    Indev *const saved = g_act;
    g_act = &d;
    fn();
    g_act = saved;
}

bool in_subtree(const Obj *root, const Obj *o) {
    // The root counts as part of its own subtree, and a null o is in none, so idle pointers never
    // match.
    return o && (o == root || root->isAncestorOf(o));
}

// Declared early because these two functions also serve as the identity of a scroll animation:
// anim_get and anim_del look them up by object and callback.
void scroll_x_exec(void *var, int32_t v);
void scroll_y_exec(void *var, int32_t v);

} // namespace

// ---------------------------------------------------------------- queries

Indev *indev_get_act() {
    return &cur();
}
Indev *indev_get_pointer(int index) {
    return index >= 0 && index < POINTER_COUNT ? &g_pointers[index] : nullptr;
}
void indev_get_point(const Indev *indev, Point *p) {
    *p = (indev ? indev : &cur())->act_point;
}
void indev_get_vect(const Indev *indev, Point *p) {
    *p = (indev ? indev : &cur())->vect;
}
void indev_get_scroll_sum(const Indev *indev, Point *p) {
    *p = (indev ? indev : &cur())->scroll_sum;
}
coord_t indev_get_scroll_limit(const Indev *indev) {
    return (indev ? indev : &cur())->scroll_limit;
}
Obj *indev_get_scroll_obj(const Indev *indev) {
    return (indev ? indev : &cur())->scroll_obj.data();
}
dir_t indev_get_scroll_dir(const Indev *indev) {
    return (indev ? indev : &cur())->scroll_dir;
}
Obj *indev_get_obj_act() {
    return cur().act_obj.data();
}

// While the flag is set, proc_press does nothing, and the next release read only clears it, so the
// rest of the gesture sends neither RELEASED nor CLICKED.
void indev_wait_release(Indev *indev) {
    (indev ? indev : &cur())->wait_until_release = true;
}

static void end_scroll(Obj *o, bool send_end, Indev *indev);

// Drops whatever the pointer holds inside obj, or everything when obj is null. A pointer with
// nothing in that subtree keeps its gesture.
static void reset_one(Indev &d, Obj *obj) {
    const bool hits_act = !obj || in_subtree(obj, d.act_obj);
    const bool hits_scroll = !obj || in_subtree(obj, d.scroll_obj);
    if (hits_act || hits_scroll) {
        // The pressed object is going but the container being scrolled lies outside the subtree.
        // That container must still be taken out of the scrolled state, or it would keep it with
        // no pointer left to end it.
        QPointer<Obj> survivor = !hits_scroll ? d.scroll_obj : QPointer<Obj>();
        const bool active = d.act_obj || d.scroll_obj;
        d.act_obj = nullptr;
        d.scroll_obj = nullptr;
        d.scroll_dir = LV_DIR_NONE;
        d.scroll_throw_vect = {};
        d.long_pr_sent = false;
        d.reset_query = true;
        // The finger is still down, so the pointer sits out until its release; otherwise the next
        // read would press whatever now lies under it.
        if (active && d.cur_pressed) d.wait_until_release = true;
        // no events from inside a destructor (a raw delete of a tree): only the state is cleared
        if (survivor && !survivor->is_deleting()) end_scroll(survivor, !g_silent_reset, &d);
    }
    if (!obj || in_subtree(obj, d.last_obj)) d.last_obj = nullptr;
}

void indev_reset(Indev *indev, Obj *obj) {
    if (indev) {
        reset_one(*indev, obj);
    } else {
        for (Indev &d : g_pointers)
            reset_one(d, obj);
    }
    // The focus record is dropped without a DEFOCUSED event.
    if (!obj || in_subtree(obj, g_last_pressed)) g_last_pressed = nullptr;
}

void indev_forget_subtree(Obj *obj, bool notify) {
    g_silent_reset = !notify;
    // Only pointers that hold something in the subtree are reset, so a gesture elsewhere does not
    // see reset_query set.
    for (Indev &d : g_pointers)
        if (in_subtree(obj, d.act_obj) || in_subtree(obj, d.scroll_obj) || in_subtree(obj, d.last_obj))
            reset_one(d, obj);
    if (in_subtree(obj, g_last_pressed)) g_last_pressed = nullptr;
    g_silent_reset = false;
}

// Hiding the pressed (or scrolled) object ends the press silently; it must not look pressed when
// it is shown again.
void indev_obj_hidden(Obj *obj) {
    for (Indev &d : g_pointers) {
        Obj *pressed = d.act_obj;
        // The pressed state has to be cleared before indev_forget_subtree, which drops act_obj and
        // with it the way to find the object.
        if (pressed && in_subtree(obj, pressed) && obj_has_state(pressed, LV_STATE_PRESSED))
            obj_clear_state(pressed, LV_STATE_PRESSED);
    }
    indev_forget_subtree(obj);
}

static bool scrolled_by_a_pointer(const Obj *obj) {
    for (const Indev &d : g_pointers)
        if (d.scroll_obj == obj) return true;
    return false;
}

bool scroll_engine_owns(const Obj *obj) {
    // Covers a drag, a throw after the release, since scroll_obj stays set until the throw ends,
    // and a scroll animation on either axis.
    return scrolled_by_a_pointer(obj) || anim_get(const_cast<Obj *>(obj), scroll_x_exec) ||
           anim_get(const_cast<Obj *>(obj), scroll_y_exec);
}

// ---------------------------------------------------------------- hit test

Obj *indev_search_obj(Obj *obj, const Point &p) {
    if (!obj || obj->has_flag(LV_OBJ_FLAG_HIDDEN)) return nullptr;
    // Children are reachable only through a parent that contains the point or lets its content
    // overflow. The extra click area of the parent does not count here, only in its own test
    // below.
    if (obj->coords().contains(p.x, p.y) || obj->has_flag(LV_OBJ_FLAG_OVERFLOW_VISIBLE)) {
        const auto &kids = obj->obj_children();
        // Children are tried from last to first, so of two overlapping siblings the later one gets
        // the press.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (Obj *found = indev_search_obj(*it, p)) return found;
    }
    // An object that is not clickable lets the point through to the siblings before it and to its
    // parent, while its children have already had their chance.
    if (!obj->has_flag(LV_OBJ_FLAG_CLICKABLE)) return nullptr;
    // With ADV_HITTEST the object's own test decides alone, and ext_click_area is not applied.
    if (obj->has_flag(LV_OBJ_FLAG_ADV_HITTEST)) return obj->hit_test(p) ? obj : nullptr;
    Area a = obj->coords();
    area_increase(&a, obj->ext_click_area, obj->ext_click_area);
    return a.contains(p.x, p.y) ? obj : nullptr;
}

static Obj *search_layers(const Point &p) {
    // The system layer is asked first, then the top layer, then the screen, so a clickable object
    // on a layer shields what lies beneath it.
    if (Obj *o = indev_search_obj(layer_sys(), p)) return o;
    if (Obj *o = indev_search_obj(layer_top(), p)) return o;
    return indev_search_obj(scr_act(), p);
}

// ---------------------------------------------------------------- scrolling primitives

// Moves the content of o by (dx, dy): the scroll offset decreases by the same amount.
static void scroll_by_raw(Obj *o, coord_t dx, coord_t dy) {
    // No bounds are applied here; callers limit the step. With scroll_x at 100, a dx of 20 leaves
    // 80 and shifts the children 20 to the right. The SCROLL event goes last, and its handler may
    // delete o, so a caller that goes on using o must check it.
    if (!dx && !dy) return;
    o->in().scroll_x -= dx;
    o->in().scroll_y -= dy;
    layout_shift_children(o, dx, dy);
    obj_invalidate(o);
    event_send(o, LV_EVENT_SCROLL);
}

static void end_scroll(Obj *o, bool send_end, Indev *indev) {
    // Handlers may have deleted the object by now, so the registry is asked before o is touched.
    if (!obj_registry_contains(o)) return;
    obj_clear_state(o, LV_STATE_SCROLLED);
    if (send_end) event_send(o, LV_EVENT_SCROLL_END, indev);
}

namespace {

void scroll_x_exec(void *var, int32_t v) {
    Obj *o = static_cast<Obj *>(var);
    // v is an absolute offset, turned into a step from the current one: at scroll_x 30 and v 50
    // the step is -20, which lands on 50. Other moves between two frames therefore do not add up
    // to an error.
    scroll_by_raw(o, o->in().scroll_x - v, 0);
}
void scroll_y_exec(void *var, int32_t v) {
    Obj *o = static_cast<Obj *>(var);
    scroll_by_raw(o, 0, o->in().scroll_y - v);
}

void scroll_anim_ready(Anim *a) {
    Obj *o = static_cast<Obj *>(a->var);
    // If a pointer has taken hold of the object in the meantime, ending the scroll is that
    // pointer's job.
    if (!obj_registry_contains(o) || scrolled_by_a_pointer(o)) return;
    // the other axis may still be animating
    if (anim_get(o, scroll_x_exec) || anim_get(o, scroll_y_exec)) return;
    end_scroll(o, true, nullptr);
}

uint32_t scroll_anim_time(coord_t d) {
    // The speed is 640 px a second within the limits: 64 px would take 100 ms and is raised to
    // 200, 200 px takes 312, and 500 px would take 781 and is cut to 400.
    const uint32_t t = static_cast<uint32_t>(std::abs(d)) * 1000 / 640;
    return std::clamp(t, SCROLL_ANIM_TIME_MIN, SCROLL_ANIM_TIME_MAX);
}

void start_scroll_anim(Obj *o, bool hor, coord_t from, coord_t to) {
    Anim a;
    anim_init(&a);
    anim_set_var(&a, o);
    anim_set_exec_cb(&a, hor ? scroll_x_exec : scroll_y_exec);
    anim_set_values(&a, from, to);
    anim_set_time(&a, scroll_anim_time(to - from));
    anim_set_path_cb(&a, anim_path_ease_out);
    anim_set_ready_cb(&a, scroll_anim_ready);
    anim_start(&a);
}

// Scroll extents on one axis: content hidden at the start and at the end.
void extents(const Obj *o, bool hor, coord_t *start, coord_t *end) {
    *start = hor ? obj_get_scroll_left(o) : obj_get_scroll_top(o);
    *end = hor ? obj_get_scroll_right(o) : obj_get_scroll_bottom(o);
}

} // namespace

// No bounds are applied. An immediate move sends only SCROLL, while an animated one sets the
// scrolled state, sends SCROLL_BEGIN and leaves the state change back and SCROLL_END to
// scroll_anim_ready.
void obj_scroll_by(Obj *obj, coord_t dx, coord_t dy, anim_enable_t anim) {
    if (!obj || (!dx && !dy)) return;
    if (!anim) {
        anim_del(obj, dx ? scroll_x_exec : nullptr);
        if (dy) anim_del(obj, scroll_y_exec);
        scroll_by_raw(obj, dx, dy);
        return;
    }
    obj_add_state(obj, LV_STATE_SCROLLED);
    // Res::Inv means the object must not be used any more, so no animation is started on it.
    if (event_send(obj, LV_EVENT_SCROLL_BEGIN) == Res::Inv) return;
    if (dx) start_scroll_anim(obj, true, obj->in().scroll_x, obj->in().scroll_x - dx);
    if (dy) start_scroll_anim(obj, false, obj->in().scroll_y, obj->in().scroll_y - dy);
}

void obj_scroll_by_bounded(Obj *obj, coord_t dx, coord_t dy, anim_enable_t anim) {
    if (!obj) return;
    // The extents below are measured from the geometry, so pending layout changes must be applied
    // first.
    obj_update_layout(obj);
    auto bound = [obj](bool hor, coord_t d) {
        coord_t s_start, s_end;
        extents(obj, hor, &s_start, &s_end);
        const coord_t cur = hor ? obj->in().scroll_x : obj->in().scroll_y;
        // The largest offset is the current one plus what is hidden at the end. At offset 40 with
        // 100 hidden, a request of d = -200 aims at 240, is clamped to 140 and comes back as -100.
        const coord_t mx = std::max<coord_t>(0, cur + s_end);
        const coord_t target = std::clamp<coord_t>(cur - d, 0, mx);
        return cur - target;
    };
    obj_scroll_by(obj, bound(true, dx), bound(false, dy), anim);
}

void obj_scroll_to(Obj *obj, coord_t x, coord_t y, anim_enable_t anim) {
    // Turns the target offset into a movement of the content: going from scroll_x 20 to x = 50 is
    // a dx of -30. The target is not clamped.
    if (obj) obj_scroll_by(obj, obj->in().scroll_x - x, obj->in().scroll_y - y, anim);
}
void obj_scroll_to_x(Obj *obj, coord_t x, anim_enable_t anim) {
    if (obj) obj_scroll_by(obj, obj->in().scroll_x - x, 0, anim);
}
void obj_scroll_to_y(Obj *obj, coord_t y, anim_enable_t anim) {
    if (obj) obj_scroll_by(obj, 0, obj->in().scroll_y - y, anim);
}

void obj_scroll_to_view(Obj *obj, anim_enable_t anim) {
    Obj *p = obj_get_parent(obj);
    if (!p) return;
    obj_update_layout(obj);
    Area cb;
    obj_get_content_coords(p, &cb);
    const Area &c = obj->coords();
    coord_t dx = 0, dy = 0;
    // An object past the far edge is pulled in only until its start reaches the near edge. With a
    // view of 0 to 99 and an object at 50 to 199, the choice is max(-100, -50) = -50, so a too
    // large object shows its start.
    if (c.x1 < cb.x1)
        dx = cb.x1 - c.x1;
    else if (c.x2 > cb.x2)
        dx = std::max(cb.x2 - c.x2, cb.x1 - c.x1);
    if (c.y1 < cb.y1)
        dy = cb.y1 - c.y1;
    else if (c.y2 > cb.y2)
        dy = std::max(cb.y2 - c.y2, cb.y1 - c.y1);
    // An axis the parent may not scroll is dropped, even if the object stays partly out of view
    // there.
    if (!(p->scroll_dir & LV_DIR_HOR)) dx = 0;
    if (!(p->scroll_dir & LV_DIR_VER)) dy = 0;
    obj_scroll_by_bounded(p, dx, dy, anim);
}

void obj_scroll_to_view_recursive(Obj *obj, anim_enable_t anim) {
    // Works from the innermost parent outwards; each call scrolls the parent of o, so the loop
    // stops at the object that has none.
    for (Obj *o = obj; o && o->parent_obj(); o = o->parent_obj())
        obj_scroll_to_view(o, anim);
}

bool obj_is_scrolling(const Obj *obj) {
    return scroll_engine_owns(obj);
}

// ---------------------------------------------------------------- scroll engine

// Another pointer presses inside o, or drags o, a container inside it or one around it: scrolling o
// would pull the content from under that finger.
static bool held_by_another(const Indev &self, const Obj *o) {
    for (const Indev &p : g_pointers) {
        if (&p == &self) continue;
        if (p.act_obj && in_subtree(o, p.act_obj)) return true;
        // Only a pointer that is still pressed blocks scrolling; content gliding after a release
        // does not.
        if (p.act_obj && p.scroll_obj && (in_subtree(o, p.scroll_obj) || in_subtree(p.scroll_obj, o)))
            return true;
    }
    return false;
}

// Finds the object to scroll for the gesture so far (scroll_sum), walking up from the pressed object.
static Obj *find_scroll_obj(dir_t *dir_out) {
    Indev &d = cur();
    // The axis with the larger total wins, and a tie counts as vertical.
    const bool hor = std::abs(d.scroll_sum.x) > std::abs(d.scroll_sum.y);
    const coord_t sum = hor ? d.scroll_sum.x : d.scroll_sum.y;
    const obj_flag_t chain = hor ? LV_OBJ_FLAG_SCROLL_CHAIN_HOR : LV_OBJ_FLAG_SCROLL_CHAIN_VER;
    Obj *candidate = nullptr;
    for (Obj *o = d.act_obj; o; o = o->parent_obj()) {
        if (held_by_another(d, o)) break; // and so is everything around it
        if (!o->has_flag(LV_OBJ_FLAG_SCROLLABLE)) {
            // An object that cannot scroll passes the gesture up only if it carries the chain flag
            // for this axis.
            if (!o->has_flag(chain)) break;
            continue;
        }
        if (o->scroll_dir & (hor ? LV_DIR_HOR : LV_DIR_VER)) {
            coord_t s_start, s_end;
            extents(o, hor, &s_start, &s_end);
            if (std::abs(sum) >= d.scroll_limit) {
                // a finger moving towards the end brings the start into view
                if ((sum > 0 && s_start > 0) || (sum < 0 && s_end > 0)) {
                    *dir_out = hor ? LV_DIR_HOR : LV_DIR_VER;
                    return o;
                }
                // The innermost object with hidden content is remembered in case none further up
                // has room this way. For example, dragging by +12 with a limit of 10 on a list
                // already at its start goes to a parent with content above, and without one back
                // to the list, which can then give elastically.
                if (!candidate && (s_start > 0 || s_end > 0)) candidate = o;
            }
        }
        if (!o->has_flag(chain)) break;
    }
    if (candidate) *dir_out = hor ? LV_DIR_HOR : LV_DIR_VER;
    return candidate;
}

// A drag beyond an end: elastic objects follow at half speed, others stop at the end.
static coord_t elastic_diff(const Obj *o, coord_t diff, bool hor) {
    if (!diff) return 0;
    coord_t s_start, s_end;
    extents(o, hor, &s_start, &s_end);
    // Only movement past the available room is slowed. With 10 px of room and a drag of 30, an
    // elastic object moves 10 + 20 / 2 = 20, and any other stops at 10.
    const coord_t room = diff > 0 ? s_start : s_end;
    const coord_t mag = std::abs(diff), sign = diff > 0 ? 1 : -1;
    if (o->has_flag(LV_OBJ_FLAG_SCROLL_ELASTIC)) {
        if (room <= 0) return diff / 2;
        if (mag > room) return sign * (room + (mag - room) / 2);
        return diff;
    }
    if (room <= 0) return 0;
    return sign * std::min(mag, room);
}

static void scroll_handler() {
    Indev &d = cur();
    if (!d.scroll_obj) {
        // Movement is summed over the reads until it reaches scroll_limit. The sum only picks the
        // object and axis; the scroll itself starts with the current step, so the content does not
        // jump by the limit.
        d.scroll_sum.x += d.vect.x;
        d.scroll_sum.y += d.vect.y;
        dir_t dir = LV_DIR_NONE;
        Obj *found = find_scroll_obj(&dir);
        if (!found) return;
        d.scroll_obj = found;
        d.scroll_dir = dir;
        // Running scroll animations must go first, or their next frame would pull the content away
        // from the finger.
        anim_del(found, scroll_x_exec);
        anim_del(found, scroll_y_exec);
        obj_add_state(found, LV_STATE_SCROLLED);
        send(found, LV_EVENT_SCROLL_BEGIN);
        if (reset_check() || !d.scroll_obj) return;
    }
    Obj *o = d.scroll_obj;
    // The axis chosen at the start holds for the whole gesture; movement across it is ignored.
    const coord_t dx = d.scroll_dir == LV_DIR_HOR ? elastic_diff(o, d.vect.x, true) : 0;
    const coord_t dy = d.scroll_dir == LV_DIR_VER ? elastic_diff(o, d.vect.y, false) : 0;
    scroll_by_raw(o, dx, dy);
}

// After the release: momentum, then the way back from beyond an end, then SCROLL_END.
static void throw_handler() {
    Indev &d = cur();
    Obj *o = d.scroll_obj;
    if (!o) return;
    const bool hor = d.scroll_dir == LV_DIR_HOR;
    // A reference, so the slowed speed is carried over to the next read.
    coord_t &v = hor ? d.scroll_throw_vect.x : d.scroll_throw_vect.y;
    (hor ? d.scroll_throw_vect.y : d.scroll_throw_vect.x) = 0;
    if (!o->has_flag(LV_OBJ_FLAG_SCROLL_MOMENTUM)) {
        v = 0;
    } else {
        // The speed loses scroll_throw percent per read, and integer division brings it to rest:
        // at 10 percent, 20 goes to 18, then 16, and a speed of 1 becomes 0.
        v = v * (100 - d.scroll_throw) / 100;
        coord_t s_start, s_end;
        extents(o, hor, &s_start, &s_end);
        const bool beyond = s_start < 0 || s_end < 0;
        if (o->has_flag(LV_OBJ_FLAG_SCROLL_ELASTIC) && beyond) v /= 2; // brakes hard once past an end
        const coord_t moved = elastic_diff(o, v, hor);
        // An object without elasticity that could not move the full step has reached its end,
        // which finishes the throw.
        if (!o->has_flag(LV_OBJ_FLAG_SCROLL_ELASTIC) && moved != v) v = 0;
        scroll_by_raw(o, hor ? moved : 0, hor ? 0 : moved);
        // The SCROLL handler may have deleted the object or reset this pointer.
        if (!obj_registry_contains(o) || d.scroll_obj != o) return;
    }
    if (v != 0) return;
    // Finished. An elastic object left beyond an end animates back; its SCROLL_END comes at the end.
    d.scroll_obj = nullptr;
    // The pointer lets go before any animation starts, because scroll_anim_ready leaves an object
    // alone while a pointer still has it as scroll_obj.
    d.scroll_dir = LV_DIR_NONE;
    coord_t s_start, s_end;
    extents(o, hor, &s_start, &s_end);
    const coord_t cur = hor ? o->in().scroll_x : o->in().scroll_y;
    // Being past the start leads back to offset 0, being past the end to the last valid offset: at
    // 150 with s_end -30 the target is 120.
    coord_t target = cur;
    if (s_start < 0)
        target = 0;
    else if (s_end < 0)
        target = std::max<coord_t>(0, cur + s_end);
    if (target != cur) {
        start_scroll_anim(o, hor, cur, target);
        return;
    }
    end_scroll(o, true, &d);
}

// ---------------------------------------------------------------- pointer processing

static void click_focus() {
    Indev &d = cur();
    Obj *o = d.act_obj;
    if (!o || !o->has_flag(LV_OBJ_FLAG_CLICK_FOCUSABLE) || g_last_pressed == o) return;
    Obj *old = g_last_pressed;
    // Recorded before the events go out, so a handler that looks or presses again already meets
    // the new object.
    g_last_pressed = o;
    if (old) {
        send(old, LV_EVENT_DEFOCUSED);
        if (reset_check()) return;
    }
    if (d.act_obj) send(d.act_obj, LV_EVENT_FOCUSED);
}

// The pointer (other than self) that presses obj, or drags a container around it.
static Indev *claimed_by_another(const Indev &self, const Obj *obj) {
    for (Indev &p : g_pointers) {
        // A pointer without a pressed object claims nothing, so a container that is only gliding
        // can be pressed by another finger.
        if (&p == &self || !p.act_obj) continue;
        if (p.act_obj == obj || (p.scroll_obj && in_subtree(p.scroll_obj, obj))) return &p;
    }
    return nullptr;
}

// A finger landing in a container that another pointer has thrown stops it, as its own press would.
static void stop_throws_under(const Indev &self, const Obj *obj) {
    for (Indev &p : g_pointers) {
        if (&p == &self || p.act_obj || !p.scroll_obj || !in_subtree(p.scroll_obj, obj)) continue;
        as_pointer(p, [&p] {
            // Prepared like a fresh read of that pointer. With zero speed throw_handler finishes
            // in this one call, either ending the scroll or starting the way back from beyond an
            // end.
            p.reset_query = false;
            p.scroll_throw_vect = {};
            throw_handler();
        });
    }
}

static void proc_press() {
    Indev &d = cur();
    if (d.wait_until_release) return;
    // Held in a QPointer because handlers called further down may delete the object.
    QPointer<Obj> obj = d.act_obj;
    bool searched = false;
    if (!obj) {
        // With nothing pressed the search runs on every read, so a finger that comes down on empty
        // space and slides onto an object presses it. A pressed object without PRESS_LOCK is
        // searched again too, until a scroll starts.
        obj = search_layers(d.act_point);
        searched = true;
    } else if (!d.scroll_obj && !obj->has_flag(LV_OBJ_FLAG_PRESS_LOCK)) {
        obj = search_layers(d.act_point);
        searched = true;
    }
    // What another pointer holds is left alone: this pointer lets go of its own object and sits out
    // until it is released.
    if (searched && obj && claimed_by_another(d, obj)) {
        if (Obj *old = d.act_obj) {
            send(old, LV_EVENT_PRESS_LOST);
            if (reset_check()) return;
        }
        d.act_obj = nullptr;
        d.wait_until_release = true;
        return;
    }
    // A new press stops the momentum of the previous gesture.
    if (searched && d.scroll_obj && !d.act_obj) {
        // A scroll object without a pressed object means a throw is still running on this pointer;
        // zero speed makes throw_handler finish it now.
        d.scroll_throw_vect = {};
        throw_handler();
        if (reset_check()) return;
    }
    if (searched && obj && !d.act_obj) {
        stop_throws_under(d, obj);
        // Stopping other throws runs handlers too, and obj reads as null if one of them deleted
        // it.
        if (reset_check() || !obj) return;
    }
    if (obj != d.act_obj) {
        // Makes the first movement zero; otherwise the distance from the previous gesture's last
        // point would count as a drag.
        d.last_point = d.act_point;
        if (d.act_obj) {
            Obj *old = d.act_obj;
            send(old, LV_EVENT_PRESS_LOST);
            if (reset_check()) return;
        }
        d.act_obj = obj;
        d.last_obj = obj;
        if (obj) {
            d.pr_timestamp = tick_get();
            d.long_pr_sent = false;
            d.scroll_sum = {};
            d.scroll_dir = LV_DIR_NONE;
            d.vect = {};
            send(obj, LV_EVENT_PRESSED);
            if (reset_check() || d.wait_until_release) return;
            click_focus();
            if (reset_check()) return;
        }
    }
    d.vect = {d.act_point.x - d.last_point.x, d.act_point.y - d.last_point.y};
    // A running average in which recent steps weigh most: a steady 10 per read builds up as 5, 7,
    // 8, 9. Holding still halves it on each read, so a finger that rests before lifting throws
    // little or nothing.
    d.scroll_throw_vect = {(d.scroll_throw_vect.x + d.vect.x) / 2, (d.scroll_throw_vect.y + d.vect.y) / 2};
    if (!d.act_obj) return;
    send(d.act_obj, LV_EVENT_PRESSING);
    if (reset_check() || d.wait_until_release || !d.act_obj) return;
    scroll_handler();
    if (reset_check() || !d.act_obj) return;
    // Long presses are only reported while nothing scrolls. The repeat branch is an else, so the
    // first repeat comes at least one repeat period after LONG_PRESSED.
    if (!d.scroll_obj && !d.long_pr_sent && tick_elaps(d.pr_timestamp) > d.long_press_time) {
        d.long_pr_sent = true;
        d.longpr_rep_timestamp = tick_get();
        send(d.act_obj, LV_EVENT_LONG_PRESSED);
        if (reset_check() || !d.act_obj) return;
    } else if (!d.scroll_obj && d.long_pr_sent &&
               tick_elaps(d.longpr_rep_timestamp) > d.long_press_repeat_time) {
        d.longpr_rep_timestamp = tick_get();
        send(d.act_obj, LV_EVENT_LONG_PRESSED_REPEAT);
    }
}

// Also runs on reads with nothing pressed, where the only work left is the next step of a throw.
static void proc_release() {
    Indev &d = cur();
    if (d.wait_until_release) {
        d.wait_until_release = false;
        d.act_obj = nullptr;
        d.last_obj = nullptr;
        d.pr_timestamp = 0;
        d.longpr_rep_timestamp = 0;
        return;
    }
    if (Obj *obj = d.act_obj) {
        // Taken before RELEASED is sent, so that a gesture which scrolled never ends as a click,
        // even if the handler changes scroll_obj.
        Obj *scroll = d.scroll_obj;
        send(obj, LV_EVENT_RELEASED);
        if (reset_check()) return;
        if (!scroll) {
            // SHORT_CLICKED is left out after a long press, while CLICKED follows in both cases.
            if (!d.long_pr_sent && d.act_obj) {
                send(d.act_obj, LV_EVENT_SHORT_CLICKED);
                if (reset_check()) return;
            }
            if (d.act_obj) {
                send(d.act_obj, LV_EVENT_CLICKED);
                if (reset_check()) return;
            }
        } else if (d.scroll_obj) {
            send(d.scroll_obj, LV_EVENT_SCROLL_THROW_BEGIN);
            if (reset_check()) return;
        }
        // Cleared before the throw starts: a scroll object without a pressed object is how the
        // other functions recognise a throw.
        d.act_obj = nullptr;
        d.pr_timestamp = 0;
        d.longpr_rep_timestamp = 0;
    }
    if (d.scroll_obj) throw_handler();
}

// Takes the gesture away: the pressed object loses the press (no release, no click) and a scroll
// stops where it is (an elastic end still springs back).
static void proc_cancel() {
    Indev &d = cur();
    d.wait_until_release = false;
    if (Obj *obj = d.act_obj) {
        send(obj, LV_EVENT_PRESS_LOST);
        if (reset_check()) return;
    }
    d.act_obj = nullptr;
    d.pr_timestamp = 0;
    d.longpr_rep_timestamp = 0;
    d.long_pr_sent = false;
    if (d.scroll_obj) {
        // Zero speed lets throw_handler finish at once instead of gliding on.
        d.scroll_throw_vect = {};
        throw_handler();
    }
}

static void read_once(Indev &d, const Indev::Transition &t) {
    as_pointer(d, [&d, &t] {
        d.reset_query = false;
        d.act_point = t.point;
        if (t.cancel)
            proc_cancel();
        else if (t.pressed)
            proc_press();
        else
            proc_release();
        // Kept up to date even when a step returned early, so the next movement is measured from
        // this read.
        d.last_point = d.act_point;
    });
}

namespace {

void queue_press(Indev &d, const Point &p) {
    // The queue keeps a press and release that both arrive between two reads, so a quick tap is
    // not lost; cur_pressed and cur_point hold the newest state beside it.
    d.queue.push_back({true, p});
    d.cur_pressed = true;
    d.cur_point = p;
}
void queue_release(Indev &d, const Point &p) {
    d.queue.push_back({false, p});
    d.cur_pressed = false;
    d.cur_point = p;
}
void set_point(Indev &d, const Point &p) {
    // An unchanged position does not set moved and so causes no read.
    if (p.x == d.cur_point.x && p.y == d.cur_point.y) return;
    d.cur_point = p;
    d.moved = true;
}

// A gesture is on: reads must go on without input (long press, repeat, momentum, the release wait).
bool gesture_on(const Indev &d) {
    return d.cur_pressed || d.act_obj || d.scroll_obj || d.wait_until_release;
}

uint32_t time_left(uint32_t since, uint32_t period, uint32_t now) {
    // Unsigned subtraction stays right when the tick counter wraps: since 0xFFFFFFF0 and now 0x10
    // give 32.
    const uint32_t elapsed = now - since;
    return elapsed >= period ? 0 : period - elapsed;
}

Indev *touch_pointer(int id) {
    for (int i = 1; i < POINTER_COUNT; ++i)
        if (g_pointers[i].touch_id == id) return &g_pointers[i];
    return nullptr;
}

// A free pointer for a new finger: an idle one first, else one still finishing its last gesture
// (a throw; the new press stops it as on a single pointer).
Indev *free_touch_pointer() {
    Indev *finishing = nullptr;
    for (int i = 1; i < POINTER_COUNT; ++i) {
        Indev &d = g_pointers[i];
        // A touch_id of -1 marks a pointer no finger owns, though it may still have a queue or a
        // throw to finish.
        if (d.touch_id >= 0) continue;
        if (d.queue.empty() && !gesture_on(d)) return &d;
        if (!finishing) finishing = &d;
    }
    return finishing;
}

void read_pointer(Indev &d, uint32_t now) {
    // Queued transitions are read at once, moves at most once per read_period, and a gesture
    // without input once per read_period as well.
    const bool input = !d.queue.empty() || (d.moved && time_left(d.last_move_read, d.read_period, now) == 0);
    if (!input && !(gesture_on(d) && time_left(d.last_read, d.read_period, now) == 0)) return;
    d.last_read = now;
    if (input) {
        d.last_move_read = now;
        d.moved = false;
    }
    while (!d.queue.empty()) {
        // Copied and removed before it is handled, so a handler that adds to or clears the queue
        // does not disturb this entry.
        const Indev::Transition t = d.queue.front();
        d.queue.pop_front();
        read_once(d, t);
    }
    // One more read with the newest state follows the queue, which brings in moves made after the
    // last press.
    read_once(d, {d.cur_pressed, d.cur_point});
}

} // namespace

void indev_queue_press(const Point &p) {
    queue_press(mouse(), p);
}
void indev_queue_release(const Point &p) {
    queue_release(mouse(), p);
}
void indev_set_point(const Point &p) {
    set_point(mouse(), p);
}
void indev_queue_key(uint32_t key) {
    mouse().keys.push_back(key);
}

void indev_touch_press(int id, const Point &p) {
    // Negative ids are refused because -1 stands for a free pointer and would match one.
    if (id < 0) return;
    Indev *d = touch_pointer(id);
    if (!d) d = free_touch_pointer();
    if (!d) return; // more fingers than pointers
    d->touch_id = id;
    queue_press(*d, p);
}

void indev_touch_move(int id, const Point &p) {
    if (Indev *d = id >= 0 ? touch_pointer(id) : nullptr) set_point(*d, p);
}

void indev_touch_release(int id, const Point &p) {
    Indev *d = id >= 0 ? touch_pointer(id) : nullptr;
    if (!d) return;
    queue_release(*d, p);
    // The finger's id is freed at once, although its release is still waiting in the queue;
    // free_touch_pointer therefore prefers other pointers until it has been read.
    d->touch_id = -1;
}

void indev_touch_cancel() {
    for (int i = 1; i < POINTER_COUNT; ++i) {
        Indev &d = g_pointers[i];
        if (d.touch_id < 0) continue;
        Indev::Transition t{false, d.cur_point};
        // Queued like a release but marked, so that read_once runs proc_cancel and no click
        // results. The mouse is not affected.
        t.cancel = true;
        d.queue.push_back(t);
        d.cur_pressed = false;
        d.moved = false;
        d.touch_id = -1;
    }
}

void indev_read_task() {
    Indev &keys = mouse();
    while (!keys.keys.empty()) {
        // Keys are kept on the mouse entry and go to the default group before any pointer is read;
        // without a focused object there they are dropped.
        const uint32_t k = keys.keys.front();
        keys.keys.pop_front();
        group_send_data(g_default_group, k);
    }
    const uint32_t now = tick_get();
    for (Indev &d : g_pointers)
        read_pointer(d, now);
}

// Mirrors the conditions in read_pointer, so the two must change together. With a read_period of
// 10 and a move last read 4 ms ago, the wait is at most 6.
uint32_t indev_next_read_ms(uint32_t limit) {
    if (!mouse().keys.empty()) return 0;
    const uint32_t now = tick_get();
    uint32_t wait = limit;
    for (const Indev &d : g_pointers) {
        if (!d.queue.empty()) return 0;
        if (d.moved) wait = std::min(wait, time_left(d.last_move_read, d.read_period, now));
        if (gesture_on(d)) wait = std::min(wait, time_left(d.last_read, d.read_period, now));
    }
    return wait;
}

void indev_clear() {
    // Supplies the default read_period. Everything else below is cleared directly, and no object
    // gets an event.
    const Indev fresh;
    for (Indev &d : g_pointers) {
        d.queue.clear();
        d.keys.clear();
        d.act_obj = d.last_obj = d.scroll_obj = nullptr;
        d.act_point = d.last_point = d.vect = d.scroll_sum = d.scroll_throw_vect = {};
        d.scroll_dir = LV_DIR_NONE;
        d.long_pr_sent = d.wait_until_release = d.reset_query = false;
        d.cur_pressed = false;
        d.cur_point = {};
        d.moved = false;
        d.last_read = d.last_move_read = tick_get();
        d.read_period = fresh.read_period;
        d.touch_id = -1;
    }
    g_last_pressed = nullptr;
    g_act = nullptr;
}

// ---------------------------------------------------------------- group

Group *group_create() {
    Group *g = new Group;
    g_groups.push_back(g);
    return g;
}

void group_del(Group *group) {
    if (!group) return;
    // The default must not keep pointing at the deleted group, since indev_read_task sends keys to
    // it.
    if (g_default_group == group) g_default_group = nullptr;
    g_groups.erase(std::remove(g_groups.begin(), g_groups.end(), group), g_groups.end());
    delete group;
}

Group *group_get_default() {
    return g_default_group;
}
void group_set_default(Group *group) {
    g_default_group = group;
}

void group_add_obj(Group *group, Obj *obj) {
    if (!group || !obj) return;
    // Taking the object out of its old group first keeps it in one group at a time and prevents
    // duplicates.
    group_remove_obj(obj);
    group->objs.emplace_back(obj);
    // The first object of a group becomes its focus without a FOCUSED event.
    if (!group->focused) group->focused = obj;
}

void group_remove_obj_internal(Obj *obj) {
    for (Group *g : g_groups) {
        // Entries whose object has already been deleted read as null and are swept out along the
        // way.
        g->objs.erase(std::remove_if(g->objs.begin(), g->objs.end(),
                                     [obj](const QPointer<Obj> &p) { return !p || p == obj; }),
                      g->objs.end());
        // Focus falls back to the first remaining object, again without events.
        if (g->focused == obj) g->focused = g->objs.empty() ? nullptr : g->objs.front().data();
    }
}

void group_remove_obj(Obj *obj) {
    group_remove_obj_internal(obj);
}

void group_remove_all_objs(Group *group) {
    if (!group) return;
    group->objs.clear();
    group->focused = nullptr;
}

void group_focus_obj(Obj *obj) {
    for (Group *g : g_groups) {
        for (const auto &p : g->objs) {
            if (p != obj) continue;
            if (g->focused == obj) return;
            QPointer<Obj> old = g->focused;
            // Focus moves before either event is sent, so handlers see the new state. The
            // DEFOCUSED handler may delete obj, hence the registry check, and the return that
            // follows avoids walking on through lists a handler may have changed.
            g->focused = obj;
            if (old) event_send(old, LV_EVENT_DEFOCUSED);
            if (obj_registry_contains(obj)) event_send(obj, LV_EVENT_FOCUSED);
            return;
        }
    }
}

Obj *group_get_focused(const Group *group) {
    return group ? group->focused.data() : nullptr;
}
void group_set_editing(Group *group, bool edit) {
    if (group) group->editing = edit;
}
bool group_get_editing(const Group *group) {
    return group && group->editing;
}

Res group_send_data(Group *group, uint32_t key) {
    Obj *o = group_get_focused(group);
    if (!o) return Res::Ok;
    // The handler gets the address of this local copy, so it must read the key during the event
    // and not keep the pointer.
    return event_send(o, LV_EVENT_KEY, &key);
}

// ---------------------------------------------------------------- the handler

void timer_handler() {
    static bool running = false;
    // A handler that calls timer_handler again gets an immediate return instead of a nested pass.
    if (running) return;
    running = true;
    update_layout(); // input is hit-tested against current geometry
    indev_read_task();
    sched_handler();
    anim_timer_handler();
    // Input, timers and animations may have changed the layout, so it is brought up to date once
    // more before the pass ends.
    update_layout();
    running = false;
}

uint32_t timer_handler_next_due_ms(uint32_t limit) {
    // Each stage receives the wait found so far as its limit.
    uint32_t wait = indev_next_read_ms(limit);
    wait = anim_next_step_ms(wait);
    return sched_next_due_ms(wait);
}

} // namespace lvq
