/*
 * Turns an object's style values into QPainter calls. The obj_init_draw_*_dsc functions read the
 * styles of one part into a descriptor, with the object's opacity and colour filter already worked
 * in, and the draw_* functions paint from that descriptor alone. obj_paint sends the main and post
 * drawing events, with the painter and clip in a DrawCtx. Shadows and post drawing that must lie
 * outside the object or above its children go to companion widgets, which obj_refresh_companions
 * creates, places, restacks and deletes. Shadow images are kept in a cache shared by draw_shadow
 * and the shadow companion.
 */
#include "widgets/lvq/draw.h"

#include "widgets/lvq/color.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/obj_p.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QPaintEvent>

#include <algorithm>
#include <cmath>

namespace lvq {

namespace {

// Multiplies two opacities where 255 is full, rounding to nearest through the added 127. 255 with
// x gives exactly x and 0 gives 0; 128 with 128 gives (16384 + 127) / 255 = 64. The product is
// formed as unsigned, so it is not cut to the width of opa_t before the division.
opa_t mul_opa(opa_t a, opa_t b) {
    return static_cast<opa_t>((unsigned(a) * b + 127) / 255);
}

// Darkens a colour by the part's colour filter opacity; a filter of 0 returns the colour
// untouched.
color_t filter(const Obj *obj, part_t part, color_t c) {
    const opa_t f = obj->get_style_color_filter_opa(part);
    return f ? color_darken(c, f) : c;
}

} // namespace

// ---------------------------------------------------------------- descriptors

void draw_rect_dsc_init(DrawRectDsc *d) {
    *d = DrawRectDsc{};
}
void draw_label_dsc_init(DrawLabelDsc *d) {
    *d = DrawLabelDsc{};
    // Gives a caller that sets no font one with a usable line height; draw_label makes the same
    // substitution for a null font.
    d->font = font_default();
}
void draw_line_dsc_init(DrawLineDsc *d) {
    *d = DrawLineDsc{};
}
void draw_img_dsc_init(DrawImgDsc *d) {
    *d = DrawImgDsc{};
}
void draw_arc_dsc_init(DrawArcDsc *d) {
    *d = DrawArcDsc{};
}

// Each opacity is multiplied by the part's overall opacity and each colour goes through the filter
// here, so draw_rect must not apply either again. Only the fields listed are written; others in
// the descriptor keep what they held.
void obj_init_draw_rect_dsc(const Obj *obj, part_t part, DrawRectDsc *d) {
    const opa_t opa = obj->get_style_opa(part);
    d->radius = obj->get_style_radius(part);
    d->bg_opa = mul_opa(obj->get_style_bg_opa(part), opa);
    d->bg_color = filter(obj, part, obj->get_style_bg_color(part));
    d->border_width = obj->get_style_border_width(part);
    d->border_opa = mul_opa(obj->get_style_border_opa(part), opa);
    d->border_color = filter(obj, part, obj->get_style_border_color(part));
    d->border_side = obj->get_style_border_side(part);
    d->border_post = obj->get_style_border_post(part);
    d->shadow_width = obj->get_style_shadow_width(part);
    d->shadow_opa = mul_opa(obj->get_style_shadow_opa(part), opa);
    d->shadow_color = filter(obj, part, obj->get_style_shadow_color(part));
    d->shadow_ofs_x = obj->get_style_shadow_ofs_x(part);
    d->shadow_ofs_y = obj->get_style_shadow_ofs_y(part);
    d->shadow_spread = obj->get_style_shadow_spread(part);
}

void obj_init_draw_label_dsc(const Obj *obj, part_t part, DrawLabelDsc *d) {
    d->opa = mul_opa(obj->get_style_text_opa(part), obj->get_style_opa(part));
    d->color = filter(obj, part, obj->get_style_text_color(part));
    d->font = obj->get_style_text_font(part);
    if (!d->font) d->font = font_default();
    d->letter_space = obj->get_style_text_letter_space(part);
    d->line_space = obj->get_style_text_line_space(part);
    d->align = obj->get_style_text_align(part);
}

void obj_init_draw_line_dsc(const Obj *obj, part_t part, DrawLineDsc *d) {
    d->opa = mul_opa(obj->get_style_line_opa(part), obj->get_style_opa(part));
    d->width = obj->get_style_line_width(part);
    d->color = filter(obj, part, obj->get_style_line_color(part));
    d->dash_width = obj->get_style_line_dash_width(part);
    d->dash_gap = obj->get_style_line_dash_gap(part);
    // One style value drives both ends, so a styled line is rounded at both or at neither.
    d->round_start = d->round_end = obj->get_style_line_rounded(part);
}

void obj_init_draw_img_dsc(const Obj *obj, part_t part, DrawImgDsc *d) {
    d->opa = mul_opa(obj->get_style_img_opa(part), obj->get_style_opa(part));
    d->recolor = obj->get_style_img_recolor(part);
    d->recolor_opa = obj->get_style_img_recolor_opa(part);
    const opa_t f = obj->get_style_color_filter_opa(part);
    if (f) { // the pressed darkening on a picture: recolour towards black
        // An existing tint is darkened and keeps its strength, while an untinted picture gets
        // black at the filter's opacity. The colour has to be chosen first, because it tests
        // recolor_opa before the next line replaces a zero there with f.
        d->recolor = d->recolor_opa ? color_darken(d->recolor, f) : 0x0000;
        d->recolor_opa = d->recolor_opa ? d->recolor_opa : f;
    }
}

void obj_init_draw_arc_dsc(const Obj *obj, part_t part, DrawArcDsc *d) {
    d->width = obj->get_style_arc_width(part);
    d->color = filter(obj, part, obj->get_style_arc_color(part));
    d->opa = mul_opa(obj->get_style_arc_opa(part), obj->get_style_opa(part));
    d->rounded = obj->get_style_arc_rounded(part);
}

// ---------------------------------------------------------------- rectangles

static coord_t clamp_radius(coord_t r, coord_t w, coord_t h) {
    // Limits the radius to half the shorter side and to zero or more: a radius of 50 on a 40 x 20
    // rectangle becomes 10.
    return std::max<coord_t>(0, std::min(r, std::min(w, h) / 2));
}

// Paints shadow, background and border in that order, each over the one before. The area's x2 and
// y2 are inclusive, and an empty area draws nothing. The painter's render hints are restored after
// each rounded step, so later drawing is unaffected.
void draw_rect(DrawCtx *ctx, const DrawRectDsc *d, const Area *a) {
    QPainter &p = *ctx->painter;
    const coord_t w = a->width(), h = a->height();
    if (w <= 0 || h <= 0) return;
    if (d->shadow_width > 0 && d->shadow_opa > LV_OPA_MIN) draw_shadow(ctx, d, a);
    const coord_t r = clamp_radius(d->radius, w, h);
    const QRectF rect(a->x1, a->y1, w, h);
    if (d->bg_opa > LV_OPA_MIN) {
        const QColor c = color_to_qcolor(d->bg_color, d->bg_opa);
        if (r == 0) {
            // Square corners on whole pixels need no path or antialiasing, so the plain fill is
            // enough.
            p.fillRect(QRect(a->x1, a->y1, w, h), c);
        } else {
            QPainterPath path;
            path.addRoundedRect(rect, r, r);
            p.save();
            p.setRenderHint(QPainter::Antialiasing, true);
            p.fillPath(path, c);
            p.restore();
        }
    }
    const coord_t bw = d->border_width;
    if (bw <= 0 || d->border_opa <= LV_OPA_MIN || d->border_side == LV_BORDER_SIDE_NONE) return;
    const QColor bc = color_to_qcolor(d->border_color, d->border_opa);
    const int32_t side = d->border_side;
    // The side value is a bit mask; each chosen side gets an inset of the border width and the
    // others 0, which the square and the rounded branch both use.
    const coord_t il = (side & LV_BORDER_SIDE_LEFT) ? bw : 0, ir = (side & LV_BORDER_SIDE_RIGHT) ? bw : 0;
    const coord_t it = (side & LV_BORDER_SIDE_TOP) ? bw : 0, ib = (side & LV_BORDER_SIDE_BOTTOM) ? bw : 0;
    if (r == 0) { // exact, no antialiasing
        if (it) p.fillRect(QRect(a->x1, a->y1, w, std::min(it, h)), bc);
        // The + 1 follows from the inclusive y2: with y2 = 9 and a border of 2 the strip starts at
        // 8 and covers rows 8 and 9. The max and min keep a border thicker than the rectangle
        // inside it.
        if (ib) p.fillRect(QRect(a->x1, std::max(a->y1, a->y2 - ib + 1), w, std::min(ib, h)), bc);
        // The left and right strips run only between the top and bottom ones. If they overlapped,
        // a translucent border would be blended twice in the corners. A height of 20 with borders
        // of 3 above and below leaves strips of 14.
        const coord_t y1 = a->y1 + it, hh = h - it - ib;
        if (hh > 0) {
            if (il) p.fillRect(QRect(a->x1, y1, std::min(il, w), hh), bc);
            if (ir) p.fillRect(QRect(std::max(a->x1, a->x2 - ir + 1), y1, std::min(ir, w), hh), bc);
        }
        return;
    }
    QPainterPath path;
    // With the odd-even rule the inner rectangle cuts a hole in the outer one and the ring between
    // them is the border. When the insets use up the whole width or height, no hole is added and
    // the shape is filled solid.
    path.setFillRule(Qt::OddEvenFill);
    path.addRoundedRect(rect, r, r);
    const QRectF inner(a->x1 + il, a->y1 + it, w - il - ir, h - it - ib);
    if (inner.width() > 0 && inner.height() > 0) {
        // The inner corner is tighter by the border width, which keeps the ring equally thick
        // round the bend: an outer radius of 10 and a border of 3 give 7.
        const coord_t ri = std::max<coord_t>(0, r - bw);
        path.addRoundedRect(inner, ri, ri);
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillPath(path, bc);
    p.restore();
}

// ---------------------------------------------------------------- shadows

coord_t shadow_margin(const DrawRectDsc &d) {
    // Room on every side for half the blur, one spare pixel, the outward spread and the larger of
    // the two offsets. Width 20, spread 2 and offsets 0 and 4 give 10 + 1 + 2 + 4 = 17. Using one
    // margin for all sides keeps the placing simple: the object's corner is at (m, m) in the
    // image.
    return d.shadow_width / 2 + 1 + std::max<coord_t>(0, d.shadow_spread) +
           std::max(std::abs(d.shadow_ofs_x), std::abs(d.shadow_ofs_y));
}

namespace {

// Holds every value that changes the pixels of a shadow image. Position is left out, so equal
// objects in different places share one image. A new style value that affects the shadow has to be
// added to the fields, the comparison and the hash.
struct ShadowKey {
    coord_t w, h, r, sw, spread, ox, oy;
    color_t c;
    opa_t opa;
    bool operator==(const ShadowKey &o) const {
        return w == o.w && h == o.h && r == o.r && sw == o.sw && spread == o.spread && ox == o.ox &&
               oy == o.oy && c == o.c && opa == o.opa;
    }
};
// QHash finds this by argument-dependent lookup, so it has to stay in the same namespace as
// ShadowKey.
size_t qHash(const ShadowKey &k, size_t seed = 0) {
    return qHashMulti(seed, k.w, k.h, k.r, k.sw, k.spread, k.ox, k.oy, k.c, k.opa);
}

// One box blur of width k per axis: a linear falloff from full strength k/2 inside the edge to zero
// k/2 outside, which is the look of the library's shadow.
void box_blur(std::vector<uint16_t> &a, int W, int H, int k) {
    // A window of one sample or less would change nothing, so the shape keeps its sharp edge.
    if (k <= 1) return;
    std::vector<uint32_t> tmp(static_cast<size_t>(W) * H);
    // The window reaches from lo before a sample to hi after it, and lo + hi + 1 is k. For k = 5
    // that is 2 and 2; for k = 4 it is 2 and 1.
    const int lo = k / 2, hi = k - 1 - lo;
    for (int y = 0; y < H; ++y) {
        const uint16_t *row = &a[static_cast<size_t>(y) * W];
        uint32_t sum = 0;
        // Fills the window for the first pixel of the row; from there each step drops one sample
        // and adds one, so the cost per pixel does not grow with k. Positions outside the image
        // count as zero.
        for (int x = -lo; x <= hi; ++x)
            if (x >= 0 && x < W) sum += row[x];
        for (int x = 0; x < W; ++x) {
            // The row pass stores plain sums. Dividing only once, after the column pass, avoids
            // rounding twice.
            tmp[static_cast<size_t>(y) * W + x] = sum;
            const int out = x - lo, in = x + hi + 1;
            if (out >= 0) sum -= row[out];
            if (in < W) sum += row[in];
        }
    }
    for (int x = 0; x < W; ++x) {
        uint64_t sum = 0;
        for (int y = -lo; y <= hi; ++y)
            if (y >= 0 && y < H) sum += tmp[static_cast<size_t>(y) * W + x];
        for (int y = 0; y < H; ++y) {
            // The divisor stays k * k even where the window hangs over the image edge, so the
            // missing samples act as empty space. With k = 4 inside a full shape the sum is 16 *
            // 255, which gives 255 again.
            a[static_cast<size_t>(y) * W + x] = static_cast<uint16_t>(sum / (static_cast<uint64_t>(k) * k));
            const int out = y - lo, in = y + hi + 1;
            if (out >= 0) sum -= tmp[static_cast<size_t>(out) * W + x];
            if (in < H) sum += tmp[static_cast<size_t>(in) * W + x];
        }
    }
}

} // namespace

// Returns a reference into the static cache. It holds only until a later call inserts into or
// clears that cache, so callers draw with it at once and do not keep it. The cache has no lock, so
// calls must not run at the same time on several threads.
const QImage &shadow_image(coord_t w, coord_t h, coord_t radius, const DrawRectDsc &d, coord_t *margin) {
    static QHash<ShadowKey, QImage> cache;
    const coord_t m = shadow_margin(d);
    *margin = m;
    // The radius is clamped before it enters the key, so radii of 50 and 500 on a 40 x 20 object
    // share one entry.
    const coord_t r = clamp_radius(radius, w, h);
    const ShadowKey key{
        w,           h, r, d.shadow_width, d.shadow_spread, d.shadow_ofs_x, d.shadow_ofs_y, d.shadow_color,
        d.shadow_opa};
    auto it = cache.find(key);
    if (it != cache.end()) return it.value();
    // Dropping everything bounds the memory when sizes keep changing, as in an animation; images
    // still needed are simply built again.
    if (cache.size() > 256) cache.clear();
    const int W = w + 2 * m, H = h + 2 * m;
    // the grown, offset shape as 8-bit coverage
    QImage shape(W, H, QImage::Format_Alpha8);
    // A new QImage has undefined contents, so the coverage has to be cleared before the shape is
    // painted.
    shape.fill(0);
    {
        // The block ends this painter before the pixels are read below.
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing, true);
        const coord_t s = d.shadow_spread;
        // Grows the object's rectangle by the spread on each side and shifts it by the offset. For
        // a width of 100, margin 17, spread 2 and offsets 0 and 4 it starts at (15, 19) and is 104
        // wide. Below it 11 rows remain, the 10 that the blur needs and the spare one.
        const QRectF sr(m - s + d.shadow_ofs_x, m - s + d.shadow_ofs_y, w + 2 * s, h + 2 * s);
        QPainterPath path;
        // The corner grows with the spread; a negative spread tightens it, at the least to a
        // square corner.
        const coord_t rr = std::max<coord_t>(0, r + s);
        path.addRoundedRect(sr, rr, rr);
        p.fillPath(path, QColor(0, 0, 0, 255));
    }
    std::vector<uint16_t> a(static_cast<size_t>(W) * H);
    for (int y = 0; y < H; ++y) {
        const uchar *row = shape.constScanLine(y);
        for (int x = 0; x < W; ++x)
            a[static_cast<size_t>(y) * W + x] = row[x];
    }
    box_blur(a, W, H, d.shadow_width);
    QImage out(W, H, QImage::Format_ARGB32_Premultiplied);
    const unsigned cr = rgb565_red8(d.shadow_color), cg = rgb565_green8(d.shadow_color),
                   cb = rgb565_blue8(d.shadow_color);
    for (int y = 0; y < H; ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < W; ++x) {
            // Blurred coverage times the shadow's opacity gives the final alpha. The colour
            // channels are multiplied by it as well, because the image format is premultiplied.
            const unsigned al = a[static_cast<size_t>(y) * W + x] * d.shadow_opa / 255;
            row[x] = qRgba(static_cast<int>(cr * al / 255), static_cast<int>(cg * al / 255),
                           static_cast<int>(cb * al / 255), static_cast<int>(al));
        }
    }
    { // never under the object's own shape
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing, true);
        // DestinationOut erases what the path covers. The path is the object's own shape, without
        // spread or offset, so a translucent object does not show its shadow through itself.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        QPainterPath path;
        path.addRoundedRect(QRectF(m, m, w, h), r, r);
        p.fillPath(path, QColor(0, 0, 0, 255));
    }
    return cache.insert(key, out).value();
}

