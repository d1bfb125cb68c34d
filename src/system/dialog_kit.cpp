/*
 * Creates the styled objects that dialogs are put together from, and checks, masks and wipes typed
 * passwords. Nothing is remembered between calls: builders return an object that belongs to the
 * given parent, and the text functions work on the caller's buffers. A typed password goes through
 * password_check first, and a refusing verdict can be handed straight to password_refusal_toast.
 */
#include "system/dialog_kit.h"

#include "base/lang.h"
#include "platform/utf8.h"
#include "widgets/lvq/widgets/button.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/native_secret_edit.h"
#include "widgets/ui_toolkit.h"

using namespace lvq;

namespace {

constexpr uint32_t PASSWORD_TOAST_MS = 3000;

} // namespace

Obj *dialog_box(Obj *parent, coord_t w, coord_t h) {
    Obj *o = obj_create(parent);
    ui_style_box(o, static_cast<int16_t>(w), static_cast<int16_t>(h), 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(o, LV_OBJ_FLAG_SCROLLABLE);
    return o;
}

Obj *dialog_cover(Obj *parent) {
    Obj *o = obj_create(parent);
    ui_style_box(o, LV_PCT(100), LV_PCT(100), 0, LV_OPA_COVER, DIALOG_COVER_BG, 0, 0);
    obj_clear_flag(o, LV_OBJ_FLAG_SCROLLABLE);
    // Outside the parent's layout the cover keeps position 0, 0 even when the parent arranges its
    // children in a flex flow.
    obj_add_flag(o, LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_set_pos(o, 0, 0);
    return o;
}

Obj *dialog_panel(Obj *cover, coord_t gap) {
    Obj *p = obj_create(cover);
    ui_style_box(p, LV_PCT(50), LV_PCT(50), 12, LV_OPA_COVER, DIALOG_PANEL_BG, 12, 0);
    obj_clear_flag(p, LV_OBJ_FLAG_SCROLLABLE);
    obj_center(p);
    ui_style_flex(p, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  static_cast<int16_t>(gap));
    return p;
}

Obj *dialog_text(Obj *parent, const char *source, const Font *font) {
    Obj *label = label_create(parent);
    obj_set_style_text_color(label, DIALOG_TEXT, LV_PART_MAIN);
    if (font) obj_set_style_text_font(label, font, LV_PART_MAIN);
    label_set_text(label, lang_lookup(source));
    return label;
}

Obj *dialog_value_label(Obj *parent) {
    Obj *label = label_create(parent);
    ui_style_box(label, -1, LV_SIZE_CONTENT, 4, LV_OPA_COVER, 0xFFFF, 6, 0);
    obj_set_style_text_color(label, DIALOG_VALUE_TEXT, LV_PART_MAIN);
    // Labels do not take taps by default, so the flag is needed for a click handler to fire.
    obj_add_flag(label, LV_OBJ_FLAG_CLICKABLE);
    label_set_text(label, "");
    return label;
}

Obj *dialog_button(Obj *parent, coord_t w, coord_t h, const char *source, event_cb_t cb, void *user_data) {
    Obj *b = btn_create(parent);
    // For example, w = -2 gives a grow factor of 2, while w = 160 gives a fixed width of 160.
    if (w < 0)
        obj_set_flex_grow(b, static_cast<uint8_t>(-w));
    else
        obj_set_width(b, w);
    obj_set_height(b, h);
    // The label has to be the first child, since dialog_button_label fetches child 0.
    Obj *label = dialog_text(b, source, nullptr);
    obj_center(label);
    if (cb) obj_add_event_cb(b, cb, LV_EVENT_SHORT_CLICKED, user_data);
    return b;
}

Obj *dialog_button_label(Obj *button) {
    return button ? obj_get_child(button, 0) : nullptr;
}

void dialog_toast(const char *source, color_t color, uint32_t ms) {
    ui_toast_show(lang_lookup(source), color, ms, ui_font_20, true);
}

password_verdict password_check(const char *text) {
    size_t chars = 0;
    bool blank = false;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); p && *p; ++p) {
        // Only the first byte of a UTF-8 sequence counts: eight Chinese characters of three bytes
        // each are 24 bytes but 8 characters, and pass. Null text counts as empty and passes too.
        if (!utf8_is_continuation(*p)) ++chars;
        if (*p <= 0x20 || *p == 0x7F) blank = true;
    }
    // Length is judged first, so a text that is both too long and contains a space is reported as
    // too long.
    if (chars > PASSWORD_MAX_CHARS) return PASSWORD_TOO_LONG;
    if (blank) return PASSWORD_HAS_SPACE;
    return PASSWORD_OK;
}

void password_refusal_toast(password_verdict v) {
    if (v == PASSWORD_TOO_LONG)
        dialog_toast("密码不能大于8个字符.", DIALOG_RED, PASSWORD_TOAST_MS);
    else if (v == PASSWORD_HAS_SPACE)
        dialog_toast("密码不能包含空格.", DIALOG_RED, PASSWORD_TOAST_MS);
}

void password_stars(const char *text, char *out, size_t size) {
    size_t n = 0;
    // One byte is kept for the terminator: a size of 9 gives at most 8 stars, and a size of 0
    // writes nothing.
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); p && *p && n + 1 < size; ++p)
        if (!utf8_is_continuation(*p)) out[n++] = '*';
    if (size) out[n] = '\0';
}

// Unlike password_check this accepts spaces and sets no length limit. Null or empty text passes.
bool config_value_clean(const char *text) {
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); p && *p; ++p)
        if (*p < 0x20 || *p == 0x7F) return false;
    return true;
}

void password_wipe(char *buffer, size_t size) {
    native_secret_wipe(buffer, size);
}
