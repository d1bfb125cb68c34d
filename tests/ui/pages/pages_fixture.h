#pragma once
// A Display on the fake clock, rebuilt for every test, with the pictures served from the asset volume.
#include "platform/sched.h"
#include "platform/tick.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>

#include <memory>

namespace pages_test {

// Mounts the built-in asset volume and lets lvq read pictures from it ("0:res/...").
void mount_assets();

// RGB565 of a screenshot pixel (exact for colours drawn opaque).
lvq::color_t pixel565(const QImage &shot, int x, int y);

struct PagesTest : ::testing::Test {
    std::unique_ptr<lvq::Display> display;
    lvq::Obj *scr = nullptr;

    void SetUp() override;
    void TearDown() override;
    // One pass with layout, without advancing the clock.
    void pass();
    // A plain container without theme padding, border or radius.
    lvq::Obj *bare(lvq::Obj *parent, lvq::coord_t w, lvq::coord_t h);
    static QPoint center(const lvq::Obj *o) { return lvq::ui_test_center(o); }
    // Press at a, move in steps to b (one read per step), release; all on the fake clock.
    static void drag(const QPoint &a, const QPoint &b, int steps = 6);
};

} // namespace pages_test
