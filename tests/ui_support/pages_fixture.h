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

namespace pages_test {

// RGB565 of a screenshot pixel (exact for colours drawn opaque).
lvq::color_t pixel565(const QImage &shot, int x, int y);

// Display point of a fader's knob centre: the travel row of its value.
QPoint fader_knob_point(lvq::Obj *fader);

// Stand-ins for the input, output and effect pages that record which page was entered last, and
// with which argument (-1 until one is).
struct entered_page {
    int32_t page = -1;
    int32_t arg = -1;
};
extern entered_page g_entered;
void register_recording_pages();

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
    // The meter words the request timer marked for reading in one 50 ms period (senders held back).
    static std::vector<uint16_t> polled_meter_words();
};

} // namespace pages_test
