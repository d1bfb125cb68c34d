/*
 * Checks the ladders of permitted values and the lookup that turns a number into a ladder index.
 * The tables are tested first, against values computed or listed here. Next comes the part of a
 * ladder that ladder_for_type hands out for a type, and then ladder_index, whose results are
 * positions within that part. The last test compares ladder_index with a plain linear search over
 * the same parts, so it relies on the earlier tests to show that the parts themselves are right.
 */
#include "values/value_ladder.h"
#include "values/value_type.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Compares floats exactly, which works because the callers pass literals that must equal a table
// entry bit for bit. A missing value gives -1, so check the result before using it as an index.
int position_of(float v) {
    auto it = std::find(FREQ_LADDER.begin(), FREQ_LADDER.end(), v);
    return it == FREQ_LADDER.end() ? -1 : static_cast<int>(it - FREQ_LADDER.begin());
}

TEST(FreqLadder, equals_the_rule_computed_independently_with_pow) {
    ASSERT_EQ(FREQ_LADDER.size(), 238u);
    EXPECT_EQ(FREQ_LADDER[0], 19.6f);
    EXPECT_EQ(FREQ_LADDER[1], 19.7f);
    // Two fixed entries sit below the rule, hence the offset of 2: k = 0 gives 20.0 at index 2 and
    // k = 233 gives 19593 at index 235. The last two entries are fixed as well.
    for (int k = 0; k <= 233; ++k) {
        const double f = 20.0 * std::pow(1.03, k);
        // Rounding changes at 100 Hz from tenths to whole hertz: k = 54 gives 98.68, stored as
        // 98.7, while k = 55 gives 101.6, stored as 102.
        const double r = f < 100.0 ? std::round(f * 10.0) / 10.0 : std::round(f);
        EXPECT_EQ(FREQ_LADDER[2 + k], static_cast<float>(r)) << k;
    }
    EXPECT_EQ(FREQ_LADDER[236], 20000.0f);
    EXPECT_EQ(FREQ_LADDER[237], 20600.0f);
}

TEST(FreqLadder, holds_every_listed_sample_with_neighbours_next_to_each_other) {
    const std::vector<std::vector<float>> runs = {
        {19.6f, 19.7f, 20.0f, 20.6f, 21.2f, 21.9f, 22.5f},
        {98.7f, 102.0f, 105.0f},
        {990.0f, 1019.0f, 1050.0f},
        {18468.0f, 19022.0f, 19593.0f, 20000.0f, 20600.0f},
    };
    for (const auto &run : runs) {
        const int first = position_of(run[0]);
        // Stops the test when the first sample is absent, since the loop below would otherwise
        // index from -1.
        ASSERT_GE(first, 0) << run[0];
        for (size_t i = 0; i < run.size(); ++i)
            EXPECT_EQ(FREQ_LADDER[first + i], run[i]) << run[i];
    }
    EXPECT_EQ(position_of(20.0f), 2);
    EXPECT_EQ(position_of(19593.0f), 235);
    // is_sorted accepts equal neighbours, so adjacent_find is needed too. Together they prove the
    // ladder strictly ascending, which gives each value a single index.
    EXPECT_TRUE(std::is_sorted(FREQ_LADDER.begin(), FREQ_LADDER.end()));
    EXPECT_EQ(std::adjacent_find(FREQ_LADDER.begin(), FREQ_LADDER.end()), FREQ_LADDER.end());
}

// The Q and level ladders as the published tables list them, entry for entry.
const std::vector<float> LISTED_Q = {
    0.6f,    0.636f,  0.674f,  0.714f,  0.757f,  0.802f,  0.851f,  0.902f, 0.956f,  1.0f,    1.074f,  1.138f,
    1.207f,  1.279f,  1.356f,  1.437f,  1.524f,  1.615f,  1.712f,  1.815f, 1.924f,  2.039f,  2.162f,  2.291f,
    2.429f,  2.575f,  2.729f,  2.893f,  3.067f,  3.251f,  3.446f,  3.652f, 3.872f,  4.104f,  4.351f,  4.611f,
    4.888f,  5.181f,  5.492f,  5.822f,  6.171f,  6.541f,  6.934f,  7.35f,  7.791f,  8.258f,  8.754f,  9.279f,
    9.836f,  10.427f, 11.052f, 11.715f, 12.418f, 13.163f, 13.953f, 14.79f, 15.678f, 16.618f, 17.615f, 18.672f,
    19.792f, 20.98f,  22.239f, 23.573f, 24.988f, 26.487f, 28.076f,
};
const std::vector<float> LISTED_LEVELS = {
    -120.0f, -99.0f, -88.0f, -77.0f, -66.0f, -55.0f, -54.0f, -53.0f, -52.0f, -51.0f, -50.0f, -48.7f, -47.5f,
    -46.2f,  -45.0f, -44.0f, -43.0f, -42.0f, -41.0f, -40.0f, -39.0f, -38.0f, -37.0f, -36.0f, -35.0f, -33.7f,
    -32.5f,  -31.2f, -30.0f, -29.0f, -28.0f, -27.0f, -26.0f, -25.0f, -24.0f, -23.0f, -22.0f, -21.0f, -20.0f,
    -19.0f,  -18.0f, -17.0f, -16.0f, -15.0f, -13.7f, -12.5f, -11.2f, -10.0f, -9.5f,  -9.0f,  -8.5f,  -8.0f,
    -7.5f,   -7.1f,  -6.7f,  -6.2f,  -5.8f,  -5.4f,  -5.0f,  -4.5f,  -4.1f,  -3.6f,  -3.2f,  -2.7f,  -2.3f,
    -1.8f,   -1.4f,  -0.9f,  -0.5f,  0.0f,   0.5f,   0.9f,   1.4f,   1.8f,   2.3f,   2.7f,   3.2f,   3.6f,
    4.1f,    4.5f,   5.0f,   5.5f,   6.0f,   6.5f,   7.0f,   7.5f,   8.0f,   8.5f,   9.0f,   9.5f,   10.0f,
};

