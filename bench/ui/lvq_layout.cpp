// The fader layer page's worst case for lvq: 22 channel-strip-like columns of about 25 objects each
// (labels, chips, a slider, nested flex containers, pictures) in a horizontally scrolling row.
// Measures one full layout pass and one full offscreen repaint of the 1280 x 800 Display.
#include "platform/tick.h"
#include "widgets/lvq/lvq.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>

using namespace lvq;

namespace {

// Both are filled by make_pictures before the first strip is built, and every strip's knob and
// icon is given the address of the same two descriptors.
ImgDsc g_knob, g_icon;

// Draws the pictures in memory, so the page needs no asset files. The knob's fill has alpha 230,
// so a repaint has to blend it with what lies below, while the icon is fully opaque.
void make_pictures() {
    g_knob.image = QImage(48, 64, QImage::Format_ARGB32_Premultiplied);
    g_knob.image.fill(QColor(90, 90, 90, 230));
    // The painter stays active on the knob picture until the function returns; its destructor ends
    // the painting before any strip uses the picture.
    QPainter p(&g_knob.image);
    p.fillRect(4, 30, 40, 4, Qt::white);
    g_icon.image = QImage(24, 24, QImage::Format_ARGB32_Premultiplied);
    g_icon.image.fill(QColor(255, 200, 0, 255));
}

// The width is a share of the parent and the height comes from the label plus 8 px of padding, so
// a layout pass has to resolve both directions through the nesting. The second background colour
// applies only in the checked state.
Obj *chip(Obj *parent, const char *text, bool checkable) {
    Obj *c = obj_create(parent);
    obj_set_style_pad_all(c, 8, 0);
    obj_set_style_radius(c, 4, 0);
    obj_set_style_border_width(c, 1, 0);
    obj_set_style_bg_color(c, 0x4A49, 0);
    obj_set_style_bg_color(c, 0xF800, LV_STATE_CHECKED);
    obj_set_size(c, LV_PCT(90), LV_SIZE_CONTENT);
    if (checkable) obj_add_flag(c, LV_OBJ_FLAG_CHECKABLE);
    Obj *l = label_create(c);
    label_set_text(l, text);
    obj_set_style_text_color(l, 0xFFFF, 0);
    obj_center(l);
    return c;
}

// Builds one column whose fixed and content-sized children leave the remaining height to the fader
// area. The index only varies the texts: strip 0 shows -12.5dB, CH1 and Input 1, strip 21 shows
// 8.5dB, CH22 and Input 22.
Obj *strip(Obj *row, int i) {
    Obj *s = obj_create(row);
    // An equal share of a 1280 px row would be about 58 px, so the minimum of 142 px decides: 22
    // strips and 21 gaps of 1 px need 3145 px, which makes the row overflow and scroll.
    obj_set_style_min_width(s, 142, 0);
    obj_set_style_max_width(s, 180, 0);
    obj_set_flex_grow(s, 1);
    obj_set_height(s, LV_PCT(100));
    obj_set_style_bg_color(s, 0x3186, 0);
    obj_set_style_border_width(s, 0, 0);
    obj_set_style_radius(s, 0, 0);
    obj_set_style_pad_all(s, 8, 0);
    obj_set_style_text_color(s, 0xFFFF, 0);
    obj_set_flex_flow(s, LV_FLEX_FLOW_COLUMN);
    obj_set_flex_align(s, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
    obj_set_style_pad_gap(s, 8, 0);

    Obj *level = label_create(s);
    label_set_text_fmt(level, "%.1fdB", -12.5 + i);
    obj_set_width(level, LV_PCT(100));
    obj_set_style_text_align(level, LV_TEXT_ALIGN_CENTER, 0);
    obj_set_style_bg_opa(level, LV_OPA_COVER, 0);
    obj_set_style_bg_color(level, 0x422A, 0);
    obj_set_style_pad_all(level, 8, 0);
    chip(s, "ENTER", false);
    chip(s, "MUTE", true);
    chip(s, "SOLO", true);
    chip(s, "+48V", true);
    Obj *pan = label_create(s);
    label_set_text(pan, "L = R");
    Obj *sl = slider_create(s);
    obj_set_size(sl, LV_PCT(90), 8);
    slider_set_range(sl, -100, 100);
    slider_set_mode(sl, LV_BAR_MODE_SYMMETRICAL);

    Obj *area = obj_create(s);
    obj_remove_style_all(area);
    obj_set_width(area, LV_PCT(100));
    // Takes the height the other children leave, so a change of the page height ends up here and
    // passes on to the fader and meters through their percentage heights.
    obj_set_flex_grow(area, 1);
    Obj *top = label_create(area);
    label_set_text_fmt(top, "CH%d", i + 1);
    obj_set_width(top, LV_PCT(100));
    obj_set_style_text_align(top, LV_TEXT_ALIGN_RIGHT, 0);
    Obj *frow = obj_create(area);
    obj_remove_style_all(frow);
    obj_set_size(frow, LV_PCT(100), LV_PCT(100));
    obj_set_flex_flow(frow, LV_FLEX_FLOW_ROW);
    obj_set_flex_align(frow, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
    obj_set_style_pad_gap(frow, 4, 0);
    Obj *fader = obj_create(frow);
    obj_remove_style_all(fader);
    obj_set_height(fader, LV_PCT(100));
    obj_set_flex_grow(fader, 1);
    obj_set_style_pad_all(fader, 16, 0);
    Obj *knob = img_create(fader);
    img_set_src(knob, &g_knob);
    obj_align(knob, LV_ALIGN_CENTER, 0, 0);
    Obj *meters = obj_create(frow);
    obj_remove_style_all(meters);
    obj_set_size(meters, LV_PCT(16), LV_PCT(100));
    // Two bars 6 px wide at x 0 and 8, leaving 2 px between them.
    for (int m = 0; m < 2; ++m) {
        Obj *meter = obj_create(meters);
        obj_remove_style_all(meter);
        obj_set_style_bg_opa(meter, LV_OPA_COVER, 0);
        obj_set_style_bg_color(meter, m ? 0x07E0 : 0xFFE0, 0);
        obj_set_size(meter, 6, LV_PCT(100));
        obj_set_x(meter, m * 8);
    }
    // The area has no flex flow, so the channel label and the full-size fader row overlap. The row
    // was created later and would cover the label without this.
    obj_move_foreground(top);
    Obj *icon = img_create(s);
    img_set_src(icon, &g_icon);
    Obj *name = label_create(s);
    label_set_text_fmt(name, "Input %d", i + 1);
    obj_set_width(name, LV_PCT(100));
    obj_set_style_text_align(name, LV_TEXT_ALIGN_CENTER, 0);
    obj_set_style_bg_opa(name, LV_OPA_COVER, 0);
    obj_set_style_bg_color(name, 0x8410, 0);
    obj_set_style_pad_all(name, 8, 0);
    obj_add_flag(name, LV_OBJ_FLAG_CLICKABLE);
    return s;
}

// The display owns the widget tree; page and row point into it and are invalid once the display is
// reset.
struct Page {
    std::unique_ptr<lvq::Display> display;
    Obj *page = nullptr;
    Obj *row = nullptr;
    int objects = 0;
};

// Builds the page on the first call and returns the same one afterwards, with the display pointer
// marking it as built. Benchmarks call it before their timed loop, so construction is not
// measured. It needs a live QApplication.
Page &page() {
    static Page p;
    if (p.display) return p;
    make_pictures();
    p.display = std::make_unique<lvq::Display>();
    p.display->show();
    Obj *scr = p.display->screen();
    p.page = obj_create(scr);
    obj_remove_style_all(p.page);
    obj_set_size(p.page, LV_PCT(100), 720);
    p.row = obj_create(p.page);
    obj_remove_style_all(p.row);
    obj_set_size(p.row, LV_PCT(100), LV_PCT(100));
    obj_set_flex_flow(p.row, LV_FLEX_FLOW_ROW);
    obj_set_flex_align(p.row, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
    obj_set_style_pad_column(p.row, 1, 0);
    obj_clear_flag(p.row, LV_OBJ_FLAG_SCROLL_ELASTIC);
    for (int i = 0; i < 22; ++i)
        strip(p.row, i);
    update_layout();
    // Counts lvq objects at any depth below the display and skips other widgets. It runs once,
    // after all strips exist.
    for (QWidget *w : p.display->findChildren<QWidget *>())
        p.objects += dynamic_cast<Obj *>(w) != nullptr;
    // Handles the events left over from showing and building the window, so they do not fall into
    // the first measurement.
    QCoreApplication::processEvents();
    return p;
}

// The whole page recomputed, geometry unchanged (what any style change on the page costs).
void BM_LayoutPass(benchmark::State &state) {
    Page &p = page();
    Obj *scr = p.display->screen();
    for (auto _ : state) {
        // Nothing else on the page changes in this loop, so the mark is what gives update_layout
        // work in each iteration.
        obj_mark_layout_as_dirty(scr);
        update_layout();
    }
    state.counters["objects"] = p.objects;
}
BENCHMARK(BM_LayoutPass)->Unit(benchmark::kMicrosecond);

// The whole page recomputed with every strip changing size (the page height alternates by 20 px; the
// strips sit at their 142 px minimum width in an overflowing row, so a width change would not reach them).
void BM_LayoutPassResize(benchmark::State &state) {
    Page &p = page();
    bool narrow = false;
    for (auto _ : state) {
        // The first iteration sets 700 against the 720 the page was built with, so no iteration,
        // the first included, repeats the current height.
        narrow = !narrow;
        obj_set_height(p.page, narrow ? 700 : 720);
        update_layout();
    }
    // An odd number of iterations ends at 700; the other benchmarks share this page and expect
    // 720.
    obj_set_height(p.page, 720);
    update_layout();
}
BENCHMARK(BM_LayoutPassResize)->Unit(benchmark::kMicrosecond);

// One full repaint of the 1280 x 800 Display into an offscreen picture.
void BM_FullRepaint(benchmark::State &state) {
    Page &p = page();
    // Allocated once outside the loop, so only the drawing is timed.
    QImage target(1280, 800, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        p.display->render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// The same page scrolled by 40 px (the row's children move, nothing is laid out).
void BM_ScrollStep(benchmark::State &state) {
    Page &p = page();
    bool back = false;
    for (auto _ : state) {
        // Alternating the direction makes consecutive steps cancel, so a long run does not travel
        // to the end of the row.
        back = !back;
        obj_scroll_by(p.row, back ? -40 : 40, 0, LV_ANIM_OFF);
    }
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv) {
    // Must precede the QApplication, which picks the platform plugin when constructed. A value
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tick_fake_enable(1000);
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the benchmark flags from argv, so whatever remains is unknown and
    // ends the program before any widget exists.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The page is a static that would outlive the application object, and widgets must be
    // destroyed before it. If no benchmark has run, this call builds the page first and then drops
    // it.
    page().display.reset();
    return 0;
}