// Draws the shadow as part of the same painter's output; m moves the image up and left so that its
// inner rectangle falls on the area. Objects' main drawing does not come this way, as
// obj_draw_main_base turns the shadow off for the companion.
void draw_shadow(DrawCtx *ctx, const DrawRectDsc *d, const Area *a) {
    if (d->shadow_width <= 0 || d->shadow_opa <= LV_OPA_MIN) return;
    coord_t m = 0;
    const QImage &img = shadow_image(a->width(), a->height(), d->radius, *d, &m);
    ctx->painter->drawImage(QPoint(a->x1 - m, a->y1 - m), img);
}

// ---------------------------------------------------------------- text

static void draw_runs(QPainter &p, const Font *font, coord_t letter_space, qreal x, qreal baseline,
                      const QString &s) {
    QFont tf = font->qfont;
    if (letter_space) tf.setLetterSpacing(QFont::AbsoluteSpacing, letter_space);
    int i = 0;
    while (i < s.size()) {
        // Splits the text into runs, because characters from U+F000 to U+F8FF are drawn with the
        // symbol font and all others with the text font. Two letters, a symbol and one more letter
        // make three runs on a common baseline.
        const bool sym = s[i].unicode() >= 0xF000 && s[i].unicode() <= 0xF8FF;
        int j = i + 1;
        while (j < s.size() && (s[j].unicode() >= 0xF000 && s[j].unicode() <= 0xF8FF) == sym)
            ++j;
        const QString run = s.mid(i, j - i);
        if (sym) {
            QFont sf = font->symbol_font();
            if (letter_space) sf.setLetterSpacing(QFont::AbsoluteSpacing, letter_space);
            p.setFont(sf);
            p.drawText(QPointF(x, baseline), run);
            // The metrics know nothing of the letter spacing, so it is added for each character of
            // the run to find where the next run starts.
            x += font->symbol_metrics().horizontalAdvance(run) + letter_space * run.size();
        } else {
            p.setFont(tf);
            p.drawText(QPointF(x, baseline), run);
            // The extra letter space keeps the gap between the last character of this run and the
            // first of the next.
            x += txt_get_width(run, font, letter_space) + letter_space;
        }
        i = j;
    }
}

