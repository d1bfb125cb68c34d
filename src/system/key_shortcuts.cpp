#include "system/key_shortcuts.h"

#include "model/param.h"
#include "system/help_overlay.h"
#include "system/lock_screen.h"
#include "system/nav_bar.h"
#include "values/value_step.h"
#include "widgets/lvq/widgets/dropdown.h"
#include "widgets/text_entry.h"

#include <QPointer>

#include <vector>

using namespace lvq;

namespace {

// While key_step_many runs, steps land here: the image follows every step (the next one starts
// from it) and the first and last word of each parameter are kept for the one real store.
struct batched_word {
    ParamId id;
    uint16_t before;
    uint16_t after;
};
std::vector<batched_word> *g_batch = nullptr;

void batch_store(ParamId id, uint16_t value) {
    if (!g_batch || id >= PARAM_COUNT) return;
    for (batched_word &b : *g_batch)
        if (b.id == id) {
            b.after = value;
            param_image[id] = value;
            return;
        }
    g_batch->push_back({id, param_image[id], value});
    param_image[id] = value;
}

bool is_descendant(const Obj *o, const Obj *ancestor) {
    for (; o; o = obj_get_parent(o))
        if (o == ancestor) return true;
    return false;
}

// The object a tap at p would reach, searched as the input processor does.
Obj *hit(const Point &p) {
    for (Obj *root : {layer_sys(), layer_top(), scr_act()})
        if (root)
            if (Obj *o = indev_search_obj(root, p)) return o;
    return nullptr;
}

// What a tap's release sends to a button.
void tap(Obj *o) {
    QPointer<Obj> alive(o);
    event_send(o, LV_EVENT_SHORT_CLICKED);
    if (alive) event_send(o, LV_EVENT_CLICKED);
}

bool usable(const Obj *o) {
    return o && obj_is_visible(o) && !obj_has_state(o, LV_STATE_DISABLED);
}

// The last drawn (so topmost) usable cancel button under root.
Obj *topmost_cancel(Obj *root) {
    if (!root || !obj_is_visible(root)) return nullptr;
    for (int32_t i = static_cast<int32_t>(obj_get_child_cnt(root)) - 1; i >= 0; --i)
        if (Obj *found = topmost_cancel(obj_get_child(root, i))) return found;
    return root->objectName().endsWith(QLatin1String(".cancel")) && usable(root) ? root : nullptr;
}

bool close_open_dropdown() {
    Display *d = disp_get_default();
    if (!d) return false;
    // Dropdown has no meta-object of its own: findChildren<Dropdown *> would match every widget.
    for (QWidget *w : d->findChildren<QWidget *>())
        if (auto *dd = dynamic_cast<Dropdown *>(w); dd && dd->is_open()) {
            dd->close();
            return true;
        }
    return false;
}

} // namespace

void key_step_many(uint32_t lv_key, int count) {
    Group *g = group_get_default();
    if (!g || count <= 0) return;
    std::vector<batched_word> batch;
    const value_store_fn real = value_get_store_fn();
    g_batch = &batch;
    value_set_store_fn(batch_store);
    for (int i = 0; i < count; ++i)
        group_send_data(g, lv_key);
    value_set_store_fn(real);
    g_batch = nullptr;
    // The real store sees the change from the first word to the last, as one step would.
    for (const batched_word &b : batch) {
        param_image[b.id] = b.before;
        if (b.after != b.before) real(b.id, b.after);
    }
}

bool key_escape() {
    if (help_overlay_visible()) {
        help_overlay_close();
        return true;
    }
    if (text_entry_is_open()) {
        text_entry_cancel();
        return true;
    }
    if (lock_screen_visible()) {
        // Only the lock dialog's own cancel; the screen of a locked panel has none and stays.
        Obj *cancel = find(disp_get_default(), QStringLiteral("lock_screen.cancel"));
        if (!usable(cancel)) return false;
        tap(cancel);
        return true;
    }
    if (close_open_dropdown()) return true;
    for (Obj *root : {layer_sys(), layer_top(), scr_act()})
        if (Obj *cancel = topmost_cancel(root)) {
            tap(cancel);
            return true;
        }
    return false;
}

bool key_nav_item(int index) {
    if (index < 0 || index >= NAV_ITEM_COUNT) return false;
    Obj *item = find(nav_bar_get(), QStringLiteral("nav_bar.item%1").arg(index));
    if (!usable(item)) return false;
    Area a;
    obj_get_coords(item, &a);
    const Point centre{static_cast<coord_t>((a.x1 + a.x2) / 2), static_cast<coord_t>((a.y1 + a.y2) / 2)};
    if (!is_descendant(hit(centre), item)) return false;
    tap(item);
    return true;
}

bool key_shortcuts_handle(int qt_key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers mods = modifiers & ~Qt::KeypadModifier;
    if (mods == Qt::AltModifier && qt_key >= Qt::Key_1 && qt_key < Qt::Key_1 + NAV_ITEM_COUNT) {
        key_nav_item(qt_key - Qt::Key_1);
        return true;
    }
    if (mods != Qt::NoModifier) return false;
    switch (qt_key) {
    case Qt::Key_PageUp:
        // Up is the direction of Left: the wheel's notch away from the user.
        key_step_many(LV_KEY_LEFT, KEY_PAGE_STEPS);
        return true;
    case Qt::Key_PageDown:
        key_step_many(LV_KEY_RIGHT, KEY_PAGE_STEPS);
        return true;
    case Qt::Key_Escape:
        key_escape();
        return true;
    case Qt::Key_F1:
        help_overlay_toggle();
        return true;
    default:
        return false;
    }
}

void key_shortcuts_install() {
    disp_set_key_hook(key_shortcuts_handle);
}
