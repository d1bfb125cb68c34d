/*
 * Holds the flags shared across the program and the two ways they change as a group: rejection of
 * a foreign mixer and a reset to start values. It also owns the semaphore and listener through
 * which other threads wake the main loop.
 */
#include "model/app_state.h"

#include "link/device.h"
#include "link/link_config.h"
#include "link/transport.h"
#include "model/ui_hooks.h"

bool link_online = false;
uint32_t link_last_rx_ms = 0;
bool link_was_online = false;
bool local_datacenter = false;
bool poll_enabled = true;
bool device_rejected = false;
bool resync_done = false;
bool dispatch_enabled = false;
bool quit_requested = false;
bool nav_bar_enabled = true;
int media_log_level = 2;
bool ui_locked = false;
bool copy_busy = false;

std::atomic<sem_handle *> rx_sem{nullptr};

void app_sem_create() {
    // A repeated call keeps the first semaphore, so a handle already in use is not replaced.
    if (rx_sem.load(std::memory_order_acquire)) return;
    rx_sem.store(sem_create(), std::memory_order_release);
}

std::atomic<void (*)()> app_wake_listener{nullptr};

void app_wake() {
    sem_release(rx_sem.load(std::memory_order_acquire));
    if (void (*listener)() = app_wake_listener.load(std::memory_order_acquire)) listener();
}

void device_identity_check(uint16_t code, uint8_t model) {
    if (code == DEVICE_CODE && model == DEVICE_MODEL) return;
    device_rejected = true;
    poll_enabled = false;
    // Peer and kind change before the notice hook runs, so the hook already finds the link
    // switched off.
    link_set_peer(0);
    link_kind = LINK_KIND_NONE;
    if (ui_hooks.rejected_notice_show) ui_hooks.rejected_notice_show();
}

void app_state_reset() {
    // Only the variable is set; no backend is opened or closed here.
    link_kind = LINK_KIND_DEFAULT;
    link_online = false;
    link_last_rx_ms = 0;
    link_was_online = false;
    local_datacenter = false;
    poll_enabled = true;
    device_rejected = false;
    resync_done = false;
    dispatch_enabled = false;
    quit_requested = false;
    nav_bar_enabled = true;
    media_log_level = 2;
    ui_locked = false;
    copy_busy = false;
}
