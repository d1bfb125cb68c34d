#pragma once
#include <cstddef>
#include <cstdint>

// A short UTF-8 text returned by value: the formatters build their result here instead of on the heap
// or in a shared static buffer, so a caller may keep several at once and no call allocates.

constexpr size_t VALUE_TEXT_MAX = 23; // bytes, without the terminating zero

struct value_str {
    char text[VALUE_TEXT_MAX + 1] = {};
    const char *c_str() const { return text; }
};

// Appends pieces to a value_str. A piece that does not fit is cut at a UTF-8 character boundary and
// nothing more is appended after it, so the text never ends in half a character.
class value_str_builder {
public:
    explicit value_str_builder(value_str &out) : out_(out) { out_.text[0] = '\0'; }

    value_str_builder &str(const char *s);
    value_str_builder &integer(int64_t n);
    // Like printf "%.Nf" and "%.Ng", but independent of the process locale (the interface's toolkit may
    // set a locale whose decimal separator is a comma).
    value_str_builder &fixed(double v, int decimals);
    value_str_builder &general(double v, int precision);
    // Fills a (translated) format whose only conversions are %d and %%; any other '%' is copied as is,
    // so a translation table can never make this read arguments that were not passed.
    value_str_builder &ints(const char *format, int a, int b = 0);

    size_t size() const { return len_; }

private:
    void raw(const char *s, size_t n);
    value_str &out_;
    size_t len_ = 0;
    bool full_ = false;
};
