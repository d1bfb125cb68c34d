#pragma once
// The fader layer page: a horizontally scrolling row of full channel strips in two layers. Layer 0
// holds the 22 strips of the inputs, auxiliary outputs, effect returns and main output; layer 1 the
// five auxiliary outputs. Strip gestures write parameter words; words from the mixer move the
// strips without writing anything back.
#include "system/page_manager.h"

extern const page_ops page_home_layer_ops;

constexpr int LAYER_COUNT = 2;
constexpr int LAYER0_STRIPS = 22;
constexpr int LAYER1_STRIPS = 5;
constexpr int LAYER_INPUT_STRIPS = 14;

// The page's ops and container once the page exists, null before (the encoder handling offers
// every step to this page as well as to the current one).
const page_ops *layer_page_ops(lvq::Obj **container);

// Names of every strip of both layers: the user name of its slot, else the default name; the
// enter, mute and solo buttons get their translated texts. Does nothing before the page exists.
void layer_refresh_names();

// For tests and the tour: the strip at a position of a layer (null outside), the visible layer and
// the layer containers. Tests reach the arrows by name: "layer.arrows" (their row),
// "layer.arrow_left", "layer.arrow_right".
lvq::Obj *layer_page_strip(int layer, int position);
int layer_page_visible_layer();
lvq::Obj *layer_page_layer(int layer);
bool layer_page_timers_running();
