/*
 * Checks decoding, encoding, appending, UTF-16LE conversion and cutting of UTF-8 text, with many
 * cases at the edges where the length of a character changes. Tables hold the input and the
 * expected result; the parameterized tests run once per row and put the row's label in the failure
 * message. Several output variables and buffers start with marker values, so a test can see
 * whether a call wrote to them. The shared rule is that a character is handled whole or not at
 * all, and that bounded output keeps one byte for the NUL.
 */
#include "platform/utf8.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- utf8_decode ----

struct DecodeCase {
    const char *what;
    // A std::string, because some rows contain a NUL byte and need an explicit length.
    std::string bytes;
    size_t length; // 0: malformed
    uint32_t cp;
};

class Utf8Decode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Utf8Decode, reads_one_well_formed_character_or_refuses) {
    const DecodeCase &c = GetParam();
    // 0xDEADBEEF lies above U+10FFFF, so no decoded character can be mistaken for the untouched
    // value.
    uint32_t cp = 0xDEADBEEF;
    EXPECT_EQ(utf8_decode(c.bytes.data(), c.bytes.size(), &cp), c.length) << c.what;
    EXPECT_EQ(cp, c.length ? c.cp : 0xDEADBEEF) << c.what << ": a refusal leaves the code point alone";
}

// E4 B8 AD carries 4, 0x38 and 0x2D, so 0x4000 + 0xE00 + 0x2D = 0x4E2D. Several refused rows sit
// just past a limit: C1 BF would be 0x7F, E0 9F BF 0x7FF and F0 8F BF BF 0xFFFF, which all fit a
// shorter form, and F4 90 80 80 would be 0x110000.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decode,
    ::testing::Values(
        DecodeCase{"ascii", "A", 1, 'A'}, DecodeCase{"ascii, more follows", "Az", 1, 'A'},
        DecodeCase{"nul", std::string(1, '\0'), 1, 0}, DecodeCase{"last ascii", "\x7F", 1, 0x7F},
        DecodeCase{"first two-byte", "\xC2\x80", 2, 0x80}, DecodeCase{"two-byte", "\xC3\xA9", 2, 0xE9},
        DecodeCase{"last two-byte", "\xDF\xBF", 2, 0x7FF},
        DecodeCase{"first three-byte", "\xE0\xA0\x80", 3, 0x800},
        DecodeCase{"three-byte", "\xE4\xB8\xAD", 3, 0x4E2D},
        DecodeCase{"last before the surrogates", "\xED\x9F\xBF", 3, 0xD7FF},
        DecodeCase{"first after the surrogates", "\xEE\x80\x80", 3, 0xE000},
        DecodeCase{"last three-byte", "\xEF\xBF\xBF", 3, 0xFFFF},
        DecodeCase{"first four-byte", "\xF0\x90\x80\x80", 4, 0x10000},
        DecodeCase{"four-byte", "\xF0\x9F\x8E\xB5", 4, 0x1F3B5},
        DecodeCase{"last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF}, DecodeCase{"nothing", "", 0, 0},
        DecodeCase{"stray continuation", "\x80", 0, 0}, DecodeCase{"lead 0xF8", "\xF8\x88\x80\x80\x80", 0, 0},
        DecodeCase{"lead 0xFF", "\xFF", 0, 0}, DecodeCase{"two-byte cut short", "\xC3", 0, 0},
        DecodeCase{"three-byte cut short", "\xE4\xB8", 0, 0},
        DecodeCase{"four-byte cut short", "\xF0\x9F\x8E", 0, 0},
        DecodeCase{"ended by a nul", std::string("\xE4\xB8\0", 3), 0, 0},
        DecodeCase{"ascii in place of a continuation",
                   "\xC3"
                   "A",
                   0, 0},
        DecodeCase{"lead in place of a continuation", "\xE4\xC3\xA9", 0, 0},
        DecodeCase{"overlong two-byte", "\xC1\xBF", 0, 0}, DecodeCase{"overlong nul", "\xC0\x80", 0, 0},
        DecodeCase{"overlong three-byte", "\xE0\x9F\xBF", 0, 0},
        DecodeCase{"overlong four-byte", "\xF0\x8F\xBF\xBF", 0, 0},
        DecodeCase{"high surrogate", "\xED\xA0\x80", 0, 0}, DecodeCase{"low surrogate", "\xED\xBF\xBF", 0, 0},
        DecodeCase{"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        DecodeCase{"lead 0xF5", "\xF5\x80\x80\x80", 0, 0}));

TEST(Utf8Decode, reads_no_further_than_the_count_given) {
    const char text[] = "\xE4\xB8\xAD";
    uint32_t cp = 0;
    // The third byte is there in memory, but with a count of 2 the character must be treated as
    // cut short.
    EXPECT_EQ(utf8_decode(text, 2, &cp), 0u);
    EXPECT_EQ(utf8_decode(text, 3, &cp), 3u);
    EXPECT_EQ(cp, 0x4E2Du);
}

// ---- utf8_encode and utf8_append ----

TEST(Utf8Encode, writes_the_shortest_form_that_decode_reads_back) {
    const struct {
        uint32_t cp;
        const char *bytes;
    } cases[] = {{0x00, ""},
                 {0x41, "A"},
                 {0x7F, "\x7F"},
                 {0x80, "\xC2\x80"},
                 {0xE9, "\xC3\xA9"},
                 {0x7FF, "\xDF\xBF"},
                 {0x800, "\xE0\xA0\x80"},
                 {0x4E2D, "\xE4\xB8\xAD"},
                 {0xFFFD, "\xEF\xBF\xBD"},
                 {0xFFFF, "\xEF\xBF\xBF"},
                 {0x10000, "\xF0\x90\x80\x80"},
                 {0x1F3B5, "\xF0\x9F\x8E\xB5"},
                 {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
    for (const auto &c : cases) {
        char out[4];
        const size_t n = utf8_encode(c.cp, out);
        // The table's "" cannot show that U+0000 takes one byte, so that expected string is built
        // separately.
        const std::string expected = c.cp ? std::string(c.bytes) : std::string(1, '\0');
        EXPECT_EQ(std::string(out, n), expected) << std::hex << c.cp;
        uint32_t back = 0;
        EXPECT_EQ(utf8_decode(out, n, &back), n) << std::hex << c.cp;
        EXPECT_EQ(back, c.cp);
    }
}

TEST(Utf8Append, appends_a_whole_character_with_room_for_the_nul_or_nothing) {
    // One byte for 'a', three for U+4E2D and one for the NUL fill the five exactly.
    char out[5];
    std::memset(out, 'x', sizeof out);
    size_t len = 0;
    ASSERT_TRUE(utf8_append(out, sizeof out, &len, 'a'));
    EXPECT_STREQ(out, "a");
    ASSERT_TRUE(utf8_append(out, sizeof out, &len, 0x4E2D));
    EXPECT_EQ(len, 4u);
    EXPECT_STREQ(out, "a\xE4\xB8\xAD");
    // Exactly the NUL left: even one byte does not fit.
    EXPECT_FALSE(utf8_append(out, sizeof out, &len, 'b'));
    EXPECT_EQ(len, 4u);
    EXPECT_STREQ(out, "a\xE4\xB8\xAD");

    // len is 1 and one byte is kept for the NUL, which leaves two of the four.
    char small[4] = {'a', '\0', 'x', 'x'};
    len = 1;
    EXPECT_FALSE(utf8_append(small, sizeof small, &len, 0x4E2D)) << "three bytes do not fit in two";
    EXPECT_EQ(len, 1u);
    EXPECT_EQ(small[1], '\0');
    EXPECT_EQ(small[2], 'x') << "nothing of it written";
}

// ---- utf16le_to_utf8 ----

using bytes = std::vector<uint8_t>;

struct Utf16Case {
    const char *what;
    // Raw bytes rather than 16-bit units, low byte first, so a row can end on half a unit.
    bytes units;
    size_t out_size;
    std::string expected;
    // False when text was left out for lack of room; replaced or ignored input still counts as
    // complete.
    bool complete;
};

class Utf16LeToUtf8 : public ::testing::TestWithParam<Utf16Case> {};

TEST_P(Utf16LeToUtf8, converts_to_valid_utf8) {
    const Utf16Case &c = GetParam();
    char out[300];
    std::memset(out, 0x7F, sizeof out);
    // Starts as the opposite of the expected value, so a call that does not set it fails the test.
    bool complete = !c.complete;
    size_t n = utf16le_to_utf8(c.units.data(), c.units.size(), out, c.out_size, &complete);
    EXPECT_EQ(std::string(out), c.expected) << c.what;
    EXPECT_EQ(n, c.expected.size()) << c.what;
    EXPECT_EQ(complete, c.complete) << c.what;
}

// The pair D83C DFB5 gives 0x10000 + (0x3C << 10) + 0x3B5 = 0x1F3B5. A surrogate without its
// partner becomes U+FFFD (EF BF BD), one for each. In the cut rows, 'a', a three-byte character
// and the NUL need 5: size 3 drops the character and size 5 takes it, while 'a' with the four-byte
// pair would need 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf16LeToUtf8,
    ::testing::Values(Utf16Case{"ascii", {'h', 0, 'i', 0}, 128, "hi", true},
                      Utf16Case{"two-byte", {0xE9, 0x00}, 128, "\xC3\xA9", true},
                      Utf16Case{"three-byte", {0x2D, 0x4E}, 128, "\xE4\xB8\xAD", true},
                      Utf16Case{"pair", {0x3C, 0xD8, 0xB5, 0xDF}, 128, "\xF0\x9F\x8E\xB5", true},
                      Utf16Case{"lone high",
                                {0x3C, 0xD8, 'x', 0},
                                128,
                                "\xEF\xBF\xBD"
                                "x",
                                true},
                      Utf16Case{"lone low",
                                {0xB5, 0xDF, 'x', 0},
                                128,
                                "\xEF\xBF\xBD"
                                "x",
                                true},
                      Utf16Case{"high at the end", {'a', 0, 0x3C, 0xD8}, 128, "a\xEF\xBF\xBD", true},
                      Utf16Case{"two highs", {0x3C, 0xD8, 0x3C, 0xD8}, 128, "\xEF\xBF\xBD\xEF\xBF\xBD", true},
                      Utf16Case{
                          "low then high", {0xB5, 0xDF, 0x3C, 0xD8}, 128, "\xEF\xBF\xBD\xEF\xBF\xBD", true},
                      Utf16Case{"stops at the first 0 unit", {'a', 0, 0, 0, 'b', 0}, 128, "a", true},
                      Utf16Case{"odd byte ignored", {'a', 0, 'b'}, 128, "a", true},
                      Utf16Case{"cut without splitting", {'a', 0, 0x2D, 0x4E}, 3, "a", false},
                      Utf16Case{"pair cut whole", {'a', 0, 0x3C, 0xD8, 0xB5, 0xDF}, 5, "a", false},
                      Utf16Case{"cut exactly", {'a', 0, 0x2D, 0x4E}, 5, "a\xE4\xB8\xAD", true},
                      Utf16Case{"no room at all", {'a', 0}, 1, "", false},
                      Utf16Case{"empty", {}, 128, "", true}));

TEST(Utf16LeToUtf8, null_units_read_as_empty_text_and_complete_may_be_left_out) {
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(utf16le_to_utf8(nullptr, 6, out, sizeof out), 0u);
    EXPECT_STREQ(out, "");
}

// ---- cutting ----

TEST(Utf8Cut, a_cut_moves_back_to_the_start_of_the_character_it_would_split) {
    // The literal is split because 'c' is a hex digit and would be read as part of the \xAD
    // escape.
    const std::string text = "ab\xE4\xB8\xAD"
                             "c";
    EXPECT_EQ(utf8_cut_len(text.data(), text.size(), 10), text.size());
    EXPECT_EQ(utf8_cut_len(text.data(), text.size(), 5), 5u);
    // The character fills bytes 2 to 4, so a limit of 4 or 3 falls inside it and moves back to 2,
    // while 5 is its end.
    EXPECT_EQ(utf8_cut_len(text.data(), text.size(), 4), 2u);
    EXPECT_EQ(utf8_cut_len(text.data(), text.size(), 3), 2u);
    EXPECT_EQ(utf8_cut_len(text.data(), text.size(), 2), 2u);
    const std::string stray(6, '\x80'); // malformed: moves back three bytes at most
    EXPECT_EQ(utf8_cut_len(stray.data(), stray.size(), 5), 2u);
    char dst[4];
    // Four bytes leave three for text, which would split the character, so two are copied.
    EXPECT_EQ(utf8_copy_cut(dst, sizeof dst, text.data(), text.size()), 2u);
    EXPECT_STREQ(dst, "ab");
    EXPECT_TRUE(utf8_is_continuation('\x80'));
    EXPECT_TRUE(utf8_is_continuation('\xBF'));
    EXPECT_FALSE(utf8_is_continuation('\xC0'));
    EXPECT_FALSE(utf8_is_continuation('A'));
}

} // namespace
