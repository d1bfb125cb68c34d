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
#include <string>
#include <vector>

namespace input_test {

// RGB565 of a screenshot pixel (exact for colours drawn opaque).
lvq::color_t pixel565(const QImage &shot, int x, int y);

struct PagesTest : ui_test::DisplayTest {
    // A plain container without theme padding, border or radius.
    lvq::Obj *bare(lvq::Obj *parent, lvq::coord_t w, lvq::coord_t h);
    static QPoint center(const lvq::Obj *o) { return lvq::ui_test_center(o); }
};

// The interface as start-up builds it (language "en", fonts, navigation bar, main page manager
// showing the home page) over a transport that only records what is sent. The loop pass of the
// fake clock is the program's own pass (timers, dispatch, senders).
struct PageShell : PagesTest {
    void SetUp() override;
    void TearDown() override;
    // Frames sent since the last clear.
    static std::vector<std::vector<uint8_t>> sent;
    // Words written in cmd 3 frames since the last clear, in order: (id, value).
    static std::vector<std::pair<uint16_t, uint16_t>> written();
    // Marks the link as online with the first full read done (the meters run).
    static void set_synchronised(bool on);
};

} // namespace input_test
