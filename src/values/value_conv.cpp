/*
 * Translates a parameter's 16-bit word into its engineering value and back, with an encoding for
 * each kind of value. value_from_word and value_to_word are two halves of one contract, so a
 * changed encoding has to change in both. Conversions from double to integer pass through
 * saturate, which keeps odd input defined. param_value and param_scaled apply the same conversions
 * to a parameter's current word.
 */
#include "values/value_conv.h"

#include <cmath>

#include "values/value_type.h"

namespace {

// Keeps every double-to-int conversion defined, whatever the input.
int32_t saturate(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 2147483647.0) return INT32_MAX;
    if (x <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(x);
}

bool is_freq(int type) {
    return type == VT_HPF_FREQ || type == VT_LPF_FREQ || type == VT_EQ_FREQ;
}
bool is_level(int type) {
    return type == VT_LEVEL20 || type == VT_FADER || type == VT_SEND;
}

int64_t clamp64(int64_t x, int64_t lo, int64_t hi) {
    return x < lo ? lo : (x > hi ? hi : x);
}

} // namespace

int32_t value_round(double x) {
    return saturate(std::round(x));
}
int32_t value_truncate(double x) {
    return saturate(std::trunc(x));
}

double value_from_word(int type, uint16_t w) {
    switch (type) {
    case VT_PAN: {
        double v = static_cast<double>(w) - 100.0;
        // Nudged away from zero so that a later truncation cannot lose a step: word 130 gives
        // 30.001, which truncates to 30.
        if (w > 100) v += 0.001;
        if (w < 100) v -= 0.001;
        return v;
    }
    case VT_GATE_THRESHOLD:
        return -static_cast<double>(w);
    case VT_THRESHOLD:
        // The top bit is a minus sign over a magnitude in tenths, not two's complement: 0x80CD is
        // -20.5.
        if (w & 0x8000) return -static_cast<double>(w & 0x7FFF) / 10.0;
        return static_cast<double>(w) / 10.0;
    case VT_ATTACK:
    case VT_RELEASE:
    case VT_DELAY:
        return static_cast<double>(static_cast<float>(w) / 10.0f);
    case VT_RATIO:
        return static_cast<double>(w) / 10.0;
    case VT_LEVEL20:
    case VT_FADER:
    case VT_SEND:
        return (static_cast<double>(w & LEVEL_CODE_MASK) - LEVEL_CODE_0DB) / 10.0;
    case VT_HPF_FREQ:
    case VT_LPF_FREQ:
    case VT_EQ_FREQ:
        // The top bit marks tenths of a hertz: 0x80C4 is 196 tenths, 19.6 Hz. Without it the word
        // is whole hertz.
        if (w & 0x8000) return static_cast<double>(w & 0x7FFF) / 10.0;
        return static_cast<double>(w);
    case VT_EQ_GAIN:
        return static_cast<double>((static_cast<float>(w) - 500.0f) / 10.0f);
    case VT_EQ_Q:
        return static_cast<double>(w) / 100.0;
    default:
        return static_cast<double>(w);
    }
}

int32_t value_to_word(int type, double v) {
    if (is_freq(type)) {
        if (std::isnan(v) || v < 0) return 0;
        // Below 100 Hz the word keeps one decimal: 19.6 becomes 196 | 0x8000 = 0x80C4, while 100
        // is stored as plain 100.
        int64_t r = v < 100.0 ? (static_cast<int64_t>(value_round(10.0 * v)) | 0x8000) : value_round(v);
        return static_cast<int32_t>(r > 0xFFFF ? 0xFFFF : r);
    }
    if (is_level(type)) return saturate(static_cast<double>(value_round(10.0 * v)) + LEVEL_CODE_0DB);
    switch (type) {
    case VT_PAN:
        if (v > 0) return saturate(static_cast<double>(value_truncate(v + 0.001)) + 100.0);
        if (v < 0) return saturate(static_cast<double>(value_truncate(v - 0.001)) + 100.0);
        return 100;
    case VT_GATE_THRESHOLD:
        return saturate(-static_cast<double>(value_round(v)));
    case VT_THRESHOLD: {
        int64_t r = value_round(10.0 * v);
        if (r >= 0) return static_cast<int32_t>(r);
        // r is 64 bits wide, so negating the lowest saturated value does not overflow.
        return saturate(static_cast<double>(0x8000 | -r));
    }
    case VT_ATTACK:
    case VT_RATIO:
    case VT_RELEASE:
    case VT_DELAY:
        return value_round(10.0 * v);
    case VT_EQ_GAIN:
        // Held to 0..0xFFFF here, because a gain below -50 dB would otherwise go negative and wrap
        // in the word.
        return static_cast<int32_t>(clamp64(static_cast<int64_t>(value_round(10.0 * v)) + 500, 0, 0xFFFF));
    case VT_EQ_Q:
        return value_round(100.0 * v);
    default:
        return value_truncate(v);
    }
}

int32_t value_to_scaled(int type, double v) {
    return value_round(value_type_get(type).scale * v);
}

double value_from_scaled(int type, int32_t n) {
    return static_cast<double>(n) / value_type_get(type).scale;
}

double param_value(ParamId id) {
    return value_from_word(param_type(id), param_get(id));
}

int32_t param_scaled(ParamId id) {
    return value_to_scaled(param_type(id), param_value(id));
}
