#pragma once
// Drawing: the draw context of the DRAW_* events, the library's draw descriptors, and helpers that
// paint them with QPainter. Areas and points are local to the object being drawn (inclusive); the
// context knows the object's Display position for the things anchored to the Display (dash phase).
#include "widgets/lvq/img.h"
#include "widgets/lvq/obj.h"

#include <QImage>

class QPainter;

namespace lvq {

struct Font;

struct DrawCtx {
    QPainter *painter = nullptr;
    Area clip{};    // local area being repainted
    Point origin{}; // Display coordinates of the local (0, 0)
    Obj *obj = nullptr;
};

struct DrawRectDsc {
    coord_t radius = 0;
    color_t bg_color = 0xFFFF;
    opa_t bg_opa = LV_OPA_TRANSP;
    color_t border_color = 0x0000;
    coord_t border_width = 0;
    opa_t border_opa = LV_OPA_COVER;
    int32_t border_side = LV_BORDER_SIDE_FULL;
    bool border_post = false;
    color_t shadow_color = 0x0000;
    coord_t shadow_width = 0;
    coord_t shadow_ofs_x = 0;
    coord_t shadow_ofs_y = 0;
    coord_t shadow_spread = 0;
    opa_t shadow_opa = LV_OPA_COVER;
};

struct DrawLabelDsc {
    const Font *font = nullptr;
    color_t color = 0x0000;
    opa_t opa = LV_OPA_COVER;
    coord_t line_space = 0;
    coord_t letter_space = 0;
    coord_t ofs_x = 0;
    coord_t ofs_y = 0;
    int32_t align = LV_TEXT_ALIGN_AUTO;
    uint32_t flag = LV_TEXT_FLAG_NONE;
};

struct DrawLineDsc {
    color_t color = 0x0000;
    coord_t width = 1;
    coord_t dash_width = 0;
    coord_t dash_gap = 0;
    opa_t opa = LV_OPA_COVER;
    bool round_start = false;
    bool round_end = false;
};

struct DrawImgDsc {
    int16_t angle = 0;                       // 0.1 degree, clockwise
    uint16_t zoom = 256;                     // 256 = 1:1
    Point pivot{LV_COORD_MIN, LV_COORD_MIN}; // default: the picture's centre
    color_t recolor = 0x0000;
    opa_t recolor_opa = LV_OPA_TRANSP;
    opa_t opa = LV_OPA_COVER;
    bool antialias = true;
};

struct DrawArcDsc {
    color_t color = 0x0000;
    coord_t width = 1;
    opa_t opa = LV_OPA_COVER;
    bool rounded = false;
};

void draw_rect_dsc_init(DrawRectDsc *d);
void draw_label_dsc_init(DrawLabelDsc *d);
void draw_line_dsc_init(DrawLineDsc *d);
void draw_img_dsc_init(DrawImgDsc *d);
void draw_arc_dsc_init(DrawArcDsc *d);

// From the resolved style of a part, with the inherited opa applied (and the pressed darkening).
void obj_init_draw_rect_dsc(const Obj *obj, part_t part, DrawRectDsc *d);
void obj_init_draw_label_dsc(const Obj *obj, part_t part, DrawLabelDsc *d);
void obj_init_draw_line_dsc(const Obj *obj, part_t part, DrawLineDsc *d);
void obj_init_draw_img_dsc(const Obj *obj, part_t part, DrawImgDsc *d);
void obj_init_draw_arc_dsc(const Obj *obj, part_t part, DrawArcDsc *d);

// r = min(radius, min(w, h) / 2); background, then the border inside the box along the radius.
void draw_rect(DrawCtx *ctx, const DrawRectDsc *d, const Area *area);
// Only the shadow of a rectangle (drawn outside the shape, never under it).
void draw_shadow(DrawCtx *ctx, const DrawRectDsc *d, const Area *area);
// Text in an area: lines from the top, each aligned in the area's width; not clipped to the area.
void draw_label(DrawCtx *ctx, const DrawLabelDsc *d, const Area *area, const char *text,
                void *hint = nullptr);
void draw_label(DrawCtx *ctx, const DrawLabelDsc *d, const Area *area, const QString &text);
// Horizontal and vertical lines are exact (end point excluded, dashes anchored to the Display);
// other lines are antialiased.
void draw_line(DrawCtx *ctx, const DrawLineDsc *d, const Point *p1, const Point *p2);
// The picture at the area's top-left in its own size, transformed about the pivot.
void draw_img(DrawCtx *ctx, const DrawImgDsc *d, const Area *area, const ImgSrc &src);
// Angles in degrees, 0 at three o'clock, clockwise; radius is the outer radius.
void draw_arc(DrawCtx *ctx, const DrawArcDsc *d, const Point *center, uint16_t radius, uint16_t start_angle,
              uint16_t end_angle);

// A filled polygon (bg_color, bg_opa of the descriptor), antialiased; the line-mask fills of the
// library ("area below a segment") are drawn as polygons.
void draw_polygon(DrawCtx *ctx, const DrawRectDsc *d, const Point points[], uint16_t count);

// The library's integer trigonometry: sin and cos of whole degrees scaled to +-32767.
inline constexpr int32_t LV_TRIGO_SIN_MAX = 32767;
inline constexpr int32_t LV_TRIGO_SHIFT = 15;
int32_t trigo_sin(int16_t angle);
inline int32_t trigo_cos(int16_t angle) {
    return trigo_sin(static_cast<int16_t>(angle + 90));
}
// Rotates (0.1 degree, clockwise) and zooms (256 = 1:1) a point about a pivot, rounded to pixels.
void point_transform(Point *p, int32_t angle, int32_t zoom, const Point *pivot);

// Exact lines into a Format_RGB16 picture. p1 and p2 are picture coordinates; display_origin is the
// Display position of the picture's (0, 0) for the dash phase. Pixels are written (opa 255) or blended.
void draw_line_rgb16(QImage *img, const Point &display_origin, const DrawLineDsc *d, const Point &p1,
                     const Point &p2);
// The spans an exact line covers, in the coordinates of p1/p2: calls fn(x, y, w, h) for each run.
template <class F>
void line_spans(const Point &p1, const Point &p2, coord_t width, coord_t dash_w, coord_t dash_gap,
                const Point &display_origin, F &&fn);

// The shadow picture of a w x h shape (ARGB32 premultiplied), margin = width/2 + 1 + spread + max |ofs|
// on every side; the shape itself is cut out. Cached.
const QImage &shadow_image(coord_t w, coord_t h, coord_t radius, const DrawRectDsc &d, coord_t *margin);
coord_t shadow_margin(const DrawRectDsc &d);

// ---------------------------------------------------------------- template body

template <class F>
void line_spans(const Point &p1, const Point &p2, coord_t width, coord_t dash_w, coord_t dash_gap,
                const Point &o, F &&fn) {
    if (width <= 0) return;
    const coord_t before = width / 2; // ceil((w - 1) / 2)
    const coord_t after = (width - 1) / 2;
    const bool dashed = dash_w > 0 && dash_gap > 0;
    const coord_t period = dash_w + dash_gap;
    auto mod = [](coord_t a, coord_t m) { return ((a % m) + m) % m; };
    if (p1.y == p2.y) {
        const coord_t xa = std::min(p1.x, p2.x), xb = std::max(p1.x, p2.x); // covers xa .. xb - 1
        const coord_t y0 = p1.y - before, h = before + after + 1;
        if (!dashed) {
            if (xb > xa) fn(xa, y0, xb - xa, h);
            return;
        }
        coord_t run = -1;
        for (coord_t x = xa; x < xb; ++x) {
            const bool on = mod(x + o.x, period) <= dash_w;
            if (on && run < 0) run = x;
            if (!on && run >= 0) {
                fn(run, y0, x - run, h);
                run = -1;
            }
        }
        if (run >= 0) fn(run, y0, xb - run, h);
    } else if (p1.x == p2.x) {
        const coord_t ya = std::min(p1.y, p2.y), yb = std::max(p1.y, p2.y);
        const coord_t x0 = p1.x - before, w = before + after + 1;
        if (!dashed) {
            if (yb > ya) fn(x0, ya, w, yb - ya);
            return;
        }
        coord_t run = -1;
        for (coord_t y = ya; y < yb; ++y) {
            const coord_t m = mod(y + o.y, period);
            const bool on = (m >= 1 && m <= dash_w) || (y == ya && m == 0);
            if (on && run < 0) run = y;
            if (!on && run >= 0) {
                fn(x0, run, w, y - run);
                run = -1;
            }
        }
        if (run >= 0) fn(x0, run, w, yb - run);
    }
}

} // namespace lvq
