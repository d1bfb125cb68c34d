#pragma once
#include <cstdint>

#include "model/param.h"

// One notch of a knob, drag area, arrow button or control-surface encoder.

enum : int {
    STEP_PRIMARY = 0,   // the value (for a filter shape: the family)
    STEP_SECONDARY = 1, // bit 14 of a level word, or the slope of a filter shape
    STEP_ON_FLAG = 2,   // bit 15 of a level word
};

// Reads the parameter's word, computes the stepped word and, when it differs, stores it through the
// store function below. Returns the new word.
uint16_t param_step(ParamId id, int32_t delta, int mode);

// Computes the stepped word for a given current word without reading or storing anything; fx_type is
// the effect type of the parameter's effect unit (used by VT_FX_PARAM1/2 only).
uint16_t value_step_word(int type, uint16_t w, int32_t delta, int mode, int fx_type);

// Where param_step stores a changed word. The protocol engine installs its parameter-set path here at
// start-up (it stores the word, marks it for writing, updates linked words and tells the visible page).
// nullptr restores the default, a plain write into param_image.
using value_store_fn = void (*)(ParamId id, uint16_t value);
void value_set_store_fn(value_store_fn fn);
value_store_fn value_get_store_fn();
