/*
 * Checks the counting semaphore and the thread wrapper, first alone and then together. A wait
 * returns -1 when it takes a count and 0 when it times out. With the fake clock on, a wait that
 * would time out moves the clock forward instead of blocking, so those tests run without real
 * delay. Workers use locals of the test through a pointer, so the test joins them before these
 * locals go.
 */
#include "platform/sem.h"
#include "platform/thread.h"
#include "platform/tick.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

// The clock is global, so TearDown must turn the fake off or later tests would run on it.
struct FakeClock : ::testing::Test {
    void SetUp() override { tick_fake_enable(1000); }
    void TearDown() override { tick_fake_disable(); }
};

void bump(void *arg) {
    static_cast<std::atomic<int> *>(arg)->fetch_add(1);
}

struct waker_arg {
    sem_handle *sem;
    int releases;
};
void release_many(void *arg) {
    auto *w = static_cast<waker_arg *>(arg);
    for (int k = 0; k < w->releases; ++k)
        sem_release(w->sem);
}

} // namespace

TEST(Sem, wait_on_a_released_semaphore_takes_the_count_at_once) {
    sem_handle *s = sem_create();
    sem_release(s);
    EXPECT_EQ(sem_wait(s, 10000), -1);
    EXPECT_EQ(sem_count(s), 0u);
    sem_destroy(s);
}

TEST(Sem, wait_on_an_unreleased_semaphore_times_out_with_zero) {
    sem_handle *s = sem_create();
    EXPECT_EQ(sem_wait(s, 1), 0);
    sem_destroy(s);
}

TEST(Sem, count_stops_at_its_maximum) {
    sem_handle *s = sem_create();
    for (uint32_t k = 0; k < SEM_MAX_COUNT + 10; ++k)
        sem_release(s);
    EXPECT_EQ(sem_count(s), SEM_MAX_COUNT);
    sem_destroy(s);
}

TEST(Sem, absent_handle_is_ignored_by_release_and_sleeps_in_wait) {
    sem_release(nullptr);
    EXPECT_EQ(sem_count(nullptr), 0u);
    // The clock goes from 50 to 70: with no semaphore to wait on, the whole timeout of 20 passes.
    tick_fake_enable(50);
    EXPECT_EQ(sem_wait(nullptr, 20), 0);
    EXPECT_EQ(tick_get(), 70u);
    tick_fake_disable();
}

TEST_F(FakeClock, unreleased_wait_advances_the_fake_clock_instead_of_blocking) {
    sem_handle *s = sem_create();
    EXPECT_EQ(sem_wait(s, 20), 0);
    EXPECT_EQ(tick_get(), 1020u);
    sem_release(s);
    EXPECT_EQ(sem_wait(s, 20), -1);
    EXPECT_EQ(tick_get(), 1020u);
    sem_destroy(s);
}

TEST(Thread, started_thread_runs_and_join_waits_for_it) {
    std::atomic<int> runs{0};
    thread_id ids[4] = {};
    for (auto &id : ids)
        ASSERT_EQ(thread_start(bump, &runs, &id), 0);
    for (auto id : ids)
        EXPECT_NE(id, 0u);
    EXPECT_NE(ids[0], ids[1]);
    for (auto id : ids)
        thread_join(id);
    EXPECT_EQ(runs.load(), 4);
}

TEST(Thread, null_function_fails_and_stores_zero) {
    thread_id id = 77;
    EXPECT_EQ(thread_start(nullptr, nullptr, &id), -1);
    EXPECT_EQ(id, 0u);
}

TEST(Thread, joining_an_unknown_or_finished_id_returns) {
    std::atomic<int> runs{0};
    thread_id id = 0;
    ASSERT_EQ(thread_start(bump, &runs, &id), 0);
    thread_join(id);
    // The thread is already joined here; this call and the two with ids this test was never given
    // must all return.
    thread_join(id);
    thread_join(0);
    thread_join(0xFFFFFFF0u);
    EXPECT_EQ(runs.load(), 1);
}

TEST(Thread, releases_from_another_thread_wake_every_wait) {
    sem_handle *s = sem_create();
    waker_arg arg{s, 100};
    thread_id id = 0;
    ASSERT_EQ(thread_start(release_many, &arg, &id), 0);
    int taken = 0;
    // A release may come before or after its wait: early ones stay in the count, so no wake-up is
    // lost.
    for (int k = 0; k < 100; ++k)
        if (sem_wait(s, 5000) == -1) taken++;
    thread_join(id);
    EXPECT_EQ(taken, 100);
    EXPECT_EQ(sem_count(s), 0u);
    sem_destroy(s);
}
