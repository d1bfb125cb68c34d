/*
 * Keeps the timers in a doubly linked list, newest first, and runs the due ones when sched_handler
 * is called. Deferred calls are timers of period 0 and repeat count 1 whose user data is a heap
 * record. Callbacks may create or delete timers, their own included, so both operations raise a
 * flag that makes the pass start over.
 */
#include "platform/sched.h"

#include "platform/tick.h"

static sched_timer *g_head = nullptr;
static bool g_list_changed = false;
static bool g_running = false;
static int g_count = 0;
static sched_timer *g_current = nullptr;
// Set when the running timer is deleted, so that timer_run does not read its freed memory after
// the callback.
static bool g_current_deleted = false;

sched_timer *sched_timer_create(sched_timer_cb cb, uint32_t period, void *user_data) {
    auto *t = new sched_timer{period, tick_get(), cb, user_data, -1, false, nullptr, g_head};
    if (g_head) g_head->prev = t;
    g_head = t;
    ++g_count;
    g_list_changed = true;
    return t;
}

void sched_timer_del(sched_timer *timer) {
    if (!timer) return;
    if (timer->prev)
        timer->prev->next = timer->next;
    else
        g_head = timer->next;
    if (timer->next) timer->next->prev = timer->prev;
    if (timer == g_current) g_current_deleted = true;
    // The timer is already out of the list here but not yet freed, so the hook can still read its
    // fields.
    if (timer->on_delete) timer->on_delete(timer);
    delete timer;
    --g_count;
    g_list_changed = true;
}

void sched_timer_pause(sched_timer *timer) {
    timer->paused = true;
}
void sched_timer_resume(sched_timer *timer) {
    timer->paused = false;
}
void sched_timer_reset(sched_timer *timer) {
    timer->last_run = tick_get();
}
void sched_timer_ready(sched_timer *timer) {
    // At tick 1000 a period of 300 gives last_run 699, so 301 ms count as elapsed and the timer is
    // due.
    timer->last_run = tick_get() - timer->period - 1;
}
void sched_timer_set_period(sched_timer *timer, uint32_t period) {
    timer->period = period;
}
void sched_timer_set_repeat_count(sched_timer *timer, int32_t repeat_count) {
    timer->repeat_count = repeat_count;
}
void sched_timer_set_cb(sched_timer *timer, sched_timer_cb cb) {
    timer->cb = cb;
}
void sched_timer_set_lazy(sched_timer *timer, bool lazy) {
    timer->lazy = lazy;
}

namespace {
struct async_record {
    sched_async_cb fn;
    void *data;
};
} // namespace

static void async_timer_cb(sched_timer *timer) {
    auto *rec = static_cast<async_record *>(timer->user_data);
    // The record is freed and user_data cleared before the call. The later on_delete then deletes
    // a null pointer, and a cancel made from inside fn does not find the call already under way.
    async_record copy = *rec;
    delete rec;
    timer->user_data = nullptr;
    copy.fn(copy.data);
}

static void async_record_free(sched_timer *timer) {
    delete static_cast<async_record *>(timer->user_data);
    timer->user_data = nullptr;
}

void sched_async_call(sched_async_cb fn, void *data) {
    sched_timer *t = sched_timer_create(async_timer_cb, 0, new async_record{fn, data});
    t->on_delete = async_record_free;
    sched_timer_set_repeat_count(t, 1);
}

int sched_async_call_cancel(sched_async_cb fn, void *data) {
    int dropped = 0;
    sched_timer *t = g_head;
    while (t) {
        sched_timer *next = t->next;
        auto *rec = t->cb == async_timer_cb ? static_cast<async_record *>(t->user_data) : nullptr;
        if (rec && rec->fn == fn && rec->data == data) {
            sched_timer_del(t);
            ++dropped;
        }
        t = next;
    }
    return dropped;
}

static bool timer_due(const sched_timer *t) {
    // Unsigned subtraction stays right when the tick counter wraps: last_run 0xFFFFFFF0 and now
    // 0x10 give 32.
    return !t->paused && tick_get() - t->last_run >= t->period;
}

// Runs a due timer; one that has used up its repeat count is deleted after its call, unless the
// callback deleted it itself.
static void timer_run(sched_timer *t) {
    // Counted down before the call, so a callback can still set a new count and keep its timer. -1
    // is left alone and never reaches 0.
    if (t->repeat_count > 0) --t->repeat_count;
    t->last_run = tick_get();
    g_current = t;
    g_current_deleted = false;
    if (t->cb) t->cb(t);
    g_current = nullptr;
    if (!g_current_deleted && t->repeat_count == 0) sched_timer_del(t);
}

void sched_handler() {
    if (g_running) return;
    g_running = true;
    bool restart;
    do {
        restart = false;
        for (sched_timer *t = g_head; t;) {
            sched_timer *next = t->next;
            if (timer_due(t)) {
                // Cleared before each run, so the check afterwards sees just the changes made
                // during this one.
                g_list_changed = false;
                timer_run(t);
                // A created or deleted timer may be `next` itself: walk again from the head.
                if (g_list_changed) {
                    restart = true;
                    break;
                }
            }
            t = next;
        }
    } while (restart);
    g_running = false;
}

uint32_t sched_next_due_ms(uint32_t limit) {
    const uint32_t now = tick_get();
    uint32_t wait = limit;
    for (const sched_timer *t = g_head; t && wait > 0; t = t->next) {
        if (t->paused || t->lazy) continue;
        const uint32_t elapsed = now - t->last_run;
        // A period of 100 with 30 elapsed leaves 70; an overdue timer gives 0 instead of wrapping
        // to a huge wait.
        const uint32_t left = elapsed >= t->period ? 0 : t->period - elapsed;
        if (left < wait) wait = left;
    }
    return wait;
}

int sched_timer_count() {
    return g_count;
}

void sched_reset_all() {
    while (g_head)
        sched_timer_del(g_head);
    g_list_changed = false;
}
