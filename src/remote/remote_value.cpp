/*
 * Converts between the numbers of remote addresses and parameter words, and applies remote reads
 * and writes to the model. remote_write sends page, scene, mute and solo targets to their own
 * model calls; other writable targets go through remote_word_for, which checks the number and
 * builds the word, and then store_and_show. remote_read goes the other way, from the stored word
 * through remote_number_of. Both directions depend on the target's kind and on the value type of
 * its parameter.
 */
#include "remote/remote_value.h"

#include "model/commands.h"
#include "model/panel.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/strip.h"
#include "model/ui_hooks.h"
#include "values/fader_law.h"
#include "values/value_conv.h"
#include "values/value_type.h"

#include <cmath>

namespace {

constexpr int SCENE_FIRST = 1, SCENE_LAST = 16;

// The isfinite test is needed because infinity equals its own floor.
bool whole(double v) {
    return std::isfinite(v) && v == std::floor(v);
}

bool in_range(double v, double lo, double hi) {
    return std::isfinite(v) && v >= lo && v <= hi;
}

bool is_level_type(int type) {
    return type == VT_FADER || type == VT_SEND || type == VT_LEVEL20;
}

// Types whose numbers are codes rather than quantities: only whole numbers make sense.
bool is_code_type(int type) {
    switch (type) {
    case VT_RAW:
    case VT_SWITCH:
    case VT_PHASE:
    case VT_FBC:
    case VT_FX_TYPE:
    case VT_FX_PROGRAM:
    case VT_HPF_SHAPE:
    case VT_LPF_SHAPE:
        return true;
    default:
        return false;
    }
}

// Travel position of a level word's maximum: 1.0 on the linear scale.
int32_t level_top(int type) {
    return fader_pos_from_value(value_type_get(type).max);
}

// Drops the flag bits and moves the zero point, leaving tenths of a dB with 0 at 0 dB.
int32_t level_tenths(uint16_t word) {
    return static_cast<int32_t>(word & LEVEL_CODE_MASK) - LEVEL_CODE_0DB;
}

// The reverse of level_tenths: the new level code is joined to the flag bits of current, so moving
// a level does not disturb what else the word holds.
uint16_t level_word(int32_t tenths, uint16_t current) {
    const uint16_t code = static_cast<uint16_t>(value_to_word(VT_FADER, tenths / 10.0)) & LEVEL_CODE_MASK;
    return static_cast<uint16_t>((current & LEVEL_FLAG_MASK) | code);
}

// Reads the unit's effect type on each call, so the limit follows the type loaded at that moment.
int fx_param_max(const remote_target &t) {
    const int type = param_get(param_strip_word(STRIP_GROUP_EFFECT, t.index, FX_TYPE));
    return param_slot(t.word) == FX_PARAM1 ? fx_param1_max(type) : fx_param2_max(type);
}

// The screen follows a remote write the way it follows the mixer: the visible page hears about the
// word and about the words written with it (the stereo partner and the mirrored strip).
void store_and_show(ParamId id, uint16_t word) {
    param_set_notify(id, word);
    ParamId other;
    // other is filled in only when the lookup returns true, so each notification depends on its
    // own lookup.
    if (param_partner(id, &other)) ui_notify_param(other);
    if (param_stereo_mirror(id, &other)) ui_notify_param(other);
}

remote_status number_arg(const remote_arg *args, int argc, double *v) {
    if (argc < 1 || !args) return REMOTE_NO_VALUE;
    if (args[0].is_text) return REMOTE_WRONG_TYPE;
    *v = args[0].number;
    return REMOTE_OK;
}

remote_status switch_arg(const remote_arg *args, int argc, bool *on) {
    double v = 0;
    const remote_status s = number_arg(args, argc, &v);
    if (s != REMOTE_OK) return s;
    // Numbers other than 0 and 1 are refused rather than taken as on, so 0.5 or 2 changes nothing.
    if (v != 0 && v != 1) return REMOTE_OUT_OF_RANGE;
    *on = v == 1;
    return REMOTE_OK;
}

remote_status scene_arg(const remote_arg *args, int argc, int *n) {
    double v = 0;
    const remote_status s = number_arg(args, argc, &v);
    if (s != REMOTE_OK) return s;
    if (!whole(v) || !in_range(v, SCENE_FIRST, SCENE_LAST)) return REMOTE_OUT_OF_RANGE;
    *n = static_cast<int>(v);
    return REMOTE_OK;
}

remote_status page_write(const remote_arg *args, int argc) {
    if (argc < 1 || !args) return REMOTE_NO_VALUE;
    if (!args[0].is_text) return REMOTE_WRONG_TYPE;
    const int id = remote_page_id(args[0].text);
    if (id < 0) return REMOTE_OUT_OF_RANGE;
    // Used when no strip is given: -1 for the home layer, 0 for the other pages. Only the three
    // pages with a strip group accept a strip number.
    int32_t argument = id == PANEL_PAGE_HOME_LAYER ? -1 : 0;
    const int group = id == PANEL_PAGE_INPUT    ? STRIP_GROUP_INPUT
                      : id == PANEL_PAGE_OUTPUT ? STRIP_GROUP_OUTPUT
                      : id == PANEL_PAGE_EFX    ? STRIP_GROUP_EFFECT
                                                : STRIP_GROUP_NONE;
    if (argc >= 2) {
        // The strip to show, numbered from 1 as in the addresses.
        if (args[1].is_text) return REMOTE_WRONG_TYPE;
        // The group is tested first, so strip_count is not asked about STRIP_GROUP_NONE. A strip
        // number of 3 becomes index 2.
        if (group == STRIP_GROUP_NONE || !whole(args[1].number) ||
            !in_range(args[1].number, 1, strip_count(group)))
            return REMOTE_OUT_OF_RANGE;
        argument = static_cast<int32_t>(args[1].number) - 1;
    }
    // Tested after the arguments, so a bad page name or strip is reported as such even when there
    // is no interface.
    if (!panel_hooks.switch_page) return REMOTE_NOT_AVAILABLE;
    panel_hooks.switch_page(id, argument);
    return REMOTE_OK;
}

} // namespace

