/*
 * Shows a picture or a text symbol, optionally scaled and rotated around a pivot. set_src()
 * measures the source once and caches its size, which self_size() gives to the layout and the
 * drawing uses as tile size. transformed_area() is the shared geometry: both the extra drawing
 * margin and the hit test are derived from it. Drawing then takes one of three paths: symbol text,
 * a single transformed picture, or a tiled plain picture.
 */
#include "widgets/lvq/widgets/image.h"

#include "widgets/lvq/draw.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/obj_p.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

namespace lvq {

Image::Image(Obj *parent) : Obj(parent) {
    set_default_size(LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    flags &= ~(LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);
    flags |= LV_OBJ_FLAG_ADV_HITTEST;
}

void Image::set_src(const ImgSrc &src) {
    const coord_t ow = w_, oh = h_;
    src_ = src;
    if (src.type() == ImgSrc::Type::Symbol) {
        Point s;
        // A symbol is text, so its size comes from the font and spacing in effect at the time of
        // this call.
        txt_get_size(&s, src.text().constData(), get_style_text_font(), get_style_text_letter_space(),
                     get_style_text_line_space(), LV_COORD_MAX, LV_TEXT_FLAG_EXPAND);
        w_ = s.x;
        h_ = s.y;
    } else if (src.type() == ImgSrc::Type::None) {
        w_ = h_ = 0;
    } else {
        img_decoder_get_info(src, &w_, &h_);
    }
    // A new layout is needed only when the size differs; the repaint is needed either way.
    if (ow != w_ || oh != h_) obj_mark_layout_as_dirty(this);
    obj_invalidate(this);
}

void Image::set_zoom(uint16_t zoom) {
    // 256 means original size. Zero would collapse the picture to nothing, so it is raised to 1.
    zoom_ = zoom == 0 ? 1 : zoom;
    if (ext_draw_size() != in().ext) // the extended draw area follows the transformation
        obj_mark_layout_as_dirty(this);
    obj_invalidate(this);
}
void Image::set_angle(int16_t angle) {
    // Wraps tenths of a degree into 0 to 3599. C++ keeps the sign in %, hence the added turn: -900
    // becomes 2700, and 4000 becomes 400.
    angle_ = static_cast<int16_t>(((angle % 3600) + 3600) % 3600);
    if (ext_draw_size() != in().ext) obj_mark_layout_as_dirty(this);
    obj_invalidate(this);
}
void Image::set_pivot(coord_t x, coord_t y) {
    pivot_ = {x, y};
    obj_invalidate(this);
}

Point Image::self_size(coord_t) const {
    return {w_, h_};
}

Area Image::transformed_area() const {
    Area ca;
    obj_get_content_coords(this, &ca);
    // LV_COORD_MIN, the initial pivot, stands for the picture's centre and is resolved for each
    // axis separately.
    const qreal px = pivot_.x == LV_COORD_MIN ? w_ / 2.0 : pivot_.x;
    const qreal py = pivot_.y == LV_COORD_MIN ? h_ / 2.0 : pivot_.y;
    QTransform t;
    // The last call applies first: the pivot moves to the origin, then scaling, rotation and the
    // move into place. A 100 x 50 picture at (10, 20) with zoom 512 and a centred pivot covers x
    // -40 to 159 and y -5 to 94.
    t.translate(ca.x1 + px, ca.y1 + py);
    t.rotate(angle_ / 10.0);
    t.scale(zoom_ / 256.0, zoom_ / 256.0);
    t.translate(-px, -py);
    const QRectF r = t.mapRect(QRectF(0, 0, w_, h_));
    return {static_cast<coord_t>(std::floor(r.left())), static_cast<coord_t>(std::floor(r.top())),
            static_cast<coord_t>(std::ceil(r.right())) - 1, static_cast<coord_t>(std::ceil(r.bottom())) - 1};
}

coord_t Image::ext_draw_size() const {
    if (zoom_ == 256 && angle_ == 0) return 0;
    const Area t = transformed_area();
    const Area &c = coords();
    // The largest overhang on any side, plus one pixel. In the example above, without padding, the
    // sides stick out by 50, 25, 50 and 25, which gives 51.
    return std::max({c.x1 - t.x1, c.y1 - t.y1, t.x2 - c.x2, t.y2 - c.y2, coord_t(0)}) + 1;
}

bool Image::hit_test(const Point &p) const {
    if (zoom_ == 256 && angle_ == 0) {
        Area a = coords();
        area_increase(&a, ext_click_area, ext_click_area);
        return a.contains(p.x, p.y);
    }
    // A transformed picture is hit by its upright bounding box, so the empty corners around a
    // rotated picture count as well.
    Area a = transformed_area();
    area_increase(&a, ext_click_area, ext_click_area);
    return a.contains(p.x, p.y);
}

Res Image::class_event(Event &e) {
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    // The size check also protects the tiling loop below, which steps by w_ and h_ and would not
    // end with a step of 0.
    if (e.code != LV_EVENT_DRAW_MAIN || src_.type() == ImgSrc::Type::None || w_ <= 0 || h_ <= 0)
        return Res::Ok;
    DrawCtx *ctx = event_get_draw_ctx(&e);
    Area ca;
    obj_get_content_coords(this, &ca);
    area_move(&ca, -coords().x1, -coords().y1);
    if (src_.type() == ImgSrc::Type::Symbol) {
        DrawLabelDsc d;
        draw_label_dsc_init(&d);
        obj_init_draw_label_dsc(this, LV_PART_MAIN, &d);
        draw_label(ctx, &d, &ca, src_.text().constData());
        return Res::Ok;
    }
    DrawImgDsc d;
    draw_img_dsc_init(&d);
    obj_init_draw_img_dsc(this, LV_PART_MAIN, &d);
    d.zoom = zoom_;
    d.angle = angle_;
    d.pivot = pivot_;
    d.antialias = antialias_;
    if (zoom_ != 256 || angle_ != 0) {
        draw_img(ctx, &d, &ca, src_);
        return Res::Ok;
    }
    // Larger than the picture: the library repeats it over the content box.
    QPainter &p = *ctx->painter;
    p.save();
    // Cuts the last tiles at the content edge and keeps the clip already set. A content width of
    // 100 with a 40 wide picture draws tiles at 0, 40 and 80, the last one showing 20 pixels.
    p.setClipRect(QRect(ca.x1, ca.y1, ca.width(), ca.height()), Qt::IntersectClip);
    for (coord_t y = ca.y1; y <= ca.y2; y += h_)
        for (coord_t x = ca.x1; x <= ca.x2; x += w_) {
            const Area a{x, y, x + w_ - 1, y + h_ - 1};
            draw_img(ctx, &d, &a, src_);
        }
    p.restore();
    return Res::Ok;
}

Obj *img_create(Obj *parent) {
    return create<Image>(parent);
}
void img_set_src(Obj *obj, const ImgSrc &src) {
    if (Image *i = dynamic_cast<Image *>(obj)) i->set_src(src);
}
const ImgSrc *img_get_src(const Obj *obj) {
    const Image *i = dynamic_cast<const Image *>(obj);
    // Points at the widget's own member, so it must not be used after the widget is gone.
    return i ? &i->src() : nullptr;
}
void img_set_zoom(Obj *obj, uint16_t zoom) {
    if (Image *i = dynamic_cast<Image *>(obj)) i->set_zoom(zoom);
}
void img_set_angle(Obj *obj, int16_t angle) {
    if (Image *i = dynamic_cast<Image *>(obj)) i->set_angle(angle);
}
void img_set_pivot(Obj *obj, coord_t x, coord_t y) {
    if (Image *i = dynamic_cast<Image *>(obj)) i->set_pivot(x, y);
}
void img_set_antialias(Obj *obj, bool aa) {
    if (Image *i = dynamic_cast<Image *>(obj)) i->set_antialias(aa);
}

} // namespace lvq
