#pragma once
// A Display on the fake clock, rebuilt for every test, for the graph widgets. Objects are deleted
// through lvq before the Display goes, so every widget's delete handler runs.
#include "platform/sched.h"
#include "platform/tick.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPoint>

#include <memory>

namespace graphs_test {

struct GraphsTest : ::testing::Test {
    std::unique_ptr<lvq::Display> display;
    lvq::Obj *scr = nullptr;
    int timers_before = 0;

    void SetUp() override {
        tick_fake_enable(10000);
        lvq::indev_clear();
        display = std::make_unique<lvq::Display>();
        display->show();
        scr = display->screen();
        pass();
        timers_before = sched_timer_count();
    }
    void TearDown() override {
        lvq::obj_clean(display->top());
        lvq::obj_clean(display->screen());
        display.reset();
        lvq::anim_del_all();
        sched_reset_all();
        tick_fake_disable();
    }
    // One pass with layout, without advancing the clock.
    static void pass() {
        QCoreApplication::processEvents();
        lvq::timer_handler();
    }
    // Press at a, move in steps to b (one read per step), release; all on the fake clock.
    static void drag(const QPoint &a, const QPoint &b, int steps = 6) {
        lvq::ui_test_press(a);
        lvq::ui_test_advance(40);
        for (int i = 1; i <= steps; ++i) {
            lvq::ui_test_move(a + (b - a) * i / steps);
            lvq::ui_test_advance(35);
        }
        lvq::ui_test_release(b);
        lvq::ui_test_advance(40);
    }
    static QPoint display_point(const lvq::Obj *o, const lvq::Point &local) {
        return {o->coords().x1 + local.x, o->coords().y1 + local.y};
    }
};

// RGB565 of a picture's pixel (exact for RGB16 pictures and for opaque screenshot pixels).
inline lvq::color_t px565(const QImage &img, int x, int y) {
    if (img.format() == QImage::Format_RGB16)
        return reinterpret_cast<const uint16_t *>(img.constScanLine(y))[x];
    return lvq::rgb888_to_rgb565(img.pixel(x, y));
}

} // namespace graphs_test
