/*
 * Tests the phrase lookup that turns Chinese source texts into the wording of the selected
 * language. The LangTable tests read the built-in table directly and pin its contents, while the
 * others go through lang_init, lang_select, lang_choose and lang_lookup. Those functions share one
 * current table and language that outlive a test, so order matters: a table is set first, then a
 * language, then texts are looked up. A text without a translation comes back as it was passed in.
 */
#include "base/lang.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Walks up to the record with a null name and gives null when nothing matched. The tests
// dereference the result at once, so ask just for names the table holds.
const lang_record *record(const char *name) {
    for (const lang_record *r = lang_table; r->name; ++r)
        if (std::strcmp(r->name, name) == 0) return r;
    return nullptr;
}

// The list ends at the first null source. A null translation does not end it, since such pairs
// stand in the middle of the English list.
size_t phrase_count(const lang_phrase *p) {
    size_t n = 0;
    while (p[n].source)
        ++n;
    return n;
}

struct LangTest : ::testing::Test {
    // Initialising also selects the first record, so a test starts in "en" whatever language the
    // one before it left selected.
    void SetUp() override { ASSERT_EQ(lang_init(lang_table), 0); }
};

TEST(LangTable, lists_en_then_zh_cn_and_ends_with_a_null_record) {
    EXPECT_STREQ(lang_table[0].name, "en");
    EXPECT_STREQ(lang_table[1].name, "zh-cn");
    EXPECT_EQ(lang_table[2].name, nullptr);
}

TEST(LangTable, english_list_has_172_pairs_with_no_repeated_source) {
    const lang_phrase *en = record("en")->phrases;
    // Stops the test on a wrong count, because the loops below index up to 171 without looking for
    // the end of the list.
    ASSERT_EQ(phrase_count(en), 172u);
    std::set<std::string> seen;
    size_t untranslated = 0;
    for (size_t i = 0; i < 172; ++i) {
        EXPECT_TRUE(seen.insert(en[i].source).second) << "source " << i << " repeated";
        if (!en[i].translation) ++untranslated;
    }
    EXPECT_EQ(untranslated, 9u) << "the nine scene-file messages carry their own English";
    // Indexes 98 to 106 are nine pairs, so together with the count above this shows that no pair
    // elsewhere lacks a translation.
    for (size_t i = 98; i <= 106; ++i)
        EXPECT_EQ(en[i].translation, nullptr) << i;
}

TEST(LangTable, english_pairs_keep_their_order_and_exact_bytes) {
    const lang_phrase *en = record("en")->phrases;
    struct row {
        size_t index;
        const char *source, *translation;
    } rows[] = {
        {0, "主页", "HOME"},
        {29, "噪声门／限幅", "GATE/COMP"},
        {37, "保存成功!\n重启设备后生效!", "Configuration saved!\nTake effect after reboot!"},
        {79, "正在恢复出厂设置.\n请稍候...(%u)",
         "Factory reset in progress...\nPlease wait for a few seconds.(%u)"},
        {82, "复制完成！", "Copy finished!"},
        {98, "导出场景成功!: EXPORT SCENE SUCCESS!", nullptr},
        {132, "巴特沃斯", "BUTTER\nWORTH"},
        {165, "正相", "0"},
        {171, "出厂设置已成功恢复! 设备将自动重新启动.",
         "Factory settings restored successfully!\nThe device will restart automatically."},
    };
    for (const row &r : rows) {
        EXPECT_STREQ(en[r.index].source, r.source) << r.index;
        if (r.translation) {
            EXPECT_STREQ(en[r.index].translation, r.translation) << r.index;
        } else {
            EXPECT_EQ(en[r.index].translation, nullptr) << r.index;
        }
    }
    // rfind with position 0 can match at the very start alone, which makes it a prefix test.
    const std::string warning = en[49].translation;
    EXPECT_EQ(warning.rfind("Warning:\n    If you set incorrect network parameters", 0), 0u);
    EXPECT_NE(warning.find("\n    However, you can reset"), std::string::npos);
}

TEST(LangTable, whole_english_list_matches_its_pinned_checksum) {
    uint32_t h = 0x811C9DC5u;
    auto add = [&h](const char *s, size_t n) {
        for (size_t i = 0; i < n; ++i) {
            // The cast matters where char is signed: a UTF-8 byte such as 0xE4 would otherwise be
            // widened with ones and change the hash.
            h ^= static_cast<uint8_t>(s[i]);
            h *= 0x01000193u;
        }
    };
    for (const lang_phrase *p = record("en")->phrases; p->source; ++p) {
        // Hashing the NUL too keeps the borders between texts: "ab" then "c" gives other bytes
        // than "a" then "bc".
        add(p->source, std::strlen(p->source) + 1);
        // A missing translation goes in as the bytes 01 00, so it differs from an empty one, which
        // adds a single 00.
        if (p->translation)
            add(p->translation, std::strlen(p->translation) + 1);
        else
            add("\x01", 2);
    }
    // FNV-1a over every source and translation with its NUL, taken from the table as written.
    EXPECT_EQ(h, 0x9ABFCB22u);
}

TEST(LangTable, chinese_list_holds_its_one_pair) {
    const lang_phrase *zh = record("zh-cn")->phrases;
    ASSERT_EQ(phrase_count(zh), 1u);
    EXPECT_STREQ(zh[0].source, "主页");
    EXPECT_STREQ(zh[0].translation, "主页");
}

