/*
 * Checks how a strip, given as group and index, maps to parameter words, equaliser slots, strip
 * numbers, name slots, meter bytes and DCA membership, and then what the level, mute and solo
 * setters do with those words. The lookup tests run tables of expected values and, where a reverse
 * lookup exists, go back through it. DcaTest restores the global param_image after each test,
 * while StripWriteTest rebuilds it from defaults beforehand and counts page and meter
 * notifications through ui_hooks.
 */
#include "model/strip.h"

#include "model/commands.h"
#include "model/param.h"
#include "model/ui_hooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

// The strip facts are pinned to the mixer's literal layout, never to the module's own constants.

namespace {

TEST(StripWord, blocks_of_the_four_groups_and_nothing_outside) {
    // Word = base + stride * index + slot, so input 25 slot 57 is 64 + 58 * 25 + 57 = 1571, right
    // before output bus 0 at 1572. The slot has to be checked against the stride: input 0 slot 58
    // would compute to 122, which is slot 0 of input 1.
    const struct {
        int group, index, slot;
        ParamId word;
    } cases[] = {
        {STRIP_GROUP_INPUT, 0, 0, 64},
        {STRIP_GROUP_INPUT, 0, 27, 91},
        {STRIP_GROUP_INPUT, 25, 57, 1571},
        {STRIP_GROUP_OUTPUT, 0, 0, 1572},
        {STRIP_GROUP_OUTPUT, 9, 47, 2051},
        {STRIP_GROUP_EFFECT, 0, 12, 2100},
        {STRIP_GROUP_EFFECT, 1, 17, 2150},
        {STRIP_GROUP_EFFECT, 1, 44, 2177},
        {STRIP_GROUP_DCA, 1, 4, 2256},
        {STRIP_GROUP_INPUT, 26, 0, PARAM_INVALID},
        {STRIP_GROUP_INPUT, 0, 58, PARAM_INVALID},
        {STRIP_GROUP_INPUT, -1, 0, PARAM_INVALID},
        {STRIP_GROUP_OUTPUT, 0, 48, PARAM_INVALID},
        {STRIP_GROUP_EFFECT, 2, 0, PARAM_INVALID},
        {STRIP_GROUP_DCA, 0, 5, PARAM_INVALID},
        {STRIP_GROUP_NONE, 0, 0, PARAM_INVALID},
        {5, 0, 0, PARAM_INVALID},
    };
    for (const auto &c : cases)
        EXPECT_EQ(param_strip_word(c.group, c.index, c.slot), c.word)
            << c.group << "/" << c.index << "/" << c.slot;
}

TEST(StripWord, every_word_of_a_strip_reads_back_as_that_strip) {
    // The loop relies on the four group constants being consecutive from input to DCA. Slots 0 and
    // 1 exist in each of these groups, as even the smallest block, the DCA's, has five words.
    for (int g = STRIP_GROUP_INPUT; g <= STRIP_GROUP_DCA; ++g)
        for (int i = 0; i < strip_count(g); ++i)
            for (int s : {0, 1}) {
                const ParamId id = param_strip_word(g, i, s);
                EXPECT_EQ(param_strip_group(id), g) << id;
                EXPECT_EQ(param_strip_index(id), i) << id;
                EXPECT_EQ(param_slot(id), s) << id;
            }
}

TEST(StripSlots, named_words_the_pages_edit) {
    // Words as the mixer lays them out: input strip k slot s is 64 + 58k + s, output bus
    // 1572 + 48k, effect unit 2088 + 45k, DCA 2247 + 5k.
    EXPECT_EQ(strip_level_word(STRIP_GROUP_INPUT, 3), 64 + 58 * 3 + 8);
    EXPECT_EQ(strip_mute_word(STRIP_GROUP_INPUT, 3), 64 + 58 * 3 + 6);
    EXPECT_EQ(strip_solo_word(STRIP_GROUP_INPUT, 3), 64 + 58 * 3 + 19);
    EXPECT_EQ(strip_level_word(STRIP_GROUP_OUTPUT, 8), 1572 + 48 * 8);
    EXPECT_EQ(strip_mute_word(STRIP_GROUP_OUTPUT, 8), 1572 + 48 * 8 + 2);
    EXPECT_EQ(strip_solo_word(STRIP_GROUP_OUTPUT, 8), 1572 + 48 * 8 + 12);
    // Effect unit 1 starts at 2088 + 45 = 2133, which puts its level at slot 0, mute at slot 1 and
    // solo at slot 12.
    EXPECT_EQ(strip_level_word(STRIP_GROUP_EFFECT, 1), 2133);
    EXPECT_EQ(strip_mute_word(STRIP_GROUP_EFFECT, 1), 2134);
    EXPECT_EQ(strip_solo_word(STRIP_GROUP_EFFECT, 1), 2145);
    EXPECT_EQ(strip_level_word(STRIP_GROUP_DCA, 1), 2252);
    EXPECT_EQ(param_strip_word(STRIP_GROUP_EFFECT, 0, FX_TYPE), 2128);
    // The three results fit four words a band, with frequency at offset 1, gain at 2 and Q at 3.
    // Input band 2 gain is 38 + 4 * 2 + 2 = 48, and output band 6 Q is 20 + 4 * 6 + 3 = 47, the
    // last slot of a bus.
    EXPECT_EQ(param_strip_word(STRIP_GROUP_INPUT, 0, eq_band_slot(IN_BAND0, 2, EQ_BAND_GAIN)), 64 + 48);
    EXPECT_EQ(param_strip_word(STRIP_GROUP_OUTPUT, 0, eq_band_slot(OUT_BAND0, 6, EQ_BAND_Q)), 1572 + 47);
    EXPECT_EQ(param_strip_word(STRIP_GROUP_EFFECT, 0, eq_band_slot(FX_BAND0, 0, EQ_BAND_FREQ)), 2088 + 21);
    // An impossible strip comes back from the named helpers as PARAM_INVALID too, so a caller can
    // test the word instead of the index.
    EXPECT_EQ(strip_level_word(STRIP_GROUP_NONE, 0), PARAM_INVALID);
    EXPECT_EQ(strip_solo_word(STRIP_GROUP_INPUT, 26), PARAM_INVALID);
}

TEST(StripEq, each_group_keeps_its_equaliser_where_the_mixer_does) {
    // on, high-pass shape and frequency, low-pass shape and frequency, first band, last word, bands
    const struct {
        int group;
        int on, hpf_shape, hpf_freq, lpf_shape, lpf_freq, band0, last, bands;
    } cases[] = {
        {STRIP_GROUP_INPUT, 32, 34, 35, 36, 37, 38, 57, 4},
        {STRIP_GROUP_OUTPUT, 14, 16, 17, 18, 19, 20, 47, 7},
        {STRIP_GROUP_EFFECT, 14, 16, 17, 18, 19, 20, 39, 4},
        {STRIP_GROUP_DCA, 0, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // A DCA has no equaliser and gets a block of zeros. Its band count of 0 tells it apart,
        // since slot 0 by itself is a valid slot number.
        const strip_eq_block b = strip_eq_of(c.group);
        EXPECT_EQ(b.on, c.on) << c.group;
        EXPECT_EQ(b.hpf_shape, c.hpf_shape) << c.group;
        EXPECT_EQ(b.hpf_freq, c.hpf_freq) << c.group;
        EXPECT_EQ(b.lpf_shape, c.lpf_shape) << c.group;
        EXPECT_EQ(b.lpf_freq, c.lpf_freq) << c.group;
        EXPECT_EQ(b.band0, c.band0) << c.group;
        // The last slot cannot be worked out from the band count. Four input bands of four words
        // end at 38 + 16 - 1 = 53, yet last is 57; for outputs the seven bands do reach it, 20 +
        // 28 - 1 = 47.
        EXPECT_EQ(b.last, c.last) << c.group;
        EXPECT_EQ(b.bands, c.bands) << c.group;
    }
}

TEST(StripNumber, inputs_then_outputs_then_effects_both_ways) {
    // Numbers run on from group to group: 26 inputs, 10 outputs, then 2 effects, so effect 1 is 26
    // + 10 + 1 = 37. Input index 26 must give -1 and not 26, which is the number of output 0.
    const struct {
        int group, index, number;
    } cases[] = {
        {STRIP_GROUP_INPUT, 0, 0},   {STRIP_GROUP_INPUT, 25, 25}, {STRIP_GROUP_OUTPUT, 0, 26},
        {STRIP_GROUP_OUTPUT, 9, 35}, {STRIP_GROUP_EFFECT, 0, 36}, {STRIP_GROUP_EFFECT, 1, 37},
        {STRIP_GROUP_DCA, 0, -1},    {STRIP_GROUP_INPUT, 26, -1}, {STRIP_GROUP_OUTPUT, -1, -1},
        {STRIP_GROUP_NONE, 0, -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(strip_number(c.group, c.index), c.number) << c.group << "/" << c.index;
        if (c.number < 0) continue;
        strip_ref r{};
        ASSERT_TRUE(strip_of_number(c.number, &r));
        EXPECT_EQ(r.group, c.group);
        EXPECT_EQ(r.index, c.index);
    }
    strip_ref r{};
    // 38 is the first number past effect 1.
    EXPECT_FALSE(strip_of_number(38, &r));
    EXPECT_FALSE(strip_of_number(-1, &r));
}

TEST(StereoPairs, only_the_five_left_members) {
    std::vector<std::pair<int, int>> left;
    // The scan goes beyond the valid groups and indexes on both sides, so a wrong match outside
    // the tables would show up as an extra pair. Pairs are collected by group and then index, and
    // the expected list has to keep that order.
    for (int g = -1; g <= 6; ++g)
        for (int i = -1; i <= 32; ++i)
            if (is_stereo_left(g, i)) left.emplace_back(g, i);
    const std::vector<std::pair<int, int>> expected = {{STRIP_GROUP_INPUT, 12},
                                                       {STRIP_GROUP_INPUT, 14},
                                                       {STRIP_GROUP_INPUT, 24},
                                                       {STRIP_GROUP_OUTPUT, 4},
                                                       {STRIP_GROUP_OUTPUT, 8}};
    EXPECT_EQ(left, expected);
}

TEST(NameSlot, inputs_then_outputs_then_effects_and_nothing_outside) {
    // Unlike strip_number, name_slot has no failure value: a DCA or an index out of range gets
    // slot 0, which is also input 0's slot. A caller that must tell the two apart has to check the
    // strip first.
    const struct {
        int group, index, slot;
    } cases[] = {
        {STRIP_GROUP_INPUT, 0, 0},   {STRIP_GROUP_INPUT, 25, 25},
        {STRIP_GROUP_OUTPUT, 0, 26}, {STRIP_GROUP_OUTPUT, 9, 35},
        {STRIP_GROUP_EFFECT, 0, 36}, {STRIP_GROUP_EFFECT, 1, 37},
        {STRIP_GROUP_DCA, 1, 0},     {0, 3, 0},
        {STRIP_GROUP_INPUT, 26, 0},  {STRIP_GROUP_OUTPUT, 10, 0},
        {STRIP_GROUP_EFFECT, 2, 0},  {STRIP_GROUP_EFFECT, 4, 0},
        {STRIP_GROUP_INPUT, -1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(name_slot(c.group, c.index), c.slot) << c.group << "/" << c.index;
    for (int g = -2; g <= 8; ++g)
        for (int i = -40; i <= 80; ++i) {
            // The result can index an array of NAME_SLOT_COUNT entries without a range check, even
            // for negative arguments.
            int s = name_slot(g, i);
            ASSERT_TRUE(s >= 0 && s < NAME_SLOT_COUNT) << g << "/" << i;
        }
}

TEST(MeterWord, word_and_byte_of_each_strip) {
    // Inputs and outputs share a word in pairs, the even index in byte 0 and the odd one in byte
    // 1. Input 25 is at word 2 + 25 / 2 = 14, byte 1, and output 9 at 43 + 9 / 2 = 47, byte 1. An
    // effect unit has a word to itself and uses byte 0.
    const struct {
        int group, index, word, byte;
    } cases[] = {
        {STRIP_GROUP_INPUT, 0, 2, 0},
        {STRIP_GROUP_INPUT, 1, 2, 1},
        {STRIP_GROUP_INPUT, 24, 14, 0},
        {STRIP_GROUP_INPUT, 25, 14, 1},
        {STRIP_GROUP_EFFECT, 0, 41, 0},
        {STRIP_GROUP_EFFECT, 1, 42, 0},
        {STRIP_GROUP_OUTPUT, 0, 43, 0},
        {STRIP_GROUP_OUTPUT, 9, 47, 1},
        {STRIP_GROUP_DCA, 0, -1, 0},
        {0, 0, -1, 0},
        {7, 0, -1, 0},
        {STRIP_GROUP_INPUT, 26, -1, 0},
        {STRIP_GROUP_OUTPUT, -1, -1, 0},
    };
    for (const auto &c : cases) {
        meter_ref m = meter_word(c.group, c.index);
        EXPECT_EQ(m.word, c.word) << c.group << "/" << c.index;
        // Without a meter the word is -1 and the byte means nothing, so it is not compared.
        if (c.word >= 0) {
            EXPECT_EQ(m.byte, c.byte) << c.group << "/" << c.index;
        }
    }
}

TEST(MeterWord, every_meter_byte_names_its_strip_back) {
    int found = 0;
    for (int word = 0; word < 64; ++word)
        for (int byte : {0, 1}) {
            strip_ref r{};
            if (!meter_strip(word, byte, &r)) continue;
            ++found;
            // Going back to the same position proves that no two meter bytes name the same strip.
            // Together with the count of 38 below, this makes the mapping one to one.
            const meter_ref m = meter_word(r.group, r.index);
            EXPECT_EQ(m.word, word);
            EXPECT_EQ(m.byte, byte);
        }
    EXPECT_EQ(found, 26 + 2 + 10) << "every input, effect unit and output bus has one meter byte";
    strip_ref r{};
    EXPECT_FALSE(meter_strip(41, 1, &r)) << "the high bytes of the effect meter words are nobody's";
    // Word 15 comes right after the last input pair in word 14.
    EXPECT_FALSE(meter_strip(15, 0, &r));
}

// The tests write membership masks into the global parameter image, so the whole image is saved
// before and put back after each of them.
struct DcaTest : ::testing::Test {
    uint16_t saved[PARAM_COUNT];
    void SetUp() override { std::copy(param_image, param_image + PARAM_COUNT, saved); }
    void TearDown() override { std::copy(saved, saved + PARAM_COUNT, param_image); }
    // The 32-bit member mask is split over the last two of a DCA's five words, high half first.
    // Bit 22 of DCA 0 is therefore bit 6 of word 2250, and bit 5 of DCA 1 is bit 5 of word 2256.
    static void set_mask(int dca, uint32_t m) {
        param_image[2247 + 5 * dca + 3] = static_cast<uint16_t>(m >> 16);
        param_image[2247 + 5 * dca + 4] = static_cast<uint16_t>(m);
    }
};

TEST_F(DcaTest, members_in_fixed_order_up_to_the_capacity) {
    // These bits are the ends of the three runs in the mask: bits 0 to 21 are inputs 0 to 21, bits
    // 22 to 29 are outputs 0 to 7, and bits 30 and 31 are the two effect units. Members are listed
    // in rising bit order.
    set_mask(0, 1u | (1u << 21) | (1u << 22) | (1u << 29) | (1u << 30) | (1u << 31));
    set_mask(1, 1u << 5);
    strip_ref out[32];
    ASSERT_EQ(dca_members(0, out, 32), 6);
    const strip_ref expected[] = {{STRIP_GROUP_INPUT, 0},  {STRIP_GROUP_INPUT, 21}, {STRIP_GROUP_OUTPUT, 0},
                                  {STRIP_GROUP_OUTPUT, 7}, {STRIP_GROUP_EFFECT, 0}, {STRIP_GROUP_EFFECT, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[i].group, expected[i].group) << i;
        EXPECT_EQ(out[i].index, expected[i].index) << i;
    }
    strip_ref small[3] = {}; // the sanitizer build catches a write past it
    // When the array is too small, the first members are kept and the number written is returned,
    // not the number in the mask.
    EXPECT_EQ(dca_members(0, small, 3), 3);
    EXPECT_EQ(small[2].group, STRIP_GROUP_OUTPUT);
    EXPECT_EQ(dca_members(0, out, 0), 0);
    EXPECT_EQ(dca_members(0, nullptr, 32), 0);
    ASSERT_EQ(dca_members(1, out, 32), 1);
    EXPECT_EQ(out[0].index, 5);
    ASSERT_EQ(dca_members(7, out, 32), 1) << "any index other than 0 is DCA 1";
    ASSERT_EQ(dca_members(-3, out, 32), 1);
}

TEST_F(DcaTest, a_full_mask_lists_every_possible_member) {
    set_mask(0, 0xFFFFFFFFu);
    // With room for 40, the count of 32 comes from the mask and not from the capacity.
    strip_ref out[40];
    EXPECT_EQ(dca_members(0, out, 40), 32);
    EXPECT_EQ(out[21].index, 21);
    EXPECT_EQ(out[22].group, STRIP_GROUP_OUTPUT);
    EXPECT_EQ(out[31].group, STRIP_GROUP_EFFECT);
}

// The write helpers go through the parameter-set path: the word is stored, marked for writing, and
// the page and the meters hear of it as the caller asks.
struct StripWriteTest : ::testing::Test {
    // The counters are static so that the hook lambdas can reach them without a capture. They
    // outlive a single test, which is why SetUp resets them.
    static inline int page_calls = 0, meter_calls = 0;
    static inline ParamId page_id = PARAM_INVALID;
    void SetUp() override {
        param_defaults_build(param_image, PARAM_COUNT);
        commands_reset();
        // Clearing has to come before the hooks are installed below, or it would remove them
        // again.
        ui_hooks_clear();
        page_calls = meter_calls = 0;
        page_id = PARAM_INVALID;
        ui_hooks.page_on_param = [](ParamId id, uint16_t, int) {
            ++page_calls;
            page_id = id;
        };
        ui_hooks.nav_bar_set_meter = [](uint8_t, uint8_t, double) { ++meter_calls; };
    }
    void TearDown() override {
        // The hooks are global; left in place, they would still count calls made by later tests.
        ui_hooks_clear();
        commands_reset();
    }
};

TEST_F(StripWriteTest, level_keeps_the_flag_bits_and_tells_the_meters_once) {
    const ParamId id = 64 + 58 * 2 + 8;
    // The top two bits are flags and the bits below hold the level code, so a level change must
    // merge 1200 into the word and leave 0xC000 alone.
    param_image[id] = 0xC000 | 100;
    strip_set_level(STRIP_GROUP_INPUT, 2, 0, false); // 0.0 dB is level code 1200
    EXPECT_EQ(param_image[id], 0xC000 | 1200);
    EXPECT_TRUE(pending_test(param_writes, id));
    EXPECT_EQ(page_calls, 0);
    EXPECT_EQ(meter_calls, 1);

    // With the last argument true the page hook runs as well, and the meter count goes from 1 to
    // 2. A setter that told the meters itself besides the page path would reach 3.
    strip_set_level(STRIP_GROUP_OUTPUT, 8, 0, true);
    EXPECT_EQ(param_image[1572 + 48 * 8], 1200);
    EXPECT_EQ(page_calls, 1);
    EXPECT_EQ(page_id, 1572 + 48 * 8);
    EXPECT_EQ(meter_calls, 2) << "told once more, through the page path only";
}

TEST_F(StripWriteTest, mute_and_solo_words_of_each_group) {
    const ParamId in_mute = 64 + 6, in_solo = 64 + 19, out_solo = 1572 + 12, fx_mute = 2088 + 1;
    // The mute word is inverted: muted is stored as 0 and open as 1.
    strip_set_mute(STRIP_GROUP_INPUT, 0, true, false);
    EXPECT_EQ(param_image[in_mute], 0);
    strip_set_mute(STRIP_GROUP_INPUT, 0, false, false);
    EXPECT_EQ(param_image[in_mute], 1);
    strip_set_mute(STRIP_GROUP_EFFECT, 0, true, true);
    EXPECT_EQ(param_image[fx_mute], 0);
    EXPECT_EQ(page_id, fx_mute);

    strip_set_solo(STRIP_GROUP_INPUT, 0, true, false);
    // 0x84B0 is 0x8000 with level code 1200 below it. Switching solo off clears bit 15, sets bit
    // 14 and leaves the level bits, so 0x8000 | 900 becomes 0x4000 | 900.
    EXPECT_EQ(param_image[in_solo], 0x84B0);
    param_image[in_solo] = 0x8000 | 900;
    strip_set_solo(STRIP_GROUP_INPUT, 0, false, false);
    EXPECT_EQ(param_image[in_solo], 0x4000 | 900) << "an input's monitor word keeps its level";
    // An output's solo word has no flag bits here: on is level code 1200, off is 0, and no earlier
    // level is kept.
    strip_set_solo(STRIP_GROUP_OUTPUT, 0, true, false);
    EXPECT_EQ(param_image[out_solo], 1200);
    strip_set_solo(STRIP_GROUP_OUTPUT, 0, false, false);
    EXPECT_EQ(param_image[out_solo], 0);
}

TEST_F(StripWriteTest, a_strip_that_does_not_exist_writes_nothing) {
    // The whole image is compared because a badly computed word could land in another strip's
    // block.
    uint16_t before[PARAM_COUNT];
    std::copy(param_image, param_image + PARAM_COUNT, before);
    strip_set_level(STRIP_GROUP_INPUT, 26, 0, true);
    strip_set_mute(STRIP_GROUP_NONE, 0, true, true);
    // DCA 0 does exist, but it has no solo word, so this call must be dropped like the impossible
    // strips.
    strip_set_solo(STRIP_GROUP_DCA, 0, true, true);
    strip_set_solo(STRIP_GROUP_EFFECT, -1, true, true);
    EXPECT_TRUE(std::equal(param_image, param_image + PARAM_COUNT, before));
    // Both counters only go up, so a sum of 0 means that neither hook ran.
    EXPECT_EQ(page_calls + meter_calls, 0);
}

} // namespace
