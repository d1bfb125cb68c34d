/*
 * Checks the way from typed text to a stored word. The small parsers turn text into a float or
 * refuse it, without looking at a range. value_parse_word picks a parser by type, clamps and
 * encodes the result, and gives back the current word when the text does not parse;
 * param_parse_text does the same with type and current word taken from the image. The last test
 * runs the other way round as well, from word to shown text and back.
 */
#include "values/param_parse.h"
#include "values/value_type.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Parser = bool (*)(const char *, float *);

// The value counts only when ok is true; the 0 in the refused rows is a filler.
struct ParserCase {
    const char *text;
    bool ok;
    float value;
};

void run(const char *name, Parser parse, const std::vector<ParserCase> &cases) {
    for (const ParserCase &c : cases) {
        // No row expects this number, so a parser that reports success without storing a result is
        // caught.
        float v = -12345.0f;
        EXPECT_EQ(parse(c.text, &v), c.ok) << name << " \"" << c.text << "\"";
        // What a parser leaves in v after refusing is not checked, so callers should not rely on
        // it.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << name << " \"" << c.text << "\"";
        }
    }
}

// Only the form is judged, not the size, so twenty digits pass. A full-width digit is refused
// although it looks like a number, as it is several bytes in UTF-8 and none of them is an ASCII
// digit.
TEST(TextIsInteger, optional_sign_digits_and_blanks_only) {
    for (const char *t : {"5", " -12 ", "+0", "\t7\n", "007", "65536", "  99999999999999999999  "})
        EXPECT_TRUE(text_is_integer(t)) << t;
    for (const char *t : {"", "  ", "1.0", "1 2", "+", "-", "a1", "1e3", "+-1", "１", "5%", "0x10"})
        EXPECT_FALSE(text_is_integer(t)) << t;
    EXPECT_FALSE(text_is_integer(nullptr));
}

// Stricter than strtof, which would take .5, 1e3, inf and nan. A point may end the number but not
// begin it.
TEST(ParseNumber, decimal_with_digit_before_the_point_only) {
    run("number", parse_number,
        {{"2.675", true, 2.675f},
         {"5.", true, 5.0f},
         {"-0.5", true, -0.5f},
         {"+3", true, 3.0f},
         {" 12 ", true, 12.0f},
         {"0010.50", true, 10.5f},
         {".5", false, 0},
         {"1e3", false, 0},
         {"1,000", false, 0},
         {"5 dB", false, 0},
         {"", false, 0},
         {"--1", false, 0},
         {"1..2", false, 0},
         {"1.2.3", false, 0},
         {"- 1", false, 0},
         {"inf", false, 0},
         {"nan", false, 0}});
}

// The unit may be left out, but whatever follows the number must be the unit and nothing more, so
// dBm and a doubled dB are refused.
TEST(ParseDb, number_then_optional_blanks_then_db_in_any_case) {
    run("db", parse_db,
        {{"-12.5 dB", true, -12.5f},
         {"-12.5dB", true, -12.5f},
         {"3 DB", true, 3.0f},
         {"3db", true, 3.0f},
         {"3Db", true, 3.0f},
         {"  -3.0  dB  ", true, -3.0f},
         {"6", true, 6.0f},
         {"dB", false, 0},
         {"-12.5 d B", false, 0},
         {"1e1dB", false, 0},
         {".5dB", false, 0},
         {"12 dBm", false, 0},
         {"12 dB dB", false, 0}});
}

TEST(ParseMs, number_then_optional_blanks_then_ms_in_any_case) {
    run("ms", parse_ms,
        {{"10ms", true, 10.0f},
         {"10 MS", true, 10.0f},
         {"10mS", true, 10.0f},
         {"2.5 Ms", true, 2.5f},
         {"10", true, 10.0f},
         {"10 s", false, 0},
         {"10msec", false, 0},
         {".1ms", false, 0},
         {"ms", false, 0}});
}

// The part before the colon has to be a literal 1; even 01 is refused. 1:0.5 parses here, and it
// is the word conversion further down that lifts it to the minimum of 1.0.
TEST(ParseRatio, one_colon_number_or_a_plain_number) {
    run("ratio", parse_ratio,
        {{"1:4", true, 4.0f},
         {"1 : 4.0", true, 4.0f},
         {"4", true, 4.0f},
         {"1:0.5", true, 0.5f},
         {" 1 :  2.5 ", true, 2.5f},
         {"2:4", false, 0},
         {"1:-4", false, 0},
         {"1:", false, 0},
         {":4", false, 0},
         {"1:4:1", false, 0},
         {"01:4", false, 0}});
}

