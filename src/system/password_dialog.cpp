/*
 * Collects three passwords and sends two of them, the current and the new one, as a text command.
 * The typed text lives in the record behind g_dialog, while the labels get only stars. A tap on a
 * label opens the text entry, field_accepted checks and stores the result, and change_clicked
 * compares the new password with its confirmation before sending. Sending leaves the dialog open
 * until password_dialog_close is called.
 */
#include "system/password_dialog.h"

#include "model/commands.h"
#include "system/dialog_kit.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace lvq;

namespace {

// One width for the three captions, so that the value labels start in the same column.
constexpr coord_t NAME_WIDTH = 200;
constexpr uint16_t FREE_TEXT_ID = 0xFFFF;
// The field number, 0 to 2, is or-ed into these flags when the entry opens and comes back in the
// callback's flags. None of the flags may use the lowest two bits, and field_accepted relies on
// receiving the bare number.
constexpr int16_t ENTRY_FLAGS =
    static_cast<int16_t>(TEXT_ENTRY_SECRET | TEXT_ENTRY_ALLOW_EMPTY | TEXT_ENTRY_TAP_OUTSIDE_ACCEPTS);
const char *const FIELD_NAMES[PASSWORD_FIELD_COUNT] = {"当前密码:", "新密码:", "确认密码:"};
const char *const FIELD_OBJECT_NAMES[PASSWORD_FIELD_COUNT] = {
    "password_dialog.current", "password_dialog.new", "password_dialog.confirm"};

struct password_dialog_rec {
    Obj *cover = nullptr;
    Obj *fields[PASSWORD_FIELD_COUNT] = {};
    char buffers[PASSWORD_FIELD_COUNT][PASSWORD_BUFFER_SIZE] = {};
    Obj *change = nullptr;
    Obj *cancel = nullptr;
};

password_dialog_rec *g_dialog = nullptr;

// Clears the buffer and its label together, so that no stars stay behind for a password that is
// gone.
void clear_fields(password_dialog_rec *d) {
    for (int f = 0; f < PASSWORD_FIELD_COUNT; ++f) {
        password_wipe(d->buffers[f], sizeof d->buffers[f]);
        label_set_text(d->fields[f], "");
    }
}

void cover_deleted(Event *e) {
    password_dialog_rec *d = static_cast<password_dialog_rec *>(event_get_user_data(e));
    // Freeing memory does not erase it, so the passwords are wiped before the record is deleted.
    for (auto &b : d->buffers)
        password_wipe(b, sizeof b);
    if (g_dialog == d) g_dialog = nullptr;
    delete d;
}

void field_accepted(Obj *target, uint16_t, uint8_t flags, void *user_data, const char *text) {
    password_dialog_rec *d = static_cast<password_dialog_rec *>(user_data);
    const int f = flags;
    // The record pointer is compared with g_dialog before it is followed, which turns away an
    // answer arriving after the dialog was deleted.
    if (d != g_dialog || f >= PASSWORD_FIELD_COUNT || d->fields[f] != target || !text) return;
    const password_verdict v = password_check(text);
    // A refused password leaves the field's earlier text and stars as they were.
    if (v != PASSWORD_OK) {
        password_refusal_toast(v);
        return;
    }
    std::snprintf(d->buffers[f], sizeof d->buffers[f], "%s", text);
    char stars[PASSWORD_MAX_CHARS + 1];
    password_stars(text, stars, sizeof stars);
    label_set_text(target, stars);
}

void field_clicked(Event *e) {
    password_dialog_rec *d = g_dialog;
    Obj *target = event_get_target(e);
    if (!d) return;
    for (int f = 0; f < PASSWORD_FIELD_COUNT; ++f)
        if (d->fields[f] == target)
            text_entry_open(field_accepted, nullptr, target, FREE_TEXT_ID,
                            static_cast<int16_t>(ENTRY_FLAGS | f), d, "");
}

void change_clicked(Event *) {
    password_dialog_rec *d = g_dialog;
    if (!d) return;
    // A mismatch sends nothing and keeps the fields, so the user can retype just one of them.
    if (std::strcmp(d->buffers[PASSWORD_FIELD_NEW], d->buffers[PASSWORD_FIELD_CONFIRM]) != 0) {
        dialog_toast("两次输入的密码不一致. 请重试.", DIALOG_RED, 3000);
        return;
    }
    // With 1234 as the current and 5678 as the new password, the message has three lines:
    // CMD=CHGPWD, PWD=1234 and NEWPWD=5678.
    char message[CONFIG_WRITE_MAX + 1];
    std::snprintf(message, sizeof message, "CMD=CHGPWD\nPWD=%s\nNEWPWD=%s",
                  d->buffers[PASSWORD_FIELD_CURRENT], d->buffers[PASSWORD_FIELD_NEW]);
    config_write(message);
    // The message holds both passwords in plain text. Wiping it at once requires that config_write
    // no longer needs the buffer when it returns.
    password_wipe(message, sizeof message);
}

void cancel_clicked(Event *) {
    password_dialog_close();
}

void build(Obj *parent) {
    password_dialog_rec *d = new password_dialog_rec;
    g_dialog = d;
    d->cover = dialog_cover(parent);
    d->cover->setObjectName("password_dialog");
    // Ties the record's lifetime to the cover: when the cover is deleted, the record goes too and
    // the next open builds a new dialog.
    obj_add_event_cb(d->cover, cover_deleted, LV_EVENT_DELETE, d);
    Obj *panel = dialog_panel(d->cover, 16);
    dialog_text(panel, "修改密码", ui_font_24);
    for (int f = 0; f < PASSWORD_FIELD_COUNT; ++f) {
        Obj *row = dialog_box(panel, LV_PCT(100), LV_SIZE_CONTENT);
        ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                      8);
        Obj *name = dialog_text(row, FIELD_NAMES[f], nullptr);
        obj_set_width(name, NAME_WIDTH);
        d->fields[f] = dialog_value_label(row);
        d->fields[f]->setObjectName(FIELD_OBJECT_NAMES[f]);
        obj_add_event_cb(d->fields[f], field_clicked, LV_EVENT_SHORT_CLICKED, nullptr);
    }
    Obj *buttons = dialog_box(panel, LV_PCT(100), LV_SIZE_CONTENT);
    obj_set_style_pad_all(buttons, 8, LV_PART_MAIN);
    ui_style_flex(buttons, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  24);
    d->change = dialog_button(buttons, -1, DIALOG_BUTTON_HEIGHT, "修改密码", change_clicked, nullptr);
    d->cancel = dialog_button(buttons, -1, DIALOG_BUTTON_HEIGHT, "取消", cancel_clicked, nullptr);
    d->change->setObjectName("password_dialog.change");
    d->cancel->setObjectName("password_dialog.cancel");
}

} // namespace

void password_dialog_open(Obj *parent) {
    // The parent matters only when the dialog has to be built; later calls bring back the existing
    // one wherever it was made.
    if (!g_dialog) {
        if (!parent) return;
        build(parent);
    }
    clear_fields(g_dialog);
    obj_clear_flag(g_dialog->cover, LV_OBJ_FLAG_HIDDEN);
    obj_move_foreground(g_dialog->cover);
}

void password_dialog_close() {
    if (!g_dialog) return;
    obj_add_flag(g_dialog->cover, LV_OBJ_FLAG_HIDDEN);
    clear_fields(g_dialog);
}

// Looks at the cover's own hidden flag only, not at whether its parent is shown.
bool password_dialog_visible() {
    return g_dialog && !obj_has_flag(g_dialog->cover, LV_OBJ_FLAG_HIDDEN);
}
