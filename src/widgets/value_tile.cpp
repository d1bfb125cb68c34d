/*
 * Draws the tile from its stored texts, colours and style parts, and offers setters that change
 * those fields. A setter only stores the new value and invalidates the object; the picture changes
 * when the next draw event reaches class_event, which calls draw. The layout is worked out afresh
 * in each draw, and the value area is saved there in display coordinates for callers to read.
 */
#include "widgets/value_tile.h"

#include "widgets/card_style.h"
#include "widgets/lvq/color.h"
#include "widgets/lvq/draw.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/style.h"
#include "widgets/text_cut.h"
#include "widgets/ui_toolkit.h"

#include <algorithm>

using namespace lvq;

namespace {

// Gives null for a null object or one of another class, so the setters can be called on anything.
// The const_cast lets the const getter share this one check.
ValueTile *as_tile(const Obj *obj) {
    return const_cast<ValueTile *>(dynamic_cast<const ValueTile *>(obj));
}

void draw_centred(DrawCtx *ctx, const Area &area, const char *text, color_t color, const Font *font) {
    DrawLabelDsc d;
    draw_label_dsc_init(&d);
    d.color = color;
    d.font = font;
    d.align = LV_TEXT_ALIGN_CENTER;
    ui_draw_label_vcenter(ctx, &d, &area, text, nullptr);
}

} // namespace

ValueTile::ValueTile(Obj *parent) : Obj(parent) {}

// The box is 18 by 18 pixels, both ends included, and stays 4 pixels off the right and top edges.
// For x2 = 99 and y1 = 34 it spans x 78 to 95 and y 38 to 55.
Area ValueTile::marker_box(const Area &va) {
    return {va.x2 - 21, va.y1 + 4, va.x2 - 4, va.y1 + 21};
}

// Paints from back to front: frame, value background, line, texts and last the marker, which may
// cover part of the value.
void ValueTile::draw(DrawCtx *ctx) {
    const coord_t w = obj_get_width(this), h = obj_get_height(this);
    const coord_t b = get_style_border_width(LV_PART_MAIN);

    const Area whole{0, 0, w - 1, h - 1};
    card_draw_part_rect(ctx, this, LV_PART_MAIN, whole);

    const Font *title_font = card_part_font(this, LV_PART_MAIN);
    // With w = 100, h = 80, a border of 2 and a font line of 20, the strip gets the minimum of 32:
    // the title spans y 2 to 33 and the value area y 34 to 77, both x 2 to 97.
    const coord_t title_h = std::max(font_get_line_height(title_font), VALUE_TILE_TITLE_MIN_HEIGHT);
    const Area title_local{b, b, w - 1 - b, b + title_h - 1};
    const Area va{b, title_local.y2 + 1, w - 1 - b, h - 1 - b};
    // The drawing here uses coordinates local to the tile, so the copy for callers is moved by the
    // tile's position on the display.
    value_area = va;
    area_move(&value_area, coords().x1, coords().y1);

    card_draw_part_rect(ctx, this, LV_PART_ITEMS, va);

    DrawLineDsc line;
    draw_line_dsc_init(&line);
    line.color = card_filtered(this, LV_PART_INDICATOR, get_style_bg_color(LV_PART_INDICATOR));
    line.width = 1;
    // Lies on the last row of the title strip, not on the first row of the value area.
    const Point l1{va.x1, title_local.y2}, l2{va.x2 + 1, title_local.y2};
    draw_line(ctx, &line, &l1, &l2);

    draw_centred(ctx, title_local, title, title_color, title_font);
    draw_centred(ctx, va, value, card_filtered(this, LV_PART_ITEMS, get_style_text_color(LV_PART_ITEMS)),
                 card_part_font(this, LV_PART_ITEMS));

    if (marker) {
        DrawRectDsc box;
        draw_rect_dsc_init(&box);
        box.bg_color = palette_main(LV_PALETTE_RED);
        box.bg_opa = LV_OPA_COVER;
        box.border_color = 0x0000;
        box.border_width = 1;
        box.border_opa = LV_OPA_COVER;
        const Area mb = marker_box(va);
        draw_rect(ctx, &box, &mb);
        draw_centred(ctx, mb, VALUE_TILE_MARKER_TEXT, 0xFFFF, font_montserrat(18));
    }
}

Res ValueTile::class_event(Event &e) {
    // When the base class reports Inv, handling ends before this object is touched again.
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    if (e.code == LV_EVENT_DRAW_MAIN) draw(event_get_draw_ctx(&e));
    return Res::Ok;
}

Obj *value_tile_create(Obj *parent) {
    ValueTile *t = create<ValueTile>(parent);
    card_style_apply(t);
    // The value's plain and CHECKED colours sit on the ITEMS part, where draw looks up its text
    // colour.
    obj_set_style_text_color(t, 0xFFFF, LV_PART_ITEMS);
    obj_set_style_text_color(t, 0xFA08, LV_PART_ITEMS | LV_STATE_CHECKED);
    ui_obj_set_tag(t, UI_TAG_VALUE_TILE);
    return t;
}

void value_tile_set_title(Obj *obj, const char *text) {
    ValueTile *t = as_tile(obj);
    if (!t) return;
    // The limit leaves out the terminating NUL, for which the array has one byte more.
    text_cut_copy(t->title, VALUE_TILE_TEXT_MAX, text);
    obj_invalidate(t);
}

void value_tile_set_value(Obj *obj, const char *text) {
    ValueTile *t = as_tile(obj);
    if (!t) return;
    text_cut_copy(t->value, VALUE_TILE_TEXT_MAX, text);
    obj_invalidate(t);
}

void value_tile_set_marker(Obj *obj, bool on) {
    ValueTile *t = as_tile(obj);
    if (!t) return;
    t->marker = on ? 1 : 0;
    obj_invalidate(t);
}

void value_tile_set_title_color(Obj *obj, color_t color) {
    ValueTile *t = as_tile(obj);
    if (!t) return;
    t->title_color = color;
    obj_invalidate(t);
}

// Points into the tile, so it lives no longer than the tile and its contents change with later
// draws. Before the first draw the area is all zeros.
const Area *value_tile_get_value_area(const Obj *obj) {
    const ValueTile *t = as_tile(obj);
    return t ? &t->value_area : nullptr;
}
