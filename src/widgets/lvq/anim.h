#pragma once
// Animations with the graphics library's semantics: stepped every 30 ms on the core tick, integer
// Bezier paths, early apply of the start value, replacement of a running animation with the same
// variable and exec callback, deletion before the ready callback.
#include <cstdint>

namespace lvq {

struct Anim;
using anim_exec_xcb_t = void (*)(void *var, int32_t value);
using anim_custom_exec_cb_t = void (*)(Anim *a, int32_t value);
using anim_path_cb_t = int32_t (*)(const Anim *a);
using anim_ready_cb_t = void (*)(Anim *a);
using anim_start_cb_t = void (*)(Anim *a);

inline constexpr uint16_t LV_ANIM_REPEAT_INFINITE = 0xFFFF;

struct Anim {
    void *var = nullptr;
    anim_exec_xcb_t exec_cb = nullptr;
    anim_custom_exec_cb_t custom_exec_cb = nullptr;
    anim_start_cb_t start_cb = nullptr;
    anim_ready_cb_t ready_cb = nullptr;
    anim_path_cb_t path_cb = nullptr;
    void *user_data = nullptr;
    int32_t start_value = 0;
    int32_t current_value = 0;
    int32_t end_value = 100;
    int32_t time = 500;
    int32_t act_time = 0; // negative while the delay runs
    uint32_t repeat_delay = 0;
    uint16_t repeat_cnt = 1;
    bool early_apply = true;
    // internal
    bool start_cb_called = false;
    bool dead = false;
};

void anim_init(Anim *a);
inline void anim_set_var(Anim *a, void *var) {
    a->var = var;
}
inline void anim_set_exec_cb(Anim *a, anim_exec_xcb_t cb) {
    a->exec_cb = cb;
}
inline void anim_set_custom_exec_cb(Anim *a, anim_custom_exec_cb_t cb) {
    a->custom_exec_cb = cb;
}
inline void anim_set_time(Anim *a, uint32_t ms) {
    a->time = static_cast<int32_t>(ms);
}
inline void anim_set_delay(Anim *a, uint32_t ms) {
    a->act_time = -static_cast<int32_t>(ms);
}
inline void anim_set_values(Anim *a, int32_t start, int32_t end) {
    a->start_value = start;
    a->current_value = start;
    a->end_value = end;
}
inline void anim_set_path_cb(Anim *a, anim_path_cb_t cb) {
    a->path_cb = cb;
}
inline void anim_set_start_cb(Anim *a, anim_start_cb_t cb) {
    a->start_cb = cb;
}
inline void anim_set_ready_cb(Anim *a, anim_ready_cb_t cb) {
    a->ready_cb = cb;
}
inline void anim_set_repeat_count(Anim *a, uint16_t n) {
    a->repeat_cnt = n;
}
inline void anim_set_repeat_delay(Anim *a, uint32_t ms) {
    a->repeat_delay = ms;
}
inline void anim_set_early_apply(Anim *a, bool en) {
    a->early_apply = en;
}
inline void anim_set_user_data(Anim *a, void *d) {
    a->user_data = d;
}
inline void *anim_get_user_data(const Anim *a) {
    return a->user_data;
}

// Copies the description into the running list and returns the running animation.
Anim *anim_start(const Anim *a);
// Deletes the running animations of var with this exec callback (nullptr: any); true if one was found.
bool anim_del(void *var, anim_exec_xcb_t exec_cb);
void anim_del_all();
Anim *anim_get(void *var, anim_exec_xcb_t exec_cb);
uint16_t anim_count_running();
uint32_t anim_speed_to_time(uint32_t speed, int32_t start, int32_t end);

// Paths: t = act_time * 1024 / time, value = start + ((step * (end - start)) >> 10).
int32_t anim_path_linear(const Anim *a);
int32_t anim_path_ease_in(const Anim *a);
int32_t anim_path_ease_out(const Anim *a);
int32_t anim_path_ease_in_out(const Anim *a);
int32_t anim_path_step(const Anim *a);
// The integer cubic Bezier of the paths, in 10-bit fixed point.
int32_t bezier3(uint32_t t, uint32_t u0, uint32_t u1, uint32_t u2, uint32_t u3);

// Runs one animation step if 30 ms have passed since the last one (called by timer_handler).
void anim_timer_handler();
// Milliseconds until the next animation step is due (0: due now); `limit` when nothing animates
// that can be seen (endless animations of hidden objects do not count).
uint32_t anim_next_step_ms(uint32_t limit);

} // namespace lvq
