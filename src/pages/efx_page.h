#pragma once
// The effects page: one of the two effect units on one screen. Its program (a factory program or a
// user program) and, for a user program, its effect type with the type's two parameters; the EQ of
// its return (graph, high-pass and low-pass cards, four bands, reset, bypass); its sends to the
// auxiliary outputs and the main output; and the return's channel strip at the right edge (fader,
// mute, solo, name). Two pickers choose a factory program or a user program's effect type. The
// selected control is edited by the step column, the control surface's encoder or typed entry;
// stepping the effect tile walks the programs.
#include "system/page_manager.h"

#include <cstdint>

extern const page_ops page_efx_ops;

constexpr int EFX_PAGE_SENDS = 8;

// The unit the page edits; 0 when the page was never created.
int efx_page_current_unit();
// Whether the page has been entered for a unit since it was created.
bool efx_page_entered();

// For tests and the tour (null before the page exists). Tests reach the parts by name: the page
// "efx", "efx.graph", "efx.strip", the cards "efx.card<i>" (0 high-pass, 1 low-pass, 2..5 bands
// 1..4), "efx.effect_tile", "efx.select", "efx.edit", "efx.param1_tile", "efx.param2_tile", the
// sends "efx.send<i>" (outputs 1..6, main left, main right), "efx.reset", "efx.bypass", "efx.back",
// the step controls "efx.plus", "efx.minus", "efx.drag", and the pickers "efx.programs" and
// "efx.types" (see efx_picker.h for their parts).
// The parameter the step controls edit (PARAM_INVALID when none).
ParamId efx_page_selected_param();
int efx_page_drag_px();
bool efx_page_timers_running();

// Opens the program picker or the type picker as the select label or the edit image would, without
// their conditions; for the tour's pictures.
void efx_page_show_program_picker();
void efx_page_show_type_picker();
