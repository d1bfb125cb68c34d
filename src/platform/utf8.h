#pragma once
// UTF-8 text: one home for reading and writing characters, cutting text to a byte limit, and
// turning the UTF-16LE names that the media item stream and the FAT long names carry into UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstring>

// A byte that continues a character rather than starting one.
inline bool utf8_is_continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length of text (len bytes) cut to at most max bytes. A cut inside a character moves back
// to the character's start: a partial character would show as a replacement mark (or be refused
// by the mixer). At most three continuation bytes belong to one character, so malformed text is
// still cut close to the limit.
inline size_t utf8_cut_len(const char *text, size_t len, size_t max) {
    if (len <= max) return len;
    size_t n = max;
    for (int back = 0; back < 3 && n > 0 && utf8_is_continuation(text[n]); ++back)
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

// The character at the start of s (n bytes available): its length (1 to 4) with *cp set, or 0
// when the bytes do not start a well-formed character: a stray continuation byte or a lead byte
// 0xF8..0xFF, a sequence cut short by n or by a byte that is not a continuation (a NUL as well),
// an overlong form, a surrogate (U+D800..U+DFFF) or a value beyond U+10FFFF. *cp is left alone
// then; a caller decides what a malformed byte means (skip it, replace it, refuse the text).
size_t utf8_decode(const char *s, size_t n, uint32_t *cp);

// Writes cp (at most U+10FFFF) into out (room for 4 bytes) and returns the bytes written (1..4).
// Surrogates are not refused here: callers that may meet them replace them first.
size_t utf8_encode(uint32_t cp, char *out);

// Appends cp to out (cap bytes, the text *len bytes long) when it fits whole together with the
// NUL that then ends the text; *len grows. False, and nothing written, when it does not fit.
bool utf8_append(char *out, size_t cap, size_t *len, uint32_t cp);

// UTF-16LE text (the units in n bytes: an odd last byte is ignored; a 0 unit ends it early) as
// UTF-8 in out (out_size >= 1 bytes), ended with a NUL. A high surrogate followed by a low one
// makes one character; any other surrogate becomes U+FFFD. Stops before the first character that
// does not fit whole. Returns the UTF-8 length; *complete (when not null) tells whether the whole
// text fit. Null bytes read as empty text.
size_t utf16le_to_utf8(const uint8_t *bytes, size_t n, char *out, size_t out_size, bool *complete = nullptr);
