// Items that ran out of transmissions while the link was online: owed, sent again with a growing
// pause until answered, one owed frame per sender tick at most, never ahead of fresh requests.
#include "engine_fixture.h"

#include "model/owed.h"

#include <functional>
#include <set>
#include <string>

namespace {

constexpr uint16_t PLAIN = 2300; // no partner, mirror, group or DCA

// One kind of item: how to ask for it, and whether a sent frame carries it.
struct owed_case {
    const char *name;
    owed_kind kind;
    size_t index;
    std::function<void()> request;
    std::function<bool(const bytes &)> carries;
};

bool frame_has_id(const bytes &f, uint8_t cmd, uint16_t id) {
    if (f.size() < 3 || f[2] != cmd) return false;
    if (cmd == CMD_PARAM_WRITE) {
        for (auto [pid, v] : frame_pairs(f))
            if (pid == id) return true;
        return false;
    }
    for (uint16_t pid : frame_ids(f))
        if (pid == id) return true;
    return false;
}

bool frame_has_number(const bytes &f, uint8_t cmd, uint8_t number) {
    return f.size() >= 6 && f[2] == cmd && f[3] == number;
}

void mark_name(name_pending_table &t, bool &flag, size_t k) {
    t.mask |= uint64_t{1} << k;
    retry_mark(t.retry[k]);
    flag = true;
}

std::vector<owed_case> all_cases() {
    return {
        {"write", OWED_WRITE, PLAIN, [] { param_set(PLAIN, 77); },
         [](const bytes &f) { return frame_has_id(f, CMD_PARAM_WRITE, PLAIN); }},
        {"read", OWED_READ, 700, [] { param_request_read(700); },
         [](const bytes &f) { return frame_has_id(f, CMD_PARAM_READ, 700); }},
        {"scene name read", OWED_SCENE_NAME_READ, 4,
         [] { mark_name(scene_name_reads, scene_name_reads_pending, 4); },
         [](const bytes &f) { return frame_has_number(f, CMD_SCENE_NAME_READ, 5); }},
        {"scene name write", OWED_SCENE_NAME_WRITE, 2, [] { scene_name_set(3, "Live"); },
         [](const bytes &f) { return frame_has_number(f, CMD_SCENE_NAME_SET, 3); }},
        {"strip name read", OWED_STRIP_NAME_READ, 9,
         [] { mark_name(strip_name_reads, strip_names_pending, 9); },
         [](const bytes &f) { return frame_has_number(f, CMD_STRIP_NAME_READ, 9); }},
        {"strip name write", OWED_STRIP_NAME_WRITE, 11, [] { strip_name_set(11, "Kick"); },
         [](const bytes &f) { return frame_has_number(f, CMD_STRIP_NAME_SET, 11); }},
    };
}

struct Owed : Engine {
    void SetUp() override {
        Engine::SetUp();
        link_online = true;
        pass(); // the first sender group runs at once; later ones every 20 ms
        clear_sent();
    }
    // Ticks until the case's item has gone out four times; returns the tick of the last one.
    uint32_t run_out(const owed_case &c) {
        c.request();
        int sends = 0;
        for (int t = 0; t < 40 && sends < 4; ++t) {
            clear_sent();
            tick();
            for (auto &f : rec.sent)
                if (c.carries(f)) sends++;
        }
        EXPECT_EQ(sends, 4) << c.name;
        return tick_get();
    }
    // The times after since at which frames carrying the item went out, over ms.
    std::vector<uint32_t> sends_over(const owed_case &c, uint32_t since, uint32_t ms) {
        std::vector<uint32_t> out;
        while (tick_get() - since < ms) {
            clear_sent();
            tick();
            for (auto &f : rec.sent)
                if (c.carries(f)) out.push_back(tick_get() - since);
        }
        return out;
    }
    // Frames sent in one tick that carry owed work (everything when nothing fresh is pending).
    size_t frames_in_tick() {
        clear_sent();
        tick();
        return rec.sent.size();
    }
};

} // namespace

TEST_F(Owed, an_item_that_runs_out_online_stays_owed_and_is_sent_after_growing_pauses) {
    for (const owed_case &c : all_cases()) {
        SCOPED_TRACE(c.name);
        uint32_t given_up = run_out(c);
        EXPECT_TRUE(owed_test(c.kind, c.index));
        EXPECT_EQ(owed_count(c.kind), 1u);
        // 0.5 s, 1 s, 2 s, then every 5 s, from the last of the four transmissions.
        EXPECT_EQ(sends_over(c, given_up, 24000),
                  (std::vector<uint32_t>{500, 1500, 3500, 8500, 13500, 18500, 23500}));
        EXPECT_TRUE(owed_test(c.kind, c.index)) << "owed until answered";
        owed_clear_all();
    }
}