void draw_label(DrawCtx *ctx, const DrawLabelDsc *d, const Area *area, const QString &text) {
    if (d->opa <= LV_OPA_MIN || text.isEmpty()) return;
    const Font *font = d->font ? d->font : font_default();
    const coord_t aw = area->width();
    const auto lines = txt_layout(text, font, d->letter_space, aw, d->flag);
    QPainter &p = *ctx->painter;
    p.save();
    p.setPen(color_to_qcolor(d->color, d->opa));
    const coord_t lh = font->line_height;
    for (size_t i = 0; i < lines.size(); ++i) {
        // Lines are one line height plus the line space apart: with 20 and 4, the third line
        // starts 48 below the first.
        const coord_t top = area->y1 + d->ofs_y + static_cast<coord_t>(i) * (lh + d->line_space);
        // Skips lines wholly above or below the clip, which saves the drawing of long texts that
        // are mostly out of view. The clip has to be in the same coordinates as the area.
        if (top > ctx->clip.y2 || top + lh < ctx->clip.y1) continue;
        coord_t x = area->x1 + d->ofs_x;
        if (d->align == LV_TEXT_ALIGN_CENTER)
            x += (aw - lines[i].width) / 2;
        else if (d->align == LV_TEXT_ALIGN_RIGHT)
            x += aw - lines[i].width;
        // The baseline lies base_line above the bottom of the line: a line height of 20 and a
        // base_line of 4 put it 16 below the top.
        draw_runs(p, font, d->letter_space, x, top + lh - font->base_line, lines[i].text);
    }
    p.restore();
}

