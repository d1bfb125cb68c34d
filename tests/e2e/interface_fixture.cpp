#include "interface_fixture.h"

#include "app/core/supervision.h"
#include "base/lang.h"
#include "link/discovery.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/engine_slots.h"
#include "model/panel.h"
#include "model/scene_store.h"
#include "model/ui_hooks.h"
#include "platform/sched.h"
#include "system/page_manager.h"
#include "widgets/lvq/test_support.h"
#include "widgets/native_edit.h"
#include "widgets/ui_toolkit.h"

namespace e2e {

namespace {

void reset_engine() {
    ui_hooks_clear();
    engine_slots_clear();
    commands_reset();
    dispatch_reset();
    app_state_reset();
}

} // namespace

void InterfaceTest::SetUp() {
    lvq::indev_clear();
    reset_engine();
    panel_hooks_clear();
    scene_hooks_clear();
    supervision_reset();
    display = std::make_unique<lvq::Display>();
    display->show();
    lang_init(lang_table);
    lang_select("en");
    ui_fonts_init();
    lvq::obj_set_style_text_font(lvq::scr_act(), ui_font_20, lvq::LV_PART_MAIN);
    native_edit_create();
}

void InterfaceTest::TearDown() {
    supervision_reset();
    panel_reset();
    dispatch_enabled = false;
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
    reset_engine();
    discovery_set_targets_source(nullptr);
    lvq::ui_test_set_pass(nullptr);
}

} // namespace e2e
