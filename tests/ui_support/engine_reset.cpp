/*
 * Puts the core's global state back between tests, in two stages: timers and dispatch stop first,
 * and the full reset goes on to links, hooks, slots and queues.
 */
#include "engine_reset.h"

#include "app/core/supervision.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/engine_slots.h"
#include "model/panel.h"
#include "model/scene_store.h"
#include "model/scene_xfer.h"
#include "model/show_transfer.h"
#include "model/ui_hooks.h"
#include "sim_inproc.h"

namespace ui_test {

void reset_engine_state(engine_reset what) {
    scene_progress_reset();
    show_transfer_reset();
    scene_xfer_reset();
    supervision_reset();
    panel_reset();
    dispatch_enabled = false;
    if (what == engine_reset::timers) return;
    // The loop includes LINK_KIND_NONE itself, so a fake backend installed for any kind in this
    // range is replaced.
    for (int k = LINK_KIND_SERIAL; k <= LINK_KIND_NONE; ++k)
        link_backend_replace(k, nullptr);
    link_demo_attach(nullptr);
    sim_inproc_stop();
    ui_hooks_clear();
    engine_slots_clear();
    panel_hooks_clear();
    scene_hooks_clear();
    commands_reset();
    dispatch_reset();
    app_state_reset();
}

} // namespace ui_test
