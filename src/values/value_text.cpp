/*
 * Turns parameter words into display text. Typed values go through text_of, which handles the
 * special forms itself and prints the rest from the type's record. Effect parameters have no fixed
 * form: param_text first finds the effect type of the unit they belong to, then the FX_TYPES row
 * decides how the word is printed. Texts are returned by value, while names are pointers that come
 * from tr at the time of the call.
 */
#include "values/value_text.h"

#include <cmath>

#include "base/lang.h"
#include "values/value_conv.h"
#include "values/value_type.h"

namespace {


// A failed lookup becomes an empty string, so callers can use the result without a null test.
const char *tr(const char *source) {
    const char *t = lang_lookup(source);
    return t ? t : "";
}

// How an effect parameter word is counted and printed: milliseconds, units of 5 ms, tenths of a
// second, hertz, a bare number or percent.
enum fx_form : uint8_t { FX_MS, FX_5MS, FX_S, FX_HZ, FX_N, FX_PCT };

// The three texts are untranslated source strings. They are the keys tr looks up, so changing one
// also breaks its link to the translation.
struct fx_type_rec {
    const char *name;
    const char *param1;
    fx_form form1;
    const char *param2;
    fx_form form2;
};

const char *const REVERB_PRE = "混响预延时";
const char *const REVERB_DURATION = "混响时间";
const char *const ECHO_DELAY = "回声延时";
const char *const ECHO_REPEAT = "回声次数";
const char *const REVERB_DELAY = "混响延时";
const char *const FREQ = "频率";
const char *const DEPTH = "深度";
const char *const MIX_RATIO = "混合比例";

// Row i describes effect type i + 1, in the same order as FX_PARAM1_MAX and FX_PARAM_DEFAULTS, so
// the three tables must change together. Names repeat (types 1 and 17 share one), so a name does
// not identify a type.
const fx_type_rec FX_TYPES[FX_TYPE_COUNT] = {
    {"大厅混响", REVERB_PRE, FX_MS, REVERB_DURATION, FX_S},
    {"房间混响", REVERB_PRE, FX_MS, REVERB_DURATION, FX_S},
    {"板式混响", REVERB_PRE, FX_MS, REVERB_DURATION, FX_S},
    {"人声混响1", REVERB_PRE, FX_MS, REVERB_DURATION, FX_S},
    {"人声混响2", REVERB_PRE, FX_MS, REVERB_DURATION, FX_S},
    {"人声回声1", ECHO_DELAY, FX_5MS, ECHO_REPEAT, FX_PCT},
    {"人声回声2", ECHO_DELAY, FX_5MS, ECHO_REPEAT, FX_PCT},
    {"延时1", ECHO_DELAY, FX_5MS, ECHO_REPEAT, FX_PCT},
    {"延时2", ECHO_DELAY, FX_5MS, ECHO_REPEAT, FX_PCT},
    {"调制延迟", ECHO_DELAY, FX_5MS, ECHO_REPEAT, FX_PCT},
    {"门限混响", REVERB_DELAY, FX_S, ECHO_DELAY, FX_PCT},
    {"音高变化", "斜率", FX_N, DEPTH, FX_PCT},
    {"合唱", FREQ, FX_HZ, DEPTH, FX_PCT},
    {"移相", FREQ, FX_HZ, DEPTH, FX_PCT},
    {"镶边", FREQ, FX_HZ, DEPTH, FX_PCT},
    {"颤音", FREQ, FX_HZ, DEPTH, FX_PCT},
    {"大厅混响", REVERB_PRE, FX_MS, REVERB_DURATION, FX_S},
    {"房间混响", REVERB_PRE, FX_MS, REVERB_DURATION, FX_S},
    {"板式混响", REVERB_PRE, FX_MS, REVERB_DURATION, FX_S},
    {"人声混响1", REVERB_PRE, FX_MS, REVERB_DURATION, FX_S},
    {"人声混响2", REVERB_PRE, FX_MS, REVERB_DURATION, FX_S},
    {"人声回声1", ECHO_DELAY, FX_5MS, ECHO_REPEAT, FX_PCT},
    {"人声回声2", ECHO_DELAY, FX_5MS, ECHO_REPEAT, FX_PCT},
    {"延时1", ECHO_DELAY, FX_5MS, ECHO_REPEAT, FX_PCT},
    {"延时2", ECHO_DELAY, FX_5MS, ECHO_REPEAT, FX_PCT},
    {"早期反射", REVERB_DELAY, FX_S, ECHO_REPEAT, FX_PCT},
    {"门限混响", REVERB_DELAY, FX_S, ECHO_REPEAT, FX_PCT},
    {"人声增强", FREQ, FX_HZ, MIX_RATIO, FX_PCT},
    {"镶边", FREQ, FX_HZ, MIX_RATIO, FX_PCT},
    {"交响乐", ECHO_DELAY, FX_5MS, ECHO_REPEAT, FX_PCT},
    {"失真", FREQ, FX_HZ, DEPTH, FX_PCT},
    {"节拍延时", ECHO_DELAY, FX_5MS, ECHO_REPEAT, FX_PCT},
};

// Both arrays are indexed by what filter_shape_decode returns, so their order must match the
// family and slope dimensions of FILTER_SHAPE_CODES. Family names are translated; slope texts are
// shown as they stand.
const char *const FILTER_FAMILY_NAMES[FILTER_FAMILY_COUNT] = {"巴特沃斯", "贝塞尔", "林克-瑞尔"};
const char *const FILTER_SLOPE_TEXTS[FILTER_SLOPE_COUNT] = {"12dB", "18dB", "24dB", "30dB",
                                                            "36dB", "42dB", "48dB"};

// Effect types count from 1. Type 0, which unit_fx_type returns for a parameter outside an effect
// strip, gives nullptr here.
const fx_type_rec *fx_rec(int fx_type) {
    if (fx_type < 1 || fx_type > FX_TYPE_COUNT) return nullptr;
    return &FX_TYPES[fx_type - 1];
}

value_str fx_form_text(fx_form form, uint16_t w) {
    value_str out;
    value_str_builder b(out);
    switch (form) {
    case FX_MS:
        b.integer(w).str("ms");
        break;
    case FX_5MS:
        // A word of 68 prints as "340ms".
        b.integer(5 * static_cast<int64_t>(w)).str("ms");
        break;
    case FX_S:
        // The word holds tenths of a second and is split with integer arithmetic, so no rounding
        // can occur: 78 prints as "7.8s".
        b.integer(w / 10).str(".").integer(w % 10).str("s");
        break;
    case FX_HZ:
        b.integer(w).str("Hz");
        break;
    case FX_N:
        b.integer(w);
        break;
    case FX_PCT:
        b.integer(w).str("%");
        break;
    }
    return out;
}

// Cases that return choose their own form and ignore bare. Those that break continue to the record
// at the end, which supplies decimals and unit.
value_str text_of(int type, uint16_t w, bool bare) {
    value_str out;
    value_str_builder b(out);
    const double v = value_from_word(type, w);
    switch (type) {
    case VT_PAN: {
        // The sign is shown as a letter, so -30 prints as "L 30%". The negation is done in 64 bits
        // because the lowest int32_t has no positive counterpart.
        int32_t n = value_truncate(v);
        if (n == 0)
            b.str("L = R");
        else if (n > 0)
            b.str("R ").integer(n).str("%");
        else
            b.str("L ").integer(-static_cast<int64_t>(n)).str("%");
        return out;
    }
    case VT_RATIO:
        // Takes tenths straight from the word: 35 prints as "1 : 3.5".
        b.str("1 : ").fixed(w / 10.0, 1);
        return out;
    case VT_LEVEL20:
    case VT_FADER:
    case VT_SEND:
        // Tests the code without its flags, so a level at code 0 shows as minus infinity whether
        // or not bit 14 or 15 is set.
        if ((w & LEVEL_CODE_MASK) == 0) {
            b.str("-∞");
            return out;
        }
        break;
    case VT_HPF_SHAPE:
    case VT_LPF_SHAPE:
        b.str(filter_shape_text(w).family);
        return out;
    case VT_HPF_FREQ:
    case VT_LPF_FREQ:
    case VT_EQ_FREQ:
        return freq_text(w);
    case VT_EQ_GAIN:
        // The word is offset by 500 and counts tenths: 500 is 0.0dB, 620 is 12.0dB and 380 is
        // -12.0dB.
        b.fixed(static_cast<double>((static_cast<float>(w) - 500.0f) / 10.0f), 1).str("dB");
        return out;
    case VT_FX_TYPE:
        b.str(fx_type_name(w));
        return out;
    case VT_PHASE:
        b.str(tr(w != 0 ? "正相" : "反相"));
        return out;
    case VT_FBC:
        if (w == 0)
            b.str(tr("关"));
        else
            b.integer(w);
        return out;
    default:
        break;
    }
    // An absent record resolves to VT_RAW, so an unknown type prints as a whole number without a
    // unit.
    const value_type_info &r = value_type_get(type);
    if (r.decimals == 2)
        b.fixed(v, 2);
    else if (r.decimals == 1)
        b.fixed(v, 1);
    else
        b.integer(value_round(v));
    if (!bare && r.unit) b.str(r.unit);
    return out;
}

int unit_fx_type(ParamId id) {
    if (param_strip_group(id) != STRIP_GROUP_EFFECT || param_strip_index(id) >= EFFECT_COUNT) return 0;
    return param_get(param_strip_word(STRIP_GROUP_EFFECT, param_strip_index(id), FX_TYPE));
}

value_str param_text(ParamId id, bool bare) {
    const int type = param_type(id);
    const uint16_t w = param_get(id);
    // These two types have no record of their own, so they must branch off before text_of. Their
    // suffix belongs to the form and stays even when bare is set.
    if (type == VT_FX_PARAM1) return fx_param1_text(unit_fx_type(id), w);
    if (type == VT_FX_PARAM2) return fx_param2_text(unit_fx_type(id), w);
    return text_of(type, w, bare);
}

} // namespace

