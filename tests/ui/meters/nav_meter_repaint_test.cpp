// The navigation bar's small meters follow the faders: when the mixer moves faders, each meter
// repaints only around its moving end, and the window shows exactly what a full repaint draws.
#include "pages_fixture.h"

#include "model/param.h"
#include "model/strip.h"
#include "model/ui_hooks.h"
#include "system/nav_bar.h"
#include "system/page_manager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

using namespace lvq;

namespace {

struct NavMeterRepaint : pages_test::PageShell {};

TEST_F(NavMeterRepaint, mixer_side_fader_moves_leave_no_stale_meter_pixels) {
    ui_switch_page(PAGE_HOME_LAYER, 0);
    ui_test_advance(40);
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    auto window = [&] {
        QCoreApplication::processEvents();
        return screen->grabWindow(display->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto full = [] { return ui_test_screenshot().convertToFormat(QImage::Format_RGB32); };
    window();
    // Up high, down by a little, far down, back up, to the bottom, and up again; neighbours
    // move the other way so that bands of neighbouring meters meet.
    const uint16_t words[] = {900, 870, 300, 820, 0, 1000};
    for (uint16_t w : words) {
        for (int i = 0; i < 12; ++i) {
            const ParamId id = strip_level_word(STRIP_GROUP_INPUT, i);
            param_image[id] = static_cast<uint16_t>(i % 2 ? 1000 - w : w);
            ui_notify_param(id);
        }
        for (int i = 0; i < 5; ++i) {
            const ParamId id = strip_level_word(STRIP_GROUP_OUTPUT, i);
            param_image[id] = static_cast<uint16_t>(i % 2 ? w : 1000 - w);
            ui_notify_param(id);
        }
        ui_test_advance(20);
        EXPECT_EQ(window(), full()) << "fader word " << w;
    }
    EXPECT_GT(bar_get_value(nav_bar_layer_meter(0)), 0);
}

} // namespace
