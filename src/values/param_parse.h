#pragma once
#include <cstdint>

#include "model/param.h"

// Typed entry: turning what the user typed for a parameter into a new parameter word.
//
// Each parser matches its patterns against the whole text and delivers the number as a single-precision
// value. Texts are NUL-terminated; a null text counts as empty. Blanks around the text are ignored (every
// pattern allows them), and a text that is still longer than PARSE_TEXT_MAX bytes is rejected by every
// parser: no typed value is that long, and the matcher's recursion grows with the text.

constexpr unsigned PARSE_TEXT_MAX = 128;

bool text_is_integer(const char *text);
bool parse_number(const char *text, float *out);
bool parse_pan(const char *text, float *out);
bool parse_db(const char *text, float *out);
bool parse_ms(const char *text, float *out);
bool parse_ratio(const char *text, float *out);
bool parse_freq(const char *text, float *out);

// The parameter's new word for the typed text; the current word when the text is rejected (a plain
// integer is still taken as the raw word, see value_parse_word). The caller stores it.
uint16_t param_parse_text(const char *text, ParamId id, int mode);
// The same for a value type and a current word, without reading the parameter image.
uint16_t value_parse_word(int type, uint16_t current, const char *text, int mode);

// Dotted-decimal IPv4 address: four groups of digits, each 0..255, single dots, at most 15 characters.
bool ipv4_text_valid(const char *text);