value_str value_text(int type, uint16_t w) {
    return text_of(type, w, false);
}
value_str value_text_bare(int type, uint16_t w) {
    return text_of(type, w, true);
}
value_str param_value_text(ParamId id) {
    return param_text(id, false);
}
value_str param_value_text_bare(ParamId id) {
    return param_text(id, true);
}

value_str freq_text(uint16_t w) {
    value_str out;
    value_str_builder b(out);
    // Bit 15 marks a word in tenths of a hertz; without it the word is whole hertz. 0x80C5 is 197
    // tenths, or 19.7 Hz.
    const float v = (w & 0x8000) ? static_cast<float>(w & 0x7FFF) / 10.0f : static_cast<float>(w);
    // Comparing in tenths gives both word forms the same limits. Values outside 19.7 Hz to 20 kHz
    // read "OFF", which covers the ladder's end stops of 19.6 Hz and 20600 Hz.
    const int32_t c = value_round(10.0 * static_cast<double>(v));
    if (c < 197 || c > 200000)
        b.str("OFF");
    else if (c <= 999)
        b.fixed(v, 1).str("Hz");
    else if (c <= 9999)
        b.integer(value_round(v)).str("Hz");
    else
        b.general(value_round(v) / 1000.0, 3).str("kHz");
    return out;
}

