/*
 * Checks the table that describes each parameter word by strip group, strip index, slot and value
 * type, and the functions that go the other way. Known words are compared one by one, the input
 * strips are walked in full, and a checksum pins the whole table. param_strip_word is then tested
 * as the inverse of the table, and param_stereo_mirror as a one-way map between input strips.
 * Group 0 means that a word belongs to no strip, though it may still have a value type.
 */
#include "model/param.h"

#include <gtest/gtest.h>

namespace {

// One expected row of the table. A row that is zero after the id stands for a word without
// metadata, while {2053, 0, 0, 0, 15} is a word outside the strips that still has a type.
struct meta_case {
    ParamId id;
    uint8_t group, index, slot, type;
};

// First and last words of every block, and the slots that carry no metadata.
const meta_case BOUNDARIES[] = {
    {0, 0, 0, 0, 0},       {63, 0, 0, 0, 0},     {64, 1, 0, 0, 0},   // input strip 0
    {66, 1, 0, 2, 1},      {72, 1, 0, 8, 14},                        // strip level
    {93, 1, 0, 29, 9},     {94, 0, 0, 0, 0},                         // slot 30: none
    {95, 1, 0, 31, 13},    {101, 1, 0, 37, 19},  {102, 1, 0, 38, 0}, // first equaliser band
    {103, 1, 0, 39, 20},   {104, 1, 0, 40, 21},  {105, 1, 0, 41, 22},  {117, 1, 0, 53, 22},
    {118, 0, 0, 0, 0},                        // slots 54-57: none
    {121, 0, 0, 0, 0},     {122, 1, 1, 0, 0}, // input strip 1
    {1514, 1, 25, 0, 0},                      // input strip 25
    {1567, 1, 25, 53, 22}, {1568, 0, 0, 0, 0},   {1571, 0, 0, 0, 0},   {1572, 3, 0, 0, 14}, // output bus 0
    {1573, 3, 0, 1, 33},   {1575, 3, 0, 3, 34},  {1577, 3, 0, 5, 32},  {1591, 3, 0, 19, 19},
    {1592, 3, 0, 20, 0},   {1593, 3, 0, 21, 20}, {1619, 3, 0, 47, 22}, {1620, 3, 1, 0, 14},
    {2004, 3, 9, 0, 14},                       // output bus 9
    {2051, 3, 9, 47, 22},  {2052, 0, 0, 0, 0}, // singles
    {2053, 0, 0, 0, 15},   {2054, 0, 0, 0, 0},   {2055, 0, 0, 0, 1},   {2056, 0, 0, 0, 37},
    {2087, 0, 0, 0, 37},   {2088, 2, 0, 0, 14}, // effect unit 0
    {2089, 2, 0, 1, 0},    {2090, 2, 0, 2, 15},  {2101, 2, 0, 13, 15}, {2102, 2, 0, 14, 1},
    {2104, 2, 0, 16, 16},  {2105, 2, 0, 17, 18}, {2106, 2, 0, 18, 17}, {2107, 2, 0, 19, 19},
    {2123, 2, 0, 35, 22},  {2124, 0, 0, 0, 0}, // slots 36-39: none
    {2127, 0, 0, 0, 0},    {2128, 2, 0, 40, 23}, {2129, 2, 0, 41, 24}, {2130, 2, 0, 42, 25},
    {2131, 0, 0, 0, 0},                                              // slots 43, 44: none
    {2132, 0, 0, 0, 0},    {2133, 2, 1, 0, 14},                      // effect unit 1
    {2175, 2, 1, 42, 25},  {2177, 0, 0, 0, 0},   {2178, 0, 0, 0, 0}, // system words
    {2246, 0, 0, 0, 0},    {2247, 4, 0, 0, 14},                      // DCA 0
    {2248, 4, 0, 1, 1},    {2249, 4, 0, 2, 1},   {2250, 4, 0, 3, 0},   {2251, 4, 0, 4, 0},
    {2252, 4, 1, 0, 14}, // DCA 1
    {2256, 4, 1, 4, 0},    {2257, 0, 0, 0, 26},  {2258, 0, 0, 0, 26},  {2259, 0, 0, 0, 0},
    {2606, 0, 0, 0, 0},
};

TEST(ParamMeta, block_boundaries_and_slots_without_metadata) {
    for (const meta_case &c : BOUNDARIES) {
        SCOPED_TRACE(::testing::Message() << "word " << c.id);
        EXPECT_EQ(param_strip_group(c.id), c.group);
        EXPECT_EQ(param_strip_index(c.id), c.index);
        EXPECT_EQ(param_slot(c.id), c.slot);
        EXPECT_EQ(param_value_type(c.id), c.type);
        EXPECT_EQ(param_meta[c.id].reserved, 0);
    }
}

TEST(ParamMeta, effect_words_of_the_examples) {
    // The effect units start at 2088 and 2133, so 2100 is unit 0, slot 12 and 2150 is unit 1, slot
    // 17.
    EXPECT_EQ(param_strip_group(2100), 2);
    EXPECT_EQ(param_strip_index(2100), 0);
    EXPECT_EQ(param_slot(2100), 12);
    EXPECT_EQ(param_strip_group(2150), 2);
    EXPECT_EQ(param_strip_index(2150), 1);
    EXPECT_EQ(param_slot(2150), 17);
    // The packed record: group in bits 7-5, index in bits 4-0.
    EXPECT_EQ(param_meta[2150].group_index, (2 << 5) | 1);
    EXPECT_EQ(param_meta[2150].value_type, 18);
}

TEST(ParamMeta, input_slot_map_holds_for_every_strip) {
    // The value type by slot; -1 marks the slots without metadata, 30 and 54 to 57. It has to
    // differ from 0, because 0 is also the type of slots that do belong to the strip, such as slot
    // 0.
    const int types[58] = {0,  0,  1,  4,  3,  33, 0,  2,  14, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15,
                           15, 15, 15, 0,  0,  1,  11, 10, 12, 9,  -1, 13, 1,  1,  16, 18, 17, 19, 0,  20,
                           21, 22, 0,  20, 21, 22, 0,  20, 21, 22, 0,  20, 21, 22, -1, -1, -1, -1};
    // 26 strips of 58 words run from 64 to 1571, right up to the first output bus at 1572.
    for (unsigned k = 0; k < 26; ++k) {
        for (unsigned s = 0; s < 58; ++s) {
            const ParamId id = static_cast<ParamId>(64 + 58 * k + s);
            SCOPED_TRACE(::testing::Message() << "strip " << k << " slot " << s);
            if (types[s] < 0) {
                EXPECT_EQ(param_strip_group(id), 0);
                EXPECT_EQ(param_value_type(id), 0);
            } else {
                EXPECT_EQ(param_strip_group(id), 1);
                EXPECT_EQ(param_strip_index(id), k);
                EXPECT_EQ(param_slot(id), s);
                EXPECT_EQ(param_value_type(id), types[s]);
            }
        }
    }
}

TEST(ParamMeta, group_zero_words_have_slot_zero_and_only_listed_types) {
    for (ParamId id = 0; id < PARAM_COUNT; ++id) {
        // Words that belong to a strip are covered by the other tests; here a skipped word is no
        // failure.
        if (param_strip_group(id) != 0) continue;
        EXPECT_EQ(param_slot(id), 0) << id;
        EXPECT_EQ(param_strip_index(id), 0) << id;
        // Outside the strips a nonzero type is allowed for these words alone, so a new typed word
        // has to be added here too.
        const bool typed_single =
            id == 2053 || id == 2055 || (id >= 2056 && id <= 2087) || id == 2257 || id == 2258;
        if (!typed_single) {
            EXPECT_EQ(param_value_type(id), 0) << id;
        }
    }
}

TEST(ParamMeta, whole_table_matches_its_pinned_checksum) {
    uint32_t h = 0x811C9DC5u;
    for (ParamId id = 0; id < PARAM_COUNT; ++id) {
        const param_meta_rec &r = param_meta[id];
        // The fields are hashed one by one in this fixed order, so the value depends neither on
        // padding nor on how the record lies in memory. Reordering this list changes the checksum.
        for (uint8_t b : {r.group_index, r.slot, r.value_type, r.reserved}) {
            h ^= b;
            h *= 0x01000193u;
        }
    }
    // FNV-1a of the 4-byte records, taken from an independent transcription of the slot maps.
    EXPECT_EQ(h, 0xCC6424E6u);
}

TEST(ParamMeta, strip_word_inverts_the_metadata) {
    for (ParamId id = 0; id < PARAM_COUNT; ++id) {
        const uint8_t g = param_strip_group(id);
        // Group 0 words share the same group, index and slot, all zero, so there is no way back
        // from these to one word.
        if (g == 0) continue;
        EXPECT_EQ(param_strip_word(g, param_strip_index(id), param_slot(id)), id);
    }
    // 64 + 58 * 12 + 8 = 768. The cases below do the same with the other groups' bases and sizes,
    // for example 2247 + 5 * 1 + 4 = 2256 for the last DCA word.
    EXPECT_EQ(param_strip_word(STRIP_GROUP_INPUT, 12, 8), 768);
    EXPECT_EQ(param_strip_word(STRIP_GROUP_INPUT, 12, 30), 790) << "slots without metadata have words too";
    EXPECT_EQ(param_strip_word(STRIP_GROUP_EFFECT, 1, 17), 2150);
    EXPECT_EQ(param_strip_word(STRIP_GROUP_OUTPUT, 9, 47), 2051);
    EXPECT_EQ(param_strip_word(STRIP_GROUP_DCA, 1, 4), 2256);
}

TEST(ParamMeta, strip_word_of_an_invalid_strip_is_no_word) {
    EXPECT_EQ(param_strip_word(STRIP_GROUP_NONE, 0, 0), PARAM_INVALID);
    // The first values past the end: input strips run from 0 to 25 and their slots from 0 to 57,
    // and there are two DCA strips.
    EXPECT_EQ(param_strip_word(STRIP_GROUP_INPUT, 26, 0), PARAM_INVALID);
    EXPECT_EQ(param_strip_word(STRIP_GROUP_INPUT, 0, 58), PARAM_INVALID);
    EXPECT_EQ(param_strip_word(STRIP_GROUP_DCA, 2, 0), PARAM_INVALID);
    EXPECT_EQ(param_strip_word(7, 0, 0), PARAM_INVALID);
    // The invalid id lies above the last word, so reading the image with the result of a failed
    // lookup gives 0 instead of reaching past the array.
    EXPECT_EQ(param_get(PARAM_INVALID), 0);
}

TEST(ParamStereoMirror, strips_12_and_13_mirror_into_14_and_15) {
    ParamId out = 0;
    // The mirror lies two strips further on, 2 * 58 = 116 words: 768 + 116 = 884.
    ASSERT_TRUE(param_stereo_mirror(64 + 58 * 12 + 8, &out));
    EXPECT_EQ(out, 884);
    // The first and last words of strips 12 and 13, then 790, slot 30 of strip 12, which is
    // mirrored although it has no metadata.
    const std::pair<ParamId, ParamId> cases[] = {{760, 876}, {817, 933}, {818, 934}, {875, 991}, {790, 906}};
    for (auto [from, to] : cases) {
        ASSERT_TRUE(param_stereo_mirror(from, &out)) << from;
        EXPECT_EQ(out, to) << from;
    }
}

TEST(ParamStereoMirror, every_other_word_has_no_mirror) {
    // 759 is the last word before strip 12. 876, 934 and 991 lie in strips 14 and 15, which shows
    // that the mirror does not lead back. 1456 starts strip 24, and 0xFFFF is past the image.
    for (ParamId id : {ParamId(0), ParamId(759), ParamId(876), ParamId(934), ParamId(991), ParamId(1456),
                       ParamId(2606), ParamId(0xFFFF)}) {
        // A marker value shows that the output is left alone when the function returns false.
        ParamId out = 4242;
        EXPECT_FALSE(param_stereo_mirror(id, &out)) << id;
        EXPECT_EQ(out, 4242);
    }
}

} // namespace