void draw_label(DrawCtx *ctx, const DrawLabelDsc *d, const Area *area, const char *text, void *) {
    // A null text becomes an empty string, which draws nothing. The last argument is ignored.
    draw_label(ctx, d, area, QString::fromUtf8(text ? text : ""));
}

// ---------------------------------------------------------------- lines

void draw_line(DrawCtx *ctx, const DrawLineDsc *d, const Point *p1, const Point *p2) {
    if (d->width <= 0 || d->opa <= LV_OPA_MIN) return;
    QPainter &p = *ctx->painter;
    const QColor c = color_to_qcolor(d->color, d->opa);
    // Horizontal and vertical lines are filled as whole-pixel rectangles from line_spans, the
    // routine that draw_line_rgb16 uses too; only slanted lines need an antialiased pen.
    if (p1->x == p2->x || p1->y == p2->y) {
        line_spans(*p1, *p2, d->width, d->dash_width, d->dash_gap, ctx->origin,
                   [&](coord_t x, coord_t y, coord_t w, coord_t h) { p.fillRect(QRect(x, y, w, h), c); });
        return;
    }
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(c);
    pen.setWidth(d->width);
    // A QPen has one cap style for both ends, so rounding either end rounds both.
    pen.setCapStyle(d->round_start || d->round_end ? Qt::RoundCap : Qt::FlatCap);
    // QPen measures dashes in pen widths, not pixels: a width of 2 with a dash of 6 and a gap of 4
    // becomes 3 and 2.
    if (d->dash_width > 0 && d->dash_gap > 0)
        pen.setDashPattern({qreal(d->dash_width) / d->width, qreal(d->dash_gap) / d->width});
    p.setPen(pen);
    p.drawLine(QPointF(p1->x, p1->y), QPointF(p2->x, p2->y));
    p.restore();
}

