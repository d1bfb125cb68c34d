/*
 * Drives scene export and import against a simulated mixer, and the transfer layer below them with
 * answers built by hand. In the SceneXfer tests, run alternates between letting fake_mixer answer
 * the frames found in rec() and advancing the clock, so requests, retries and timeouts play out as
 * they would in a main loop. The mixer logs each transfer request with its time, and the checks
 * read this log together with the recorded toasts, overlay calls and exported text. An import
 * needs its calls in order: open the dialog, hand over the file, then poll. The XferAnswers tests
 * use no mixer and look directly at the shared xfer state.
 */
#include "scene_test_support.h"

#include <cjson/cJSON.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace scene_test;

namespace {

// The stored scenes of a mixer, answering the transfer commands through the dispatcher.
struct fake_mixer {
    struct slot_rec {
        // Words from PARAM_COUNT up are neither filled nor written here, and a read of them is
        // answered with 0.
        uint16_t words[PARAM_COUNT + 64] = {};
        // 31 bytes of text and a terminator at most; the copies in answer_to rely on requests
        // keeping to this.
        char strip_names[40][32] = {};
        char name[32] = {};
        int commits = 0;
    };
    slot_rec slots[17];
    // Index of the first recorded frame not yet looked at. It only grows, so a test must not clear
    // rec().frames while it still uses the mixer.
    size_t seen = 0;
    bool silent = false;
    // Returns true to drop the answer to this request frame.
    std::function<bool(const bytes &request)> drop;
    std::vector<bytes> requests; // transfer requests, in order
    std::vector<uint32_t> request_times;

    void serve(const std::function<void(const bytes &)> &dispatch) {
        // The size is read again on each pass because dispatching an answer may send the next
        // request, which is then served in the same call.
        for (; seen < rec().frames.size(); ++seen) {
            // Copied, not referenced: a frame recorded during dispatch can make the vector
            // reallocate.
            const bytes f = rec().frames[seen];
            const uint8_t cmd = f[2];
            // Lets 90 to 94, 106 and 107 through and passes over other traffic.
            if (cmd < 90 || (cmd > 94 && cmd != 106 && cmd != 107)) continue;
            requests.push_back(f);
            request_times.push_back(tick_get());
            // The request is already logged at this point, so unanswered ones still count in the
            // checks on repeats.
            if (silent || (drop && drop(f))) continue;
            const bytes answer = answer_to(f);
            if (!answer.empty()) dispatch(answer);
        }
    }

