#pragma once
// A Display on the fake clock, rebuilt for every test. The QApplication lives in a global test
// environment (tests run offscreen; see tests/CMakeLists.txt).
#include "platform/sched.h"
#include "platform/tick.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <memory>

namespace lvq_test {

struct LvqTest : ::testing::Test {
    std::unique_ptr<lvq::Display> display;
    lvq::Obj *scr = nullptr;

    void SetUp() override {
        tick_fake_enable(10000);
        lvq::indev_clear();
        display = std::make_unique<lvq::Display>();
        display->show();
        scr = display->screen();
        pass();
    }
    void TearDown() override {
        display.reset();
        lvq::anim_del_all();
        sched_reset_all();
        tick_fake_disable();
    }
    // One pass with layout, without advancing the clock.
    void pass() {
        QCoreApplication::processEvents();
        lvq::timer_handler();
    }
    static QPoint center(const lvq::Obj *o) { return lvq::ui_test_center(o); }
    // A plain container without theme padding, border or radius.
    lvq::Obj *bare(lvq::Obj *parent, lvq::coord_t w, lvq::coord_t h) {
        lvq::Obj *o = lvq::obj_create(parent);
        lvq::obj_remove_style_all(o);
        lvq::obj_set_size(o, w, h);
        return o;
    }
};

} // namespace lvq_test