// Draws straight into the image's memory without a QPainter. A null image or another format is
// left alone, since rows are addressed as 16-bit pixels.
void draw_line_rgb16(QImage *img, const Point &origin, const DrawLineDsc *d, const Point &p1,
                     const Point &p2) {
    if (!img || img->format() != QImage::Format_RGB16 || d->opa <= LV_OPA_MIN) return;
    const int W = img->width(), H = img->height();
    const color_t c = d->color;
    const opa_t a = d->opa;
    line_spans(p1, p2, d->width, d->dash_width, d->dash_gap, origin,
               [&](coord_t x, coord_t y, coord_t w, coord_t h) {
                   // No painter clips here, so each span is cut to the image's rows and columns;
                   // without that the writes would run outside the buffer. Full opacity overwrites
                   // the pixel, anything less is mixed with the one already there.
                   for (coord_t yy = std::max<coord_t>(0, y); yy < std::min<coord_t>(H, y + h); ++yy) {
                       uint16_t *row = reinterpret_cast<uint16_t *>(img->scanLine(yy));
                       for (coord_t xx = std::max<coord_t>(0, x); xx < std::min<coord_t>(W, x + w); ++xx)
                           row[xx] = a >= LV_OPA_MAX ? c : color_mix(c, row[xx], a);
                   }
               });
}

// ---------------------------------------------------------------- polygons and trigonometry

void draw_polygon(DrawCtx *ctx, const DrawRectDsc *d, const Point points[], uint16_t count) {
    // Needs at least three points and takes only the background colour and opacity from the
    // descriptor; border, radius and shadow have no effect.
    if (count < 3 || d->bg_opa <= LV_OPA_MIN) return;
    QPolygonF poly;
    for (uint16_t i = 0; i < count; ++i)
        poly << QPointF(points[i].x, points[i].y);
    QPainter &p = *ctx->painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(color_to_qcolor(d->bg_color, d->bg_opa));
    p.drawPolygon(poly);
    p.restore();
}

// Sine of whole degrees, scaled so that 90 gives LV_TRIGO_SIN_MAX.
int32_t trigo_sin(int16_t angle) {
    int32_t a = angle % 360;
    // The remainder keeps the sign of the angle in C++, so -90 stays -90 and becomes 270 here.
    if (a < 0) a += 360;
    return static_cast<int32_t>(std::lround(std::sin(a * M_PI / 180.0) * LV_TRIGO_SIN_MAX));
}

// Rotates and scales a point about the pivot in place. The angle is in tenths of a degree and a
// zoom of 256 means actual size. With the pivot at (0, 0), an angle of 900 and a zoom of 512, the
// point (10, 0) moves to (0, 20), clockwise on a screen whose y grows downwards.
void point_transform(Point *p, int32_t angle, int32_t zoom, const Point *pivot) {
    if (angle == 0 && zoom == 256) return;
    const double rad = angle / 10.0 * M_PI / 180.0;
    const double s = std::sin(rad) * zoom / 256.0, c = std::cos(rad) * zoom / 256.0;
    // Both old distances are taken before p is written, because each new coordinate depends on the
    // two of them.
    const double x = p->x - pivot->x, y = p->y - pivot->y;
    p->x = pivot->x + static_cast<coord_t>(std::lround(c * x - s * y));
    p->y = pivot->y + static_cast<coord_t>(std::lround(s * x + c * y));
}

// ---------------------------------------------------------------- images

void draw_img(DrawCtx *ctx, const DrawImgDsc *d, const Area *area, const ImgSrc &src) {
    if (d->opa <= LV_OPA_MIN) return;
    QPainter &p = *ctx->painter;
    // A symbol is a character, not a picture, so it is drawn as a label in the recolour colour, or
    // black without one. Angle and zoom are not applied to it.
    if (src.type() == ImgSrc::Type::Symbol) {
        DrawLabelDsc ld;
        draw_label_dsc_init(&ld);
        ld.color = d->recolor_opa ? d->recolor : 0x0000;
        ld.opa = d->opa;
        draw_label(ctx, &ld, area, src.text().constData());
        return;
    }
    const QImage &img =
        d->recolor_opa > LV_OPA_MIN ? img_recolored(src, d->recolor, d->recolor_opa) : img_cache_get(src);
    if (img.isNull()) return;
    p.save();
    if (d->opa < LV_OPA_MAX) p.setOpacity(d->opa / 255.0);
    // The angle is in tenths of a degree, so 3600 is a full turn and counts as none. Untransformed
    // pictures are drawn at whole pixels without resampling.
    const bool transformed = (d->angle % 3600) != 0 || d->zoom != 256;
    if (!transformed) {
        p.drawImage(QPoint(area->x1, area->y1), img);
    } else {
        // LV_COORD_MIN marks a pivot that was not set, and the picture's centre is used: (20, 10)
        // for a 40 x 20 image.
        const qreal px = d->pivot.x == LV_COORD_MIN ? img.width() / 2.0 : d->pivot.x;
        const qreal py = d->pivot.y == LV_COORD_MIN ? img.height() / 2.0 : d->pivot.y;
        p.setRenderHint(QPainter::SmoothPixmapTransform, d->antialias);
        p.setRenderHint(QPainter::Antialiasing, d->antialias);
        // QPainter applies the last call to the picture first: the pivot moves to the origin, the
        // picture is scaled, then rotated, then put in its place. In another order the pivot would
        // not stay fixed at the area's corner plus (px, py).
        p.translate(area->x1 + px, area->y1 + py);
        p.rotate(d->angle / 10.0);
        p.scale(d->zoom / 256.0, d->zoom / 256.0);
        p.translate(-px, -py);
        p.drawImage(QPointF(0, 0), img);
    }
    p.restore();
}