TEST_F(LangTest, english_lookups) {
    EXPECT_STREQ(lang_current_name(), "en");
    EXPECT_STREQ(lang_lookup("模式%d"), "Mode%d");
    EXPECT_STREQ(lang_lookup("静音"), "MUTE");
    EXPECT_STREQ(lang_lookup("林克-瑞尔"), "LINKWITZ\n-RILEY");
    EXPECT_STREQ(lang_lookup("导出成功!"), "导出成功!") << "no such source text";
    const char *untranslated = "导入失败!: IMPORT FAIL!:";
    // EXPECT_EQ on two char pointers compares addresses, so this asks for the caller's own pointer
    // and not merely an equal text.
    EXPECT_EQ(lang_lookup(untranslated), untranslated) << "a pair without translation shows the source";
    EXPECT_STREQ(lang_lookup(""), "");
    EXPECT_EQ(lang_lookup(nullptr), nullptr);
}

// The local array has a different address from the table's literal, so a lookup that compared
// pointers would miss it.
TEST_F(LangTest, lookup_compares_bytes_not_pointers) {
    char copy[32];
    std::strcpy(copy, "取消");
    EXPECT_STREQ(lang_lookup(copy), "CANCEL");
    std::strcpy(copy, "取消 ");
    EXPECT_EQ(lang_lookup(copy), copy) << "a trailing blank is a different text";
}

TEST_F(LangTest, chinese_shows_source_texts_without_consulting_english) {
    ASSERT_EQ(lang_select("zh-cn"), 0);
    EXPECT_STREQ(lang_current_name(), "zh-cn");
    // This text has an English translation but no Chinese pair, so getting the same pointer back
    // proves there is no fallback to the English list.
    const char *mute = "静音";
    EXPECT_EQ(lang_lookup(mute), mute);
    EXPECT_STREQ(lang_lookup("主页"), "主页");
}

TEST_F(LangTest, selecting_an_unknown_name_fails_and_keeps_the_language) {
    // Starts from the second language, so that a failed selection which fell back to the first
    // would show up in the name check below.
    ASSERT_EQ(lang_select("zh-cn"), 0);
    EXPECT_EQ(lang_select("fr"), -1);
    EXPECT_EQ(lang_select("EN"), -1) << "names match exactly";
    EXPECT_EQ(lang_select("zh-cn "), -1);
    EXPECT_EQ(lang_select(""), -1);
    EXPECT_EQ(lang_select(nullptr), -1);
    EXPECT_STREQ(lang_current_name(), "zh-cn");
    EXPECT_EQ(lang_select("en"), 0);
    EXPECT_STREQ(lang_lookup("主页"), "HOME");
}

TEST(LangInit, rejects_a_missing_table_or_first_entry) {
    // The first entry is already the end mark, so there is no language to select.
    const lang_record empty[] = {{nullptr, nullptr}};
    EXPECT_EQ(lang_init(nullptr), -1);
    EXPECT_EQ(lang_init(empty), -1);
}

TEST(LangInit, language_without_a_list_borrows_the_first_one) {
    static const lang_phrase first[] = {{"是", "yes"}, {"否", nullptr}, {nullptr, nullptr}};
    static const lang_record table[] = {{"base", first}, {"bare", nullptr}, {nullptr, nullptr}};
    ASSERT_EQ(lang_init(table), 0);
    ASSERT_EQ(lang_select("bare"), 0);
    EXPECT_STREQ(lang_lookup("是"), "yes");
    EXPECT_STREQ(lang_lookup("否"), "否");
    // With no list in the first record either there is nothing to borrow, and the source text is
    // shown for both languages.
    static const lang_record listless[] = {{"base", nullptr}, {"bare", nullptr}, {nullptr, nullptr}};
    ASSERT_EQ(lang_init(listless), 0);
    EXPECT_STREQ(lang_lookup("是"), "是");
    ASSERT_EQ(lang_select("bare"), 0);
    EXPECT_STREQ(lang_lookup("是"), "是");
    // Puts the built-in table back, because the LangChoose tests do not call lang_init themselves
    // and these small tables know neither "en" nor "zh-cn".
    lang_init(lang_table);
}

// In both calls the flag speaks for the other language, so a wrong priority would change the
// result.
TEST(LangChoose, setting_wins_over_the_system_language) {
    lang_choose("en", true);
    EXPECT_STREQ(lang_current_name(), "en");
    lang_choose("zh-cn", false);
    EXPECT_STREQ(lang_current_name(), "zh-cn");
}

// Null and an empty string both count as no setting; the flag then picks "zh-cn" when true and
// "en" when false.
TEST(LangChoose, without_a_setting_the_system_language_decides) {
    lang_choose(nullptr, true);
    EXPECT_STREQ(lang_current_name(), "zh-cn");
    lang_choose("", true);
    EXPECT_STREQ(lang_current_name(), "zh-cn");
    lang_choose(nullptr, false);
    EXPECT_STREQ(lang_current_name(), "en");
    lang_choose("", false);
    EXPECT_STREQ(lang_current_name(), "en");
}

TEST(LangChoose, unknown_setting_leaves_english) {
    // The flag is true here, so "en" shows that an unknown setting does not fall through to the
    // system language.
    lang_choose("de", true);
    EXPECT_STREQ(lang_current_name(), "en");
    EXPECT_STREQ(lang_lookup("主页"), "HOME");
}

} // namespace
