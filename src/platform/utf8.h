#pragma once
// Cutting UTF-8 text to a byte limit without splitting a character: a partial character would show
// as a replacement mark (or be refused by the mixer), so a cut moves back to the character's start.
#include <cstddef>
#include <cstring>

// The length of text (len bytes) cut to at most max bytes. At most three continuation bytes belong
// to one character, so malformed text is still cut close to the limit.
inline size_t utf8_cut_len(const char *text, size_t len, size_t max) {
    if (len <= max) return len;
    size_t n = max;
    for (int back = 0; back < 3 && n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80; ++back)
        --n;
    return n;
}

// Copies text (len bytes; null: empty) into dst, which holds size bytes (size >= 1), cut as above
// and ended with a NUL. Returns the bytes copied.
inline size_t utf8_copy_cut(char *dst, size_t size, const char *text, size_t len) {
    if (!dst || size == 0) return 0;
    const size_t n = text ? utf8_cut_len(text, len, size - 1) : 0;
    if (n) std::memmove(dst, text, n);
    dst[n] = '\0';
    return n;
}
