#pragma once
// The input page's record, shared by its behaviour (input_page.cpp: the page slots, the events, what
// a word shows) and its widget tree (input_page_view.cpp: the objects, their look and their texts).
#include "pages/channel_page_view.h"
#include "pages/eq_section.h"
#include "pages/input_page.h"
#include "pages/step_controls.h"
#include "pages/strip_meter.h"
#include "widgets/lvq/lvq.h"

// The send tiles, in the order the page lays them out.
constexpr int SEND_AUX_TILES = 6; // tiles 0-5: aux 1-6
constexpr int SEND_FX1_TILE = 6, SEND_FX2_TILE = 7;
constexpr int MAIN_LEFT_TILE = 8, MAIN_RIGHT_TILE = 9;

struct input_rec {
    lvq::Obj *container = nullptr;
    int group = STRIP_GROUP_INPUT;
    int strip = 0;
    bool entered = false;
    eq_section eq;
    lvq::Obj *strip_obj = nullptr;
    lvq::Obj *back = nullptr;
    lvq::Obj *gain = nullptr, *pan = nullptr, *phase = nullptr;
    lvq::Obj *gate_btn = nullptr, *gate_label = nullptr;
    lvq::Obj *sends[INPUT_PAGE_SENDS] = {};
    lvq::Obj *sub = nullptr;
    step_controls steps;
    strip_meter_timers meters;
    channel_page_namer namer;
};

// Builds the page's objects into the container and keeps them in the record; the behaviour adds
// the handlers.
void input_view_build(input_rec *r, lvq::Obj *container);
// The translated texts of the buttons, the cards and the tiles.
void input_view_apply_texts(input_rec *r);
// A stereo pair's left member: green name and knob, two meters, no +48V and no gain tile.
void input_view_show_stereo(input_rec *r, bool stereo);