// Unlike dB and ms, the unit must follow without a blank, and the k must be lower case while Hz
// may be in any case. A bare -100 parses, but a negative number with a unit does not. "off" is
// reported as 0, which the word conversion then clamps to the type's lowest frequency.
TEST(ParseFreq, number_off_hz_and_lower_case_k) {
    run("freq", parse_freq, {{"1k", true, 1000.0f},     {"1kHz", true, 1000.0f},   {"1khz", true, 1000.0f},
                             {"1000", true, 1000.0f},   {"1000Hz", true, 1000.0f}, {"1000hz", true, 1000.0f},
                             {"1000HZ", true, 1000.0f}, {"2.5kHz", true, 2500.0f}, {"off", true, 0.0f},
                             {"OFF", true, 0.0f},       {" Off ", true, 0.0f},     {"-100", true, -100.0f},
                             {"1000 Hz", false, 0},     {"1K", false, 0},          {"1 k", false, 0},
                             {"1KHz", false, 0},        {"-100Hz", false, 0},      {"-1k", false, 0},
                             {"offf", false, 0},        {"of f", false, 0},        {"Hz", false, 0},
                             {"1kHz ", true, 1000.0f}});
    float v = 0;
    ASSERT_TRUE(parse_freq("1.02k", &v));
    EXPECT_EQ(v, 1.02f * 1000.0f) << "the kilo factor applies to the single-precision number";
}

// The first letter gives the side, so LR 5 is left and RL 5 is right. A percent sign needs a
// letter before it, and a sign cannot follow one. Numbers beyond 100 pass here and are clamped
// later.
TEST(ParsePan, integers_centre_and_side_letters) {
    run("pan", parse_pan,
        {{"-30", true, -30.0f},   {"+30", true, 30.0f},   {"0", true, 0.0f},      {"L 30%", true, -30.0f},
         {"L30", true, -30.0f},   {"l 30", true, -30.0f}, {"l30%", true, -30.0f}, {"L 30 %", true, -30.0f},
         {"R 150", true, 150.0f}, {"r20%", true, 20.0f},  {"LR 5", true, -5.0f},  {"RL 5", true, 5.0f},
         {"L=R", true, 0.0f},     {"l = r", true, 0.0f},  {"LL=RR", true, 0.0f},  {"L 30.5", false, 0},
         {"30.5", false, 0},      {"C", false, 0},        {"L", false, 0},        {"30%", false, 0},
         {"L-30", false, 0},      {"L 30%%", false, 0},   {"R=L", false, 0},      {"", false, 0}});
}

// current is the word before the edit, returned as it is when the text does not parse. mode 0
// reads level types in dB; the rows with modes 1 and 2 take an integer as the raw word.
struct WordCase {
    int type;
    uint16_t current;
    const char *text;
    int mode;
    uint16_t expected;
};

void run_words(const std::vector<WordCase> &cases) {
    for (const WordCase &c : cases)
        EXPECT_EQ(value_parse_word(c.type, c.current, c.text, c.mode), c.expected)
            << "type " << c.type << " \"" << c.text << "\" mode " << c.mode;
}

// Below 100 Hz the word is bit 15 plus tenths, so 0x80C4 is 19.6 Hz and 0x80C5 is 19.7 Hz, the two
// lower limits that "off" ends at. 99.96 is 999.6 tenths, which rounds to 1000 and so moves to the
// whole-hertz form, 100. 50.05 is slightly less than that in single precision, so it rounds to 500
// tenths and not 501.
TEST(ValueParseWord, frequency_units) {
    run_words({
        {VT_EQ_FREQ, 500, "1k", 0, 1000},
        {VT_EQ_FREQ, 500, "1kHz", 0, 1000},
        {VT_EQ_FREQ, 500, "1000", 0, 1000},
        {VT_EQ_FREQ, 500, "1000Hz", 0, 1000},
        {VT_EQ_FREQ, 500, "1000 Hz", 0, 500},
        {VT_EQ_FREQ, 500, "1K", 0, 500},
        {VT_HPF_FREQ, 500, "off", 0, 0x80C4},
        {VT_LPF_FREQ, 500, "off", 0, 0x80C5},
        {VT_EQ_FREQ, 500, "OFF", 0, 0x80C5},
        {VT_LPF_FREQ, 500, "30k", 0, 0x5078},
        {VT_HPF_FREQ, 500, "30k", 0, 20000},
        {VT_HPF_FREQ, 500, "99.96", 0, 100},
        {VT_HPF_FREQ, 500, "50.05", 0, 0x8000 | 500},
        {VT_EQ_FREQ, 500, "1.02k", 0, 1020},
        {VT_EQ_FREQ, 500, "-100", 0, 0x80C5},
    });
}

