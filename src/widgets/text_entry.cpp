/*
 * Lets a page edit one text at a time, in a host text box, a masked host box or an on-screen
 * keyboard, and shows a tappable edit icon. Opening the editor or showing the icon first runs
 * ensure_init, which builds what the display lacks, and then records callback and target in
 * g_entry or g_icon_state. Accepting reads and cleans the text, closes the editor and then calls
 * back; cancelling just closes. A DELETE handler on the target drops the matching state when that
 * object goes.
 */
#include "widgets/text_entry.h"

#include "platform/utf8.h"
#include "widgets/lvq/display.h"
#include "widgets/lvq/img.h"
#include "widgets/lvq/style.h"
#include "widgets/lvq/widgets/image.h"
#include "widgets/native_edit.h"
#include "widgets/native_secret_edit.h"
#include "widgets/pinyin_dict.h"
#include "widgets/text_cut.h"
#include "widgets/ui_toolkit.h"
#include "widgets/lvq/widgets/ime_pinyin.h"
#include "widgets/lvq/widgets/keyboard.h"
#include "widgets/lvq/widgets/textarea.h"

#include <QInputDevice>

#include <QPointer>
#include <QString>

#include <cstring>

using namespace lvq;

namespace {

// One byte more than the longest text, for the terminator.
constexpr size_t TEXT_BUFFER_SIZE = TEXT_ENTRY_MAX_BYTES + 1;

// What an open editor delivers to. Kept apart from the icon's target, so that a page that moves
// the icon while the editor is open cannot redirect the typed text to another parameter.
struct entry_state {
    bool open = false;
    // Tells text_entry_accept which of the two native boxes holds the text.
    bool secret = false;
    text_entry_result_cb cb = nullptr;
    // Becomes null by itself when the object is destroyed.
    QPointer<Obj> target;
    EventDsc *target_dsc = nullptr; // our DELETE handler on the target
    uint16_t id = 0;
    int16_t flags = 0;
    void *user_data = nullptr;
};

// What a tap on the icon calls, and the target it passes on.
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
// Width of the icon as built by make_icon; edit_icon_show subtracts it to line the icon up with
// the right edge.
coord_t g_icon_w = EDIT_ICON_SIZE;
bool g_editor_available = false;
bool g_native_tried = false; // creating the host box is tried once per display
bool g_native_available = false;
text_entry_backend g_backend = TEXT_ENTRY_NATIVE;

// The on-screen keyboard back-end.
QPointer<Obj> g_ime;
QPointer<Obj> g_panel;
QPointer<Obj> g_ta;
QPointer<Obj> g_kb;

constexpr coord_t OSK_PANEL_HEIGHT = 56;
constexpr coord_t OSK_TA_MIN_WIDTH = 256;
constexpr coord_t OSK_TA_MIN_HEIGHT = 64;
constexpr coord_t OSK_TA_WIDTH = LV_PCT(30);
constexpr coord_t OSK_TA_TEXT_HEIGHT = 140;
constexpr coord_t OSK_TA_NUMBER_HEIGHT = 72;
constexpr coord_t OSK_TA_Y = 64;
constexpr color_t OSK_SHADOW_COLOR = 0x07E0;
constexpr coord_t OSK_SHADOW_WIDTH = 20;
constexpr int OSK_KEY_FONT_PX = 24;

bool flag_set(int16_t flags, int16_t bit) {
    return (static_cast<uint16_t>(flags) & static_cast<uint16_t>(bit)) != 0;
}

// Null, unknown and dying objects are all refused, so one test covers every state a kept pointer
// can be in.
bool usable_target(const Obj *target) {
    return target && obj_is_valid(target) && !target->is_deleting();
}

// Takes both fields by reference and clears them in the caller's state. An object that is being
// deleted takes its handler with it, so nothing is removed from it.
void forget_hook(QPointer<Obj> &target, EventDsc *&dsc) {
    if (target && dsc && !target->is_deleting()) obj_remove_event_dsc(target, dsc);
    target = nullptr;
    dsc = nullptr;
}

void clear_plain_box() {
    // Asks for the box that is already open, so clearing does not create one.
    if (Display *d = disp_get_default(); d && d->open_text_box()) d->open_text_box()->setPlainText(QString());
}

void osk_hide() {
    // Each part is tested because the native back-end never builds them and a deleted screen takes
    // them away.
    for (Obj *o : {g_ta.data(), g_panel.data(), g_kb.data()})
        if (o) obj_add_flag(o, LV_OBJ_FLAG_HIDDEN);
    if (g_ime) ime_pinyin_cast(g_ime)->reset();
    if (g_kb) keyboard_set_textarea(g_kb, nullptr);
    if (g_ta) {
        obj_clear_state(g_ta, LV_STATE_FOCUSED);
        textarea_set_text(g_ta, ""); // nothing typed stays behind, secrets least of all
        // Has to follow the emptying above: turning the mask off rebuilds the label from the
        // current text, which would put a secret there in the clear.
        textarea_set_password_mode(g_ta, false);
    }
    if (g_backdrop) obj_set_style_bg_opa(g_backdrop, LV_OPA_TRANSP, LV_PART_MAIN);
}

// Hides whatever editor is up, empties it and forgets the result callback and its target.
void close_editor() {
    // Every kind of editor is closed, whichever back-end is set, so this also works when nothing
    // is open.
    native_edit_hide();
    clear_plain_box();
    native_secret_edit_hide();
    osk_hide();
    if (g_backdrop) obj_add_flag(g_backdrop, LV_OBJ_FLAG_HIDDEN);
    // The handler must come off before the reset below, which would lose the descriptor and leave
    // the handler on the target.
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
    // With both fields null, forget_hook in close_editor leaves the dying object alone.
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
        // An icon that sits on the screen already keeps its parent; one inside the target is moved
        // out, which lets it be used again.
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
    // g_backdrop is already null here, so closing does not touch the object that is going.
    if (g_entry.open) close_editor();
}

void icon_clicked(Event *) {
    const icon_state s = g_icon_state; // the callback may show or hide the icon
    if (s.cb && usable_target(s.target)) s.cb(s.target, s.id, s.flags, s.user_data);
}

// A screen-sized object that catches taps beside the editor. It stays transparent with the native
// boxes, and osk_open raises its opacity to dim the page.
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
    // Must match the size really used, whether from the picture or the fallback, or the icon would
    // be placed off the right edge.
    g_icon_w = w;
    obj_add_flag(ic, LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_HIDDEN);
    obj_set_style_img_recolor(ic, 0xFFFF, LV_PART_MAIN);
    obj_set_style_img_recolor_opa(ic, LV_OPA_COVER, LV_PART_MAIN);
    obj_add_event_cb(ic, icon_clicked, LV_EVENT_SHORT_CLICKED, nullptr);
    return ic;
}

