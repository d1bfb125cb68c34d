#pragma once
// The home overview page: 22 compact strips in three rows, one for every input strip, auxiliary
// output, effect unit and the main output, each with its name, a small fader, the level in dB and
// one or two level meters. Dragging a mini fader sets the strip's fader; a tap opens the strip's page.
#include "system/page_manager.h"

extern const page_ops page_home_ops;

constexpr int HOME_STRIPS = 22;
constexpr int HOME_ROWS = 3;
constexpr int HOME_COLUMNS = 8;
constexpr int MINI_STRIP_MAX_BARS = 4;

// Names of every mini strip: the user name of its slot, else the default name, in the 16 px font
// when it has a line break and the 22 px font otherwise. Does nothing before the page exists.
void home_refresh_names();

// A compact strip; its record lives in the object's user data.
lvq::Obj *mini_strip_create(lvq::Obj *parent, int32_t tag);
// Adds a meter bar (up to four; a third narrows the first two and adds a spacer). Null when full.
lvq::Obj *mini_strip_add_meter(lvq::Obj *mini);

// For tests and the tour.
lvq::Obj *home_page_strip(int position);
int32_t mini_strip_tag(const lvq::Obj *mini);
lvq::Obj *mini_strip_fader(const lvq::Obj *mini);
lvq::Obj *mini_strip_level_label(const lvq::Obj *mini);
lvq::Obj *mini_strip_name_box(const lvq::Obj *mini);
lvq::Obj *mini_strip_name_label(const lvq::Obj *mini);
lvq::Obj *mini_strip_bar(const lvq::Obj *mini, int index);
int mini_strip_bar_count(const lvq::Obj *mini);
bool home_page_timers_running();
