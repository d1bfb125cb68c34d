/*
 * Walks key=value text in place: next_pair steps line by line and split_line yields spans that
 * point into the caller's text, so bytes are copied only after a pair is known to fit. kv_next
 * moves the reader's own position, kv_find scans from a local one. The reader borrows the text,
 * which must outlive it.
 */
#include "model/kv.h"

#include <cstring>

namespace {

struct span {
    const char *p;
    size_t n;
};

// Splits one line [begin, end) into key and value; false when the line holds no pair.
bool split_line(const char *begin, const char *end, span *key, span *value) {
    if (end > begin && end[-1] == '\r') end--;
    const char *k = begin;
    while (k < end && *k == ' ')
        k++;
    if (k == end) return false;
    // The search starts one past the key's first character, so "=a=b" gives key "=a" and value
    // "b", while "=x" holds no pair.
    const char *eq = k + 1;
    while (eq < end && *eq != '=')
        eq++;
    if (eq >= end) return false;
    const char *key_end = eq;
    while (key_end > k && key_end[-1] == ' ')
        key_end--;
    const char *v = eq + 1;
    while (v < end && *v == ' ')
        v++;
    const char *value_end = end;
    while (value_end > v && value_end[-1] == ' ')
        value_end--;
    *key = {k, static_cast<size_t>(key_end - k)};
    *value = {v, static_cast<size_t>(value_end - v)};
    return true;
}

// The next pair from pos on; advances pos past its line.
bool next_pair(const char *text, size_t length, size_t *pos, span *key, span *value) {
    while (*pos < length) {
        const char *begin = text + *pos;
        const char *nl = static_cast<const char *>(std::memchr(begin, '\n', length - *pos));
        const char *end = nl ? nl : text + length;
        *pos = nl ? static_cast<size_t>(nl - text) + 1 : length;
        if (split_line(begin, end, key, value)) return true;
    }
    return false;
}

void copy_out(char *dst, span s) {
    std::memcpy(dst, s.p, s.n);
    dst[s.n] = '\0';
}

} // namespace

kv_reader kv_open(const char *text, size_t length) {
    return {text, text ? length : 0, 0};
}

bool kv_next(kv_reader *r, char *key, size_t key_size, char *value, size_t value_size) {
    if (!r || !r->text) return false;
    span k, v;
    while (next_pair(r->text, r->length, &r->pos, &k, &v)) {
        // The +1 is the NUL. next_pair has already moved past this line, so a skipped pair is not
        // met again.
        if (k.n + 1 > key_size || v.n + 1 > value_size) continue;
        copy_out(key, k);
        copy_out(value, v);
        return true;
    }
    return false;
}

bool kv_find(kv_reader *r, const char *key, char *value, size_t value_size) {
    if (value && value_size) value[0] = '\0';
    if (!r || !r->text || !key || !value || value_size == 0) return false;
    size_t key_len = std::strlen(key);
    size_t pos = 0;
    span k, v;
    while (next_pair(r->text, r->length, &pos, &k, &v)) {
        // Comparing lengths first keeps "vol" from matching "volume".
        if (k.n != key_len || std::memcmp(k.p, key, key_len) != 0) continue;
        // An oversized value does not end the search; a later line with the same key can still
        // answer.
        if (v.n + 1 > value_size) continue;
        copy_out(value, v);
        return true;
    }
    return false;
}

void kv_close(kv_reader *r) {
    if (r) *r = {nullptr, 0, 0};
}
