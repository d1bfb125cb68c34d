/*
 * Builds a fresh screen for each text entry test and takes it down again. SetUp clears the result
 * record before the display starts, and TearDown closes an entry or icon left open before the base
 * class takes the display away. The result callback is a static function without a fixture
 * pointer, so it writes to the static got, which the test reads after typing.
 */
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
    got = delivery{};
    DisplayTest::SetUp();
    display->activateWindow();
    pass();
}

void EntryTest::TearDown() {
    text_entry_cancel();
    edit_icon_hide();
    DisplayTest::TearDown();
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
    // A std::string cannot be built from a null pointer, and the marker keeps null apart from an
    // empty text.
    got.text = text ? text : "<null>";
}

} // namespace entry_test
