/*
 * Draws a vertical level fader with a scale and a draggable knob, and converts between its value
 * and pixels. Values pass through a position from 0 to 1000: fader_pos_from_value and pos_to_y
 * lead to the screen, and on_pressing goes back the other way. Layout derives the track and the
 * travel from the object's size, padding and knob size, and painting and dragging both rely on
 * those fields. A drag sends LV_EVENT_VALUE_CHANGED, while fader_set_value only repaints.
 */
#include "widgets/fader.h"

#include "widgets/card_style.h"
#include "widgets/lvq/color.h"
#include "widgets/lvq/draw.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/img.h"
#include "widgets/lvq/indev.h"

#include <QString>

#include <algorithm>

using namespace lvq;

// Scale marks in tenths of the number shown: -500 is labelled -50. The first entry is the
// exception, as draw labels it with minus infinity, so the lowest mark must stay first.
const int32_t FADER_MARKS[FADER_MARK_COUNT] = {-1200, -500, -400, -300, -200, -100, -50, 0, 50, 100};

namespace {

constexpr color_t TRACK_COLOR = 0x2104;
constexpr coord_t GLOW_WIDTH = 24;

int32_t g_mark_pos[FADER_MARK_COUNT];
bool g_marks_ready = false;

// The mark positions depend only on the table, so they are worked out once, on first use, and
// shared by every fader.
void marks_init() {
    if (g_marks_ready) return;
    for (int i = 0; i < FADER_MARK_COUNT; ++i)
        g_mark_pos[i] = fader_pos_from_value(FADER_MARKS[i]);
    g_marks_ready = true;
}

Fader *as_fader(const Obj *obj) {
    return const_cast<Fader *>(dynamic_cast<const Fader *>(obj));
}

const Font *obj_font(const Obj *obj) {
    const Font *f = obj->get_style_text_font();
    return f ? f : font_default();
}

} // namespace

const int32_t *fader_mark_positions() {
    marks_init();
    return g_mark_pos;
}

Fader::Fader(Obj *parent) : Obj(parent) {
    set_default_size(130, 130);
    marks_init();
}

// Position 0 lies on travel_bottom and larger positions lie higher. With a travel from 20 to 200,
// position 500 gives 200 - 500 * 181 / 1000 = 110. The product is formed in 64 bits so it cannot
// overflow.
coord_t Fader::pos_to_y(int32_t pos) const {
    return travel_bottom -
           static_cast<coord_t>(static_cast<int64_t>(pos) * (travel_bottom - travel_top + 1) / 1000);
}

// Relative to the fader, with inclusive edges: a knob 40 high centred on y 110 covers 90 to 129.
// The hit test and the painting both use this rectangle, so they agree.
Area Fader::knob_area() const {
    const coord_t cy = pos_to_y(fader_pos_from_value(value));
    const coord_t x = (track_x1 + track_x2 + 1) / 2 - knob_width / 2;
    const coord_t y = cy - knob_height / 2;
    return {x, y, x + knob_width - 1, y + knob_height - 1};
}

// Unlike knob_area, this is in screen coordinates.
Point Fader::knob_center() const {
    const Area k = knob_area();
    return {static_cast<coord_t>(coords().x1 + (k.x1 + k.x2) / 2),
            static_cast<coord_t>(coords().y1 + pos_to_y(fader_pos_from_value(value)))};
}

void Fader::layout() {
    const coord_t w = obj_get_width(this), h = obj_get_height(this);
    const coord_t lw = txt_get_width(QStringLiteral("-00"), obj_font(this), get_style_text_letter_space());
    tick_length = 10;
    label_gap = 4;
    // Leaves the inner part of each tick under the knob: a width of 50 gives a gap of 18, so about
    // 5 of the 10 tick pixels are covered. Narrow knobs get a gap of 4.
    const int gap = (knob_width - 10 - 4) / 2;
    tick_gap = static_cast<int16_t>(gap < 5 ? 4 : gap);
    // Shifts the 4-pixel track right to make room for the labels. At width 130 with a label width
    // of 24 it covers x 77 to 80.
    track_x1 = static_cast<int16_t>((w + lw + 4) / 2 - 2);
    track_x2 = static_cast<int16_t>(track_x1 + 3);
    track_y1 = static_cast<int16_t>(get_style_pad_top());
    track_y2 = static_cast<int16_t>(h - get_style_pad_bottom() - 1);
    // Keeps half a knob height free at both ends, so the travel is shorter than the track by about
    // one knob.
    travel_top = static_cast<int16_t>(knob_height / 2 + get_style_pad_top());
    travel_bottom = static_cast<int16_t>(h - knob_height / 2 - get_style_pad_bottom());
}

