/*
 * Checks the 2607-word parameter image and the defaults built for it. The tests build a fresh
 * image with param_defaults_build and compare it with a checked-in text list, with blocks written
 * out by hand, and with the param_defaults array that param_defaults_init fills. A pinned hash
 * ties the list and the built image to the same content. The word indexes are computed from block
 * bases and strides, so a change of layout has to be carried into these numbers as well.
 */
#include "model/param.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// 32-bit FNV-1a: the byte is mixed in before the multiplication, and the product wraps modulo
// 2^32. Swapping the two steps would give another hash and break the pinned value. Empty input
// returns the start value 0x811C9DC5.
uint32_t fnv1a(const uint8_t *p, size_t n) {
    uint32_t h = 0x811C9DC5u;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x01000193u;
    }
    return h;
}

std::vector<uint16_t> built_defaults() {
    // The 0xDEAD filling makes a word that the builder skips stand out; with zeros it would pass
    // as a default of 0.
    std::vector<uint16_t> img(PARAM_COUNT, 0xDEAD);
    param_defaults_build(img.data(), img.size());
    return img;
}

ParamId input_word(unsigned strip, unsigned slot) {
    // Input strips start at word 64 and take 58 words each: strip 11, slot 18 is 64 + 638 + 18 =
    // 720. Nothing is range-checked, and slot 58 yields the first word of the next strip, which
    // the block test uses as its end position.
    return static_cast<ParamId>(64 + 58 * strip + slot);
}

TEST(ParamImage, get_returns_zero_above_the_last_word) {
    param_image[2606] = 0x1234;
    param_image[0] = 7;
    EXPECT_EQ(param_get(2606), 0x1234);
    EXPECT_EQ(param_get(0), 7);
    EXPECT_EQ(param_get(2607), 0);
    EXPECT_EQ(param_get(0xFFFF), 0);
    // The image is global, so the two words are put back to zero for whatever test runs next in
    // this process.
    param_image[2606] = 0;
    param_image[0] = 0;
}

TEST(ParamDefaults, spot_checks_of_the_default_image) {
    const auto img = built_defaults();
    EXPECT_EQ(img[91], 100) << "strip 0 slot 27";
    EXPECT_EQ(img[778], 0) << "strip 12 slot 18";
    EXPECT_EQ(img[835], 0) << "strip 13 slot 17";
    EXPECT_EQ(img[720], 1200) << "strip 11 slot 18";
    EXPECT_EQ(img[2053], 1200);
    // 2364 is 2284 + 5 * 16, so this is record 16 of the first effect library, where the record
    // number is 1 again.
    EXPECT_EQ(std::vector<uint16_t>(img.begin() + 2364, img.begin() + 2369),
              (std::vector<uint16_t>{1, 0, 78, 0, 0}));
}

uint32_t image_hash(const std::vector<uint16_t> &img) {
    std::vector<uint8_t> le;
    // The low byte goes first, whatever the host's byte order, so the hash is the same on every
    // machine: 1200 is 0x04B0 and gives B0, then 04.
    for (uint16_t w : img) {
        le.push_back(static_cast<uint8_t>(w));
        le.push_back(static_cast<uint8_t>(w >> 8));
    }
    return fnv1a(le.data(), le.size());
}

// The independent transcription of the default lists, one "index value" line per word, checked in
// next to this test.
std::vector<uint16_t> transcribed_defaults() {
    const char *root = std::getenv("KTM20_SOURCE_DIR");
    // An unset variable, a file that does not open and a malformed line all end in a list that is
    // too short, which the caller's size check turns into a failure.
    if (!root) return {};
    std::ifstream in(std::string(root) + "/tests/core/model/default_image.txt");
    std::vector<uint16_t> img;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        size_t index = 0;
        unsigned value = 0;
        // The index has to equal the number of words read so far, so a gap, a duplicate or a
        // swapped line voids the list instead of shifting the words behind it.
        if (!(fields >> index >> value) || index != img.size() || value > 0xFFFF) return {};
        img.push_back(static_cast<uint16_t>(value));
    }
    return img;
}

