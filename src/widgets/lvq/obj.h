#pragma once
// lvq::Obj: one object of the interface. A QWidget that paints itself; geometry, input, scrolling and
// events follow the graphics library's rules, not Qt's (no QLayout, no style sheet, transparent for
// Qt's mouse routing: the Display's input processor decides who gets a press).
#include "widgets/lvq/style.h"
#include "widgets/lvq/types.h"

#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace lvq {

class Obj;
struct DrawCtx;
class Indev;

// ---- events ----
struct Event {
    event_code_t code = 0;
    Obj *target = nullptr;         // the object the event was sent to first
    Obj *current_target = nullptr; // the object whose handlers run now (differs while bubbling)
    void *param = nullptr;
    void *user_data = nullptr;
    bool stop_bubbling = false;
};
using event_cb_t = void (*)(Event *e);
struct EventDsc; // handle of one registered callback

inline event_code_t event_get_code(const Event *e) {
    return e->code;
}
inline Obj *event_get_target(const Event *e) {
    return e->target;
}
inline Obj *event_get_current_target(const Event *e) {
    return e->current_target;
}
inline void *event_get_user_data(const Event *e) {
    return e->user_data;
}
inline void *event_get_param(const Event *e) {
    return e->param;
}
inline void event_stop_bubbling(Event *e) {
    e->stop_bubbling = true;
}
// KEY: the key code. SIZE_CHANGED: the old area. Draw events: the draw context.
uint32_t event_get_key(const Event *e);
const Area *event_get_old_area(const Event *e);
DrawCtx *event_get_draw_ctx(const Event *e);

EventDsc *obj_add_event_cb(Obj *obj, event_cb_t cb, event_code_t filter, void *user_data);
bool obj_remove_event_dsc(Obj *obj, EventDsc *dsc);
// Removes the first callback equal to cb (any user data); true if one was removed.
bool obj_remove_event_cb(Obj *obj, event_cb_t cb);
bool obj_remove_event_cb_with_user_data(Obj *obj, event_cb_t cb, const void *user_data);
void *event_dsc_get_user_data(const EventDsc *dsc);
// Class handler first, then callbacks in registration order, then bubbling; stops on deletion.
Res event_send(Obj *obj, event_code_t code, void *param = nullptr);
bool is_draw_event(event_code_t code);
// A new private event id after the built-in ones.
event_code_t event_register_id();

// ---- the object ----
class Obj : public QWidget {
    Q_OBJECT // so that qobject_cast<Obj *> and findChildren<Obj *> tell objects from plain widgets

        public : explicit Obj(Obj *parent);
    ~Obj() override;
    Obj(const Obj &) = delete;
    Obj &operator=(const Obj &) = delete;

    // Called by create<T>() after construction: adds the theme's styles for this class.
    virtual void theme_apply();
    // The class event handler (lv_obj_class_t.event_cb). Subclasses call Base::class_event first
    // ("pass to the base class") and return if it reports Res::Inv.
    virtual Res class_event(Event &e);
    // Self size for LV_SIZE_CONTENT (text, picture, ...), without padding and border. content_w is the
    // width available for the content when the width is not content-sized, else LV_COORD_MAX.
    virtual Point self_size(coord_t content_w) const;
    // Hit test with ADV_HITTEST: the point is in Display coordinates.
    virtual bool hit_test(const Point &p) const;
    // How far the drawing reaches outside the layout box (the library's extended draw size). The Qt
    // rectangle grows by it; coordinates, layout and hit testing keep the layout box.
    virtual coord_t ext_draw_size() const { return 0; }

    // The library's fields.
    obj_flag_t flags = 0;
    state_t state = LV_STATE_DEFAULT;
    void *user_data = nullptr;
    int32_t tag = 0;
    coord_t ext_click_area = 0;
    dir_t scroll_dir = LV_DIR_ALL;
    uint8_t scrollbar_mode = LV_SCROLLBAR_MODE_AUTO;

    bool has_flag(obj_flag_t f) const { return (flags & f) == f; }
    bool has_flag_any(obj_flag_t f) const { return (flags & f) != 0; }
    bool has_state(state_t s) const { return (state & s) == s; }

