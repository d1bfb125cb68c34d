/*
 * Drives the engine with hand-built frames and checks what it stores, reports and sends back. A
 * test queues bytes with feed(), lets the engine work on them with pass() or tick(), then compares
 * the engine's globals and the shared recorder rec, which the fixture's fake backend and hooks
 * fill. Frames hold the command in byte 2, the payload from byte 3 on and two trailer bytes at the
 * end. Longer exchanges use a responder that turns recorded read requests into answers. The
 * key=value reader tests call the reader directly and need none of this state.
 */
#include "engine_fixture.h"

#include "link/device.h"
#include "link/rx_queue.h"
#include "model/kv.h"

#include <cstring>

namespace {

// Answers every cmd 6 read that went out with the values id & 0xFF (or a chosen value),
// leaving out the ids in `withhold`.
struct responder {
    // An id listed here is left out of the answer, so the engine sees a read that stays open. If a
    // request holds nothing but such ids, no answer frame is built for it.
    std::vector<uint16_t> withhold;
    // The first match wins, so a second entry for the same id has no effect.
    std::vector<std::pair<uint16_t, uint16_t>> overrides;
    uint16_t value_of(uint16_t id) const {
        for (auto [oid, v] : overrides)
            if (oid == id) return v;
        // The low byte is enough for a test to recompute the expected word from the id: 300 is
        // 0x12C and answers 0x2C, which is 44.
        return static_cast<uint16_t>(id & 0xFF);
    }
    std::vector<bytes> answers(const std::vector<bytes> &sent) const {
        std::vector<bytes> out;
        // A read frame yields at most one answer frame, with the remaining ids in the order they
        // were asked for. Frames under three bytes have no command byte to look at.
        for (auto &f : sent) {
            if (f.size() < 3 || f[2] != CMD_PARAM_READ) continue;
            pair_list pairs;
            for (uint16_t id : frame_ids(f))
                if (std::find(withhold.begin(), withhold.end(), id) == withhold.end())
                    pairs.emplace_back(id, value_of(id));
            if (!pairs.empty()) out.push_back(pairs_frame(CMD_PARAM_READ, pairs));
        }
        return out;
    }
};

// Runs sender ticks with the responder until no read is pending and the falling edge was seen.
int run_full_read(Engine &e, const responder &r) {
    int ticks = 0;
    // Starting with true means the loop needs two ticks in a row that end without a pending read:
    // the one in which the flag drops and the next one, in which the engine can notice the change.
    // Starting with false would let the very first tick end the loop.
    bool was_pending = true;
    while (ticks < 400) {
        // The copy has to be taken before clear_sent(), because the answers are built from it.
        // Frames sent by the tick below are answered one round later, as with a real peer.
        auto sent = rec.sent;
        e.clear_sent();
        for (auto &a : r.answers(sent))
            e.feed(a);
        e.tick();
        ticks++;
        if (!was_pending && !reads_pending) break;
        was_pending = reads_pending;
    }
    return ticks;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Pair lists

TEST_F(Engine, read_answer_stores_known_ids_reports_them_and_marks_the_link_online) {
    tick_fake_set(123456);
    // Word 3000 lies beyond the last id, so its pair is skipped, while the pair for word 100 in
    // the same frame still counts.
    feed(pairs_frame(CMD_PARAM_READ, {{100, 5}, {3000, 7}}));
    pass();
    EXPECT_EQ(param_image[100], 5);
    EXPECT_EQ(rec.params, (std::vector<param_event>{{100, 5, PARAM_ORIGIN_READ}}));
    EXPECT_TRUE(link_online);
    EXPECT_EQ(link_last_rx_ms, 123456u);
    EXPECT_EQ(rec.lamp_changes, (std::vector<uint16_t>{100}));
}

TEST_F(Engine, mixer_change_is_echoed_byte_for_byte_before_it_is_reported) {
    bytes f = pairs_frame(CMD_PARAM_REPORT, {{200, 0x1234}, {201, 0xFFFF}});
    feed(f);
    pass();
    ASSERT_FALSE(rec.sent.empty());
    EXPECT_EQ(rec.sent[0], f);
    // Sends and reports go into one event list, which makes their relative order visible. The 37
    // is the command byte of the echoed report frame, and it has to come ahead of both words.
    ASSERT_GE(rec.events.size(), 3u);
    EXPECT_EQ(rec.events[0], "send:37");
    EXPECT_EQ(rec.events[1], "param:200");
    EXPECT_EQ(rec.events[2], "param:201");
    EXPECT_EQ(rec.params[0], (param_event{200, 0x1234, PARAM_ORIGIN_MIXER}));
    EXPECT_EQ(param_image[201], 0xFFFF);
    EXPECT_FALSE(link_online) << "only read answers prove the link alive";
}

TEST_F(Engine, system_words_2_to_53_are_stored_but_never_reported) {
    // Ids 2 and 53 are the two ends of the silent range, 1 and 54 their neighbours outside it. All
    // five share one frame, so a silent word must not stop the words behind it from being
    // reported.
    feed(pairs_frame(CMD_PARAM_READ, {{30, 9}, {2, 1}, {53, 1}, {1, 4}, {54, 6}}));
    pass();
    EXPECT_EQ(param_image[30], 9);
    EXPECT_EQ(rec.params, (std::vector<param_event>{{1, 4, 0}, {54, 6, 0}}));
}

TEST_F(Engine, answer_clears_the_read_and_resets_its_counters) {
    param_request_read(500);
    // Bit 7 is set by hand to show that it is separate from the counters: after the answer the
    // byte must be exactly 0x80, with the lower seven bits back at 0.
    param_reads.retry[500] |= 0x80;
    pass();
    feed(pairs_frame(CMD_PARAM_READ, {{500, 1}}));
    pass();
    EXPECT_FALSE(pending_test(param_reads, 500));
    EXPECT_EQ(param_reads.retry[500], 0x80);
}

// A tap while a page's entry read is on its way: the read answer that arrives afterwards holds
// the word from before the tap. The tap must still reach the mixer and stay on the page; a
// mixer-side report, made after the tap, still wins as before.
TEST_F(Engine, read_answer_older_than_a_pending_write_neither_replaces_nor_reports_the_word) {
    param_request_read(300);
    param_request_read(301);
    pass();
    param_set(300, 1200);
    // The decision is made for each word, not for the frame. Word 300 has a write waiting, so the
    // 0 is ignored and not reported; word 301 has none, so its 7 is stored and reported.
    feed(pairs_frame(CMD_PARAM_READ, {{300, 0}, {301, 7}}));
    clear_sent();
    tick();
    EXPECT_EQ(param_image[300], 1200);
    EXPECT_EQ(param_image[301], 7);
    EXPECT_FALSE(pending_test(param_reads, 300)) << "the read was answered";
    EXPECT_EQ(rec.params, (std::vector<param_event>{{301, 7, PARAM_ORIGIN_READ}}));
    bool wrote_tap = false;
    // 0x01 0x2C is 300 with the high byte first, and nine bytes is the smallest frame that holds a
    // pair. The check reads the first pair of a frame, and if several frames match, the last one
    // decides.
    for (const bytes &f : rec.sent)
        if (f.size() >= 9 && f[2] == CMD_PARAM_WRITE && f[3] == 0x01 && f[4] == 0x2C)
            wrote_tap = (f[5] << 8 | f[6]) == 1200;
    EXPECT_TRUE(wrote_tap);
    // Acknowledged: later read answers are stored again.
    feed(pairs_frame(CMD_PARAM_WRITE, {{300, 1200}}));
    pass();
    feed(pairs_frame(CMD_PARAM_READ, {{300, 5}}));
    pass();
    EXPECT_EQ(param_image[300], 5);

    // The same conflict with a report in place of a read answer: the waiting 6 gives way to the
    // mixer's 9.
    param_set(300, 6);
    feed(pairs_frame(CMD_PARAM_REPORT, {{300, 9}}));
    pass();
    EXPECT_EQ(param_image[300], 9);
}

TEST_F(Engine, pair_lists_shorter_than_nine_bytes_change_nothing) {
    // The payload names word 100 (0x0064) but holds one of the two value bytes; a whole pair needs
    // 4 + 5 = 9 bytes. The frame still counts as a sign of life, hence the online link below.
    bytes f = make_frame(CMD_PARAM_READ, {0x00, 0x64, 0x00}); // 8 bytes
    uint16_t before = param_image[100];
    feed(f);
    pass();
    EXPECT_EQ(param_image[100], before);
    EXPECT_TRUE(rec.params.empty());
    EXPECT_TRUE(link_online);
}

TEST_F(Engine, level_words_reach_the_meter) {
    // The word is the first one of output block 3, so the engine has to work out group and index
    // from the id. The decibel value is not compared.
    uint16_t id = OUTPUT_BASE + 3 * OUTPUT_SIZE; // bus 3 level
    feed(pairs_frame(CMD_PARAM_READ, {{id, 1200}}));
    pass();
    ASSERT_EQ(rec.meters.size(), 1u);
    EXPECT_EQ(std::get<0>(rec.meters[0]), STRIP_GROUP_OUTPUT);
    EXPECT_EQ(std::get<1>(rec.meters[0]), 3);
}

TEST_F(Engine, nothing_is_reported_before_a_page_is_shown) {
    rec.pages_ready = false;
    // PARAM_LAST normally marks the end of a full read. Without a page even that mark is not
    // taken, while storing goes on regardless.
    feed(pairs_frame(CMD_PARAM_READ, {{100, 5}, {PARAM_LAST, 1}}));
    pass();
    EXPECT_EQ(param_image[100], 5);
    EXPECT_TRUE(rec.params.empty());
    EXPECT_FALSE(sync_end_seen);
}

TEST_F(Engine, read_answer_wakes_the_loop_unless_writes_or_scenes_are_pending) {
    app_sem_create();
    while (sem_wait(rx_sem.load(), 0) == -1) {}
    feed(pairs_frame(CMD_PARAM_READ, {{100, 5}}));
    pass();
    EXPECT_EQ(sem_count(rx_sem.load()), 1u);
    // The count has to be back at zero here, or the token from the first answer would still be
    // there when the second one is checked.
    while (sem_wait(rx_sem.load(), 0) == -1) {}
    // A waiting scene call is enough to hold back the wake-up; the frame fed next is the same as
    // before.
    scene_call_request(2);
    feed(pairs_frame(CMD_PARAM_READ, {{100, 5}}));
    pass();
    EXPECT_EQ(sem_count(rx_sem.load()), 0u);
}

TEST_F(Engine, scene_change_on_the_mixer_starts_a_full_read_and_scene_names) {
    // The write is queued before the scene change, so an empty write table afterwards proves that
    // the change discarded it.
    param_set(2400, 1);
    feed(pairs_frame(CMD_PARAM_REPORT, {{PARAM_SCENE_CURRENT, 5}}));
    pass();
    EXPECT_TRUE(pending_writes().empty());
    EXPECT_EQ(pending_reads().size(), PARAM_COUNT);
    // Scene names have one bit each, so 0xFFFF asks for all 16.
    EXPECT_EQ(scene_name_reads.mask, 0xFFFFu);
    EXPECT_EQ(rec.params.back(), (param_event{PARAM_SCENE_CURRENT, 5, PARAM_ORIGIN_MIXER}));
}

TEST_F(Engine, scene_number_in_a_read_answer_starts_nothing) {
    // Same word and value as in the report above, but as a read answer. The scene number is itself
    // part of a full read, so reacting to it here would make a full read restart itself.
    feed(pairs_frame(CMD_PARAM_READ, {{PARAM_SCENE_CURRENT, 5}}));
    pass();
    EXPECT_FALSE(reads_pending);
    EXPECT_EQ(scene_name_reads.mask, 0u);
}

TEST_F(Engine, headphone_popup_opens_only_after_the_first_full_read) {
    feed(pairs_frame(CMD_PARAM_REPORT, {{2053, 1000}}));
    pass();
    EXPECT_EQ(rec.headphone_popups, 0);
    // One pass handles these three frames in order: PARAM_LAST ends the first full read, the read
    // answer brings word 2053 without a popup, and the report then opens one. A count of 2 would
    // mean that the read answer had opened one as well.
    feed(pairs_frame(CMD_PARAM_READ, {{PARAM_LAST, 0}}));
    feed(pairs_frame(CMD_PARAM_READ, {{2053, 1000}}));
    feed(pairs_frame(CMD_PARAM_REPORT, {{2053, 1100}}));
    pass();
    EXPECT_EQ(rec.headphone_popups, 1);
}

TEST_F(Engine, lock_state_1_1_0_shows_the_lock_screen_once_and_removes_it_once) {
    // The repeated 1 must not open a second lock screen. The screen follows changes of the lock
    // state, whereas the word itself is reported on each arrival.
    for (uint16_t v : {1, 1, 0}) {
        feed(pairs_frame(CMD_PARAM_READ, {{PARAM_PANEL_LOCK, v}}));
        pass();
        if (v) {
            EXPECT_TRUE(ui_locked);
        }
    }
    EXPECT_EQ(rec.lock_opens, 1);
    EXPECT_EQ(rec.lock_hides, 1);
    EXPECT_FALSE(ui_locked);
    EXPECT_EQ(rec.lamp_refreshes, 1);
    EXPECT_EQ(rec.params.size(), 3u) << "the lock word is reported every time";
}

// ---------------------------------------------------------------------------------------------
// Full read

TEST_F(Engine, full_read_with_word_2606_finishes_once) {
    responder r;
    // The two equal values tie entries 0 and 2 together, as the ids lie two apart, and
    // strip_links_members() for entry 0 must return just entry 2. Word 2209 between them answers
    // 2209 & 0xFF = 161 and so stays outside.
    r.overrides = {{2208, 3}, {2210, 3}};
    sync_request_params();
    testing::internal::CaptureStdout();
    int ticks = run_full_read(*this, r);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_LT(ticks, 200);
    EXPECT_EQ(out, "read finished!\n");
    EXPECT_TRUE(read_finished_reported);
    EXPECT_EQ(rec.overlay_hides, 1);
    EXPECT_EQ(rec.lamp_refreshes, 1);
    EXPECT_TRUE(strip_names_pending);
    uint8_t m[48];
    ASSERT_EQ(strip_links_members(0, false, m, 48), 1u);
    EXPECT_EQ(m[0], 2);
    // The samples reach from the first to the last word; 2000 gives 208 and 2606 gives 46.
    for (uint16_t id : {0, 100, 2000, 2606})
        EXPECT_EQ(param_image[id], id & 0xFF);
}

TEST_F(Engine, finished_read_asks_for_the_device_name_and_the_strip_names) {
    responder r;
    sync_request_params();
    testing::internal::CaptureStdout();
    bool devname = false;
    int strip_reads = 0;
    // A fixed number of ticks is used because run_full_read() stops right after the falling edge,
    // while the requests looked for here can go out later. The responder ignores them, as it
    // answers parameter reads and nothing else.
    for (int t = 0; t < 300; ++t) {
        auto sent = rec.sent;
        clear_sent();
        for (auto &a : r.answers(sent))
            feed(a);
        tick();
        for (auto &f : rec.sent) {
            // The comparison binds tighter than |= and +=, so a match in one frame is kept and not
            // overwritten by the next frame.
            devname |= f == text_frame(CMD_SETTINGS, "DEVNAME=");
            strip_reads += f[2] == CMD_STRIP_NAME_READ;
        }
    }
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(devname);
    EXPECT_GT(strip_reads, 0);
}

TEST_F(Engine, full_read_without_word_2606_never_finishes) {
    responder r;
    // The engine gives up on a word that gets no answer, so reads_pending still drops. The finish
    // depends on the arrival of PARAM_LAST and not on the read table running empty.
    r.withhold = {PARAM_LAST};
    sync_request_params();
    testing::internal::CaptureStdout();
    run_full_read(*this, r);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(reads_pending);
    EXPECT_EQ(out, "");
    EXPECT_EQ(rec.overlay_hides, 0);
    EXPECT_FALSE(read_finished_reported);
    EXPECT_FALSE(strip_names_pending);
}

TEST_F(Engine, second_read_after_a_finished_one_reports_again_only_after_a_new_request) {
    responder r;
    sync_request_params();
    testing::internal::CaptureStdout();
    run_full_read(*this, r);
    // Reading the last word by itself delivers the end mark a second time. One capture spans both
    // runs, so a repeated message would show up as a second line.
    param_request_read(PARAM_LAST);
    run_full_read(*this, r);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read finished!\n");
    sync_request_params();
    testing::internal::CaptureStdout();
    run_full_read(*this, r);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "read finished!\n");
}

// ---------------------------------------------------------------------------------------------
// Falling edges

TEST_F(Engine, copy_busy_clears_when_the_last_write_is_through) {
    copy_busy = true;
    param_set(2400, 3);
    tick();
    EXPECT_TRUE(copy_busy);
    // A write stays pending until the mixer sends the pair back. Sending it is not enough, which
    // is why copy_busy still held after the first tick.
    feed(pairs_frame(CMD_PARAM_WRITE, {{2400, 3}}));
    tick(); // the sender finds nothing and clears the flag
    tick(); // the falling edge is seen
    EXPECT_FALSE(copy_busy);
}

TEST_F(Engine, strip_names_read_refreshes_home_and_layer_names) {
    sync_request_strip_names();
    for (int t = 0; t < 60; ++t) {
        // sent_with() returns copies, so the record can be cleared before the answers are built.
        // Byte 3 is the strip index, which goes back with a one-letter name. The counts of 1 below
        // show that the names are refreshed once per round, not once per strip.
        auto frames = sent_with(CMD_STRIP_NAME_READ);
        clear_sent();
        for (auto &f : frames)
            feed(make_frame(CMD_STRIP_NAME_READ, {f[3], 'A', 0}));
        tick();
    }
    EXPECT_EQ(rec.home_refreshes, 1);
    EXPECT_EQ(rec.layer_refreshes, 1);
}

// ---------------------------------------------------------------------------------------------
// Names

struct name_frame_case {
    // Becomes part of the gtest name, so it has to be unique in its suite and made of letters,
    // digits and underscores.
    const char *name;
    uint8_t cmd;
    size_t frame_len;
    uint8_t index;
    size_t stored_len;
    bool stored;
};

class NameFrames : public Engine, public ::testing::WithParamInterface<name_frame_case> {};

TEST_P(NameFrames, name_frames_store_min_h_37_minus_6_bytes) {
    const name_frame_case c = GetParam();
    // Taking off the framing leaves the index and the name. A frame of 10 bytes holds 10 - 6 = 4
    // name bytes; one of 60 holds 54, which the engine cuts to 37 - 6 = 31.
    bytes payload(c.frame_len - 5, 0);
    payload[0] = c.index;
    // The name is filled with letters and has no zero byte, so strlen() below also checks that the
    // engine terminates what it stores.
    for (size_t k = 1; k < payload.size(); ++k)
        payload[k] = static_cast<uint8_t>('a' + k % 26);
    feed(make_frame(c.cmd, payload));
    pass();
    if (c.cmd == CMD_SCENE_NAME_READ) {
        ASSERT_EQ(rec.scene_names.size(), c.stored ? 1u : 0u);
        // A refused frame leaves no record to look at, and for index 0 the lookup below would land
        // in front of the array.
        if (!c.stored) return;
        EXPECT_EQ(rec.scene_names[0].first, c.index);
        EXPECT_EQ(std::strlen(scene_names[c.index - 1]), c.stored_len);
        EXPECT_EQ(rec.scene_names[0].second, scene_names[c.index - 1]);
    } else {
        ASSERT_EQ(rec.strip_names.size(), c.stored ? 1u : 0u);
        if (!c.stored) return;
        EXPECT_EQ(std::strlen(strip_names[c.index]), c.stored_len);
    }
}

// Scenes are tried at 0, 16 and 17 and strips at 0, 39 and 40, so both sides of the limits are
// covered. An empty name is still a valid name and gets stored.
INSTANTIATE_TEST_SUITE_P(
    Engine, NameFrames,
    ::testing::Values(name_frame_case{"scene_short", CMD_SCENE_NAME_READ, 10, 3, 4, true},
                      name_frame_case{"scene_long", CMD_SCENE_NAME_READ, 60, 3, 31, true},
                      name_frame_case{"scene_empty", CMD_SCENE_NAME_READ, 6, 16, 0, true},
                      name_frame_case{"scene_zero", CMD_SCENE_NAME_READ, 10, 0, 0, false},
                      name_frame_case{"scene_17", CMD_SCENE_NAME_READ, 10, 17, 0, false},
                      name_frame_case{"strip_short", CMD_STRIP_NAME_READ, 10, 0, 4, true},
                      name_frame_case{"strip_long", CMD_STRIP_NAME_READ, 256, 39, 31, true},
                      name_frame_case{"strip_40", CMD_STRIP_NAME_READ, 10, 40, 0, false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Engine, name_answer_clears_only_its_own_read) {
    sync_request_scene_names();
    feed(make_frame(CMD_SCENE_NAME_READ, {5, 'x', 0}));
    pass();
    // Scene numbers start at 1 and bits at 0, so the answer for scene 5 clears bit 4 and 0xFFFF
    // becomes 0xFFEF.
    EXPECT_EQ(scene_name_reads.mask, 0xFFFFu & ~(1u << 4));
}

// ---------------------------------------------------------------------------------------------
// Device messages and command results

TEST_F(Engine, unnamed_device_gets_named_kt_m20_and_the_page_shows_that) {
    // One reply carries several keys, and each goes to its own place. The name "unnamed" makes the
    // engine write a default name, and the page gets that default at once, without waiting for the
    // device to confirm it.
    feed(text_frame(CMD_SETTINGS, "DEVNAME=unnamed\nFW_VER=1.2.3\nFW_BUILD=77\nETH_IP=10.0.0.2\n"));
    pass();
    EXPECT_EQ(sent_with(CMD_COMMAND), (std::vector<bytes>{text_frame(CMD_COMMAND, "DEVNAME=KT-M20")}));
    EXPECT_EQ(rec.devnames, (std::vector<std::string>{"KT-M20"}));
    EXPECT_EQ(rec.firmware, (std::vector<std::string>{"1.2.3"}));
    EXPECT_EQ(rec.network_values, (std::vector<std::pair<std::string, std::string>>{{"ETH_IP", "10.0.0.2"}}));
}

TEST_F(Engine, named_device_is_shown_as_is_and_nothing_is_written) {
    feed(text_frame(CMD_SETTINGS, "DEVNAME=Stage Left\n"));
    pass();
    EXPECT_TRUE(sent_with(CMD_COMMAND).empty());
    EXPECT_EQ(rec.devnames, (std::vector<std::string>{"Stage Left"}));
}

// The toasts are the complete expected list, so an empty one means that no toast may appear. The
// three numbers count calls of the dialog hooks.
struct result_case {
    const char *name;
    std::string text;
    std::vector<toast_record> toasts;
    int password_ok, reset_ok, network_saved;
};

class CommandResults : public Engine, public ::testing::WithParamInterface<result_case> {};

TEST_P(CommandResults, command_result_shows_its_toast_and_tells_its_dialog) {
    const result_case c = GetParam();
    feed(text_frame(CMD_COMMAND, c.text));
    pass();
    EXPECT_EQ(rec.toasts, c.toasts);
    EXPECT_EQ(rec.password_ok, c.password_ok);
    EXPECT_EQ(rec.reset_ok, c.reset_ok);
    EXPECT_EQ(rec.network_saved, c.network_saved);
}

// The Chinese texts say that the password change succeeded or failed, and that the factory
// settings are restored and the device will restart. CMD and RESULT may come in either order, and
// a missing RESULT counts as a refusal. A refused reset stays silent. A reply without CMD counts
// as saved network settings, even when empty, but not when it is the device name.
INSTANTIATE_TEST_SUITE_P(
    Engine, CommandResults,
    ::testing::Values(
        result_case{"password_ok_with_blanks_and_crlf",
                    "  CMD  =  CHGPWD  \r\nRESULT=OK\r\n",
                    {{"修改密码成功!", 0x07E0, 1500, 20, true}},
                    1,
                    0,
                    0},
        result_case{"password_refused",
                    "CMD=CHGPWD\nRESULT=ERR\n",
                    {{"修改密码失败!", 0xF800, 1500, 20, true}},
                    0,
                    0,
                    0},
        result_case{
            "password_without_result", "CMD=CHGPWD\n", {{"修改密码失败!", 0xF800, 1500, 20, true}}, 0, 0, 0},
        result_case{"lock_ok", "CMD=CHGLOCK\nRESULT=OK", {}, 0, 0, 0},
        result_case{"lock_refused", "CMD=CHGLOCK\nRESULT=NO", {{"fail!", 0xF800, 1500, 20, true}}, 0, 0, 0},
        result_case{"reset_ok",
                    "RESULT=OK\nCMD=RESET\n",
                    {{"出厂设置已成功恢复! 设备将自动重新启动.", 0x07E0, 5000, 20, true}},
                    0,
                    1,
                    0},
        result_case{"reset_refused", "CMD=RESET\nRESULT=BAD\n", {}, 0, 0, 0},
        result_case{"unknown_command", "CMD=REBOOT\nRESULT=OK\n", {}, 0, 0, 0},
        result_case{"network_write_reply", "ETH_IP=10.0.0.9\n", {}, 0, 0, 1},
        result_case{"device_name_write_reply", "DEVNAME=KT-M20\n", {}, 0, 0, 0},
        result_case{"empty_reply", "", {}, 0, 0, 1}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Engine, wifi_scan_passes_only_names_that_end_inside_the_frame) {
    // The first payload byte is the number of names, and the names follow with a zero byte after
    // each.
    feed(make_frame(CMD_WIFI_SCAN, {2, 'a', 'b', 0, 'c', 0}));
    // The count claims nine names where two are present. The hook has to be told 2, because the
    // recorder walks as many strings as it is told and would run past the data.
    feed(make_frame(CMD_WIFI_SCAN, {9, 'x', 0, 'y', 'z'}));
    // Without a count byte the hook is not called, which leaves two scans for three frames.
    feed(make_frame(CMD_WIFI_SCAN, {}));
    pass();
    ASSERT_EQ(rec.scans.size(), 2u);
    EXPECT_EQ(rec.scans[0], (std::vector<std::string>{"ab", "c"}));
    // The unterminated "yz" is cut at the frame's end.
    EXPECT_EQ(rec.scans[1], (std::vector<std::string>{"x", "yz"}));
}

// ---------------------------------------------------------------------------------------------
// Other commands

TEST_F(Engine, panel_frame_is_echoed_and_routed_to_keys_and_encoders) {
    // Word 1 carries a key code. Words 53 to 103 are encoder steps with the control number id -
    // 53, so 53 is control 0 and 103 is control 50. The step is signed: 0xFFFC means -4. Words 0,
    // 2 and 104 cause neither a key nor a step.
    bytes f = pairs_frame(CMD_PANEL, {{1, 0x8043}, {2, 9}, {53, 0xFFFC}, {103, 2}, {104, 1}, {0, 5}});
    feed(f);
    pass();
    EXPECT_EQ(rec.sent.at(0), f);
    EXPECT_EQ(rec.keys, (std::vector<uint16_t>{0x8043}));
    EXPECT_EQ(rec.steps, (std::vector<std::pair<int, int16_t>>{{0, -4}, {50, 2}}));
}

TEST_F(Engine, identity_of_this_mixer_changes_nothing) {
    feed(make_frame(CMD_IDENTITY, {0, 0xE0, 0x02, 0x22, 0, 'm', 0}));
    pass();
    EXPECT_FALSE(device_rejected);
    EXPECT_EQ(link_kind, LINK_KIND_UDP);
    EXPECT_EQ(rec.rejected_notices, 0);
}

struct identity_case {
    const char *name;
    bytes payload;
};

class ForeignIdentity : public Engine, public ::testing::WithParamInterface<identity_case> {};

TEST_P(ForeignIdentity, other_mixer_is_rejected_for_good) {
    feed(make_frame(CMD_IDENTITY, GetParam().payload));
    pass();
    EXPECT_TRUE(device_rejected);
    EXPECT_FALSE(poll_enabled);
    EXPECT_EQ(link_peer(), 0u);
    EXPECT_EQ(link_kind, LINK_KIND_NONE);
    EXPECT_EQ(rec.rejected_notices, 1);
    clear_sent();
    // The rejection has to last: even an explicit request sends nothing. The record is cleared
    // first so that earlier frames cannot disturb the check.
    identity_request();
    EXPECT_TRUE(rec.sent.empty());
}

// Each case differs from the accepted identity in one byte, 0x03 for 0x02 or 0x23 for 0x22. A
// single mismatch is enough for the rejection.
INSTANTIATE_TEST_SUITE_P(Engine, ForeignIdentity,
                         ::testing::Values(identity_case{"other_code", {0, 0xE0, 0x03, 0x22, 0, 0}},
                                           identity_case{"other_model", {0, 0xE0, 0x02, 0x23, 0, 0}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Engine, short_identity_frame_is_ignored) {
    // The payload holds the code of a foreign mixer, so if the length were not checked, this frame
    // would cause a rejection.
    feed(make_frame(CMD_IDENTITY, {0, 0xE0, 0x03, 0x22})); // 9 bytes
    pass();
    EXPECT_FALSE(device_rejected);
}

TEST_F(Engine, probe_over_serial_is_answered_and_goes_no_further) {
    // The fixture puts the same fake backend behind both link kinds, so changing the kind is
    // enough and the answer is still recorded.
    link_kind = LINK_KIND_SERIAL;
    // The second byte is the frame length without the first two bytes: 7 - 2 = 5 here and 9 - 2 =
    // 7 in the answer. With 7 bytes the probe is too short to hold a pair.
    feed({0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5});
    pass();
    EXPECT_EQ(rec.sent.at(0), (bytes{0x80, 0x07, 0x06, 0x00, 0x00, 0x00, 0x00, 0x7F, 0x13}));
    EXPECT_TRUE(link_online);
}

TEST_F(Engine, probe_over_udp_is_not_answered) {
    // The same bytes as over serial. The link kind decides about the reply, but the probe marks
    // the link online either way.
    feed({0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5});
    pass();
    EXPECT_TRUE(rec.sent.empty());
    EXPECT_TRUE(link_online);
}

TEST_F(Engine, transfer_media_and_lamp_frames_go_to_their_slots) {
    for (uint8_t cmd : {90, 91, 92, 93, 94, 106, 107})
        feed(make_frame(cmd, {1, 2, 3}));
    feed(make_frame(CMD_MEDIA_STATUS, {7, 7}));
    feed(make_frame(CMD_LAMPS, {0, 157, 0, 1}));
    feed(make_frame(200, {1}));
    pass();
    // The slot gets whole frames in their order of arrival, framing included, so the last of the
    // seven is command 107.
    EXPECT_EQ(rec.xfer_frames.size(), 7u);
    EXPECT_EQ(rec.xfer_frames[6], make_frame(107, {1, 2, 3}));
    EXPECT_EQ(rec.media_frames, (std::vector<bytes>{make_frame(CMD_MEDIA_STATUS, {7, 7})}));
    // Unlike panel and report frames, none of these is echoed, not even the unknown command 200.
    EXPECT_TRUE(rec.sent.empty());
}

TEST_F(Engine, media_client_runs_at_the_end_of_every_pass) {
    pass();
    pass();
    EXPECT_EQ(rec.media_ticks, 2);
}

TEST_F(Engine, frame_behind_noise_and_a_broken_frame_is_still_dispatched) {
    // 0x41 cannot start a frame. The 0x80 0x20 behind it announces 0x20 + 2 = 34 bytes, but with
    // the next frame just 4 + 9 = 13 are there. The engine must find the good frame inside them
    // and not wait for the other 21.
    feed({0x41, 0x80, 0x20, 0x06, 0x00});
    feed(pairs_frame(CMD_PARAM_READ, {{100, 42}}));
    pass();
    EXPECT_EQ(param_image[100], 42);
}

TEST_F(Engine, frames_split_across_passes_are_joined) {
    bytes f = pairs_frame(CMD_PARAM_READ, {{100, 43}});
    // The cut falls inside the word id, after its high byte. The first pass must keep the four
    // bytes, or the second part would arrive without a start.
    feed(bytes(f.begin(), f.begin() + 4));
    pass();
    EXPECT_NE(param_image[100], 43);
    feed(bytes(f.begin() + 4, f.end()));
    pass();
    EXPECT_EQ(param_image[100], 43);
}

// ---------------------------------------------------------------------------------------------
// Traces

TEST_F(Engine, traces_never_show_password_values) {
    // Turns text into uppercase digit pairs, so that "h" is looked for as 68. The buffer holds two
    // digits and the terminator.
    auto hex = [](const std::string &text) {
        std::string h;
        char b[3];
        for (unsigned char c : text) {
            std::snprintf(b, sizeof b, "%02X", c);
            h += b;
        }
        return h;
    };
    log_sent = log_received = true;
    testing::internal::CaptureStdout();
    config_write("CMD=CHGPWD\nPWD=hunter22\nNEWPWD=s3cretpw\n");
    // A received chunk is traced as it moves from the reader's queue into the ring.
    static rx_queue q;
    rx_queue_init(&q);
    bytes in = text_frame(CMD_SETTINGS, "AP_KEY=wifipass1\nSTA_KEY=wifipass2\n");
    rx_queue_push_bytes(&q, in.data(), in.size());
    rx_queue_move_to_ring(&q, &rx_ring);
    std::string out = testing::internal::GetCapturedStdout();
    log_sent = log_received = false;
    // Both kinds of trace must have been printed, otherwise the absence of the values below would
    // prove nothing.
    EXPECT_NE(out.find("S: "), std::string::npos);
    EXPECT_NE(out.find("R: "), std::string::npos);
    for (const char *secret : {"hunter22", "s3cretpw", "wifipass1", "wifipass2"})
        EXPECT_EQ(out.find(hex(secret)), std::string::npos) << secret;
}

// ---------------------------------------------------------------------------------------------
// Key=value reader

struct kv_case {
    const char *name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> pairs;
};

class KvReader : public ::testing::TestWithParam<kv_case> {};

TEST_P(KvReader, reads_the_pairs_of_the_text) {
    const kv_case c = GetParam();
    kv_reader r = kv_open(c.text.data(), c.text.size());
    // Eight bytes hold seven characters and the terminator. The cases with eight-byte keys and
    // values depend on this size: such a pair is skipped whole, not shortened.
    char key[8], value[8];
    std::vector<std::pair<std::string, std::string>> got;
    while (kv_next(&r, key, sizeof key, value, sizeof value))
        got.emplace_back(key, value);
    kv_close(&r);
    EXPECT_EQ(got, c.pairs);
}

// Blanks around key and value are dropped but kept inside a value, and a carriage return at the
// line end is removed. An empty value still makes a pair, an empty key does not.
INSTANTIATE_TEST_SUITE_P(
    Kv, KvReader,
    ::testing::Values(kv_case{"plain", "A=1\nB=2\n", {{"A", "1"}, {"B", "2"}}},
                      kv_case{"blanks_and_crlf", "  A  =  x y  \r\nB=\r\n", {{"A", "x y"}, {"B", ""}}},
                      kv_case{"last_line_without_newline", "A=1\nB=2", {{"A", "1"}, {"B", "2"}}},
                      kv_case{"lines_without_equals_are_skipped", "junk\n\n   \nA=1", {{"A", "1"}}},
                      kv_case{"line_starting_with_equals_has_no_key", "=v\nA=1", {{"A", "1"}}},
                      kv_case{"second_equals_belongs_to_the_value", "A==b=c", {{"A", "=b=c"}}},
                      kv_case{"key_of_eight_bytes_is_skipped", "ABCDEFGH=1\nABCDEFG=2", {{"ABCDEFG", "2"}}},
                      kv_case{"value_of_eight_bytes_is_skipped", "A=12345678\nB=1234567", {{"B", "1234567"}}},
                      kv_case{"tab_is_not_a_blank", "\tA=1", {{"\tA", "1"}}}, kv_case{"empty_text", "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Kv, find_restarts_from_the_start_and_keeps_the_position) {
    std::string text = "A=1\nB=2\nA=3\n";
    kv_reader r = kv_open(text.data(), text.size());
    char k[8], v[8];
    ASSERT_TRUE(kv_next(&r, k, sizeof k, v, sizeof v));
    ASSERT_TRUE(kv_next(&r, k, sizeof k, v, sizeof v));
    char found[8];
    // The reader stands behind B=2 here. The search must still return the first A, and the next
    // kv_next() must go on with A=3 as if no search had taken place.
    EXPECT_TRUE(kv_find(&r, "A", found, sizeof found));
    EXPECT_STREQ(found, "1");
    ASSERT_TRUE(kv_next(&r, k, sizeof k, v, sizeof v));
    EXPECT_STREQ(v, "3");
    EXPECT_FALSE(kv_find(&r, "C", found, sizeof found));
    // A failed search leaves an empty string, so the earlier result cannot be mistaken for a new
    // one.
    EXPECT_STREQ(found, "");
}

TEST(Kv, reader_stays_inside_the_given_length) {
    const char text[] = "A=1\nB=2";
    // A length of 3 covers "A=1" without its newline, so the end of the given range has to end the
    // line, and B=2 must stay out of reach.
    kv_reader r = kv_open(text, 3);
    char k[8], v[8];
    ASSERT_TRUE(kv_next(&r, k, sizeof k, v, sizeof v));
    EXPECT_STREQ(v, "1");
    EXPECT_FALSE(kv_next(&r, k, sizeof k, v, sizeof v));
}

// The main loop sleeps while nothing waits for the senders. Anything that does wakes it for the
// senders' next tick: at most 20 ms after the last one, never sooner.
TEST_F(Engine, next_due_is_the_senders_next_tick_while_anything_waits_for_them) {
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas below cannot capture anything and have to work
        // through free functions.
        void (*make)();
    };
    const Case cases[] = {
        {"a write", [] { param_set(300, 1200); }},
        {"a read", [] { param_request_read(500); }},
        {"a scene call", [] { scene_call_request(2); }},
        {"a scene save", [] { scene_save_request(3); }},
        {"scene name reads", [] { sync_request_scene_names(); }},
        {"strip name reads", [] { sync_request_strip_names(); }},
        {"a strip name write", [] { strip_name_set(3, "Vox"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops what the previous case left waiting; otherwise the first check below would not get
        // the caller's limit back.
        commands_reset();
        tick(); // a sender tick with nothing to send
        EXPECT_EQ(link_dispatch_next_due_ms(1000), 1000u) << "nothing waits: the caller's limit";
        tick_fake_advance(1);
        c.make();
        EXPECT_EQ(link_dispatch_next_due_ms(1000), 19u) << "pending right after a tick: the next one";
        EXPECT_EQ(link_dispatch_next_due_ms(5), 5u) << "a sooner limit wins";
        tick_fake_advance(19);
        EXPECT_EQ(link_dispatch_next_due_ms(1000), 0u);
        // 50 ms after the tick the deadline has long passed. The result must stay at 0 and not
        // wrap around to a huge unsigned wait.
        tick_fake_advance(30);
        EXPECT_EQ(link_dispatch_next_due_ms(1000), 0u) << "overdue";
    }
}

TEST_F(Engine, a_write_made_right_after_a_sender_tick_goes_out_on_the_next_one) {
    tick();
    tick_fake_advance(1);
    param_set(300, 1200);
    clear_sent();
    pass();
    EXPECT_TRUE(sent_with(CMD_PARAM_WRITE).empty()) << "1 ms after a tick the senders wait";
    // The wait returned here is 20 - 1 = 19 ms, which lands exactly on the next sender tick. A
    // deadline told even 1 ms too early would let the pass below end without a write.
    tick_fake_advance(link_dispatch_next_due_ms(1000));
    pass();
    ASSERT_EQ(sent_with(CMD_PARAM_WRITE).size(), 1u) << "at the deadline the loop was told";
    EXPECT_EQ(frame_pairs(sent_with(CMD_PARAM_WRITE)[0]), (pair_list{{300, 1200}}));
}
