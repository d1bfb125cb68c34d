/*
 * Keeps the list of running animations and moves them all forward together on the core tick.
 * anim_start stores a private copy of the caller's description; anim_timer_handler measures the
 * time since the last step and hands it to step_all, which asks the path callback for a value and
 * passes it to the exec callback. Callbacks may start or delete animations in the middle of a
 * step, so deletion only sets `dead`, and compact() frees the entries once no step is running.
 */
#include "widgets/lvq/anim.h"

#include "platform/tick.h"
#include "widgets/lvq/obj_p.h"
#include "widgets/lvq/timer.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace lvq {

namespace {

// Held by pointer so that an Anim keeps its address when a callback starts another one and the
// vector grows.
std::vector<std::unique_ptr<Anim>> g_anims;
uint32_t g_last_step = 0;
int g_stepping = 0;

void compact() {
    // step_all walks the list by index and still holds a pointer to the current entry, so nothing
    // may be erased until the outermost step ends.
    if (g_stepping) return;
    g_anims.erase(std::remove_if(g_anims.begin(), g_anims.end(), [](const auto &a) { return a->dead; }),
                  g_anims.end());
}

void exec(Anim *a, int32_t v) {
    a->current_value = v;
    if (a->custom_exec_cb)
        a->custom_exec_cb(a, v);
    else if (a->exec_cb)
        a->exec_cb(a->var, v);
}

} // namespace

void anim_init(Anim *a) {
    *a = Anim{};
}

Anim *anim_start(const Anim *desc) {
    if (desc->exec_cb) anim_del(desc->var, desc->exec_cb);
    // With nothing live the step clock is stale; restarting it keeps the idle time from counting
    // as progress in the first step. The replaced animation is already dead here, so replacing the
    // only one restarts the clock too.
    if (std::none_of(g_anims.begin(), g_anims.end(), [](const auto &x) { return !x->dead; }))
        g_last_step = tick_get();
    auto a = std::make_unique<Anim>(*desc);
    a->dead = false;
    a->start_cb_called = false;
    if (!a->path_cb) a->path_cb = anim_path_linear;
    Anim *p = a.get();
    g_anims.push_back(std::move(a));
    if (p->early_apply) {
        exec(p, p->start_value);
        if (p->dead) return nullptr;
    }
    return p;
}

bool anim_del(void *var, anim_exec_xcb_t exec_cb) {
    bool found = false;
    for (auto &a : g_anims) {
        if (a->dead || a->var != var || (exec_cb && a->exec_cb != exec_cb)) continue;
        a->dead = true;
        found = true;
    }
    compact();
    return found;
}

void anim_del_all() {
    for (auto &a : g_anims)
        a->dead = true;
    compact();
}

Anim *anim_get(void *var, anim_exec_xcb_t exec_cb) {
    for (auto &a : g_anims)
        if (!a->dead && a->var == var && (!exec_cb || a->exec_cb == exec_cb)) return a.get();
    return nullptr;
}

uint16_t anim_count_running() {
    return static_cast<uint16_t>(
        std::count_if(g_anims.begin(), g_anims.end(), [](const auto &a) { return !a->dead; }));
}

uint32_t anim_speed_to_time(uint32_t speed, int32_t start, int32_t end) {
    // Example: 0 to 50 at a speed of 200 per second gives 50 * 1000 / 200 = 250 ms. Zero distance
    // or zero speed gives 1.
    const uint32_t d = static_cast<uint32_t>(std::abs(start - end));
    uint32_t t = speed ? (d * 1000) / speed : 0;
    return t == 0 ? 1 : t;
}

void anim_del_subtree(Obj *obj) {
    for (auto &a : g_anims) {
        if (a->dead) continue;
        Obj *v = static_cast<Obj *>(a->var);
        // `var` can be any pointer, so the registry must know it before isAncestorOf may use it as
        // an object.
        if (v == obj || (obj_registry_contains(v) && obj->isAncestorOf(v))) a->dead = true;
    }
    compact();
}

// ---------------------------------------------------------------- paths

int32_t bezier3(uint32_t t, uint32_t u0, uint32_t u1, uint32_t u2, uint32_t u3) {
    // Example: ease-in at t = 512 has r2 = t2 = 256 and t3 = 128; the terms are 0 + 18 + 37 + 128
    // = 183, so half the time covers about 18% of the way.
    const uint32_t r = 1024 - t;
    const uint32_t r2 = (r * r) >> 10;
    const uint32_t r3 = (r2 * r) >> 10;
    const uint32_t t2 = (t * t) >> 10;
    const uint32_t t3 = (t2 * t) >> 10;
    const uint32_t v1 = (r3 * u0) >> 10;
    const uint32_t v2 = (3 * r2 * t * u1) >> 20;
    const uint32_t v3 = (3 * r * t2 * u2) >> 20;
    const uint32_t v4 = (t3 * u3) >> 10;
    return static_cast<int32_t>(v1 + v2 + v3 + v4);
}

