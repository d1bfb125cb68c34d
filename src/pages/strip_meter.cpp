#include "pages/strip_meter.h"

#include "model/app_state.h"
#include "model/dispatch.h"
#include "model/param.h"
#include "values/names.h"
#include "values/value_type.h"

#include <algorithm>

bool strip_meter_active() {
    return link_online && read_finished_reported;
}

bool strip_meter_bytes(int group, int index, int8_t bytes[2]) {
    const meter_ref ref = meter_word(group, index);
    if (ref.word < 0 || ref.word >= static_cast<int>(PARAM_COUNT)) return false;
    uint16_t w = param_image[ref.word];
    if (group == STRIP_GROUP_INPUT && index == 12) {
        const meter_ref other = meter_word(STRIP_GROUP_INPUT, 14);
        const uint16_t o = param_image[other.word];
        const int8_t lo = std::max(static_cast<int8_t>(w & 0xFF), static_cast<int8_t>(o & 0xFF));
        const int8_t hi = std::max(static_cast<int8_t>(w >> 8), static_cast<int8_t>(o >> 8));
        w = static_cast<uint16_t>(static_cast<uint8_t>(lo) | (static_cast<uint8_t>(hi) << 8));
    }
    bytes[0] = static_cast<int8_t>(ref.byte == 0 ? (w & 0xFF) : (w >> 8));
    bytes[1] = static_cast<int8_t>(w >> 8);
    return true;
}

int32_t strip_meter_next(int32_t current, int8_t byte) {
    return std::max(meter_segments(byte) * 10, current - STRIP_METER_FALL);
}