// Numbers out of range are clamped, while junk keeps the current word. -95 stops at 0x8320, which
// is the sign bit plus 800 tenths, and -0.04 rounds to a plain 0 without the sign. 2.675 and
// 123.45 both fall just below the half in single precision, giving 267 and 1234, whereas 30.5 is
// exact and goes up to 31.
TEST(ValueParseWord, decibels_milliseconds_and_ratios_clamp_to_the_record) {
    run_words({
        {VT_THRESHOLD, 0, "-12.5 dB", 0, 0x807D},
        {VT_THRESHOLD, 0, "-95", 0, 0x8320},
        {VT_THRESHOLD, 0, "20", 0, 100},
        {VT_THRESHOLD, 0, "-0.04", 0, 0},
        {VT_THRESHOLD, 7, "junk", 0, 7},
        {VT_GATE_THRESHOLD, 0, "-80", 0, 80},
        {VT_GATE_THRESHOLD, 0, "-80 dB", 0, 80},
        {VT_GATE_THRESHOLD, 0, "10", 0, 0},
        {VT_GATE_THRESHOLD, 0, "-200", 0, 120},
        {VT_ATTACK, 0, "3.14 ms", 0, 31},
        {VT_ATTACK, 0, "0", 0, 30},
        {VT_ATTACK, 0, "2000", 0, 10000},
        {VT_RELEASE, 0, "123.45", 0, 1234},
        {VT_DELAY, 0, "40.0ms", 0, 400},
        {VT_DELAY, 0, "50", 0, 400},
        {VT_RATIO, 0, "1:4", 0, 40},
        {VT_RATIO, 0, "1 : 4.0", 0, 40},
        {VT_RATIO, 0, "4", 0, 40},
        {VT_RATIO, 0, "1:0.5", 0, 10},
        {VT_RATIO, 0, "1:25", 0, 200},
        {VT_EQ_GAIN, 0, "-3.5", 0, 465},
        {VT_EQ_GAIN, 0, "-3.5dB", 0, 465},
        {VT_EQ_GAIN, 0, "20", 0, 620},
        {VT_EQ_GAIN, 0, "-20 db", 0, 380},
        {VT_EQ_Q, 0, "2.675", 0, 267},
        {VT_EQ_Q, 0, "100", 0, 2808},
        {VT_EQ_Q, 0, "0.1", 0, 60},
        {VT_GAIN, 9, "30.4", 0, 30},
        {VT_GAIN, 9, "30.5", 0, 31},
        {VT_GAIN, 9, "100", 0, 45},
        {VT_GAIN, 9, "-3", 0, 0},
        {VT_GAIN, 9, "abc", 0, 9},
    });
}

TEST(ValueParseWord, pan_letters_and_clamping) {
    for (const char *t : {"L 30%", "L30%", "l 30 %", "l30", "L 30", "-30"})
        EXPECT_EQ(value_parse_word(VT_PAN, 100, t, 0), 70) << t;
    // The current word is 5, so a result of 100 can only come from the text having been parsed as
    // centre.
    for (const char *t : {"L=R", "l = r", "0"})
        EXPECT_EQ(value_parse_word(VT_PAN, 5, t, 0), 100) << t;
    EXPECT_EQ(value_parse_word(VT_PAN, 100, "R 150", 0), 200);
    EXPECT_EQ(value_parse_word(VT_PAN, 100, "L 150", 0), 0);
    // A fraction is refused, so this 100 is the current word coming back and not a parsed value.
    EXPECT_EQ(value_parse_word(VT_PAN, 100, "R 5.5", 0), 100);
}

