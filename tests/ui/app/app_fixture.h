#pragma once
// Fixtures of the application shell's interface tests: a Display on the fake clock (Screen), and the
// whole shell built as start-up builds it, over a fake transport (Shell).
#include "link/transport.h"
#include "platform/sched.h"
#include "platform/tick.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"

#include "ui_env.h"

#include <gtest/gtest.h>

#include <QPoint>

#include <cstdint>
#include <memory>
#include <vector>

namespace app_test {

// Frames the shell sent through the fake transport.
extern std::vector<std::vector<uint8_t>> sent_frames;
extern const link_backend fake_backend;

struct Screen : ui_test::DisplayTest {
    void SetUp() override;
    void TearDown() override;
    // Runs the loop for ms on the fake clock (5 ms passes).
    void advance(uint32_t ms) { lvq::ui_test_advance(ms); }
    void click(const lvq::Obj *o) { lvq::ui_test_click(lvq::ui_test_center(o)); }
    void click_at(const QPoint &p) { lvq::ui_test_click(p); }
    static bool hidden(const lvq::Obj *o) { return lvq::obj_has_flag(o, lvq::LV_OBJ_FLAG_HIDDEN); }
};

// The shell as app_init builds it (language "en", fonts, interface), without the device list, the
// local probe and the command line. With quiet, the main manager then shows a test page at id 5
// (listed, but without a page of its own) and nothing is pending, so that the pages of the
// mixer neither poll nor redraw meters while a test runs.
struct Shell : Screen {
    void SetUp() override;
    void TearDown() override;
    void build(bool nav_bar = true, bool quiet = true);
    bool built = false;
};
constexpr int32_t QUIET_PAGE = 5;

} // namespace app_test
