/*
 * Turns typed text into a parameter word. A parser trims the text to a span, matches all of it
 * against its patterns and converts the captured digits; it writes its output only on success.
 * value_parse_word picks the parser by value type, clamps the number in scaled units and encodes
 * it as the word, falling back to a raw integer and then to the current word. ipv4_text_valid
 * stands apart and scans its text by hand.
 */
#include "values/param_parse.h"

#include <charconv>
#include <cmath>
#include <limits>

// GCC 12 with the sanitizers reports libstdc++'s own regex state as maybe-uninitialized (a known false
// positive inside std::function); it is silenced for this file only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

#include "values/value_conv.h"
#include "values/value_type.h"

namespace {

// A piece of the caller's text, from b up to but not including e. It is not NUL-terminated, so
// readers must stop at e.
struct span {
    const char *b;
    const char *e;
    size_t size() const { return static_cast<size_t>(e - b); }
};

// The characters that \s matches in the matcher's default ("C") locale.
bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Every pattern starts with ^\s* and ends with \s*$, so matching the text without its outer blanks gives
// the same answers and captures while keeping the matched text short.
bool trimmed(const char *text, span *out) {
    // Outer blanks do not count towards the length limit, while inner ones stay: "  -3 dB "
    // becomes "-3 dB". The false result for a long text has to be checked before matching.
    if (!text) text = "";
    const char *b = text;
    while (is_space(*b))
        ++b;
    const char *e = b;
    const char *last = b; // one past the last non-blank
    while (*e) {
        if (!is_space(*e)) last = e + 1;
        ++e;
    }
    *out = {b, last};
    return out->size() <= PARSE_TEXT_MAX;
}

// Compiled once, on first use.
const std::regex &re_integer() {
    static const std::regex r(R"(^\s*[+-]?\d+\s*$)");
    return r;
}
const std::regex &re_number() {
    static const std::regex r(R"(^\s*([-+]?[0-9]+\.?[0-9]*)\s*$)");
    return r;
}
const std::regex &re_db() {
    static const std::regex r(R"(^\s*([-+]?[0-9]+\.?[0-9]*)\s*[dD][bB]\s*$)");
    return r;
}
const std::regex &re_ms() {
    static const std::regex r(R"(^\s*([-+]?[0-9]+\.?[0-9]*)\s*[mM][sS]\s*$)");
    return r;
}
const std::regex &re_ratio() {
    static const std::regex r(R"(^\s*1\s*:\s*([0-9]+\.?[0-9]*)\s*$)");
    return r;
}
const std::regex &re_off() {
    static const std::regex r(R"(^\s*[oO][fF][fF]\s*$)");
    return r;
}
const std::regex &re_hz() {
    // Unlike dB and ms, no blank may stand between number and unit: "100Hz" matches, "100 Hz" does
    // not.
    static const std::regex r(R"(^\s*([0-9]+\.?[0-9]*)[hH][zZ]\s*$)");
    return r;
}
const std::regex &re_k() {
    // Only a lower-case k is accepted, here and in re_khz.
    static const std::regex r(R"(^\s*([0-9]+\.?[0-9]*)k\s*$)");
    return r;
}
const std::regex &re_khz() {
    static const std::regex r(R"(^\s*([0-9]+\.?[0-9]*)k[hH][zZ]\s*$)");
    return r;
}
const std::regex &re_lr() {
    static const std::regex r(R"(^\s*[lL]+\s*=\s*[rR]+\s*$)");
    return r;
}
const std::regex &re_pan_side() {
    static const std::regex r(R"(^\s*([lLrR]+)\s*(\d+)\s*%?\s*$)");
    return r;
}

// Captures put into m point into the text itself, so they hold only as long as that text does.
bool matches(const std::regex &re, const span &s, std::cmatch *m = nullptr) {
    std::cmatch local;
    return std::regex_match(s.b, s.e, m ? *m : local, re);
}

// Decimal text (optional sign, digits, optional point and digits) to single precision, as strtof would
// give it: too large becomes infinity, too small becomes zero.
float decimal_to_float(const char *b, const char *e) {
    // The sign is taken off by hand because from_chars refuses a leading plus.
    bool negative = false;
    if (b < e && (*b == '+' || *b == '-')) {
        negative = *b == '-';
        ++b;
    }
    float v = 0.0f;
    auto r = std::from_chars(b, e, v, std::chars_format::fixed);
    // from_chars reports too large and too small with the same error and leaves v alone. A nonzero
    // digit before the point means too large; otherwise the number was a tiny fraction.
    if (r.ec == std::errc::result_out_of_range) {
        bool nonzero_int = false;
        for (const char *p = b; p < e && *p != '.'; ++p)
            nonzero_int |= (*p >= '1' && *p <= '9');
        v = nonzero_int ? std::numeric_limits<float>::infinity() : 0.0f;
    } else if (r.ec != std::errc()) {
        v = 0.0f;
    }
    return negative ? -v : v;
}

bool capture_number(const std::regex &re, const span &s, float *out) {
    std::cmatch m;
    if (!matches(re, s, &m)) return false;
    *out = decimal_to_float(m[1].first, m[1].second);
    return true;
}

bool number_then(const std::regex &unit_re, const char *text, float *out) {
    span s;
    if (!trimmed(text, &s)) return false;
    // The bare number is tried first, so the unit can be left out: "-3" and "-3 dB" give the same
    // value.
    return capture_number(re_number(), s, out) || capture_number(unit_re, s, out);
}

// The low 16 bits of a decimal integer of any length ("-1" is 0xFFFF).
uint16_t integer_low16(const span &s) {
    // Expects text that re_integer has matched, so there is at least one digit and the first
    // character can be read.
    const char *p = s.b;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    uint32_t v = 0;
    for (; p < s.e; ++p) {
        // Cutting to 16 bits at each digit keeps v from overflowing however long the text is:
        // "70000" ends as 70000 - 65536 = 4464.
        if (*p >= '0' && *p <= '9') v = (v * 10 + static_cast<uint32_t>(*p - '0')) & 0xFFFF;
    }
    return static_cast<uint16_t>(negative ? (0x10000 - v) & 0xFFFF : v);
}

int32_t clamp_scaled(int type, float number) {
    const value_type_info &r = value_type_get(type);
    // Rounding saturates, so a number that became infinite still lands on the type's limit.
    int32_t s = value_round(static_cast<double>(r.scale) * static_cast<double>(number));
    return s < r.min ? r.min : (s > r.max ? r.max : s);
}

uint16_t word_of(int32_t x) {
    return static_cast<uint16_t>(x);
}

} // namespace