// In mode 0 the top two bits come from the current word and the low 14 from the text: +6 on a send
// stops at 0 dB, so 0xC000 | 100 becomes 0xC000 | 1200. In mode 1 the integer replaces the whole
// word, flags included, so -6 becomes 0xFFFA, and -6dB is no integer and changes nothing.
TEST(ValueParseWord, level_words_keep_their_flags_and_parse_only_in_mode_zero) {
    run_words({
        {VT_SEND, 0xC000 | 100, "+6", 0, 0xC000 | 1200},
        {VT_SEND, 0x84B0, "+6", 0, 0x84B0},
        {VT_SEND, 0x8000, "-120", 0, 0x8000},
        {VT_SEND, 0x8000, "-200", 0, 0x8000},
        {VT_SEND, 0x4000, "-6.5 dB", 0, 0x4000 | 1135},
        {VT_FADER, 0x8000, "+6", 0, 0x8000 | 1260},
        {VT_FADER, 0x8000, "20", 0, 0x8000 | 1300},
        {VT_LEVEL20, 0x4000, "-3", 0, 0x4000 | 1200},
        {VT_LEVEL20, 0x4000, "25", 0, 0x4000 | 1400},
        {VT_SEND, 0x84B0, "-6dB", 1, 0x84B0},
        {VT_SEND, 0x84B0, "-6", 1, 0xFFFA},
        {VT_FADER, 0x84B0, "12", 2, 12},
    });
}

// The integer is not clamped but reduced modulo 65536, which also holds for numbers wider than 64
// bits: 70000 gives 4464, and the two long rows give 27701 and its complement 37835. A type number
// without an entry, such as 200, is treated the same way.
TEST(ValueParseWord, types_without_a_parser_take_a_plain_integer_as_the_raw_word) {
    run_words({
        {VT_SWITCH, 0, "1", 0, 1},
        {VT_SWITCH, 0, "on", 0, 0},
        {VT_SWITCH, 1, "7", 0, 7},
        {VT_SWITCH, 1, "-1", 0, 0xFFFF},
        {VT_SWITCH, 1, "70000", 0, 70000 & 0xFFFF},
        {VT_SWITCH, 1, "123456789012345678901", 0, 27701},
        {VT_SWITCH, 1, "-123456789012345678901", 0, 37835},
        {VT_FX_TYPE, 3, "5", 0, 5},
        {VT_FX_TYPE, 3, "five", 0, 3},
        {VT_HPF_SHAPE, 8, "16", 0, 16},
        {VT_RAW, 4, " +12 ", 0, 12},
        {VT_FX_PARAM1, 4, "1.5", 0, 4},
        {200, 4, "9", 0, 9},
    });
}

TEST(ParamParseText, reads_type_and_current_word_from_the_image) {
    const ParamId q = param_strip_word(STRIP_GROUP_INPUT, 0, 41);
    const ParamId send = param_strip_word(STRIP_GROUP_INPUT, 0, 9);
    // This test has no fixture to rebuild the image, so it puts back the two words it changes. The
    // checks are EXPECT, which does not return early, so the restore at the end is reached.
    const uint16_t saved_q = param_image[q], saved_send = param_image[send];
    param_image[q] = 100;
    // Flags with a level of 0, so that both the kept bits and the new level show in the result.
    param_image[send] = 0xC000;
    EXPECT_EQ(param_parse_text("2.675", q, 0), 267);
    EXPECT_EQ(param_parse_text("nonsense", q, 0), 100);
    EXPECT_EQ(param_parse_text("+6", send, 0), 0xC000 | 1200);
    EXPECT_EQ(param_image[q], 100) << "the caller stores the result";
    EXPECT_EQ(param_parse_text("5", 0xFFFF, 0), 5) << "an id outside the image is a raw word";
    param_image[q] = saved_q;
    param_image[send] = saved_send;
}

TEST(ValueParseWord, bad_input_gives_a_defined_result) {
    const std::string blanks(300, ' ');
    // Far longer than a parser needs to accept. It is refused even where an integer would
    // otherwise wrap, so the current word stays.
    const std::string long_digits(100000, '1');
    // A 1 with a hundred zeros is more than a float can hold, yet it counts as a very large number
    // and is clamped to the end of the range.
    const std::string long_number = "1" + std::string(100, '0');
    const std::string tiny_number = "0." + std::string(100, '0') + "1";
    const std::string long_blanks_inside = "1" + std::string(200, ' ') + "dB";
    // The temporary strings behind c_str() live until this whole call has ended, so their pointers
    // stay valid while the rows are run. Three hundred blanks around a digit are trimmed, but two
    // hundred between number and unit are refused.
    run_words({
        {VT_GAIN, 9, nullptr, 0, 9},
        {VT_GAIN, 9, "", 0, 9},
        {VT_GAIN, 9, "   \t\n", 0, 9},
        {VT_GAIN, 9, (blanks + "5" + blanks).c_str(), 0, 5},
        {VT_GAIN, 9, long_digits.c_str(), 0, 9},
        {VT_SWITCH, 9, long_digits.c_str(), 0, 9},
        {VT_GAIN, 9, long_number.c_str(), 0, 45},
        {VT_GAIN, 9, ("-" + long_number).c_str(), 0, 0},
        {VT_GAIN, 9, tiny_number.c_str(), 0, 0},
        {VT_THRESHOLD, 9, long_blanks_inside.c_str(), 0, 9},
        {VT_GAIN, 9,
         "\xff\xfe"
         "5",
         0, 9},
        {VT_GAIN, 9, "5\xff", 0, 9},
        {VT_PAN, 9, "L\xc3\xa9 5", 0, 9},
        {VT_EQ_FREQ, 9, "\x80\x80k", 0, 9},
        {VT_GAIN, 9, "5\x01", 0, 9},
    });
    // Types and modes run past the ones used above. The result is dropped on purpose: the loop is
    // there for a crash or a sanitizer report, for example from "\xff", which is negative where
    // char is signed.
    for (int type = 0; type <= 40; ++type)
        for (const char *t : {"", " ", "\xff", "1", "-1", "1k", "L 5", "1:2", "off", "-6 dB", "3ms"})
            for (int mode = -1; mode <= 3; ++mode)
                (void)value_parse_word(type, 1234, t, mode);
}

