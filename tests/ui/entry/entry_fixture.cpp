#include "entry_fixture.h"

#include "platform/asset.h"
#include "platform/sched.h"
#include "platform/tick.h"
#include "system/page_manager.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"

#include <QCoreApplication>
#include <QTest>

namespace entry_test {

delivery EntryTest::got;

void EntryTest::SetUp() {
    tick_fake_enable(10000);
    lvq::indev_clear();
    lvq::ui_test_set_pass(nullptr);
    got = delivery{};
    display = std::make_unique<lvq::Display>();
    display->show();
    display->activateWindow();
    scr = display->screen();
    lvq::obj_set_style_text_font(scr, ui_font_20, lvq::LV_PART_MAIN);
    pass();
}

void EntryTest::TearDown() {
    text_entry_cancel();
    edit_icon_hide();
    lvq::obj_clean(display->sys());
    lvq::obj_clean(display->top());
    lvq::obj_clean(display->screen());
    display.reset();
    page_table_clear();
    lvq::anim_del_all();
    sched_reset_all();
    tick_fake_disable();
}

void EntryTest::pass() {
    QCoreApplication::processEvents();
    lvq::timer_handler();
}

lvq::Obj *EntryTest::plain(lvq::Obj *parent, lvq::coord_t x, lvq::coord_t y, lvq::coord_t w, lvq::coord_t h,
                           lvq::coord_t border) {
    lvq::Obj *o = lvq::obj_create(parent);
    lvq::obj_remove_style_all(o);
    lvq::obj_set_pos(o, x, y);
    lvq::obj_set_size(o, w, h);
    lvq::obj_set_style_border_width(o, border, lvq::LV_PART_MAIN);
    return o;
}

void EntryTest::type(const char *utf8) const {
    QTest::keyClicks(box(), QString::fromUtf8(utf8));
}

void EntryTest::key(Qt::Key k) const {
    QTest::keyClick(box(), k);
}

void EntryTest::record(lvq::Obj *target, uint16_t id, uint8_t flags, void *user_data, const char *text) {
    ++got.calls;
    got.target = target;
    got.id = id;
    got.flags = flags;
    got.user_data = user_data;
    got.text = text ? text : "<null>";
}

} // namespace entry_test