bool text_is_integer(const char *text) {
    span s;
    return trimmed(text, &s) && matches(re_integer(), s);
}

bool parse_number(const char *text, float *out) {
    span s;
    return trimmed(text, &s) && capture_number(re_number(), s, out);
}

bool parse_db(const char *text, float *out) {
    return number_then(re_db(), text, out);
}
bool parse_ms(const char *text, float *out) {
    return number_then(re_ms(), text, out);
}
bool parse_ratio(const char *text, float *out) {
    return number_then(re_ratio(), text, out);
}

bool parse_freq(const char *text, float *out) {
    span s;
    if (!trimmed(text, &s)) return false;
    if (capture_number(re_number(), s, out)) return true;
    if (matches(re_off(), s)) {
        *out = 0.0f;
        return true;
    }
    if (capture_number(re_hz(), s, out)) return true;
    // Kilohertz become hertz: "1.5k" and "1.5kHz" both give 1500.
    if (capture_number(re_k(), s, out) || capture_number(re_khz(), s, out)) {
        *out *= 1000.0f;
        return true;
    }
    return false;
}

bool parse_pan(const char *text, float *out) {
    span s;
    if (!trimmed(text, &s)) return false;
    // A signed integer is the position itself, negative meaning left. "L=R" is the centre, and a
    // side with a number sets the sign: "L30" gives -30. Fractions are refused in all forms.
    if (matches(re_integer(), s)) {
        *out = decimal_to_float(s.b, s.e);
        return true;
    }
    if (matches(re_lr(), s)) {
        *out = 0.0f;
        return true;
    }
    std::cmatch m;
    if (!matches(re_pan_side(), s, &m)) return false;
    float n = decimal_to_float(m[2].first, m[2].second);
    // Letters may repeat, and the first one decides the side.
    const char side = *m[1].first;
    *out = (side == 'L' || side == 'l') ? -n : n;
    return true;
}

