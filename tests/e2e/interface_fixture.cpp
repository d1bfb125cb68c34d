#include "interface_fixture.h"

#include "engine_reset.h"

#include "app/app_main.h"
#include "app/core/supervision.h"
#include "base/lang.h"
#include "link/discovery.h"
#include "link/transport.h"
#include "widgets/lvq/lvq.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/scene_store.h"
#include "platform/sched.h"
#include "platform/sem.h"
#include "platform/tick.h"
#include "system/page_manager.h"
#include "widgets/lvq/test_support.h"
#include "widgets/native_edit.h"
#include "widgets/ui_toolkit.h"

namespace e2e {

void InterfaceTest::SetUp() {
    lvq::indev_clear();
    ui_test::reset_engine_state();
    display = std::make_unique<lvq::Display>();
    display->show();
    lang_init(lang_table);
    lang_select("en");
    ui_fonts_init();
    lvq::obj_set_style_text_font(lvq::scr_act(), ui_font_20, lvq::LV_PART_MAIN);
    native_edit_create();
}

void InterfaceTest::TearDown() {
    ui_test::reset_engine_state(ui_test::engine_reset::timers);
    link_close();
    link_udp_set_port(8086);
    lvq::obj_clean(display->sys());
    lvq::obj_clean(display->top());
    lvq::obj_clean(display->screen());
    display.reset();
    page_table_clear();
    lvq::anim_del_all();
    if (lvq::Group *g = lvq::group_get_default()) lvq::group_del(g);
    sched_reset_all();
    mixer.stop();
    ui_test::reset_engine_state();
    discovery_set_targets_source(nullptr);
    lvq::ui_test_set_pass(nullptr);
}

} // namespace e2e

namespace e2e {

void ConnectedTest::SetUp() {
    tick_fake_enable(100000);
    InterfaceTest::SetUp();
    lvq::ui_test_set_pass(pass);
}

void ConnectedTest::TearDown() {
    InterfaceTest::TearDown();
    tick_fake_disable();
}

void ConnectedTest::pass() {
    app_poll_nowait();
    const uint32_t now = tick_get();
    tick_fake_disable();
    sem_wait(rx_sem.load(std::memory_order_acquire), PASS_MS);
    tick_fake_enable(now);
}

void ConnectedTest::start_connected(const std::vector<std::string> &sim_options) {
    std::vector<std::string> args = {"--port", "0"};
    args.insert(args.end(), sim_options.begin(), sim_options.end());
    ASSERT_TRUE(mixer.start(args));
    std::string line;
    for (const std::string &l : mixer.process.lines())
        if (l.find("listening on udp 127.0.0.1:") != std::string::npos) line = l;
    ASSERT_FALSE(line.empty());
    mixer_port = static_cast<uint16_t>(std::atoi(line.c_str() + line.rfind(':') + 1));
    link_udp_set_port(mixer_port);
    app_build_ui();
    link_set_peer(0x7F000001);
    sync_request_all();
    supervision_start();
    ASSERT_TRUE(loop_until([] { return link_online && resync_done && read_finished_reported; }, 60000));
}

bool ConnectedTest::loop_until(const std::function<bool()> &cond, uint32_t ms) {
    const uint32_t start = tick_get();
    const auto deadline = clock::now() + std::chrono::seconds(45);
    while (!cond()) {
        if (tick_get() - start >= ms || clock::now() > deadline) return false;
        tick_fake_advance(PASS_MS);
        pass();
    }
    return true;
}

void ConnectedTest::loop_for(uint32_t ms) {
    loop_until([] { return false; }, ms);
}

void ConnectedTest::click(const lvq::Obj *o) {
    const QPoint p = lvq::ui_test_center(o);
    lvq::ui_test_press(p);
    loop_for(40);
    lvq::ui_test_release(p);
    loop_for(40);
}

} // namespace e2e