void Fader::draw(DrawCtx *ctx) {
    // track
    DrawRectDsc track;
    draw_rect_dsc_init(&track);
    track.radius = LV_RADIUS_CIRCLE;
    track.bg_color = TRACK_COLOR;
    track.bg_opa = LV_OPA_COVER;
    const Area ta{track_x1, track_y1, track_x2, track_y2};
    draw_rect(ctx, &track, &ta);

    // scale: ticks on both sides of the track, labels right-aligned left of the left ticks
    DrawLineDsc tick;
    draw_line_dsc_init(&tick);
    tick.color = 0xFFFF;
    tick.width = 1;
    DrawLabelDsc label;
    draw_label_dsc_init(&label);
    // Our own text look: the fader's colour and font, as the pages set them on the fader.
    obj_init_draw_label_dsc(this, LV_PART_MAIN, &label);
    label.align = LV_TEXT_ALIGN_RIGHT;
    const coord_t lh = label.font->line_height;
    const coord_t left_start = track_x1 - tick_gap - tick_length;
    const int32_t *pos = fader_mark_positions();
    for (int i = 0; i < FADER_MARK_COUNT; ++i) {
        const coord_t y = pos_to_y(pos[i]);
        const Point l1{left_start, y}, l2{track_x1 - tick_gap, y};
        draw_line(ctx, &tick, &l1, &l2);
        const Point r1{track_x2 + tick_gap + 1, y}, r2{track_x2 + tick_gap + 1 + tick_length, y};
        draw_line(ctx, &tick, &r1, &r2);
        const Area la{0, y - lh / 2, left_start - label_gap, y - lh / 2 + lh - 1};
        if (i == 0)
            draw_label(ctx, &label, &la, QStringLiteral("-\u221E"));
        else
            draw_label(ctx, &label, &la, QString::number(FADER_MARKS[i] / 10));
    }

    // lit track from the knob centre down, with its glow
    const coord_t cy = pos_to_y(fader_pos_from_value(value));
    DrawRectDsc lit;
    draw_rect_dsc_init(&lit);
    lit.radius = LV_RADIUS_CIRCLE;
    lit.bg_color = fill_color;
    lit.bg_opa = LV_OPA_COVER;
    lit.shadow_width = GLOW_WIDTH;
    lit.shadow_color = fill_color;
    lit.shadow_opa = LV_OPA_COVER;
    // The lit part ends at the track's bottom, not at travel_bottom, so some of it shows even at
    // position 0.
    const Area la{track_x1, cy, track_x2, track_y2};
    draw_rect(ctx, &lit, &la);

    const Area knob = knob_area();
    if (pressed) {
        // Reuses the lit track's colour and shadow on a rectangle one pixel larger than the knob.
        // It must be drawn before the knob, which then covers its middle.
        DrawRectDsc glow = lit;
        glow.radius = 12;
        Area ga = knob;
        area_increase(&ga, 1, 1);
        draw_rect(ctx, &glow, &ga);
    }

    if (knob_width > 0 && knob_height > 0) {
        DrawImgDsc img;
        draw_img_dsc_init(&img);
        draw_img(ctx, &img, &knob, ImgSrc(knob_image.c_str()));
    } else {
        DrawRectDsc fallback;
        draw_rect_dsc_init(&fallback);
        fallback.radius = 4;
        fallback.bg_color = palette_main(LV_PALETTE_GREEN);
        fallback.bg_opa = LV_OPA_COVER;
        draw_rect(ctx, &fallback, &knob);
    }
}