// ---------------------------------------------------------------- arcs

void draw_arc(DrawCtx *ctx, const DrawArcDsc *d, const Point *c, uint16_t radius, uint16_t start,
              uint16_t end) {
    if (d->width <= 0 || d->opa <= LV_OPA_MIN || radius == 0) return;
    QPainter &p = *ctx->painter;
    const coord_t w = std::min<coord_t>(d->width, radius);
    const qreal half = w / 2.0;
    // A pen paints half its width on each side of its path, so the path is pulled in to keep the
    // stroke within the radius. A radius of 50 and a width of 10 give a path of radius 45 and a
    // ring from 40 to 50.
    const QRectF rect(c->x - radius + half, c->y - radius + half, 2.0 * radius - w, 2.0 * radius - w);
    int span = static_cast<int>(end) - static_cast<int>(start);
    // An arc may pass through 0 degrees: from 270 to 90 the difference is -180, which becomes a
    // span of 180. Equal angles draw nothing, so a full ring is given as 0 to 360.
    if (span < 0) span += 360;
    if (start == end) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color_to_qcolor(d->color, d->opa));
    pen.setWidthF(w);
    pen.setCapStyle(d->rounded ? Qt::RoundCap : Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // Qt counts sixteenths of a degree and anticlockwise, so both values are multiplied by 16 and
    // negated to run clockwise from three o'clock.
    p.drawArc(rect, -static_cast<int>(start) * 16, -span * 16);
    p.restore();
}

// ---------------------------------------------------------------- the object's own parts

static Area local_area(const Obj *o) {
    // Area ends are inclusive, so an object 100 wide runs from 0 to 99.
    return Area{0, 0, o->in().w - 1, o->in().h - 1};
}

void obj_draw_main_base(Obj *obj, DrawCtx *ctx) {
    DrawRectDsc d;
    obj_init_draw_rect_dsc(obj, LV_PART_MAIN, &d);
    d.shadow_width = 0; // the shadow companion draws it
    // Such a border belongs above the children and is left to obj_draw_post_base.
    if (d.border_post) d.border_width = 0;
    const Area a = local_area(obj);
    draw_rect(ctx, &d, &a);
}

// The scrollbar of one axis in local coordinates; false when it is not shown.
static bool scrollbar_area(Obj *obj, bool hor, Area *out) {
    const uint8_t mode = obj->scrollbar_mode;
    if (mode == LV_SCROLLBAR_MODE_OFF || !obj->has_flag(LV_OBJ_FLAG_SCROLLABLE)) return false;
    if (!(obj->scroll_dir & (hor ? LV_DIR_HOR : LV_DIR_VER))) return false;
    const coord_t s_start = hor ? obj_get_scroll_left(obj) : obj_get_scroll_top(obj);
    const coord_t s_end = hor ? obj_get_scroll_right(obj) : obj_get_scroll_bottom(obj);
    const bool overflow = s_start > 0 || s_end > 0;
    // Active mode shows the bar only while the object is being scrolled, and both active and auto
    // need content beyond an edge. A mode that is none of off, active or auto shows the bar even
    // when everything fits.
    if (mode == LV_SCROLLBAR_MODE_ACTIVE && !obj->has_state(LV_STATE_SCROLLED)) return false;
    if ((mode == LV_SCROLLBAR_MODE_AUTO || mode == LV_SCROLLBAR_MODE_ACTIVE) && !overflow) return false;
    const coord_t w = obj->in().w, h = obj->in().h;
    const coord_t thick = std::max<coord_t>(1, obj->get_style_width(LV_PART_SCROLLBAR) == LV_SIZE_CONTENT
                                                   ? 4
                                                   : obj->get_style_width(LV_PART_SCROLLBAR));
    // The part's padding serves as distance from the object's edges: side is the gap beside the
    // bar, e1 and e2 are the gaps at its two ends.
    const coord_t side =
        hor ? obj->get_style_pad_bottom(LV_PART_SCROLLBAR) : obj->get_style_pad_right(LV_PART_SCROLLBAR);
    const coord_t e1 =
        hor ? obj->get_style_pad_left(LV_PART_SCROLLBAR) : obj->get_style_pad_top(LV_PART_SCROLLBAR);
    const coord_t e2 =
        hor ? obj->get_style_pad_right(LV_PART_SCROLLBAR) : obj->get_style_pad_bottom(LV_PART_SCROLLBAR);
    const coord_t visible = hor ? w : h;
    const coord_t track = visible - e1 - e2;
    if (track <= 0) return false;
    const coord_t total = visible + std::max<coord_t>(0, s_start) + std::max<coord_t>(0, s_end);
    // The thumb's share of the track is the visible share of the content. With 100 visible, no
    // padding and 50 hidden at each end, it is 100 * 100 / 200 = 50 long. With 1900 hidden the
    // result would be 5 and is raised to 8, so it can still be seen.
    const coord_t len = std::clamp<coord_t>(track * visible / std::max<coord_t>(1, total), 8, track);
    const coord_t range = std::max<coord_t>(0, s_start) + std::max<coord_t>(0, s_end);
    // Scales the scrolled part to the room left on the track: in the example above 50 * 50 / 100 =
    // 25, so the thumb covers 25 to 74. The clamp holds it on the track when the content is pulled
    // past an end.
    const coord_t pos = range > 0 ? (track - len) * std::clamp<coord_t>(s_start, 0, range) / range : 0;
    if (hor)
        *out = {e1 + pos, h - side - thick, e1 + pos + len - 1, h - side - 1};
    else
        *out = {w - side - thick, e1 + pos, w - side - 1, e1 + pos + len - 1};
    return true;
}

