/*
 * Covers the active screen with a dimmed box and spinner while data loads, and bounds the wait
 * with a timer. The overlay and its timer live and end together through two shared pointers,
 * whichever of hiding, timeout or outside deletion comes first. When the limit runs out, the
 * overlay gives way to a failure toast.
 */
#include "app/loading_overlay.h"

#include "base/lang.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/lvq/widgets/spinner.h"
#include "widgets/ui_toolkit.h"

using namespace lvq;

namespace {

constexpr uint32_t FAIL_TOAST_MS = 2000;
constexpr color_t FAIL_RED = 0xF800;

Obj *g_overlay = nullptr;
Timer *g_load_timer = nullptr;

// The limit belongs to the overlay: whoever deletes the overlay ends it too.
void overlay_deleted(Event *) {
    // Clearing the pointer here keeps it from dangling when the parent screen is deleted, and lets
    // the next show build a new overlay.
    g_overlay = nullptr;
    if (g_load_timer) timer_del(g_load_timer);
    g_load_timer = nullptr;
}

void load_timeout(Timer *) {
    loading_overlay_hide();
    ui_toast_show(lang_lookup("加载失败！"), FAIL_RED, FAIL_TOAST_MS, ui_font_32, true);
}

} // namespace

// Calling it while the overlay is up builds nothing new but restarts the time limit. Without an
// active screen it does nothing.
void loading_overlay_show() {
    if (!g_overlay) {
        Obj *scr = scr_act();
        if (!scr) return;
        Obj *o = obj_create(scr);
        o->setObjectName("loading_overlay");
        ui_style_box(o, LV_PCT(100), LV_PCT(100), 0, LV_OPA_70, 0x0000, 0, 0);
        obj_add_event_cb(o, overlay_deleted, LV_EVENT_DELETE, nullptr);
        Obj *spinner = spinner_create(o, 1000, 60);
        obj_set_style_bg_color(spinner, 0x0000, LV_PART_MAIN);
        obj_set_style_bg_opa(spinner, LV_OPA_COVER, LV_PART_MAIN);
        obj_center(spinner);
        Obj *label = label_create(spinner);
        label_set_text(label, lang_lookup("加载中..."));
        obj_set_style_text_color(label, palette_main(LV_PALETTE_ORANGE), LV_PART_MAIN);
        obj_set_style_text_font(label, ui_font_24, LV_PART_MAIN);
        obj_center(label);
        g_overlay = o;
    }
    if (!g_overlay) return;
    if (!g_load_timer) g_load_timer = timer_create(load_timeout, LOADING_LIMIT_MS, nullptr);
    timer_reset(g_load_timer);
}

// The timer goes first, so the delete handler finds no timer left to remove. Harmless when nothing
// is shown.
void loading_overlay_hide() {
    if (g_load_timer) timer_del(g_load_timer);
    g_load_timer = nullptr;
    if (g_overlay) obj_del(g_overlay);
    g_overlay = nullptr;
}

Obj *loading_overlay_get() {
    return g_overlay;
}
