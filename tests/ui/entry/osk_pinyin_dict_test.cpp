// The pinyin table the on-screen keyboard types from.
#include "widgets/pinyin_dict.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstring>
#include <set>
#include <string>

namespace {

// Walks the table up to the entry with a null syllable. An unknown syllable gives an empty string,
// which makes the contains and startsWith checks below fail.
QString chars_of(const char *py) {
    for (const lvq::pinyin_dict_t *d = PINYIN_DICT; d->py; ++d)
        if (std::strcmp(d->py, py) == 0) return QString::fromUtf8(d->py_mb);
    return {};
}

struct listed {
    const char *py;
    const char *ch;
};

// Characters of everyday channel, instrument and venue names.
TEST(OskPinyinDict, holds_the_characters_of_everyday_mixer_names) {
    // A syllable may stand here twice with different characters, as jian does. The ü of lü and nü
    // is written v, the letter a Latin keyboard has for it.
    for (const listed &c :
         {listed{"gu", "鼓"}, {"bei", "贝"},  {"si", "斯"},    {"ji", "吉"},   {"ta", "他"},  {"zhu", "主"},
          {"chang", "唱"},    {"he", "和"},   {"sheng", "声"}, {"jian", "键"}, {"pan", "盘"}, {"wu", "舞"},
          {"tai", "台"},      {"jian", "监"}, {"ting", "听"},  {"zuo", "左"},  {"you", "右"}, {"hua", "话"},
          {"tong", "筒"},     {"lv", "绿"},   {"nv", "女"}})
        EXPECT_TRUE(chars_of(c.py).contains(QString::fromUtf8(c.ch))) << c.py << " " << c.ch;
}

TEST(OskPinyinDict, offers_the_frequent_characters_first) {
    for (const listed &c : {listed{"de", "的"}, {"shi", "是"}, {"wo", "我"}, {"zhong", "中"}, {"ren", "人"}})
        EXPECT_TRUE(chars_of(c.py).startsWith(QString::fromUtf8(c.ch)))
            << c.py << " " << chars_of(c.py).toStdString();
    struct order {
        const char *py, *common, *rare;
    };
    // A missing character has index -1, so a rare one that is not in the table fails the
    // comparison instead of passing unnoticed.
    for (const order &o :
         {order{"de", "的", "锝"}, {"gu", "古", "鼓"}, {"ting", "听", "蜓"}, {"hua", "话", "铧"}}) {
        const QString s = chars_of(o.py);
        EXPECT_LT(s.indexOf(QString::fromUtf8(o.common)), s.indexOf(QString::fromUtf8(o.rare))) << o.py;
    }
}

TEST(OskPinyinDict, is_sorted_by_syllable_with_simplified_characters_only) {
    std::string prev;
    size_t n = 0;
    for (const lvq::pinyin_dict_t *d = PINYIN_DICT; d->py; ++d, ++n) {
        ASSERT_NE(d->py_mb, nullptr);
        const std::string py = d->py;
        // Strictly less, so a repeated syllable fails as well as a misplaced one. The comparison
        // is by bytes: "a" comes before "ai", and "ai" before "an". With prev empty at the start,
        // the first syllable has to be non-empty.
        EXPECT_LT(prev, py) << "sorted and unique";
        for (char c : py)
            EXPECT_TRUE(c >= 'a' && c <= 'z') << py;
        const QString chars = QString::fromUtf8(d->py_mb);
        EXPECT_FALSE(chars.isEmpty()) << py;
        // Made anew for each syllable: a character with two readings may stand under both, but not
        // twice under one.
        std::set<char32_t> seen;
        // Compares whole code points, not UTF-8 bytes. The accepted range is the basic block of
        // CJK ideographs, so punctuation, Latin letters and spaces fail.
        for (char32_t c : chars.toUcs4()) {
            EXPECT_TRUE(c >= 0x4E00 && c <= 0x9FFF) << py;
            EXPECT_TRUE(seen.insert(c).second) << py << " repeats a character";
        }
        prev = py;
    }
    EXPECT_STREQ(PINYIN_DICT[0].py, "a");
    EXPECT_GE(n, 400u) << "every syllable of Mandarin";
    // Traditional forms are left out.
    for (const listed &c : {listed{"chang", "長"}, {"bei", "備"}, {"hua", "話"}})
        EXPECT_FALSE(chars_of(c.py).contains(QString::fromUtf8(c.ch))) << c.py;
}

} // namespace