TEST_F(Owed, an_item_that_runs_out_offline_is_forgotten_as_before) {
    link_online = false;
    for (const owed_case &c : all_cases()) {
        SCOPED_TRACE(c.name);
        uint32_t given_up = run_out(c);
        EXPECT_FALSE(owed_test(c.kind, c.index));
        EXPECT_TRUE(sends_over(c, given_up, 12000).empty());
    }
    EXPECT_FALSE(owed_any());
}

TEST_F(Owed, the_first_four_transmissions_are_unchanged_online) {
    param_set(PLAIN, 5);
    std::vector<int> ticks;
    for (int t = 1; t <= 24; ++t) {
        clear_sent();
        tick();
        for (auto &f : sent_with(CMD_PARAM_WRITE))
            if (frame_has_id(f, CMD_PARAM_WRITE, PLAIN)) ticks.push_back(t);
    }
    EXPECT_EQ(ticks, (std::vector<int>{1, 7, 13, 19}));
    EXPECT_TRUE(pending_writes().empty());
    EXPECT_FALSE(writes_pending);
    EXPECT_TRUE(owed_test(OWED_WRITE, PLAIN));
}

TEST_F(Owed, the_answer_settles_an_owed_item) {
    struct answer_case {
        size_t which; // index into all_cases()
        bytes answer;
    };
    std::vector<answer_case> answers = {
        {0, pairs_frame(CMD_PARAM_WRITE, {{PLAIN, 77}})},  {1, pairs_frame(CMD_PARAM_READ, {{700, 1234}})},
        {2, make_frame(CMD_SCENE_NAME_READ, {5, 'A', 0})}, {3, make_frame(CMD_SCENE_NAME_SET, {3})},
        {4, make_frame(CMD_STRIP_NAME_READ, {9, 'B', 0})}, {5, make_frame(CMD_STRIP_NAME_SET, {11})},
    };
    auto cases = all_cases();
    for (auto &a : answers) {
        const owed_case &c = cases[a.which];
        SCOPED_TRACE(c.name);
        uint32_t given_up = run_out(c);
        ASSERT_EQ(sends_over(c, given_up, 500).size(), 1u);
        feed(a.answer);
        tick();
        EXPECT_FALSE(owed_test(c.kind, c.index));
        EXPECT_TRUE(sends_over(c, given_up, 30000).empty());
    }
    EXPECT_EQ(param_image[700], 1234);
}

TEST_F(Owed, an_echo_of_an_older_value_leaves_the_write_owed) {
    const owed_case c = all_cases()[0];
    uint32_t given_up = run_out(c);
    feed(pairs_frame(CMD_PARAM_WRITE, {{PLAIN, 76}}));
    tick();
    EXPECT_TRUE(owed_test(OWED_WRITE, PLAIN));
    EXPECT_EQ(sends_over(c, given_up, 600), (std::vector<uint32_t>{500}));
}

TEST_F(Owed, a_mixer_report_of_the_word_supersedes_an_owed_write) {
    const owed_case c = all_cases()[0];
    uint32_t given_up = run_out(c);
    ASSERT_TRUE(owed_test(OWED_WRITE, PLAIN));
    // A read answer with the mixer's older word does not: the owed write still brings it level.
    feed(pairs_frame(CMD_PARAM_READ, {{PLAIN, 3}}));
    tick();
    EXPECT_TRUE(owed_test(OWED_WRITE, PLAIN));
    EXPECT_EQ(param_image[PLAIN], 77);
    // The mixer's own later change wins.
    feed(pairs_frame(CMD_PARAM_REPORT, {{PLAIN, 9}}));
    tick();
    EXPECT_FALSE(owed_test(OWED_WRITE, PLAIN));
    EXPECT_EQ(param_image[PLAIN], 9);
    EXPECT_TRUE(sends_over(c, given_up, 30000).empty());
}

