#pragma once
// The gate graph: the noise gate's level-over-time envelope, rising from the bottom to the threshold,
// holding and falling back, drawn filled on the square plot of the dynamics curve. "D" drags the
// attack corner (time and threshold), "T" the hold corner (threshold and hold time), and the bare
// release corner the release time. A drag sends LV_EVENT_VALUE_CHANGED to the widget; the setters
// never do. Enabled and disabled with dyn_curve_set_enabled.
#include "widgets/dyn_curve.h"

class GateGraph : public DynGraph {
public:
    explicit GateGraph(lvq::Obj *parent) : DynGraph(parent) {}

    double threshold = -40;
    double attack = 80;    // its x position is 10 x attack
    double hold = 1000;    // x units
    double release = 1500; // x units
    gate_corners corners;

    void compute_points() override;

protected:
    const char *label_probe() const override { return "8888"; }
    int32_t space_below() const override;
    void draw_curve(lvq::DrawCtx *ctx) override;
    lvq::Res on_pressed(const lvq::Point &p) override;
    lvq::Res on_pressing(lvq::Point p) override;
    void on_released() override { drag_mode = 0; }

private:
    double x_of(int32_t px) const; // the x value of a pixel column
};

constexpr int32_t GATE_DEFAULT_X_TICK_COUNT = 7;
constexpr int32_t GATE_DEFAULT_Y_TICK_COUNT = 7;
extern const eq_tick GATE_DEFAULT_X_TICKS[GATE_DEFAULT_X_TICK_COUNT];
extern const eq_tick GATE_DEFAULT_Y_TICKS[GATE_DEFAULT_Y_TICK_COUNT];

lvq::Obj *gate_graph_create(lvq::Obj *parent, const eq_tick *x_ticks, int32_t x_count, const eq_tick *y_ticks,
                            int32_t y_count);
void gate_graph_set_threshold(lvq::Obj *widget, float threshold);
void gate_graph_set_attack(lvq::Obj *widget, int32_t attack);
void gate_graph_set_hold(lvq::Obj *widget, int32_t hold);
void gate_graph_set_release(lvq::Obj *widget, int32_t release);
float gate_graph_get_threshold(const lvq::Obj *widget);
