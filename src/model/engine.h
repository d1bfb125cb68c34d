#pragma once

// Start-up of the protocol engine. The application calls, in this order:
//   1. lang_init / lang_choose            (the scene names are translated texts)
//   2. param_defaults_build(param_image, PARAM_COUNT)
//   3. engine_init()                      names, rx_ring, pending tables, empty strip links;
//                                         param_step stores through param_set_notify;
//                                         frame_send goes to the transport of link_kind
//   4. link_open(app_wake)                the transport of link_kind (reader threads start and
//                                         wake the main loop through app_wake)
//   5. fill ui_hooks (interface) and engine_slots (lamps, panel, transfers, media)
//   6. app_sem_create(); dispatch_enabled = true
// Each main-loop pass then runs sem_wait(rx_sem, 20), the timer handler, and link_dispatch()
// while dispatch_enabled.

void engine_init();
