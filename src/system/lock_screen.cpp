/*
 * Shows one full-screen password page in two modes: locking, with a Cancel button, and unlocking,
 * without it. The page is built on first use and then hidden and shown again until its cover is
 * deleted, which frees the record behind g_lock. Typed text passes through field_accepted, which
 * keeps the password and displays stars; the action button sends it in a message and requests the
 * panel's lock parameter. Sending does not hide the page; that takes a call to lock_screen_hide.
 */
#include "system/lock_screen.h"

#include "base/lang.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/param.h"
#include "system/dialog_kit.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"

#include <cstdint>
#include <cstdio>

using namespace lvq;

namespace {

constexpr coord_t FIELD_WIDTH = 272;
constexpr coord_t BUTTON_WIDTH = 160;
constexpr uint16_t FREE_TEXT_ID = 0xFFFF;
constexpr int16_t ENTRY_FLAGS =
    static_cast<int16_t>(TEXT_ENTRY_SECRET | TEXT_ENTRY_ALLOW_EMPTY | TEXT_ENTRY_TAP_OUTSIDE_ACCEPTS);

struct lock_screen_rec {
    Obj *cover = nullptr;
    Obj *field = nullptr;
    Obj *action = nullptr;
    Obj *cancel = nullptr;
    char password[PASSWORD_BUFFER_SIZE] = {};
};

lock_screen_rec *g_lock = nullptr;

// Wipes the password and its stars together, so the field never shows stars for a password that is
// no longer held.
void clear_password(lock_screen_rec *l) {
    password_wipe(l->password, sizeof l->password);
    label_set_text(l->field, "");
}

void cover_deleted(Event *e) {
    lock_screen_rec *l = static_cast<lock_screen_rec *>(event_get_user_data(e));
    // clear_password is not used here because it also writes to the field label, a child of the
    // cover being deleted.
    password_wipe(l->password, sizeof l->password);
    if (g_lock == l) g_lock = nullptr;
    delete l;
}

// The lock screen keeps at most 8 characters as the mixer does; longer or blank input is refused
// with the same toasts as the change-password fields rather than cut silently.
void field_accepted(Obj *target, uint16_t, uint8_t, void *user_data, const char *text) {
    lock_screen_rec *l = static_cast<lock_screen_rec *>(user_data);
    // The record is compared with g_lock before it is dereferenced, so a late callback for a freed
    // record stops at the first test.
    if (l != g_lock || target != l->field || !text) return;
    const password_verdict v = password_check(text);
    // Refused input leaves the previously accepted password and its stars as they were.
    if (v != PASSWORD_OK) {
        password_refusal_toast(v);
        return;
    }
    // At most 8 characters of up to 4 bytes remain after the check, so the text fits the 33-byte
    // buffer with its terminator. An empty entry is accepted and clears the stored password.
    std::snprintf(l->password, sizeof l->password, "%s", text);
    char stars[PASSWORD_MAX_CHARS + 1];
    password_stars(text, stars, sizeof stars);
    label_set_text(target, stars);
}

void field_clicked(Event *) {
    if (g_lock)
        text_entry_open(field_accepted, nullptr, g_lock->field, FREE_TEXT_ID, ENTRY_FLAGS, g_lock, "");
}

void action_clicked(Event *) {
    lock_screen_rec *l = g_lock;
    if (!l) return;
    // The mode is not stored anywhere else: a visible Cancel button means the page was opened to
    // lock, a hidden one to unlock.
    const bool lock = !obj_has_flag(l->cancel, LV_OBJ_FLAG_HIDDEN);
    char message[CONFIG_WRITE_MAX + 1];
    // Each key takes one line. password_check has refused line breaks, so the password cannot
    // spill into the LOCK line.
    std::snprintf(message, sizeof message, "CMD=CHGLOCK\nPWD=%s\nLOCK=%s", l->password, lock ? "ON" : "OFF");
    config_write(message);
    // The message holds a second copy of the password, which is wiped as soon as it has been
    // handed over.
    password_wipe(message, sizeof message);
    param_request_read(PARAM_PANEL_LOCK);
}

// Reachable by tap only in lock mode, since unlock mode hides the button.
void cancel_clicked(Event *) {
    lock_screen_hide();
    ui_locked = false;
}

void build() {
    lock_screen_rec *l = new lock_screen_rec;
    g_lock = l;
    l->cover = dialog_cover(scr_act());
    l->cover->setObjectName("lock_screen");
    obj_add_event_cb(l->cover, cover_deleted, LV_EVENT_DELETE, l);
    ui_style_flex(l->cover, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 16);

    Obj *row = dialog_box(l->cover, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, 8);
    dialog_text(row, "密码:", nullptr);
    l->field = dialog_value_label(row);
    l->field->setObjectName("lock_screen.field");
    // dialog_value_label makes a label that grows; growth is turned off so that the fixed width
    // applies.
    obj_set_flex_grow(l->field, 0);
    obj_set_width(l->field, FIELD_WIDTH);
    obj_add_event_cb(l->field, field_clicked, LV_EVENT_SHORT_CLICKED, nullptr);

    Obj *buttons = dialog_box(l->cover, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    obj_set_style_pad_all(buttons, 8, LV_PART_MAIN);
    ui_style_flex(buttons, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  24);
    l->action = dialog_button(buttons, BUTTON_WIDTH, DIALOG_BUTTON_HEIGHT, "锁定", action_clicked, nullptr);
    l->cancel = dialog_button(buttons, BUTTON_WIDTH, DIALOG_BUTTON_HEIGHT, "取消", cancel_clicked, nullptr);
    l->action->setObjectName("lock_screen.action");
    l->cancel->setObjectName("lock_screen.cancel");
}

} // namespace

void lock_screen_open(lock_screen_mode mode) {
    // With neither a page nor a screen to build on, nothing changes, ui_locked included.
    if (!g_lock && !scr_act()) return;
    if (!g_lock) build();
    const bool unlock = mode == LOCK_SCREEN_UNLOCK;
    if (unlock) {
        obj_add_flag(g_lock->cancel, LV_OBJ_FLAG_HIDDEN);
        // Only unlock mode sets this; opening the page to lock leaves ui_locked as it is.
        ui_locked = true;
    } else {
        obj_clear_flag(g_lock->cancel, LV_OBJ_FLAG_HIDDEN);
    }
    label_set_text(dialog_button_label(g_lock->action), lang_lookup(unlock ? "解锁" : "锁定"));
    // Cleared before the cover is shown, so an earlier password never carries over into a new
    // opening or mode.
    clear_password(g_lock);
    obj_clear_flag(g_lock->cover, LV_OBJ_FLAG_HIDDEN);
    obj_move_foreground(g_lock->cover);
}

void lock_screen_open_unlock() {
    lock_screen_open(LOCK_SCREEN_UNLOCK);
}

void lock_screen_hide() {
    if (!g_lock) return;
    // The text entry is cancelled only while this page is visible; otherwise hiding an already
    // hidden page could close an entry opened by another dialog.
    if (lock_screen_visible() && text_entry_is_open()) text_entry_cancel();
    obj_add_flag(g_lock->cover, LV_OBJ_FLAG_HIDDEN);
    clear_password(g_lock);
}

bool lock_screen_visible() {
    return g_lock && !obj_has_flag(g_lock->cover, LV_OBJ_FLAG_HIDDEN);
}
