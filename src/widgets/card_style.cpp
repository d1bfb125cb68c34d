/*
 * Sets up the look of cards and draws their parts. card_style_apply puts local styles on one
 * object, with separate colours for its checked state, while card_style_init_white fills a style
 * object the caller provides. The card_ helpers read the styles of a part back from an object and
 * paint it.
 */
#include "widgets/card_style.h"

#include "widgets/lvq/color.h"
#include "widgets/lvq/style.h"

using namespace lvq;

void card_style_apply(Obj *obj) {
    obj_add_flag(obj, LV_OBJ_FLAG_CHECKABLE);
    obj_set_style_pad_all(obj, 0, LV_PART_MAIN);
    // The main part's background and border are transparent, yet colours are set for them below.
    // card_draw_part_rect reads those colours and paints them at full opacity.
    obj_set_style_bg_opa(obj, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_set_style_border_opa(obj, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_set_style_bg_color(obj, 0x52CB, LV_PART_MAIN);
    obj_set_style_border_color(obj, 0x52CB, LV_PART_MAIN);
    obj_set_style_border_width(obj, 2, LV_PART_MAIN);
    obj_set_style_radius(obj, 4, LV_PART_MAIN);
    obj_set_style_bg_color(obj, 0x52CB, LV_PART_INDICATOR);
    obj_set_style_bg_color(obj, 0x39E8, LV_PART_ITEMS);
    obj_set_style_radius(obj, 0, LV_PART_ITEMS);
    obj_set_style_border_width(obj, 0, LV_PART_ITEMS);
    obj_set_style_bg_color(obj, 0x39E8, LV_PART_SELECTED);
    // Overrides for the checked state. The indicator and items parts get none here, so they keep
    // the colours set above.
    obj_set_style_bg_color(obj, 0xA965, LV_PART_MAIN | LV_STATE_CHECKED);
    obj_set_style_border_color(obj, 0xFA08, LV_PART_MAIN | LV_STATE_CHECKED);
    obj_set_style_bg_color(obj, 0xFA08, LV_PART_SELECTED | LV_STATE_CHECKED);
}

void card_style_init_white(Style *st, coord_t pad) {
    // Must come before the setters, since initialising clears the style.
    style_init(st);
    style_set_radius(st, 8);
    style_set_bg_opa(st, LV_OPA_COVER);
    style_set_bg_color(st, 0xFFFF);
    style_set_border_color(st, palette_lighten(LV_PALETTE_GREY, 2));
    style_set_border_width(st, 2);
    // Draws the border after the children, so they cannot cover the card's edge.
    style_set_border_post(st, true);
    style_set_text_color(st, palette_darken(LV_PALETTE_GREY, 4));
    style_set_pad_all(st, pad);
    style_set_pad_row(st, 10);
    style_set_pad_column(st, 2);
    style_set_line_color(st, palette_main(LV_PALETTE_GREY));
    style_set_line_width(st, 1);
}

color_t card_filtered(const Obj *obj, part_t part, color_t c) {
    // The filter is applied as darkening by its opacity; 0 means no filter and returns the colour
    // as it is.
    const opa_t f = obj->get_style_color_filter_opa(part);
    return f ? color_darken(c, f) : c;
}

const Font *card_part_font(const Obj *obj, part_t part) {
    const Font *f = obj->get_style_text_font(part);
    // A part without a font of its own gets the default one, so the result can be used for drawing
    // directly.
    return f ? f : font_default();
}

// Ignores the opacity in the object's style and paints solid. Fields not set here keep the
// defaults from draw_rect_dsc_init, which must therefore run first.
void card_draw_part_rect(DrawCtx *ctx, const Obj *obj, part_t part, const Area &area) {
    DrawRectDsc d;
    draw_rect_dsc_init(&d);
    d.bg_color = card_filtered(obj, part, obj->get_style_bg_color(part));
    d.bg_opa = LV_OPA_COVER;
    d.radius = obj->get_style_radius(part);
    d.border_width = obj->get_style_border_width(part);
    d.border_color = card_filtered(obj, part, obj->get_style_border_color(part));
    d.border_opa = LV_OPA_COVER;
    draw_rect(ctx, &d, &area);
}
