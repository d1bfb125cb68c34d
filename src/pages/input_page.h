#pragma once
// The input channel page: everything about one input strip on one screen. The EQ graph with its
// filter cards (high-pass, low-pass, four peaking bands), reset and bypass; preamp gain, pan and
// polarity; the sends to the auxiliary outputs, the effect units and the main output; and the
// channel strip at the right edge (fader, mute, solo, +48V, pan, name). The selected control is
// edited by the plus and minus buttons, the drag area, the control surface's encoder or typed
// entry. The dynamics editor opens over the page in a page manager of its own.
#include "system/page_manager.h"

#include <cstdint>

extern const page_ops page_input_ops;

constexpr int INPUT_PAGE_CARDS = 6;
constexpr int INPUT_PAGE_SENDS = 10;
constexpr int INPUT_PAGE_CONTROLS = 20;

// The strip the page edits; 0 when the page was never created.
int input_page_current_strip();
// Whether the page has been entered for a strip since it was created.
bool input_page_entered();

// For tests and the tour (null before the page exists). Tests reach the other parts by name: the
// page "input", "input.graph", "input.strip", the cards "input.card<i>" (0 high-pass, 1 low-pass,
// 2..5 bands 1..4), "input.gain_tile", "input.pan_tile", "input.phase_tile", the sends
// "input.send<i>" (AUX 1..6, FX 1, FX 2, main left, main right), "input.reset", "input.bypass",
// "input.back", and the step controls "input.plus", "input.minus", "input.drag", "input.arrow_up",
// "input.arrow_down".
lvq::Obj *input_page_gate_button();
lvq::Obj *input_page_sub_manager();
// The parameter the step controls edit (PARAM_INVALID when none) and the step mode.
ParamId input_page_selected_param();
int input_page_step_mode();
int input_page_drag_px();
bool input_page_timers_running();
