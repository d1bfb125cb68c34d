#pragma once
// The key help: a cover over everything (on the top layer) with a short list of the keyboard's
// keys. F1 opens and closes it; Escape or a tap anywhere on it closes it.
#include "widgets/lvq/lvq.h"

void help_overlay_open();
void help_overlay_close();
void help_overlay_toggle();
// Whether it is shown. Tests reach it by name: "key_help", its rows "key_help.row<i>" (a key
// label "key_help.key<i>" and a text label "key_help.text<i>").
bool help_overlay_visible();
