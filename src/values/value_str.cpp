/*
 * Builds short texts in a fixed buffer. Every append ends in raw, which tracks the length, cuts at
 * the limit and restores the terminating zero; the number functions first format into a local
 * buffer and hand over the finished digits.
 */
#include "values/value_str.h"

#include "platform/utf8.h"

#include <charconv>
#include <cmath>
#include <cstring>

void value_str_builder::raw(const char *s, size_t n) {
    if (full_) return;
    size_t room = VALUE_TEXT_MAX - len_;
    if (n > room) {
        // full_ is set even when nothing fits: with 2 bytes of room, a 3-byte character is dropped
        // whole and later pieces are ignored, so no gap appears in the middle of the text.
        n = utf8_cut_len(s, n, room);
        full_ = true;
    }
    std::memcpy(out_.text + len_, s, n);
    len_ += n;
    out_.text[len_] = '\0';
}

value_str_builder &value_str_builder::str(const char *s) {
    if (s) raw(s, std::strlen(s));
    return *this;
}

value_str_builder &value_str_builder::integer(int64_t n) {
    // The longest int64_t takes 20 characters with its sign. to_chars writes no terminating zero,
    // so the length comes from r.ptr.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, n);
    raw(buf, static_cast<size_t>(r.ptr - buf));
    return *this;
}

value_str_builder &value_str_builder::fixed(double v, int decimals) {
    char buf[64];
    // The magnitude limit keeps the integer part short enough for buf. If a large decimals still
    // overfills it, to_chars reports an error and nothing is appended.
    if (!std::isfinite(v) || std::fabs(v) >= 1e15) {
        // Never produced by a parameter word; kept short and defined.
        return str(std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf"));
    }
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec == std::errc()) raw(buf, static_cast<size_t>(r.ptr - buf));
    return *this;
}

value_str_builder &value_str_builder::general(double v, int precision) {
    char buf[64];
    if (!std::isfinite(v)) return str(std::isnan(v) ? "nan" : (v < 0 ? "-inf" : "inf"));
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, precision);
    if (r.ec == std::errc()) raw(buf, static_cast<size_t>(r.ptr - buf));
    return *this;
}

value_str_builder &value_str_builder::ints(const char *format, int a, int b) {
    if (!format) return *this;
    int next = 0;
    const char *run = format;
    const char *p = format;
    while (*p) {
        // p[1] may be the terminating zero, so a lone '%' at the end counts as ordinary text. run
        // marks the start of text not yet copied. "%d/%d%%" with 3 and 4 gives "3/4%".
        if (p[0] == '%' && (p[1] == 'd' || p[1] == '%')) {
            raw(run, static_cast<size_t>(p - run));
            if (p[1] == '%') {
                raw("%", 1);
            } else {
                // The first %d prints a and each later one prints b.
                integer(next == 0 ? a : b);
                ++next;
            }
            p += 2;
            run = p;
        } else {
            ++p;
        }
    }
    raw(run, static_cast<size_t>(p - run));
    return *this;
}
