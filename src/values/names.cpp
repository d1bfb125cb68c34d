#include "values/names.h"

#include "base/lang.h"

namespace {

constexpr uint8_t DCA_MASK_HIGH_SLOT = 3;
constexpr uint8_t DCA_MASK_LOW_SLOT = 4;
constexpr ParamId METER_INPUT_WORD = 2, METER_EFFECT_WORD = 41, METER_OUTPUT_WORD = 43;

const char *tr(const char *source) {
    const char *t = lang_lookup(source);
    return t ? t : "";
}

int group_count(int group) {
    switch (group) {
    case STRIP_INPUT:
        return INPUT_COUNT;
    case STRIP_EFFECT:
        return EFFECT_COUNT;
    case STRIP_OUTPUT:
        return OUTPUT_COUNT;
    case STRIP_DCA:
        return DCA_COUNT;
    default:
        return 0;
    }
}

bool valid_strip(int group, int index) {
    return index >= 0 && index < group_count(group);
}

} // namespace

value_str channel_name(int group, int index) {
    value_str out;
    value_str_builder b(out);
    switch (group) {
    case STRIP_INPUT:
        if (index == 24)
            b.str(tr("PC/MP3"));
        else if (index == 12 || index == 14)
            b.ints(tr("通道%d/%d"), index + 1, index + 2);
        else
            b.ints(tr("通道%d"), index + 1);
        break;
    case STRIP_EFFECT:
        b.ints(tr("效果器%d"), index + 1);
        break;
    case STRIP_OUTPUT:
        if (index == 8 || index == 9)
            b.str(tr("主输出"));
        else if (index == 4)
            b.str(tr("辅助输出5/6"));
        else
            b.ints(tr("辅助输出%d"), index + 1);
        break;
    case STRIP_DCA:
        b.ints(tr("群组%d"), index + 1);
        break;
    default:
        break;
    }
    return out;
}

bool is_stereo_left(int group, int index) {
    if (group == STRIP_INPUT) return index == 12 || index == 14 || index == 24;
    if (group == STRIP_OUTPUT) return index == 4 || index == 8;
    return false;
}

int name_slot(int group, int index) {
    if (!valid_strip(group, index)) return 0;
    switch (group) {
    case STRIP_INPUT:
        return index;
    case STRIP_OUTPUT:
        return 26 + index;
    case STRIP_EFFECT:
        return 36 + index;
    default:
        return 0;
    }
}

meter_ref meter_word(int group, int index) {
    if (!valid_strip(group, index)) return {-1, 0};
    switch (group) {
    case STRIP_INPUT:
        return {METER_INPUT_WORD + index / 2, index % 2};
    case STRIP_EFFECT:
        return {METER_EFFECT_WORD + index, 0};
    case STRIP_OUTPUT:
        return {METER_OUTPUT_WORD + index / 2, index % 2};
    default:
        return {-1, 0};
    }
}

int dca_members(int dca, strip_ref *out, int capacity) {
    if (!out || capacity <= 0) return 0;
    const uint8_t d = dca == 0 ? 0 : 1;
    const uint32_t mask =
        (static_cast<uint32_t>(param_get(param_strip_word(STRIP_DCA, d, DCA_MASK_HIGH_SLOT))) << 16) |
        param_get(param_strip_word(STRIP_DCA, d, DCA_MASK_LOW_SLOT));
    int n = 0;
    auto add = [&](uint8_t group, uint8_t index) {
        if (n < capacity) out[n++] = {group, index};
    };
    for (uint8_t j = 0; j <= 21; ++j)
        if (mask & (1u << j)) add(STRIP_INPUT, j);
    for (uint8_t k = 0; k <= 7; ++k)
        if (mask & (1u << (22 + k))) add(STRIP_OUTPUT, k);
    if (mask & (1u << 30)) add(STRIP_EFFECT, 0);
    if (mask & (1u << 31)) add(STRIP_EFFECT, 1);
    return n;
}
