/*
 * Checks the text shown for a stored parameter word, with and without its unit. It starts with the
 * functions that take a type and a word, goes on to the frequency, filter shape and effect
 * helpers, and then to param_value_text, which finds the type and word from a parameter id. The
 * wording follows a current language that the fixtures select, so tests of translated text derive
 * from one of them. The last tests sweep the input range for length and valid UTF-8 and try the
 * string builder on its own.
 */
#include "values/value_text.h"
#include "values/value_type.h"

#include "lang_fixture.h"

#include <cstring>
#include <string>

namespace {

struct TextCase {
    int type;
    uint16_t w;
    const char *text;
    const char *bare; // nullptr: same as text
};

// Checks both forms of one word. The bare form drops the unit for levels, thresholds and times,
// but EQ gain and frequency keep theirs, which is why bare may be null.
void check(const TextCase &c) {
    EXPECT_STREQ(value_text(c.type, c.w).c_str(), c.text) << "type " << c.type << " word " << c.w;
    EXPECT_STREQ(value_text_bare(c.type, c.w).c_str(), c.bare ? c.bare : c.text)
        << "bare, type " << c.type << " word " << c.w;
}

using ValueTextEn = EnglishTest;

TEST_F(ValueTextEn, each_type_prints_its_form_and_unit) {
    // The words use the stored encodings: EQ gain 465 is (465 - 500) / 10 = -3.5 dB, and fader
    // 0x84B0 is level code 1200 with a flag on top, so 0.0 dB. Fader 0x4000 has a flag but level
    // code 0 and prints as minus infinity, while code 1 already prints a number. Filter shape and
    // effect type words without a name give an empty text.
    const TextCase cases[] = {
        {VT_PAN, 150, "R 50%", nullptr},
        {VT_PAN, 100, "L = R", nullptr},
        {VT_PAN, 0, "L 100%", nullptr},
        {VT_PAN, 99, "L 1%", nullptr},
        {VT_PAN, 200, "R 100%", nullptr},
        {VT_RATIO, 40, "1 : 4.0", nullptr},
        {VT_RATIO, 25, "1 : 2.5", nullptr},
        {VT_FADER, 0x84B0, "0.0dB", "0.0"},
        {VT_FADER, 0x4000, "-∞", nullptr},
        {VT_FADER, 0, "-∞", nullptr},
        {VT_FADER, 1, "-119.9dB", "-119.9"},
        {VT_FADER, 1300, "10.0dB", "10.0"},
        {VT_SEND, 1195, "-0.5dB", "-0.5"},
        {VT_LEVEL20, 0, "-∞", nullptr},
        {VT_LEVEL20, 1400, "20.0dB", "20.0"},
        {VT_THRESHOLD, 0x8320, "-80.0dB", "-80.0"},
        {VT_THRESHOLD, 0x807D, "-12.5dB", "-12.5"},
        {VT_THRESHOLD, 100, "10.0dB", "10.0"},
        {VT_GATE_THRESHOLD, 80, "-80dB", "-80"},
        {VT_GATE_THRESHOLD, 0, "0dB", "0"},
        {VT_RELEASE, 5000, "500mS", "500"},
        {VT_RELEASE, 5005, "501mS", "501"}, // 500.5 rounds half away
        {VT_ATTACK, 10, "1.0mS", "1.0"},
        {VT_ATTACK, 31, "3.1mS", "3.1"},
        {VT_DELAY, 400, "40.0mS", "40.0"},
        {VT_EQ_Q, 100, "1.00", nullptr},
        {VT_EQ_Q, 141, "1.41", nullptr},
        {VT_EQ_Q, 2808, "28.08", nullptr},
        {VT_GAIN, 30, "30", nullptr},
        {VT_SWITCH, 0, "0", nullptr},
        {VT_SWITCH, 1, "1", nullptr},
        {VT_EQ_GAIN, 465, "-3.5dB", nullptr},
        {VT_EQ_GAIN, 620, "12.0dB", nullptr},
        {VT_EQ_GAIN, 500, "0.0dB", nullptr},
        {VT_EQ_FREQ, 1019, "1.02kHz", nullptr},
        {VT_HPF_FREQ, 0x80C4, "OFF", nullptr},
        {VT_LPF_FREQ, 0x5078, "OFF", nullptr},
        {VT_HPF_SHAPE, 8, "BUTTER\nWORTH", nullptr},
        {VT_LPF_SHAPE, 13, "LINKWITZ\n-RILEY", nullptr},
        {VT_HPF_SHAPE, 0, "", nullptr},
        {VT_FX_TYPE, 1, "REVERB HALL", nullptr},
        {VT_FX_TYPE, 32, "TAP DELAY", nullptr},
        {VT_FX_TYPE, 0, "", nullptr},
        {VT_FX_TYPE, 33, "", nullptr},
        {VT_PHASE, 1, "0", nullptr},
        {VT_PHASE, 7, "0", nullptr},
        {VT_PHASE, 0, "180", nullptr},
        {VT_FBC, 0, "OFF", nullptr},
        {VT_FBC, 2, "2", nullptr},
        {VT_PERCENT, 50, "50", nullptr},
        {VT_RAW, 65535, "65535", nullptr},
        {VT_FX_PARAM1, 12, "12", nullptr},
        {VT_FX_PROGRAM, 3, "3", nullptr},
        {99, 7, "7", nullptr},
    };
    for (const TextCase &c : cases)
        check(c);
}

using ValueTextZh = ChineseTest;

// The calls carry no language, so the same phase word that printed "0" under the English fixture
// prints a Chinese word here.
TEST_F(ValueTextZh, translated_texts_follow_the_language) {
    check({VT_PHASE, 1, "正相", nullptr});
    check({VT_PHASE, 0, "反相", nullptr});
    check({VT_FBC, 0, "关", nullptr});
    check({VT_HPF_SHAPE, 22, "贝塞尔", nullptr});
    check({VT_FX_TYPE, 13, "合唱", nullptr});
}

// Bit 15 means the rest counts tenths of a hertz, so 0xFFFF is 3276.7 Hz and prints as 3.28kHz,
// while a plain 32767 is above 20000 and prints OFF. Values from 1000 Hz are given in kHz to three
// significant digits without trailing zeros: 1019 becomes 1.02kHz and 20000 becomes 20kHz. Zero
// and the 19.6 Hz entry also read OFF.
TEST(FreqText, ranges_of_the_frequency_form) {
    const struct {
        uint16_t w;
        const char *text;
    } cases[] = {
        {0x80C4, "OFF"},     {0x80C5, "19.7Hz"}, {0x8000 | 999, "99.9Hz"}, {0x8000 | 500, "50.0Hz"},
        {100, "100Hz"},      {999, "999Hz"},     {1000, "1kHz"},           {1019, "1.02kHz"},
        {12600, "12.6kHz"},  {19593, "19.6kHz"}, {20000, "20kHz"},         {20600, "OFF"},
        {0, "OFF"},          {0x8000, "OFF"},    {196, "196Hz"},           {0x8000 | 5000, "500Hz"},
        {0xFFFF, "3.28kHz"}, {32767, "OFF"},     {20001, "OFF"},           {0x8000 | 1000, "100Hz"},
    };
    for (const auto &c : cases)
        EXPECT_STREQ(freq_text(c.w).c_str(), c.text) << c.w;
}

using FilterShapeTextEn = EnglishTest;

// Even codes belong to the high-pass row and odd ones to the low-pass row, and no row is passed
// in. Codes outside both rows, such as 7 and 32, must leave both texts empty.
TEST_F(FilterShapeTextEn, family_name_and_slope_for_both_rows) {
    const struct {
        uint16_t w;
        const char *family, *slope;
    } cases[] = {
        {8, "BUTTER\nWORTH", "12dB"},
        {16, "BESSEL", "18dB"},
        {31, "LINKWITZ\n-RILEY", "48dB"},
        {63, "LINKWITZ\n-RILEY", "42dB"},
        {53, "BUTTER\nWORTH", "36dB"},
        {48, "BESSEL", "30dB"},
        {21, "BUTTER\nWORTH", "24dB"},
        {7, "", ""},
        {32, "", ""},
        {0xFFFF, "", ""},
    };
    for (const auto &c : cases) {
        filter_shape_texts t = filter_shape_text(c.w);
        EXPECT_STREQ(t.family, c.family) << c.w;
        EXPECT_STREQ(t.slope, c.slope) << c.w;
    }
}

using EffectTextEn = EnglishTest;

// Two types can share a name and still label their parameters differently: 11 and 27 are both
// REVERB GATE, but their second parameters are Echo Dly and Echo Repeat. Look labels up by number,
// not by name. Outside 1 to 32 the type name is empty, while the parameter names read "undef".
TEST_F(EffectTextEn, names_of_types_and_parameters) {
    const struct {
        int t;
        const char *name, *p1, *p2;
    } cases[] = {
        {1, "REVERB HALL", "Rvb PreDly", "Rvb Durat."},
        {6, "VOCAL ECHO1", "Echo Dly", "Echo Repeat"},
        {10, "MOD.DELAY", "Echo Dly", "Echo Repeat"},
        {11, "REVERB GATE", "Rvb Dly", "Echo Dly"},
        {12, "PITCH CHANGE", "Slope", "Depth"},
        {16, "TREMOLO", "Freq", "Depth"},
        {17, "REVERB HALL", "Rvb PreDly", "Rvb Durat."},
        {26, "EARLY REF.", "Rvb Dly", "Echo Repeat"},
        {27, "REVERB GATE", "Rvb Dly", "Echo Repeat"},
        {28, "VOCAL DOUBLER", "Freq", "Rvb Ratio"},
        {29, "FLANGE", "Freq", "Rvb Ratio"},
        {30, "SYMPHONIC", "Echo Dly", "Echo Repeat"},
        {31, "DISTORTION", "Freq", "Depth"},
        {32, "TAP DELAY", "Echo Dly", "Echo Repeat"},
        {0, "", "undef", "undef"},
        {33, "", "undef", "undef"},
        {-1, "", "undef", "undef"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(fx_type_name(c.t), c.name) << c.t;
        EXPECT_STREQ(fx_param1_name(c.t), c.p1) << c.t;
        EXPECT_STREQ(fx_param2_name(c.t), c.p2) << c.t;
    }
}

// The effect type chooses both scale and unit. For type 6 the first parameter counts steps of 5
// ms, so 30 prints 150ms, while the second prints the word as a percentage. Words are not clamped
// here: 65535 * 5 = 327675 needs more than 16 bits.
TEST_F(EffectTextEn, parameter_texts_by_form) {
    const struct {
        int t;
        uint16_t w;
        const char *p1, *p2;
    } cases[] = {
        {1, 25, "25ms", "2.5s"},
        {19, 0, "0ms", "0.0s"},
        {6, 30, "150ms", "30%"},
        {11, 78, "7.8s", "78%"},
        {12, 35, "35", "35%"},
        {13, 25, "25Hz", "25%"},
        {26, 100, "10.0s", "100%"},
        {32, 135, "675ms", "135%"},
        {6, 65535, "327675ms", "65535%"},
        {0, 5, "", ""},
        {33, 5, "", ""},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(fx_param1_text(c.t, c.w).c_str(), c.p1) << c.t << " " << c.w;
        EXPECT_STREQ(fx_param2_text(c.t, c.w).c_str(), c.p2) << c.t << " " << c.w;
    }
}

using EffectTextZh = ChineseTest;

TEST_F(EffectTextZh, names_stay_in_the_source_language) {
    EXPECT_STREQ(fx_type_name(9), "延时2");
    EXPECT_STREQ(fx_param1_name(1), "混响预延时");
    EXPECT_STREQ(fx_param2_name(28), "混合比例");
    EXPECT_STREQ(fx_param1_name(0), "未定义");
}

// Adds saving and restoring of the global param_image to the English fixture, since these tests
// write into it.
struct ParamTextTest : EnglishTest {
    uint16_t saved[PARAM_COUNT];
    void SetUp() override {
        // This override replaces the base SetUp, so the base has to be called for its own
        // preparation to happen.
        EnglishTest::SetUp();
        std::copy(param_image, param_image + PARAM_COUNT, saved);
    }
    void TearDown() override { std::copy(saved, saved + PARAM_COUNT, param_image); }
};

TEST_F(ParamTextTest, effect_parameters_print_by_their_unit_effect_type) {
    const ParamId type0 = param_strip_word(STRIP_GROUP_EFFECT, 0, 40);
    const ParamId p1 = param_strip_word(STRIP_GROUP_EFFECT, 0, 41);
    const ParamId p2 = param_strip_word(STRIP_GROUP_EFFECT, 0, 42);
    param_image[type0] = 6;
    param_image[p1] = 30;
    param_image[p2] = 50;
    EXPECT_STREQ(param_value_text(p1).c_str(), "150ms");
    EXPECT_STREQ(param_value_text_bare(p1).c_str(), "150ms");
    EXPECT_STREQ(param_value_text(p2).c_str(), "50%");
    // The parameter word stays at 50, but the new type reads it as tenths of a second, so the text
    // changes from 50% to 5.0s. The type word has to be read at the time of each call.
    param_image[type0] = 1;
    EXPECT_STREQ(param_value_text(p2).c_str(), "5.0s");
    param_image[type0] = 0;
    EXPECT_STREQ(param_value_text(p1).c_str(), "");
    // Unit 0 still has type 0, which gives empty texts, so the 12Hz below can only come from the
    // type of unit 1.
    const ParamId type1 = param_strip_word(STRIP_GROUP_EFFECT, 1, 40);
    param_image[type1] = 13;
    param_image[param_strip_word(STRIP_GROUP_EFFECT, 1, 41)] = 12;
    EXPECT_STREQ(param_value_text(param_strip_word(STRIP_GROUP_EFFECT, 1, 41)).c_str(), "12Hz");
}

TEST_F(ParamTextTest, other_parameters_print_by_their_type) {
    const ParamId fader = param_strip_word(STRIP_GROUP_INPUT, 0, 8);
    param_image[fader] = 1200;
    EXPECT_STREQ(param_value_text(fader).c_str(), "0.0dB");
    EXPECT_STREQ(param_value_text_bare(fader).c_str(), "0.0");
    param_image[fader] = 0x8000;
    EXPECT_STREQ(param_value_text(fader).c_str(), "-∞");
    // The test does not set this word, so the expected text is built from whatever the image
    // holds.
    EXPECT_STREQ(param_value_text(0).c_str(), std::to_string(param_image[0]).c_str());
    EXPECT_STREQ(param_value_text(0xFFFF).c_str(), "0") << "ids outside the image read 0";
}

// Checks the byte structure: the lead byte gives the number n of continuation bytes, and each of
// those must start with the bits 10. A character cut short is caught without reading past the end,
// because the terminating zero fails that test.
bool valid_utf8(const char *s) {
    const auto *p = reinterpret_cast<const unsigned char *>(s);
    while (*p) {
        int n = *p < 0x80 ? 0 : (*p >> 5) == 6 ? 1 : (*p >> 4) == 14 ? 2 : (*p >> 3) == 30 ? 3 : -1;
        if (n < 0) return false;
        ++p;
        for (int i = 0; i < n; ++i, ++p)
            if ((*p & 0xC0) != 0x80) return false;
    }
    return true;
}

using ValueTextAll = ChineseTest;

TEST_F(ValueTextAll, every_word_of_every_type_gives_a_short_valid_text) {
    for (int type = 0; type <= 40; ++type)
        for (uint32_t w = 0; w <= 0xFFFF; ++w) {
            value_str t = value_text(type, static_cast<uint16_t>(w));
            ASSERT_LE(std::strlen(t.c_str()), VALUE_TEXT_MAX) << type << " " << w;
            ASSERT_TRUE(valid_utf8(t.c_str())) << type << " " << w;
            value_str b = value_text_bare(type, static_cast<uint16_t>(w));
            // Dropping the unit can shorten a text or leave it as it was, but must not lengthen
            // it.
            ASSERT_LE(std::strlen(b.c_str()), std::strlen(t.c_str())) << type << " " << w;
        }
    // Goes past the known effect types 1 to 32 at both ends, and samples every seventh word to
    // keep the sweep short.
    for (int t = -1; t <= 33; ++t)
        for (uint32_t w = 0; w <= 0xFFFF; w += 7) {
            ASSERT_LE(std::strlen(fx_param1_text(t, static_cast<uint16_t>(w)).c_str()), VALUE_TEXT_MAX);
            ASSERT_LE(std::strlen(fx_param2_text(t, static_cast<uint16_t>(w)).c_str()), VALUE_TEXT_MAX);
        }
}

TEST(ValueStr, long_pieces_are_cut_on_a_character_boundary_and_formats_only_fill_d) {
    value_str s;
    value_str_builder b(s);
    b.str("通道通道通道通道"); // 24 bytes: the last character does not fit
    // Seven characters of 3 bytes each make 21 bytes. The eighth is left out whole, since part of
    // it would be invalid UTF-8. The builder writes directly into s, so the text can be read after
    // each piece.
    EXPECT_STREQ(s.c_str(), "通道通道通道通");
    b.str("x");
    EXPECT_STREQ(s.c_str(), "通道通道通道通") << "nothing is appended after a cut";

    value_str f;
    // Just %d takes a number and %% becomes a single percent sign. %s, %x and %n are copied as
    // they stand, so a format from a translation can't make the builder read or write through a
    // wrong argument as printf would.
    value_str_builder(f).ints("%s%x%d/%d%%%n", 13, 14);
    EXPECT_STREQ(f.c_str(), "%s%x13/14%%n");
    value_str g;
    // A null format or string adds nothing and the chain goes on, so the text is -42 followed
    // directly by inf for the oversized number.
    value_str_builder(g).ints(nullptr, 1).str(nullptr).integer(-42).fixed(1e300, 1);
    EXPECT_STREQ(g.c_str(), "-42inf");
}

} // namespace