    bytes answer_to(const bytes &f) {
        const uint8_t cmd = f[2];
        const uint8_t s = f[3];
        slot_rec &slot = slots[s & 15];
        switch (cmd) {
        case 90: {
            const uint8_t count = f[4];
            // Start ids travel high byte first: 0x0A 0x2D is 2605.
            const uint16_t start = static_cast<uint16_t>(f[5] << 8 | f[6]);
            // The answer repeats slot, count and start, by which the receiver matches it to its
            // request.
            bytes p = {s, count, f[5], f[6]};
            for (int i = 0; i < count; ++i) {
                const size_t id = start + i;
                // A block may run past the last parameter; those words are answered with 0 so that
                // the answer keeps the requested length.
                const uint16_t v = id < PARAM_COUNT ? slot.words[id] : 0;
                p.push_back(static_cast<uint8_t>(v >> 8));
                p.push_back(static_cast<uint8_t>(v));
            }
            return frame_of(90, p);
        }
        case 91: {
            const uint8_t count = f[4];
            const uint16_t start = static_cast<uint16_t>(f[5] << 8 | f[6]);
            for (int i = 0; i < count; ++i) {
                const size_t id = start + i;
                // Words past the last parameter are dropped, while the answer still confirms the
                // full count.
                if (id < PARAM_COUNT)
                    slot.words[id] = static_cast<uint16_t>(f[7 + 2 * i] << 8 | f[8 + 2 * i]);
            }
            return frame_of(91, {s, count, f[5], f[6]});
        }
        case 92:
            ++slot.commits;
            return frame_of(92, {s});
        case 93: {
            bytes p = {s, f[4]};
            for (const char *c = slot.strip_names[f[4] % 40]; *c; ++c)
                p.push_back(static_cast<uint8_t>(*c));
            p.push_back(0);
            return frame_of(93, p);
        }
        case 94: {
            // Seven bytes are not text: three before the payload, slot and strip index, and two at
            // the end. "Vox" makes a 10-byte frame, which leaves 3.
            const size_t len = f.size() - 7;
            memcpy(slot.strip_names[f[4] % 40], f.data() + 5, len);
            // The request carries no terminator, so it is added here; without it a shorter name
            // would keep the tail of a longer one.
            slot.strip_names[f[4] % 40][len] = 0;
            return frame_of(94, {s, f[4]});
        }
        case 106: {
            bytes p = {s};
            // Unlike the strip name answer, this one is sent without a terminator, so its end is
            // the end of the payload.
            for (const char *c = slot.name; *c; ++c)
                p.push_back(static_cast<uint8_t>(*c));
            return frame_of(106, p);
        }
        case 107: {
            // One byte less than for a strip name, as there is no index: "Live" also makes a
            // 10-byte frame, which leaves 4.
            const size_t len = f.size() - 6;
            memcpy(slot.name, f.data() + 4, len);
            slot.name[len] = 0;
            return frame_of(107, {s});
        }
        default:
            return {};
        }
    }

    // Fills a scene with words that depend only on the seed, so a failing compare can be repeated
    // and different seeds give different scenes. The names include three-byte UTF-8 characters, to
    // show that bytes above 0x7F survive the trip.
    void fill(int s, uint32_t seed) {
        for (size_t i = 0; i < PARAM_COUNT; ++i) {
            seed = seed * 1664525u + 1013904223u;
            slots[s].words[i] = static_cast<uint16_t>(seed >> 16);
        }
        for (int k = 0; k < 40; ++k)
            snprintf(slots[s].strip_names[k], 32, "S%d-%02d \xE9\xBC\x93", s, k);
        // 31 characters, the longest name that fits in 32 bytes with its terminator.
        strcpy(slots[s].strip_names[39], "1234567890123456789012345678901");
        snprintf(slots[s].name, 32, "Scene %d \xE4\xB8\xAD", s);
    }
};

class SceneXfer : public SceneFixture {
protected:
    fake_mixer mixer;

    // Main-loop passes of 10 ms: the mixer answers what went out, then the timers run.
    void run(uint32_t ms) {
        for (uint32_t t = 0; t < ms; t += 10) {
            // Serving before the clock moves stamps a request with the time at which the previous
            // pass sent it. The 110 ms and 510 ms checks depend on this order.
            mixer.serve([this](const bytes &f) { dispatch(f); });
            tick_fake_advance(10);
            sched_handler();
        }
        // Picks up what the last timer run sent; otherwise those requests would be missing from
        // the log when the test reads it.
        mixer.serve([this](const bytes &f) { dispatch(f); });
    }

    std::vector<bytes> requests_of(uint8_t cmd) const {
        std::vector<bytes> out;
        for (const bytes &r : mixer.requests)
            if (r[2] == cmd) out.push_back(r);
        return out;
    }

