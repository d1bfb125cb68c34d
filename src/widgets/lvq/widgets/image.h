#pragma once
// lv_img: a picture at the content box's top-left, repeated when the object is larger; zoom and
// angle transform the drawing (and, with ADV_HITTEST, the touch area) but not the layout size.
#include "widgets/lvq/img.h"
#include "widgets/lvq/obj.h"

namespace lvq {

class Image : public Obj {
public:
    explicit Image(Obj *parent);
    void theme_apply() override {}
    Res class_event(Event &e) override;
    Point self_size(coord_t content_w) const override;
    bool hit_test(const Point &p) const override;
    coord_t ext_draw_size() const override;

    void set_src(const ImgSrc &src);
    const ImgSrc &src() const { return src_; }
    void set_zoom(uint16_t zoom);
    void set_angle(int16_t angle);
    void set_pivot(coord_t x, coord_t y);
    void set_antialias(bool aa) { antialias_ = aa; }
    uint16_t zoom() const { return zoom_; }
    int16_t angle() const { return angle_; }
    // The transformed picture's bounding box in Display coordinates.
    Area transformed_area() const;

private:
    ImgSrc src_;
    coord_t w_ = 0, h_ = 0;
    uint16_t zoom_ = 256;
    int16_t angle_ = 0;
    Point pivot_{LV_COORD_MIN, LV_COORD_MIN};
    bool antialias_ = true;
};

Obj *img_create(Obj *parent);
void img_set_src(Obj *obj, const ImgSrc &src);
const ImgSrc *img_get_src(const Obj *obj);
void img_set_zoom(Obj *obj, uint16_t zoom);
void img_set_angle(Obj *obj, int16_t angle);
void img_set_pivot(Obj *obj, coord_t x, coord_t y);
void img_set_antialias(Obj *obj, bool aa);

} // namespace lvq
