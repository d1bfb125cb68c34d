#pragma once
#include <cstdint>

#include "model/param.h"
#include "platform/sched.h"

// Connection supervision: once a second it polls a few words, decides online and offline from
// the arrival of read answers, and on every rising edge shows the loading overlay, asks for the
// mixer's identity and schedules a full read. Main thread only; time from tick_get.

constexpr uint32_t SUPERVISION_PERIOD_MS = 1000;
constexpr uint32_t LINK_OFFLINE_MS = 5100; // this long without a read answer means offline
constexpr uint32_t RESYNC_DELAY_MS = 1000; // the full read starts this long after a rising edge
constexpr ParamId SUPERVISION_PROBE_WORD = 1;
constexpr ParamId SUPERVISION_POLL_FIRST = PARAM_MIXER_OWN_FIRST;
constexpr ParamId SUPERVISION_POLL_LAST = PARAM_MIXER_OWN_LAST;

// What the supervision asks of the interface. Any slot may be null and is then skipped.
struct supervision_hooks_table {
    void (*loading_overlay_show)();
    void (*nav_bar_set_online)(bool online);
    bool (*device_list_is_open)(); // null: not open
};
extern supervision_hooks_table supervision_hooks;

// One supervision pass (the timer's callback calls it).
void supervision_pass();
// Creates the 1000 ms timer and makes it ready, so the first pass runs in the next timer pass.
sched_timer *supervision_start();
void supervision_stop();

// The deferred full resynchronisation: nothing once a rejected mixer has been read; otherwise
// every word, scene name and strip name is marked for reading and resync_done is set.
void resync_deferred();
// Whether a deferred resynchronisation is scheduled; for tests.
bool resync_scheduled();

// Stops the timers and empties the hooks; for tests.
void supervision_reset();