void osk_ready(Event *) {
    if (g_entry.open) text_entry_accept();
}

void osk_cancel(Event *) {
    if (g_entry.open) text_entry_cancel();
}

// Builds the input method, its candidate panel, the text area and the keyboard once, all hidden.
// osk_open later sets what differs from one entry to the next and shows them.
void make_osk(Obj *scr) {
    Obj *ime = ime_pinyin_create(scr);
    ime->setObjectName(QStringLiteral("text_entry_ime"));
    if (ui_font_20) obj_set_style_text_font(ime, ui_font_20, LV_PART_MAIN);
    ime_pinyin_set_dict(ime, PINYIN_DICT);
    obj_add_flag(ime, LV_OBJ_FLAG_HIDDEN);

    Obj *panel = ime_pinyin_get_cand_panel(ime);
    obj_set_size(panel, LV_PCT(100), OSK_PANEL_HEIGHT);
    obj_set_style_bg_opa(panel, LV_OPA_COVER, LV_PART_MAIN);
    if (ui_font_32) obj_set_style_text_font(panel, ui_font_32, LV_PART_MAIN);
    obj_add_flag(panel, LV_OBJ_FLAG_HIDDEN);

    Obj *ta = textarea_create(scr);
    ta->setObjectName(QStringLiteral("text_entry_textarea"));
    if (ui_font_32) obj_set_style_text_font(ta, ui_font_32, LV_PART_MAIN);
    obj_set_style_min_width(ta, OSK_TA_MIN_WIDTH, LV_PART_MAIN);
    obj_set_style_min_height(ta, OSK_TA_MIN_HEIGHT, LV_PART_MAIN);
    obj_set_style_shadow_color(ta, OSK_SHADOW_COLOR, LV_PART_MAIN);
    obj_set_style_shadow_width(ta, OSK_SHADOW_WIDTH, LV_PART_MAIN);
    obj_set_style_shadow_opa(ta, LV_OPA_COVER, LV_PART_MAIN);
    obj_set_style_text_align(ta, LV_TEXT_ALIGN_CENTER, LV_PART_MAIN);
    obj_add_flag(ta, LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_HIDDEN);
    textarea_set_one_line(ta, true);
    textarea_set_max_length(ta, TEXT_ENTRY_OSK_MAX_CHARS);
    // READY and CANCEL are sent to the text area by the keyboard that drives it, so the handlers
    // sit here and not on the keyboard.
    obj_add_event_cb(ta, osk_ready, LV_EVENT_READY, nullptr);
    obj_add_event_cb(ta, osk_cancel, LV_EVENT_CANCEL, nullptr);

    Obj *kb = keyboard_create(scr);
    kb->setObjectName(QStringLiteral("text_entry_keyboard"));
    obj_set_style_text_font(kb, font_montserrat(OSK_KEY_FONT_PX), LV_PART_MAIN);
    keyboard_set_mode(kb, LV_KEYBOARD_MODE_NUMBER);
    obj_add_flag(kb, LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_HIDDEN);
    ime_pinyin_set_keyboard(ime, kb);

    g_ime = ime;
    g_panel = panel;
    g_ta = ta;
    g_kb = kb;
}

