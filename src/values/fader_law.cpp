/*
 * Converts between levels and travel positions by linear interpolation between the evenly spaced
 * entries of FADER_SCALE. Both directions read that one table, whose entries must stay ascending.
 */
#include "values/fader_law.h"

#include <algorithm>

const int32_t FADER_SCALE[FADER_SCALE_COUNT] = {
    -1200, -1100, -1000, -900, -800, -700, -600, -500, -483, -467, -450, -433, -417, -400, -386, -371,
    -357,  -343,  -329,  -314, -300, -283, -267, -250, -233, -217, -200, -183, -167, -150, -133, -117,
    -100,  -93,   -86,   -79,  -71,  -64,  -57,  -50,  -44,  -39,  -33,  -28,  -22,  -17,  -11,  -6,
    0,     7,     14,    21,   29,   36,   43,   50,   60,   70,   80,   90,   100};

int32_t fader_pos_from_value(int32_t v) {
    const int32_t *t = FADER_SCALE;
    constexpr int n = FADER_SCALE_COUNT;
    if (v <= t[0]) return 0;
    if (v >= t[n - 1]) return 1000;
    int k = 0;
    while (k < n - 1 && t[k + 1] <= v)
        ++k;
    if (v == t[k]) return 1000 * k / (n - 1);
    const float frac = static_cast<float>(v - t[k]) / static_cast<float>(t[k + 1] - t[k]);
    // Truncates: -1150 lies halfway through step 0, 1000 * 0.5 / 60 = 8.3, giving 8.
    return static_cast<int32_t>(1000.0f * (static_cast<float>(k) + frac) / static_cast<float>(n - 1));
}

int32_t fader_value_from_pos(int32_t e) {
    const int32_t *t = FADER_SCALE;
    e = std::clamp(e, 0, 1000);
    const int32_t u = 60 * e;
    const int32_t g = u / 1000;
    if (g >= 60) return t[60];
    // Position 8 gives u = 480 and g = 0, so -1200 + 100 * 480 / 1000 = -1152.
    return t[g] + (t[g + 1] - t[g]) * (u - 1000 * g) / 1000;
}
