/*
 * Drives the link supervision with a faked clock and a backend that records what is sent. Tests
 * either feed a frame to dispatch_frame and step the scheduler, or set the link flags by hand and
 * call supervision_pass directly when a timer would blur the moment. A rising edge of link_online
 * brings the overlay, an identity request and a delayed full read; a falling edge reports offline
 * and closes some kinds of link. Results are read from the recorded events and frames and from the
 * marks in param_reads. Nearly all of this is global state, which the fixture resets around each
 * test.
 */
#include "app/core/supervision.h"

#include "link/frame.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/engine.h"
#include "model/names.h"
#include "model/ui_hooks.h"
#include "platform/sched.h"
#include "platform/tick.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// These are file-level because the backend's plain functions and the captureless hooks write to
// them. SetUp empties them again.
std::vector<bytes> g_sent;
std::vector<std::string> g_events;
int g_closes = 0;
bool g_list_open = false;

void fake_open() {}
void fake_send(const uint8_t *b, size_t n) {
    g_sent.emplace_back(b, b + n);
}
// Delivers nothing, so no answer reaches the program unless a test hands one to dispatch_frame.
size_t fake_receive(byte_ring *) {
    return 0;
}
void fake_close() {
    ++g_closes;
}
const link_backend fake_backend = {"fake", fake_open, fake_send, fake_receive, fake_close};

// The payload is placed at offset 3 of the same buffer that frame_build fills, and the resize
// keeps the length it reports. Framing takes five bytes, so a one-byte payload makes a frame of
// six.
bytes make_frame(uint8_t cmd, const bytes &payload) {
    bytes f(payload.size() + 5);
    std::copy(payload.begin(), payload.end(), f.begin() + 3);
    f.resize(frame_build(f.data(), f.size(), cmd, f.data() + 3, payload.size()));
    return f;
}

// A read answer carrying one pair, as the mixer sends it.
void read_answer_arrives() {
    // The first two bytes are 0x08DD, which is 2269, the first of the polled status words.
    bytes f = make_frame(CMD_PARAM_READ, {0x08, 0xDD, 0x00, 0x01});
    dispatch_frame(f.data(), f.size());
}

// A request is told by its single zero payload byte, which makes six bytes in all, with the
// command at index 2.
int identity_requests() {
    int n = 0;
    for (const bytes &f : g_sent)
        if (f.size() == 6 && f[2] == CMD_IDENTITY && f[3] == 0) ++n;
    return n;
}

// Tells a full read from an ordinary pass, which marks just 13 words: word 1 and the twelve from
// 2269 to 2280.
bool every_word_marked_for_reading() {
    for (size_t id = 0; id < PARAM_COUNT; ++id)
        if (!pending_test(param_reads, static_cast<ParamId>(id))) return false;
    return true;
}

struct Supervision : ::testing::Test {
    void SetUp() override {
        tick_fake_enable(100000);
        sched_reset_all();
        app_state_reset();
        ui_hooks_clear();
        engine_init();
        link_kind = LINK_KIND_UDP;
        // The fake has to be in place for the whole range of kinds before link_open below, or
        // opening would reach a real backend.
        for (int k = LINK_KIND_SERIAL; k <= LINK_KIND_NONE; ++k)
            link_backend_replace(k, &fake_backend);
        link_open(app_wake);
        // Cleared after the setup calls, so that nothing they sent or reported is counted in a
        // test.
        g_sent.clear();
        g_events.clear();
        g_closes = 0;
        g_list_open = false;
        // The hooks write to one list, which lets tests check the order between them, such as the
        // overlay before the online mark.
        supervision_hooks.loading_overlay_show = [] { g_events.push_back("overlay"); };
        supervision_hooks.nav_bar_set_online = [](bool on) { g_events.push_back(on ? "online" : "offline"); };
        supervision_hooks.device_list_is_open = [] { return g_list_open; };
        ui_hooks.rejected_notice_show = [] { g_events.push_back("rejected"); };
    }
    // Clears the globals for whichever test runs next. The faked clock goes last, after the timers
    // that ran by it are reset.
    void TearDown() override {
        supervision_reset();
        sched_reset_all();
        for (int k = LINK_KIND_SERIAL; k <= LINK_KIND_NONE; ++k)
            link_backend_replace(k, nullptr);
        ui_hooks_clear();
        app_state_reset();
        tick_fake_disable();
    }
    // Runs the scheduler in 20 ms steps, as the main loop would.
    void run_ms(uint32_t ms) {
        // Rounds up to whole steps: 1000 ms takes 50 steps, while 1010 ms would take 51 and
        // advance the clock by 1020.
        for (uint32_t t = 0; t < ms; t += 20) {
            tick_fake_advance(20);
            sched_handler();
        }
    }
};

TEST_F(Supervision, the_first_pass_runs_at_the_next_timer_pass_and_reads_word_1_and_words_2269_to_2280) {
    supervision_start();
    // The clock has not moved since the start, so the first pass must be due at once and not a
    // full period later.
    sched_handler();
    // Exactly word 1 and words 2269..2280, nothing else.
    std::vector<size_t> read;
    for (size_t id = 0; id < PARAM_COUNT; ++id)
        if (pending_test(param_reads, static_cast<ParamId>(id))) read.push_back(id);
    std::vector<size_t> expected = {1};
    for (size_t id = 2269; id <= 2280; ++id)
        expected.push_back(id);
    EXPECT_EQ(read, expected);
}

