#pragma once
#include <array>
#include <cstddef>

// Preferred stopping points of the step rule, in engineering units, held in single precision.

constexpr size_t FREQ_LADDER_COUNT = 238;
constexpr size_t Q_LADDER_COUNT = 67;
constexpr size_t RATIO_LADDER_COUNT = 47;
constexpr size_t LEVEL_LADDER_COUNT = 91;

// 19.6 Hz, 19.7 Hz, then 20 * 1.03^k for k = 0..233 (one decimal below 100 Hz, whole Hz from there),
// then 20000 Hz and 20600 Hz.
extern const std::array<float, FREQ_LADDER_COUNT> FREQ_LADDER;
extern const std::array<float, Q_LADDER_COUNT> Q_LADDER;
extern const std::array<float, RATIO_LADDER_COUNT> RATIO_LADDER;
extern const std::array<float, LEVEL_LADDER_COUNT> LEVEL_LADDER; // dB; -120 is level code 0

// The part of a ladder that a value type walks; count 0 for a type without a ladder.
struct value_ladder {
    const float *entries;
    int count;
};
value_ladder ladder_for_type(int type);

// Index (within ladder_for_type(type)) of the entry nearest to v, compared in single precision; halfway
// goes to the upper entry. -1 for a type without a ladder.
int ladder_index(int type, double v);
