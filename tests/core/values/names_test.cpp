/*
 * Pins the default strip names that channel_name gives in English and in Chinese. The fixture
 * selects the language before each test, and the name is then looked up by group and index. The
 * index counts from 0, while the numbers in the names count from 1.
 */
#include "values/names.h"

#include "lang_fixture.h"

namespace {

struct NameCase {
    int group, index;
    const char *name;
};

using ChannelNameEn = EnglishTest;

// The left side of a linked pair carries both numbers and the right side its own: index 12 is
// CH13/14, index 13 is CH14. Both main sides share one name. An unknown group gives an empty
// string.
TEST_F(ChannelNameEn, default_names_of_every_group) {
    const NameCase cases[] = {
        {STRIP_GROUP_INPUT, 0, "CH1"},
        {STRIP_GROUP_INPUT, 11, "CH12"},
        {STRIP_GROUP_INPUT, 12, "CH13/14"},
        {STRIP_GROUP_INPUT, 13, "CH14"},
        {STRIP_GROUP_INPUT, 14, "CH15/16"},
        {STRIP_GROUP_INPUT, 15, "CH16"},
        {STRIP_GROUP_INPUT, 23, "CH24"},
        {STRIP_GROUP_INPUT, 24, "PC/MP3"},
        {STRIP_GROUP_INPUT, 25, "CH26"},
        {STRIP_GROUP_EFFECT, 0, "FX1"},
        {STRIP_GROUP_EFFECT, 1, "FX2"},
        {STRIP_GROUP_OUTPUT, 0, "AUX1"},
        {STRIP_GROUP_OUTPUT, 3, "AUX4"},
        {STRIP_GROUP_OUTPUT, 4, "AUX5/6"},
        {STRIP_GROUP_OUTPUT, 5, "AUX6"},
        {STRIP_GROUP_OUTPUT, 7, "AUX8"},
        {STRIP_GROUP_OUTPUT, 8, "MAIN"},
        {STRIP_GROUP_OUTPUT, 9, "MAIN"},
        {STRIP_GROUP_DCA, 0, "DCA1"},
        {STRIP_GROUP_DCA, 1, "DCA2"},
        {0, 0, ""},
        {5, 1, ""},
        {-1, 0, ""},
    };
    for (const NameCase &c : cases)
        EXPECT_STREQ(channel_name(c.group, c.index).c_str(), c.name) << c.group << "/" << c.index;
}

using ChannelNameZh = ChineseTest;

// Pairs follow the same rule here, and PC/MP3 stays untranslated.
TEST_F(ChannelNameZh, source_names_and_the_player_input) {
    const NameCase cases[] = {
        {STRIP_GROUP_INPUT, 0, "通道1"},      {STRIP_GROUP_INPUT, 12, "通道13/14"},
        {STRIP_GROUP_INPUT, 14, "通道15/16"}, {STRIP_GROUP_INPUT, 15, "通道16"},
        {STRIP_GROUP_INPUT, 24, "PC/MP3"},    {STRIP_GROUP_INPUT, 25, "通道26"},
        {STRIP_GROUP_EFFECT, 1, "效果器2"},   {STRIP_GROUP_OUTPUT, 4, "辅助输出5/6"},
        {STRIP_GROUP_OUTPUT, 6, "辅助输出7"}, {STRIP_GROUP_OUTPUT, 9, "主输出"},
        {STRIP_GROUP_DCA, 1, "群组2"},
    };
    for (const NameCase &c : cases)
        EXPECT_STREQ(channel_name(c.group, c.index).c_str(), c.name) << c.group << "/" << c.index;
}

} // namespace
