#include "widgets/level_meter.h"

#include "widgets/lvq/draw.h"
#include "widgets/lvq/style.h"

#include <QPainter>

#include <algorithm>

using namespace lvq;

namespace {

LevelMeter *as_meter(const Obj *obj) {
    return const_cast<LevelMeter *>(dynamic_cast<const LevelMeter *>(obj));
}

void fill_rows(QImage &img, int from, int count, color_t c) {
    for (int y = from; y < from + count; ++y) {
        auto *row = reinterpret_cast<uint16_t *>(img.scanLine(y));
        std::fill(row, row + img.width(), c);
    }
}

} // namespace

LevelMeter::LevelMeter(Obj *parent) : Obj(parent) {
    set_default_size(8, 100);
    flags &= ~LV_OBJ_FLAG_SCROLLABLE;
}

int32_t LevelMeter::boundary_row() const {
    const int32_t h = dim_image.height();
    return h - static_cast<int32_t>(static_cast<int64_t>(value - min) * h / (max - min));
}

void LevelMeter::build_images() {
    dim_image = QImage();
    lit_image = QImage();
    dim_paint_ = QImage();
    lit_paint_ = QImage();
    const coord_t w = obj_get_width(this), h = obj_get_height(this);
    if (w <= 0 || h <= 0) return;
    const int64_t range = static_cast<int64_t>(max) - min;
    const int green = static_cast<int>(h * (yellow_start - min) / range);
    const int yellow = static_cast<int>((red_start - yellow_start) * int64_t{h} / range);
    const int red = h - green - yellow;
    if (green <= 0 || yellow <= 0 || red <= 0) return;
    dim_image = QImage(w, h, QImage::Format_RGB16);
    lit_image = QImage(w, h, QImage::Format_RGB16);
    fill_rows(dim_image, 0, h, LEVEL_METER_DIM);
    fill_rows(lit_image, 0, red, LEVEL_METER_RED);
    fill_rows(lit_image, red, yellow, LEVEL_METER_YELLOW);
    fill_rows(lit_image, red + yellow, green, LEVEL_METER_GREEN);
    dim_paint_ = dim_image.convertToFormat(QImage::Format_RGB32);
    lit_paint_ = lit_image.convertToFormat(QImage::Format_RGB32);
}

// The pictures fill every pixel of the widget only when they have its size (no extra drawing area
// around the bar) and the bar is drawn at all.
bool LevelMeter::covers_widget() const {
    return !dim_image.isNull() && !lit_image.isNull() && dim_image.size() == size() &&
           get_style_opa() >= LV_OPA_MIN;
}

void LevelMeter::refresh_opaque() {
    const bool covers = covers_widget();
    if (covers == testAttribute(Qt::WA_OpaquePaintEvent)) return;
    setAttribute(Qt::WA_OpaquePaintEvent, covers);
    // What lies below was not painted under an opaque bar: paint it now that it shows through.
    if (!covers && parentWidget()) parentWidget()->update(geometry());
}

void LevelMeter::paintEvent(QPaintEvent *event) {
    // A change that no event reports (the opacity) is caught here, before the bar promises too much.
    refresh_opaque();
    Obj::paintEvent(event);
}

void LevelMeter::draw(DrawCtx *ctx) {
    if (dim_image.isNull() || lit_image.isNull()) return;
    const int w = dim_image.width(), h = dim_image.height();
    const int b = std::clamp(boundary_row(), 0, h);
    QPainter &p = *ctx->painter;
    if (b > 0) p.drawImage(QRect(0, 0, w, b), dim_paint_, QRect(0, 0, w, b));
    if (b < h) p.drawImage(QRect(0, b, w, h - b), lit_paint_, QRect(0, b, w, h - b));
}

Res LevelMeter::class_event(Event &e) {
    // The pictures paint over every pixel the base would draw (background, border) when they cover
    // the bar.
    // paintEvent has just brought the opaque flag up to date with covers_widget().
    const bool skip_base = e.code == LV_EVENT_DRAW_MAIN && testAttribute(Qt::WA_OpaquePaintEvent);
    if (!skip_base && Obj::class_event(e) == Res::Inv) return Res::Inv;
    switch (e.code) {
    case LV_EVENT_SIZE_CHANGED:
        build_images();
        refresh_opaque();
        obj_invalidate(this);
        break;
    case LV_EVENT_DRAW_MAIN:
        draw(event_get_draw_ctx(&e));
        break;
    case LV_EVENT_DELETE:
        dim_image = QImage();
        lit_image = QImage();
        dim_paint_ = QImage();
        lit_paint_ = QImage();
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        break;
    default:
        break;
    }
    return Res::Ok;
}

Obj *level_meter_create(Obj *parent) {
    LevelMeter *m = create<LevelMeter>(parent);
    obj_set_style_pad_all(m, 0, LV_PART_MAIN);
    obj_set_style_bg_opa(m, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_set_style_border_width(m, 0, LV_PART_MAIN);
    obj_set_style_radius(m, 0, LV_PART_MAIN);
    obj_set_size(m, 8, 100);
    return m;
}

void level_meter_set_range(Obj *obj, int32_t min, int32_t max) {
    LevelMeter *m = as_meter(obj);
    if (!m || min >= max) return;
    m->min = min;
    m->max = max;
    m->value = std::clamp(m->value, min, max);
    const int64_t range = static_cast<int64_t>(max) - min;
    m->yellow_start = static_cast<int32_t>(min + range * 9 / 12);
    m->red_start = static_cast<int32_t>(min + range * 11 / 12);
    // The thresholds keep their proportions, so the pictures of the current size stay valid.
    obj_invalidate(m);
}

void level_meter_set_value(Obj *obj, int32_t level) {
    LevelMeter *m = as_meter(obj);
    if (!m) return;
    level = std::clamp(level, m->min, m->max);
    if (level == m->value) return;
    m->value = level;
    // The opaque promise is checked where it matters, before the bar paints: an inherited opacity
    // lookup per meter and value would cost more than the bar's own drawing.
    obj_invalidate(m);
}

int32_t level_meter_get_value(const Obj *obj) {
    const LevelMeter *m = as_meter(obj);
    return m ? m->value : 0;
}

const QImage *level_meter_dim_image(const Obj *obj) {
    const LevelMeter *m = as_meter(obj);
    return m && !m->dim_image.isNull() ? &m->dim_image : nullptr;
}

const QImage *level_meter_lit_image(const Obj *obj) {
    const LevelMeter *m = as_meter(obj);
    return m && !m->lit_image.isNull() ? &m->lit_image : nullptr;
}
