/*
 * Drives the timer scheduler on a fake clock and checks which callbacks run, in which order, and
 * how long a caller may sleep. A test creates timers, moves the clock by hand and calls
 * sched_handler for one pass; callbacks append a word to g_log, which the test then compares. The
 * timers live in state shared by the whole process, so the fixture resets it after each test. Both
 * wrap tests start the clock just below the 32-bit limit.
 */
#include "platform/sched.h"
#include "platform/tick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Callbacks are plain functions and cannot capture a test's locals, so they report through this
// global.
std::vector<std::string> g_log;

struct SchedTest : ::testing::Test {
    void SetUp() override {
        // Comes before any timer is created, since a timer's first period counts from its
        // creation.
        tick_fake_enable(1000);
        g_log.clear();
    }
    void TearDown() override {
        sched_reset_all();
        tick_fake_disable();
    }
};

// user_data must point to a C string that outlives the timer; the tests pass string literals.
void log_name(sched_timer *t) {
    g_log.push_back(static_cast<const char *>(t->user_data));
}

TEST_F(SchedTest, timer_fires_when_its_period_has_passed_and_not_before) {
    sched_timer_create(log_name, 100, (void *)"a");
    tick_fake_advance(99);
    sched_handler();
    EXPECT_TRUE(g_log.empty());
    tick_fake_advance(1);
    sched_handler();
    EXPECT_EQ(g_log, std::vector<std::string>{"a"});
    sched_handler();
    EXPECT_EQ(g_log.size(), 1u) << "period counts from the last run";
}

TEST_F(SchedTest, newer_timers_run_first_in_a_pass) {
    sched_timer_create(log_name, 10, (void *)"old");
    sched_timer_create(log_name, 10, (void *)"new");
    tick_fake_advance(10);
    sched_handler();
    EXPECT_EQ(g_log, (std::vector<std::string>{"new", "old"}));
}

TEST_F(SchedTest, repeat_count_one_deletes_the_timer_after_its_call) {
    sched_timer *t = sched_timer_create(log_name, 5, (void *)"once");
    sched_timer_set_repeat_count(t, 1);
    tick_fake_advance(5);
    sched_handler();
    tick_fake_advance(5);
    sched_handler();
    EXPECT_EQ(g_log.size(), 1u);
    EXPECT_EQ(sched_timer_count(), 0);
}

// The pause lasts five periods, yet the timer runs once after the resume: missed periods are not
// made up.
TEST_F(SchedTest, resume_keeps_last_run_so_a_long_pause_fires_at_the_next_pass) {
    sched_timer *t = sched_timer_create(log_name, 100, (void *)"p");
    sched_timer_pause(t);
    tick_fake_advance(500);
    sched_handler();
    EXPECT_TRUE(g_log.empty());
    sched_timer_resume(t);
    sched_handler();
    EXPECT_EQ(g_log.size(), 1u);
}

TEST_F(SchedTest, ready_fires_next_pass_and_reset_waits_a_full_period) {
    sched_timer *t = sched_timer_create(log_name, 1000, (void *)"r");
    sched_timer_ready(t);
    sched_handler();
    EXPECT_EQ(g_log.size(), 1u);
    tick_fake_advance(900);
    // The last run was 900 ms ago; without the reset the timer would fire during the next 999 ms.
    // With it, the full 1000 ms start again here.
    sched_timer_reset(t);
    tick_fake_advance(999);
    sched_handler();
    EXPECT_EQ(g_log.size(), 1u);
    tick_fake_advance(1);
    sched_handler();
    EXPECT_EQ(g_log.size(), 2u);
}

void delete_self(sched_timer *t) {
    g_log.push_back("del");
    sched_timer_del(t);
}

TEST_F(SchedTest, a_timer_may_delete_itself_in_its_callback) {
    sched_timer *t = sched_timer_create(delete_self, 10, nullptr);
    sched_timer_set_repeat_count(t, 1); // would also be deleted by the count: must not double free
    sched_timer_create(log_name, 10, (void *)"other");
    tick_fake_advance(10);
    sched_handler();
    EXPECT_EQ(sched_timer_count(), 1);
    // Newer timers run first, so "other" runs before the timer that deletes itself; it is also the
    // one timer left.
    EXPECT_EQ(g_log, (std::vector<std::string>{"other", "del"}));
}

void async_log(void *data) {
    g_log.push_back(static_cast<const char *>(data));
}

void spawn_async(sched_timer *) {
    g_log.push_back("spawn");
    sched_async_call(async_log, (void *)"deferred");
}

TEST_F(SchedTest, deferred_call_made_in_a_callback_runs_in_the_same_pass) {
    sched_timer *t = sched_timer_create(spawn_async, 10, nullptr);
    sched_timer_set_repeat_count(t, 1);
    tick_fake_advance(10);
    sched_handler();
    EXPECT_EQ(g_log, (std::vector<std::string>{"spawn", "deferred"}));
    // Both the timer with its single repeat and the deferred call are gone after the pass.
    EXPECT_EQ(sched_timer_count(), 0);
}

TEST_F(SchedTest, deferred_call_made_outside_runs_at_the_next_pass_once) {
    sched_async_call(async_log, (void *)"x");
    EXPECT_TRUE(g_log.empty());
    sched_handler();
    sched_handler();
    EXPECT_EQ(g_log, std::vector<std::string>{"x"});
}

