/*
 * Prepares the application once per test binary and a fresh Display for each test. Assets and
 * fonts load in the environment's SetUp, before any test creates its Display; the fake clock runs
 * from DisplayTest::SetUp until the end of its TearDown.
 */
#include "ui_env.h"

#include "asset_builtin.h"
#include "base/lang.h"
#include "platform/asset.h"
#include "platform/sched.h"
#include "platform/tick.h"
#include "system/page_manager.h"
#include "widgets/lvq/test_support.h"
#include "widgets/ui_toolkit.h"

#include <cstdio>

namespace ui_test {

void mount_builtin_assets() {
    asset_volume_use_builtin();
    asset_volume_mount();
    ui_images_from_volume();
}

void QtEnvironment::SetUp() {
    static int argc = 1;
    // QApplication keeps references to argc and argv, so they are static and outlive this call.
    static char name[64];
    std::snprintf(name, sizeof name, "%s", name_);
    static char *argv[] = {name, nullptr};
    // If an application already exists, app_ stays null and TearDown deletes nothing.
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
    if (assets_ == env_assets::none) return;
    mount_builtin_assets();
    if (assets_ != env_assets::with_fonts) return;
    lang_init(lang_table);
    lang_select("zh-cn");
    ui_fonts_init();
}

void QtEnvironment::TearDown() {
    delete app_;
    app_ = nullptr;
}

void DisplayTest::SetUp() {
    tick_fake_enable(start_ms);
    lvq::indev_clear();
    lvq::ui_test_set_pass(nullptr);
    display = std::make_unique<lvq::Display>();
    display->show();
    scr = display->screen();
    // The font is null unless the environment loaded the fonts.
    if (ui_font_20) lvq::obj_set_style_text_font(scr, ui_font_20, lvq::LV_PART_MAIN);
    pass();
}

void DisplayTest::TearDown() {
    lvq::obj_clean(display->sys());
    lvq::obj_clean(display->top());
    lvq::obj_clean(display->screen());
    display.reset();
    page_table_clear();
    lvq::anim_del_all();
    if (lvq::Group *g = lvq::group_get_default()) lvq::group_del(g);
    sched_reset_all();
    lvq::ui_test_set_pass(nullptr);
    tick_fake_disable();
}

void DisplayTest::pass() {
    QCoreApplication::processEvents();
    lvq::timer_handler();
}

void DisplayTest::drag(const QPoint &a, const QPoint &b, int steps) {
    lvq::ui_test_press(a);
    lvq::ui_test_advance(40);
    for (int i = 1; i <= steps; ++i) {
        // Multiplying before dividing makes the last step land exactly on b. From x = 0 to 60 in 6
        // steps the moves go to 10, 20 and so on up to 60.
        lvq::ui_test_move(a + (b - a) * i / steps);
        lvq::ui_test_advance(35);
    }
    lvq::ui_test_release(b);
    lvq::ui_test_advance(40);
}

} // namespace ui_test