TEST_F(Supervision, polls_no_probe_word_with_a_local_service_and_no_status_words_while_the_list_is_open) {
    local_datacenter = true;
    g_list_open = true;
    supervision_pass();
    EXPECT_FALSE(pending_test(param_reads, SUPERVISION_PROBE_WORD));
    EXPECT_FALSE(pending_test(param_reads, SUPERVISION_POLL_FIRST));

    // Both earlier conditions are lifted, so poll_enabled alone has to hold back the probe word
    // and the status words.
    local_datacenter = false;
    g_list_open = false;
    poll_enabled = false;
    supervision_pass();
    EXPECT_FALSE(pending_test(param_reads, SUPERVISION_PROBE_WORD));
    EXPECT_FALSE(pending_test(param_reads, SUPERVISION_POLL_FIRST));
}

TEST_F(Supervision, a_read_answer_brings_overlay_indicator_identity_request_and_a_full_read_a_second_later) {
    supervision_start();
    sched_handler();
    EXPECT_TRUE(g_events.empty());

    read_answer_arrives();
    ASSERT_TRUE(link_online);
    // Drops the marks made so far, so that those found later come from later passes.
    sync_cancel_all();
    run_ms(1000); // the next pass sees the rising edge
    ASSERT_EQ(g_events, (std::vector<std::string>{"overlay", "online"}));
    EXPECT_EQ(identity_requests(), 1);
    EXPECT_TRUE(link_was_online);
    EXPECT_TRUE(resync_scheduled());
    // The pass that sees the edge merely schedules the full read; the marks appear one second
    // later.
    EXPECT_FALSE(every_word_marked_for_reading());
    EXPECT_FALSE(resync_done);

    run_ms(1000);
    EXPECT_TRUE(every_word_marked_for_reading());
    // The 16 low bits stand for the scene names. The strip mask below is built from a 64-bit one
    // because a plain int could not be shifted by 32 or more.
    EXPECT_EQ(scene_name_reads.mask & 0xFFFF, 0xFFFFu);
    EXPECT_EQ(strip_name_reads.mask & ((uint64_t{1} << STRIP_NAME_COUNT) - 1),
              (uint64_t{1} << STRIP_NAME_COUNT) - 1);
    EXPECT_TRUE(resync_done);
    EXPECT_FALSE(resync_scheduled());
    // Staying online repeats nothing.
    EXPECT_EQ(identity_requests(), 1);
    EXPECT_EQ(g_events.size(), 2u);
}

// Two seconds stay below the limit of 5100 ms, and each answer restarts the count. Ten rounds
// cover 20 seconds, so a count that did not restart would run out.
TEST_F(Supervision, answers_every_two_seconds_keep_the_link_online) {
    supervision_start();
    sched_handler();
    for (int i = 0; i < 10; ++i) {
        read_answer_arrives();
        run_ms(2000);
        ASSERT_TRUE(link_online) << i;
    }
    EXPECT_EQ(g_events, (std::vector<std::string>{"overlay", "online"}));
}

TEST_F(Supervision, silence_takes_the_link_offline_between_5100_and_6100_ms_after_the_last_answer) {
    supervision_start();
    sched_handler();
    read_answer_arrives();
    run_ms(1000);
    ASSERT_TRUE(link_online);
    // Keep answering for a while, then stop.
    read_answer_arrives();
    uint32_t last = tick_get();
    uint32_t fell = 0;
    // Stops at the first step that finds the link down; fell then holds the silence in
    // milliseconds and is no longer zero.
    for (uint32_t t = 0; t < 8000 && !fell; t += 20) {
        tick_fake_advance(20);
        sched_handler();
        if (!link_online) fell = tick_get() - last;
    }
    EXPECT_GE(fell, LINK_OFFLINE_MS);
    // The silence is looked at once per pass, so a limit reached just after one pass is noticed up
    // to a period later: 5100 + 1000 = 6100 ms.
    EXPECT_LE(fell, LINK_OFFLINE_MS + SUPERVISION_PERIOD_MS);
    EXPECT_EQ(g_events.back(), "offline");
    EXPECT_FALSE(link_was_online);
}

TEST_F(Supervision, the_edge_is_exact_at_5100_ms) {
    // The flags are set by hand and the pass is called directly, so one millisecond decides: 5099
    // keeps the link, 5100 drops it.
    link_online = true;
    link_was_online = true;
    link_last_rx_ms = tick_get();
    tick_fake_advance(5099);
    supervision_pass();
    EXPECT_TRUE(link_online);
    tick_fake_advance(1);
    supervision_pass();
    EXPECT_FALSE(link_online);
    EXPECT_EQ(g_events, (std::vector<std::string>{"offline"}));
}