filter_shape_texts filter_shape_text(uint16_t w) {
    int f = 0, s = 0;
    // Either row may be tried first: HPF codes are even and LPF codes odd, so a word matches at
    // most one of them.
    if (!filter_shape_decode(w, FILTER_ROW_HPF, &f, &s) && !filter_shape_decode(w, FILTER_ROW_LPF, &f, &s))
        return {"", ""};
    return {tr(FILTER_FAMILY_NAMES[f]), FILTER_SLOPE_TEXTS[s]};
}

const char *fx_type_name(int fx_type) {
    const fx_type_rec *r = fx_rec(fx_type);
    return r ? tr(r->name) : "";
}

const char *fx_param1_name(int fx_type) {
    const fx_type_rec *r = fx_rec(fx_type);
    return tr(r ? r->param1 : "未定义");
}

const char *fx_param2_name(int fx_type) {
    const fx_type_rec *r = fx_rec(fx_type);
    return tr(r ? r->param2 : "未定义");
}

value_str fx_param1_text(int fx_type, uint16_t w) {
    const fx_type_rec *r = fx_rec(fx_type);
    // An unknown effect type has no form to print the word in, so the text stays empty.
    return r ? fx_form_text(r->form1, w) : value_str{};
}

value_str fx_param2_text(int fx_type, uint16_t w) {
    const fx_type_rec *r = fx_rec(fx_type);
    return r ? fx_form_text(r->form2, w) : value_str{};
}
