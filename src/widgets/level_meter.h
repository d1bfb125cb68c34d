#pragma once
// The level meter: a vertical bar with red, yellow and green zones from the top, lit from the bottom
// up to the level. Two pictures of the whole bar (all zones dim, all zones lit) are built in RGB565
// on every resize; a frame only copies two row ranges of them. Those rows cover the whole bar, so
// the bar tells Qt it paints opaquely: a new level repaints the bar alone, not what lies below it.
#include "widgets/lvq/obj.h"

#include <QImage>

#include <cstdint>

class LevelMeter : public lvq::Obj {
public:
    explicit LevelMeter(lvq::Obj *parent);
    lvq::Res class_event(lvq::Event &e) override;
    // Keeps the opaque-paint promise in step with the pictures, the size and the opacity.
    void refresh_opaque();

    QImage dim_image; // null when the size cannot hold three zones
    QImage lit_image;
    int32_t min = 0, max = 120;
    int32_t value = 0;
    int32_t yellow_start = 90, red_start = 110;

    // First lit row of the pictures for the current value.
    int32_t boundary_row() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool covers_widget() const;
    void build_images();
    // The two pictures in the 32-bit format of the window: Qt copies those rows straight, where an
    // RGB16 source goes through a converting blend that hands every bar to its thread pool.
    QImage dim_paint_;
    QImage lit_paint_;
    void draw(lvq::DrawCtx *ctx);
};

constexpr lvq::color_t LEVEL_METER_RED = 0xF800;
constexpr lvq::color_t LEVEL_METER_YELLOW = 0xFFE0;
constexpr lvq::color_t LEVEL_METER_GREEN = 0x07E0;
constexpr lvq::color_t LEVEL_METER_DIM = 0x0000;

lvq::Obj *level_meter_create(lvq::Obj *parent);
// Ignored unless min < max; clamps the value and moves the zone thresholds to 9/12 and 11/12.
void level_meter_set_range(lvq::Obj *meter, int32_t min, int32_t max);
void level_meter_set_value(lvq::Obj *meter, int32_t level);
int32_t level_meter_get_value(const lvq::Obj *meter);
// The two pictures (nullptr while there are none); for tests and tools.
const QImage *level_meter_dim_image(const lvq::Obj *meter);
const QImage *level_meter_lit_image(const lvq::Obj *meter);
