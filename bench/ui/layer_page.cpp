// The fader layer page, the home page and the output page as the program builds them (navigation
// bar, main page manager, pictures from the asset volume) over a transport that drops every frame,
// on the fake clock. Measures one full repaint of the window, one meter frame (the 20 ms display
// tick with every meter moving, then the repaint of what changed), a mixer-side fader word
// arriving, and the layout pass of the whole window.
#include "bench_ui.h"

#include "app/app_main.h"
#include "asset_builtin.h"
#include "base/lang.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/dispatch.h"
#include "model/param.h"
#include "model/ui_hooks.h"
#include "pages/layer_page.h"
#include "platform/asset.h"
#include "platform/tick.h"
#include "system/page_manager.h"
#include "widgets/lvq/lvq.h"
#include "widgets/native_edit.h"
#include "widgets/ui_toolkit.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPaintEvent>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace lvq;

namespace {

struct Shell {
    std::unique_ptr<lvq::Display> display;
};

// Lives until main ends, so that the window goes before the application object.
Shell g_shell;

Shell &shell() {
    Shell &s = g_shell;
    if (s.display) return s;
    bench_ui::prepare();
    s.display = std::make_unique<lvq::Display>();
    s.display->show();
    bench_ui::build(PAGE_HOME_LAYER);
    return s;
}

// Counts what Qt paints: the widgets that get a paint event and the pixels of their regions.
class PaintCounter : public QObject {
public:
    uint64_t widgets = 0;
    uint64_t pixels = 0;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && dynamic_cast<Obj *>(watched)) {
            ++widgets;
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += static_cast<uint64_t>(r.width()) * static_cast<uint64_t>(r.height());
        }
        return false;
    }
};

// Moves every meter word so that each display tick changes every bar.
void swing_meters(int step) {
    for (ParamId id = 2; id <= 47; ++id) {
        const int8_t lo = static_cast<int8_t>(-40 + (step * 7 + id * 3) % 52);
        const int8_t hi = static_cast<int8_t>(-40 + (step * 5 + id * 11) % 52);
        param_image[id] = static_cast<uint16_t>(static_cast<uint8_t>(lo) | (static_cast<uint8_t>(hi) << 8));
    }
}

void show(int page, int arg) {
    Shell &s = shell();
    ui_switch_page(page, arg);
    for (int i = 0; i < 10; ++i) {
        tick_fake_advance(5);
        app_poll_nowait();
    }
    (void)s;
}

// One full repaint of the 1280 x 800 window showing the page.
void full_repaint(benchmark::State &state, int page) {
    Shell &s = shell();
    show(page, 0);
    QImage target(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        s.display->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    int objects = 0;
    for (QWidget *w : s.display->findChildren<QWidget *>())
        objects += dynamic_cast<Obj *>(w) != nullptr && w->isVisible();
    state.counters["visible_objects"] = objects;
}
void BM_LayerPageFullRepaint(benchmark::State &state) {
    full_repaint(state, PAGE_HOME_LAYER);
}
BENCHMARK(BM_LayerPageFullRepaint)->Unit(benchmark::kMillisecond);
void BM_HomePageFullRepaint(benchmark::State &state) {
    full_repaint(state, PAGE_HOME);
}
BENCHMARK(BM_HomePageFullRepaint)->Unit(benchmark::kMillisecond);
void BM_OutputPageFullRepaint(benchmark::State &state) {
    full_repaint(state, PAGE_OUTPUT);
}
BENCHMARK(BM_OutputPageFullRepaint)->Unit(benchmark::kMillisecond);

// One 20 ms step of the loop with every meter moving: the display tick sets the bars, and the
// next processEvents paints the changed meters (and the navigation bar's). Compare the CPU column
// with a build of the previous code: the wall time also counts waiting for a busy machine.
void meter_frame(benchmark::State &state, int page) {
    shell();
    show(page, 0);
    int step = 0;
    const uint32_t passes = layout_pass_count();
    PaintCounter painted;
    qApp->installEventFilter(&painted);
    for (auto _ : state) {
        swing_meters(++step);
        for (int i = 0; i < 4; ++i) {
            tick_fake_advance(5);
            app_poll_nowait();
        }
    }
    qApp->removeEventFilter(&painted);
    // Moving bars change no geometry: 0 expected.
    state.counters["layout_passes_per_frame"] = benchmark::Counter(
        static_cast<double>(layout_pass_count() - passes), benchmark::Counter::kAvgIterations);
    // What each frame paints: the moving bars and whatever lies under them.
    state.counters["painted_widgets_per_frame"] =
        benchmark::Counter(static_cast<double>(painted.widgets), benchmark::Counter::kAvgIterations);
    state.counters["painted_pixels_per_frame"] =
        benchmark::Counter(static_cast<double>(painted.pixels), benchmark::Counter::kAvgIterations);
}
void BM_LayerPageMeterFrame(benchmark::State &state) {
    meter_frame(state, PAGE_HOME_LAYER);
}
BENCHMARK(BM_LayerPageMeterFrame)->Unit(benchmark::kMicrosecond);
void BM_HomePageMeterFrame(benchmark::State &state) {
    meter_frame(state, PAGE_HOME);
}
BENCHMARK(BM_HomePageMeterFrame)->Unit(benchmark::kMicrosecond);

// A fader word from the mixer: the strip's fader and level text change (a layout pass follows the
// new text), then the pass that paints them.
void BM_LayerPageMixerFaderWord(benchmark::State &state) {
    shell();
    show(PAGE_HOME_LAYER, 0);
    const ParamId id = param_strip_word(STRIP_GROUP_INPUT, 3, 8);
    int step = 0;
    const uint32_t laid_out = layout_obj_count();
    for (auto _ : state) {
        param_image[id] = static_cast<uint16_t>(200 + (++step % 900));
        ui_notify_param(id);
        tick_fake_advance(5);
        app_poll_nowait();
    }
    // Only the strip's own subtree is laid out again, not the window.
    state.counters["objects_laid_out_per_word"] = benchmark::Counter(
        static_cast<double>(layout_obj_count() - laid_out), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LayerPageMixerFaderWord)->Unit(benchmark::kMicrosecond);

// The whole window laid out again (what a change at the window's root costs, e.g. a resize).
void BM_LayerPageLayoutPass(benchmark::State &state) {
    shell();
    show(PAGE_HOME_LAYER, 0);
    Obj *root = obj_get_screen(layer_page_layer(0));
    const uint32_t laid_out = layout_obj_count();
    for (auto _ : state) {
        obj_mark_layout_as_dirty(root);
        update_layout();
    }
    state.counters["objects_laid_out"] = benchmark::Counter(
        static_cast<double>(layout_obj_count() - laid_out), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_LayerPageLayoutPass)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_shell.display.reset();
    return 0;
}
