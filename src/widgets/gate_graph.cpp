/*
 * Shows the gate envelope and lets its corners be dragged. Threshold, attack, hold and release are
 * the source of truth; compute_points turns them into pixel corners, and both drawing and hit
 * testing use only those corners. Each change of a value must therefore be followed by
 * compute_points. A drag runs the other way, from pixel to value, and then recomputes the corners.
 */
#include "widgets/gate_graph.h"

#include "widgets/lvq/style.h"

#include <algorithm>
#include <cmath>

using namespace lvq;

// Integer division gives 0, 833, 1666, 2500, 3333, 4166 and 5000. With all labels empty,
// space_below reserves only half a line.
const eq_tick GATE_DEFAULT_X_TICKS[GATE_DEFAULT_X_TICK_COUNT] = {
    {5000 * 0 / 6, "", 0, 0}, {5000 * 1 / 6, "", 0, 0}, {5000 * 2 / 6, "", 0, 0}, {5000 * 3 / 6, "", 0, 0},
    {5000 * 4 / 6, "", 0, 0}, {5000 * 5 / 6, "", 0, 0}, {5000 * 6 / 6, "", 0, 0}};

const eq_tick GATE_DEFAULT_Y_TICKS[GATE_DEFAULT_Y_TICK_COUNT] = {
    {-60, "-60", 0, 0}, {-50, "-50", 0, 0}, {-40, "-40", 0, 0}, {-30, "-30", 0, 0},
    {-20, "-20", 0, 0}, {-10, "-10", 0, 0}, {0, "0", 0, 0}};

namespace {

GateGraph *as_gate(const Obj *obj) {
    return const_cast<GateGraph *>(dynamic_cast<const GateGraph *>(obj));
}

} // namespace

int32_t GateGraph::space_below() const {
    // A full line only when some x tick carries a label; otherwise half a line.
    for (const eq_tick &t : x_ticks)
        if (t.label[0]) return label_h;
    return label_h / 2;
}

// Inverse of the pixel mapping in gate_graph_corners. With x from 0 to 5000 on 250 pixels, the
// column 50 right of x0 is 1000.
double GateGraph::x_of(int32_t px) const {
    if (plot.width == 0) return x_min;
    return x_min + static_cast<double>(px - plot.x0) * (x_max - x_min) / plot.width;
}

void GateGraph::compute_points() {
    corners = gate_graph_corners(plot, x_min, x_max, y_min, y_max, threshold, attack, hold, release);
}

void GateGraph::draw_curve(DrawCtx *ctx) {
    // The start and release corners lie on row y0 + height, one row below this clip.
    const Area clip{plot.x0, plot.y0 + 1, plot.x0 + plot.width - 1, plot.y0 + plot.height - 1};
    draw_segment(ctx, corners.start, corners.attack, clip);
    draw_segment(ctx, corners.attack, corners.hold, clip);
    draw_segment(ctx, corners.hold, corners.release, clip);
    draw_handle(ctx, corners.attack, "D");
    draw_handle(ctx, corners.hold, "T");
}

// Where handles overlap, the first match wins: attack, then hold, then release.
Res GateGraph::on_pressed(const Point &p) {
    const int32_t r = label_h / 2;
    if (in_handle(corners.attack, r, p))
        drag_mode = 1;
    else if (in_handle(corners.hold, r, p))
        drag_mode = 2;
    else if (in_handle(corners.release, r, p))
        drag_mode = 3;
    else
        return Res::Ok;
    request_redraw();
    return Res::Ok;
}

Res GateGraph::on_pressing(Point p) {
    const int32_t x0 = plot.x0, y0 = plot.y0, pw = plot.width, ph = plot.height;
    // The row may reach y0 + ph, so that y_min can be set. With -60 to 0 on 240 rows, a point 80
    // below the top gives -20.
    p.x = std::clamp(p.x, x0, x0 + pw - 1);
    p.y = std::clamp(p.y, y0, y0 + ph);
    const double level = static_cast<double>(y0 + ph - p.y) * (y_max - y_min) / ph + y_min;
    if (drag_mode == 1) {
        // The corner is drawn at 10 x attack, so x = 800 stores 80. Hold and release are
        // durations, so their corners move along.
        attack = x_of(p.x) / 10.0;
        threshold = level;
    } else if (drag_mode == 2) {
        threshold = level;
        // Measured from the attack corner as last computed, with 2 as the shortest hold.
        hold = std::max(2.0, x_of(p.x) - x_of(corners.attack.x));
    } else if (drag_mode == 3) {
        release = std::max(2.0, x_of(p.x) - x_of(corners.hold.x));
    }
    compute_points();
    // The corners already match the new values when handlers run. A handler may delete the widget,
    // so nothing is touched after Inv.
    if (event_send(this, LV_EVENT_VALUE_CHANGED) == Res::Inv) return Res::Inv;
    request_redraw();
    return Res::Ok;
}

Obj *gate_graph_create(Obj *parent, const eq_tick *xt, int32_t xn, const eq_tick *yt, int32_t yn) {
    GateGraph *g = create<GateGraph>(parent);
    g->init(xt, xn, yt, yn, GATE_DEFAULT_X_TICKS, GATE_DEFAULT_X_TICK_COUNT, GATE_DEFAULT_Y_TICKS,
            GATE_DEFAULT_Y_TICK_COUNT);
    g->threshold = -40;
    g->attack = 80;
    g->hold = 1000;
    g->release = 1500;
    // the size just set; the first layout pass lays it out again
    g->layout(320, 240);
    return g;
}

// The value is stored without a range check; the curve is clipped to the plot.
void gate_graph_set_threshold(Obj *obj, float threshold) {
    if (GateGraph *g = as_gate(obj)) {
        g->threshold = threshold;
        g->compute_points();
        obj_invalidate(g);
    }
}

void gate_graph_set_attack(Obj *obj, int32_t attack) {
    if (GateGraph *g = as_gate(obj)) {
        g->attack = attack;
        g->compute_points();
        obj_invalidate(g);
    }
}

void gate_graph_set_hold(Obj *obj, int32_t hold) {
    if (GateGraph *g = as_gate(obj)) {
        g->hold = hold;
        g->compute_points();
        obj_invalidate(g);
    }
}

void gate_graph_set_release(Obj *obj, int32_t release) {
    if (GateGraph *g = as_gate(obj)) {
        g->release = release;
        g->compute_points();
        obj_invalidate(g);
    }
}

float gate_graph_get_threshold(const Obj *obj) {
    const GateGraph *g = as_gate(obj);
    // An object that is not a gate graph also reads as 0.
    return g ? static_cast<float>(g->threshold) : 0.0f;
}
