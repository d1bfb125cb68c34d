#include "pages/strip_meter.h"

#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/param.h"
#include "values/names.h"
#include "values/value_type.h"
#include "widgets/channel_strip.h"

#include <algorithm>

bool strip_meter_active() {
    return link_online && read_finished_reported;
}

bool strip_meter_bytes(int group, int index, int8_t bytes[2]) {
    const meter_ref ref = meter_word(group, index);
    if (ref.word < 0 || ref.word >= static_cast<int>(PARAM_COUNT)) return false;
    uint16_t w = param_image[ref.word];
    // Input strip 12 mirrors into strip 14: its meter shows the louder of the two.
    if (group == STRIP_GROUP_INPUT && index == STEREO_MIRROR_FROM) {
        const meter_ref other = meter_word(STRIP_GROUP_INPUT, STEREO_MIRROR_TO);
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

void strip_meter_start(strip_meter_timers &t, lvq::timer_cb_t request, lvq::timer_cb_t display,
                       void *user_data) {
    if (!t.request) t.request = lvq::timer_create(request, STRIP_METER_REQUEST_MS, user_data);
    if (!t.display) t.display = lvq::timer_create(display, STRIP_METER_DISPLAY_MS, user_data);
}

void strip_meter_stop(strip_meter_timers &t) {
    if (t.request) lvq::timer_del(t.request);
    if (t.display) lvq::timer_del(t.display);
    t = {};
}

void strip_pan_selectable(lvq::Obj *strip) {
    using namespace lvq;
    constexpr color_t PAN_GLOW = 0x24BE;
    Obj *pan = channel_strip_get_pan_slider(strip);
    obj_add_flag(pan, LV_OBJ_FLAG_CHECKABLE);
    const style_selector_t glow = LV_PART_MAIN | LV_STATE_CHECKED;
    obj_set_style_shadow_color(pan, PAN_GLOW, glow);
    obj_set_style_shadow_width(pan, 12, glow);
    obj_set_style_shadow_spread(pan, 5, glow);
    obj_set_style_shadow_opa(pan, LV_OPA_60, glow);
}

void strip_meter_request(int group, int index) {
    const meter_ref m = meter_word(group, index);
    if (m.word >= 0) param_request_read(static_cast<ParamId>(m.word));
    if (group == STRIP_GROUP_INPUT && index == STEREO_MIRROR_FROM) {
        const meter_ref pair = meter_word(STRIP_GROUP_INPUT, STEREO_MIRROR_TO);
        if (pair.word >= 0 && pair.word != m.word) param_request_read(static_cast<ParamId>(pair.word));
    }
}

void strip_meter_show(lvq::Obj *s, int group, int index) {
    int8_t bytes[2];
    if (!s || !strip_meter_bytes(group, index, bytes)) return;
    channel_strip_set_meter_level(s, 0, strip_meter_next(channel_strip_get_meter_level(s, 0), bytes[0]));
    if (is_stereo_left(group, index))
        channel_strip_set_meter_level(s, 1, strip_meter_next(channel_strip_get_meter_level(s, 1), bytes[1]));
}
