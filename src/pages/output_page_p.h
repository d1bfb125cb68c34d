#pragma once
// The output page's record, shared by its behaviour (output_page.cpp: the page slots, the events,
// what a word shows, the headphone popup) and its widget tree (output_page_view.cpp: the objects,
// their look and their texts).
#include "pages/channel_page_view.h"
#include "pages/eq_section.h"
#include "pages/output_page.h"
#include "pages/step_controls.h"
#include "pages/strip_meter.h"
#include "widgets/lvq/lvq.h"

struct output_rec {
    lvq::Obj *container = nullptr;
    int group = STRIP_GROUP_OUTPUT;
    int bus = 0;
    bool entered = false;
    eq_section eq;
    lvq::Obj *strip_obj = nullptr;
    channel_page_namer namer;
    lvq::Obj *back = nullptr;
    lvq::Obj *band_row = nullptr;
    lvq::Obj *arrow_box = nullptr, *arrow_left = nullptr, *arrow_right = nullptr;
    lvq::Obj *delay = nullptr, *phase = nullptr, *fbc = nullptr;
    lvq::Obj *comp_btn = nullptr, *comp_label = nullptr;
    lvq::Obj *sub = nullptr;
    step_controls steps;
    strip_meter_timers meters;
};

// Builds the page's objects into the container and keeps them in the record; the behaviour adds
// the handlers.
void output_view_build(output_rec *r, lvq::Obj *container);
// The translated texts of the buttons, the cards, the tiles and the strip's buttons.
void output_view_apply_texts(output_rec *r);
// The look that follows the bus: red name box and knob for the main outputs, blue for the others;
// two meters for the left member of a stereo pair, else one.
void output_view_show_bus(output_rec *r, int bus);