uint16_t value_parse_word(int type, uint16_t current, const char *text, int mode) {
    float n = 0.0f;
    const double scale = value_type_get(type).scale;
    switch (type) {
    case VT_PAN:
        // The word holds the position shifted by 100, so that left positions fit an unsigned word;
        // value_from_word takes the 100 off again.
        if (parse_pan(text, &n)) return word_of(clamp_scaled(type, n) + 100);
        break;
    case VT_GAIN:
    case VT_EQ_Q:
        if (parse_number(text, &n)) return word_of(clamp_scaled(type, n));
        break;
    case VT_GATE_THRESHOLD:
    case VT_THRESHOLD:
        // Clamping works in scaled units, so the result is divided back to the real value before
        // value_to_word encodes it.
        if (parse_db(text, &n)) return word_of(value_to_word(type, clamp_scaled(type, n) / scale));
        break;
    case VT_ATTACK:
    case VT_RELEASE:
    case VT_DELAY:
        if (parse_ms(text, &n)) return word_of(value_to_word(type, clamp_scaled(type, n) / scale));
        break;
    case VT_RATIO:
        if (parse_ratio(text, &n)) return word_of(clamp_scaled(type, n));
        break;
    case VT_LEVEL20:
    case VT_FADER:
    case VT_SEND:
        // Decibels are accepted in mode 0 only; in other modes the text goes to the raw integer
        // step below.
        if (mode == 0 && parse_db(text, &n)) {
            int32_t level = value_to_word(type, clamp_scaled(type, n) / 10.0) & LEVEL_CODE_MASK;
            // Only the level bits come from the text; the flag bits of the current word are
            // carried over.
            return word_of(level | (current & LEVEL_FLAG_MASK));
        }
        break;
    case VT_HPF_FREQ:
    case VT_LPF_FREQ:
    case VT_EQ_FREQ:
        if (parse_freq(text, &n)) return word_of(value_to_word(type, clamp_scaled(type, n) / 10.0));
        break;
    case VT_EQ_GAIN:
        if (parse_db(text, &n)) return word_of(clamp_scaled(type, n) + 500);
        break;
    default:
        break;
    }
    span s;
    // Types with a parser have already taken a plain integer as a value, so this serves types
    // without a case and levels in a mode other than 0.
    if (trimmed(text, &s) && matches(re_integer(), s)) return integer_low16(s);
    return current;
}

uint16_t param_parse_text(const char *text, ParamId id, int mode) {
    return value_parse_word(param_type(id), param_get(id), text, mode);
}

bool ipv4_text_valid(const char *text) {
    if (!text) return false;
    int groups = 0, digits = 0, value = 0;
    size_t len = 0;
    for (const char *p = text;; ++p, ++len) {
        if (len > 15) return false;
        const char c = *p;
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            // Checked at each digit, so value stays small and cannot overflow in a long run of
            // digits.
            if (value > 255) return false;
            ++digits;
        } else if (c == '.' || c == '\0') {
            // Catches an empty group, as in "1..2.3" or after a closing dot.
            if (digits == 0) return false;
            ++groups;
            if (c == '\0') return groups == 4;
            if (groups == 4) return false;
            digits = 0;
            value = 0;
        } else {
            return false;
        }
    }
}
