#pragma once
// What the filter card and the value tile share: the card look (a framed title strip over an item
// area, red when checked) and drawing from their style parts.
#include "widgets/lvq/draw.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/obj.h"
#include "widgets/lvq/style.h"

// The card's styles: 2 px frame with radius 4, grey title strip and items, red frame and title
// when checked. Padding 0; the object draws its own background and border.
void card_style_apply(lvq::Obj *obj);

// The plain white card a fader or a channel strip starts from (radius 8, 2 px light grey border
// drawn after the children, dark grey text, rows 10 and columns 2 apart), with pad on every side.
void card_style_init_white(lvq::Style *st, lvq::coord_t pad);

// A colour read through the part's colour filter, as the graphics library's own drawing does.
lvq::color_t card_filtered(const lvq::Obj *obj, lvq::part_t part, lvq::color_t c);
// The part's text font (the default font when none is set).
const lvq::Font *card_part_font(const lvq::Obj *obj, lvq::part_t part);
// Fills area (object coordinates) with the part's background, radius and border.
void card_draw_part_rect(lvq::DrawCtx *ctx, const lvq::Obj *obj, lvq::part_t part, const lvq::Area &area);
