/*
 * Resets names, pending tables, dispatch state and strip links, then routes stored values to
 * param_set_notify and outgoing frames to link_send; the reset comes before either route is
 * connected.
 */
#include "model/engine.h"

#include "link/frame.h"
#include "link/transport.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/names.h"
#include "model/param_set.h"
#include "model/scene_xfer.h"
#include "values/value_step.h"

void engine_init() {
    names_init();
    rx_ring_create();
    commands_reset();
    dispatch_reset();
    strip_links_build(nullptr, 0);
    value_set_store_fn(param_set_notify);
    // The stored-scene transfer's answers reach it only through this slot.
    scene_xfer_init();
    frame_set_transport_send(link_send);
}
