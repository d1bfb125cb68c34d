#pragma once
// The dynamics curve: a compressor's static transfer curve (output over input level) on a square
// plot, with a "T" handle on the knee that drags the threshold and an "R" handle at the end of the
// input axis that drags the ratio. A drag sends LV_EVENT_VALUE_CHANGED to the widget; the setters
// never do. Switched off, the curve is drawn dim and touches are ignored.
//
// DynGraph holds what the dynamics curve and the gate envelope share: axes, square layout, grid,
// labels, handles, the enabled flag and the 100 ms redraw timer.
#include "widgets/graph_math.h"
#include "widgets/lvq/obj.h"
#include "widgets/lvq/timer.h"

#include <cstdint>
#include <vector>

class DynGraph : public lvq::Obj {
public:
    explicit DynGraph(lvq::Obj *parent);
    ~DynGraph() override;
    lvq::Res class_event(lvq::Event &e) override;

    uint8_t enabled = 1;
    std::vector<eq_tick> x_ticks, y_ticks;
    int32_t margins[4] = {2, 2, 2, 2}; // left, top, right, bottom
    int32_t label_w = 0, label_h = 0, label_gap = 4;
    graph_plot plot;
    double x_min = 0, x_max = 0, y_min = 0, y_max = 0;
    uint8_t dirty = 0;
    lvq::Timer *timer = nullptr;
    int32_t drag_mode = 0;

    lvq::color_t curve_color() const { return get_style_bg_color(lvq::LV_PART_INDICATOR); }
    // Marks a redraw as pending and lets the timer run.
    void request_redraw();
    void layout(lvq::coord_t w, lvq::coord_t h);
    // Copies the tables (null or empty: the defaults) and creates the timer.
    void init(const eq_tick *xt, int32_t xn, const eq_tick *yt, int32_t yn, const eq_tick *def_x,
              int32_t def_xn, const eq_tick *def_y, int32_t def_yn);

protected:
    // The text whose size sets the label box, and the space kept under the plot.
    virtual const char *label_probe() const = 0;
    virtual int32_t space_below() const { return label_h; }
    virtual void compute_points() = 0;
    virtual void draw_curve(lvq::DrawCtx *ctx) = 0;
    virtual lvq::Res on_pressed(const lvq::Point &p) = 0;
    virtual lvq::Res on_pressing(lvq::Point p) = 0;
    virtual void on_released() {}

    void draw_axes(lvq::DrawCtx *ctx);
    // One segment: its line when enabled, then the area under it down to the object's bottom.
    void draw_segment(lvq::DrawCtx *ctx, const graph_point &a, const graph_point &b, const lvq::Area &clip);
    void draw_handle(lvq::DrawCtx *ctx, const graph_point &c, const char *letter);
    static bool in_handle(const graph_point &c, int32_t r, const lvq::Point &p);
};

class DynCurve : public DynGraph {
public:
    explicit DynCurve(lvq::Obj *parent) : DynGraph(parent) {}

    double threshold = -20;
    double ratio = 2.0;
    dyn_points points;

    void compute_points() override;

protected:
    const char *label_probe() const override { return "888"; }
    void draw_curve(lvq::DrawCtx *ctx) override;
    lvq::Res on_pressed(const lvq::Point &p) override;
    lvq::Res on_pressing(lvq::Point p) override;
    void on_released() override;
};

constexpr int32_t DYN_DEFAULT_TICK_COUNT = 6;
extern const eq_tick DYN_DEFAULT_TICKS[DYN_DEFAULT_TICK_COUNT];

lvq::Obj *dyn_curve_create(lvq::Obj *parent, const eq_tick *x_ticks, int32_t x_count, const eq_tick *y_ticks,
                           int32_t y_count);
// Also the enabling operation of the gate graph.
void dyn_curve_set_enabled(lvq::Obj *widget, bool enabled);
void dyn_curve_set_threshold(lvq::Obj *widget, double threshold);
void dyn_curve_set_ratio(lvq::Obj *widget, double ratio);
double dyn_curve_get_threshold(const lvq::Obj *widget);
double dyn_curve_get_ratio(const lvq::Obj *widget);
