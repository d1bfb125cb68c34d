#pragma once
// lv_line: a polyline of points relative to the content box, drawn with the line style.
#include "widgets/lvq/obj.h"

#include <vector>

namespace lvq {

class Line : public Obj {
public:
    explicit Line(Obj *parent);
    void theme_apply() override;
    Res class_event(Event &e) override;
    Point self_size(coord_t content_w) const override;
    void set_points(const Point *points, uint16_t n);
    void set_y_invert(bool en);

private:
    std::vector<Point> points_;
    bool y_invert_ = false;
};

Obj *line_create(Obj *parent);
void line_set_points(Obj *obj, const Point points[], uint16_t n);
void line_set_y_invert(Obj *obj, bool en);

} // namespace lvq