    // Geometry in Display coordinates (inclusive). Valid after the layout pass.
    const Area &coords() const { return coords_; }
    Obj *parent_obj() const { return parent_; }
    // Obj children in child order (= z-order and layout order); companions and other widgets skipped.
    const std::vector<Obj *> &obj_children() const;
    bool is_deleting() const { return deleting_; }

    // Style resolution (see style.h).
    StyleValue style_get(style_prop_t prop, part_t part) const;
    template <class T> T style(style_prop_t prop, part_t part = LV_PART_MAIN) const {
        return style_value_as<T>(style_get(prop, part));
    }
#define LVQ_X(name, ID, T, F)                                                                                \
    T get_style_##name(part_t part = LV_PART_MAIN) const {                                                   \
        return style<T>(LV_STYLE_##ID, part);                                                                \
    }
    LVQ_STYLE_PROPS(LVQ_X)
#undef LVQ_X

    // Internals shared by the lvq modules.
    struct Internal;
    Internal &in() {
        return *in_;
    }
    const Internal &in() const {
        return *in_;
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    // Class default size (lv_obj_class_t width_def/height_def): the default of the width and height
    // properties when no style sets them.
    void set_default_size(coord_t w, coord_t h);

private:
    friend Res event_send(Obj *, event_code_t, void *);
    friend void obj_del(Obj *);
    friend class Layout;
    friend struct ObjAccess;

    Obj *parent_ = nullptr;
    Area coords_{};
    bool deleting_ = false;
    std::unique_ptr<Internal> in_;
};

// ---- creation and deletion ----
// lv_obj_create(parent) == create<Obj>(parent): constructs, applies the theme, shows unless hidden.
void obj_init_done(Obj *obj);
template <class T, class... Args> T *create(Obj *parent, Args &&...args) {
    T *o = new T(parent, std::forward<Args>(args)...);
    o->theme_apply();
    obj_init_done(o);
    return o;
}
inline Obj *obj_create(Obj *parent) {
    return create<Obj>(parent);
}
// DELETE to the object and then its subtree (pre-order), drop its animations, make the input
// processor forget it, then delete. Never `delete` an Obj yourself.
void obj_del(Obj *obj);
void obj_del_async(Obj *obj);
void obj_clean(Obj *obj);
// Hides the children now and deletes them on the next pass: for an event handler of one of them.
void obj_clean_async(Obj *obj);
bool obj_is_valid(const Obj *obj);

// ---- tree ----
Obj *obj_get_parent(const Obj *obj);
Obj *obj_get_screen(const Obj *obj);
Obj *obj_get_child(const Obj *obj, int32_t id); // negative: from the end
uint32_t obj_get_child_cnt(const Obj *obj);
int32_t obj_get_index(const Obj *obj);
void obj_set_parent(Obj *obj, Obj *parent);
void obj_move_foreground(Obj *obj);
void obj_move_background(Obj *obj);
void obj_move_to_index(Obj *obj, int32_t index);
void obj_swap(Obj *a, Obj *b);

// ---- flags, states, user data ----
void obj_add_flag(Obj *obj, obj_flag_t f);
void obj_clear_flag(Obj *obj, obj_flag_t f);
inline bool obj_has_flag(const Obj *obj, obj_flag_t f) {
    return obj->has_flag(f);
}
inline bool obj_has_flag_any(const Obj *obj, obj_flag_t f) {
    return obj->has_flag_any(f);
}
void obj_add_state(Obj *obj, state_t s);
void obj_clear_state(Obj *obj, state_t s);
inline state_t obj_get_state(const Obj *obj) {
    return obj->state;
}
inline bool obj_has_state(const Obj *obj, state_t s) {
    return obj->has_state(s);
}
inline void obj_set_user_data(Obj *obj, void *d) {
    obj->user_data = d;
}
inline void *obj_get_user_data(const Obj *obj) {
    return obj->user_data;
}
void obj_set_ext_click_area(Obj *obj, coord_t size);
void obj_invalidate(const Obj *obj);

// ---- geometry (style shorthands and read-back) ----
void obj_set_pos(Obj *obj, coord_t x, coord_t y);
void obj_set_x(Obj *obj, coord_t x);
void obj_set_y(Obj *obj, coord_t y);
void obj_set_size(Obj *obj, coord_t w, coord_t h);
void obj_set_width(Obj *obj, coord_t w);
void obj_set_height(Obj *obj, coord_t h);
void obj_set_align(Obj *obj, align_t align);
void obj_align(Obj *obj, align_t align, coord_t x_ofs, coord_t y_ofs);
void obj_align_to(Obj *obj, const Obj *base, align_t align, coord_t x_ofs, coord_t y_ofs);
inline void obj_center(Obj *obj) {
    obj_align(obj, LV_ALIGN_CENTER, 0, 0);
}
void obj_set_layout(Obj *obj, int32_t layout);
void obj_set_flex_flow(Obj *obj, int32_t flow);
void obj_set_flex_align(Obj *obj, int32_t main_place, int32_t cross_place, int32_t track_place);
void obj_set_flex_grow(Obj *obj, uint8_t grow);
void obj_set_grid_dsc_array(Obj *obj, const coord_t col_dsc[], const coord_t row_dsc[]);
void obj_set_grid_align(Obj *obj, int32_t column_align, int32_t row_align);
void obj_set_grid_cell(Obj *obj, int32_t column_align, int32_t col_pos, int32_t col_span, int32_t row_align,
                       int32_t row_pos, int32_t row_span);

void obj_get_coords(const Obj *obj, Area *out);
coord_t obj_get_x(const Obj *obj); // relative to the parent's content origin (scroll included)
coord_t obj_get_y(const Obj *obj);
coord_t obj_get_x2(const Obj *obj);
coord_t obj_get_y2(const Obj *obj);
coord_t obj_get_width(const Obj *obj);
coord_t obj_get_height(const Obj *obj);
coord_t obj_get_content_width(const Obj *obj);
coord_t obj_get_content_height(const Obj *obj);
void obj_get_content_coords(const Obj *obj, Area *out);
coord_t obj_get_self_width(const Obj *obj);
coord_t obj_get_self_height(const Obj *obj);
bool obj_is_visible(const Obj *obj); // not hidden itself nor by an ancestor

// ---- layout pass ----
void obj_mark_layout_as_dirty(Obj *obj);
void obj_update_layout(const Obj *obj); // lv_obj_update_layout: run the pass on obj's tree now
void update_layout();                   // every dirty tree (run by timer_handler)
bool layout_pending();
// Layout passes run since the program started, and objects laid out by them; for tests and benchmarks.
uint32_t layout_pass_count();
uint32_t layout_obj_count();

// ---- scrolling (engine in indev.cpp / obj_pos.cpp) ----
void obj_set_scroll_dir(Obj *obj, dir_t dir);
void obj_set_scrollbar_mode(Obj *obj, uint8_t mode);
coord_t obj_get_scroll_x(const Obj *obj);
coord_t obj_get_scroll_y(const Obj *obj);
coord_t obj_get_scroll_left(const Obj *obj);
coord_t obj_get_scroll_right(const Obj *obj);
coord_t obj_get_scroll_top(const Obj *obj);
coord_t obj_get_scroll_bottom(const Obj *obj);
void obj_scroll_by(Obj *obj, coord_t dx, coord_t dy, anim_enable_t anim);
void obj_scroll_by_bounded(Obj *obj, coord_t dx, coord_t dy, anim_enable_t anim);
void obj_scroll_to(Obj *obj, coord_t x, coord_t y, anim_enable_t anim);
void obj_scroll_to_x(Obj *obj, coord_t x, anim_enable_t anim);
void obj_scroll_to_y(Obj *obj, coord_t y, anim_enable_t anim);
// Scrolls the parent (only) so that obj lies in its content box.
void obj_scroll_to_view(Obj *obj, anim_enable_t anim);
void obj_scroll_to_view_recursive(Obj *obj, anim_enable_t anim);
bool obj_is_scrolling(const Obj *obj);

// Type check (lv_obj_check_type).
template <class T> bool obj_check_type(const Obj *obj) {
    return dynamic_cast<const T *>(obj) != nullptr;
}

} // namespace lvq
