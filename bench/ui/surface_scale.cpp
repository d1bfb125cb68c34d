// The home page drawn through the scaling host at 1:1, 1.5 and 2 (one full repaint of the window
// into an image of the window's size), and the same page's meter frame painted through the host.
// Compare the scales with each other: the cost of drawing at the screen's real resolution.
#include "bench_ui.h"

#include "app/app_main.h"
#include "asset_builtin.h"
#include "base/lang.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/dispatch.h"
#include "model/param.h"
#include "platform/asset.h"
#include "platform/tick.h"
#include "system/page_manager.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/surface_view.h"
#include "widgets/native_edit.h"
#include "widgets/ui_toolkit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace lvq;

namespace {

std::unique_ptr<SurfaceView> g_view;

void pass(int n) {
    bench_ui::passes(n);
}

SurfaceView &view() {
    if (g_view) return *g_view;
    bench_ui::prepare();
    g_view = std::make_unique<SurfaceView>(new lvq::Display());
    g_view->resize(1280, 800);
    g_view->show();
    bench_ui::build(PAGE_HOME);
    return *g_view;
}

void set_scale(double scale) {
    SurfaceView &v = view();
    v.resize(static_cast<int>(std::lround(1280 * scale)), static_cast<int>(std::lround(800 * scale)));
    pass(4);
}

void BM_HomePageRepaintThroughHost(benchmark::State &state) {
    const double scale = static_cast<double>(state.range(0)) / 100.0;
    set_scale(scale);
    SurfaceView &v = view();
    QImage target(v.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter p(&target);
        p.setRenderHints(v.renderHints());
        v.scene()->render(&p, QRectF(target.rect()), QRectF(target.rect()));
        p.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["scale_pct"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_HomePageRepaintThroughHost)->Arg(100)->Arg(150)->Arg(200)->Unit(benchmark::kMillisecond);

// Moves every meter word, then runs the loop passes that set the bars and paint what changed.
void BM_HomePageMeterFrameThroughHost(benchmark::State &state) {
    set_scale(static_cast<double>(state.range(0)) / 100.0);
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (ParamId id = 2; id <= 47; ++id) {
            const int8_t lo = static_cast<int8_t>(-40 + (step * 7 + id * 3) % 52);
            const int8_t hi = static_cast<int8_t>(-40 + (step * 5 + id * 11) % 52);
            param_image[id] =
                static_cast<uint16_t>(static_cast<uint8_t>(lo) | (static_cast<uint8_t>(hi) << 8));
        }
        pass(4);
    }
}
BENCHMARK(BM_HomePageMeterFrameThroughHost)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_view.reset();
    return 0;
}
