/*
 * Detects the edges between online and offline by comparing link_online with its value at the end
 * of the previous pass. Each pass first sends its read requests, then judges the age of the last
 * answer. A rising edge starts the loading display and a one-shot timer for the full read; a
 * falling edge clears the indicator and may close the link. Nothing here sets link_online to true,
 * so recovery depends on code outside the pass.
 */
#include "app/core/supervision.h"

#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "platform/tick.h"

supervision_hooks_table supervision_hooks = {};

namespace {

sched_timer *g_timer = nullptr;
sched_timer *g_resync = nullptr;

void supervision_timer_cb(sched_timer *) {
    supervision_pass();
}

void resync_timer_cb(sched_timer *) {
    // A repeat count of 1: the scheduler deletes the timer after this call.
    g_resync = nullptr;
    resync_deferred();
}

// The single repeat makes the scheduler delete the timer, which is why the callback only forgets
// the pointer.
void resync_schedule() {
    g_resync = sched_timer_create(resync_timer_cb, RESYNC_DELAY_MS, nullptr);
    if (g_resync) sched_timer_set_repeat_count(g_resync, 1);
}

void set_indicator(bool online) {
    if (supervision_hooks.nav_bar_set_online) supervision_hooks.nav_bar_set_online(online);
}

bool device_list_open() {
    return supervision_hooks.device_list_is_open && supervision_hooks.device_list_is_open();
}

} // namespace

void supervision_pass() {
    if (!device_rejected && !local_datacenter && poll_enabled) param_request_read(SUPERVISION_PROBE_WORD);
    if (!device_list_open() && poll_enabled)
        param_request_read_range(SUPERVISION_POLL_FIRST, SUPERVISION_POLL_LAST);

    // With the last answer at 10000 ms, a pass at 15000 still counts as online and one at 16000
    // does not.
    if (link_online && tick_get() - link_last_rx_ms < LINK_OFFLINE_MS) {
        if (!link_was_online) {
            if (supervision_hooks.loading_overlay_show) supervision_hooks.loading_overlay_show();
            set_indicator(true);
            identity_request();
            resync_schedule();
        }
    } else {
        link_online = false;
        if (link_was_online) {
            set_indicator(false);
            if (link_kind == LINK_KIND_TCP || link_kind == LINK_KIND_DEMO) link_close();
        }
    }
    // Must come last: both edge tests above need the previous pass's value.
    link_was_online = link_online;
}

// A second call reuses the existing timer and just makes it due again.
sched_timer *supervision_start() {
    if (!g_timer) g_timer = sched_timer_create(supervision_timer_cb, SUPERVISION_PERIOD_MS, nullptr);
    if (g_timer) sched_timer_ready(g_timer);
    return g_timer;
}

// Leaves an already scheduled full read running; supervision_reset removes that too.
void supervision_stop() {
    if (g_timer) sched_timer_del(g_timer);
    g_timer = nullptr;
}

void resync_deferred() {
    if (device_rejected && resync_done) return;
    sync_request_all();
    resync_done = true;
}

bool resync_scheduled() {
    return g_resync != nullptr;
}

void supervision_reset() {
    supervision_stop();
    if (g_resync) sched_timer_del(g_resync);
    g_resync = nullptr;
    supervision_hooks = {};
}
