#pragma once
// Copying a text into a fixed field of a widget record.
#include "platform/utf8.h"

#include <cstddef>
#include <cstring>

// Copies at most max bytes of src (null: empty) into dst, which holds max + 1 bytes, and ends it
// with a NUL. A cut never leaves the first bytes of a UTF-8 character behind: a partial character
// would show as a replacement mark, so the cut moves back to the start of that character.
inline void text_cut_copy(char *dst, size_t max, const char *src) {
    utf8_copy_cut(dst, max + 1, src, src ? std::strlen(src) : 0);
}