Res Fader::on_pressing() {
    Point p;
    indev_get_point(indev_get_act(), &p);
    const coord_t py = p.y - coords().y1;
    const coord_t span = travel_bottom - travel_top;
    // The inverse of pos_to_y: with the travel from 20 to 200, y 110 gives 90 * 1000 / 180 = 500.
    // A travel of zero or less gives 0 instead of a division by zero, and the clamp holds a finger
    // beyond the ends at the end position.
    int32_t e = span > 0 ? (travel_bottom - py) * 1000 / span : 0;
    e = std::clamp(e, 0, 1000);
    const int32_t nv = fader_value_from_pos(e);
    if (nv == value) return Res::Ok;
    // Stored before the event is sent, so that a handler reading the fader gets the new value. A
    // handler may also delete the fader, and Inv then stops the repaint.
    value = nv;
    if (event_send(this, LV_EVENT_VALUE_CHANGED) == Res::Inv) return Res::Inv;
    obj_invalidate(this);
    return Res::Ok;
}

Res Fader::class_event(Event &e) {
    if (e.code == LV_EVENT_DRAW_MAIN) {
        // The base class paints first, so that the track, scale and knob end up on top of it.
        if (Obj::class_event(e) == Res::Inv) return Res::Inv;
        draw(event_get_draw_ctx(&e));
        return Res::Ok;
    }
    if (e.code == LV_EVENT_DRAW_MAIN_END) return Res::Ok;
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;

    switch (e.code) {
    case LV_EVENT_SIZE_CHANGED:
        layout();
        break;
    case LV_EVENT_PRESSED: {
        Point p;
        indev_get_point(indev_get_act(), &p);
        const Area k = knob_area();
        // A press beside the knob starts no drag and does not make the value jump; pressed stays 0
        // and the PRESSING events that follow are ignored.
        if (!k.contains(p.x - coords().x1, p.y - coords().y1)) break;
        pressed = 1;
        obj_invalidate(this);
        // The drag belongs to the knob: nothing above may turn it into a scroll.
        obj_clear_flag(this, LV_OBJ_FLAG_SCROLL_CHAIN | LV_OBJ_FLAG_SCROLLABLE);
        break;
    }
    case LV_EVENT_PRESSING:
        if (pressed) return on_pressing();
        break;
    case LV_EVENT_RELEASED:
    case LV_EVENT_PRESS_LOST:
        // A lost press ends the drag too, so the fader never keeps the scroll flags cleared.
        pressed = 0;
        obj_invalidate(this);
        // Runs after every press, including one that missed the knob, so both flags are set
        // whenever a press has ended.
        obj_add_flag(this, LV_OBJ_FLAG_SCROLL_CHAIN | LV_OBJ_FLAG_SCROLLABLE);
        break;
    default:
        break;
    }
    return Res::Ok;
}

Obj *fader_create(Obj *parent) {
    Fader *f = create<Fader>(parent);
    // The style is a member of the fader, so it lives as long as the object it is attached to.
    Style *s = &f->style;
    card_style_init_white(s, 16);
    obj_add_style(f, s, LV_PART_MAIN);
    fader_set_knob_image(f, FADER_KNOB_DEFAULT);
    return f;
}

void fader_set_knob_image(Obj *obj, const char *path) {
    Fader *f = as_fader(obj);
    if (!f) return;
    f->knob_image = path ? path : "";
    coord_t w = 0, h = 0;
    // If the decoder cannot report a size, both dimensions become 0, and draw tests them to decide
    // whether to use the image.
    if (!img_decoder_get_info(ImgSrc(f->knob_image.c_str()), &w, &h)) w = h = 0;
    f->knob_width = static_cast<int16_t>(w);
    f->knob_height = static_cast<int16_t>(h);
    obj_invalidate(f);
}

void fader_set_value(Obj *obj, int32_t value) {
    Fader *f = as_fader(obj);
    // An unchanged value causes no repaint. The value is stored as given, without a range check.
    if (!f || f->value == value) return;
    f->value = value;
    obj_invalidate(f);
}

int32_t fader_get_value(const Obj *obj) {
    const Fader *f = as_fader(obj);
    return f ? f->value : 0;
}

void fader_set_fill_color(Obj *obj, color_t color) {
    Fader *f = as_fader(obj);
    if (!f) return;
    f->fill_color = color;
    obj_invalidate(f);
}

// Smallest y of the travel, relative to the fader's top edge; 0 when the object is not a fader.
int16_t fader_get_travel_top(const Obj *obj) {
    const Fader *f = as_fader(obj);
    return f ? f->travel_top : 0;
}

int16_t fader_get_travel_bottom(const Obj *obj) {
    const Fader *f = as_fader(obj);
    return f ? f->travel_bottom : 0;
}
