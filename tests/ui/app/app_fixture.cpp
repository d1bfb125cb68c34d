/*
 * Puts up the application shell for a test and takes it down again, over a transport that records
 * what is sent and has nothing to receive. Shell::SetUp runs Screen::SetUp, resets the engine and
 * puts the fake backend in place of the real links, so it must come before build, which creates
 * the interface and hands the shell's poll function to the test loop. The frames go to the global
 * sent_frames, which each Shell::SetUp empties.
 */
#include "app_fixture.h"

#include "engine_reset.h"

#include "app/app_main.h"
#include "base/lang.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/scene_store.h"
#include "platform/asset.h"
#include "system/page_manager.h"
#include "widgets/native_edit.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"

#ifdef KTM20_HAVE_ASSET_VOLUME
#include "asset_builtin.h"
#endif

#include <QCoreApplication>

namespace app_test {

std::vector<std::vector<uint8_t>> sent_frames;

namespace {

void fake_open() {}
void fake_send(const uint8_t *b, size_t n) {
    sent_frames.emplace_back(b, b + n);
}
size_t fake_receive(byte_ring *) {
    return 0;
}
void fake_close() {}

} // namespace

const link_backend fake_backend = {"fake", fake_open, fake_send, fake_receive, fake_close};

void Screen::SetUp() {
    start_ms = 50000;
    DisplayTest::SetUp();
    lang_init(lang_table);
    lang_select("en");
    ui_fonts_init();
    // ui_fonts_init has to run first, since ui_font_20 is one of the fonts it sets up.
    lvq::obj_set_style_text_font(scr, ui_font_20, lvq::LV_PART_MAIN);
    pass();
}

void Screen::TearDown() {
    // Deleting through the library sends the delete events that release the globals of the shell.
    DisplayTest::TearDown();
    // These hooks are globals that outlive a test, so they are put back for the next one.
    ui_edit_icon_hide_fn = nullptr;
    ui_text_entry_cancel_fn = native_edit_hide;
    native_edit_set_keys(nullptr, nullptr);
}

void Shell::SetUp() {
    Screen::SetUp();
    ui_test::reset_engine_state();
    sent_frames.clear();
    for (int k = LINK_KIND_SERIAL; k <= LINK_KIND_NONE; ++k)
        link_backend_replace(k, &fake_backend);
}

namespace {
void quiet_create(lvq::Obj *, int32_t) {}
const page_ops QUIET = {QUIET_PAGE, "quiet", quiet_create, nullptr, nullptr, nullptr,
                        nullptr,    nullptr, nullptr,      nullptr, nullptr};
} // namespace

void Shell::build(bool nav_bar, bool quiet) {
    nav_bar_enabled = nav_bar;
    native_edit_create();
    app_build_ui();
    app_wheel_install();
    // From here the passes of the test loop run the shell's own poll function.
    lvq::ui_test_set_pass(app_poll_nowait);
    built = true;
    if (quiet) {
        page_ops_register(&QUIET);
        ui_switch_page(QUIET_PAGE, 0);
        // Cancelled after the switch, so that requests made by the page shown before or by the
        // switch itself are dropped too.
        sync_cancel_all();
    }
    pass();
}

void Shell::TearDown() {
    // The timers go while the display still exists; the full reset waits until the link is closed.
    ui_test::reset_engine_state(ui_test::engine_reset::timers);
    Screen::TearDown();
    link_close();
    ui_test::reset_engine_state();
}

} // namespace app_test
