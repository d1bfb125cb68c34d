#pragma once
// Level meters of the mixer pages: which words to poll and how a strip's meter bars follow them.
// A bar rises at once to the lit segments of its byte and falls by at most half a segment per
// display tick (every 20 ms). Also the strip tags the mixer pages use to name a strip, and the look
// their full-size strips share.
#include "widgets/lvq/obj.h"
#include "widgets/lvq/timer.h"

#include <cstdint>

constexpr uint32_t STRIP_METER_REQUEST_MS = 50;
constexpr uint32_t STRIP_METER_DISPLAY_MS = 20;
constexpr int32_t STRIP_METER_FALL = 5;    // per display tick
constexpr int32_t STRIP_METER_RANGE = 120; // 12 segments of 10

// A strip's tag: its group in bits 8-15, its index in bits 16-23.
constexpr int32_t strip_make_tag(int group, int index) {
    return group * 256 + index * 65536;
}
constexpr int strip_tag_group(int32_t tag) {
    return (tag >> 8) & 0xFF;
}
constexpr int strip_tag_index(int32_t tag) {
    return (tag >> 16) & 0xFF;
}

// The meters run only while the link is online and the first full read has finished.
bool strip_meter_active();

// The signed dB bytes of a strip's meters from param_image: bytes[0] for bar 1, bytes[1] for bar 2
// (the high byte of the word, meaningful for the left member of a stereo pair). Input strip 12
// shows the louder of itself and input strip 14, byte by byte. false for a strip without a meter.
bool strip_meter_bytes(int group, int index, int8_t bytes[2]);

// The next value of a bar showing `current` for a meter byte.
int32_t strip_meter_next(int32_t current, int8_t byte);

// Asks the mixer for the meter word a page showing the strip polls (input strip 12 also its
// mirror's, see strip_meter_bytes).
void strip_meter_request(int group, int index);
// Moves the bars of a channel strip widget showing the strip toward its meter bytes: the second bar
// only for the left member of a stereo pair.
void strip_meter_show(lvq::Obj *channel_strip, int group, int index);

// A page's two meter timers: one asks the mixer for meter words, one moves the bars.
struct strip_meter_timers {
    lvq::Timer *request = nullptr;
    lvq::Timer *display = nullptr;
};

// Starts whichever of the two timers is not running yet.
void strip_meter_start(strip_meter_timers &t, lvq::timer_cb_t request, lvq::timer_cb_t display,
                       void *user_data);
void strip_meter_stop(strip_meter_timers &t);
inline bool strip_meter_running(const strip_meter_timers &t) {
    return t.request && t.display;
}

// The look of the full-size strips (fader layers, input channel page).
constexpr lvq::color_t STRIP_FILL = 0xF568;      // the fader's lit track
constexpr lvq::color_t STRIP_NAME_MONO = 0x8410; // the name box of an input strip
constexpr const char *STRIP_KNOB_GREY = "0:res/assets/slider/normal/img_slider_grey.png";
constexpr lvq::color_t STRIP_NAME_EFFECT = 0xF567; // the name box of an effect return
constexpr const char *STRIP_KNOB_GOLD = "0:res/assets/slider/normal/img_slider_gold.png";
// Makes the strip's pan slider a control that the step buttons can select: checkable, with a glow
// while checked.
void strip_pan_selectable(lvq::Obj *strip);
