#pragma once
// The effects page's record, shared by its behaviour (efx_page.cpp: the page slots, the events,
// what a word shows) and its widget tree (efx_page_view.cpp: the objects, their look and texts).
#include "pages/channel_page_view.h"
#include "pages/efx_page.h"
#include "pages/efx_picker.h"
#include "pages/eq_section.h"
#include "pages/step_controls.h"
#include "pages/strip_meter.h"
#include "widgets/lvq/lvq.h"

// The send tiles, in the order the page lays them out: outputs 1-6, then the main pair.
constexpr int EFX_OUTPUT_SENDS = 6;
constexpr int EFX_MAIN_LEFT_TILE = 6, EFX_MAIN_RIGHT_TILE = 7;

struct efx_rec {
    lvq::Obj *container = nullptr;
    int group = STRIP_GROUP_EFFECT;
    int unit = 0;
    bool entered = false;
    eq_section eq;
    lvq::Obj *strip_obj = nullptr;
    lvq::Obj *back = nullptr;
    lvq::Obj *effect = nullptr; // the effect tile: program label over type name
    lvq::Obj *select = nullptr; // on the effect tile: opens the program picker
    lvq::Obj *edit = nullptr;   // on the effect tile: opens the type picker (user programs)
    lvq::Obj *param1 = nullptr, *param2 = nullptr;
    lvq::Obj *sends[EFX_PAGE_SENDS] = {};
    efx_picker *programs = nullptr;
    efx_picker *types = nullptr;
    // Set while the page itself stores a new effect type with its defaults: the parameters it
    // writes are not read back from the mixer.
    bool writing_type = false;
    step_controls steps;
    strip_meter_timers meters;
    channel_page_namer namer;
};

// Builds the page's objects into the container and keeps them in the record; the behaviour adds
// the handlers and makes the pickers.
void efx_view_build(efx_rec *r, lvq::Obj *container);
// The translated texts of the buttons, cards, tiles, strip and pickers; the pickers' entries name
// the unit's effect types.
void efx_view_apply_texts(efx_rec *r);
