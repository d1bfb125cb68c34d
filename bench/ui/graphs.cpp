// The EQ graph at about the size the input page gives it (960 x 280, four bands, a low cut at 23 Hz
// and a high cut at 16 kHz), and the dynamics curve: what a recalculation and a repaint cost.
#include "platform/tick.h"
#include "widgets/dyn_curve.h"
#include "widgets/eq_graph.h"
#include "widgets/lvq/lvq.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <memory>

using namespace lvq;

namespace {

struct Bench {
    std::unique_ptr<lvq::Display> display;
    EqGraph *eq = nullptr;
    Obj *dyn = nullptr;
};

Bench &bench() {
    static Bench b;
    if (b.display) return b;
    b.display = std::make_unique<lvq::Display>();
    b.display->show();
    Obj *scr = b.display->screen();
    Obj *g = eq_graph_create(scr, nullptr, 0, nullptr, 0);
    obj_set_style_text_font(g, font_default(), LV_PART_MAIN);
    obj_set_style_bg_color(g, 0x2966, LV_PART_MAIN);
    obj_set_size(g, 960, 280);
    eq_graph_set_curve_color(g, palette_main(LV_PALETTE_RED));
    eq_graph_add_band(g, 120, 4, 1.0);
    eq_graph_add_band(g, 800, -6, 2.0);
    eq_graph_add_band(g, 3000, 3, 0.7);
    eq_graph_add_band(g, 9000, -2, 4.0);
    eq_graph_add_low_cut(g, 23, 8);
    eq_graph_add_high_cut(g, 16000, 9);
    b.eq = dynamic_cast<EqGraph *>(g);
    b.dyn = dyn_curve_create(scr, nullptr, 0, nullptr, 0);
    obj_set_pos(b.dyn, 0, 300);
    obj_set_style_text_font(b.dyn, font_default(), LV_PART_MAIN);
    update_layout();
    b.eq->recalc();
    QCoreApplication::processEvents();
    return b;
}

void mark_all_dirty(EqGraph *g) {
    g->low_cut->dirty = 1;
    g->high_cut->dirty = 1;
    for (auto &band : g->bands)
        band->dirty = 1;
}

// All six filters recomputed for every column, and the sum curve rebuilt.
void BM_EqFullRecalc(benchmark::State &state) {
    Bench &b = bench();
    for (auto _ : state) {
        mark_all_dirty(b.eq);
        b.eq->recalc();
    }
    state.counters["columns"] = static_cast<double>(b.eq->columns.size());
}
BENCHMARK(BM_EqFullRecalc)->Unit(benchmark::kMicrosecond);

// One band moved by a drag: what a timer tick during a drag costs.
void BM_EqOneBandRecalc(benchmark::State &state) {
    Bench &b = bench();
    for (auto _ : state) {
        b.eq->bands[1]->dirty = 1;
        b.eq->recalc();
    }
}
BENCHMARK(BM_EqOneBandRecalc)->Unit(benchmark::kMicrosecond);

// The RGB565 plot alone: grid, summed curve with its blended fill.
void BM_EqRenderPlot(benchmark::State &state) {
    Bench &b = bench();
    for (auto _ : state) {
        QImage img = b.eq->render_plot();
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_EqRenderPlot)->Unit(benchmark::kMicrosecond);

// Full recalculation plus a full repaint of the widget (plot, labels, handles) offscreen.
void BM_EqRecalcAndRepaint(benchmark::State &state) {
    Bench &b = bench();
    QImage target(960, 280, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        mark_all_dirty(b.eq);
        b.eq->recalc();
        b.eq->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_EqRecalcAndRepaint)->Unit(benchmark::kMicrosecond);

// The dynamics curve repainted (320 x 240: labels, grid, two filled segments, two handles).
void BM_DynCurveRepaint(benchmark::State &state) {
    Bench &b = bench();
    QImage target(320, 240, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        b.dyn->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_DynCurveRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tick_fake_enable(1000);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (Bench &b = bench(); b.display) {
        obj_clean(b.display->screen());
        b.display.reset();
    }
    return 0;
}
