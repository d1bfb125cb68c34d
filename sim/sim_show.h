#pragma once
#include <string>

#include "model/show_file.h"
#include "sim_store.h"

struct sim_engine;

// A show file and the simulated mixer's store. The password and the network settings are never
// part of a show: a store keeps its own when a show is applied.

void sim_show_from_store(const sim_store *store, show_data *show);

// Replaces the live image, the live strip names, the 16 stored scenes and (when the show names
// one that the mixer accepts) the device name. The words the mixer itself owns keep their
// values: the media player's owner words and the panel lock (2269-2280), and the factory-reset
// register (56).
void sim_store_apply_show(sim_store *store, const show_data &show);

// A show loaded into a running mixer: applied to the store, any stored-scene transfer in progress
// dropped, and word 2196 reported so that every connected interface reads the whole mixer again.
void sim_engine_apply_show(sim_engine *e, const show_data &show, uint32_t now);