TEST_F(Supervision, silence_is_measured_across_the_tick_wrap) {
    tick_fake_set(0xFFFFFF00u);
    link_online = true;
    link_was_online = true;
    link_last_rx_ms = tick_get();
    // The tick goes from 0xFFFFFF00 to 0x00000100. Unsigned subtraction still gives 0x200, far
    // below 5100, while comparing the raw values would see time run backwards.
    tick_fake_advance(0x200); // wraps, 512 ms later
    supervision_pass();
    EXPECT_TRUE(link_online);
}

// Serial stays open like UDP. Both flags are set again in each round, because a pass that handles
// the falling edge clears link_was_online.
TEST_F(Supervision, a_falling_edge_closes_tcp_and_demo_but_not_udp) {
    struct kind_case {
        int kind;
        int closes;
    };
    for (kind_case c : {kind_case{LINK_KIND_UDP, 0}, kind_case{LINK_KIND_TCP, 1},
                        kind_case{LINK_KIND_DEMO, 1}, kind_case{LINK_KIND_SERIAL, 0}}) {
        g_closes = 0;
        link_kind = c.kind;
        link_online = false;
        link_was_online = true;
        supervision_pass();
        EXPECT_EQ(g_closes, c.closes) << c.kind;
    }
}

TEST_F(Supervision, going_online_twice_shows_the_overlay_and_reads_in_full_both_times) {
    supervision_start();
    sched_handler();
    for (int round = 0; round < 2; ++round) {
        read_answer_arrives();
        run_ms(1000);
        // Without this the marks of the first round could still stand in the second and hide a
        // full read that did not happen.
        sync_cancel_all();
        run_ms(1000);
        EXPECT_TRUE(every_word_marked_for_reading()) << round;
        run_ms(6000); // silence: offline again
        EXPECT_FALSE(link_online) << round;
    }
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"overlay", "online", "offline", "overlay", "online", "offline"}));
    EXPECT_EQ(identity_requests(), 2);
}

TEST_F(Supervision, identity_of_our_kind_changes_nothing) {
    device_identity_check(0xE002, 0x22);
    EXPECT_FALSE(device_rejected);
    EXPECT_TRUE(poll_enabled);
    EXPECT_EQ(link_kind, LINK_KIND_UDP);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(Supervision, another_code_or_model_rejects_the_mixer_for_good) {
    struct id_case {
        uint16_t code;
        uint8_t model;
    };
    // The cases differ from the accepted pair 0xE002 and 0x22 in the code alone, in the model
    // alone, and in both.
    for (id_case c : {id_case{0xE003, 0x22}, id_case{0xE002, 0x21}, id_case{0x0000, 0x00}}) {
        app_state_reset();
        link_kind = LINK_KIND_UDP;
        // A peer other than zero is needed, or the check that rejecting clears it would prove
        // nothing.
        link_set_peer(0x7F000001);
        g_events.clear();
        device_identity_check(c.code, c.model);
        EXPECT_TRUE(device_rejected);
        EXPECT_FALSE(poll_enabled);
        EXPECT_EQ(link_kind, LINK_KIND_NONE);
        EXPECT_EQ(link_peer(), 0u);
        EXPECT_EQ(g_events, (std::vector<std::string>{"rejected"}));
    }
}

TEST_F(Supervision, a_rejected_mixer_stops_polling_and_is_not_read_again) {
    supervision_start();
    sched_handler();
    read_answer_arrives();
    run_ms(1000);
    // The payload carries code 0xE003 with the right model 0x22, so the rejection comes from the
    // code. It takes the path through dispatch_frame instead of calling the check directly.
    bytes wrong = make_frame(CMD_IDENTITY, {0x00, 0xE0, 0x03, 0x22, 0x00, 'x', 0x00});
    dispatch_frame(wrong.data(), wrong.size());
    ASSERT_TRUE(device_rejected);
    run_ms(1000); // the first full read still runs once
    EXPECT_TRUE(resync_done);

    sync_cancel_all();
    // Setting both flags to offline lets the next answer make a fresh rising edge, the situation
    // that would normally schedule another full read.
    link_online = false;
    link_was_online = false;
    read_answer_arrives(); // whatever still arrives
    run_ms(1000);
    EXPECT_FALSE(pending_test(param_reads, SUPERVISION_PROBE_WORD));
    EXPECT_FALSE(pending_test(param_reads, SUPERVISION_POLL_FIRST));
    run_ms(1000);
    EXPECT_FALSE(every_word_marked_for_reading());
    // Word 100 is outside the polled words, so a mark on it could come from a full read but not
    // from a poll.
    EXPECT_FALSE(pending_test(param_reads, 100));
}

TEST_F(Supervision, deferred_resync_runs_for_a_rejected_mixer_only_until_it_has_run_once) {
    device_rejected = true;
    resync_done = false;
    resync_deferred();
    EXPECT_TRUE(every_word_marked_for_reading());
    EXPECT_TRUE(resync_done);
    sync_cancel_all();
    resync_deferred();
    // Word 0 is not polled either, so its missing mark shows that the second call did nothing.
    EXPECT_FALSE(pending_test(param_reads, 0));
}

} // namespace