// Leading zeros are allowed up to three digits in a group, so 001 passes and 0001 does not,
// although both mean 1. Blanks are not trimmed here, unlike in the number parsers.
TEST(Ipv4TextValid, four_groups_of_0_to_255) {
    for (const char *t : {"192.168.1.10", "0.0.0.0", "255.255.255.255", "10.0.0.1", "001.002.003.004"})
        EXPECT_TRUE(ipv4_text_valid(t)) << t;
    for (const char *t : {"192.168.1", "192.168.1.256", "1..2.3.4", "-1.2.3.4", "1.2.3.4x",
                          "192.168.100.1001", "", "1.2.3.4.", ".1.2.3.4", "1.2.3.4.5", " 1.2.3.4", "1.2.3.4 ",
                          "0001.002.003.004", "1.2.3", "999.1.1.1", "1.2.3.4\xff", "a.b.c.d"})
        EXPECT_FALSE(ipv4_text_valid(t)) << t;
    EXPECT_FALSE(ipv4_text_valid(nullptr));
}

} // namespace

#include "values/value_text.h"

namespace {

// What a page shows can be typed back: the bare text of every in-range word parses to the same word.
TEST(ValueParseWord, the_shown_text_of_a_word_types_back_to_that_word) {
    // Threshold needs two rows, as its negative half lives above bit 15; 0x8000 is left out
    // because it is a second form of zero and would come back as 0. Release goes in steps of 10,
    // which is whole milliseconds.
    const struct {
        int type;
        uint32_t from, to, step;
        uint16_t flags;
    } ranges[] = {
        {VT_PAN, 0, 200, 1, 0},
        {VT_GAIN, 0, 45, 1, 0},
        {VT_GATE_THRESHOLD, 0, 120, 1, 0},
        {VT_THRESHOLD, 0, 100, 1, 0},
        {VT_THRESHOLD, 0x8001, 0x8320, 1, 0},
        {VT_ATTACK, 30, 10000, 1, 0},
        {VT_RELEASE, 100, 50000, 10, 0},
        {VT_RATIO, 10, 200, 1, 0},
        {VT_DELAY, 0, 400, 1, 0},
        {VT_EQ_GAIN, 380, 620, 1, 0},
        {VT_EQ_Q, 60, 2808, 1, 0},
        {VT_FADER, 1, 1300, 1, 0xC000},
        {VT_SEND, 1, 1200, 1, 0x8000},
        {VT_LEVEL20, 1200, 1400, 1, 0x4000},
        {VT_EQ_FREQ, 100, 999, 1, 0},
        {VT_HPF_FREQ, 0x80C5, 0x83E7, 1, 0},
    };
    for (const auto &r : ranges)
        for (uint32_t w = r.from; w <= r.to; w += r.step) {
            const uint16_t word = static_cast<uint16_t>(w | r.flags);
            // Tries the text without its unit and the full text.
            for (bool bare : {true, false}) {
                const value_str text = bare ? value_text_bare(r.type, word) : value_text(r.type, word);
                // The flags alone are passed as the current word. They must reappear in the
                // result, and a text that was refused would return them without the level and so
                // fail for a nonzero value.
                ASSERT_EQ(value_parse_word(r.type, r.flags, text.c_str(), 0), word)
                    << r.type << " " << w << " \"" << text.c_str() << "\"";
            }
        }
}

} // namespace
