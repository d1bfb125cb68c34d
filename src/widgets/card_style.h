#pragma once
// What the filter card and the value tile share: the card look (a framed title strip over an item
// area, red when checked) and drawing from their style parts.
#include "widgets/lvq/draw.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/obj.h"

// The card's styles: 2 px frame with radius 4, grey title strip and items, red frame and title
// when checked. Padding 0; the object draws its own background and border.
void card_style_apply(lvq::Obj *obj);

// A colour read through the part's colour filter, as the graphics library's own drawing does.
lvq::color_t card_filtered(const lvq::Obj *obj, lvq::part_t part, lvq::color_t c);
// The part's text font (the default font when none is set).
const lvq::Font *card_part_font(const lvq::Obj *obj, lvq::part_t part);
// Fills area (object coordinates) with the part's background, radius and border.
void card_draw_part_rect(lvq::DrawCtx *ctx, const lvq::Obj *obj, lvq::part_t part, const lvq::Area &area);
