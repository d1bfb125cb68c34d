#pragma once
// The output page: one output bus on one screen (auxiliary outputs 0-7, main left 8 and right 9).
// The EQ graph with the high-pass, low-pass and seven peaking bands in a scrolling row of cards,
// reset and bypass; the delay, polarity and feedback canceller; and the channel strip at the right
// edge (fader, mute, solo, name). The selected control is edited by the plus and minus buttons, the
// drag area, the control surface's encoder or typed entry. The output dynamics editor opens over
// the page in a page manager of its own.
//
// The same module shows the headphone level popup when the mixer changes the headphone level.
#include "system/page_manager.h"

#include <cstdint>

extern const page_ops page_output_ops;

constexpr int OUTPUT_PAGE_CARDS = 9;     // high-pass, low-pass, bands 1-7
constexpr int OUTPUT_PAGE_CONTROLS = 12; // the cards, then the delay, phase and FBC tiles
constexpr uint32_t HEADPHONE_POPUP_MS = 2000;

// The bus the page edits; 0 when the page was never created.
int output_page_current_bus();
// Whether the page has been entered for a bus since it was created.
bool output_page_entered();

// Shows the headphone level (word 2053) in a box over the screen for two seconds after the last
// call. The interface installs it as the dispatcher's headphone hook.
void headphone_popup_show();

// For tests and the tour (null before the page exists). Tests reach the other parts by name: the
// page "output", "output.graph", "output.strip", the cards "output.card<i>" (0 high-pass, 1
// low-pass, 2..8 bands 1..7), "output.band_row", "output.arrow_left", "output.arrow_right",
// "output.delay_tile", "output.phase_tile", "output.fbc_tile", "output.comp", "output.reset",
// "output.bypass", "output.back", the step controls "output.plus", "output.minus", "output.drag",
// "output.arrow_up", "output.arrow_down", and the popup "headphone_popup" with its label
// "headphone_popup.label".
lvq::Obj *output_page_comp_button();
lvq::Obj *output_page_sub_manager();
// The parameter the step controls edit (PARAM_INVALID when none) and the step mode.
ParamId output_page_selected_param();
int output_page_step_mode();
int output_page_drag_px();
bool output_page_timers_running();
// The popup's box (null before its first use) and whether its timer runs.
lvq::Obj *headphone_popup_box();
bool headphone_popup_timer_running();