TEST(ParamDefaults, whole_image_matches_the_checked_in_transcription_word_for_word) {
    ASSERT_NE(std::getenv("KTM20_SOURCE_DIR"), nullptr) << "run through ctest";
    const auto listed = transcribed_defaults();
    // This has to stop the test, because the loop below indexes the list up to PARAM_COUNT.
    ASSERT_EQ(listed.size(), PARAM_COUNT);
    // FNV-1a of the little-endian image, as first taken from the transcription.
    EXPECT_EQ(image_hash(listed), 0x0EE27067u);
    const auto img = built_defaults();
    for (size_t i = 0; i < PARAM_COUNT; ++i)
        EXPECT_EQ(img[i], listed[i]) << "word " << i;
    // The constant also guards the list: the same edit made to the builder and the text file would
    // still agree word for word, but would miss this hash.
    EXPECT_EQ(image_hash(img), 0x0EE27067u);
}

TEST(ParamDefaults, input_strip_block_by_hand) {
    const auto img = built_defaults();
    const std::vector<uint16_t> strip0 = {
        0,    0,    1,    80,   0,     1,     1,     100,   1200, 1200,  1200,  1200, 1200, 1200, 1200,
        1200, 1200, 1200, 1200, 32768, 32768, 1200,  1200,  1,    0,     1,     10,   100,  5000, 0,
        0,    1200, 1,    1,    20,    32964, 21,    20600, 7,    33568, 500,   100,  7,    400,  500,
        100,  7,    2500, 500,  100,   7,     12000, 500,   100,  7,     20000, 500,  100};
    ASSERT_EQ(strip0.size(), 58u);
    // Strips 12 to 15, 24 and 25 are left out because they differ from this block in slot 17 or
    // 18, as checked below.
    for (unsigned strip : {0u, 11u, 16u, 23u}) {
        EXPECT_EQ(
            std::vector<uint16_t>(img.begin() + input_word(strip, 0), img.begin() + input_word(strip, 58)),
            strip0)
            << "strip " << strip;
    }
    // These strips come in pairs: the first has 0 in slot 18, the second has 0 in slot 17, and the
    // other slot of the two keeps 1200. For lead 12 the zeros are words 778 and 835.
    for (unsigned lead : {12u, 14u, 24u}) {
        EXPECT_EQ(img[input_word(lead, 18)], 0);
        EXPECT_EQ(img[input_word(lead, 17)], 1200);
        EXPECT_EQ(img[input_word(lead + 1, 17)], 0);
        EXPECT_EQ(img[input_word(lead + 1, 18)], 1200);
    }
}

TEST(ParamDefaults, output_effect_and_dca_blocks_by_hand) {
    const auto img = built_defaults();
    const std::vector<uint16_t> bus = {1200, 1,    1,   0,   1,  0,     1,   10,    100, 5000,  0,   1200,
                                       0,    0,    1,   1,   20, 32964, 21,  20600, 7,   33398, 500, 100,
                                       7,    150,  500, 100, 7,  400,   500, 100,   7,   1000,  500, 100,
                                       7,    2500, 500, 100, 7,  6300,  500, 100,   7,   16000, 500, 100};
    ASSERT_EQ(bus.size(), 48u);
    // Ten blocks of 48 words from 1572 on; the last one, k = 9, covers 2004 to 2051.
    for (unsigned k = 0; k < 10; ++k)
        EXPECT_EQ(std::vector<uint16_t>(img.begin() + 1572 + 48 * k, img.begin() + 1572 + 48 * (k + 1)), bus)
            << "bus " << k;
    for (unsigned u = 0; u < 2; ++u) {
        // The two effect units take 45 words each, from 2088 and 2133. They differ here in word 40
        // alone, which is 1 for the first and 17 for the second.
        const size_t b = 2088 + 45 * u;
        EXPECT_EQ(img[b], 0);
        EXPECT_EQ(img[b + 1], 1);
        EXPECT_EQ(img[b + 2], 1200);
        EXPECT_EQ(img[b + 11], 1200);
        EXPECT_EQ(img[b + 12], 32768);
        EXPECT_EQ(img[b + 21], 33568);
        EXPECT_EQ(img[b + 37], 20000);
        EXPECT_EQ(img[b + 40], u == 0 ? 1 : 17);
        EXPECT_EQ(std::vector<uint16_t>(img.begin() + b + 41, img.begin() + b + 45),
                  (std::vector<uint16_t>{0, 78, 0, 0}));
    }
    for (size_t d : {2247u, 2252u})
        EXPECT_EQ(std::vector<uint16_t>(img.begin() + d, img.begin() + d + 5),
                  (std::vector<uint16_t>{1200, 1, 0, 0, 0}));
}

