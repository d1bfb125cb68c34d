#include "values/names.h"

#include "lang_fixture.h"

#include <algorithm>
#include <vector>

namespace {

struct NameCase {
    int group, index;
    const char *name;
};

using ChannelNameEn = EnglishTest;

TEST_F(ChannelNameEn, default_names_of_every_group) {
    const NameCase cases[] = {
        {STRIP_INPUT, 0, "CH1"},
        {STRIP_INPUT, 11, "CH12"},
        {STRIP_INPUT, 12, "CH13/14"},
        {STRIP_INPUT, 13, "CH14"},
        {STRIP_INPUT, 14, "CH15/16"},
        {STRIP_INPUT, 15, "CH16"},
        {STRIP_INPUT, 23, "CH24"},
        {STRIP_INPUT, 24, "PC/MP3"},
        {STRIP_INPUT, 25, "CH26"},
        {STRIP_EFFECT, 0, "FX1"},
        {STRIP_EFFECT, 1, "FX2"},
        {STRIP_OUTPUT, 0, "AUX1"},
        {STRIP_OUTPUT, 3, "AUX4"},
        {STRIP_OUTPUT, 4, "AUX5/6"},
        {STRIP_OUTPUT, 5, "AUX6"},
        {STRIP_OUTPUT, 7, "AUX8"},
        {STRIP_OUTPUT, 8, "MAIN"},
        {STRIP_OUTPUT, 9, "MAIN"},
        {STRIP_DCA, 0, "DCA1"},
        {STRIP_DCA, 1, "DCA2"},
        {0, 0, ""},
        {5, 1, ""},
        {-1, 0, ""},
    };
    for (const NameCase &c : cases)
        EXPECT_STREQ(channel_name(c.group, c.index).c_str(), c.name) << c.group << "/" << c.index;
}

using ChannelNameZh = ChineseTest;

TEST_F(ChannelNameZh, source_names_and_the_player_input) {
    const NameCase cases[] = {
        {STRIP_INPUT, 0, "通道1"},    {STRIP_INPUT, 12, "通道13/14"},   {STRIP_INPUT, 14, "通道15/16"},
        {STRIP_INPUT, 15, "通道16"},  {STRIP_INPUT, 24, "PC/MP3"},      {STRIP_INPUT, 25, "通道26"},
        {STRIP_EFFECT, 1, "效果器2"}, {STRIP_OUTPUT, 4, "辅助输出5/6"}, {STRIP_OUTPUT, 6, "辅助输出7"},
        {STRIP_OUTPUT, 9, "主输出"},  {STRIP_DCA, 1, "群组2"},
    };
    for (const NameCase &c : cases)
        EXPECT_STREQ(channel_name(c.group, c.index).c_str(), c.name) << c.group << "/" << c.index;
}

TEST(StereoPairs, only_the_five_left_members) {
    std::vector<std::pair<int, int>> left;
    for (int g = -1; g <= 6; ++g)
        for (int i = -1; i <= 32; ++i)
            if (is_stereo_left(g, i)) left.emplace_back(g, i);
    const std::vector<std::pair<int, int>> expected = {
        {STRIP_INPUT, 12}, {STRIP_INPUT, 14}, {STRIP_INPUT, 24}, {STRIP_OUTPUT, 4}, {STRIP_OUTPUT, 8}};
    EXPECT_EQ(left, expected);
}

TEST(NameSlot, inputs_then_outputs_then_effects_and_nothing_outside) {
    const struct {
        int group, index, slot;
    } cases[] = {
        {STRIP_INPUT, 0, 0},   {STRIP_INPUT, 25, 25}, {STRIP_OUTPUT, 0, 26}, {STRIP_OUTPUT, 9, 35},
        {STRIP_EFFECT, 0, 36}, {STRIP_EFFECT, 1, 37}, {STRIP_DCA, 1, 0},     {0, 3, 0},
        {STRIP_INPUT, 26, 0},  {STRIP_OUTPUT, 10, 0}, {STRIP_EFFECT, 2, 0},  {STRIP_EFFECT, 4, 0},
        {STRIP_INPUT, -1, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(name_slot(c.group, c.index), c.slot) << c.group << "/" << c.index;
    for (int g = -2; g <= 8; ++g)
        for (int i = -40; i <= 80; ++i) {
            int s = name_slot(g, i);
            ASSERT_TRUE(s >= 0 && s < NAME_SLOT_COUNT) << g << "/" << i;
        }
}

TEST(MeterWord, word_and_byte_of_each_strip) {
    const struct {
        int group, index, word, byte;
    } cases[] = {
        {STRIP_INPUT, 0, 2, 0},
        {STRIP_INPUT, 1, 2, 1},
        {STRIP_INPUT, 24, 14, 0},
        {STRIP_INPUT, 25, 14, 1},
        {STRIP_EFFECT, 0, 41, 0},
        {STRIP_EFFECT, 1, 42, 0},
        {STRIP_OUTPUT, 0, 43, 0},
        {STRIP_OUTPUT, 9, 47, 1},
        {STRIP_DCA, 0, -1, 0},
        {0, 0, -1, 0},
        {7, 0, -1, 0},
        {STRIP_INPUT, 26, -1, 0},
        {STRIP_OUTPUT, -1, -1, 0},
    };
    for (const auto &c : cases) {
        meter_ref m = meter_word(c.group, c.index);
        EXPECT_EQ(m.word, c.word) << c.group << "/" << c.index;
        if (c.word >= 0) {
            EXPECT_EQ(m.byte, c.byte) << c.group << "/" << c.index;
        }
    }
}

struct DcaTest : ::testing::Test {
    uint16_t saved[PARAM_COUNT];
    void SetUp() override { std::copy(param_image, param_image + PARAM_COUNT, saved); }
    void TearDown() override { std::copy(saved, saved + PARAM_COUNT, param_image); }
    static void set_mask(int dca, uint32_t m) {
        param_image[param_strip_word(STRIP_DCA, static_cast<uint8_t>(dca), 3)] =
            static_cast<uint16_t>(m >> 16);
        param_image[param_strip_word(STRIP_DCA, static_cast<uint8_t>(dca), 4)] = static_cast<uint16_t>(m);
    }
};

TEST_F(DcaTest, members_in_fixed_order_up_to_the_capacity) {
    set_mask(0, 1u | (1u << 21) | (1u << 22) | (1u << 29) | (1u << 30) | (1u << 31));
    set_mask(1, 1u << 5);
    strip_ref out[32];
    ASSERT_EQ(dca_members(0, out, 32), 6);
    const strip_ref expected[] = {{STRIP_INPUT, 0},  {STRIP_INPUT, 21}, {STRIP_OUTPUT, 0},
                                  {STRIP_OUTPUT, 7}, {STRIP_EFFECT, 0}, {STRIP_EFFECT, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[i].group, expected[i].group) << i;
        EXPECT_EQ(out[i].index, expected[i].index) << i;
    }
    strip_ref small[3] = {}; // the sanitizer build catches a write past it
    EXPECT_EQ(dca_members(0, small, 3), 3);
    EXPECT_EQ(small[2].group, STRIP_OUTPUT);
    EXPECT_EQ(dca_members(0, out, 0), 0);
    EXPECT_EQ(dca_members(0, nullptr, 32), 0);
    ASSERT_EQ(dca_members(1, out, 32), 1);
    EXPECT_EQ(out[0].index, 5);
    ASSERT_EQ(dca_members(7, out, 32), 1) << "any index other than 0 is DCA 1";
    ASSERT_EQ(dca_members(-3, out, 32), 1);
}

TEST_F(DcaTest, a_full_mask_lists_every_possible_member) {
    set_mask(0, 0xFFFFFFFFu);
    strip_ref out[40];
    EXPECT_EQ(dca_members(0, out, 40), 32);
    EXPECT_EQ(out[21].index, 21);
    EXPECT_EQ(out[22].group, STRIP_OUTPUT);
    EXPECT_EQ(out[31].group, STRIP_EFFECT);
}

} // namespace
