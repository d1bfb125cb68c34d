#pragma once
#include <cstdint>

#include "model/param.h"
#include "values/value_str.h"

// The text form of parameter words: values with their units, frequencies, filter shapes, effect names
// and effect parameter texts. Translated texts pass through lang_lookup at each call.

value_str value_text(int type, uint16_t w);
// Without the record's unit; suffixes that are part of a form (Hz, the EQ gain's dB, "1 : ") stay.
value_str value_text_bare(int type, uint16_t w);
// Effect parameters are printed by the effect type of their own effect unit.
value_str param_value_text(ParamId id);
value_str param_value_text_bare(ParamId id);

value_str freq_text(uint16_t w);

// Family name (translated; the English names contain a line break) and slope text; both empty for a word
// that is no shape code. The pointers are to static texts.
struct filter_shape_texts {
    const char *family;
    const char *slope;
};
filter_shape_texts filter_shape_text(uint16_t w);

// Effect types 1..32. Names are static translated texts: empty type names, and "未定义" translated as
// parameter names, outside 1..32. Parameter texts are empty outside 1..32.
const char *fx_type_name(int fx_type);
const char *fx_param1_name(int fx_type);
const char *fx_param2_name(int fx_type);
value_str fx_param1_text(int fx_type, uint16_t w);
value_str fx_param2_text(int fx_type, uint16_t w);
