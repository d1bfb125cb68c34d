#pragma once
// Copying a text into a fixed field of a widget record.
#include <cstddef>
#include <cstring>

// Copies at most max bytes of src (null: empty) into dst, which holds max + 1 bytes, and ends it
// with a NUL. A cut never leaves the first bytes of a UTF-8 character behind: a partial character
// would show as a replacement mark, so the cut moves back to the start of that character.
inline void text_cut_copy(char *dst, size_t max, const char *src) {
    if (!dst) return;
    if (!src) src = "";
    size_t n = std::strlen(src);
    if (n > max) {
        n = max;
        // at most three continuation bytes belong to one character
        for (int back = 0; back < 3 && n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80; ++back)
            --n;
    }
    std::memmove(dst, src, n);
    dst[n] = '\0';
}
