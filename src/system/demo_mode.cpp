/*
 * Moves the link between the in-process simulator and the default transport, and refreshes the
 * navigation bar's indicator after either move.
 */
#include "system/demo_mode.h"

#include "link/link_config.h"
#include "link/link_kind.h"
#include "link/transport.h"
#include "model/commands.h"
#include "model/names.h"
#include "model/param.h"
#include "platform/tick.h"
#include "sim_inproc.h"
#include "system/nav_bar.h"

bool demo_start() {
    // A running engine is reused without seeding it again; a failed start returns before the link
    // is touched.
    if (!sim_inproc_running() && !sim_inproc_start(param_image, strip_names, scene_names, tick_get()))
        return false;
    link_demo_attach(&sim_inproc_backend);
    link_switch(LINK_KIND_DEMO);
    sync_request_all();
    nav_bar_refresh_indicator();
    return true;
}

void demo_stop() {
    if (link_kind == LINK_KIND_DEMO) link_switch(LINK_KIND_DEFAULT);
    nav_bar_refresh_indicator();
}

bool demo_running() {
    return link_kind == LINK_KIND_DEMO && sim_inproc_running();
}
