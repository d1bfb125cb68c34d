#pragma once
#include <cstdint>

// The one timer scheduler of the program, shared by the core (lamps, scene progress, transfers)
// and the interface (lvq re-exports it as its timers). It keeps the graphics library's timer
// semantics, which the pages rely on:
// - a new timer is inserted before the older ones, so newer timers run first in a pass;
// - a timer is due when now - last_run >= period; before its callback last_run = now and a
//   positive repeat count is decremented; a repeat count of 0 after the call deletes it;
// - when a callback creates or deletes a timer, the pass restarts from the head;
// - resume keeps last_run (a timer paused longer than its period fires at the next pass);
// - ready makes the timer fire at the next pass; reset waits a full period from now.
// Single-threaded: only the main thread touches it.

struct sched_timer;
using sched_timer_cb = void (*)(sched_timer *timer);

struct sched_timer {
    uint32_t period;
    uint32_t last_run;
    sched_timer_cb cb;
    void *user_data;
    int32_t repeat_count; // -1: unlimited
    bool paused;
    sched_timer *prev;
    sched_timer *next;
    // Called when the timer is deleted, however that happens (its last repeat, sched_timer_del,
    // sched_reset_all): frees what user_data owns.
    sched_timer_cb on_delete = nullptr;
    // Runs when due like any timer, but the loop does not wake for it (sched_next_due_ms skips it):
    // for a poll of state whose change wakes the loop by itself.
    bool lazy = false;
};

sched_timer *sched_timer_create(sched_timer_cb cb, uint32_t period, void *user_data);
void sched_timer_del(sched_timer *timer);
void sched_timer_pause(sched_timer *timer);
void sched_timer_resume(sched_timer *timer);
void sched_timer_reset(sched_timer *timer);
void sched_timer_ready(sched_timer *timer);
void sched_timer_set_period(sched_timer *timer, uint32_t period);
void sched_timer_set_repeat_count(sched_timer *timer, int32_t repeat_count);
void sched_timer_set_cb(sched_timer *timer, sched_timer_cb cb);
void sched_timer_set_lazy(sched_timer *timer, bool lazy);

// A deferred call: runs once in the next pass (in the current one when made from a callback).
using sched_async_cb = void (*)(void *data);
void sched_async_call(sched_async_cb fn, void *data);
// Drops pending deferred calls of fn with this data; returns how many were dropped.
int sched_async_call_cancel(sched_async_cb fn, void *data);

// One pass over the timers. Re-entrant calls (from inside a callback) do nothing.
void sched_handler();

// Milliseconds from now until the first running timer (or deferred call) that is not lazy is due:
// 0 when one is due already, `limit` when none is due sooner. The main loop sleeps this long when idle.
uint32_t sched_next_due_ms(uint32_t limit);

// Number of live timers; for tests and leak checks.
int sched_timer_count();
// Deletes every timer; for tests.
void sched_reset_all();
