#pragma once
// The editing controls the mixer pages share (the input, output and effects pages and the dynamics
// editor): the step column, plus and minus buttons around a drag area, and the control group, a
// radio group of value tiles and filter cards whose selection is the parameter that the column,
// the control surface's encoder and typed entry edit.
//
// A page keeps one step_controls in its record, builds the column where its layout wants it, lists
// its controls with the slots they edit and tells, through a callback, which word a slot is for the
// strip it shows. The column steps whatever page is current (its on_step, control 0); that page
// passes the step on with step_controls_step. The selection rules, the rebinding of a card's rows,
// the edit icon and the typed entry live here.
#include "model/strip.h"
#include "values/value_step.h"
#include "widgets/lvq/lvq.h"
#include "widgets/ui_toolkit.h"

#include <cstdint>
#include <vector>

// Pixels of drag per step until a control is selected.
constexpr int STEP_DRAG_PX_DEFAULT = 10;

// The look of the column's buttons, which the pages' other buttons share.
constexpr lvq::color_t STEP_BUTTON_BG = 0x39E8;
constexpr lvq::color_t STEP_BUTTON_BORDER = 0x52CB;
constexpr lvq::color_t STEP_BUTTON_PRESSED = 0xFA08;

// How a member of the control group edits its strip, and where its typed entry opens.
enum step_control_kind : uint8_t {
    STEP_CONTROL_TILE,      // a value tile: one slot; typed entry over its value area
    STEP_CONTROL_PLAIN,     // any other object (a strip's pan slider): one slot; typed entry over it
    STEP_CONTROL_CUT_CARD,  // high- or low-pass card: row 0 the frequency, rows 1 and 2 the shape
    STEP_CONTROL_BAND_CARD, // peaking band card: rows 0-2 the band's frequency, gain and Q
};

struct step_control {
    lvq::Obj *obj = nullptr;
    uint8_t kind = STEP_CONTROL_TILE;
    // Tile and plain: the slot. Cut card: the frequency slot. Band card: the first band's slot of
    // the EQ block (band0 of eq_band_slot).
    uint8_t slot = 0;
    // Cut card: the shape slot. Band card: the band number.
    uint8_t other = 0;
    // Tile and plain: whether the edit icon offers typed entry. A card offers it on any selected row
    // of a band and on the frequency row of a cut filter.
    bool typed = false;
};

inline step_control step_tile(lvq::Obj *tile, uint8_t slot, bool typed) {
    return {tile, STEP_CONTROL_TILE, slot, 0, typed};
}
inline step_control step_plain(lvq::Obj *obj, uint8_t slot, bool typed) {
    return {obj, STEP_CONTROL_PLAIN, slot, 0, typed};
}
inline step_control step_cut_card(lvq::Obj *card, uint8_t freq_slot, uint8_t shape_slot) {
    return {card, STEP_CONTROL_CUT_CARD, freq_slot, shape_slot, false};
}
inline step_control step_band_card(lvq::Obj *card, uint8_t band0, int band) {
    return {card, STEP_CONTROL_BAND_CARD, band0, static_cast<uint8_t>(band), false};
}

// The word a control edits for the page's current strip, given the slot the control is bound to
// (never 0, which means unbound); PARAM_INVALID for none. Most pages answer
// param_strip_word (their group, their strip, slot).
using step_word_fn = ParamId (*)(void *page, const lvq::Obj *control, int slot);
// Told after the selection rules ran for a member (tapped, or selected by the page), so that the
// page can add what only it shows for a selected control.
using step_selected_fn = void (*)(void *page, lvq::Obj *member);

struct step_controls {
    // The column.
    lvq::Obj *plus = nullptr, *minus = nullptr, *drag = nullptr;
    lvq::Obj *arrow_up = nullptr, *arrow_down = nullptr;
    bool dragging = false;
    lvq::coord_t last_y = 0;
    int px_per_step = STEP_DRAG_PX_DEFAULT;
    // The group.
    ui_radio_group *group = nullptr;
    std::vector<step_control> controls;
    ParamId selected = PARAM_INVALID;
    int step_mode = STEP_PRIMARY;
    step_word_fn word_of = nullptr;
    void *page = nullptr;
    step_selected_fn after_select = nullptr; // optional
};

// ---- the column ----

// Builds the column in parent: a transparent box of that size (flex column, space between, gap 2)
// holding the plus button, the drag area with its two arrows and the minus button.
void step_column_build(step_controls *sc, lvq::Obj *parent, int16_t width, int16_t height);
// A framed button 100 % wide and 48 high with a centred white label (font null: the inherited one):
// the plus and minus buttons, and the pages' reset and bypass buttons.
lvq::Obj *step_framed_button(lvq::Obj *parent, lvq::Obj **label, const char *text, const lvq::Font *font);

// ---- the group ----

// Binds each control to its slot (a card to its frequency slot) and makes the group over the
// controls in that order.
void step_controls_bind(step_controls *sc, std::vector<step_control> controls, step_word_fn word_of,
                        void *page);
// Deletes the group and forgets the bindings; the page is being deleted.
void step_controls_release(step_controls *sc);

// No control selected, no parameter, primary step mode.
void step_controls_clear(step_controls *sc);
// The page is shown: the selection is cleared and a drag counts one pixel per step until a control
// is selected.
void step_controls_shown(step_controls *sc);
// The page is hidden: a drag in progress ends.
void step_controls_hidden(step_controls *sc);
// Selects the member as a tap would: checked in the group, then the selection rules.
void step_controls_select(step_controls *sc, lvq::Obj *member);
// The word a control edits now (its bound slot through the page's callback); PARAM_INVALID for none.
ParamId step_controls_word(const step_controls *sc, const lvq::Obj *control);
// Steps the selected parameter when a control is selected and the parameter exists.
void step_controls_step(step_controls *sc, int16_t delta);