TEST(ParamDefaults, singles_system_words_and_effect_libraries) {
    const auto img = built_defaults();
    for (ParamId id = 0; id < 64; ++id)
        EXPECT_EQ(img[id], 0) << id;
    EXPECT_EQ(img[2052], 100);
    EXPECT_EQ(img[2054], 0);
    EXPECT_EQ(img[2055], 0);
    for (ParamId id = 2056; id <= 2071; ++id)
        EXPECT_EQ(img[id], 100) << id;
    for (ParamId id = 2072; id <= 2087; ++id)
        EXPECT_EQ(img[id], 0) << id;
    const std::pair<ParamId, uint16_t> sys[] = {
        {2178, 0}, {2179, 360}, {2180, 480},   {2185, 360}, {2186, 480}, {2187, 0}, {2188, 1}, {2190, 1},
        {2191, 0}, {2193, 18},  {2194, 13398}, {2195, 0},   {2196, 1},   {2197, 1}, {2198, 0}, {2199, 1000},
        {2200, 6}, {2201, 1},   {2202, 128},   {2203, 1},   {2204, 40},  {2205, 0}, {2257, 1}, {2258, 1},
        {2259, 0}, {2279, 0},   {2283, 0},     {2444, 0},   {2605, 0},   {2606, 0}};
    for (auto [id, v] : sys)
        EXPECT_EQ(img[id], v) << "word " << id;
    // Library records: (n, a, b, 0, 0); unit 0 record 3 is (3, 8, 80), unit 1 record 10 is (10, 70, 50).
    const auto rec = [&](size_t base, unsigned r) {
        // r counts from 0 while the record's first word counts from 1, so rec(2284, 9) reads words
        // 2329 to 2333 and starts with 10.
        return std::vector<uint16_t>(img.begin() + base + 5 * r, img.begin() + base + 5 * r + 5);
    };
    EXPECT_EQ(rec(2284, 0), (std::vector<uint16_t>{1, 0, 78, 0, 0}));
    EXPECT_EQ(rec(2284, 2), (std::vector<uint16_t>{3, 8, 80, 0, 0}));
    EXPECT_EQ(rec(2284, 9), (std::vector<uint16_t>{10, 30, 50, 0, 0}));
    EXPECT_EQ(rec(2284, 15), (std::vector<uint16_t>{16, 35, 50, 0, 0}));
    EXPECT_EQ(rec(2284, 31), (std::vector<uint16_t>{1, 0, 78, 0, 0}));
    EXPECT_EQ(rec(2445, 9), (std::vector<uint16_t>{10, 70, 50, 0, 0}));
    EXPECT_EQ(rec(2445, 11), (std::vector<uint16_t>{12, 25, 50, 0, 0}));
    EXPECT_EQ(rec(2445, 15), (std::vector<uint16_t>{16, 30, 50, 0, 0}));
    EXPECT_EQ(rec(2445, 16), (std::vector<uint16_t>{1, 0, 78, 0, 0}));
}

TEST(ParamDefaults, every_build_is_identical_and_matches_param_default) {
    const auto a = built_defaults();
    const auto b = built_defaults();
    EXPECT_EQ(a, b);
    param_defaults_init();
    // The second call shows that building over an already filled array changes nothing.
    param_defaults_init();
    for (ParamId id = 0; id < PARAM_COUNT; ++id)
        ASSERT_EQ(param_default(id), a[id]) << id;
    EXPECT_EQ(std::memcmp(param_defaults, a.data(), sizeof param_defaults), 0);
    EXPECT_EQ(param_default(2607), 0);
    EXPECT_EQ(param_default(0xFFFF), 0);
}

TEST(ParamDefaults, build_writes_only_the_words_asked_for) {
    std::vector<uint16_t> small(100, 0xBEEF);
    // The last word asked for is 66, so the 0xBEEF in word 67 must survive.
    param_defaults_build(small.data(), 67);
    EXPECT_EQ(small[65], 0);
    EXPECT_EQ(small[66], 1) << "strip 0 slot 2, the last word asked for";
    EXPECT_EQ(small[67], 0xBEEF);
    std::vector<uint16_t> big(PARAM_COUNT + 3, 0xBEEF);
    // Asking for more than PARAM_COUNT words is allowed: the surplus, 2607 to 2609, is set to zero
    // rather than left as it was.
    param_defaults_build(big.data(), big.size());
    EXPECT_EQ(big[2606], 0);
    EXPECT_EQ(big[2607], 0);
    EXPECT_EQ(big[2609], 0);
}

} // namespace