void obj_draw_post_base(Obj *obj, DrawCtx *ctx) {
    // Most objects draw nothing here: two look-ups decide that, not the whole descriptor.
    if (obj->get_style_border_post() && obj->get_style_border_width() > 0) {
        DrawRectDsc d;
        obj_init_draw_rect_dsc(obj, LV_PART_MAIN, &d);
        // Only the border fields are carried over, because the object's background must not be
        // painted again over its children.
        DrawRectDsc b;
        b.radius = d.radius;
        b.border_width = d.border_width;
        b.border_color = d.border_color;
        b.border_opa = d.border_opa;
        b.border_side = d.border_side;
        const Area a = local_area(obj);
        draw_rect(ctx, &b, &a);
    }
    for (bool hor : {true, false}) {
        Area sa;
        if (!scrollbar_area(obj, hor, &sa)) continue;
        DrawRectDsc sb;
        obj_init_draw_rect_dsc(obj, LV_PART_SCROLLBAR, &sb);
        sb.shadow_width = 0;
        draw_rect(ctx, &sb, &sa);
    }
}

// Uses the same test as the drawing, so the decision to keep a post companion agrees with what
// would be painted.
bool obj_scrollbar_visible(Obj *obj) {
    Area a;
    return scrollbar_area(obj, true, &a) || scrollbar_area(obj, false, &a);
}

// ---------------------------------------------------------------- paint pipeline

void obj_paint(Obj *obj, QPainter &painter, const QRect &clip, bool main_part, bool post_part) {
    if (obj->get_style_opa() < LV_OPA_MIN) return;
    DrawCtx ctx;
    ctx.painter = &painter;
    ctx.clip = {clip.left(), clip.top(), clip.right(), clip.bottom()};
    ctx.origin = {obj->coords().x1, obj->coords().y1};
    ctx.obj = obj;
    // Counts the paints in progress and takes the count back on every way out. An event callback
    // may delete the object; the QPointer is then null and the destructor leaves the freed memory
    // alone.
    struct PaintGuard {
        QPointer<Obj> obj;
        explicit PaintGuard(Obj *o) : obj(o) { ++o->in().painting; }
        ~PaintGuard() {
            if (obj) --obj->in().painting;
        }
    } guard(obj);
    // The three events of a part go out in this order, and post follows main. Sending stops as
    // soon as a callback reports the object invalid or it has been deleted, since the next event
    // would use a dead object.
    static const event_code_t MAIN[] = {LV_EVENT_DRAW_MAIN_BEGIN, LV_EVENT_DRAW_MAIN, LV_EVENT_DRAW_MAIN_END};
    static const event_code_t POST[] = {LV_EVENT_DRAW_POST_BEGIN, LV_EVENT_DRAW_POST, LV_EVENT_DRAW_POST_END};
    if (main_part)
        for (event_code_t c : MAIN)
            if (event_send(obj, c, &ctx) == Res::Inv || !guard.obj) return;
    if (post_part)
        for (event_code_t c : POST)
            if (event_send(obj, c, &ctx) == Res::Inv || !guard.obj) return;
}

// ---------------------------------------------------------------- companions

namespace {

// Paints the owner's shadow outside its shape; a sibling stacked right below the owner.
class ShadowCompanion : public QWidget {
public:
    // The companion is a child of the owner's parent, not of the owner, because Qt clips a child
    // to its parent and the shadow lies outside the owner. It lets mouse events through to
    // whatever is beneath.
    explicit ShadowCompanion(Obj *owner) : QWidget(owner->parentWidget()), owner_(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!owner_ || owner_->get_style_opa() < LV_OPA_MIN) return;
        DrawRectDsc d;
        obj_init_draw_rect_dsc(owner_, LV_PART_MAIN, &d);
        coord_t m = 0;
        const QImage &img = shadow_image(owner_->in().w, owner_->in().h, d.radius, d, &m);
        QPainter p(this);
        // The image fills the companion from its corner, as obj_refresh_companions sized and
        // placed the widget with the same shadow margin.
        p.drawImage(QPoint(0, 0), img);
    }

private:
    QPointer<Obj> owner_;
};

// Paints the owner's post drawing (scrollbars, border_post) above its children; kept the last child.
class PostCompanion : public QWidget {
public:
    explicit PostCompanion(Obj *owner) : QWidget(owner), owner_(owner) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *e) override {
        if (!owner_) return;
        QPainter p(this);
        const coord_t ext = owner_->in().ext;
        // The companion covers the object plus ext pixels on each side, so the object's local
        // origin lies at (ext, ext) in it. The clip moves the other way into local coordinates:
        // with ext = 10, a dirty rectangle at (0, 0) becomes one at (-10, -10).
        p.translate(ext, ext);
        obj_paint(owner_, p, e->rect().translated(-ext, -ext), false, true);
    }

