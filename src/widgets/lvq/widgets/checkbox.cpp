/*
 * Draws a square box with a tick when checked, and a text to its right. The text is kept twice: as
 * UTF-8 for measuring and for handing back, and as a QString for drawing. Box size, measured size
 * and drawing all rest on box_side, so a change there moves all three together.
 */
#include "widgets/lvq/widgets/checkbox.h"

#include "widgets/lvq/draw.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/obj_p.h"

#include <algorithm>

namespace lvq {

Checkbox::Checkbox(Obj *parent) : Obj(parent) {
    set_default_size(LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    flags &= ~(LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_SCROLL_ON_FOCUS);
    flags |= LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_CHECKABLE;
    set_text("Check box");
}

void Checkbox::theme_apply() {
    obj_add_style(this, theme::pad_gap(), LV_PART_MAIN);
    obj_add_style(this, theme::cb_marker(), LV_PART_INDICATOR);
    obj_add_style(this, theme::bg_color_primary(), LV_PART_INDICATOR | LV_STATE_CHECKED);
    obj_add_style(this, theme::cb_marker_checked(), LV_PART_INDICATOR | LV_STATE_CHECKED);
    obj_add_style(this, theme::pressed(), LV_PART_INDICATOR | LV_STATE_PRESSED);
}

// Null becomes an empty text. The size depends on the text, so the layout is marked dirty as well
// as the widget repainted.
void Checkbox::set_text(const char *t) {
    utf8_ = t ? t : "";
    text_ = QString::fromUtf8(utf8_.c_str());
    obj_mark_layout_as_dirty(this);
    update();
}

// The box follows the font: a line height of 16 with indicator paddings of 3 gives a side of 22.
coord_t Checkbox::box_side() const {
    const Font *f = get_style_text_font();
    return font_get_line_height(f) + get_style_pad_top(LV_PART_INDICATOR) +
           get_style_pad_bottom(LV_PART_INDICATOR);
}

Point Checkbox::self_size(coord_t) const {
    Point ts;
    txt_get_size(&ts, utf8_.c_str(), get_style_text_font(), get_style_text_letter_space(),
                 get_style_text_line_space(), LV_COORD_MAX, LV_TEXT_FLAG_NONE);
    const coord_t side = box_side();
    // Without text the gap is dropped too. With side 22, gap 8 and a text 60 wide, the result is
    // 90.
    const coord_t gap = ts.x > 0 ? get_style_pad_column() : 0;
    return {side + gap + ts.x, std::max(side, ts.y)};
}

Area Checkbox::box_area() const {
    Area ca;
    obj_get_content_coords(this, &ca);
    // Subtracting the object's own origin turns the content area into local coordinates.
    area_move(&ca, -coords().x1, -coords().y1);
    const coord_t side = box_side();
    return {ca.x1, ca.y1, ca.x1 + side - 1, ca.y1 + side - 1};
}

Res Checkbox::class_event(Event &e) {
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    if (e.code != LV_EVENT_DRAW_MAIN) return Res::Ok;
    DrawCtx *ctx = event_get_draw_ctx(&e);
    const Area box = box_area();
    DrawRectDsc bd;
    obj_init_draw_rect_dsc(this, LV_PART_INDICATOR, &bd);
    draw_rect(ctx, &bd, &box);
    if (has_state(LV_STATE_CHECKED)) {
        DrawLabelDsc md;
        draw_label_dsc_init(&md);
        obj_init_draw_label_dsc(this, LV_PART_INDICATOR, &md);
        md.align = LV_TEXT_ALIGN_CENTER;
        const coord_t lh = font_get_line_height(md.font);
        // Centres one line in the box: height 22 and line height 16 leave 3 above. A taller line
        // gets a negative offset and overhangs both edges.
        const Area ma{box.x1, box.y1 + (box.height() - lh) / 2, box.x2,
                      box.y1 + (box.height() - lh) / 2 + lh - 1};
        md.flag = LV_TEXT_FLAG_EXPAND;
        draw_label(ctx, &md, &ma, LV_SYMBOL_OK);
    }
    DrawLabelDsc td;
    draw_label_dsc_init(&td);
    obj_init_draw_label_dsc(this, LV_PART_MAIN, &td);
    td.flag = LV_TEXT_FLAG_EXPAND;
    const coord_t lh = font_get_line_height(td.font);
    const coord_t tx = box.x2 + 1 + get_style_pad_column();
    // The text line is centred on the box, not on the widget's height.
    const coord_t ty = box.y1 + (box.height() - lh) / 2;
    const Area ta{tx, ty, coords().width() - 1 - get_style_pad_right(), ty + lh - 1};
    draw_label(ctx, &td, &ta, text_);
    return Res::Ok;
}

Obj *checkbox_create(Obj *parent) {
    return create<Checkbox>(parent);
}
void checkbox_set_text(Obj *obj, const char *text) {
    if (Checkbox *c = dynamic_cast<Checkbox *>(obj)) c->set_text(text);
}
// The text is copied here as well, so the caller's buffer need not outlive the call.
void checkbox_set_text_static(Obj *obj, const char *text) {
    checkbox_set_text(obj, text);
}
// The pointer refers to the checkbox's own string, so it must not be used after the next set_text
// or once the object is gone.
const char *checkbox_get_text(const Obj *obj) {
    const Checkbox *c = dynamic_cast<const Checkbox *>(obj);
    return c ? c->text() : "";
}

} // namespace lvq
