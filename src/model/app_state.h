#pragma once
#include <atomic>
#include <cstdint>

#include "link/link_kind.h"
#include "platform/sem.h"

// Application state shared by the start-up code, the supervision and the dispatcher. Main thread
// only, except rx_sem (released through app_wake by the transports' reader threads). The
// transport in use, link_kind, belongs to the link (link/link_kind.h); it is 5 once the mixer is
// rejected and app_state_reset puts it back too.

extern bool link_online;         // set by the dispatcher on every cmd 6 frame
extern uint32_t link_last_rx_ms; // tick of the last cmd 6 frame
extern bool link_was_online;     // link_online as the previous supervision pass saw it
extern bool local_datacenter;    // a control service answered on this computer at start-up
extern bool poll_enabled;        // periodic read requests allowed
extern bool device_rejected;     // the mixer that answered is of another kind
extern bool resync_done;         // the deferred full resynchronisation has run once
extern bool dispatch_enabled;    // the loop drains frames only once the interface is built
extern bool quit_requested;      // the window was closed
extern bool nav_bar_enabled;     // option -gbar
extern int media_log_level;      // option -log6951
extern bool ui_locked;           // the unlock screen is shown: no panel keys, fewer re-reads
extern bool copy_busy;           // a channel copy is writing; cleared when no write is pending

// The semaphore that wakes the main loop; null until app_sem_create.
extern std::atomic<sem_handle *> rx_sem;
void app_sem_create();

// Releases rx_sem once when it exists, then calls app_wake_listener when one is set (the
// interface ends its wait for window events with it). Safe from any thread.
void app_wake();
// Set by the interface before the reader threads start; must be safe from any thread.
extern std::atomic<void (*)()> app_wake_listener;

// Checks the fields of an identity frame. Any other device code or model byte rejects the mixer
// for good: polling stops, the peer is forgotten, link_kind becomes 5 and the notice is shown.
void device_identity_check(uint16_t code, uint8_t model);

// Puts every variable above back to its start value (rx_sem is kept); for tests.
void app_state_reset();