TEST_F(SchedTest, cancelled_deferred_call_never_runs) {
    sched_async_call(async_log, (void *)"x");
    EXPECT_EQ(sched_async_call_cancel(async_log, (void *)"x"), 1);
    sched_handler();
    EXPECT_TRUE(g_log.empty());
}

// The clock reaches 0 after 16 ms, so the timer falls due at tick 4. At tick 3 the unsigned
// difference 3 - 0xFFFFFFF0 is still 19, one short of the period.
TEST_F(SchedTest, timing_survives_the_32_bit_tick_wrap) {
    tick_fake_set(0xFFFFFFF0u);
    sched_timer_create(log_name, 20, (void *)"w");
    tick_fake_advance(19);
    sched_handler();
    EXPECT_TRUE(g_log.empty());
    tick_fake_advance(1);
    sched_handler();
    EXPECT_EQ(g_log.size(), 1u);
}

// The loop sleeps until the first deadline: the nearest running timer that is not lazy.
TEST_F(SchedTest, next_due_is_the_nearest_running_timer_that_is_not_lazy) {
    EXPECT_EQ(sched_next_due_ms(1000), 1000u) << "no timer: the caller's limit";
    sched_timer *slow = sched_timer_create(log_name, 500, (void *)"slow");
    sched_timer *fast = sched_timer_create(log_name, 50, (void *)"fast");
    // Leaves 30 ms for fast and 480 ms for slow, the values the cases expect.
    tick_fake_advance(20);
    struct Case {
        const char *what;
        bool fast_paused, fast_lazy;
        uint32_t limit, expected;
    };
    const Case cases[] = {
        {"the nearest timer", false, false, 1000, 30},
        {"the limit when it comes first", false, false, 10, 10},
        {"a paused timer does not count", true, false, 1000, 480},
        {"a lazy timer does not count", false, true, 1000, 480},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets both flags, so nothing carries over from the one before.
        fast->paused = c.fast_paused;
        sched_timer_set_lazy(fast, c.fast_lazy);
        EXPECT_EQ(sched_next_due_ms(c.limit), c.expected);
    }
    sched_timer_set_lazy(fast, false);
    fast->paused = false;
    sched_timer_ready(slow);
    EXPECT_EQ(sched_next_due_ms(1000), 0u) << "a ready timer is due now";
    sched_timer_reset(slow);
    // fast is now 60 ms into its 50 ms period. The time left must stop at 0; an unsigned
    // difference would turn into a huge wait.
    tick_fake_advance(40);
    EXPECT_EQ(sched_next_due_ms(1000), 0u) << "an overdue timer is due now";
    sched_async_call([](void *) {}, nullptr);
    EXPECT_EQ(sched_next_due_ms(1000), 0u) << "a deferred call is due at once";
}

TEST_F(SchedTest, a_lazy_timer_still_runs_when_a_pass_finds_it_due) {
    sched_timer *t = sched_timer_create(log_name, 20, (void *)"lazy");
    sched_timer_set_lazy(t, true);
    tick_fake_advance(19);
    sched_handler();
    EXPECT_TRUE(g_log.empty());
    // Lazy only keeps the timer out of the sleep calculation; a pass still runs it, once, however
    // late it is.
    tick_fake_advance(500);
    sched_handler();
    EXPECT_EQ(g_log, std::vector<std::string>{"lazy"});
}

TEST_F(SchedTest, next_due_survives_the_32_bit_tick_wrap) {
    tick_fake_set(0xFFFFFFF0u);
    sched_timer_create(log_name, 40, (void *)"w");
    tick_fake_advance(25); // across the wrap
    // 25 of the 40 ms have passed, with the clock now at tick 9, so 15 remain.
    EXPECT_EQ(sched_next_due_ms(1000), 15u);
}

} // namespace

// Whatever ends a timer (its last repeat, a delete, a reset) calls its on_delete exactly once, so
// that records owned through user_data are never leaked; pending deferred calls are freed too
// (run under LeakSanitizer in CI).
TEST_F(SchedTest, on_delete_runs_once_however_the_timer_ends) {
    // Static, so that the lambda without captures, which has to convert to a plain function
    // pointer, can still count. It is set to 0 again below because it keeps its value if the test
    // is repeated in one process.
    static int freed = 0;
    freed = 0;
    auto make = [](int32_t repeat) {
        sched_timer *t = sched_timer_create([](sched_timer *) {}, 10, nullptr);
        t->on_delete = [](sched_timer *) { ++freed; };
        sched_timer_set_repeat_count(t, repeat);
        return t;
    };
    // One timer for each way to end: this one by its repeat count, the next by a delete, the last
    // by the reset. A count of -1 keeps a timer alive after its run.
    make(1);
    sched_timer *deleted = make(-1);
    make(-1);
    tick_fake_advance(10);
    sched_handler();
    EXPECT_EQ(freed, 1) << "last repeat";
    sched_timer_del(deleted);
    EXPECT_EQ(freed, 2) << "deleted";
    sched_async_call([](void *) {}, nullptr);
    sched_reset_all();
    EXPECT_EQ(freed, 3) << "reset";
    EXPECT_EQ(sched_timer_count(), 0);
}
