/*
 * Builds and clears the surroundings of a page test: a fake clock, a fresh display and pictures
 * read from the built-in asset volume. SetUp starts the clock before it creates the display;
 * TearDown destroys the display first, then drops animations and scheduled work and gives the
 * clock back. Between them, tests move on by single passes or by scripted finger steps.
 */
#include "pages_fixture.h"

#include "asset_builtin.h"
#include "platform/asset.h"
#include "widgets/ui_toolkit.h"

#include <QCoreApplication>

namespace pages_test {

namespace {

bool asset_loader(const char *path, QByteArray *out) {
    asset_file *f = asset_fopen(path, "rb");
    if (!f) return false;
    // The seek to the end (whence 2) returns the size. An empty file, a failed seek or a short
    // read gives false, and the file is closed in each case.
    const long size = asset_fseek(f, 0, 2);
    bool ok = size > 0 && asset_fseek(f, 0, 0) == 0;
    if (ok) {
        out->resize(size);
        ok = asset_fread(out->data(), 1, static_cast<size_t>(size), f) == static_cast<size_t>(size);
    }
    asset_fclose(f);
    return ok;
}

} // namespace

void mount_assets() {
    asset_volume_use_builtin();
    asset_volume_mount();
    lvq::img_set_loader(asset_loader);
}

lvq::color_t pixel565(const QImage &shot, int x, int y) {
    return lvq::rgb888_to_rgb565(shot.pixel(x, y));
}

void PagesTest::SetUp() {
    tick_fake_enable(10000);
    lvq::indev_clear();
    display = std::make_unique<lvq::Display>();
    display->show();
    scr = display->screen();
    // as at start-up: the 20 px interface font is every object's default
    lvq::obj_set_style_text_font(scr, ui_font_20, lvq::LV_PART_MAIN);
    pass();
}

void PagesTest::TearDown() {
    display.reset();
    lvq::anim_del_all();
    sched_reset_all();
    tick_fake_disable();
}

void PagesTest::pass() {
    QCoreApplication::processEvents();
    lvq::timer_handler();
}

lvq::Obj *PagesTest::bare(lvq::Obj *parent, lvq::coord_t w, lvq::coord_t h) {
    lvq::Obj *o = lvq::obj_create(parent);
    lvq::obj_remove_style_all(o);
    lvq::obj_set_size(o, w, h);
    return o;
}

void PagesTest::drag(const QPoint &a, const QPoint &b, int steps) {
    lvq::ui_test_press(a);
    lvq::ui_test_advance(40);
    for (int i = 1; i <= steps; ++i) {
        // The last step, i == steps, lands exactly on b, where the finger then lifts.
        lvq::ui_test_move(a + (b - a) * i / steps);
        lvq::ui_test_advance(35);
    }
    lvq::ui_test_release(b);
    lvq::ui_test_advance(40);
}

} // namespace pages_test
