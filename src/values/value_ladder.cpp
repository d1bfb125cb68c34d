/*
 * Holds the fixed steps that ratio, level, Q and frequency values can take, and finds the step
 * nearest to a value. ladder_for_type picks the table, or a window of it, for a type, and
 * ladder_index searches that window. An index therefore counts within its own type's window and
 * means something else for another type. The search relies on strictly ascending entries.
 */
#include "values/value_ladder.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "values/value_type.h"

namespace {

constexpr double round_half_away(double x) {
    // Only used on positive values well inside int64 range.
    return static_cast<double>(static_cast<int64_t>(x + 0.5));
}

constexpr std::array<float, FREQ_LADDER_COUNT> freq_ladder_build() {
    std::array<float, FREQ_LADDER_COUNT> l{};
    size_t n = 0;
    // These two lie below the 3 percent steps that start at 20 Hz. Which of them is the bottom
    // depends on the type's window.
    l[n++] = 19.6f;
    l[n++] = 19.7f;
    // Repeated multiplication stays within a few ulps of pow(1.03, k), far from any rounding boundary
    // of the 234 entries, so the table equals the one computed with pow.
    double f = 20.0;
    for (int k = 0; k <= 233; ++k) {
        // One decimal below 100 Hz, whole hertz from there on: 20 * 1.03 = 20.6, and the next
        // step, 21.218, becomes 21.2.
        double r = f < 100.0 ? round_half_away(f * 10.0) / 10.0 : round_half_away(f);
        l[n++] = static_cast<float>(r);
        // The unrounded f is carried on, so rounding errors do not add up along the ladder.
        f *= 1.03;
    }
    l[n++] = 20000.0f;
    l[n++] = 20600.0f;
    return l;
}

constexpr std::array<float, RATIO_LADDER_COUNT> ratio_ladder_build() {
    std::array<float, RATIO_LADDER_COUNT> l{};
    size_t n = 0;
    // Tenths from 1.0 to 2.0, then halves from 2.5 to 20.0. The second loop starts at 5 so that
    // 2.0 does not appear twice; integer counters keep the steps exact.
    for (int t = 10; t <= 20; ++t)
        l[n++] = static_cast<float>(t / 10.0);
    for (int h = 5; h <= 40; ++h)
        l[n++] = static_cast<float>(h / 2.0);
    return l;
}

} // namespace

const std::array<float, FREQ_LADDER_COUNT> FREQ_LADDER = freq_ladder_build();

const std::array<float, Q_LADDER_COUNT> Q_LADDER = {
    0.6f,    0.636f,  0.674f,  0.714f,  0.757f,  0.802f,  0.851f,  0.902f, 0.956f,  1.0f,    1.074f,  1.138f,
    1.207f,  1.279f,  1.356f,  1.437f,  1.524f,  1.615f,  1.712f,  1.815f, 1.924f,  2.039f,  2.162f,  2.291f,
    2.429f,  2.575f,  2.729f,  2.893f,  3.067f,  3.251f,  3.446f,  3.652f, 3.872f,  4.104f,  4.351f,  4.611f,
    4.888f,  5.181f,  5.492f,  5.822f,  6.171f,  6.541f,  6.934f,  7.35f,  7.791f,  8.258f,  8.754f,  9.279f,
    9.836f,  10.427f, 11.052f, 11.715f, 12.418f, 13.163f, 13.953f, 14.79f, 15.678f, 16.618f, 17.615f, 18.672f,
    19.792f, 20.98f,  22.239f, 23.573f, 24.988f, 26.487f, 28.076f,
};

const std::array<float, RATIO_LADDER_COUNT> RATIO_LADDER = ratio_ladder_build();

const std::array<float, LEVEL_LADDER_COUNT> LEVEL_LADDER = {
    -120.0f, -99.0f, -88.0f, -77.0f, -66.0f, -55.0f, -54.0f, -53.0f, -52.0f, -51.0f, -50.0f, -48.7f, -47.5f,
    -46.2f,  -45.0f, -44.0f, -43.0f, -42.0f, -41.0f, -40.0f, -39.0f, -38.0f, -37.0f, -36.0f, -35.0f, -33.7f,
    -32.5f,  -31.2f, -30.0f, -29.0f, -28.0f, -27.0f, -26.0f, -25.0f, -24.0f, -23.0f, -22.0f, -21.0f, -20.0f,
    -19.0f,  -18.0f, -17.0f, -16.0f, -15.0f, -13.7f, -12.5f, -11.2f, -10.0f, -9.5f,  -9.0f,  -8.5f,  -8.0f,
    -7.5f,   -7.1f,  -6.7f,  -6.2f,  -5.8f,  -5.4f,  -5.0f,  -4.5f,  -4.1f,  -3.6f,  -3.2f,  -2.7f,  -2.3f,
    -1.8f,   -1.4f,  -0.9f,  -0.5f,  0.0f,   0.5f,   0.9f,   1.4f,   1.8f,   2.3f,   2.7f,   3.2f,   3.6f,
    4.1f,    4.5f,   5.0f,   5.5f,   6.0f,   6.5f,   7.0f,   7.5f,   8.0f,   8.5f,   9.0f,   9.5f,   10.0f,
};

// The result points into the static tables, so it stays valid and nothing has to be freed.
value_ladder ladder_for_type(int type) {
    switch (type) {
    case VT_RATIO:
        return {RATIO_LADDER.data(), static_cast<int>(RATIO_LADDER.size())};
    case VT_FADER:
    case VT_SEND:
        return {LEVEL_LADDER.data(), static_cast<int>(LEVEL_LADDER.size())};
    case VT_EQ_Q:
        return {Q_LADDER.data(), static_cast<int>(Q_LADDER.size())};
    case VT_HPF_FREQ: // 19.6 .. 20000
        return {FREQ_LADDER.data(), 237};
    case VT_LPF_FREQ: // 19.7 .. 20600
        // Starting one entry later drops 19.6, so index 0 is 19.7 here but 19.6 for VT_HPF_FREQ.
        return {FREQ_LADDER.data() + 1, 237};
    case VT_EQ_FREQ: // 19.7 .. 20000
        return {FREQ_LADDER.data() + 1, 236};
    default:
        return {nullptr, 0};
    }
}

int ladder_index(int type, double v) {
    value_ladder lad = ladder_for_type(type);
    // -1 means the type has no ladder; callers must check it before using the index.
    if (lad.count == 0) return -1;
    const float *l = lad.entries;
    const int n = lad.count;
    // NaN compares false everywhere below and would fall through the search; treat it as the bottom.
    if (std::isnan(v)) return 0;
    // Narrowed to the tables' own precision, so a value taken from a ladder compares equal to its
    // entry.
    const float fv = static_cast<float>(v);
    if (fv <= l[0]) return 0;
    if (fv >= l[n - 1]) return n - 1;
    // The ladders ascend strictly, so the first i with L[i-1] <= v <= L[i] is the first entry >= v.
    const int i = static_cast<int>(std::lower_bound(l + 1, l + n, fv) - l);
    // The nearer neighbour wins, and a tie goes up: ratio 2.25 is 0.25 from both 2.0 and 2.5, and
    // gives the index of 2.5.
    return (l[i] - fv > fv - l[i - 1]) ? i - 1 : i;
}