TEST(Ladders, q_ratio_and_level_ladders_as_listed) {
    // Checks the length of the list typed in above before using it as the reference, so a dropped
    // entry shows up here. The next size check keeps the loop inside both tables.
    ASSERT_EQ(LISTED_Q.size(), 67u);
    ASSERT_EQ(Q_LADDER.size(), LISTED_Q.size());
    for (size_t k = 0; k < LISTED_Q.size(); ++k)
        EXPECT_EQ(Q_LADDER[k], LISTED_Q[k]) << k;

    ASSERT_EQ(RATIO_LADDER.size(), 47u);
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(RATIO_LADDER[i], static_cast<float>(1.0 + i / 10.0)) << i;
    // From index 11 the step widens from 0.1 to 0.5: index 10 is 2.0, index 11 is 2.5 and index 46
    // is 20.0.
    for (int i = 11; i < 47; ++i)
        EXPECT_EQ(RATIO_LADDER[i], static_cast<float>(2.5 + (i - 11) * 0.5)) << i;

    ASSERT_EQ(LISTED_LEVELS.size(), 91u);
    ASSERT_EQ(LEVEL_LADDER.size(), LISTED_LEVELS.size());
    for (size_t k = 0; k < LISTED_LEVELS.size(); ++k)
        EXPECT_EQ(LEVEL_LADDER[k], LISTED_LEVELS[k]) << k;
    EXPECT_EQ(LEVEL_LADDER[69], 0.0f);

    EXPECT_TRUE(std::is_sorted(Q_LADDER.begin(), Q_LADDER.end()));
    EXPECT_TRUE(std::is_sorted(RATIO_LADDER.begin(), RATIO_LADDER.end()));
    EXPECT_TRUE(std::is_sorted(LEVEL_LADDER.begin(), LEVEL_LADDER.end()));
}

// The three frequency types share one ladder of 238 entries but cut it differently: high-pass
// drops the last entry, low-pass the first, and EQ both, which leaves 237, 237 and 236.
TEST(Ladders, each_frequency_type_walks_its_own_part) {
    const struct {
        int type;
        int count;
        float first, last;
    } cases[] = {
        {VT_HPF_FREQ, 237, 19.6f, 20000.0f}, {VT_LPF_FREQ, 237, 19.7f, 20600.0f},
        {VT_EQ_FREQ, 236, 19.7f, 20000.0f},  {VT_RATIO, 47, 1.0f, 20.0f},
        {VT_FADER, 91, -120.0f, 10.0f},      {VT_SEND, 91, -120.0f, 10.0f},
        {VT_EQ_Q, 67, 0.6f, 28.076f},
    };
    for (const auto &c : cases) {
        value_ladder l = ladder_for_type(c.type);
        // Must hold before entries[l.count - 1] is read below.
        ASSERT_EQ(l.count, c.count) << c.type;
        EXPECT_EQ(l.entries[0], c.first) << c.type;
        EXPECT_EQ(l.entries[l.count - 1], c.last) << c.type;
    }
    // Types without a ladder report an empty part, and ladder_index answers -1 for them, so
    // callers can tell "no ladder" from index 0.
    for (int t : {int{VT_RAW}, int{VT_LEVEL20}, int{VT_THRESHOLD}, int{VT_PAN}, 99}) {
        EXPECT_EQ(ladder_for_type(t).count, 0) << t;
        EXPECT_EQ(ladder_index(t, 1.0), -1) << t;
    }
}

