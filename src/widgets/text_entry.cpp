#include "widgets/text_entry.h"

#include "platform/utf8.h"
#include "widgets/lvq/display.h"
#include "widgets/lvq/img.h"
#include "widgets/lvq/style.h"
#include "widgets/lvq/widgets/image.h"
#include "widgets/native_edit.h"
#include "widgets/native_secret_edit.h"

#include <QPointer>
#include <QString>

#include <cstring>

using namespace lvq;

namespace {

constexpr size_t TEXT_BUFFER_SIZE = TEXT_ENTRY_MAX_BYTES + 1;

// What an open editor delivers to. Kept apart from the icon's target, so that a page that moves
// the icon while the editor is open cannot redirect the typed text to another parameter.
struct entry_state {
    bool open = false;
    bool secret = false;
    text_entry_result_cb cb = nullptr;
    QPointer<Obj> target;
    EventDsc *target_dsc = nullptr; // our DELETE handler on the target
    uint16_t id = 0;
    int16_t flags = 0;
    void *user_data = nullptr;
};

struct icon_state {
    edit_icon_cb cb = nullptr;
    QPointer<Obj> target;
    EventDsc *target_dsc = nullptr;
    uint16_t id = 0;
    int16_t flags = 0;
    void *user_data = nullptr;
};

entry_state g_entry;
icon_state g_icon_state;

// The objects belong to one display; a new display (tests make one per case) gets new ones.
QPointer<QWidget> g_display;
QPointer<Obj> g_backdrop;
QPointer<Obj> g_icon;
coord_t g_icon_w = EDIT_ICON_SIZE;
bool g_editor_available = false;

bool flag_set(int16_t flags, int16_t bit) {
    return (static_cast<uint16_t>(flags) & static_cast<uint16_t>(bit)) != 0;
}

bool usable_target(const Obj *target) {
    return target && obj_is_valid(target) && !target->is_deleting();
}

void forget_hook(QPointer<Obj> &target, EventDsc *&dsc) {
    if (target && dsc && !target->is_deleting()) obj_remove_event_dsc(target, dsc);
    target = nullptr;
    dsc = nullptr;
}

void clear_plain_box() {
    if (Display *d = disp_get_default(); d && d->text_box()) d->text_box()->setPlainText(QString());
}

// Hides whatever editor is up, empties it and forgets the result callback and its target.
void close_editor() {
    native_edit_hide();
    clear_plain_box();
    native_secret_edit_hide();
    if (g_backdrop) obj_add_flag(g_backdrop, LV_OBJ_FLAG_HIDDEN);
    forget_hook(g_entry.target, g_entry.target_dsc);
    g_entry = entry_state{};
}

// A DELETE that bubbled up from a child is not the target's own.
bool own_delete(const Event *e) {
    return event_get_target(e) == event_get_current_target(e);
}

void entry_target_deleted(Event *e) {
    if (!own_delete(e)) return;
    // Nothing is left to deliver to: close as a cancel would.
    g_entry.target_dsc = nullptr; // goes with the object
    g_entry.target = nullptr;
    close_editor();
}

void icon_target_deleted(Event *e) {
    if (!own_delete(e)) return;
    g_icon_state.target_dsc = nullptr;
    g_icon_state.target = nullptr;
    // Take the icon out before the target's children go with it.
    if (g_icon) {
        obj_add_flag(g_icon, LV_OBJ_FLAG_HIDDEN);
        if (Obj *scr = scr_act(); scr && g_icon->parent_obj() != scr) obj_set_parent(g_icon, scr);
    }
    g_icon_state = icon_state{};
}

void backdrop_clicked(Event *) {
    if (!g_entry.open) return;
    if (flag_set(g_entry.flags, TEXT_ENTRY_TAP_OUTSIDE_ACCEPTS))
        text_entry_accept();
    else
        text_entry_cancel();
}

void backdrop_deleted(Event *e) {
    if (!own_delete(e)) return;
    // The screen is being emptied: an editor without its backdrop must not stay up.
    g_backdrop = nullptr;
    if (g_entry.open) close_editor();
}

void icon_clicked(Event *) {
    const icon_state s = g_icon_state; // the callback may show or hide the icon
    if (s.cb && usable_target(s.target)) s.cb(s.target, s.id, s.flags, s.user_data);
}

Obj *make_backdrop(Obj *scr) {
    Obj *b = obj_create(scr);
    b->setObjectName(QStringLiteral("text_entry_backdrop"));
    obj_set_style_pad_all(b, 0, LV_PART_MAIN);
    obj_set_style_bg_opa(b, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_set_style_bg_color(b, 0x0000, LV_PART_MAIN);
    obj_set_style_border_width(b, 0, LV_PART_MAIN);
    obj_add_flag(b, LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_HIDDEN);
    obj_set_size(b, LV_PCT(100), LV_PCT(100));
    obj_add_event_cb(b, backdrop_clicked, LV_EVENT_SHORT_CLICKED, nullptr);
    obj_add_event_cb(b, backdrop_deleted, LV_EVENT_DELETE, nullptr);
    return b;
}

Obj *make_icon(Obj *scr) {
    Obj *ic = img_create(scr);
    ic->setObjectName(QStringLiteral("edit_icon"));
    img_set_src(ic, EDIT_ICON_IMAGE);
    coord_t w = 0, h = 0;
    if (!img_decoder_get_info(ImgSrc(EDIT_ICON_IMAGE), &w, &h) || w <= 0 || h <= 0) {
        // No picture: keep a tappable square of the usual size.
        w = EDIT_ICON_SIZE;
        obj_set_size(ic, EDIT_ICON_SIZE, EDIT_ICON_SIZE);
    }
    g_icon_w = w;
    obj_add_flag(ic, LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_HIDDEN);
    obj_set_style_img_recolor(ic, 0xFFFF, LV_PART_MAIN);
    obj_set_style_img_recolor_opa(ic, LV_OPA_COVER, LV_PART_MAIN);
    obj_add_event_cb(ic, icon_clicked, LV_EVENT_SHORT_CLICKED, nullptr);
    return ic;
}

// Makes the backdrop, the icon and the host box for the current display. False without one.
bool ensure_init() {
    Display *d = disp_get_default();
    Obj *scr = scr_act();
    if (!d || !scr) return false;
    if (g_display != d) {
        g_display = d;
        g_entry = entry_state{};
        g_icon_state = icon_state{};
        g_editor_available = native_edit_create();
    }
    native_edit_set_keys(text_entry_accept, text_entry_cancel);
    native_secret_edit_set_keys(text_entry_accept, text_entry_cancel);
    text_entry_install_page_hooks();
    if (!g_backdrop) g_backdrop = make_backdrop(scr);
    if (!g_icon) g_icon = make_icon(scr);
    return true;
}

// rect, or the target's area; false when neither gives a non-empty rectangle.
bool pick_area(const Area *rect, const Obj *target, Area *out) {
    if (rect)
        *out = *rect;
    else if (target)
        obj_get_coords(target, out);
    else
        return false;
    return out->x2 >= out->x1 && out->y2 >= out->y1;
}

} // namespace

void (*ui_edit_icon_hide_fn)() = nullptr;
void (*ui_text_entry_cancel_fn)() = native_edit_hide;

void text_entry_install_page_hooks() {
    ui_edit_icon_hide_fn = edit_icon_hide;
    ui_text_entry_cancel_fn = text_entry_cancel;
}

void text_entry_open(text_entry_result_cb cb, const Area *rect, Obj *target, uint16_t id, int16_t flags,
                     void *user_data, const char *text) {
    if (target && !usable_target(target)) return;
    if (!ensure_init() || !g_editor_available) return;
    Area r;
    if (!pick_area(rect, target, &r)) return;

    obj_clear_flag(g_backdrop, LV_OBJ_FLAG_HIDDEN);
    obj_move_foreground(g_backdrop);

    const bool secret = flag_set(flags, TEXT_ENTRY_SECRET);
    const int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
    if (secret) {
        native_edit_hide();
        clear_plain_box();
        native_secret_edit_show(r.x1, r.y1, w, h, text);
    } else {
        native_secret_edit_hide();
        native_edit_show(r.x1, r.y1, w, h, text);
    }

    if (g_entry.target != target) {
        forget_hook(g_entry.target, g_entry.target_dsc);
        if (target) {
            g_entry.target = target;
            g_entry.target_dsc = obj_add_event_cb(target, entry_target_deleted, LV_EVENT_DELETE, nullptr);
        }
    }
    g_entry.open = true;
    g_entry.secret = secret;
    g_entry.cb = cb;
    g_entry.id = id;
    g_entry.flags = flags;
    g_entry.user_data = user_data;
}

void text_entry_accept() {
    if (!g_entry.open) {
        close_editor();
        return;
    }
    char text[TEXT_BUFFER_SIZE];
    if (g_entry.secret)
        native_secret_edit_take_text(text, sizeof text);
    else
        native_edit_get_text(text, sizeof text);
    text_entry_clean(text);

    // Close first: the callback may open the editor again, and must find it in a clean state.
    const text_entry_result_cb cb = g_entry.cb;
    Obj *target = g_entry.target;
    const uint16_t id = g_entry.id;
    const int16_t flags = g_entry.flags;
    void *user_data = g_entry.user_data;
    close_editor();

    if (cb && usable_target(target) && (text[0] != '\0' || flag_set(flags, TEXT_ENTRY_ALLOW_EMPTY)))
        cb(target, id, static_cast<uint8_t>(flags & 0xFF), user_data, text);
    native_secret_wipe(text, sizeof text);
}

void text_entry_cancel() {
    close_editor();
}

bool text_entry_is_open() {
    return g_entry.open;
}

void edit_icon_show(edit_icon_cb cb, const Area *rect, bool on_screen, Obj *target, uint16_t id,
                    int16_t flags, void *user_data) {
    if (target && !usable_target(target)) return;
    if (!on_screen && !target) return; // nothing to sit on
    if (!ensure_init() || !g_editor_available) return;
    Area r;
    if (!pick_area(rect, target, &r)) return;

    coord_t offset = 0;
    if (on_screen) {
        obj_set_parent(g_icon, scr_act());
    } else {
        obj_set_parent(g_icon, target);
        Area t;
        obj_get_coords(target, &t);
        r.x1 -= t.x1;
        r.x2 -= t.x1;
        r.y1 -= t.y1;
        r.y2 -= t.y1;
        offset = static_cast<coord_t>(-target->get_style_border_width(LV_PART_MAIN) - 1);
    }
    obj_set_pos(g_icon, static_cast<coord_t>(r.x2 - g_icon_w + offset), r.y1);
    obj_clear_flag(g_icon, LV_OBJ_FLAG_HIDDEN);

    if (g_icon_state.target != target) {
        forget_hook(g_icon_state.target, g_icon_state.target_dsc);
        if (target) {
            g_icon_state.target = target;
            g_icon_state.target_dsc = obj_add_event_cb(target, icon_target_deleted, LV_EVENT_DELETE, nullptr);
        }
    }
    g_icon_state.cb = cb;
    g_icon_state.id = id;
    g_icon_state.flags = flags;
    g_icon_state.user_data = user_data;
}

void edit_icon_hide() {
    if (g_icon) obj_add_flag(g_icon, LV_OBJ_FLAG_HIDDEN);
    forget_hook(g_icon_state.target, g_icon_state.target_dsc);
    g_icon_state = icon_state{};
}

Obj *text_entry_backdrop() {
    return ensure_init() ? g_backdrop.data() : nullptr;
}

Obj *edit_icon_obj() {
    return g_icon.data();
}

// ---- cleaning typed text ----

namespace {

bool is_control(uint32_t cp) {
    return (cp < 0x20 && cp != '\n') || (cp >= 0x7F && cp <= 0x9F);
}

} // namespace

size_t text_entry_clean(char *text) {
    if (!text) return 0;
    // Only bytes already read are written over, so the length stays what it was at the start.
    const size_t len = std::strlen(text);
    size_t in = 0, out = 0;
    while (in < len) {
        uint32_t cp = 0;
        const size_t n = utf8_decode(text + in, len - in, &cp);
        if (n == 0) { // drop one byte and look again
            ++in;
            continue;
        }
        if (!is_control(cp))
            for (size_t i = 0; i < n; ++i)
                text[out++] = text[in + i];
        in += n;
    }
    text[out] = '\0';
    return out;
}