// The editor on the current back-end; false when it cannot be made.
bool make_editor() {
    // Nothing is made here for the on-screen keyboard; ensure_init builds its parts.
    if (g_backend == TEXT_ENTRY_OSK) return true;
    if (!g_native_tried) {
        g_native_tried = true;
        g_native_available = native_edit_create();
    }
    return g_native_available;
}

// Makes the backdrop, the icon and the editor for the current display. False without one.
bool ensure_init() {
    // Runs before each use and can be repeated: it only builds what is null, including parts that
    // went with an emptied screen.
    Display *d = disp_get_default();
    Obj *scr = scr_act();
    if (!d || !scr) return false;
    if (g_display != d) {
        g_display = d;
        // The old targets belonged to the previous display, so both states are dropped without
        // unhooking anything. The host box is then tried again for the new display.
        g_entry = entry_state{};
        g_icon_state = icon_state{};
        g_native_tried = false;
        g_native_available = false;
    }
    g_editor_available = make_editor();
    native_edit_set_keys(text_entry_accept, text_entry_cancel);
    native_secret_edit_set_keys(text_entry_accept, text_entry_cancel);
    text_entry_install_page_hooks();
    if (!g_backdrop) g_backdrop = make_backdrop(scr);
    if (!g_icon) g_icon = make_icon(scr);
    if (g_backend == TEXT_ENTRY_OSK && (!g_ta || !g_kb || !g_ime || !g_panel)) {
        // The four parts are wired to one another, so if one is missing the rest are deleted and
        // the whole set is made anew.
        for (Obj *o : {g_ime.data(), g_panel.data(), g_ta.data(), g_kb.data()})
            if (o) obj_del(o);
        make_osk(scr);
    }
    return true;
}

