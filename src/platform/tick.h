#pragma once
#include <cstdint>

// The millisecond tick: a 32-bit count from a monotonic clock, compared by unsigned difference.
// Everything in the core and the interface reads time through tick_get(), so that tests can
// replace the clock with a fake one and run retries, timeouts and timers without sleeping.

using tick_source_fn = uint32_t (*)();

uint32_t tick_get();
// Milliseconds from `since` to now; correct across the 32-bit wrap.
inline uint32_t tick_elapsed(uint32_t since) { return tick_get() - since; }
// nullptr restores the monotonic clock.
void tick_set_source(tick_source_fn source);
void tick_sleep(uint32_t ms);

// A fake clock for tests: tick_get() returns the fake time until tick_fake_disable().
void tick_fake_enable(uint32_t start_ms);
void tick_fake_advance(uint32_t ms);
void tick_fake_set(uint32_t now_ms);
void tick_fake_disable();
bool tick_is_fake();
