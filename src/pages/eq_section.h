#pragma once
// The EQ section the input, output and effects pages share: the graph with its low cut, high cut
// and peaking bands, the cards (high-pass, low-pass, one per band), the reset and bypass buttons.
// The section knows where its group keeps the EQ words (strip_eq_of), shows those words on the
// graph and the cards, and writes what a drag on the graph or a press of reset or bypass asks for.
// The page lays the parts out where it wants them and lists the cards in its control group
// (eq_section_add_controls), so that the step column, the encoder and typed entry edit them.
#include "model/param.h"
#include "model/strip.h"
#include "pages/step_controls.h"
#include "widgets/lvq/lvq.h"

#include <cstdint>
#include <vector>

constexpr int EQ_HPF_CARD = 0, EQ_LPF_CARD = 1, EQ_FIRST_BAND_CARD = 2;
constexpr int EQ_SECTION_MAX_BANDS = 7;
constexpr int EQ_SECTION_MAX_CARDS = EQ_FIRST_BAND_CARD + EQ_SECTION_MAX_BANDS;

struct eq_section {
    int group = STRIP_GROUP_NONE;
    strip_eq_block block{};
    const int *strip = nullptr;     // the page's current strip
    step_controls *steps = nullptr; // where a dragged band's card is selected
    lvq::Obj *graph = nullptr;
    lvq::Obj *reset_btn = nullptr, *reset_label = nullptr;
    lvq::Obj *bypass_btn = nullptr, *bypass_label = nullptr;
    lvq::Obj *cards[EQ_SECTION_MAX_CARDS] = {};
    int card_count = 0;
};

// The section of group's strips; strip points at the page's current strip index.
void eq_section_init(eq_section *sec, int group, const int *strip, step_controls *steps);
// The graph, filling parent's free width, with one band per peaking band and the two cuts, named
// "<prefix>.graph".
lvq::Obj *eq_section_build_graph(eq_section *sec, lvq::Obj *parent, lvq::color_t bg, const char *prefix);
// The reset and the (checkable) bypass button, framed like the step column's buttons, named
// "<prefix>.reset" and "<prefix>.bypass".
void eq_section_build_buttons(eq_section *sec, lvq::Obj *parent, const char *prefix);
// Card k (EQ_HPF_CARD, EQ_LPF_CARD, EQ_FIRST_BAND_CARD + band) in parent, titled and named
// "<prefix>.card<k>"; the page sizes it.
lvq::Obj *eq_section_build_card(eq_section *sec, lvq::Obj *parent, int k, const char *prefix);
// The translated texts of the buttons and the cut cards.
void eq_section_apply_texts(eq_section *sec);
// The handlers of reset, bypass and the graph's drags.
void eq_section_add_handlers(eq_section *sec);
// Appends the cards, in card order, to a page's control list.
void eq_section_add_controls(const eq_section *sec, std::vector<step_control> &controls);
// Shows the word at slot of the current strip if it belongs to the EQ block; false otherwise.
bool eq_section_show_word(eq_section *sec, int slot, ParamId id, uint16_t word);