const char *remote_status_text(remote_status s) {
    switch (s) {
    case REMOTE_OK:
        return "ok";
    case REMOTE_UNKNOWN_ADDRESS:
        return "unknown address";
    case REMOTE_WRONG_TYPE:
        return "wrong argument type";
    case REMOTE_OUT_OF_RANGE:
        return "value out of range";
    case REMOTE_NO_VALUE:
        return "no value";
    case REMOTE_READ_ONLY:
        return "read only";
    case REMOTE_WRITE_ONLY:
        return "write only";
    case REMOTE_RAW_DISABLED:
        return "raw writes are off (-osc-raw)";
    case REMOTE_NOT_AVAILABLE:
        return "not available";
    }
    // Reached only by a value outside the enum. With no default case above, a compiler can warn
    // when a new status has no text.
    return "error";
}

bool remote_is_integral(const remote_target &t) {
    switch (t.kind) {
    case REMOTE_WORD:
        return is_code_type(param_type(t.word));
    case REMOTE_LEVEL:
    case REMOTE_LEVEL_DB:
    case REMOTE_NONE:
    case REMOTE_PAGE:
        return false;
    // Mute, solo, lock, switch, effect parameter, scene and raw targets all have whole numbers.
    default:
        return true;
    }
}

// *word is written only when REMOTE_OK is returned. Mute, solo, lock and scene kinds end in the
// default case, since their writes do not go through a word built here.
remote_status remote_word_for(const remote_target &t, double v, uint16_t current, uint16_t *word) {
    if (t.word >= PARAM_COUNT || !word) return REMOTE_UNKNOWN_ADDRESS;
    const int type = param_type(t.word);
    if (!std::isfinite(v)) return REMOTE_OUT_OF_RANGE;
    switch (t.kind) {
    case REMOTE_LEVEL: {
        if (!is_level_type(type) || !in_range(v, 0.0, 1.0)) return REMOTE_OUT_OF_RANGE;
        // 0 to 1 is a share of the fader's travel, not of its dB range. The position is turned
        // back into tenths of a dB for storing, so a value read back can differ slightly from the
        // one sent.
        const int32_t e = value_round(v * level_top(type));
        *word = level_word(fader_value_from_pos(e), current);
        return REMOTE_OK;
    }
    case REMOTE_LEVEL_DB: {
        const value_type_info &info = value_type_get(type);
        // The limits are compared in tenths of a dB, so -12.5 is checked and stored as -125.
        const int32_t tenths = value_round(v * 10.0);
        if (!is_level_type(type) || !in_range(v, -1e6, 1e6) || tenths < info.min || tenths > info.max)
            return REMOTE_OUT_OF_RANGE;
        *word = level_word(tenths, current);
        return REMOTE_OK;
    }
    case REMOTE_SWITCH:
        if (v != 0 && v != 1) return REMOTE_OUT_OF_RANGE;
        *word = static_cast<uint16_t>(v);
        return REMOTE_OK;
    case REMOTE_FX_PARAM: {
        // A unit without a valid effect type has no parameters at all.
        const int max = fx_param_max(t);
        // With a maximum of 0 or less even the value 0 is refused.
        if (max <= 0 || !whole(v) || !in_range(v, 0, max)) return REMOTE_OUT_OF_RANGE;
        *word = static_cast<uint16_t>(v);
        return REMOTE_OK;
    }
    case REMOTE_RAW:
        // All 16 bits come from the number; unlike the level kinds, nothing of current is kept.
        if (!whole(v) || !in_range(v, 0, 0xFFFF)) return REMOTE_OUT_OF_RANGE;
        *word = static_cast<uint16_t>(v);
        return REMOTE_OK;
    // Takes the number in the type's own unit. Level types keep the flag bits of current, while
    // other types replace the whole word.
    case REMOTE_WORD: {
        const value_type_info &info = value_type_get(type);
        if (is_code_type(type) && !whole(v)) return REMOTE_OUT_OF_RANGE;
        // A coarse bound ahead of the conversion; the type's own limits are tested on the scaled
        // integer.
        if (!in_range(v, -1e9, 1e9)) return REMOTE_OUT_OF_RANGE;
        const int32_t scaled = value_to_scaled(type, v);
        if (scaled < info.min || scaled > info.max) return REMOTE_OUT_OF_RANGE;
        // Built from the scaled integer and not from v, so the word holds exactly the value whose
        // range was checked.
        const uint16_t w = static_cast<uint16_t>(value_to_word(type, value_from_scaled(type, scaled)));
        // Lying between min and max is not enough for a filter shape: the code must also decode in
        // the table row of its own filter.
        if (type == VT_HPF_SHAPE || type == VT_LPF_SHAPE) {
            if (!filter_shape_decode(w, type == VT_HPF_SHAPE ? FILTER_ROW_HPF : FILTER_ROW_LPF, nullptr,
                                     nullptr))
                return REMOTE_OUT_OF_RANGE;
        }
        *word = is_level_type(type) ? level_word(level_tenths(w), current) : w;
        return REMOTE_OK;
    }
    default:
        return REMOTE_UNKNOWN_ADDRESS;
    }
}

