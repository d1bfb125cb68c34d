/*
 * Exercises the engine's command side through the fixture: a test queues work with calls such as
 * param_set, param_request_read or scene_call_request, drives the sender with tick() or pass(),
 * and reads the frames and callbacks gathered in rec. Device answers are injected with feed(), and
 * the following pass or tick shows whether a pending entry was cleared, kept or retried. The tests
 * share engine-wide state (param_image, the retry tables, the pending flags and the strip link
 * table), so what was queued, linked or cleared earlier in a test decides what later steps see.
 * Several suites are tables of cases whose expected words spell out the linking rules.
 */
#include "engine_fixture.h"

#include "link/device.h"
#include "values/value_step.h"

#include <set>

namespace {

// Ids of the system block at 2300 and up have no partner, mirror, group or DCA.
constexpr uint16_t PLAIN = 2300;

// Nothing checks the slot, here or in the three helpers below: a slot of INPUT_SIZE or more yields
// an id inside the next strip's block.
uint16_t input_word(int strip, int slot) {
    return static_cast<uint16_t>(INPUT_BASE + strip * INPUT_SIZE + slot);
}
uint16_t output_word(int bus, int slot) {
    return static_cast<uint16_t>(OUTPUT_BASE + bus * OUTPUT_SIZE + slot);
}
uint16_t effect_word(int unit, int slot) {
    return static_cast<uint16_t>(EFFECT_BASE + unit * EFFECT_SIZE + slot);
}
uint16_t dca_word(int dca, int slot) {
    return static_cast<uint16_t>(DCA_BASE + dca * DCA_SIZE + slot);
}

// The sender ticks (1-based) in which a cmd 3 frame carried the id.
std::vector<int> write_ticks(Engine &e, uint16_t id, int ticks) {
    std::vector<int> out;
    for (int t = 1; t <= ticks; ++t) {
        // Clearing before each tick ties a frame to the tick that produced it. An id carried twice
        // in one tick would be listed twice, so an exact comparison of the result also catches
        // duplicates.
        e.clear_sent();
        e.tick();
        for (auto &f : sent_with(CMD_PARAM_WRITE))
            for (auto [pid, v] : frame_pairs(f))
                if (pid == id) out.push_back(t);
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Retry state byte

TEST(RetryByte, marked_item_is_sent_in_ticks_1_7_13_19_and_then_given_up) {
    for (uint8_t high : {0x00, 0x40, 0xC0}) {
        // The low six bits start all set to show that marking replaces them instead of adding to
        // them. With high = 0x40 the byte goes from 0x7F to 0x60.
        uint8_t b = static_cast<uint8_t>(high | 0x3F);
        retry_mark(b);
        EXPECT_EQ(b, high | 0x20);
        std::vector<int> sends;
        int last = 0;
        // Sends are six ticks apart, so a fifth one would fall in tick 25. Running to 30 proves
        // that the item is given up after the fourth.
        for (int t = 1; t <= 30; ++t) {
            retry_result r = retry_tick(b);
            if (r == RETRY_SEND || r == RETRY_SEND_LAST) sends.push_back(t);
            if (r == RETRY_SEND_LAST) last = t;
            EXPECT_EQ(b & 0xC0, high) << "bits 6-7 are kept";
        }
        EXPECT_EQ(sends, (std::vector<int>{1, 7, 13, 19}));
        EXPECT_EQ(last, 19);
        EXPECT_EQ(retry_tick(b), RETRY_IDLE);
    }
}

// ---------------------------------------------------------------------------------------------
// Parameter writes

TEST_F(Engine, unacknowledged_write_goes_out_in_sender_ticks_1_7_13_19_then_is_dropped) {
    param_set(PLAIN, 77);
    EXPECT_TRUE(writes_pending);
    // The same 1, 7, 13, 19 schedule as the bare retry byte, seen from outside as frames. Thirty
    // ticks run past 25, where a fifth send would be, so by then the word must also have left the
    // pending table and the flag must have fallen.
    EXPECT_EQ(write_ticks(*this, PLAIN, 30), (std::vector<int>{1, 7, 13, 19}));
    EXPECT_TRUE(pending_writes().empty());
    EXPECT_FALSE(writes_pending);
}

TEST_F(Engine, writes_wait_for_the_sender_pace_of_20_ms) {
    param_set(PLAIN, 1);
    pass(); // the first pass runs the sender group
    EXPECT_EQ(sent_with(CMD_PARAM_WRITE).size(), 1u);
    param_set(PLAIN + 1, 2);
    // 19 ms after the first sender run is one short of the pace, so the new word stays queued; the
    // single millisecond added below completes the 20.
    tick_fake_advance(19);
    pass();
    EXPECT_EQ(sent_with(CMD_PARAM_WRITE).size(), 1u);
    tick_fake_advance(1);
    pass();
    // The recorder is not cleared in between, so the counts add up. PLAIN's own retry is not due
    // before sender tick 7, which leaves PLAIN + 1 as the reason for the second frame.
    EXPECT_EQ(sent_with(CMD_PARAM_WRITE).size(), 2u);
}

struct seventy_case {
    const char *name;
    int acknowledged;            // of the first 60, right after the first frame
    std::vector<int> first_tick; // sender tick of the first transmission of words 61-70
};

class SeventyWords : public Engine, public ::testing::WithParamInterface<seventy_case> {};

// The limit of sixty covers words in flight, not just words per frame: a word that was sent but
// not acknowledged keeps its place between its retries. Words 61-70 can start only when earlier
// words are acknowledged or given up.
TEST_P(SeventyWords, first_sixty_go_in_one_frame_and_the_rest_when_room_is_made) {
    const seventy_case c = GetParam();
    // The values run from 1 to 70, different for each id and never 0, so a pair with a shifted or
    // missing value cannot pass the comparison below.
    for (uint16_t k = 0; k < 70; ++k)
        param_set(static_cast<uint16_t>(PLAIN + k), static_cast<uint16_t>(k + 1));
    tick();
    auto frames = sent_with(CMD_PARAM_WRITE);
    ASSERT_EQ(frames.size(), 1u);
    pair_list first = frame_pairs(frames[0]);
    ASSERT_EQ(first.size(), 60u);
    for (uint16_t k = 0; k < 60; ++k)
        EXPECT_EQ(first[k], std::make_pair(uint16_t(PLAIN + k), uint16_t(k + 1)));

    pair_list acks;
    // The acknowledgement echoes id and value exactly as sent, since an echo with another value
    // would not release the word.
    for (int k = 0; k < c.acknowledged; ++k)
        acks.push_back(first[static_cast<size_t>(k)]);
    if (!acks.empty()) feed(pairs_frame(CMD_PARAM_WRITE, acks));

    // Entry n stands for word PLAIN + 60 + n, and 0 means not seen yet, so only the first
    // transmission is noted and later retries are ignored. Counting starts at 2 because tick 1 was
    // the frame checked above.
    std::vector<int> first_tick(10, 0);
    for (int t = 2; t <= 25; ++t) {
        clear_sent();
        tick();
        for (auto &f : sent_with(CMD_PARAM_WRITE))
            for (auto [id, v] : frame_pairs(f))
                if (id >= PLAIN + 60 && first_tick[id - PLAIN - 60] == 0) first_tick[id - PLAIN - 60] = t;
    }
    EXPECT_EQ(first_tick, c.first_tick);
}

// With ten acknowledged, 50 words stay in flight and all ten waiting words fit in tick 2. With
// nine, 51 stay and only nine fit, so the last word waits. It gets its place in tick 20, after the
// unacknowledged words had their fourth and last send in tick 19. With none acknowledged, all ten
// wait for that tick.
INSTANTIATE_TEST_SUITE_P(Engine, SeventyWords,
                         ::testing::Values(seventy_case{"ten_acknowledged", 10, std::vector<int>(10, 2)},
                                           seventy_case{
                                               "nine_acknowledged", 9, {2, 2, 2, 2, 2, 2, 2, 2, 2, 20}},
                                           seventy_case{"none_acknowledged", 0, std::vector<int>(10, 20)}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Engine, acknowledgement_with_an_older_value_keeps_the_write_pending) {
    param_set(PLAIN, 5);
    tick();
    param_set(PLAIN, 6); // the user moved the control again
    // An acknowledgement counts only if its value equals the one now in the image. Taking this
    // late echo of 5 would lose the 6. Setting the word again also restarts its schedule, so 6
    // goes out in the very next tick instead of waiting for the old retry in tick 7.
    feed(pairs_frame(CMD_PARAM_WRITE, {{PLAIN, 5}}));
    clear_sent();
    tick();
    auto frames = sent_with(CMD_PARAM_WRITE);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frame_pairs(frames[0]), (pair_list{{PLAIN, 6}}));
    feed(pairs_frame(CMD_PARAM_WRITE, {{PLAIN, 6}}));
    pass();
    EXPECT_TRUE(pending_writes().empty());
    clear_sent();
    // Retries would come 6, 12 and 18 ticks after the last send, so twenty silent ticks rule out
    // all three.
    for (int t = 0; t < 20; ++t)
        tick();
    EXPECT_TRUE(sent_with(CMD_PARAM_WRITE).empty());
}

TEST_F(Engine, acknowledgement_of_the_current_value_stops_the_retries) {
    param_set(PLAIN, 9);
    tick();
    // The second pair lies past the parameter image, where 2607 is already outside. It must not
    // keep the valid pair in the same frame from being taken.
    feed(pairs_frame(CMD_PARAM_WRITE, {{PLAIN, 9}, {3000, 9}}));
    pass();
    EXPECT_TRUE(pending_writes().empty());
    // Only the low six bits hold the retry state; bits 6-7 are kept apart from it, so they are
    // masked out here.
    EXPECT_EQ(param_writes.retry[PLAIN] & 0x3F, 0);
    clear_sent();
    for (int t = 0; t < 20; ++t)
        tick();
    EXPECT_TRUE(sent_with(CMD_PARAM_WRITE).empty());
}

// The frame leaves inside the call, without a tick, and has no retry behind it: neither the
// pending flag nor the tables know of it. Its nine bytes are one pair of four plus the five bytes
// of framing, three before the payload and two after.
TEST_F(Engine, write_now_sends_one_nine_byte_frame_outside_the_tables) {
    param_write_now(0x0102, 0xA0B0);
    ASSERT_EQ(rec.sent.size(), 1u);
    EXPECT_EQ(rec.sent[0], pairs_frame(CMD_PARAM_WRITE, {{0x0102, 0xA0B0}}));
    EXPECT_EQ(rec.sent[0].size(), 9u);
    EXPECT_FALSE(writes_pending);
    clear_sent();
    // The reset request also goes out at once, as a single pair on word 56, so no tick is needed
    // before the check.
    device_factory_reset();
    ASSERT_EQ(rec.sent.size(), 1u);
    EXPECT_EQ(frame_pairs(rec.sent[0]), (pair_list{{56, FACTORY_RESET_CONFIRM_WORD}}));
}

// ---------------------------------------------------------------------------------------------
// Linked words

struct linked_case {
    const char *name;
    uint16_t id;
    uint16_t value;
    pair_list written; // every word marked for writing, with its value
};

class LinkedWords : public Engine, public ::testing::WithParamInterface<linked_case> {};

// The comparison is exact both ways: a missing partner fails, and so does any extra word. Words
// reset to 0 count as writes and must be listed too.
TEST_P(LinkedWords, set_writes_exactly_the_linked_words) {
    const linked_case c = GetParam();
    param_set(c.id, c.value);
    pair_list got;
    for (uint16_t id : pending_writes())
        got.emplace_back(id, param_image[id]);
    // pending_writes() returns the ids in ascending order while the cases list them in the order
    // that reads best, so the expected list is sorted first.
    pair_list want = c.written;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(got, want);
}

// Strip 12 pairs with 13, and their mirrors sit two strips on, at 14 and 15; the pair 24 and 25
// has no mirror. Monitor words cross over in a stereo pair: slot 19 of the first strip goes with
// slot 20 of the second. Writing slot 19 of the leading strip also zeroes the two uncrossed words,
// whereas writing slot 20 does not. On a mono strip, or from the second member of a pair, slot 19
// goes with slot 20 of the same strip. Buses and effects use slots 12 and 13 likewise.
INSTANTIATE_TEST_SUITE_P(
    Engine, LinkedWords,
    ::testing::Values(
        linked_case{"mono_strip_on_switch", input_word(0, 6), 0, {{input_word(0, 6), 0}}},
        linked_case{"stereo_level_writes_partner_and_mirrors",
                    input_word(12, 8),
                    900,
                    {{input_word(12, 8), 900},
                     {input_word(13, 8), 900},
                     {input_word(14, 8), 900},
                     {input_word(15, 8), 900}}},
        linked_case{"stereo_monitor_resets_the_other_monitor_word",
                    input_word(12, 19),
                    0x84B0,
                    {{input_word(12, 19), 0x84B0},
                     {input_word(13, 20), 0x84B0},
                     {input_word(12, 20), 0},
                     {input_word(13, 19), 0},
                     {input_word(14, 19), 0x84B0},
                     {input_word(15, 20), 0x84B0},
                     {input_word(14, 20), 0},
                     {input_word(15, 19), 0}}},
        linked_case{"leading_slot_17_has_no_partner",
                    input_word(12, 17),
                    3,
                    {{input_word(12, 17), 3}, {input_word(14, 17), 3}}},
        linked_case{"stereo_slot_20_partners_slot_19_of_the_next_strip",
                    input_word(24, 20),
                    7,
                    {{input_word(24, 20), 7}, {input_word(25, 19), 7}}},
        linked_case{"mono_monitor_partners_its_own_slot_20",
                    input_word(3, 19),
                    5,
                    {{input_word(3, 19), 5}, {input_word(3, 20), 5}}},
        linked_case{"second_stereo_member_is_treated_as_mono",
                    input_word(13, 19),
                    5,
                    {{input_word(13, 19), 5},
                     {input_word(13, 20), 5},
                     {input_word(15, 19), 5},
                     {input_word(15, 20), 5}}},
        linked_case{"stereo_bus_monitor",
                    output_word(4, 12),
                    1200,
                    {{output_word(4, 12), 1200},
                     {output_word(5, 13), 1200},
                     {output_word(4, 13), 0},
                     {output_word(5, 12), 0}}},
        linked_case{"main_bus_level",
                    output_word(8, 0),
                    1100,
                    {{output_word(8, 0), 1100}, {output_word(9, 0), 1100}}},
        linked_case{
            "mono_bus_monitor", output_word(0, 12), 1, {{output_word(0, 12), 1}, {output_word(0, 13), 1}}},
        linked_case{"mono_bus_level", output_word(1, 0), 1, {{output_word(1, 0), 1}}},
        linked_case{
            "effect_monitor", effect_word(1, 12), 2, {{effect_word(1, 12), 2}, {effect_word(1, 13), 2}}},
        linked_case{"effect_send", effect_word(0, 5), 2, {{effect_word(0, 5), 2}}},
        linked_case{"id_beyond_the_image", 2607, 1, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Engine, set_notify_of_a_strip_switch_tells_the_page_once_and_writes_nothing_else) {
    param_set_notify(input_word(0, 6), 0);
    EXPECT_EQ(pending_writes(), (std::vector<uint16_t>{input_word(0, 6)}));
    EXPECT_EQ(rec.params, (std::vector<param_event>{{input_word(0, 6), 0, 0}}));
    EXPECT_TRUE(rec.meters.empty());
}

// param_set raises no page event for the caller's word, its partner or its mirrors, yet the lamp
// callback runs as each word is stored, so the lamps follow silent writes as well.
TEST_F(Engine, set_tells_nobody_and_store_lets_the_lamps_see_each_word) {
    param_set(input_word(12, 8), 900);
    EXPECT_TRUE(rec.params.empty());
    // Collected in a set because only which words reach the lamps is promised here, not how often
    // or in what order.
    std::set<uint16_t> lamps(rec.lamp_changes.begin(), rec.lamp_changes.end());
    EXPECT_EQ(lamps, (std::set<uint16_t>{input_word(12, 8), input_word(13, 8), input_word(14, 8),
                                         input_word(15, 8)}));
}

// Slot 0 is the level of a bus, as slot 8 is for an input. Only such a level also moves the meter,
// which is why the strip switch in slot 6 above left rec.meters empty.
TEST_F(Engine, set_notify_of_a_level_updates_the_meter_too) {
    param_set_notify(output_word(1, 0), 1000);
    ASSERT_EQ(rec.meters.size(), 1u);
    EXPECT_EQ(std::get<0>(rec.meters[0]), STRIP_GROUP_OUTPUT);
    EXPECT_EQ(std::get<1>(rec.meters[0]), 1);
}

// The stepped value itself is not checked here. What counts is that a step marks the word for
// writing and tells the page once, as param_set_notify does.
TEST_F(Engine, param_step_stores_through_the_set_path) {
    uint16_t id = output_word(1, 0);
    param_step(id, +1, 0);
    EXPECT_EQ(pending_writes(), (std::vector<uint16_t>{id}));
    ASSERT_EQ(rec.params.size(), 1u);
    EXPECT_EQ(rec.params[0].id, id);
}

TEST(StripLinks, groups_are_built_from_repeated_bytes) {
    // Each byte belongs to one strip position. Equal bytes other than 0 form a group, and 0 means
    // unlinked. Here positions 0 and 2 are one group, 3 and 4 another, and the 3 at position 5
    // stands alone.
    const uint8_t bytes[] = {1, 0, 1, 2, 2, 3};
    ASSERT_TRUE(strip_links_build(bytes, sizeof bytes));
    uint8_t m[48];
    ASSERT_EQ(strip_links_members(0, false, m, 48), 1u);
    EXPECT_EQ(m[0], 2);
    ASSERT_EQ(strip_links_members(2, true, m, 48), 2u);
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[1], 2);
    ASSERT_EQ(strip_links_members(4, false, m, 48), 1u);
    EXPECT_EQ(m[0], 3);
    // A byte that occurs once makes no group, so the count is 0 even though the second argument
    // asks for the position itself to be included. Unlinked positions and positions outside 0-47
    // give 0 in the same way.
    EXPECT_EQ(strip_links_members(5, true, m, 48), 0u);
    EXPECT_EQ(strip_links_members(1, true, m, 48), 0u);
    EXPECT_EQ(strip_links_members(48, true, m, 48), 0u);
    EXPECT_EQ(strip_links_members(-1, true, m, 48), 0u);
    // The return value is the number of members stored, not the size of the group: the group has
    // two, the buffer takes one, and 1 comes back.
    EXPECT_EQ(strip_links_members(2, true, m, 1), 1u) << "capacity is respected";
}

TEST(StripLinks, more_than_48_bytes_are_refused_and_keep_the_table) {
    const uint8_t pair[] = {4, 4};
    ASSERT_TRUE(strip_links_build(pair, 2));
    uint8_t many[49] = {};
    EXPECT_FALSE(strip_links_build(many, 49));
    uint8_t m[48];
    // The refused bytes are all 0 and would link nothing, so finding one partner for position 0
    // proves that the earlier table {4, 4} is still in place.
    EXPECT_EQ(strip_links_members(0, false, m, 48), 1u);
}

// One position range covers three kinds of strip: inputs start at 0, buses at 26 and effects at
// 36, so bus 3 gives 29 and effect 1 gives 37. Words that belong to no linkable strip give -1,
// which strip_links_members answers with 0 members.
TEST(StripLinks, link_positions_of_the_three_strip_kinds) {
    EXPECT_EQ(strip_link_position(input_word(5, 8)), 5);
    EXPECT_EQ(strip_link_position(output_word(3, 0)), 29);
    EXPECT_EQ(strip_link_position(effect_word(1, 0)), 37);
    EXPECT_EQ(strip_link_position(dca_word(0, 0)), -1);
    EXPECT_EQ(strip_link_position(PLAIN), -1);
}

TEST_F(Engine, linked_strips_follow_a_write_and_their_page_hears_of_it) {
    // 38 bytes cover 26 inputs, 10 buses and 2 effects, in the order of strip_link_position.
    uint8_t bytes[38] = {};
    bytes[0] = 7;  // input 0
    bytes[2] = 7;  // input 2
    bytes[26] = 9; // output 0
    bytes[27] = 9; // output 1
    ASSERT_TRUE(strip_links_build(bytes, 38));
    param_set_notify(input_word(0, 8), 1000);
    EXPECT_EQ(pending_writes(), (std::vector<uint16_t>{input_word(0, 8), input_word(2, 8)}));
    EXPECT_EQ(param_image[input_word(2, 8)], 1000);
    EXPECT_EQ(rec.params,
              (std::vector<param_event>{{input_word(0, 8), 1000, 0}, {input_word(2, 8), 1000, 0}}));
    // Both words are levels, so the linked strip's meter is updated along with the one that was
    // set.
    EXPECT_EQ(rec.meters.size(), 2u);

    rec = recorder{};
    // This drops the writes left from the first half but keeps the link table, on which the
    // expectations below still depend.
    commands_reset();
    param_set(output_word(1, 12), 1);
    // Bus 1 monitor: its partner slot 13, and bus 0 slot 12 through the link (without partner).
    EXPECT_EQ(pending_writes(),
              (std::vector<uint16_t>{output_word(0, 12), output_word(1, 12), output_word(1, 13)}));
    // param_set stays silent about bus 1's own word and its partner, but a word reached through a
    // link is still reported to the page.
    EXPECT_EQ(rec.params, (std::vector<param_event>{{output_word(0, 12), 1, 0}}));
}

// All kinds share one table of group bytes, so a group can mix them. Slot numbers do not carry
// over, though: the level is slot 8 on an input and slot 0 on a bus, so copying by slot number
// would change an unrelated word.
TEST_F(Engine, a_link_between_strips_of_different_kinds_writes_no_foreign_slot) {
    uint8_t bytes[38] = {};
    bytes[0] = 5;  // input 0
    bytes[26] = 5; // output 0
    ASSERT_TRUE(strip_links_build(bytes, 38));
    param_set(input_word(0, 50), 3);
    EXPECT_EQ(pending_writes(), (std::vector<uint16_t>{input_word(0, 50)}));
}

struct dca_case {
    const char *name;
    int slot;
    uint32_t mask; // slot 3 << 16 | slot 4
    std::vector<uint16_t> written;
};

class DcaWrites : public Engine, public ::testing::WithParamInterface<dca_case> {};

TEST_P(DcaWrites, members_follow_the_dca_word) {
    const dca_case c = GetParam();
    // The member mask goes straight into the image, so the setup marks nothing for writing and
    // pending_writes() shows only the effect of the param_set below.
    param_image[dca_word(1, 3)] = static_cast<uint16_t>(c.mask >> 16);
    param_image[dca_word(1, 4)] = static_cast<uint16_t>(c.mask);
    param_set(dca_word(1, c.slot), 1111);
    std::vector<uint16_t> want = c.written;
    // The DCA's own word is written along with those of its members, in every case.
    want.push_back(dca_word(1, c.slot));
    std::sort(want.begin(), want.end());
    EXPECT_EQ(pending_writes(), want);
    for (uint16_t id : want)
        EXPECT_EQ(param_image[id], 1111) << id;
}

// Input n is bit n, bus n is bit 22 + n and effect n is bit 30 + n, so bits 23 and 31 mean bus 1
// and effect 1. DCA slots 0, 1 and 2 are level, on switch and monitor, translated into the slot
// each kind of member uses. Partners and mirrors follow as for a direct write, but the monitor of
// a stereo bus does not zero the uncrossed words here. In the last case slot 4 still names input 0
// as a member, yet writing slot 3 leaves that input alone.
INSTANTIATE_TEST_SUITE_P(
    Engine, DcaWrites,
    ::testing::Values(
        dca_case{"level_of_two_inputs_and_an_effect",
                 0,
                 (1u << 0) | (1u << 2) | (1u << 30),
                 {input_word(0, 8), input_word(2, 8), effect_word(0, 0)}},
        dca_case{"on_switch_of_a_bus_and_the_second_effect",
                 1,
                 (1u << 23) | (1u << 31),
                 {output_word(1, 2), effect_word(1, 1)}},
        dca_case{"monitor_of_an_input_takes_its_partner", 2, 1u << 3, {input_word(3, 19), input_word(3, 20)}},
        dca_case{"level_of_a_stereo_input_writes_the_pair_and_mirrors",
                 0,
                 1u << 12,
                 {input_word(12, 8), input_word(13, 8), input_word(14, 8), input_word(15, 8)}},
        dca_case{"monitor_of_a_stereo_bus", 2, 1u << (22 + 4), {output_word(4, 12), output_word(5, 13)}},
        dca_case{"member_mask_slot_is_not_followed", 3, 1u << 0, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(Engine, dca_members_words_are_told_to_the_page) {
    // 0b101 in slot 4, the low half of the mask, selects inputs 0 and 2. Their level words are
    // reported to the page although param_set keeps silent about the DCA word itself.
    param_image[dca_word(0, 4)] = 0b101;
    param_set(dca_word(0, 0), 800);
    EXPECT_EQ(rec.params, (std::vector<param_event>{{input_word(0, 8), 800, 0}, {input_word(2, 8), 800, 0}}));
}

// ---------------------------------------------------------------------------------------------
// Parameter reads

TEST_F(Engine, reads_go_out_sixty_ids_per_frame_on_every_pass) {
    // The range includes both ends, so this asks for 100 words, forty more than a frame holds.
    param_request_read_range(100, 199);
    EXPECT_TRUE(reads_pending);
    pass();
    auto frames = sent_with(CMD_PARAM_READ);
    ASSERT_EQ(frames.size(), 1u);
    std::vector<uint16_t> want;
    for (uint16_t id = 100; id < 160; ++id)
        want.push_back(id);
    EXPECT_EQ(frame_ids(frames[0]), want);
    // The next pass (no time passes) ticks the first sixty only.
    clear_sent();
    pass();
    // Ids 160-199 get no frame either, because the sixty unanswered reads still take up all the
    // room, as with writes.
    EXPECT_TRUE(sent_with(CMD_PARAM_READ).empty());
}

TEST_F(Engine, panel_lock_word_is_read_first) {
    param_request_read_count(100, 3);
    // Requested last but expected first in the frame; the remaining ids follow in ascending order.
    param_request_read(PARAM_PANEL_LOCK);
    pass();
    auto frames = sent_with(CMD_PARAM_READ);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frame_ids(frames[0]), (std::vector<uint16_t>{PARAM_PANEL_LOCK, 100, 101, 102}));
}

TEST_F(Engine, answered_reads_stop_and_the_flag_falls) {
    param_request_read_count(100, 2);
    pass();
    feed(pairs_frame(CMD_PARAM_READ, {{100, 1}, {101, 2}}));
    pass();
    EXPECT_TRUE(pending_reads().empty());
    // The flag is checked one pass later than the table, since it need not fall in the same pass
    // that empties the table.
    pass();
    EXPECT_FALSE(reads_pending);
}

struct held_read_case {
    const char *name;
    uint16_t id;
    bool locked;
    bool call_pending;
    bool sent;
};

class HeldReads : public Engine, public ::testing::WithParamInterface<held_read_case> {};

TEST_P(HeldReads, system_words_2_to_53_are_held_back_while_locked_or_calling) {
    const held_read_case c = GetParam();
    ui_locked = c.locked;
    // The call has to be pending before the read is requested, because the hold is decided inside
    // param_request_read: the pending bit is checked right after it, before any tick.
    if (c.call_pending) scene_call_request(4);
    param_request_read(c.id);
    EXPECT_EQ(retry_left(param_reads.retry[c.id]), 4) << "the retry byte is marked either way";
    // A held word has its retry byte marked but its pending bit clear. The sender goes by the
    // pending bit, so the marked byte alone sends nothing in the thirty ticks below.
    EXPECT_EQ(pending_test(param_reads, c.id), c.sent);
    bool seen = false;
    for (int t = 0; t < 30; ++t) {
        tick();
        for (auto &f : sent_with(CMD_PARAM_READ))
            for (uint16_t id : frame_ids(f))
                seen |= id == c.id;
    }
    EXPECT_EQ(seen, c.sent);
}

// The cases sit on both edges of the held range: 2 and 53 are held back, 1 and 54 go out under the
// same conditions. Either condition is enough on its own.
INSTANTIATE_TEST_SUITE_P(Engine, HeldReads,
                         ::testing::Values(held_read_case{"word_30_during_a_call", 30, false, true, false},
                                           held_read_case{"word_2_while_locked", 2, true, false, false},
                                           held_read_case{"word_53_while_locked", 53, true, false, false},
                                           held_read_case{"word_54_while_locked", 54, true, false, true},
                                           held_read_case{"word_1_during_a_call", 1, false, true, true},
                                           held_read_case{"word_30_otherwise", 30, false, false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Engine, full_parameter_request_drops_pending_writes) {
    param_set(PLAIN, 1);
    // Both flags are raised first so that their fall shows that the request itself restarts the
    // tracking of a full read.
    sync_end_seen = read_finished_reported = true;
    sync_request_params();
    EXPECT_TRUE(pending_writes().empty());
    EXPECT_EQ(pending_reads().size(), PARAM_COUNT);
    EXPECT_FALSE(sync_end_seen);
    EXPECT_FALSE(read_finished_reported);
}

TEST_F(Engine, cancel_all_clears_every_table) {
    sync_request_all();
    // Queued after sync_request_all because a full parameter request drops pending writes; set
    // earlier, this write could be gone before the cancel is tested.
    param_set(PLAIN, 1);
    scene_name_set(2, "x");
    strip_name_set(3, "y");
    sync_cancel_all();
    EXPECT_TRUE(pending_reads().empty());
    EXPECT_TRUE(pending_writes().empty());
    EXPECT_FALSE(reads_pending || writes_pending || strip_names_pending || scene_name_reads_pending ||
                 scene_name_writes_pending || strip_name_writes_pending);
    EXPECT_EQ(scene_name_reads.mask | scene_name_writes.mask | strip_name_reads.mask | strip_name_writes.mask,
              0u);
    for (int t = 0; t < 10; ++t)
        tick();
    EXPECT_TRUE(rec.sent.empty());
}

// ---------------------------------------------------------------------------------------------
// Scene call and save

TEST_F(Engine, unconfirmed_scene_call_is_sent_three_times_101_ticks_apart) {
    scene_call_request(3);
    std::vector<int> ticks;
    // A fourth send would fall in tick 304, so 320 ticks are enough to show that the call is given
    // up after three. At the 20 ms sender pace the gap of 101 ticks is about two seconds.
    for (int t = 1; t <= 320; ++t) {
        clear_sent();
        tick();
        for (auto &f : sent_with(CMD_SCENE_CALL)) {
            EXPECT_EQ(f, make_frame(CMD_SCENE_CALL, {3}));
            ticks.push_back(t);
        }
    }
    EXPECT_EQ(ticks, (std::vector<int>{1, 102, 203}));
    EXPECT_EQ(scene_call_pending(), 0);
    // A confirmation after the last transmission no longer matches.
    testing::internal::CaptureStdout();
    feed(make_frame(CMD_SCENE_CALL, {3}));
    pass();
    // The success message is the visible sign of an accepted confirmation, so empty output means
    // the late frame was ignored.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_FALSE(scene_call_done);
}

TEST_F(Engine, confirmed_scene_call_starts_a_full_read) {
    param_set(PLAIN, 4);
    sync_end_seen = true;
    scene_call_request(3);
    tick();
    testing::internal::CaptureStdout();
    feed(make_frame(CMD_SCENE_CALL, {3}));
    pass();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "call mode 3 success!\n");
    EXPECT_TRUE(scene_call_done);
    EXPECT_EQ(scene_call_pending(), 0);
    EXPECT_FALSE(sync_end_seen);
    EXPECT_TRUE(pending_writes().empty());
    // This holds only if the call is cleared before the read is requested. In the other order the
    // 52 words from 2 to 53 would be held back and missing from the count.
    EXPECT_EQ(pending_reads().size(), PARAM_COUNT) << "the call is over, so words 2-53 are read too";
    clear_sent();
    // The second transmission would be due 101 ticks after the first, so 200 ticks would catch it
    // if the confirmation had not ended the call.
    for (int t = 0; t < 200; ++t)
        tick();
    EXPECT_TRUE(sent_with(CMD_SCENE_CALL).empty());
}

struct scene_confirm_case {
    const char *name;
    bytes frame;
};

class SceneCallIgnored : public Engine, public ::testing::WithParamInterface<scene_confirm_case> {};

// A call is confirmed only by a frame that carries its own scene number. Anything else leaves the
// call pending, so its retries go on and no full read starts.
TEST_P(SceneCallIgnored, confirmation_that_does_not_match_changes_nothing) {
    scene_call_request(3);
    tick();
    feed(GetParam().frame);
    pass();
    EXPECT_EQ(scene_call_pending(), 3);
    EXPECT_FALSE(scene_call_done);
    EXPECT_TRUE(pending_reads().empty());
}

// Scene 0 is also what scene_call_pending returns when nothing waits, so it must not pass as a
// match. The frame without payload has no scene number to compare.
INSTANTIATE_TEST_SUITE_P(Engine, SceneCallIgnored,
                         ::testing::Values(scene_confirm_case{"other_scene", make_frame(CMD_SCENE_CALL, {5})},
                                           scene_confirm_case{"scene_zero", make_frame(CMD_SCENE_CALL, {0})},
                                           scene_confirm_case{"no_payload", make_frame(CMD_SCENE_CALL, {})}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Engine, scene_save_is_confirmed_by_any_save_frame_and_a_second_request_waits) {
    scene_save_request(4);
    // While scene 4 is pending this request has no effect and is not queued: after the
    // confirmation the pending number is 0, not 9, and scene 9 has to be requested again.
    scene_save_request(9);
    EXPECT_EQ(scene_save_pending(), 4);
    tick();
    EXPECT_EQ(sent_with(CMD_SCENE_SAVE), (std::vector<bytes>{make_frame(CMD_SCENE_SAVE, {4})}));
    testing::internal::CaptureStdout();
    // Scene 12 confirms the save of scene 4: unlike a call, a save does not compare the number.
    feed(make_frame(CMD_SCENE_SAVE, {12}));
    pass();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "save mode success!\n");
    EXPECT_TRUE(scene_save_done);
    EXPECT_EQ(scene_save_pending(), 0);
    scene_save_request(9);
    EXPECT_EQ(scene_save_pending(), 9);
    // A new request clears the done flag, so the flag always speaks of the latest accepted save.
    EXPECT_FALSE(scene_save_done);
}

TEST_F(Engine, unconfirmed_scene_save_is_sent_three_times) {
    scene_save_request(16);
    int sends = 0;
    for (int t = 0; t < 400; ++t) {
        clear_sent();
        tick();
        sends += static_cast<int>(sent_with(CMD_SCENE_SAVE).size());
    }
    EXPECT_EQ(sends, 3);
    EXPECT_EQ(scene_save_pending(), 0);
}

// Both ends are tested just outside the valid range. A refused request leaves the pending number
// at 0, the value that means no request.
TEST_F(Engine, scene_numbers_outside_1_to_16_are_refused) {
    scene_call_request(0);
    scene_call_request(17);
    scene_save_request(-1);
    EXPECT_EQ(scene_call_pending(), 0);
    EXPECT_EQ(scene_save_pending(), 0);
}

// ---------------------------------------------------------------------------------------------
// Names

TEST_F(Engine, every_requested_strip_name_goes_out_one_frame_per_tick) {
    sync_request_strip_names();
    std::vector<int> sends(40, 0);
    int ticks_with_two = 0;
    // Forty names sent four times each make 160 frames, which at one per tick fit into 200 ticks
    // with time to spare for the flag to fall.
    for (int t = 0; t < 200; ++t) {
        clear_sent();
        tick();
        auto frames = sent_with(CMD_STRIP_NAME_READ);
        if (frames.size() > 1) ticks_with_two++;
        for (auto &f : frames) {
            ASSERT_EQ(f.size(), 6u);
            // The payload starts at byte 3, after three bytes of framing, so f[3] is the strip
            // number, counted from 0.
            sends[f[3]]++;
        }
    }
    EXPECT_EQ(ticks_with_two, 0);
    EXPECT_EQ(sends, std::vector<int>(40, 4)) << "each unanswered name is sent four times";
    EXPECT_FALSE(strip_names_pending);
}

TEST_F(Engine, answered_strip_names_are_each_sent_once_in_order) {
    sync_request_strip_names();
    std::vector<int> order;
    for (int t = 0; t < 60; ++t) {
        clear_sent();
        tick();
        for (auto &f : sent_with(CMD_STRIP_NAME_READ)) {
            order.push_back(f[3]);
            // The answer is fed before the next tick, so no name ever becomes due for a retry. It
            // holds the strip number, 'N', the last digit of the number and a NUL, which makes
            // strip 17 "N7".
            feed(make_frame(CMD_STRIP_NAME_READ, {f[3], 'N', static_cast<uint8_t>('0' + f[3] % 10), 0}));
        }
    }
    std::vector<int> want(40);
    for (int k = 0; k < 40; ++k)
        want[static_cast<size_t>(k)] = k;
    EXPECT_EQ(order, want);
    EXPECT_STREQ(strip_names[17], "N7");
}

TEST_F(Engine, scene_names_are_read_one_frame_per_tick_with_the_scene_number) {
    sync_request_scene_names();
    tick();
    tick();
    // Nothing was cleared between the two ticks, so both frames are here in sending order. Scenes
    // are numbered from 1 in the frame, while strips are numbered from 0.
    auto frames = sent_with(CMD_SCENE_NAME_READ);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], make_frame(CMD_SCENE_NAME_READ, {1}));
    EXPECT_EQ(frames[1], make_frame(CMD_SCENE_NAME_READ, {2}));
}

TEST_F(Engine, name_writes_carry_the_stored_name_and_its_nul_until_acknowledged) {
    scene_name_set(2, "Live");
    strip_name_set(39, "Kick");
    tick();
    EXPECT_EQ(sent_with(CMD_SCENE_NAME_SET),
              (std::vector<bytes>{make_frame(CMD_SCENE_NAME_SET, {2, 'L', 'i', 'v', 'e', 0})}));
    EXPECT_EQ(sent_with(CMD_STRIP_NAME_SET),
              (std::vector<bytes>{make_frame(CMD_STRIP_NAME_SET, {39, 'K', 'i', 'c', 'k', 0})}));
    // A name is acknowledged by its number alone, without the text, whereas a parameter write
    // needs the matching value as well.
    feed(make_frame(CMD_SCENE_NAME_SET, {2}));
    feed(make_frame(CMD_STRIP_NAME_SET, {39}));
    pass();
    clear_sent();
    for (int t = 0; t < 30; ++t)
        tick();
    EXPECT_TRUE(rec.sent.empty());
    EXPECT_FALSE(scene_name_writes_pending);
    EXPECT_FALSE(strip_name_writes_pending);
}

TEST_F(Engine, long_names_are_cut_to_31_bytes_without_splitting_a_character) {
    strip_name_set(0, std::string(40, 'a').c_str());
    EXPECT_EQ(std::string(strip_names[0]), std::string(31, 'a'));
    // 30 ASCII bytes then a three-byte character: it does not fit whole and is left out.
    std::string text = std::string(30, 'b') + "\xE9\x9F\xB3" + "c";
    scene_name_set(1, text.c_str());
    // The trailing "c" would fit in byte 31 but is not taken: copying ends at the first character
    // that does not fit whole, so the result is a true prefix of the text.
    EXPECT_EQ(std::string(scene_names[0]), std::string(30, 'b'));
    scene_name_set(17, "x");
    strip_name_set(40, "x");
    // Scene 1 and strip 0 both use bit 0 of their masks. The value 1 therefore also shows that
    // scene 17 and strip 40, each one past the end, marked nothing.
    EXPECT_EQ(scene_name_writes.mask, 1u);
    EXPECT_EQ(strip_name_writes.mask, 1u);
    EXPECT_STREQ(scene_name(17), "");
    EXPECT_STREQ(scene_name(1), std::string(30, 'b').c_str());
}

TEST_F(Engine, scene_names_start_as_numbered_modes) {
    EXPECT_STREQ(scene_name(1), "模式1");
    EXPECT_STREQ(scene_name(16), "模式16");
    EXPECT_STREQ(strip_names[5], "");
}

// ---------------------------------------------------------------------------------------------
// Frames sent at once

TEST_F(Engine, config_write_of_250_bytes_sends_nothing_and_249_bytes_go_out) {
    // Text that is too long is dropped whole, not cut. The longest accepted text gives a frame of
    // 249 + 5 = 254 bytes, sent inside the call without a tick.
    config_write(std::string(250, 'x').c_str());
    EXPECT_TRUE(rec.sent.empty());
    config_write(std::string(249, 'x').c_str());
    ASSERT_EQ(rec.sent.size(), 1u);
    EXPECT_EQ(rec.sent[0], text_frame(CMD_COMMAND, std::string(249, 'x')));
}

TEST_F(Engine, config_read_and_network_info_send_their_texts_without_nul) {
    config_read_request("DEVNAME=");
    network_info_request();
    auto frames = sent_with(CMD_SETTINGS);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0], text_frame(CMD_SETTINGS, "DEVNAME="));
    // Subtracting the five framing bytes leaves the length of the text. The second network text
    // adds up to 9 + 8 + 10 + 9 + 6 + 8 = 50 with its line feeds, so there is no room for a NUL.
    EXPECT_EQ(frames[1].size() - 5, 53u);
    EXPECT_EQ(frames[2].size() - 5, 50u);
    EXPECT_EQ(frames[3].size() - 5, 81u);
    EXPECT_EQ(frames[2],
              text_frame(CMD_SETTINGS, "AP_SSID=\nAP_KEY=\nSTA_SSID=\nSTA_KEY=\nAPIP=\nDOMAIN=\n"));
}

TEST_F(Engine, identity_request_is_the_six_byte_frame) {
    identity_request();
    // Written out as raw bytes rather than built with make_frame, so this check of the framing
    // does not depend on the helper the other tests use.
    EXPECT_EQ(rec.sent, (std::vector<bytes>{{0x80, 0x04, 0x00, 0x00, 0x25, 0x68}}));
}

TEST_F(Engine, requests_are_recorded_and_run_out_while_nothing_can_be_sent) {
    link_kind = LINK_KIND_DEMO;
    param_set(PLAIN, 3);
    // The retry schedule runs on even though no frame leaves: the word uses up its four sends by
    // tick 19 and is dropped, so requests do not pile up while the link cannot send.
    for (int t = 0; t < 25; ++t)
        tick();
    EXPECT_TRUE(rec.sent.empty());
    EXPECT_TRUE(pending_writes().empty());
}
