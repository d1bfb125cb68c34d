// The meter polling of the mixer pages as one table: each page, shown with an argument, asks for its
// meter words every 50 ms only while the link is online and the first full read has finished, and
// its meter timers run only while it is shown.
#include "pages_fixture.h"

#include "model/app_state.h"
#include "pages/efx_page.h"
#include "pages/home_page.h"
#include "pages/input_page.h"
#include "pages/layer_page.h"
#include "pages/output_page.h"
#include "system/page_manager.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <ostream>
#include <string>
#include <vector>

using namespace lvq;

namespace {

// Meter words: input i in word 2 + i / 2, effect unit i in 41 + i, output i in 43 + i / 2.
struct MeterPage {
    const char *name;
    int page;
    int32_t argument;
    std::vector<uint16_t> words;
    bool (*timers_running)();
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const MeterPage &c, std::ostream *os) {
    *os << c.name;
}

const MeterPage PAGES[] = {
    {"home", PAGE_HOME, 0, {2, 3, 4, 5, 6, 7, 8, 9, 14, 41, 42, 43, 44, 45, 47}, home_page_timers_running},
    {"layer_0",
     PAGE_HOME_LAYER,
     0,
     {2, 3, 4, 5, 6, 7, 8, 9, 14, 41, 42, 43, 44, 45, 46, 47},
     layer_page_timers_running},
    {"layer_1_aux", PAGE_HOME_LAYER, 1, {43, 44, 45}, layer_page_timers_running},
    {"input_3", PAGE_INPUT, 3, {3}, input_page_timers_running},
    {"input_12_with_14", PAGE_INPUT, 12, {8, 9}, input_page_timers_running},
    {"input_25", PAGE_INPUT, 25, {14}, input_page_timers_running},
    {"output_3", PAGE_OUTPUT, 3, {44}, output_page_timers_running},
    {"output_9", PAGE_OUTPUT, 9, {47}, output_page_timers_running},
    {"effect_0", PAGE_EFX, 0, {41}, efx_page_timers_running},
    {"effect_1", PAGE_EFX, 1, {42}, efx_page_timers_running},
};

struct MeterPolling : pages_test::PageShell, ::testing::WithParamInterface<MeterPage> {
    void show() {
        ui_switch_page(GetParam().page, GetParam().argument);
        ui_test_advance(40);
    }
};

TEST_P(MeterPolling, polls_its_meter_words_only_while_synchronised_and_shown) {
    const MeterPage &p = GetParam();
    show();
    EXPECT_TRUE(p.timers_running());
    EXPECT_EQ(polled_meter_words(), std::vector<uint16_t>{}) << "offline";
    link_online = true;
    EXPECT_EQ(polled_meter_words(), std::vector<uint16_t>{}) << "online, the first full read not finished";
    set_synchronised(true);
    EXPECT_EQ(polled_meter_words(), p.words);

    // Hidden behind another page, it stops; shown again, it goes on.
    ui_switch_page(PAGE_SETTING, 0);
    ui_test_advance(40);
    EXPECT_FALSE(p.timers_running());
    EXPECT_EQ(polled_meter_words(), std::vector<uint16_t>{});
    show();
    EXPECT_TRUE(p.timers_running());
    EXPECT_EQ(polled_meter_words(), p.words);
}

// Moving meters change no geometry: the display ticks run no layout pass, and what Qt repainted of
// the window (the bars alone) is exactly what a full repaint draws: no stale segment anywhere.
TEST_P(MeterPolling, moving_meters_run_no_layout_pass_and_leave_no_stale_pixels) {
    show();
    link_online = true;
    set_synchronised(true);
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    auto window = [&] {
        QCoreApplication::processEvents();
        return screen->grabWindow(display->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    auto full = [] { return ui_test_screenshot().convertToFormat(QImage::Format_RGB32); };
    // Loud, then falling, then loud on other strips: bars rise at once and fall row by row.
    const int8_t levels[][2] = {{0, -3}, {-60, -60}, {-12, 0}, {-30, -6}};
    for (const auto &lv : levels) {
        for (uint16_t id = 2; id <= 47; ++id)
            param_image[id] = static_cast<uint16_t>(static_cast<uint8_t>(lv[0]) |
                                                    (static_cast<uint8_t>(id % 2 ? lv[1] : lv[0]) << 8));
        ui_test_advance(20);
        const uint32_t passes = layout_pass_count();
        ui_test_advance(100);
        EXPECT_EQ(layout_pass_count(), passes) << "levels " << int{lv[0]} << ", " << int{lv[1]};
        EXPECT_EQ(window(), full()) << "levels " << int{lv[0]} << ", " << int{lv[1]};
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, MeterPolling, ::testing::ValuesIn(PAGES),
                         [](const ::testing::TestParamInfo<MeterPage> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
