#pragma once
#include <cstddef>

// Reader of key=value text: one pair per line (lines end with '\n', a '\r' before it is dropped).
// Leading blanks are skipped; the key runs from the first non-blank character to the next '='
// after it, without trailing blanks; the value follows that '=' and its leading blanks, to the
// end of the line, without trailing blanks. Lines without such an '=' are skipped, and so are
// pairs whose key or value does not fit the caller's buffer with its NUL. An empty value is a
// valid pair. The reader never reads outside [text, text + length).

struct kv_reader {
    const char *text;
    size_t length;
    size_t pos;
};

kv_reader kv_open(const char *text, size_t length);
// The next pair, or false at the end of the text.
bool kv_next(kv_reader *r, char *key, size_t key_size, char *value, size_t value_size);
// The value of the first pair with this key, searching from the start of the text; the reader's
// position is kept. When there is none the value is set to the empty text and it returns false.
bool kv_find(kv_reader *r, const char *key, char *value, size_t value_size);
void kv_close(kv_reader *r);
