#pragma once
// Private state of lvq::Obj shared by the lvq modules (not for pages).
#include "widgets/lvq/obj.h"

#include <QPointer>

namespace lvq {

struct EventDsc {
    event_cb_t cb = nullptr;
    event_code_t filter = LV_EVENT_ALL;
    void *user_data = nullptr;
};

struct Obj::Internal {
    // styles
    struct LocalStyle {
        style_selector_t selector;
        Style style;
    };
    struct AddedStyle {
        Style *style;
        style_selector_t selector;
    };
    std::vector<LocalStyle> local;
    std::vector<AddedStyle> added; // in the order added; resolution walks it backwards
    coord_t width_def = LV_DPI_DEF;
    coord_t height_def = LV_DPI_DEF;

    // event callbacks; removal during a dispatch only clears the slot
    std::vector<std::unique_ptr<EventDsc>> events;
    int dispatch_depth = 0;
    bool events_need_compact = false;

    // Obj children cache (rebuilt from QObject::children() when the tree changes)
    std::vector<Obj *> children;
    bool children_dirty = true;

    // layout results: position relative to the parent's top-left corner, and size
    coord_t x = 0, y = 0, w = 0, h = 0;
    bool placed = false;        // geometry was computed at least once
    bool layout_queued = false; // in the list of subtrees the next pass lays out again
    // what the parent gave this object to size against in the last pass (a subtree pass reuses it)
    coord_t avail_w = 0, avail_h = 0;
    bool avail_w_content = false, avail_h_content = false;
    bool size_forced_w = false; // set by flex grow / grid stretch in the current pass
    bool size_forced_h = false;
    coord_t forced_w = 0, forced_h = 0;
    Area old_coords{}; // coords before the current pass (for SIZE_CHANGED)

    // extra margin of the Qt rectangle around the layout box, for drawing outside it (slider knob)
    coord_t ext = 0;

    // scrolling
    coord_t scroll_x = 0, scroll_y = 0;

    // companions (shadow: a sibling below; post: the last child)
    QPointer<QWidget> shadow;
    QPointer<QWidget> post;

    // painting
    int painting = 0;
};

// Access to the private fields of Obj for the lvq modules.
struct ObjAccess {
    static void mark_deleting(Obj *o) { o->deleting_ = true; }
    static void set_coords(Obj *o, const Area &a) { o->coords_ = a; }
};

// All living objects (for obj_is_valid and style change reports).
bool obj_registry_contains(const Obj *obj);
const std::vector<Obj *> &obj_registry_snapshot();

// Roots: objects without an Obj parent (screens, layers, detached objects).
Obj *obj_root(const Obj *obj);
// A deleted object leaves the list of subtrees waiting for a pass.
void layout_forget(Obj *obj);
// Re-positions the children of obj after its scroll offset changed by (dx, dy).
void layout_shift_children(Obj *obj, coord_t dx, coord_t dy);
// Children extents beyond the content box (for scroll limits), computed from current geometry.
void obj_refresh_companions(Obj *obj);
bool obj_needs_post_companion(const Obj *obj);
bool obj_has_shadow(const Obj *obj);

// The scroll engine is moving this object (a drag, a throw or a scroll animation).
bool scroll_engine_owns(const Obj *obj);
void layout_set_resolution(coord_t w, coord_t h);

// Indev and anim hooks used by deletion and hiding.
// notify: a surviving scroll object gets its SCROLL_END (not from destructors)
void indev_forget_subtree(Obj *obj, bool notify = true);
void indev_obj_hidden(Obj *obj);
void anim_del_subtree(Obj *obj);
void group_remove_obj_internal(Obj *obj);

// Painting (draw.cpp)
void obj_paint(Obj *obj, QPainter &painter, const QRect &clip, bool main_part, bool post_part);
void obj_draw_main_base(Obj *obj, DrawCtx *ctx);
void obj_draw_post_base(Obj *obj, DrawCtx *ctx);
QWidget *shadow_companion_create(Obj *obj);
QWidget *post_companion_create(Obj *obj);

} // namespace lvq
