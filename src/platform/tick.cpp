/*
 * Serves the tick through one atomic function pointer: null means the steady clock, fake_ms a
 * counter that moves only when told to.
 */
#include "platform/tick.h"

#include <atomic>
#include <chrono>
#include <thread>

static uint32_t monotonic_ms() {
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the count wraps about every 49.7 days.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Reader threads stamp their traces with the tick too, so the source and the fake time are atomic.
static std::atomic<tick_source_fn> g_source{nullptr};
static std::atomic<uint32_t> g_fake_now{0};

static uint32_t fake_ms() { return g_fake_now.load(std::memory_order_relaxed); }

uint32_t tick_get() {
    tick_source_fn source = g_source.load(std::memory_order_acquire);
    return source ? source() : monotonic_ms();
}

void tick_set_source(tick_source_fn source) { g_source.store(source, std::memory_order_release); }

void tick_sleep(uint32_t ms) {
    // A source other than fake_ms still sleeps for real.
    if (tick_is_fake()) {
        tick_fake_advance(ms);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void tick_fake_enable(uint32_t start_ms) {
    // Stored before the source is published with release, so a thread that sees fake_ms also sees
    // this start time.
    g_fake_now.store(start_ms, std::memory_order_relaxed);
    tick_set_source(fake_ms);
}

void tick_fake_advance(uint32_t ms) { g_fake_now.fetch_add(ms, std::memory_order_relaxed); }
void tick_fake_set(uint32_t now_ms) { g_fake_now.store(now_ms, std::memory_order_relaxed); }
void tick_fake_disable() { tick_set_source(nullptr); }
bool tick_is_fake() { return g_source.load(std::memory_order_acquire) == fake_ms; }