bool remote_range(const remote_target &t, double *lo, double *hi) {
    const int type = param_type(t.word);
    const value_type_info &info = value_type_get(type);
    switch (t.kind) {
    case REMOTE_LEVEL:
    case REMOTE_MUTE:
    case REMOTE_SOLO:
    case REMOTE_SWITCH:
        *lo = 0;
        *hi = 1;
        return true;
    case REMOTE_LEVEL_DB:
    // The limits are stored as scaled integers and are given back in the unit a client sends.
    case REMOTE_WORD:
        *lo = value_from_scaled(type, info.min);
        *hi = value_from_scaled(type, info.max);
        return true;
    case REMOTE_FX_PARAM:
        *lo = 0;
        *hi = fx_param_max(t);
        // For an effect unit without parameters both limits are written, but the result is false,
        // so they must not be used.
        return *hi > 0;
    case REMOTE_SCENE:
    case REMOTE_SCENE_CALL:
    case REMOTE_SCENE_SAVE:
        *lo = SCENE_FIRST;
        *hi = SCENE_LAST;
        return true;
    case REMOTE_RAW:
        *lo = 0;
        *hi = 0xFFFF;
        return true;
    default:
        return false;
    }
}

double remote_number_of(const remote_target &t, uint16_t word) {
    const int type = param_type(t.word);
    switch (t.kind) {
    case REMOTE_LEVEL: {
        // The reverse of the REMOTE_LEVEL case in remote_word_for: travel position divided by the
        // position of the maximum. The test of top prevents a division by zero.
        const int32_t top = level_top(type);
        return top > 0 ? static_cast<double>(fader_pos_from_value(level_tenths(word))) / top : 0.0;
    }
    case REMOTE_LEVEL_DB:
        return level_tenths(word) / 10.0;
    case REMOTE_MUTE:
        // The mute word is inverted: 0 is stored for a muted strip, which reads as 1.
        return word == 0 ? 1 : 0;
    case REMOTE_SOLO:
        return level_word_solo_lit(word) ? 1 : 0;
    case REMOTE_LOCK:
    case REMOTE_SWITCH:
        return word != 0 ? 1 : 0;
    case REMOTE_WORD:
        // Through the scaled integer, so that a pan of 20 reads 20 and not 20.001.
        return value_from_scaled(type, value_to_scaled(type, value_from_word(type, word)));
    default:
        return word;
    }
}

