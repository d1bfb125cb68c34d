#pragma once
// The fader: a vertical level control with a printed dB scale, a lit track and a picture as knob.
// Its value is a level in tenths of a dB, -1200 (minus infinity) to 100 (+10.0 dB); the knob travel
// follows FADER_SCALE, 61 levels one sixtieth of the travel apart.
//
// Only a press that starts on the knob drags it; a tap elsewhere never moves the fader, and a swipe
// that starts elsewhere scrolls the page. A drag sends LV_EVENT_VALUE_CHANGED to the fader; the
// setters never do.
#include "values/fader_law.h"
#include "widgets/lvq/obj.h"
#include "widgets/lvq/style.h"

#include <cstdint>
#include <string>

constexpr int FADER_MARK_COUNT = 10;
extern const int32_t FADER_MARKS[FADER_MARK_COUNT];

constexpr lvq::color_t FADER_FILL_DEFAULT = 0x57EF;
constexpr const char *FADER_KNOB_DEFAULT = "0:res/common/img_slider_normal.png";

class Fader : public lvq::Obj {
public:
    explicit Fader(lvq::Obj *parent);
    ~Fader() override = default;
    lvq::Res class_event(lvq::Event &e) override;

    lvq::Style style;
    const int32_t *scale = FADER_SCALE;
    int32_t scale_count = FADER_SCALE_COUNT;
    std::string knob_image;
    int16_t knob_width = 0, knob_height = 0;
    int16_t track_x1 = 0, track_y1 = 0, track_x2 = 0, track_y2 = 0;
    lvq::color_t fill_color = FADER_FILL_DEFAULT;
    int16_t tick_length = 10;
    int16_t tick_gap = 4;
    int16_t label_gap = 4;
    int16_t travel_top = 0, travel_bottom = 0;
    uint8_t pressed = 0;
    int32_t value = 0;

    // y of a travel position (0..1000), relative to the object.
    lvq::coord_t pos_to_y(int32_t pos) const;
    // The knob rectangle for the current value, relative to the object (inclusive).
    lvq::Area knob_area() const;
    // The knob's centre on the travel row of the current value, in display coordinates.
    lvq::Point knob_center() const;

private:
    void layout();
    void draw(lvq::DrawCtx *ctx);
    lvq::Res on_pressing();
};

lvq::Obj *fader_create(lvq::Obj *parent);
// path is drive-qualified ("0:res/..."). The size comes from the picture's header; an unreadable
// picture gives 0 x 0 and a green rectangle is drawn as knob. The layout waits for the next resize.
void fader_set_knob_image(lvq::Obj *fader, const char *path);
// Stored as given (no clamping; the knob stops at the end of its travel). No event.
void fader_set_value(lvq::Obj *fader, int32_t value);
int32_t fader_get_value(const lvq::Obj *fader);
void fader_set_fill_color(lvq::Obj *fader, lvq::color_t color);
int16_t fader_get_travel_top(const lvq::Obj *fader);
int16_t fader_get_travel_bottom(const lvq::Obj *fader);

// The travel law (fader_pos_from_value, fader_value_from_pos) is in values/fader_law.h.
// The travel positions of FADER_MARKS, computed with the first fader.
const int32_t *fader_mark_positions();
