#pragma once
// What the tests of the channel pages (a strip's or bus's words on one screen, edited through a
// control group and the step column) do again and again: report a word from the mixer, read a tile
// or a card, press a card's row, type into the host text box, look at what was written.
#include "pages_fixture.h"

#include "model/param.h"
#include "widgets/lvq/lvq.h"

#include <Qt>

#include <cstdint>
#include <string>

namespace pages_test {

struct ChannelPageTest : PageShell {
    static void click(const lvq::Obj *o);
    // Lets the write sender run.
    static void settle();
    // A mixer-side change of a word, as the protocol engine reports it to the visible page.
    static void from_mixer(ParamId id, uint16_t w);
    static std::string tile_value(const lvq::Obj *tile);
    static std::string tile_title(const lvq::Obj *tile);
    static std::string card_row(const lvq::Obj *card, int row);
    static bool hidden(const lvq::Obj *o);
    static bool checked(const lvq::Obj *o);
    // Presses a card on one of its rows (the row is chosen on press, the selection on click).
    static void click_card_row(lvq::Obj *card, int row);
    // Words written in cmd 3 frames since sent was last cleared.
    static bool wrote(ParamId id, uint16_t w);
    static bool wrote_any(ParamId id);
    void type(const char *utf8);
    void key(Qt::Key k);
    // Taps the edit icon, which must be shown.
    static void tap_edit_icon();
};

} // namespace pages_test
