#pragma once
// The channel strip: the mixer's vertical channel control. From top to bottom: the fader level as
// text, the enter, mute, solo and +48V buttons, the pan text and slider, the fader with its level
// meters, and the channel name. The strip only displays and reports: every user action goes to the
// page's callback with an event code; values set by the page never call it, so nothing echoes.
#include "widgets/lvq/obj.h"
#include "widgets/lvq/style.h"

#include <cstdint>

enum : int {
    STRIP_EV_ENTER = 1,
    STRIP_EV_MUTE = 2,    // the button has already toggled
    STRIP_EV_SOLO = 3,    // the button has already toggled
    STRIP_EV_PHANTOM = 4, // the button has already toggled
    STRIP_EV_NAME = 5,
    STRIP_EV_PAN = 6,   // after the pan text was updated
    STRIP_EV_LEVEL = 7, // before the level text is updated
};

constexpr int CHANNEL_STRIP_METERS = 4;

class ChannelStrip;
using channel_strip_cb = void (*)(lvq::Obj *strip, int code, void *cb_data);

class ChannelStrip : public lvq::Obj {
public:
    explicit ChannelStrip(lvq::Obj *parent);
    lvq::Res class_event(lvq::Event &e) override;

    void *page_data = nullptr;
    channel_strip_cb callback = nullptr;
    void *callback_data = nullptr;
    lvq::Style style;
    lvq::Obj *level_text = nullptr;
    lvq::Obj *enter_btn = nullptr;
    lvq::Obj *mute_btn = nullptr;
    lvq::Obj *solo_btn = nullptr;
    lvq::Obj *phantom_btn = nullptr;
    lvq::Obj *pan_text = nullptr;
    lvq::Obj *pan_slider = nullptr;
    lvq::Obj *group_indicator = nullptr; // reserved
    lvq::Obj *badge = nullptr;
    lvq::Obj *top_text = nullptr;
    lvq::Obj *fader_area = nullptr;
    lvq::Obj *fader_row = nullptr;
    lvq::Obj *meter_col = nullptr;
    lvq::Obj *fader = nullptr;
    lvq::Obj *meters[CHANNEL_STRIP_METERS] = {};
    int32_t meter_mode = 0;
    lvq::Obj *name_btn = nullptr;
};

lvq::Obj *channel_strip_create(lvq::Obj *parent);
void channel_strip_set_callback(lvq::Obj *strip, channel_strip_cb cb, void *cb_data);
void *channel_strip_get_callback_data(const lvq::Obj *strip);
void channel_strip_set_user_data(lvq::Obj *strip, void *data);
void *channel_strip_get_user_data(const lvq::Obj *strip);

// Fader value in tenths of a dB and the level text; no callback.
void channel_strip_set_level(lvq::Obj *strip, int32_t tenths_db);
// -100..100 without animation, and the pan text; no callback.
void channel_strip_set_pan(lvq::Obj *strip, int32_t pan);
int32_t channel_strip_get_pan(const lvq::Obj *strip);
void channel_strip_set_mute(lvq::Obj *strip, bool on);
void channel_strip_set_solo(lvq::Obj *strip, bool on);
void channel_strip_set_phantom(lvq::Obj *strip, bool on);
bool channel_strip_get_mute(const lvq::Obj *strip);
bool channel_strip_get_solo(const lvq::Obj *strip);
bool channel_strip_get_phantom(const lvq::Obj *strip);
void channel_strip_hide_phantom(lvq::Obj *strip);
void channel_strip_show_phantom(lvq::Obj *strip);
void channel_strip_hide_pan(lvq::Obj *strip);

// 0 one meter, 1 two, 2 four. Meters that a mode adds start at range 0..100, level 0.
void channel_strip_set_meter_mode(lvq::Obj *strip, int32_t mode);
// index 0..3, or -1 for every existing meter; meters that do not exist are skipped.
void channel_strip_set_meter_range(lvq::Obj *strip, int32_t index, int32_t min, int32_t max);
void channel_strip_set_meter_level(lvq::Obj *strip, int32_t index, int32_t level);
// 0 for a meter that does not exist or an index outside 0..3.
int32_t channel_strip_get_meter_level(const lvq::Obj *strip, int32_t index);

void channel_strip_set_top_text(lvq::Obj *strip, const char *text);
void channel_strip_set_name(lvq::Obj *strip, const char *text);
// Creates the badge once; every call places it over the phantom button.
void channel_strip_show_badge(lvq::Obj *strip);
// Only once the badge exists.
void channel_strip_set_badge_text(lvq::Obj *strip, const char *text);

// The parts pages reach directly (knob picture, fill colour, button texts, name colour).
lvq::Obj *channel_strip_get_fader(const lvq::Obj *strip);
lvq::Obj *channel_strip_get_enter_button(const lvq::Obj *strip);
lvq::Obj *channel_strip_get_mute_button(const lvq::Obj *strip);
lvq::Obj *channel_strip_get_solo_button(const lvq::Obj *strip);
lvq::Obj *channel_strip_get_phantom_button(const lvq::Obj *strip);
lvq::Obj *channel_strip_get_pan_slider(const lvq::Obj *strip);
lvq::Obj *channel_strip_get_name_button(const lvq::Obj *strip);
lvq::Obj *channel_strip_get_level_text(const lvq::Obj *strip);
lvq::Obj *channel_strip_get_pan_text(const lvq::Obj *strip);
lvq::Obj *channel_strip_get_top_text(const lvq::Obj *strip);
lvq::Obj *channel_strip_get_badge(const lvq::Obj *strip);
lvq::Obj *channel_strip_get_meter(const lvq::Obj *strip, int32_t index);

// "-∞" below -119.9 dB, else "%.1fdB" (single precision, always a decimal point); "L = R",
// "L %d%%", "R %d%%".
void channel_strip_level_text(int32_t tenths_db, char *out, size_t size);
void channel_strip_pan_text(int32_t pan, char *out, size_t size);
