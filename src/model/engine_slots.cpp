/*
 * Holds the one shared slot table, whose slots all start null.
 */
#include "model/engine_slots.h"

engine_slots_table engine_slots = {};

void engine_slots_clear() {
    engine_slots = {};
}
