#pragma once
// The value tile: a checkable button drawn as a parameter's name in a title strip over its value.
// Pages put many in grids, check one at a time and edit the checked parameter; the tile handles no
// touch of its own beyond the checked state that any checkable object toggles on click.
//
// The whole look is drawn from the style parts, so pages restyle it with plain style calls:
// MAIN (frame, title strip, border width, title font), INDICATOR (line under the title strip) and
// ITEMS (value area, value text colour and font), each also in the CHECKED state. The main part's
// own background and border are transparent, so the base drawing shows nothing under ours.
#include "widgets/lvq/obj.h"

#include <cstdint>

constexpr int VALUE_TILE_TEXT_MAX = 23; // bytes, without the NUL
constexpr lvq::coord_t VALUE_TILE_TITLE_MIN_HEIGHT = 32;
constexpr const char *VALUE_TILE_MARKER_TEXT = "P";

class ValueTile : public lvq::Obj {
public:
    explicit ValueTile(lvq::Obj *parent);
    lvq::Res class_event(lvq::Event &e) override;

    lvq::color_t title_color = 0xFFFF;
    char title[VALUE_TILE_TEXT_MAX + 1] = "title";
    char value[VALUE_TILE_TEXT_MAX + 1] = "value";
    lvq::Area value_area{}; // Display coordinates, updated at every draw
    uint8_t marker = 0;

    // The marker box at the top right of a value area, in the same coordinates.
    static lvq::Area marker_box(const lvq::Area &value_area);

private:
    void draw(lvq::DrawCtx *ctx);
};

lvq::Obj *value_tile_create(lvq::Obj *parent);
// Copy at most 23 bytes (cut before a UTF-8 character that would not fit whole); null is empty.
void value_tile_set_title(lvq::Obj *tile, const char *text);
void value_tile_set_value(lvq::Obj *tile, const char *text);
// The red "P" box at the value area's top right (a send that is on).
void value_tile_set_marker(lvq::Obj *tile, bool on);
void value_tile_set_title_color(lvq::Obj *tile, lvq::color_t color);
// The stored Display area of the value as of the last draw; null for an object that is no tile.
const lvq::Area *value_tile_get_value_area(const lvq::Obj *tile);
