/*
 * Packs code points into UTF-8 and unpacks them by bit shifts, and builds the UTF-16LE conversion
 * on top. That conversion forms one code point at a time and hands it to utf8_append, which
 * encodes into a scratch buffer and copies only what fits.
 */
#include "platform/utf8.h"

#include "platform/byte_order.h"

namespace {

constexpr uint32_t REPLACEMENT = 0xFFFD;

bool is_high_surrogate(uint32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}

bool is_low_surrogate(uint32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

size_t utf8_decode(const char *s, size_t n, uint32_t *cp) {
    if (n == 0) return 0;
    const auto lead = static_cast<unsigned char>(s[0]);
    if (lead < 0x80) {
        *cp = lead;
        return 1;
    }
    size_t len;
    // min is the smallest value that needs the length, which catches overlong forms after the
    // loop: C0 80 gives v = 0, below 0x80.
    uint32_t v, min;
    if ((lead & 0xE0) == 0xC0) {
        len = 2, v = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        len = 3, v = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        len = 4, v = lead & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // Tested before the loop, which would otherwise read past the n bytes.
    if (n < len) return 0;
    for (size_t i = 1; i < len; ++i) {
        if (!utf8_is_continuation(s[i])) return 0;
        v = (v << 6) | (static_cast<unsigned char>(s[i]) & 0x3F);
    }
    if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
    *cp = v;
    return len;
}

size_t utf8_encode(uint32_t cp, char *out) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    // U+1F600 becomes F0 9F 98 80.
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

bool utf8_append(char *out, size_t cap, size_t *len, uint32_t cp) {
    char seq[4];
    const size_t k = utf8_encode(cp, seq);
    // The extra byte is for the NUL: into an empty text with cap 4, three bytes fit and four do
    // not.
    if (*len + k + 1 > cap) return false;
    std::memcpy(out + *len, seq, k);
    *len += k;
    out[*len] = '\0';
    return true;
}

size_t utf16le_to_utf8(const uint8_t *bytes, size_t n, char *out, size_t out_size, bool *complete) {
    size_t len = 0;
    out[0] = '\0';
    const size_t count = bytes ? n / 2 : 0;
    bool fit = true;
    for (size_t i = 0; i < count && fit; ++i) {
        uint32_t cp = le16_get(bytes + 2 * i);
        if (cp == 0) break;
        if (is_high_surrogate(cp) && i + 1 < count && is_low_surrogate(le16_get(bytes + 2 * i + 2))) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the increment below then
            // skips the low unit.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (le16_get(bytes + 2 * i + 2) - 0xDC00);
            ++i;
        } else if (is_high_surrogate(cp) || is_low_surrogate(cp)) {
            cp = REPLACEMENT; // a lone surrogate cannot be written as UTF-8
        }
        fit = utf8_append(out, out_size, &len, cp);
    }
    if (complete) *complete = fit;
    return len;
}
