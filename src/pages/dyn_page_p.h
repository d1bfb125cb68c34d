#pragma once
// The dynamics editor's record, shared by its behaviour (dyn_page.cpp: the page slots, the events,
// what a word shows) and its widget tree (dyn_page_view.cpp: the objects, their look and texts).
#include "pages/dyn_page.h"
#include "pages/step_controls.h"
#include "widgets/lvq/lvq.h"

#include <cstdint>

// What tells the two dialogs apart: their strip group and the slots of their words. A slot of -1
// is a control the dialog does not have.
struct dyn_variant {
    const char *name; // the object name prefix
    uint8_t group;
    int gate_on, gate_threshold;
    uint8_t comp_on, ratio, attack, release, threshold;
    // The dialog's words, asked for and shown on every enter: ranges of slots, first to last (an
    // empty range has first > last).
    uint8_t reads[2][2];
};

struct dyn_rec {
    const dyn_variant *v = nullptr;
    lvq::Obj *container = nullptr;
    int strip = 0;
    lvq::Obj *dialog = nullptr;
    lvq::Obj *close = nullptr;
    // Gate section (charts only).
    lvq::Obj *gate_title = nullptr, *gate_switch = nullptr, *gate_graph = nullptr;
    lvq::Obj *gate_threshold = nullptr;
    // Compressor section.
    lvq::Obj *comp_title = nullptr, *comp_switch = nullptr, *comp_graph = nullptr;
    lvq::Obj *threshold = nullptr, *ratio = nullptr, *attack = nullptr, *release = nullptr;
    step_controls steps;
};

// Builds the dialog's objects into the container and keeps them in the record; the behaviour adds
// the handlers.
void dyn_view_build(dyn_rec *r, lvq::Obj *container);
// The translated titles of the sections and the tiles.
void dyn_view_apply_texts(dyn_rec *r);