static uint32_t anim_t(const Anim *a) {
    if (a->time <= 0) return 1024;
    const int64_t t = static_cast<int64_t>(a->act_time) * 1024 / a->time;
    return static_cast<uint32_t>(std::clamp<int64_t>(t, 0, 1024));
}

static int32_t apply_step(const Anim *a, int32_t step) {
    // The shift rounds down, also for falling values: step 61 gives 5 on the way from 0 to 100,
    // but 94 from 100 to 0. Step 1024 lands exactly on end_value.
    const int64_t v = (static_cast<int64_t>(step) * (a->end_value - a->start_value)) >> 10;
    return static_cast<int32_t>(v + a->start_value);
}

int32_t anim_path_linear(const Anim *a) {
    return apply_step(a, static_cast<int32_t>(anim_t(a)));
}
int32_t anim_path_ease_in(const Anim *a) {
    return apply_step(a, bezier3(anim_t(a), 0, 50, 100, 1024));
}
int32_t anim_path_ease_out(const Anim *a) {
    return apply_step(a, bezier3(anim_t(a), 0, 900, 950, 1024));
}
int32_t anim_path_ease_in_out(const Anim *a) {
    return apply_step(a, bezier3(anim_t(a), 0, 50, 952, 1024));
}
int32_t anim_path_step(const Anim *a) {
    return a->act_time >= a->time ? a->end_value : a->start_value;
}

// ---------------------------------------------------------------- stepping

static void step_all(uint32_t elapsed) {
    ++g_stepping;
    const size_t n = g_anims.size(); // animations started during this step wait for the next one
    for (size_t i = 0; i < n; ++i) {
        Anim *a = g_anims[i].get();
        if (a->dead) continue;
        const int32_t before = a->act_time;
        a->act_time += static_cast<int32_t>(elapsed);
        // Runs once, when the delay has elapsed; repeats do not call it again.
        if (before <= 0 && a->act_time >= 0 && !a->start_cb_called) {
            a->start_cb_called = true;
            if (a->start_cb) a->start_cb(a);
            if (a->dead) continue;
        }
        if (a->act_time < 0) continue;
        if (a->act_time > a->time) a->act_time = a->time;
        const int32_t v = a->path_cb(a);
        if (v != a->current_value) exec(a, v);
        if (a->dead || a->act_time < a->time) continue;
        if (a->repeat_cnt == LV_ANIM_REPEAT_INFINITE || a->repeat_cnt > 1) {
            if (a->repeat_cnt != LV_ANIM_REPEAT_INFINITE) --a->repeat_cnt;
            // repeat_cnt counts total runs, so 3 plays three times. The next run starts from the
            // negative delay, and time beyond the end of this run is dropped.
            a->act_time = -static_cast<int32_t>(a->repeat_delay);
            continue;
        }
        a->dead = true; // deleted first, then the ready callback sees a finished animation
        if (a->ready_cb) a->ready_cb(a);
    }
    --g_stepping;
    compact();
}

void anim_timer_handler() {
    const uint32_t now = tick_get();
    // Unsigned subtraction stays right when the tick counter wraps.
    if (now - g_last_step < LV_DISP_DEF_REFR_PERIOD) return;
    const uint32_t elapsed = now - g_last_step;
    // A late pass makes one long step instead of several: after 75 ms every animation advances by
    // 75.
    g_last_step = now;
    if (!g_anims.empty()) step_all(elapsed);
}

// An endless animation of a hidden object changes nothing on screen (the busy overlay's spinner
// turns all the time): it steps whenever a pass comes, but needs no pass of its own.
static bool anim_unseen(const Anim &a) {
    if (a.repeat_cnt != LV_ANIM_REPEAT_INFINITE) return false;
    const Obj *o = static_cast<const Obj *>(a.var);
    return obj_registry_contains(o) && !obj_is_visible(o);
}

uint32_t anim_next_step_ms(uint32_t limit) {
    if (std::none_of(g_anims.begin(), g_anims.end(),
                     [](const auto &a) { return !a->dead && !anim_unseen(*a); }))
        return limit;
    const uint32_t elapsed = tick_get() - g_last_step;
    // Example: 12 ms into a 30 ms period leaves 18, cut to `limit` if that is smaller.
    const uint32_t left = elapsed >= LV_DISP_DEF_REFR_PERIOD ? 0 : LV_DISP_DEF_REFR_PERIOD - elapsed;
    return left < limit ? left : limit;
}

} // namespace lvq
