/*
 * Runs the life of an object: creation, child order, event dispatch, flags, states and deletion.
 * Each Obj is a QWidget that enters a global registry in its constructor and leaves it in its
 * destructor, so a pointer can be checked without reading through it. An event goes to the class
 * handler, then to the callbacks, then perhaps to the parent, and any of these may delete the
 * object. Deletion therefore sends DELETE events down the tree first and frees widgets afterwards,
 * or waits if a paint is running. Changes to tree, flags or states mark the layout dirty instead
 * of computing geometry here.
 */
#include "widgets/lvq/obj_p.h"

#include "platform/sched.h"
#include "widgets/lvq/anim.h"
#include "widgets/lvq/indev.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QPaintEvent>

#include <algorithm>
#include <functional>
#include <unordered_set>

namespace lvq {

namespace {

// Holds the address of every live object. A lookup compares addresses only, so it also works for a
// pointer whose object is gone.
std::unordered_set<const Obj *> g_registry;
// One buffer shared by all callers of obj_registry_snapshot: the next call overwrites what an
// earlier reference shows.
std::vector<Obj *> g_registry_snapshot;
// The next id to hand out. Registered ids start at LV_EVENT_LAST, so they don't collide with the
// built-in codes below it.
event_code_t g_last_event_id = LV_EVENT_LAST;

constexpr obj_flag_t DEFAULT_FLAGS =
    LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_CLICK_FOCUSABLE | LV_OBJ_FLAG_PRESS_LOCK | LV_OBJ_FLAG_SCROLLABLE |
    LV_OBJ_FLAG_SCROLL_ELASTIC | LV_OBJ_FLAG_SCROLL_MOMENTUM | LV_OBJ_FLAG_SCROLL_CHAIN |
    LV_OBJ_FLAG_SCROLL_ON_FOCUS | LV_OBJ_FLAG_SCROLL_WITH_ARROW | LV_OBJ_FLAG_SNAPPABLE |
    LV_OBJ_FLAG_GESTURE_BUBBLE;

void async_del_cb(void *data) {
    Obj *o = static_cast<Obj *>(data);
    if (obj_registry_contains(o)) obj_del(o);
}

// Drops the entries that were blanked during a dispatch. Call it only at dispatch depth 0, since
// erasing shifts the indexes a running loop relies on.
void compact_events(Obj::Internal &in) {
    in.events.erase(std::remove_if(in.events.begin(), in.events.end(), [](const auto &d) { return !d->cb; }),
                    in.events.end());
    in.events_need_compact = false;
}

// Above zero while a paintEvent is running; obj_del reads it to postpone deletion.
int g_paint_depth = 0;

} // namespace

// ---------------------------------------------------------------- registry

bool obj_registry_contains(const Obj *obj) {
    return obj && g_registry.count(obj) != 0;
}

const std::vector<Obj *> &obj_registry_snapshot() {
    g_registry_snapshot.clear();
    for (const Obj *o : g_registry)
        g_registry_snapshot.push_back(const_cast<Obj *>(o));
    return g_registry_snapshot;
}

bool obj_is_valid(const Obj *obj) {
    return obj_registry_contains(obj);
}

// A range test, so it depends on the draw codes staying contiguous in the enum, from COVER_CHECK
// to DRAW_PART_END.
bool is_draw_event(event_code_t code) {
    return code >= LV_EVENT_COVER_CHECK && code <= LV_EVENT_DRAW_PART_END;
}

// ---------------------------------------------------------------- construction

Obj::Obj(Obj *parent) : QWidget(parent), parent_(parent), in_(std::make_unique<Internal>()) {
    // Qt's own mouse delivery passes these widgets by, and the focus policy keeps Qt's keyboard
    // focus off them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    flags = DEFAULT_FLAGS;
    g_registry.insert(this);
    if (parent_) parent_->in_->children_dirty = true;
}

// Children must go in this body: QWidget's destructor would delete them only after in_ is
// destroyed, and each child's destructor writes to parent_->in_.
Obj::~Obj() {
    deleting_ = true;
    // Children first, while this object is still whole (their destructors look at their parent).
    while (!children().isEmpty())
        delete children().last();
    g_registry.erase(this);
    anim_del(this, nullptr);
    indev_forget_subtree(this, false);
    group_remove_obj_internal(this);
    // A queued deletion must not outlive the object. A new object could get the same address, and
    // the registry check in async_del_cb could not tell the two apart.
    sched_async_call_cancel(async_del_cb, this);
    // The shadow is a sibling under the same parent widget, not a child, so the loop above doesn't
    // delete it.
    if (in_->shadow) delete in_->shadow.data();
    if (parent_) {
        parent_->in_->children_dirty = true;
        obj_mark_layout_as_dirty(parent_);
    }
    layout_forget(this);
}

void Obj::set_default_size(coord_t w, coord_t h) {
    in_->width_def = w;
    in_->height_def = h;
}

// An object without a parent is styled as a screen, any other as a card; both get the same
// scrollbar styles.
void Obj::theme_apply() {
    if (!parent_) {
        obj_add_style(this, theme::scr(), LV_PART_MAIN);
        obj_add_style(this, theme::scrollbar(), LV_PART_SCROLLBAR);
        obj_add_style(this, theme::scrollbar_scrolled(), LV_PART_SCROLLBAR | LV_STATE_SCROLLED);
        return;
    }
    obj_add_style(this, theme::card(), LV_PART_MAIN);
    obj_add_style(this, theme::scrollbar(), LV_PART_SCROLLBAR);
    obj_add_style(this, theme::scrollbar_scrolled(), LV_PART_SCROLLBAR | LV_STATE_SCROLLED);
}

Point Obj::self_size(coord_t) const {
    return {0, 0};
}

bool Obj::hit_test(const Point &p) const {
    Area a = coords_;
    area_increase(&a, ext_click_area, ext_click_area);
    return a.contains(p.x, p.y);
}

void obj_init_done(Obj *obj) {
    if (!obj->parentWidget()) { // a detached screen: never a window of its own
        obj_mark_layout_as_dirty(obj);
        return;
    }
    // Qt leaves a child hidden when it is created under an already visible parent, so show() has
    // to be explicit.
    if (obj->has_flag(LV_OBJ_FLAG_HIDDEN))
        obj->hide();
    else
        obj->show();
    obj_mark_layout_as_dirty(obj);
}

// Returns a cached list in Qt's child order, which is also the stacking order, bottom first.
// Children that are not Obj are left out. The reference points at the cache, which a later call
// may rebuild, so copy the list before doing anything that can add, delete or reorder children.
const std::vector<Obj *> &Obj::obj_children() const {
    if (in_->children_dirty) {
        in_->children.clear();
        for (QObject *c : children())
            if (Obj *o = dynamic_cast<Obj *>(c)) in_->children.push_back(o);
        in_->children_dirty = false;
    }
    return in_->children;
}

bool Obj::event(QEvent *e) {
    switch (e->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
        in_->children_dirty = true;
        break;
    // Qt sends this to the widget that moved, while the stale order is in the parent's cache.
    case QEvent::ZOrderChange:
        if (parent_) parent_->in_->children_dirty = true;
        break;
    // Arrives inside setParent(), so parent_ already names the new parent when that call returns.
    case QEvent::ParentChange:
        parent_ = dynamic_cast<Obj *>(parentWidget());
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

void Obj::paintEvent(QPaintEvent *event) {
    QPainter p(this);
    ++g_paint_depth;
    const coord_t ext = in_->ext;
    // The object's origin lies ext pixels inside the widget. With ext 4, a dirty rectangle
    // starting at (0, 0) is passed on as starting at (-4, -4).
    if (ext) p.translate(ext, ext);
    obj_paint(this, p, event->rect().translated(-ext, -ext), true, !in_->post);
    --g_paint_depth;
}

// ---------------------------------------------------------------- events

uint32_t event_get_key(const Event *e) {
    // The parameter is untyped, so this getter and the two below are valid only for events sent
    // with a matching pointer. A null parameter reads as key 0.
    const uint32_t *k = static_cast<const uint32_t *>(e->param);
    return k ? *k : 0;
}
const Area *event_get_old_area(const Event *e) {
    return static_cast<const Area *>(e->param);
}
DrawCtx *event_get_draw_ctx(const Event *e) {
    return static_cast<DrawCtx *>(e->param);
}

// The returned handle stays valid until the callback is removed or the object dies: entries are
// held by unique_ptr, so growth of the vector doesn't move them.
EventDsc *obj_add_event_cb(Obj *obj, event_cb_t cb, event_code_t filter, void *user_data) {
    if (!obj || !cb) return nullptr;
    auto d = std::make_unique<EventDsc>();
    d->cb = cb;
    d->filter = filter;
    d->user_data = user_data;
    EventDsc *h = d.get();
    obj->in().events.push_back(std::move(d));
    return h;
}

// Removes the first live entry that matches, in order of registration. A callback added twice
// therefore needs two removals.
static bool remove_dsc_if(Obj *obj, const std::function<bool(const EventDsc &)> &pred) {
    if (!obj) return false;
    auto &in = obj->in();
    for (size_t i = 0; i < in.events.size(); ++i) {
        EventDsc &d = *in.events[i];
        if (!d.cb || !pred(d)) continue;
        // A dispatch is walking this vector by index, perhaps inside the very entry being removed.
        // Blanking cb keeps positions and memory intact; event_send_core compacts the list later.
        if (in.dispatch_depth > 0) {
            d.cb = nullptr;
            in.events_need_compact = true;
        } else {
            in.events.erase(in.events.begin() + static_cast<long>(i));
        }
        return true;
    }
    return false;
}

bool obj_remove_event_dsc(Obj *obj, EventDsc *dsc) {
    // Compares addresses and doesn't read through dsc, so a handle that was already removed simply
    // finds no match.
    return dsc && remove_dsc_if(obj, [dsc](const EventDsc &d) { return &d == dsc; });
}
bool obj_remove_event_cb(Obj *obj, event_cb_t cb) {
    return remove_dsc_if(obj, [cb](const EventDsc &d) { return d.cb == cb; });
}
bool obj_remove_event_cb_with_user_data(Obj *obj, event_cb_t cb, const void *user_data) {
    return remove_dsc_if(
        obj, [cb, user_data](const EventDsc &d) { return d.cb == cb && d.user_data == user_data; });
}
void *event_dsc_get_user_data(const EventDsc *dsc) {
    return dsc ? dsc->user_data : nullptr;
}

event_code_t event_register_id() {
    return g_last_event_id++;
}

// Delivers to one object, then calls itself for the parent if the event bubbles. The same Event
// travels up: target stays, while current_target and user_data are set anew at each level. Inv
// means that a class handler returned it or that the object was deleted, so the caller must not
// touch the object without checking.
static Res event_send_core(Obj *obj, Event &e) {
    QPointer<Obj> guard(obj);
    e.current_target = obj;
    e.user_data = nullptr;
    if (obj->class_event(e) == Res::Inv || !guard) return Res::Inv;
    Obj::Internal &in = obj->in();
    ++in.dispatch_depth;
    // The size is read again each round, so a callback added during the dispatch also runs for
    // this event if its filter matches.
    for (size_t i = 0; i < in.events.size(); ++i) {
        EventDsc *d = in.events[i].get();
        if (!d->cb || (d->filter != LV_EVENT_ALL && d->filter != e.code)) continue;
        e.user_data = d->user_data;
        d->cb(&e);
        // The dispatch counter went away with the object, so there is nothing to decrement.
        if (!guard) return Res::Inv;
    }
    // A callback may send further events to the same object; only the outermost dispatch may
    // compact.
    if (--in.dispatch_depth == 0 && in.events_need_compact) compact_events(in);
    if (obj->has_flag(LV_OBJ_FLAG_EVENT_BUBBLE) && !e.stop_bubbling && !is_draw_event(e.code) &&
        obj->parent_obj())
        return event_send_core(obj->parent_obj(), e);
    return Res::Ok;
}

Res event_send(Obj *obj, event_code_t code, void *param) {
    if (!obj_registry_contains(obj)) return Res::Inv;
    Event e;
    e.code = code;
    e.target = obj;
    e.param = param;
    return event_send_core(obj, e);
}

// The plain object's class handler: pressed state, the checkable toggle, focus state.
Res Obj::class_event(Event &e) {
    switch (e.code) {
    case LV_EVENT_PRESSED:
        obj_add_state(this, LV_STATE_PRESSED);
        break;
    case LV_EVENT_RELEASED: {
        obj_clear_state(this, LV_STATE_PRESSED);
        // A release that ends a scroll gesture is no click, and toggles nothing.
        const bool scrolled = indev_get_scroll_obj(static_cast<const Indev *>(e.param)) != nullptr;
        if (!scrolled && has_flag(LV_OBJ_FLAG_CHECKABLE)) {
            if (has_state(LV_STATE_CHECKED))
                obj_clear_state(this, LV_STATE_CHECKED);
            else
                obj_add_state(this, LV_STATE_CHECKED);
            // A VALUE_CHANGED callback may delete this object, so Inv is passed on at once and
            // event_send_core stops too.
            if (event_send(this, LV_EVENT_VALUE_CHANGED) == Res::Inv) return Res::Inv;
        }
        break;
    }
    case LV_EVENT_PRESS_LOST:
        obj_clear_state(this, LV_STATE_PRESSED);
        break;
    case LV_EVENT_FOCUSED:
        obj_add_state(this, LV_STATE_FOCUSED);
        break;
    case LV_EVENT_DEFOCUSED:
        obj_clear_state(this, LV_STATE_FOCUSED | LV_STATE_FOCUS_KEY | LV_STATE_EDITED);
        break;
    case LV_EVENT_DRAW_MAIN:
        obj_draw_main_base(this, event_get_draw_ctx(&e));
        break;
    case LV_EVENT_DRAW_POST:
        obj_draw_post_base(this, event_get_draw_ctx(&e));
        break;
    default:
        break;
    }
    return Res::Ok;
}

// ---------------------------------------------------------------- deletion

static void send_delete_tree(Obj *o) {
    // Sends DELETE to the parent before its children. Handlers may delete or add children, so the
    // loop walks a copy of guarded pointers.
    QPointer<Obj> guard(o);
    if (event_send(o, LV_EVENT_DELETE) == Res::Inv || !guard) return;
    std::vector<QPointer<Obj>> kids;
    for (Obj *c : o->obj_children())
        kids.emplace_back(c);
    for (auto &k : kids) {
        if (!k || k->is_deleting()) continue;
        // Marked before its event goes out, so an obj_del on this child from a handler returns
        // early instead of deleting it midway.
        ObjAccess::mark_deleting(k);
        send_delete_tree(k);
    }
}

void obj_del(Obj *obj) {
    if (!obj_registry_contains(obj) || obj->deleting_) return;
    if (g_paint_depth > 0) { // never delete widgets while Qt paints
        obj_del_async(obj);
        return;
    }
    // Set before the events, so a DELETE handler that calls obj_del on the same object does
    // nothing.
    obj->deleting_ = true;
    QPointer<Obj> guard(obj);
    send_delete_tree(obj);
    if (!guard) return;
    anim_del_subtree(obj);
    indev_forget_subtree(obj);
    delete obj;
}

void obj_del_async(Obj *obj) {
    if (obj_registry_contains(obj)) {
        // Cancelling first leaves at most one pending call per object, however often this is
        // requested.
        sched_async_call_cancel(async_del_cb, obj);
        sched_async_call(async_del_cb, obj);
    }
}

void obj_clean(Obj *obj) {
    if (!obj_registry_contains(obj)) return;
    // Deleting one child may take others with it through handlers, hence the copy of guarded
    // pointers.
    std::vector<QPointer<Obj>> kids;
    for (Obj *c : obj->obj_children())
        kids.emplace_back(c);
    for (auto &k : kids)
        if (k) obj_del(k);
}

void obj_clean_async(Obj *obj) {
    if (!obj_registry_contains(obj)) return;
    for (Obj *c : std::vector<Obj *>(obj->obj_children())) {
        // The children vanish from view now but stay in the child list until the scheduled call
        // deletes them.
        obj_add_flag(c, LV_OBJ_FLAG_HIDDEN);
        obj_del_async(c);
    }
}

// ---------------------------------------------------------------- tree

Obj *obj_get_parent(const Obj *obj) {
    return obj ? obj->parent_obj() : nullptr;
}

Obj *obj_get_screen(const Obj *obj) {
    return obj_root(obj);
}

Obj *obj_get_child(const Obj *obj, int32_t id) {
    if (!obj) return nullptr;
    const auto &kids = obj->obj_children();
    const int32_t n = static_cast<int32_t>(kids.size());
    // Negative ids count from the end: with 3 children, -1 becomes 2, the last one, while -4
    // becomes -1 and yields null.
    if (id < 0) id += n;
    return id >= 0 && id < n ? kids[static_cast<size_t>(id)] : nullptr;
}

uint32_t obj_get_child_cnt(const Obj *obj) {
    return obj ? static_cast<uint32_t>(obj->obj_children().size()) : 0;
}

int32_t obj_get_index(const Obj *obj) {
    Obj *p = obj_get_parent(obj);
    if (!p) return -1;
    const auto &kids = p->obj_children();
    auto it = std::find(kids.begin(), kids.end(), obj);
    return it == kids.end() ? -1 : static_cast<int32_t>(it - kids.begin());
}

static void restack_shadow(Obj *obj) {
    if (obj->in().shadow) {
        // stackUnder() works only between siblings, so the shadow has to follow the object to its
        // parent first.
        if (obj->in().shadow->parentWidget() != obj->parentWidget())
            obj->in().shadow->setParent(obj->parentWidget());
        obj->in().shadow->stackUnder(obj);
    }
}

void obj_set_parent(Obj *obj, Obj *parent) {
    // Besides null and unchanged parents, this refuses to move an object into itself or its own
    // subtree, which would form a cycle.
    if (!obj || !parent || obj->parent_obj() == parent || obj == parent || obj->isAncestorOf(parent)) return;
    Obj *old = obj->parent_obj();
    obj->setParent(parent);
    // Qt hides a widget when its parent changes, so visibility is restored from the HIDDEN flag.
    obj->setVisible(!obj->has_flag(LV_OBJ_FLAG_HIDDEN));
    restack_shadow(obj);
    if (old) {
        old->in().children_dirty = true;
        obj_mark_layout_as_dirty(old);
    }
    parent->in().children_dirty = true;
    obj_mark_layout_as_dirty(parent);
    obj_mark_layout_as_dirty(obj);
}

static void after_reorder(Obj *obj) {
    restack_shadow(obj);
    if (Obj *p = obj->parent_obj()) {
        p->in().children_dirty = true;
        obj_mark_layout_as_dirty(p);
    }
}

void obj_move_foreground(Obj *obj) {
    if (!obj) return;
    obj->raise();
    after_reorder(obj);
}

void obj_move_background(Obj *obj) {
    if (!obj) return;
    obj->lower();
    after_reorder(obj);
}

// Moves by restacking, since list order is stacking order. In A B C D, moving D to 1 puts it under
// B: A D B C. Moving A to 2 must allow for the gap it leaves, so it goes under the entry at 3: B C
// A D. An index past the end means the top.
void obj_move_to_index(Obj *obj, int32_t index) {
    Obj *p = obj_get_parent(obj);
    if (!p) return;
    const std::vector<Obj *> kids = p->obj_children();
    const int32_t n = static_cast<int32_t>(kids.size());
    if (index < 0) index += n;
    const int32_t cur = obj_get_index(obj);
    if (index < 0 || cur < 0 || index == cur) return;
    if (index >= n - 1) {
        obj->raise();
    } else if (index < cur) {
        obj->stackUnder(kids[static_cast<size_t>(index)]);
    } else {
        obj->stackUnder(kids[static_cast<size_t>(index + 1)]);
    }
    after_reorder(obj);
}

void obj_swap(Obj *a, Obj *b) {
    if (!a || !b || a->parent_obj() != b->parent_obj()) return;
    const int32_t ia = obj_get_index(a), ib = obj_get_index(b);
    // Both indexes were read before the first move. Swapping A and C in A B C D gives B C A D,
    // then C B A D.
    obj_move_to_index(a, ib);
    obj_move_to_index(b, ia);
}

// ---------------------------------------------------------------- flags and states

void obj_add_flag(Obj *obj, obj_flag_t f) {
    if (!obj) return;
    const obj_flag_t before = obj->flags;
    obj->flags |= f;
    // Only the change from shown to hidden acts on the widgets and input; setting the flag again
    // just marks the layout dirty.
    if ((f & LV_OBJ_FLAG_HIDDEN) && !(before & LV_OBJ_FLAG_HIDDEN)) {
        obj->hide();
        if (obj->in().shadow) obj->in().shadow->hide();
        indev_obj_hidden(obj);
    }
    if (f & (LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_FLOATING | LV_OBJ_FLAG_SCROLLABLE))
        obj_mark_layout_as_dirty(obj);
}

void obj_clear_flag(Obj *obj, obj_flag_t f) {
    if (!obj) return;
    const obj_flag_t before = obj->flags;
    obj->flags &= ~f;
    if ((f & LV_OBJ_FLAG_HIDDEN) && (before & LV_OBJ_FLAG_HIDDEN)) {
        obj->show();
        if (obj->in().shadow) obj->in().shadow->show();
    }
    if (f & (LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_FLOATING | LV_OBJ_FLAG_SCROLLABLE))
        obj_mark_layout_as_dirty(obj);
}

// Does any style entry touched by the changed state bits hold a geometry or shadow property?
static bool state_change_affects_layout(const Obj *obj, state_t changed) {
    // Checks which properties an entry holds, not whether their values differ, so it may ask for a
    // layout pass that changes nothing. Entries with no state bits in the low 16 bits of their
    // selector don't match.
    auto touches = [](const Style &s) {
        for (const auto &p : s.props())
            if (style_prop_flags(p.first) & (LVQ_PROP_LAYOUT | LVQ_PROP_EXT_DRAW)) return true;
        return false;
    };
    for (const auto &l : obj->in().local)
        if ((l.selector & changed & 0xFFFF) && touches(l.style)) return true;
    for (const auto &a : obj->in().added)
        if ((a.selector & changed & 0xFFFF) && touches(*a.style)) return true;
    return false;
}

static void set_state(Obj *obj, state_t new_state) {
    // Holds just the bits that differ: going from 0x1 to 0x5 gives 0x4. Zero means no repaint and
    // no layout.
    const state_t changed = obj->state ^ new_state;
    if (!changed) return;
    obj->state = new_state;
    obj->update();
    // The shadow and post widgets are separate from the object, so its own update() doesn't
    // repaint them.
    if (obj->in().shadow) obj->in().shadow->update();
    if (obj->in().post) obj->in().post->update();
    if (state_change_affects_layout(obj, changed)) obj_mark_layout_as_dirty(obj);
}

void obj_add_state(Obj *obj, state_t s) {
    if (obj) set_state(obj, obj->state | s);
}
void obj_clear_state(Obj *obj, state_t s) {
    if (obj) set_state(obj, obj->state & ~s);
}

void obj_set_ext_click_area(Obj *obj, coord_t size) {
    if (obj) obj->ext_click_area = size;
}

void obj_invalidate(const Obj *obj) {
    if (!obj) return;
    Obj *o = const_cast<Obj *>(obj);
    o->update();
    if (o->in().shadow) o->in().shadow->update();
    if (o->in().post) o->in().post->update();
}

// Goes by the HIDDEN flags of the object and its ancestors, not by Qt's visibility, so an object
// on a detached screen can count as visible.
bool obj_is_visible(const Obj *obj) {
    for (const Obj *o = obj; o; o = o->parent_obj())
        if (o->has_flag(LV_OBJ_FLAG_HIDDEN)) return false;
    return obj != nullptr;
}

} // namespace lvq