void osk_open(uint16_t id, bool secret, const char *text) {
    // Ids above the last parameter id mean free text, with a letter keyboard and a taller box that
    // accepts line breaks. The others get the number keys and a single line.
    const bool free_text = id > TEXT_ENTRY_LAST_PARAM_ID;
    keyboard_set_mode(g_kb, free_text ? LV_KEYBOARD_MODE_TEXT_LOWER : LV_KEYBOARD_MODE_NUMBER);
    textarea_set_one_line(g_ta, !free_text);
    obj_set_size(g_ta, OSK_TA_WIDTH, free_text ? OSK_TA_TEXT_HEIGHT : OSK_TA_NUMBER_HEIGHT);
    // Set before the text goes in at the end, so a secret is masked from its first appearance.
    textarea_set_password_mode(g_ta, secret);
    obj_set_style_bg_opa(g_backdrop, TEXT_ENTRY_OSK_DIM, LV_PART_MAIN);

    for (Obj *o : {g_ta.data(), g_panel.data(), g_kb.data()})
        obj_clear_flag(o, LV_OBJ_FLAG_HIDDEN);
    obj_align(g_ta, LV_ALIGN_TOP_MID, 0, OSK_TA_Y);
    obj_add_state(g_ta, LV_STATE_FOCUSED);
    keyboard_set_textarea(g_kb, g_ta);
    ime_pinyin_cast(g_ime)->reset();
    // Repeated after the reset, so the panel is visible whatever the reset did to it.
    obj_clear_flag(g_panel, LV_OBJ_FLAG_HIDDEN);
    obj_align_to(g_panel, g_kb, LV_ALIGN_OUT_TOP_MID, 0, 0);
    // The last one raised ends up on top, so the keyboard lies over the panel and the panel over
    // the text area. All three lie over the backdrop, which text_entry_open raised earlier.
    for (Obj *o : {g_ta.data(), g_panel.data(), g_kb.data()})
        obj_move_foreground(o);
    textarea_set_text(g_ta, text); // the cursor ends up behind it
}

// rect, or the target's area; false when neither gives a non-empty rectangle.
bool pick_area(const Area *rect, const Obj *target, Area *out) {
    // A given rectangle wins over the target's own area.
    if (rect)
        *out = *rect;
    else if (target)
        obj_get_coords(target, out);
    else
        return false;
    // Edges are inclusive, so x1 and x2 both at 10 is one pixel wide and still counts.
    return out->x2 >= out->x1 && out->y2 >= out->y1;
}

} // namespace

// Null until the first text_entry_install_page_hooks, so a caller has to test it. The cancel hook
// below starts out just hiding the native box.
void (*ui_edit_icon_hide_fn)() = nullptr;
void (*ui_text_entry_cancel_fn)() = native_edit_hide;

void text_entry_install_page_hooks() {
    ui_edit_icon_hide_fn = edit_icon_hide;
    ui_text_entry_cancel_fn = text_entry_cancel;
}

// All checks come before anything is shown, so a refused call does not put up an editor. Opening
// over an open editor replaces it, and the earlier callback is not called.
void text_entry_open(text_entry_result_cb cb, const Area *rect, Obj *target, uint16_t id, int16_t flags,
                     void *user_data, const char *text) {
    if (target && !usable_target(target)) return;
    if (!ensure_init() || !g_editor_available) return;
    Area r;
    if (!pick_area(rect, target, &r)) return;

    // The backdrop goes up first, so that on-screen parts raised later lie above it.
    obj_clear_flag(g_backdrop, LV_OBJ_FLAG_HIDDEN);
    obj_move_foreground(g_backdrop);

    const bool secret = flag_set(flags, TEXT_ENTRY_SECRET);
    const int w = r.x2 - r.x1 + 1, h = r.y2 - r.y1 + 1;
    if (g_backend == TEXT_ENTRY_OSK) {
        osk_open(id, secret, text);
    } else if (secret) {
        // The other native box is hidden and emptied first, so a replaced entry leaves no text in
        // it.
        native_edit_hide();
        clear_plain_box();
        native_secret_edit_show(r.x1, r.y1, w, h, text);
    } else {
        native_secret_edit_hide();
        native_edit_show(r.x1, r.y1, w, h, text);
    }

    // Opening again for the same target keeps the handler already there; adding another would run
    // the close twice on deletion.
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
    // The text must be read before close_editor, which empties whichever editor held it.
    if (g_backend == TEXT_ENTRY_OSK)
        text_cut_copy(text, TEXT_ENTRY_MAX_BYTES, g_ta ? textarea_get_text(g_ta) : "");
    else if (g_entry.secret)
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

    // Cleaning came first, so a text of nothing but control characters counts as empty here. An
    // empty text is delivered only with TEXT_ENTRY_ALLOW_EMPTY, and no text is delivered without a
    // live target. The callback sees the low eight flag bits: 0x0103 arrives as 0x03.
    if (cb && usable_target(target) && (text[0] != '\0' || flag_set(flags, TEXT_ENTRY_ALLOW_EMPTY)))
        cb(target, id, static_cast<uint8_t>(flags & 0xFF), user_data, text);
    // The buffer ends with this call, so a callback that wants to keep the text has to copy it.
    native_secret_wipe(text, sizeof text);
}