TEST(LadderIndex, nearest_entry_with_halfway_going_up_and_ends_clamped) {
    // The expected index counts from the start of the type's own part. 19.7 Hz is therefore 1 for
    // the high-pass type, which begins at 19.6, and 0 for the low-pass type, which begins at 19.7.
    const struct {
        int type;
        double v;
        int index;
    } cases[] = {
        {VT_RATIO, 2.25, 11},        // halfway between 2.0 and 2.5: the upper one
        {VT_RATIO, 2.2, 10},         //
        {VT_RATIO, 2.3, 11},         //
        {VT_RATIO, 0.0, 0},          //
        {VT_RATIO, 99.0, 46},        //
        {VT_FADER, -4.75, 59},       // halfway between -5 and -4.5
        {VT_FADER, -4.76, 58},       //
        {VT_FADER, -119.9, 0},       //
        {VT_FADER, -109.5, 1},       // halfway between -120 and -99
        {VT_SEND, -200.0, 0},        //
        {VT_SEND, 50.0, 90},         //
        {VT_FADER, 0.0, 69},         //
        {VT_HPF_FREQ, 103.5, 58},    // halfway between 102 and 105
        {VT_HPF_FREQ, 19.7, 1},      //
        {VT_LPF_FREQ, 19.7, 0},      //
        {VT_EQ_FREQ, 1000.0, 133},   // 990 is entry 134 of the whole ladder, 133 of this part
        {VT_EQ_FREQ, 20600.0, 235},  //
        {VT_LPF_FREQ, 20600.0, 236}, //
        {VT_EQ_Q, 1.0, 9},           //
        {VT_EQ_Q, 0.0, 0},           //
    };
    for (const auto &c : cases)
        EXPECT_EQ(ladder_index(c.type, c.v), c.index) << c.type << " " << c.v;
}

TEST(LadderIndex, non_finite_values_give_an_end_of_the_ladder) {
    EXPECT_EQ(ladder_index(VT_FADER, std::nan("")), 0);
    EXPECT_EQ(ladder_index(VT_FADER, INFINITY), 90);
    EXPECT_EQ(ladder_index(VT_FADER, -INFINITY), 0);
    // 1e300 is finite as a double but larger than any float, so it has to end up on the last entry
    // just as infinity does.
    EXPECT_EQ(ladder_index(VT_EQ_FREQ, 1e300), 235);
}

} // namespace

namespace {

// The search written out as stated: the first i from 1 with L[i-1] <= v <= L[i].
int reference_index(int type, double v) {
    // The type must have a ladder, because the first and last entries are read without looking at
    // the count.
    value_ladder l = ladder_for_type(type);
    const float fv = static_cast<float>(v);
    if (fv <= l.entries[0]) return 0;
    if (fv >= l.entries[l.count - 1]) return l.count - 1;
    // The strict comparison sends ties upward: 2.25 lies 0.25 from both 2.0 and 2.5, so i is
    // returned, while 2.2 is nearer to 2.0 and gives i - 1.
    for (int i = 1; i < l.count; ++i)
        if (l.entries[i - 1] <= fv && fv <= l.entries[i])
            return (l.entries[i] - fv > fv - l.entries[i - 1]) ? i - 1 : i;
    // Reached when no pair encloses the value, as with NaN. -2 is neither an index nor the -1 used
    // for types without a ladder, so it stands out in a failure.
    return -2;
}

TEST(LadderIndex, agrees_with_the_plain_search_on_entries_midpoints_and_a_fine_sweep) {
    for (int type : {int{VT_RATIO}, int{VT_FADER}, int{VT_SEND}, int{VT_EQ_Q}, int{VT_HPF_FREQ},
                     int{VT_LPF_FREQ}, int{VT_EQ_FREQ}}) {
        value_ladder l = ladder_for_type(type);
        for (int i = 0; i < l.count; ++i) {
            const double e = l.entries[i];
            ASSERT_EQ(ladder_index(type, e), i) << type << " entry " << e;
            if (i + 1 < l.count) {
                // The midpoint may round either way when narrowed to float, so the expected index
                // comes from reference_index and is not assumed to be i + 1.
                const double mid = (e + l.entries[i + 1]) / 2.0;
                ASSERT_EQ(ladder_index(type, mid), reference_index(type, mid)) << type << " " << mid;
            }
        }
        // Starts and ends one unit outside the ladder so that the sweep also crosses both clamped
        // ends. For the fader that is -121 to 11, in steps of 0.0066 dB. On the frequency ladders
        // a step is about 1 Hz, so the closely spaced low entries depend on the loop above.
        const double lo = l.entries[0] - 1.0, hi = l.entries[l.count - 1] + 1.0;
        for (int k = 0; k <= 20000; ++k) {
            const double v = lo + (hi - lo) * k / 20000.0;
            ASSERT_EQ(ladder_index(type, v), reference_index(type, v)) << type << " " << v;
        }
    }
}

} // namespace