remote_status remote_read(const remote_target &t, remote_value *out) {
    // A null out is reported as an unknown address. Otherwise *out is cleared first, so a failed
    // read leaves an empty value and not an old one.
    if (!out) return REMOTE_UNKNOWN_ADDRESS;
    *out = remote_value{};
    switch (t.kind) {
    case REMOTE_NONE:
        return REMOTE_UNKNOWN_ADDRESS;
    case REMOTE_SCENE_CALL:
    case REMOTE_SCENE_SAVE:
        return REMOTE_WRITE_ONLY;
    case REMOTE_PAGE: {
        if (!panel_hooks.current_page_id) return REMOTE_NOT_AVAILABLE;
        // A page without a remote name reads as "other", so a subscriber still sees that the page
        // has changed.
        const char *name = remote_page_name(panel_hooks.current_page_id());
        out->is_text = true;
        out->text = name ? name : "other";
        return REMOTE_OK;
    }
    default:
        // The bound is checked before param_get and the type lookups use the word as an index.
        if (t.word >= PARAM_COUNT) return REMOTE_UNKNOWN_ADDRESS;
        out->integral = remote_is_integral(t);
        out->number = remote_number_of(t, param_get(t.word));
        return REMOTE_OK;
    }
}

remote_status remote_write(const remote_target &t, const remote_arg *args, int argc, bool raw_enabled) {
    switch (t.kind) {
    case REMOTE_NONE:
        return REMOTE_UNKNOWN_ADDRESS;
    case REMOTE_LOCK:
        return REMOTE_READ_ONLY;
    case REMOTE_PAGE:
        return page_write(args, argc);
    case REMOTE_SCENE:
    case REMOTE_SCENE_CALL:
    case REMOTE_SCENE_SAVE: {
        int n = 0;
        const remote_status s = scene_arg(args, argc, &n);
        if (s != REMOTE_OK) return s;
        // REMOTE_SCENE writes exactly as REMOTE_SCENE_CALL does; the two differ in reading, where
        // only REMOTE_SCENE has a value.
        if (t.kind == REMOTE_SCENE_SAVE)
            scene_save_request(n);
        else
            scene_call_request(n);
        return REMOTE_OK;
    }
    case REMOTE_MUTE:
    case REMOTE_SOLO: {
        bool on = false;
        const remote_status s = switch_arg(args, argc, &on);
        if (s != REMOTE_OK) return s;
        if (t.kind == REMOTE_MUTE)
            strip_set_mute(t.group, t.index, on, true);
        else
            strip_set_solo(t.group, t.index, on, true);
        ParamId other;
        // This branch does not pass through store_and_show, so the stereo partner's change is
        // announced here. Strips without a parameter word skip it.
        if (t.word != PARAM_INVALID && param_partner(t.word, &other)) ui_notify_param(other);
        return REMOTE_OK;
    }
    case REMOTE_RAW:
        // Checked before the arguments, so while raw writes are off even a write without a value
        // gets this status. When they are on, raw shares the path of the ordinary words.
        if (!raw_enabled) return REMOTE_RAW_DISABLED;
        [[fallthrough]];
    default: {
        double v = 0;
        remote_status s = number_arg(args, argc, &v);
        if (s != REMOTE_OK) return s;
        uint16_t word = 0;
        // The current word goes in so that its flag bits can be kept. Nothing is stored until the
        // conversion has succeeded.
        s = remote_word_for(t, v, param_get(t.word), &word);
        if (s != REMOTE_OK) return s;
        store_and_show(t.word, word);
        return REMOTE_OK;
    }
    }
}