TEST_F(Owed, a_full_re_read_clears_what_it_covers) {
    struct clear_case {
        const char *name;
        std::function<void()> reread;
        std::vector<owed_kind> cleared, kept;
    };
    std::vector<clear_case> table = {
        {"words",
         [] { sync_request_params(); },
         {OWED_WRITE, OWED_READ},
         {OWED_SCENE_NAME_READ, OWED_SCENE_NAME_WRITE, OWED_STRIP_NAME_READ, OWED_STRIP_NAME_WRITE}},
        {"scene names",
         [] { sync_request_scene_names(); },
         {OWED_SCENE_NAME_READ, OWED_SCENE_NAME_WRITE},
         {OWED_WRITE, OWED_READ, OWED_STRIP_NAME_READ, OWED_STRIP_NAME_WRITE}},
        {"strip names",
         [] { sync_request_strip_names(); },
         {OWED_STRIP_NAME_READ, OWED_STRIP_NAME_WRITE},
         {OWED_WRITE, OWED_READ, OWED_SCENE_NAME_READ, OWED_SCENE_NAME_WRITE}},
        {"everything",
         [] { sync_cancel_all(); },
         {OWED_WRITE, OWED_READ, OWED_SCENE_NAME_READ, OWED_SCENE_NAME_WRITE, OWED_STRIP_NAME_READ,
          OWED_STRIP_NAME_WRITE},
         {}},
    };
    for (auto &row : table) {
        SCOPED_TRACE(row.name);
        for (const owed_case &c : all_cases())
            owed_given_up(c.kind, c.index);
        row.reread();
        for (owed_kind k : row.cleared)
            EXPECT_EQ(owed_count(k), 0u) << int(k);
        for (owed_kind k : row.kept)
            EXPECT_EQ(owed_count(k), 1u) << int(k);
        sync_cancel_all();
        commands_reset();
        dispatch_reset();
        link_online = true;
    }
}

TEST_F(Owed, a_confirmed_scene_call_clears_owed_words) {
    owed_given_up(OWED_WRITE, PLAIN);
    owed_given_up(OWED_READ, 700);
    scene_call_request(2);
    tick();
    feed(make_frame(CMD_SCENE_CALL, {2}));
    tick();
    EXPECT_EQ(owed_count(OWED_WRITE), 0u);
    EXPECT_EQ(owed_count(OWED_READ), 0u);
}

TEST_F(Owed, at_most_one_owed_frame_goes_out_per_sender_tick_with_at_most_60_items) {
    for (uint16_t k = 0; k < 130; ++k) {
        owed_given_up(OWED_WRITE, PLAIN + k);
        owed_given_up(OWED_READ, 600 + k);
    }
    for (size_t k = 0; k < 16; ++k)
        owed_given_up(OWED_SCENE_NAME_READ, k);
    for (size_t k = 0; k < 40; ++k) {
        owed_given_up(OWED_STRIP_NAME_READ, k);
        owed_given_up(OWED_STRIP_NAME_WRITE, k);
    }
    // The writes and reads the test set up are not fresh: nothing but owed frames goes out.
    std::set<std::pair<int, int>> seen;
    size_t ticks = 0;
    uint32_t start = tick_get();
    while (tick_get() - start < 4000) {
        size_t n = frames_in_tick();
        ticks++;
        ASSERT_LE(n, 1u) << "tick " << ticks;
        for (auto &f : rec.sent) {
            if (f[2] == CMD_PARAM_WRITE) {
                auto pairs = frame_pairs(f);
                EXPECT_LE(pairs.size(), PARAM_FRAME_ITEMS);
                for (auto [id, v] : pairs)
                    seen.insert({f[2], id});
            } else if (f[2] == CMD_PARAM_READ) {
                auto ids = frame_ids(f);
                EXPECT_LE(ids.size(), PARAM_FRAME_ITEMS);
                for (uint16_t id : ids)
                    seen.insert({f[2], id});
            } else {
                seen.insert({f[2], f[3]});
            }
        }
    }
    // Every owed item went out.
    EXPECT_EQ(seen.size(), 130u + 130 + 16 + 40 + 40);
}