void text_entry_cancel() {
    // The callback is dropped uncalled, so the opener gets no notice of a cancel.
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
        // As a child of the target, the icon needs its position relative to the target's corner.
        obj_set_parent(g_icon, target);
        Area t;
        obj_get_coords(target, &t);
        r.x1 -= t.x1;
        r.x2 -= t.x1;
        r.y1 -= t.y1;
        r.y2 -= t.y1;
        offset = static_cast<coord_t>(-target->get_style_border_width(LV_PART_MAIN) - 1);
    }
    // For a target from x 100 to 299 with a border of 2 and an icon 40 wide, r.x2 becomes 199,
    // offset is -3 and the icon's x is 156. On the screen the same rectangle gives 259.
    obj_set_pos(g_icon, static_cast<coord_t>(r.x2 - g_icon_w + offset), r.y1);
    obj_clear_flag(g_icon, LV_OBJ_FLAG_HIDDEN);

    // As in text_entry_open, the DELETE handler moves only when the target changes.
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
    // Without this, deleting the former target later would still act on the icon.
    forget_hook(g_icon_state.target, g_icon_state.target_dsc);
    g_icon_state = icon_state{};
}

Obj *text_entry_backdrop() {
    // Builds the objects on demand, unlike the getters for the icon and the on-screen parts, which
    // return null until those exist.
    return ensure_init() ? g_backdrop.data() : nullptr;
}

Obj *edit_icon_obj() {
    return g_icon.data();
}

void text_entry_set_backend(text_entry_backend backend) {
    // Must come before the switch, because text_entry_accept picks where to read the text by
    // g_backend.
    if (g_entry.open) text_entry_cancel();
    g_backend = backend;
    // The icon is offered only while an editor exists: look again on the next use.
    if (g_display) g_editor_available = make_editor();
    if (!g_editor_available) edit_icon_hide();
}

text_entry_backend text_entry_get_backend() {
    return g_backend;
}

// True only when Qt lists a touch screen and no keyboard; an empty device list gives false.
bool text_entry_touch_only() {
    bool touch = false, keyboard = false;
    for (const QInputDevice *dev : QInputDevice::devices()) {
        if (dev->type() == QInputDevice::DeviceType::TouchScreen) touch = true;
        if (dev->type() == QInputDevice::DeviceType::Keyboard) keyboard = true;
    }
    return touch && !keyboard;
}

Obj *text_entry_osk_textarea() {
    return g_ta.data();
}

Obj *text_entry_osk_keyboard() {
    return g_kb.data();
}

Obj *text_entry_osk_ime() {
    return g_ime.data();
}

// ---- cleaning typed text ----

namespace {

bool is_control(uint32_t cp) {
    // Covers the control ranges below 0x20 and from 0x7F to 0x9F. Line feeds stay because free
    // text may have several lines, while tabs and carriage returns are removed.
    return (cp < 0x20 && cp != '\n') || (cp >= 0x7F && cp <= 0x9F);
}

} // namespace

// Compacts the text in place and returns its new length in bytes. The bytes 61 01 62 become 61 62
// with a result of 2, and bytes that do not decode are dropped one at a time.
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
