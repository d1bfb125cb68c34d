#pragma once
#include <cstdint>

#include "model/param.h"

// Conversions between parameter words, engineering values (dB, Hz, ms, ratio, Q, pan position) and
// scaled integers. None of them clamps to the type's limits; callers that take outside input clamp in
// scaled units first.

double value_from_word(int type, uint16_t w);
// Integer whose low 16 bits are the word (for level words: the level bits only; the caller keeps the
// flags). Out-of-range or non-finite input gives a defined, saturated integer.
int32_t value_to_word(int type, double v);
int32_t value_to_scaled(int type, double v); // round(scale * v)
double value_from_scaled(int type, int32_t n);

double param_value(ParamId id);
int32_t param_scaled(ParamId id);

// The two rounding kinds used throughout: round to nearest with halves away from zero, and truncate
// toward zero. Both saturate at the int32 range; NaN gives 0.
int32_t value_round(double x);
int32_t value_truncate(double x);
