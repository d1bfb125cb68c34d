#pragma once
// The filter card: a checkable button drawn as a title strip over three rows (frequency, family
// and slope of a filter, or the three values of a peaking band). A press on a row selects it; the
// checked state toggles on click as for any checkable object, and the page decides what follows.
//
// The whole look is drawn from the style parts, so pages restyle it with plain style calls:
// MAIN (frame, title strip, border width, title font), INDICATOR (row dividers), ITEMS (row area,
// row font) and SELECTED (the selected row), each also in the CHECKED state. The main part's own
// background and border are transparent, so the base drawing shows nothing under ours.
#include "widgets/lvq/obj.h"

#include <cstdint>

constexpr int FILTER_CARD_TEXT_MAX = 15; // bytes, without the NUL
constexpr int FILTER_CARD_ROWS = 3;
constexpr lvq::coord_t FILTER_CARD_TITLE_MIN_HEIGHT = 32;
// A text of more than one line is drawn in the built-in font with this line height, so two fit.
constexpr lvq::coord_t FILTER_CARD_MULTILINE_HEIGHT = 21;

class FilterCard : public lvq::Obj {
public:
    explicit FilterCard(lvq::Obj *parent);
    lvq::Res class_event(lvq::Event &e) override;

    char title[FILTER_CARD_TEXT_MAX + 1] = "title";
    char rows[FILTER_CARD_ROWS][FILTER_CARD_TEXT_MAX + 1] = {"item 0", "item 1", "item 2"};
    // Display coordinates, updated at every draw.
    lvq::Area title_area{};
    lvq::Area row_areas[FILTER_CARD_ROWS]{};
    int32_t selected = -1;

private:
    void draw(lvq::DrawCtx *ctx);
    void on_pressed();
};

lvq::Obj *filter_card_create(lvq::Obj *parent);
// Copy at most 15 bytes (cut before a UTF-8 character that would not fit whole); null is empty.
void filter_card_set_title(lvq::Obj *card, const char *text);
// Rows 0..2; any other row is ignored.
void filter_card_set_row(lvq::Obj *card, int32_t row, const char *text);
// Clamped to -1..2 (-1: none). No event.
void filter_card_set_selected(lvq::Obj *card, int32_t row);
int32_t filter_card_get_selected(const lvq::Obj *card);
// The stored Display area of row 0..2 as of the last draw; for another row the card's own area.
// Null for an object that is not a filter card.
const lvq::Area *filter_card_get_row_area(const lvq::Obj *card, int32_t row);
