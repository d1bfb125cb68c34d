/*
 * Builds the interface in the test process before a test and dismantles it afterwards. Set-up
 * resets the engine before it creates the display, language, fonts and text box; teardown closes
 * the link, empties and frees the display, then stops the simulator and resets the engine again,
 * so one test's state does not carry into the next.
 */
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
    // The layers are emptied through display, so this has to come before display.reset().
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
