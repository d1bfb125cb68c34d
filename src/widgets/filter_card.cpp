/*
 * Paints the card from its style parts and turns a press into a selected row. The draw code lays
 * out the title strip, dividers and rows from the current size and border width, and stores the
 * resulting areas in display coordinates. A press is tested against those stored areas, so hit
 * testing follows what was last drawn. The setters change only the stored text or selection and
 * invalidate the card; the next draw shows the change.
 */
#include "widgets/filter_card.h"

#include "widgets/card_style.h"
#include "widgets/lvq/color.h"
#include "widgets/lvq/draw.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/indev.h"
#include "widgets/lvq/style.h"
#include "widgets/text_cut.h"
#include "widgets/ui_toolkit.h"

#include <algorithm>

using namespace lvq;

namespace {

// Gives null for a null pointer or an object of another type, which the public functions check
// before use. The const_cast lets setters and getters share one lookup.
FilterCard *as_card(const Obj *obj) {
    return const_cast<FilterCard *>(dynamic_cast<const FilterCard *>(obj));
}

// Counts a lone CR as a line break too, while CR LF counts once, at the LF: "a\r\nb" has 2 lines.
// An empty text has 1.
int line_count(const char *text) {
    int lines = 1;
    for (const char *p = text; *p; ++p)
        if (*p == '\n' || (*p == '\r' && p[1] != '\n')) ++lines;
    return lines;
}

// White text centred in the area; a text of several lines in the built-in font, all lines centred.
void draw_centred_text(DrawCtx *ctx, const Area &area, const char *text, const Font *font) {
    const int lines = line_count(text);
    DrawLabelDsc d;
    draw_label_dsc_init(&d);
    d.color = 0xFFFF;
    d.align = LV_TEXT_ALIGN_CENTER;
    d.font = lines > 1 ? font_montserrat(18) : font;
    const coord_t block = lines * font_get_line_height(d.font);
    Area a = area;
    // A block taller than the area gives a negative offset, so the text sticks out equally above
    // and below.
    a.y1 = area.y1 + (area.height() - block) / 2;
    a.y2 = a.y1 + block;
    draw_label(ctx, &d, &a, text);
}

} // namespace

FilterCard::FilterCard(Obj *parent) : Obj(parent) {}

// Works in coordinates relative to the card and shifts only the stored areas by the card's display
// position.
void FilterCard::draw(DrawCtx *ctx) {
    const coord_t w = obj_get_width(this), h = obj_get_height(this);
    const coord_t b = get_style_border_width(LV_PART_MAIN);
    const coord_t ox = coords().x1, oy = coords().y1;

    const Area whole{0, 0, w - 1, h - 1};
    card_draw_part_rect(ctx, this, LV_PART_MAIN, whole);

    const Font *title_font = card_part_font(this, LV_PART_MAIN);
    const Font *item_font = card_part_font(this, LV_PART_ITEMS);
    const coord_t title_h = std::max(font_get_line_height(title_font), FILTER_CARD_TITLE_MIN_HEIGHT);
    const Area title_local{b, b, w - 1 - b, b + title_h - 1};
    const Area body{b, title_local.y2 + 1, w - 1 - b, h - 1 - b};

    card_draw_part_rect(ctx, this, LV_PART_ITEMS, body);

    // Two dividers b thick, inset by a tenth of the body's width; the bands between them are
    // v, v and the rest high.
    const coord_t v = std::max<coord_t>(0, (body.height() - 2 * b) / 3);
    const coord_t inset = body.width() / 10;
    // Example: a body 101 high with b = 2 gives v = 32, so the dividers start 32 and 66 below the
    // body's top and the last band gets the remaining 33 rows.
    const coord_t d1 = body.y1 + v;
    const coord_t d2 = d1 + b + v;
    DrawRectDsc divider;
    draw_rect_dsc_init(&divider);
    divider.bg_color = card_filtered(this, LV_PART_INDICATOR, get_style_bg_color(LV_PART_INDICATOR));
    divider.bg_opa = LV_OPA_COVER;
    const Area div1{body.x1 + inset, d1, body.x2 - inset, d1 + b - 1};
    const Area div2{body.x1 + inset, d2, body.x2 - inset, d2 + b - 1};
    draw_rect(ctx, &divider, &div1);
    draw_rect(ctx, &divider, &div2);

    const Area rows_local[FILTER_CARD_ROWS] = {
        {body.x1, body.y1, body.x2, d1 - 1},
        {body.x1, d1 + b, body.x2, d2 - 1},
        {body.x1, d2 + b, body.x2, body.y2},
    };
    // on_pressed and filter_card_get_row_area read these copies, so after a move or resize they
    // are out of date until the next draw.
    title_area = title_local;
    area_move(&title_area, ox, oy);
    for (int i = 0; i < FILTER_CARD_ROWS; ++i) {
        row_areas[i] = rows_local[i];
        area_move(&row_areas[i], ox, oy);
    }

    // The field is public and -1 means no row, so the index is checked before use. The highlight
    // goes down before the texts, which would otherwise be covered.
    if (selected >= 0 && selected < FILTER_CARD_ROWS) {
        DrawRectDsc sel;
        draw_rect_dsc_init(&sel);
        sel.bg_color = card_filtered(this, LV_PART_SELECTED, get_style_bg_color(LV_PART_SELECTED));
        sel.bg_opa = LV_OPA_COVER;
        draw_rect(ctx, &sel, &rows_local[selected]);
    }

    draw_centred_text(ctx, title_local, title, title_font);
    for (int i = 0; i < FILTER_CARD_ROWS; ++i)
        draw_centred_text(ctx, rows_local[i], rows[i], item_font);
}

