#pragma once
// Timers and deferred calls: the core scheduler under the graphics library's names. timer_handler()
// is lv_timer_handler: input reads, the scheduler's pass, animation steps and the layout pass.
#include "platform/sched.h"
#include "platform/tick.h"

namespace lvq {

using Timer = sched_timer;
using timer_cb_t = sched_timer_cb;
using async_cb_t = sched_async_cb;

inline Timer *timer_create(timer_cb_t cb, uint32_t period, void *user_data) {
    return sched_timer_create(cb, period, user_data);
}
inline void timer_del(Timer *t) {
    sched_timer_del(t);
}
inline void timer_pause(Timer *t) {
    sched_timer_pause(t);
}
inline void timer_resume(Timer *t) {
    sched_timer_resume(t);
}
inline void timer_reset(Timer *t) {
    sched_timer_reset(t);
}
inline void timer_ready(Timer *t) {
    sched_timer_ready(t);
}
inline void timer_set_period(Timer *t, uint32_t period) {
    sched_timer_set_period(t, period);
}
inline void timer_set_repeat_count(Timer *t, int32_t n) {
    sched_timer_set_repeat_count(t, n);
}
inline void timer_set_cb(Timer *t, timer_cb_t cb) {
    sched_timer_set_cb(t, cb);
}
inline void timer_set_lazy(Timer *t, bool lazy) {
    sched_timer_set_lazy(t, lazy);
}
inline void async_call(async_cb_t fn, void *data) {
    sched_async_call(fn, data);
}
inline int async_call_cancel(async_cb_t fn, void *data) {
    return sched_async_call_cancel(fn, data);
}
inline uint32_t tick_elaps(uint32_t since) {
    return ::tick_elapsed(since);
}

// The input read period and the animation step of the library's default configuration.
inline constexpr uint32_t LV_INDEV_DEF_READ_PERIOD = 30;
inline constexpr uint32_t LV_DISP_DEF_REFR_PERIOD = 30;

// One pass: input as it arrives (moves at most every 30 ms, reads every 30 ms during a gesture);
// the scheduler's timers and deferred calls; animations every 30 ms; the layout pass of dirty trees.
void timer_handler();
// Milliseconds until timer_handler has work (0: now): the next input read, animation step, timer
// or deferred call; `limit` when nothing is due sooner. Work that arrives from outside (window
// events, received frames) is not counted: it wakes the loop itself.
uint32_t timer_handler_next_due_ms(uint32_t limit);

} // namespace lvq
