#pragma once
// A Display on the fake clock, rebuilt for every test, with the pictures served from the asset volume.
#include "platform/sched.h"
#include "platform/tick.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"

#include "ui_env.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPoint>

#include <cstdint>
#include <memory>

namespace tiles_test {

// RGB565 of a screenshot pixel (exact for colours drawn opaque).
lvq::color_t pixel565(const QImage &shot, int x, int y);
// How many pixels of the area (Display coordinates, inclusive) have exactly that colour.
int count_color(const QImage &shot, const lvq::Area &area, lvq::color_t color);

// Counts the events of one code sent to an object.
struct EventCounter {
    int count = 0;
    static void cb(lvq::Event *e) { ++static_cast<EventCounter *>(lvq::event_get_user_data(e))->count; }
    void attach(lvq::Obj *obj, lvq::event_code_t code) { lvq::obj_add_event_cb(obj, cb, code, this); }
};

struct TilesTest : ui_test::DisplayTest {
    // The Display painted now (every widget draws, so stored areas are up to date).
    QImage shot();
    static QPoint center(const lvq::Obj *o) { return lvq::ui_test_center(o); }
};

} // namespace tiles_test