// A press on the title or a divider matches no row and keeps the old selection. No event is sent
// from here.
void FilterCard::on_pressed() {
    Point p;
    indev_get_point(indev_get_act(), &p);
    for (int i = 0; i < FILTER_CARD_ROWS; ++i)
        if (row_areas[i].contains(p.x, p.y)) {
            selected = i;
            break;
        }
    obj_invalidate(this);
}

Res FilterCard::class_event(Event &e) {
    // The base class handles the event first; when it reports Inv, nothing of the card is touched
    // any more.
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    switch (e.code) {
    case LV_EVENT_DRAW_MAIN:
        draw(event_get_draw_ctx(&e));
        break;
    case LV_EVENT_PRESSED:
        on_pressed();
        break;
    default:
        break;
    }
    return Res::Ok;
}

Obj *filter_card_create(Obj *parent) {
    FilterCard *c = create<FilterCard>(parent);
    card_style_apply(c);
    ui_obj_set_tag(c, UI_TAG_FILTER_CARD);
    return c;
}

void filter_card_set_title(Obj *obj, const char *text) {
    FilterCard *c = as_card(obj);
    if (!c) return;
    text_cut_copy(c->title, FILTER_CARD_TEXT_MAX, text);
    obj_invalidate(c);
}

void filter_card_set_row(Obj *obj, int32_t row, const char *text) {
    FilterCard *c = as_card(obj);
    if (!c || row < 0 || row >= FILTER_CARD_ROWS) return;
    text_cut_copy(c->rows[row], FILTER_CARD_TEXT_MAX, text);
    obj_invalidate(c);
}

void filter_card_set_selected(Obj *obj, int32_t row) {
    FilterCard *c = as_card(obj);
    if (!c) return;
    // Unlike filter_card_set_row, an out-of-range row is not ignored: 7 selects row 2 and -5
    // clears the selection.
    c->selected = std::clamp<int32_t>(row, -1, FILTER_CARD_ROWS - 1);
    obj_invalidate(c);
}

int32_t filter_card_get_selected(const Obj *obj) {
    const FilterCard *c = as_card(obj);
    // -1 stands both for no selection and for an object that is not a filter card.
    return c ? c->selected : -1;
}

const Area *filter_card_get_row_area(const Obj *obj, int32_t row) {
    const FilterCard *c = as_card(obj);
    if (!c) return nullptr;
    if (row < 0 || row >= FILTER_CARD_ROWS) return &c->coords();
    // Points into the card itself, so it is valid only as long as the card lives and its contents
    // change with the next draw.
    return &c->row_areas[row];
}