private:
    QPointer<Obj> owner_;
};

} // namespace

// The new widget is owned by its Qt parent, the owner's parent widget here and the owner itself
// for the post companion.
QWidget *shadow_companion_create(Obj *obj) {
    return new ShadowCompanion(obj);
}
QWidget *post_companion_create(Obj *obj) {
    return new PostCompanion(obj);
}

bool obj_has_shadow(const Obj *obj) {
    const coord_t w = obj->get_style_shadow_width();
    if (w <= 0 || obj->get_style_shadow_opa() <= LV_OPA_MIN) return false;
    // A width of 1 is not blurred, and without spread or offset the shape coincides with the
    // object's own, which shadow_image cuts out. Nothing worth a widget would remain.
    return !(w == 1 && obj->get_style_shadow_spread() <= 0 && obj->get_style_shadow_ofs_x() == 0 &&
             obj->get_style_shadow_ofs_y() == 0);
}

// Tells whether a callback could draw in the post phase; one registered for all events counts, as
// it receives the post events too.
static bool has_post_callbacks(const Obj *obj) {
    for (const auto &d : obj->in().events)
        if (d->cb && (d->filter == LV_EVENT_DRAW_POST_BEGIN || d->filter == LV_EVENT_DRAW_POST ||
                      d->filter == LV_EVENT_DRAW_POST_END || d->filter == LV_EVENT_ALL))
            return true;
    return false;
}

bool obj_needs_post_companion(const Obj *cobj) {
    Obj *obj = const_cast<Obj *>(cobj);
    bool visible_child = false;
    for (const Obj *c : obj->obj_children())
        if (!c->has_flag(LV_OBJ_FLAG_HIDDEN)) {
            visible_child = true;
            break;
        }
    // Qt paints children over their parent, so a separate widget on top is needed only when a
    // visible child could cover the post drawing.
    if (!visible_child) return false;
    if (obj->get_style_border_post() && obj->get_style_border_width() > 0 &&
        obj->get_style_border_opa() > LV_OPA_MIN)
        return true;
    if (has_post_callbacks(obj)) return true;
    return obj_scrollbar_visible(obj);
}

// Brings both companions in line with the object's present style, geometry, flags and children. It
// reads x, y, w, h and ext from the object's internal data, so those must be up to date before the
// call. Repeated calls with nothing changed leave geometry and stacking alone.
void obj_refresh_companions(Obj *obj) {
    Obj::Internal &in = obj->in();
    // shadow
    if (obj_has_shadow(obj) && obj->parentWidget()) {
        if (!in.shadow) {
            in.shadow = shadow_companion_create(obj);
            in.shadow->stackUnder(obj);
            // The parent's Qt child list has just gained a widget, so its children are marked as
            // changed.
            if (obj->parent_obj()) obj->parent_obj()->in().children_dirty = true;
        } else if (in.shadow->parentWidget() != obj->parentWidget()) {
            // The owner has moved to another parent and the shadow must follow. Qt hides a widget
            // when its parent changes; the setVisible call below shows it again.
            in.shadow->setParent(obj->parentWidget());
            in.shadow->stackUnder(obj);
        }
        DrawRectDsc d;
        obj_init_draw_rect_dsc(obj, LV_PART_MAIN, &d);
        const coord_t m = shadow_margin(d);
        // The object's position is relative to the parent object, whose widget begins ext pixels
        // further out. With x = 30, a parent ext of 5 and a margin of 17, the shadow starts at 30
        // + 5 - 17 = 18.
        const coord_t pext = obj->parent_obj() ? obj->parent_obj()->in().ext : 0;
        const QRect g(in.x + pext - m, in.y + pext - m, in.w + 2 * m, in.h + 2 * m);
        if (in.shadow->geometry() != g) in.shadow->setGeometry(g);
        const QObjectList &sib = obj->parentWidget()->children();
        const qsizetype idx = sib.indexOf(obj);
        // Sibling order is stacking order in Qt, so the shadow belongs directly before its owner.
        // It is restacked only when something else has come between them, which avoids needless
        // repaints.
        if (idx <= 0 || sib.at(idx - 1) != in.shadow.data()) in.shadow->stackUnder(obj);
        // Qt repaints a companion that moves, resizes, restacks or shows by itself, and
        // obj_invalidate repaints it on style changes: an update here would repaint every shadow
        // and border on every layout pass.
        in.shadow->setVisible(!obj->has_flag(LV_OBJ_FLAG_HIDDEN));
    } else if (in.shadow) {
        delete in.shadow.data();
    }
    // post
    if (obj_needs_post_companion(obj)) {
        if (!in.post) {
            in.post = post_companion_create(obj);
            // Qt does not show a child added to an already visible parent by itself.
            in.post->show();
        }
        const QRect g(0, 0, in.w + 2 * in.ext, in.h + 2 * in.ext);
        if (in.post->geometry() != g) in.post->setGeometry(g);
        // The last child is the topmost one; a child added later would otherwise cover the
        // scrollbars and the border.
        if (obj->children().last() != in.post.data()) in.post->raise();
    } else if (in.post) {
        delete in.post.data();
        // The overlay's drawing is gone, so the object itself has to be painted again.
        obj->update();
    }
}

} // namespace lvq