TEST_F(Owed, fresh_requests_go_out_when_they_would_without_owed_items) {
    for (uint16_t k = 0; k < 200; ++k) {
        owed_given_up(OWED_WRITE, PLAIN + k);
        owed_given_up(OWED_READ, 600 + k);
    }
    for (size_t k = 0; k < 40; ++k)
        owed_given_up(OWED_STRIP_NAME_WRITE, k);
    tick_fake_advance(500); // everything owed is due
    pass();
    clear_sent();
    param_set(100, 11);
    param_request_read(50);
    strip_name_set(3, "Bass");
    clear_sent();
    tick();
    // The fresh frames come first, exactly as without owed items; one owed frame follows.
    ASSERT_GE(rec.sent.size(), 3u);
    EXPECT_EQ(frame_ids(rec.sent[0]), (std::vector<uint16_t>{50}));
    EXPECT_EQ(frame_pairs(rec.sent[1]), (pair_list{{100, 11}}));
    EXPECT_EQ(rec.sent[2][2], CMD_STRIP_NAME_SET);
    EXPECT_EQ(rec.sent[2][3], 3);
    EXPECT_EQ(rec.sent.size(), 4u);
    // The fresh write of a word that was owed takes over: the owed copy is dropped.
    owed_clear_all();
    owed_given_up(OWED_WRITE, PLAIN);
    param_set(PLAIN, 12);
    tick_fake_advance(500);
    clear_sent();
    tick();
    EXPECT_FALSE(owed_test(OWED_WRITE, PLAIN));
    ASSERT_EQ(sent_with(CMD_PARAM_WRITE).size(), 1u);
}

TEST_F(Owed, after_losses_settle_the_whole_image_is_read_once_more) {
    // A word the mixer reported while everything was lost: only a new read brings it.
    param_request_read(700);
    uint32_t given_up = run_out(all_cases()[1]);
    EXPECT_TRUE(owed_catch_up_wanted());
    tick_fake_set(given_up + 500);
    clear_sent();
    pass();
    feed(pairs_frame(CMD_PARAM_READ, {{700, 1}}));
    pass();
    EXPECT_FALSE(owed_any());
    // The catch-up read: every word, 60 to a frame, one frame a tick.
    std::vector<uint16_t> asked;
    for (int t = 0; t < 60; ++t) {
        clear_sent();
        tick();
        auto reads = sent_with(CMD_PARAM_READ);
        ASSERT_LE(reads.size(), 1u);
        for (auto &f : reads) {
            auto ids = frame_ids(f);
            asked.insert(asked.end(), ids.begin(), ids.end());
            pair_list answer;
            for (uint16_t id : ids)
                answer.push_back({id, static_cast<uint16_t>(id == 1500 ? 4321 : param_image[id])});
            feed(pairs_frame(CMD_PARAM_READ, answer));
        }
    }
    EXPECT_EQ(asked.size(), static_cast<size_t>(PARAM_COUNT));
    {
        std::set<uint16_t> a(asked.begin(), asked.end());
        for (uint16_t id = 0; id < PARAM_COUNT; ++id)
            if (!a.count(id)) ADD_FAILURE() << "missing " << id;
    }
    EXPECT_EQ(param_image[1500], 4321);
    EXPECT_FALSE(owed_any());
    EXPECT_FALSE(owed_catch_up_wanted());
    // Once is enough: nothing more is read without new losses.
    clear_sent();
    for (int t = 0; t < 600; ++t)
        tick();
    EXPECT_TRUE(sent_with(CMD_PARAM_READ).empty());
}

TEST_F(Owed, a_full_read_whose_last_word_came_only_as_an_owed_read_finishes) {
    sync_request_params();
    bool owed_seen = false, answered_last = false;
    uint32_t owed_since = 0;
    for (int t = 0; t < 400 && !answered_last; ++t) {
        clear_sent();
        tick();
        if (!owed_seen && owed_test(OWED_READ, PARAM_LAST)) {
            owed_seen = true;
            owed_since = tick_get();
        }
        for (auto &f : sent_with(CMD_PARAM_READ)) {
            pair_list answer;
            for (uint16_t id : frame_ids(f)) {
                // The last word is lost four times; only its owed read is answered.
                bool last_answered = owed_seen && tick_get() - owed_since >= OWED_PAUSES_MS[0];
                if (id == PARAM_LAST && !last_answered) continue;
                if (id == PARAM_LAST) answered_last = true;
                answer.push_back({id, param_image[id]});
            }
            if (!answer.empty()) feed(pairs_frame(CMD_PARAM_READ, answer));
        }
        if (!answered_last) {
            EXPECT_FALSE(read_finished_reported) << t;
        }
    }
    ASSERT_TRUE(owed_seen);
    ASSERT_TRUE(answered_last);
    EXPECT_FALSE(reads_pending);
    tick();
    EXPECT_TRUE(read_finished_reported);
    EXPECT_EQ(rec.overlay_hides, 1);
}
