// Typed text and parameter words from arbitrary bytes: the typed-entry parsers and the text forms.
//
// Input: byte 0 picks the value type (low 6 bits) and the step mode (top 2 bits), bytes 1-2 the current
// word (big-endian); the rest is the typed text. The text is parsed for that type and through a real
// parameter of the image; the current word and every 16-bit pair of the input are printed as values.
// Checks: texts stay within their 23 bytes and are valid UTF-8, the bare text is a prefix of the full
// one, and a clamped parse lands inside the record's limits.

#include "base/lang.h"
#include "values/names.h"
#include "values/param_parse.h"
#include "values/value_text.h"
#include "values/value_type.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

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

void check_text(const value_str &t) {
    check(std::strlen(t.c_str()) <= VALUE_TEXT_MAX, "text longer than 23 bytes");
    check(valid_utf8(t.c_str()), "text is not UTF-8");
}

void check_value_text(int type, uint16_t w) {
    value_str full = value_text(type, w);
    value_str bare = value_text_bare(type, w);
    check_text(full);
    check_text(bare);
    check(std::strncmp(full.c_str(), bare.c_str(), std::strlen(bare.c_str())) == 0, "bare text is no prefix");
    check_text(fx_param1_text(w & 0x3F, w));
    check_text(fx_param2_text(w & 0x3F, w));
    check_text(channel_name(w >> 8, w & 0xFF));
}

// Types whose parser always clamps into the record (their parser also accepts every plain integer).
bool clamped(int type) {
    return type == VT_GAIN || type == VT_EQ_Q || type == VT_RATIO || type == VT_EQ_GAIN || type == VT_PAN;
}

void check_parse(int type, uint16_t current, const char *text, int mode) {
    const uint16_t w = value_parse_word(type, current, text, mode);
    if (clamped(type) && w != current) {
        const value_type_info &r = value_type_get(type);
        int32_t scaled = type == VT_PAN ? w - 100 : (type == VT_EQ_GAIN ? w - 500 : w);
        check(scaled >= r.min && scaled <= r.max, "clamped parse outside the limits");
    }
    check_value_text(type, w);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool ready = [] {
        lang_init(lang_table);
        lang_select("en");
        return true;
    }();
    (void)ready;
    if (size < 3) return 0;
    const int type = data[0] & 0x3F;
    const int mode = data[0] >> 6;
    const uint16_t current = static_cast<uint16_t>(data[1] << 8 | data[2]);
    const std::string text(reinterpret_cast<const char *>(data + 3), size - 3);

    check_parse(type, current, text.c_str(), mode);
    // The same text through a real parameter of each kind.
    const ParamId id = static_cast<ParamId>(current % PARAM_COUNT);
    check_value_text(param_type(id), param_parse_text(text.c_str(), id, mode));
    check_text(param_value_text(id));
    check_text(param_value_text_bare(id));

    float v = 0;
    (void)text_is_integer(text.c_str());
    (void)parse_number(text.c_str(), &v);
    (void)parse_pan(text.c_str(), &v);
    (void)parse_db(text.c_str(), &v);
    (void)parse_ms(text.c_str(), &v);
    (void)parse_ratio(text.c_str(), &v);
    (void)parse_freq(text.c_str(), &v);
    (void)ipv4_text_valid(text.c_str());

    check_value_text(type, current);
    for (size_t i = 3; i + 1 < size && i < 64; i += 2)
        check_value_text(type, static_cast<uint16_t>(data[i] << 8 | data[i + 1]));
    return 0;
}
