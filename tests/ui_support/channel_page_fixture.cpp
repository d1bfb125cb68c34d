/*
 * Drives a channel page as a user or the mixer would and reads the outcome back from widget state
 * and sent frames. Clicks and keys go in as simulated input on the display, while a mixer change
 * goes straight to the page hook. The write checks search what written() decodes, so a test calls
 * settle() between an edit and its check to let the sender run.
 */
#include "channel_page_fixture.h"

#include "model/ui_hooks.h"
#include "widgets/filter_card.h"
#include "widgets/lvq/test_support.h"
#include "widgets/text_entry.h"
#include "widgets/value_tile.h"

#include <QTest>

using namespace lvq;

namespace pages_test {

void ChannelPageTest::click(const Obj *o) {
    ui_test_click(center(o));
}

void ChannelPageTest::settle() {
    ui_test_advance(60);
}

void ChannelPageTest::from_mixer(ParamId id, uint16_t w) {
    // The image changes before the hook runs, so a page that reads the image instead of the
    // argument also sees the new word.
    param_image[id] = w;
    ASSERT_NE(ui_hooks.page_on_param, nullptr);
    ui_hooks.page_on_param(id, w, PARAM_ORIGIN_MIXER);
}

std::string ChannelPageTest::tile_value(const Obj *tile) {
    return static_cast<const ValueTile *>(tile)->value;
}

std::string ChannelPageTest::tile_title(const Obj *tile) {
    return static_cast<const ValueTile *>(tile)->title;
}

std::string ChannelPageTest::card_row(const Obj *card, int row) {
    return static_cast<const FilterCard *>(card)->rows[row];
}

bool ChannelPageTest::hidden(const Obj *o) {
    return obj_has_flag(o, LV_OBJ_FLAG_HIDDEN);
}

bool ChannelPageTest::checked(const Obj *o) {
    return obj_has_state(o, LV_STATE_CHECKED);
}

void ChannelPageTest::click_card_row(Obj *card, int row) {
    const Area *a = filter_card_get_row_area(card, row);
    ASSERT_NE(a, nullptr);
    // Midpoint of the row's area: x1 = 10 and x2 = 30 press at x = 20.
    ui_test_click(QPoint((a->x1 + a->x2) / 2, (a->y1 + a->y2) / 2));
}

bool ChannelPageTest::wrote(ParamId id, uint16_t w) {
    for (const auto &p : written())
        if (p.first == id && p.second == w) return true;
    return false;
}

bool ChannelPageTest::wrote_any(ParamId id) {
    for (const auto &p : written())
        if (p.first == id) return true;
    return false;
}

void ChannelPageTest::type(const char *utf8) {
    QTest::keyClicks(display->text_box(), QString::fromUtf8(utf8));
}

void ChannelPageTest::key(Qt::Key k) {
    QTest::keyClick(display->text_box(), k);
}

void ChannelPageTest::tap_edit_icon() {
    Obj *icon = edit_icon_obj();
    ASSERT_NE(icon, nullptr);
    ASSERT_FALSE(hidden(icon));
    click(icon);
}

} // namespace pages_test
