/*
 * Switches one dialog between two looks, a question with buttons and a progress text. Confirming
 * swaps the looks, requests the reset and starts a repeating timer that rewrites the progress text
 * with a rising count. Closing hides the cover and stops the timer but keeps the widgets for the
 * next opening. The record behind g_reset lives as long as the cover, whose delete event frees it.
 */
#include "system/reset_dialog.h"

#include "base/lang.h"
#include "model/param_set.h"
#include "system/dialog_kit.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <cstdio>

using namespace lvq;

namespace {

struct reset_dialog_rec {
    Obj *cover = nullptr;
    Obj *panel = nullptr;
    Obj *question = nullptr;
    Obj *progress = nullptr;
    Obj *buttons = nullptr;
    Obj *ok = nullptr;
    Obj *cancel = nullptr;
    Timer *counter = nullptr;
    unsigned count = 0;
};

reset_dialog_rec *g_reset = nullptr;

// Can be called repeatedly: the pointer is cleared after deletion, which also lets ok_clicked
// start a new counter later.
void counter_stop(reset_dialog_rec *r) {
    if (r->counter) timer_del(r->counter);
    r->counter = nullptr;
}

void cover_deleted(Event *e) {
    reset_dialog_rec *r = static_cast<reset_dialog_rec *>(event_get_user_data(e));
    // The timer carries this record as its user data, so it has to go before the record is freed.
    counter_stop(r);
    if (g_reset == r) g_reset = nullptr;
    delete r;
}

void counter_tick(Timer *t) {
    reset_dialog_rec *r = static_cast<reset_dialog_rec *>(t->user_data);
    if (!r || r != g_reset) return;
    char text[256];
    // The looked-up text is the format string, so each translation must keep exactly one %u for
    // the unsigned count.
    std::snprintf(text, sizeof text, lang_lookup("正在恢复出厂设置.\n请稍候...(%u)"), r->count);
    label_set_text(r->progress, text);
    // The new text can have a different width, so the label is centred again.
    obj_center(r->progress);
    r->count++;
}

void ok_clicked(Event *) {
    reset_dialog_rec *r = g_reset;
    if (!r) return;
    label_set_text(r->progress, lang_lookup("正在恢复出厂设置.\n请稍候."));
    obj_clear_flag(r->progress, LV_OBJ_FLAG_HIDDEN);
    obj_center(r->progress);
    obj_add_flag(r->question, LV_OBJ_FLAG_HIDDEN);
    obj_add_flag(r->buttons, LV_OBJ_FLAG_HIDDEN);
    device_factory_reset();
    // A running counter is kept, so a record has at most one timer. A new one starts from 0.
    if (!r->counter) {
        r->count = 0;
        r->counter = timer_create(counter_tick, RESET_COUNTER_MS, r);
        // Makes the timer due at once instead of after a full RESET_COUNTER_MS: the text shows 0
        // almost immediately and 1 about a second later.
        timer_ready(r->counter);
    }
}

void cancel_clicked(Event *) {
    reset_dialog_close();
}

void build() {
    reset_dialog_rec *r = new reset_dialog_rec;
    g_reset = r;
    r->cover = dialog_cover(scr_act());
    r->cover->setObjectName("reset_dialog");
    obj_add_event_cb(r->cover, cover_deleted, LV_EVENT_DELETE, r);
    r->panel = dialog_panel(r->cover, 32);
    r->question = dialog_text(r->panel, "确认要恢复出厂设置?", ui_font_24);
    r->progress = dialog_text(r->panel, "正在恢复出厂设置.\n请稍候.", ui_font_24);
    r->question->setObjectName("reset_dialog.question");
    r->progress->setObjectName("reset_dialog.progress");
    obj_set_style_text_align(r->progress, LV_TEXT_ALIGN_CENTER, LV_PART_MAIN);
    // Taken out of the panel's layout, the progress text needs obj_center to place it.
    obj_add_flag(r->progress, LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_HIDDEN);
    obj_center(r->progress);
    r->buttons = dialog_box(r->panel, LV_PCT(80), LV_SIZE_CONTENT);
    obj_set_style_pad_all(r->buttons, 8, LV_PART_MAIN);
    ui_style_flex(r->buttons, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 24);
    r->ok = dialog_button(r->buttons, -1, DIALOG_BUTTON_HEIGHT, "确认", ok_clicked, nullptr);
    r->cancel = dialog_button(r->buttons, -1, DIALOG_BUTTON_HEIGHT, "取消", cancel_clicked, nullptr);
    r->ok->setObjectName("reset_dialog.ok");
    r->cancel->setObjectName("reset_dialog.cancel");
}

} // namespace

void reset_dialog_open() {
    // The active screen is needed only for building; later calls reuse the cover on the screen
    // where it was first made.
    if (!g_reset && !scr_act()) return;
    if (!g_reset) build();
    obj_clear_flag(g_reset->question, LV_OBJ_FLAG_HIDDEN);
    obj_clear_flag(g_reset->buttons, LV_OBJ_FLAG_HIDDEN);
    obj_add_flag(g_reset->progress, LV_OBJ_FLAG_HIDDEN);
    obj_clear_flag(g_reset->cover, LV_OBJ_FLAG_HIDDEN);
    obj_move_foreground(g_reset->cover);
}

void reset_dialog_close() {
    if (!g_reset) return;
    obj_add_flag(g_reset->cover, LV_OBJ_FLAG_HIDDEN);
    // Stops the ticks that would go on rewriting a hidden label; the next confirmation resets the
    // count.
    counter_stop(g_reset);
}

bool reset_dialog_visible() {
    return g_reset && !obj_has_flag(g_reset->cover, LV_OBJ_FLAG_HIDDEN);
}
// Tells whether a timer exists, independent of whether the dialog is visible.
bool reset_dialog_counter_running() {
    return g_reset && g_reset->counter;
}
