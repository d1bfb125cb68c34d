#pragma once
// The core's global state between interface tests: hooks, slots, queues, flags, its own timers and
// the link backends, so that no test sees what the one before it left behind.

namespace ui_test {

enum class engine_reset {
    // The engine's timers deleted (supervision, panel, scene progress and transfer) and dispatch
    // stopped. For before the Display goes: the scheduler is emptied with it, and the widgets' delete
    // handlers may still read the rest of the state.
    timers,
    // The timers as above, then every hook, slot, queue and flag back to its start-up value and the
    // built-in link backends in place again. For SetUp, and for TearDown once the Display is gone.
    full,
};

void reset_engine_state(engine_reset what = engine_reset::full);

} // namespace ui_test
