#pragma once
// A Display on the fake clock, rebuilt for every test, for the graph widgets. Objects are deleted
// through lvq before the Display goes, so every widget's delete handler runs.
#include "platform/sched.h"
#include "platform/tick.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"

#include "ui_env.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QPoint>

#include <memory>

namespace graphs_test {

struct GraphsTest : ui_test::DisplayTest {
    int timers_before = 0;

    void SetUp() override {
        DisplayTest::SetUp();
        timers_before = sched_timer_count();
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
