/*
 * Runs text_entry_clean over a table of byte strings and compares the text left in the buffer and
 * the returned length. The table mixes valid UTF-8, control characters and broken sequences.
 */
#include "widgets/text_entry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct clean_case {
    const char *name;
    std::string in;
    std::string out;
};

TEST(TextEntryClean, keeps_valid_text_and_drops_what_a_label_or_the_mixer_should_not_get) {
    // Some literals are split after a hex escape because a following b or c would be read as a
    // further hex digit.
    const clean_case cases[] = {
        {"plain", "-12.5 dB", "-12.5 dB"},
        {"chinese", "通道 1", "通道 1"},
        {"four-byte", "\xf0\x9f\x8e\xb5x", "\xf0\x9f\x8e\xb5x"},
        {"line feed kept", "a\nb", "a\nb"},
        {"carriage returns removed", "a\r\nb\rc", "a\nbc"},
        {"tab and bell",
         "a\tb\x07"
         "c",
         "abc"},
        {"escape and DEL", "a\x1b[0m\x7f", "a[0m"},
        {"C1 next line",
         "a\xc2\x85"
         "b",
         "ab"},
        {"no-break space kept",
         "a\xc2\xa0"
         "b",
         "a\xc2\xa0"
         "b"},
        {"lone continuation",
         "a\x80"
         "b",
         "ab"},
        {"cut sequence at end", "ab\xe4\xbd", "ab"},
        {"cut sequence before ascii",
         "a\xe4"
         "b",
         "ab"},
        {"overlong slash",
         "a\xc0\xaf"
         "b",
         "ab"},
        {"overlong three-byte", "\xe0\x80\xaf", ""},
        {"surrogate", "x\xed\xa0\x80y", "xy"},
        {"beyond U+10FFFF", "x\xf4\x90\x80\x80y", "xy"},
        {"invalid lead bytes", "\xfe\xff\xf8x", "x"},
        {"empty", "", ""},
    };
    for (const clean_case &c : cases) {
        std::string s = c.in;
        // Cleaning works in place, so it gets a copy. Reading back through c_str() stops at the
        // first NUL, so a shortened text must be terminated anew.
        const size_t n = text_entry_clean(s.data());
        EXPECT_EQ(std::string(s.c_str()), c.out) << c.name;
        EXPECT_EQ(n, c.out.size()) << c.name;
    }
}

TEST(TextEntryClean, accepts_null) {
    EXPECT_EQ(text_entry_clean(nullptr), 0u);
}

} // namespace
