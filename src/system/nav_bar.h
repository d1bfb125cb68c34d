#pragma once
// The navigation bar: a 64-pixel bar across the top of the window with five navigation items, two
// banks of small level meters and the connection indicator.
#include "widgets/lvq/lvq.h"

#include <cstdint>

constexpr int NAV_ITEM_COUNT = 5;
constexpr int NAV_LAYER_METERS = 17;
constexpr int NAV_AUX_METERS = 5;
constexpr lvq::coord_t NAV_BAR_HEIGHT = 64;

lvq::Obj *nav_bar_create(lvq::Obj *parent);
// These do nothing while the bar does not exist.
void nav_bar_set_online(lvq::Obj *bar, bool online);
// Shows the indicator as the link stands now: online or not, and "Demo (no mixer)" beside it
// ("nav_bar.demo") while the link is the in-process demo mixer.
void nav_bar_refresh_indicator();
void nav_bar_set_meter(lvq::Obj *bar, uint8_t group, uint8_t index, double level_db);
void nav_bar_retranslate();

// The bar (null when there is none) and, for tests and the tour, its meters. Tests reach the other
// parts by name: the items "nav_bar.item<i>" (0 home, 1 fader layer, 2 aux, 3 media, 4 settings)
// and the online indicator "nav_bar.indicator".
lvq::Obj *nav_bar_get();
lvq::Obj *nav_bar_layer_meter(int index);
lvq::Obj *nav_bar_aux_meter(int index);
bool nav_bar_is_online();
// The meter position of a level: the nearest meter-scale position, clamped to the meter's range.
int32_t nav_bar_meter_position(double level_db);
int32_t nav_bar_meter_max();
