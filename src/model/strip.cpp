/*
 * Decodes DCA membership from the parameter image and writes strip levels, mutes and solos. Each
 * setter looks up its word by group and index, works out the new value and passes it to one
 * helper, which picks the path with or without telling the page.
 */
#include "model/strip.h"

#include "model/param.h"
#include "model/param_set.h"
#include "model/ui_hooks.h"
#include "values/value_conv.h"
#include "values/value_type.h"

namespace {

// Drops an invalid id, so strip_set_mute() can pass its lookup on unchecked; the other setters
// test first because they read or announce the word themselves.
void store(ParamId id, uint16_t value, bool tell_page) {
    if (id == PARAM_INVALID) return;
    if (tell_page)
        param_set_notify(id, value);
    else
        param_set(id, value);
}

} // namespace

int dca_members(int dca, strip_ref *out, int capacity) {
    if (!out || capacity <= 0) return 0;
    const int d = dca == 0 ? 0 : 1;
    // The high word supplies bits 16-31: a high word of 0x4000 sets bit 30, the first effect unit.
    const uint32_t mask =
        (static_cast<uint32_t>(param_get(param_strip_word(STRIP_GROUP_DCA, d, DCA_MASK_HIGH))) << 16) |
        param_get(param_strip_word(STRIP_GROUP_DCA, d, DCA_MASK_LOW));
    int n = 0;
    auto add = [&](uint8_t group, uint8_t index) {
        if (n < capacity) out[n++] = {group, index};
    };
    for (uint8_t j = 0; j <= 21; ++j)
        if (mask & (1u << j)) add(STRIP_GROUP_INPUT, j);
    for (uint8_t k = 0; k <= 7; ++k)
        if (mask & (1u << (22 + k))) add(STRIP_GROUP_OUTPUT, k);
    if (mask & (1u << 30)) add(STRIP_GROUP_EFFECT, 0);
    if (mask & (1u << 31)) add(STRIP_GROUP_EFFECT, 1);
    return n;
}

void strip_set_level(int group, int index, int32_t tenths_db, bool tell_page) {
    const ParamId id = strip_level_word(group, index);
    if (id == PARAM_INVALID) return;
    // Dividing by 10.0 keeps the fraction, so -105 becomes -10.5 dB. The mask keeps the converted
    // value out of the flag bits, which are taken from the current word below.
    const uint16_t level = static_cast<uint16_t>(value_to_word(VT_FADER, tenths_db / 10.0)) & LEVEL_CODE_MASK;
    store(id, static_cast<uint16_t>((param_get(id) & LEVEL_FLAG_MASK) | level), tell_page);
    // The page is told through its own path; the meters once, here, when it is not.
    if (!tell_page) ui_notify_meter(id);
}

void strip_set_mute(int group, int index, bool muted, bool tell_page) {
    store(strip_mute_word(group, index), muted ? 0 : 1, tell_page);
}

void strip_set_solo(int group, int index, bool on, bool tell_page) {
    if (group == STRIP_GROUP_DCA) return;
    const ParamId id = strip_solo_word(group, index);
    if (id == PARAM_INVALID) return;
    uint16_t value;
    if (group == STRIP_GROUP_INPUT) // the monitor word keeps its level when switched off
        value = on ? SOLO_ON_WORD : solo_off_word(param_get(id));
    else
        value = on ? LEVEL_CODE_0DB : 0;
    store(id, value, tell_page);
}
