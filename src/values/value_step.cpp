/*
 * Turns one notch of a control into a new parameter word. param_step reads the current word and
 * its type, value_step_word picks a stepping rule for that type, and a changed result leaves
 * through g_store. Most rules look just at the sign of delta; the filter family and the effect
 * parameters add delta in full and saturate. Limits are applied before a number is turned back
 * into a word, so holding a control at the end of its range yields the same word again.
 */
#include "values/value_step.h"

#include "values/value_conv.h"
#include "values/value_ladder.h"
#include "values/value_type.h"

namespace {


void store_plain(ParamId id, uint16_t value) {
    if (id < PARAM_COUNT) param_image[id] = value;
}

value_store_fn g_store = store_plain;

// Works in 64 bits so that adding a 32-bit delta to a word or index cannot overflow before the
// limits apply.
int64_t clamp64(int64_t x, int64_t lo, int64_t hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

// Steps in scaled integers, so repeated notches do not pile up rounding error. For VT_RELEASE
// (scale 10, step 10), 50.0 becomes 500, then 510, which is 51.0. A delta of 0 counts as a step
// up.
uint16_t generic_step(int type, uint16_t w, int32_t delta) {
    const value_type_info &r = value_type_get(type);
    int64_t s = static_cast<int64_t>(value_round(r.scale * value_from_word(type, w))) +
                (delta < 0 ? -r.step : r.step);
    s = clamp64(s, r.min, r.max);
    float q = static_cast<float>(s) / static_cast<float>(r.scale);
    return static_cast<uint16_t>(value_to_word(type, q));
}

// The type must have a ladder, because the clamp needs a count of at least 1. A value between
// entries is first taken to the nearest one and then moved: with entries 20, 20.6 and 21.2, a
// value of 20.7 goes up to 21.2 and down to 20.
uint16_t ladder_step(int type, uint16_t w, int32_t delta) {
    value_ladder lad = ladder_for_type(type);
    int i = ladder_index(type, value_from_word(type, w));
    i = static_cast<int>(clamp64(delta >= 0 ? i + 1 : i - 1, 0, lad.count - 1));
    return static_cast<uint16_t>(value_to_word(type, lad.entries[i]));
}

// Multiples of 0.5 dB: an off-grid threshold first lands on the next grid point in the step's direction.
uint16_t threshold_snap_step(uint16_t w, int32_t delta) {
    int64_t g = value_round(10.0 * value_from_word(VT_THRESHOLD, w));
    // The remainder of a negative number is negative in C++, so 5 is added and the remainder taken
    // again. e is then the distance above the grid point below: -12.3 dB gives g = -123 and e = 2,
    // so up lands on -120 and down on -125.
    int64_t e = ((g % 5) + 5) % 5;
    if (delta >= 0)
        g = g + 5 - e;
    else
        g = e > 0 ? g - e : g - 5;
    g = clamp64(g, -800, 100);
    // Negative thresholds are stored as a sign bit plus magnitude: -12.0 dB is 0x8000 | 120 =
    // 0x8078.
    return static_cast<uint16_t>(g >= 0 ? g : (0x8000 | -g));
}

uint16_t level_step(int type, uint16_t w, int32_t delta, int mode) {
    switch (mode) {
    case STEP_PRIMARY: {
        uint16_t stepped = type == VT_LEVEL20 ? generic_step(type, w, delta) : ladder_step(type, w, delta);
        // Just the level code comes from the stepped word. Both flags are copied from the old one,
        // so turning a level leaves them as they were.
        return static_cast<uint16_t>((stepped & LEVEL_CODE_MASK) | (w & LEVEL_FLAG_MASK));
    }
    case STEP_SECONDARY:
        // Here a delta of 0 clears the flag, as it does for STEP_ON_FLAG, while the value rules
        // treat 0 as a step up.
        return delta > 0 ? (w | LEVEL_FLAG_SECONDARY) : (w & ~LEVEL_FLAG_SECONDARY);
    case STEP_ON_FLAG:
        return delta > 0 ? (w | LEVEL_FLAG_ON) : (w & ~LEVEL_FLAG_ON);
    default:
        return w;
    }
}

uint16_t filter_shape_step(int row, uint16_t w, int32_t delta, int mode) {
    int f = 0, s = 0;
    // A word that is no code of this row has no family or slope to move from, so any step gives
    // the row's 12 dB Butterworth code: 8 for HPF, 9 for LPF.
    if (!filter_shape_decode(w, row, &f, &s)) return FILTER_SHAPE_CODES[row][0][FILTER_BUTTERWORTH];
    if (mode == STEP_PRIMARY) {
        f = static_cast<int>(clamp64(static_cast<int64_t>(f) + delta, 0, FILTER_FAMILY_COUNT - 1));
    } else if (mode == STEP_SECONDARY) {
        // Looks for the nearest steppable slope on the side delta points to. From 18 dB, up gives
        // 24 dB and down gives 12 dB.
        int lowest = -1, highest = -1, next = -1;
        for (int k = 0; k < FILTER_SLOPE_COUNT; ++k) {
            if (!FILTER_SLOPE_STEPPABLE[k]) continue;
            if (lowest < 0) lowest = k;
            highest = k;
            if (delta > 0 && k > s && next < 0) next = k;
            if (delta <= 0 && k < s) next = k; // keeps the nearest one below
        }
        // With no steppable slope on that side, the end of the steppable set is used. An upward
        // step from 48 dB therefore lands on 24 dB.
        s = next >= 0 ? next : (delta > 0 ? highest : lowest);
    }
    return FILTER_SHAPE_CODES[row][s][f];
}

uint16_t fx_param_step(uint16_t w, int32_t delta, int max) {
    if (max <= 0) return 0;
    return static_cast<uint16_t>(clamp64(static_cast<int64_t>(w) + delta, 0, max));
}

} // namespace

uint16_t value_step_word(int type, uint16_t w, int32_t delta, int mode, int fx_type) {
    switch (type) {
    case VT_SWITCH:
        // The direction sets the switch instead of toggling it, so repeated notches the same way
        // change nothing.
        return delta >= 0 ? 1 : 0;
    case VT_THRESHOLD:
        return threshold_snap_step(w, delta);
    case VT_RATIO:
    case VT_EQ_Q:
    case VT_HPF_FREQ:
    case VT_LPF_FREQ:
    case VT_EQ_FREQ:
        return ladder_step(type, w, delta);
    case VT_LEVEL20:
    case VT_FADER:
    case VT_SEND:
        return level_step(type, w, delta, mode);
    case VT_HPF_SHAPE:
        return filter_shape_step(FILTER_ROW_HPF, w, delta, mode);
    case VT_LPF_SHAPE:
        return filter_shape_step(FILTER_ROW_LPF, w, delta, mode);
    case VT_FX_PARAM1:
        return fx_param_step(w, delta, fx_param1_max(fx_type));
    case VT_FX_PARAM2:
        return fx_param_step(w, delta, fx_param2_max(fx_type));
    default:
        return generic_step(type, w, delta);
    }
}

uint16_t param_step(ParamId id, int32_t delta, int mode) {
    if (id >= PARAM_COUNT) return 0;
    const uint16_t w = param_get(id);
    const int type = param_type(id);
    // Stays 0 for a parameter outside an effect strip. That gives an empty range, and
    // fx_param_step then returns 0.
    int fx_type = 0;
    if ((type == VT_FX_PARAM1 || type == VT_FX_PARAM2) && param_strip_group(id) == STRIP_GROUP_EFFECT &&
        param_strip_index(id) < EFFECT_COUNT)
        fx_type = param_get(param_strip_word(STRIP_GROUP_EFFECT, param_strip_index(id), FX_TYPE));
    const uint16_t nw = value_step_word(type, w, delta, mode, fx_type);
    if (nw != w) g_store(id, nw);
    return nw;
}

void value_set_store_fn(value_store_fn fn) {
    // param_step calls g_store without a null test, so a null pointer must not be kept here.
    g_store = fn ? fn : store_plain;
}

value_store_fn value_get_store_fn() {
    return g_store;
}
