#pragma once
// The page_ops record of every page, each defined by its page's module; the registry
// (pages/page_registry.cpp) lists them.
#include "system/page_manager.h"

extern const page_ops page_home_ops;
extern const page_ops page_home_layer_ops;
extern const page_ops page_input_ops;
extern const page_ops page_output_ops;
extern const page_ops page_efx_ops;
extern const page_ops page_player_ops;
extern const page_ops page_setting_ops;
extern const page_ops page_set_mode_ops;
extern const page_ops page_set_copy_ops;
extern const page_ops page_network_ops;
extern const page_ops page_set_lang_ops;
extern const page_ops page_set_sys_ops;
extern const page_ops page_charts_ops;
extern const page_ops page_outcomp_ops;

// Stores every page's record at its id (page_ops_register). Runs once at start-up, before any
// manager exists.
void page_ops_register_all();

// The strip, bus or unit that the input, output or effects page shows (the argument it was last
// entered with); -1 for other pages and before the first visit.
int pages_shown_index(int32_t page_id);