    // Returns the exported scene as a file's bytes. The export hook receives plain text, while the
    // import and scene_file_decode expect it scrambled, so the scrambling is applied here.
    std::vector<uint8_t> export_file() {
        // EXPECT and an early return, because ASSERT can only be used in functions that return
        // void.
        EXPECT_EQ(rec().exported.size(), 1u);
        if (rec().exported.empty()) return {};
        const std::string &text = rec().exported.back();
        std::vector<uint8_t> file(text.begin(), text.end());
        scene_scramble(file.data(), file.size());
        return file;
    }
};

TEST_F(SceneXfer, an_export_reads_the_word_blocks_then_40_strip_names_then_the_scene_name) {
    mixer.fill(3, 1);
    scene_export_start(3);
    EXPECT_TRUE(scene_export_running());
    run(3000);
    EXPECT_FALSE(scene_export_running());

    const std::vector<bytes> words = requests_of(90);
    // The image has 2607 words. Blocks 0 to 43 start at 60 * b, so block 43 starts at 2580 and
    // already runs past the end. The last block asks for 27 words (2607 % 60) from 2607 on.
    ASSERT_EQ(words.size(), 45u);
    for (size_t b = 0; b < 44; ++b) {
        EXPECT_EQ(words[b][3], 3);
        EXPECT_EQ(words[b][4], 60) << b;
        EXPECT_EQ(words[b][5] << 8 | words[b][6], static_cast<int>(60 * b)) << b;
    }
    EXPECT_EQ(words[44][4], 27);
    EXPECT_EQ(words[44][5] << 8 | words[44][6], 2607);
    const std::vector<bytes> names = requests_of(93);
    ASSERT_EQ(names.size(), 40u);
    for (int k = 0; k < 40; ++k)
        EXPECT_EQ(names[k][4], k);
    EXPECT_EQ(requests_of(106).size(), 1u);
    // The order: all word blocks, then the names, then the scene name.
    EXPECT_EQ(mixer.requests[44][2], 90);
    EXPECT_EQ(mixer.requests[45][2], 93);
    EXPECT_EQ(mixer.requests.back()[2], 106);

    ASSERT_EQ(rec().toasts.size(), 1u);
    EXPECT_EQ(rec().toasts[0].text, "导出成功!");
    EXPECT_EQ(rec().toasts[0].color, 0x07E0);
    EXPECT_EQ(rec().toasts[0].ms, 2000u);
    EXPECT_EQ(rec().toasts[0].font_px, 24);
    EXPECT_FALSE(rec().toasts[0].modal);
    EXPECT_EQ(rec().overlay, (std::vector<std::string>{"label FFFF 从场景3导出...", "show", "hide"}));
    EXPECT_EQ(sched_timer_count(), 0);
}

TEST_F(SceneXfer, the_exported_text_holds_the_slots_words_names_and_number) {
    mixer.fill(3, 7);
    scene_export_start(3);
    run(3000);
    std::vector<uint8_t> file = export_file();
    auto scene = std::make_unique<scene_content>();
    ASSERT_EQ(scene_file_decode(file.data(), file.size(), scene.get()), SCENE_IMPORT_OK);
    EXPECT_EQ(scene->num, 3);
    EXPECT_STREQ(scene->name, mixer.slots[3].name);
    for (int k = 0; k < 40; ++k)
        EXPECT_STREQ(scene->strip_names[k], mixer.slots[3].strip_names[k]) << k;
    // Stops one short of the end: the last word holds a checksum computed for the export, not the
    // word read from the mixer.
    for (size_t i = 0; i + 1 < PARAM_COUNT; ++i)
        ASSERT_EQ(scene->image[i], mixer.slots[3].words[i]) << i;
    EXPECT_EQ(scene->image[2606], scene_image_checksum(scene->image));
}

TEST_F(SceneXfer, an_exported_scene_imported_into_another_slot_arrives_byte_for_byte) {
    mixer.fill(3, 99);
    scene_export_start(3);
    run(3000);
    std::vector<uint8_t> file = export_file();
    rec().toasts.clear();
    // Only the log is emptied. rec().frames must stay, or the mixer's position in it would no
    // longer fit.
    mixer.requests.clear();

    // Opening the dialog fixes the target slot, the handover stores the bytes, and the poll takes
    // them and starts the import.
    scene_import_open_dialog(5);
    EXPECT_EQ(rec().dialogs, 1);
    scene_import_handover_put(file.data(), file.size());
    scene_import_poll();
    EXPECT_TRUE(scene_import_running());
    run(3000);
    EXPECT_FALSE(scene_import_running());

    for (size_t i = 0; i + 1 < PARAM_COUNT; ++i)
        ASSERT_EQ(mixer.slots[5].words[i], mixer.slots[3].words[i]) << i;
    // The last word written is the checksum of the scene's words, not slot 3's own last word,
    // which fill set to an unrelated value.
    EXPECT_EQ(mixer.slots[5].words[2606], scene_image_checksum(mixer.slots[3].words));
    for (int k = 0; k < 40; ++k)
        EXPECT_STREQ(mixer.slots[5].strip_names[k], mixer.slots[3].strip_names[k]) << k;
    EXPECT_STREQ(mixer.slots[5].name, mixer.slots[3].name);
    EXPECT_EQ(mixer.slots[5].commits, 1);
    EXPECT_EQ(mixer.slots[3].commits, 0);

    // Same block sequence as the export, then names, scene name and commit.
    const std::vector<bytes> writes = requests_of(91);
    ASSERT_EQ(writes.size(), 45u);
    EXPECT_EQ(writes[44][4], 27);
    // Three bytes in front, four for slot, count and start, 27 words of two bytes, and two behind:
    // 63 in all.
    EXPECT_EQ(writes[44].size(), 7u + 54 + 2);
    for (size_t i = 0; i < 54; ++i)
        EXPECT_EQ(writes[44][7 + i], 0) << "words beyond the image go out as 0";
    EXPECT_EQ(requests_of(94).size(), 40u);
    EXPECT_EQ(requests_of(107).size(), 1u);
    // The commit has to come last, after everything that it is to store has been written.
    EXPECT_EQ(mixer.requests.back()[2], 92);

    ASSERT_EQ(rec().toasts.size(), 1u);
    EXPECT_EQ(rec().toasts[0].text, "导入成功!");
    EXPECT_FALSE(rec().toasts[0].modal);
    EXPECT_TRUE(scene_name_reads_pending) << "the 16 scene names are read again";
    // One bit for each of the 16 scenes.
    EXPECT_EQ(scene_name_reads.mask & 0xFFFF, 0xFFFFu);
}

TEST_F(SceneXfer, a_lost_answer_is_asked_again_after_more_than_100_ms) {
    mixer.fill(3, 5);
    bool dropped = false;
    mixer.drop = [&](const bytes &r) {
        // Loses only the first request for the second block, so the repeat gets its answer and the
        // export can go on.
        if (!dropped && r[2] == 90 && (r[5] << 8 | r[6]) == 60) {
            dropped = true;
            return true;
        }
        return false;
    };
    scene_export_start(3);
    run(3000);
    std::vector<size_t> at;
    for (size_t i = 0; i < mixer.requests.size(); ++i)
        if (mixer.requests[i][2] == 90 && (mixer.requests[i][5] << 8 | mixer.requests[i][6]) == 60)
            at.push_back(i);
    ASSERT_EQ(at.size(), 2u);
    // The wait has to exceed 100 ms, and time moves in steps of 10 ms, so the first moment for a
    // repeat is 110 ms.
    EXPECT_EQ(mixer.request_times[at[1]] - mixer.request_times[at[0]], 110u);
    EXPECT_EQ(rec().toasts.back().text, "导出成功!");
    EXPECT_EQ(rec().exported.size(), 1u);
}

TEST_F(SceneXfer, an_export_without_answers_fails_after_3000_ms_without_progress) {
    mixer.silent = true;
    scene_export_start(4);
    // The two runs bracket the end: still running at 2700 ms, over by 2900 ms.
    run(2700);
    EXPECT_TRUE(scene_export_running());
    EXPECT_TRUE(rec().toasts.empty());
    run(200);
    EXPECT_FALSE(scene_export_running());
    ASSERT_EQ(rec().toasts.size(), 1u);
    EXPECT_EQ(rec().toasts[0].text, "导出失败!");
    EXPECT_EQ(rec().toasts[0].color, 0xF800);
    EXPECT_EQ(rec().toasts[0].ms, 2000u);
    EXPECT_TRUE(rec().exported.empty());
    EXPECT_EQ(rec().overlay.back(), "hide");
    // Every request was the first block, repeated every 110 ms.
    for (const bytes &r : mixer.requests)
        EXPECT_EQ(r[5] << 8 | r[6], 0);
    // At 110 ms apart, 25 requests span 24 gaps, or 2640 ms.
    EXPECT_GE(mixer.requests.size(), 25u);
    EXPECT_EQ(sched_timer_count(), 0);
}

TEST_F(SceneXfer, a_mixer_that_stops_answering_midway_fails_the_export_3000_ms_after_its_last_answer) {
    mixer.fill(2, 3);
    // Strip names 0 to 9 are answered and the rest are not, so the transfer stalls on name 10
    // after good progress.
    mixer.drop = [&](const bytes &r) { return r[2] == 93 && r[4] >= 10; };
    scene_export_start(2);
    uint32_t last_answer = 0;
    // Goes pass by pass to catch the end within 10 ms. The limit of 600 passes, 6 s, keeps the
    // test from hanging if the export never ends.
    for (int i = 0; i < 600 && scene_export_running(); ++i) {
        const size_t before = mixer.requests.size();
        run(10);
        for (size_t k = before; k < mixer.requests.size(); ++k)
            if (!(mixer.requests[k][2] == 93 && mixer.requests[k][4] >= 10))
                last_answer = mixer.request_times[k];
    }
    EXPECT_FALSE(scene_export_running());
    EXPECT_EQ(rec().toasts.back().text, "导出失败!");
    EXPECT_GT(tick_get() - last_answer, 3000u);
    // Leaves 30 ms, three passes, for the timer to notice.
    EXPECT_LE(tick_get() - last_answer, 3030u);
}

TEST_F(SceneXfer, the_commit_is_repeated_every_500_ms_and_the_import_fails_without_its_answer) {
    mixer.fill(3, 11);
    mixer.drop = [](const bytes &r) { return r[2] == 92; };
    auto scene = std::make_unique<scene_content>();
    memset(scene.get(), 0, sizeof *scene);
    // Starts the import directly with an all-zero scene; neither the dialog nor a file is
    // involved.
    ASSERT_TRUE(scene_import_start(6, *scene));
    run(6000);
    EXPECT_FALSE(scene_import_running());
    const std::vector<bytes> commits = requests_of(92);
    ASSERT_GE(commits.size(), 5u);
    std::vector<uint32_t> times;
    for (size_t i = 0; i < mixer.requests.size(); ++i)
        if (mixer.requests[i][2] == 92) times.push_back(mixer.request_times[i]);
    // As with the 110 ms repeats, 510 is the first 10 ms step beyond 500. The times pair up with
    // the requests by index, which holds because neither list was cleared.
    for (size_t i = 1; i < times.size(); ++i)
        EXPECT_EQ(times[i] - times[i - 1], 510u);
    ASSERT_EQ(rec().toasts.size(), 1u);
    EXPECT_EQ(rec().toasts[0].text, "导入失败!");
    EXPECT_FALSE(rec().toasts[0].modal);
    // The names are read again only after a successful import.
    EXPECT_FALSE(scene_name_reads_pending);
}

TEST_F(SceneXfer, the_files_slot_number_does_not_choose_the_target) {
    mixer.fill(5, 21);
    scene_export_start(5);
    run(3000);
    std::vector<uint8_t> file = export_file();
    // The file was exported from scene 5 and says so, but the slot given to the dialog decides
    // where it goes.
    scene_import_open_dialog(2);
    scene_import_handover_put(file.data(), file.size());
    scene_import_poll();
    run(3000);
    EXPECT_EQ(mixer.slots[2].commits, 1);
    EXPECT_EQ(mixer.slots[5].commits, 0);
    for (const bytes &r : requests_of(91))
        EXPECT_EQ(r[3], 2);
}

// A file to be refused, as plain text before scrambling, with the toast text and duration it must
// lead to.
struct HostileFile {
    const char *what;
    std::string text;
    const char *message;
    uint32_t ms;
};

class SceneXferHostile : public SceneXfer, public ::testing::WithParamInterface<HostileFile> {};

TEST_P(SceneXferHostile, is_refused_with_a_blocking_red_toast_and_nothing_is_sent) {
    const HostileFile &h = GetParam();
    scene_import_open_dialog(1);
    std::vector<uint8_t> file(h.text.begin(), h.text.end());
    // Scrambled like a real file, so that the decoder gets to see exactly the text in the table.
    scene_scramble(file.data(), file.size());
    scene_import_handover_put(file.data(), file.size());
    scene_import_poll();
    run(500);
    EXPECT_FALSE(scene_import_running());
    // Counts all frames, not just transfer requests: the file is refused before anything reaches
    // the mixer.
    EXPECT_TRUE(rec().frames.empty()) << h.what;
    ASSERT_EQ(rec().toasts.size(), 1u) << h.what;
    EXPECT_EQ(rec().toasts[0].text, h.message);
    EXPECT_EQ(rec().toasts[0].color, 0xF800);
    EXPECT_EQ(rec().toasts[0].ms, h.ms);
    EXPECT_TRUE(rec().toasts[0].modal);
    EXPECT_EQ(rec().toasts[0].font_px, 24);
}

// Two stages of refusal: text that is not JSON, or is empty, gets the 1500 ms toast. JSON that
// parses but lacks members, or has them with another type, gets a 2000 ms toast with its own
// message.
INSTANTIATE_TEST_SUITE_P(
    Files, SceneXferHostile,
    ::testing::Values(HostileFile{"not json", "\x01\x02 binary", "不正确的场景模式文件!", 1500},
                      HostileFile{"empty", "", "不正确的场景模式文件!", 1500},
                      HostileFile{"members missing", "{\"code\":\"0xE002\"}", "导入失败!", 2000},
                      HostileFile{"other model",
                                  "{\"code\":\"0xE002\",\"type\":\"0x23\",\"magic\":1,\"scenes\":[]}",
                                  "不正确的设备码!", 2000}));

TEST_F(SceneXfer, a_file_larger_than_any_scene_is_refused_as_not_a_scene_file) {
    scene_import_open_dialog(1);
    std::vector<uint8_t> big(SCENE_FILE_MAX_BYTES + 100, 'x');
    scene_import_handover_put(big.data(), big.size());
    scene_import_poll();
    // The clock has not moved since the poll, so the refusal happens within the poll itself.
    ASSERT_EQ(rec().toasts.size(), 1u);
    EXPECT_EQ(rec().toasts[0].text, "不正确的场景模式文件!");
    EXPECT_TRUE(rec().frames.empty());
}

TEST_F(SceneXfer, a_file_chosen_during_an_export_waits_for_it_to_end) {
    mixer.fill(1, 2);
    scene_export_start(1);
    run(100);
    std::string text = scene_file_text([] {
        static scene_content s{};
        return s;
    }());
    std::vector<uint8_t> file(text.begin(), text.end());
    scene_scramble(file.data(), file.size());
    scene_import_open_dialog(8);
    scene_import_handover_put(file.data(), file.size());
    // This poll must leave the file where it is. The poll after the export starts the import
    // without a second handover.
    scene_import_poll();
    EXPECT_TRUE(scene_export_running());
    EXPECT_FALSE(scene_import_running());
    run(3000);
    ASSERT_FALSE(scene_export_running());
    scene_import_poll();
    EXPECT_TRUE(scene_import_running());
    run(3000);
    EXPECT_EQ(mixer.slots[8].commits, 1);
}

TEST_F(SceneXfer, a_second_export_is_ignored_while_one_runs) {
    mixer.fill(1, 2);
    scene_export_start(1);
    run(50);
    scene_export_start(2);
    run(3000);
    // The second request is dropped, not queued: even after the first export has ended, nothing
    // asks for slot 2.
    for (const bytes &r : mixer.requests)
        EXPECT_EQ(r[3], 1);
    EXPECT_EQ(rec().exported.size(), 1u);
}

TEST_F(SceneXfer, opening_the_dialog_discards_a_file_not_yet_taken) {
    std::string text = "{}";
    scene_import_handover_put(reinterpret_cast<const uint8_t *>(text.data()), text.size());
    // If the old file were taken, the poll would show a toast, as "{}" lacks the members of a
    // scene file. No toast therefore means that it was discarded.
    scene_import_open_dialog(3);
    scene_import_poll();
    EXPECT_TRUE(rec().toasts.empty());
}

// ---------------------------------------------------------------------------------------------
// Answers

class XferAnswers : public SceneFixture {};

TEST_F(XferAnswers, only_the_answer_to_the_outstanding_request_counts) {
    xfer_read_words(3, 120, 60);
    // Carries 2 words although 60 were asked for. Slot, start and kind decide the match, so the
    // shorter answer counts.
    bytes answer = {3, 2, 0, 120, 0x12, 0x34, 0x56, 0x78};
    dispatch(frame_of(90, {4, 2, 0, 120, 1, 1, 1, 1})); // other slot
    dispatch(frame_of(90, {3, 2, 0, 60, 1, 1, 1, 1}));  // other start
    dispatch(frame_of(91, {3, 2, 0, 120}));             // other kind
    EXPECT_FALSE(xfer.arrived[XFER_WORDS_READ]);
    EXPECT_FALSE(xfer.arrived[XFER_WORDS_WRITTEN]);
    // The wrong answers must leave no words behind either, not just fail to mark an arrival.
    EXPECT_EQ(xfer.image[120], 0);
    dispatch(frame_of(90, answer));
    EXPECT_TRUE(xfer.arrived[XFER_WORDS_READ]);
    EXPECT_EQ(xfer.image[120], 0x1234);
    EXPECT_EQ(xfer.image[121], 0x5678);
}

TEST_F(XferAnswers, a_word_answer_claiming_more_words_than_it_carries_is_ignored) {
    xfer_read_words(3, 0, 60);
    // The header claims 60 words, 120 bytes, but only 2 bytes follow. Not even the word that did
    // arrive is stored.
    dispatch(frame_of(90, {3, 60, 0, 0, 0xAB, 0xCD}));
    EXPECT_FALSE(xfer.arrived[XFER_WORDS_READ]);
    EXPECT_EQ(xfer.image[0], 0);
}

TEST_F(XferAnswers, words_beyond_the_image_are_not_stored) {
    xfer_read_words(3, 2605, 3);
    // 0x0A2D is 2605, so the three words are for 2605, 2606 and 2607. The image ends at 2606; the
    // third is dropped and the answer still counts as arrived.
    dispatch(frame_of(90, {3, 3, 0x0A, 0x2D, 0, 1, 0, 2, 0, 3}));
    EXPECT_TRUE(xfer.arrived[XFER_WORDS_READ]);
    EXPECT_EQ(xfer.image[2605], 1);
    EXPECT_EQ(xfer.image[2606], 2);
}

TEST_F(XferAnswers, a_stored_strip_name_of_40_bytes_keeps_31) {
    xfer_read_strip_name(2, 7);
    bytes p = {2, 7};
    for (int i = 0; i < 40; ++i)
        p.push_back(static_cast<uint8_t>('a' + i % 26));
    dispatch(frame_of(93, p));
    EXPECT_TRUE(xfer.arrived[XFER_STRIP_NAME_READ]);
    // 26 letters and then "abcde" make 31, which leaves the last of the 32 bytes for the
    // terminator.
    EXPECT_EQ(std::string(xfer.strip_names[7]), std::string("abcdefghijklmnopqrstuvwxyzabcde"));
}

TEST_F(XferAnswers, a_strip_name_answer_for_another_index_or_too_short_is_ignored) {
    xfer_read_strip_name(2, 7);
    dispatch(frame_of(93, {2, 8, 'x', 0}));
    dispatch(frame_of(93, {2}));
    EXPECT_FALSE(xfer.arrived[XFER_STRIP_NAME_READ]);
    // There are 40 strip names, so index 45 is turned away even though the answer matches the
    // request.
    xfer_read_strip_name(2, 45);
    dispatch(frame_of(93, {2, 45, 'x', 0}));
    EXPECT_FALSE(xfer.arrived[XFER_STRIP_NAME_READ]);
}

TEST_F(XferAnswers, a_scene_name_answer_stops_at_31_bytes_and_at_a_nul) {
    xfer_read_scene_name(4);
    bytes p = {4};
    for (int i = 0; i < 40; ++i)
        p.push_back('n');
    dispatch(frame_of(106, p));
    EXPECT_EQ(std::string(xfer.scene_name), std::string(31, 'n'));
    xfer_read_scene_name(4);
    // The shorter name follows a 31-byte one, so this also shows that nothing of the old name
    // remains.
    dispatch(frame_of(106, {4, 'a', 'b', 0, 'c'}));
    EXPECT_STREQ(xfer.scene_name, "ab");
}

TEST_F(XferAnswers, request_frames_have_their_layouts) {
    // The write requests take their data from xfer, so it is filled first. image[61] stays 0 and
    // goes out as the second word.
    xfer.image[60] = 0xA1B2;
    strcpy(xfer.strip_names[3], "Vox");
    strcpy(xfer.scene_name, "Live");
    xfer_read_words(3, 60, 60);
    xfer_write_words(3, 60, 2);
    xfer_read_strip_name(3, 3);
    xfer_write_strip_name(3, 3);
    xfer_read_scene_name(3);
    xfer_write_scene_name(3);
    xfer_commit(3);
    ASSERT_EQ(rec().frames.size(), 7u);
    EXPECT_EQ(rec().frames[0], frame_of(90, {3, 60, 0, 60}));
    EXPECT_EQ(rec().frames[1], frame_of(91, {3, 2, 0, 60, 0xA1, 0xB2, 0, 0}));
    EXPECT_EQ(rec().frames[2], frame_of(93, {3, 3}));
    // Names are sent without a terminator; the receiver takes the length from the frame.
    EXPECT_EQ(rec().frames[3], frame_of(94, {3, 3, 'V', 'o', 'x'}));
    EXPECT_EQ(rec().frames[4], frame_of(106, {3}));
    EXPECT_EQ(rec().frames[5], frame_of(107, {3, 'L', 'i', 'v', 'e'}));
    EXPECT_EQ(rec().frames[6], frame_of(92, {3}));
}

TEST_F(XferAnswers, the_dispatcher_routes_transfer_answers_here_after_init) {
    // Removes the routes set up by the fixture, so the same answer can be tried without and then
    // with scene_xfer_init.
    engine_slots_clear();
    xfer_commit(9);
    dispatch(frame_of(92, {9}));
    EXPECT_FALSE(xfer.arrived[XFER_COMMIT_DONE]);
    scene_xfer_init();
    xfer_commit(9);
    dispatch(frame_of(92, {9}));
    EXPECT_TRUE(xfer.arrived[XFER_COMMIT_DONE]);
}

} // namespace
