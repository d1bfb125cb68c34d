#pragma once
#include <cstddef>
#include <cstdint>

// Incoming frames: once per pass of the main loop the dispatcher pulls received bytes into
// rx_ring, cuts out and handles every complete frame, tracks the progress of a full read, and
// then runs the senders. Main thread only.

constexpr uint32_t SENDER_GROUP_MS = 20; // the paced senders run at most this often

extern bool sync_end_seen;          // word 2606 arrived since the last full re-read began
extern bool read_finished_reported; // the "read finished" actions ran for the current read

// One receive-and-dispatch pass.
void link_dispatch();

// Milliseconds the main loop may wait before the next pass, as far as the senders go: while
// anything waits for them (writes, reads, names, scene requests, owed items) the time until their
// next tick (at most SENDER_GROUP_MS); `limit` when nothing does.
uint32_t link_dispatch_next_due_ms(uint32_t limit);

// Handles one complete frame of n bytes (5 to 256). The buffer may be written to (text frames
// are terminated in place).
void dispatch_frame(uint8_t *frame, size_t n);

// The mixer reported its panel lock state (word 2279). A change to locked sets ui_locked and opens
// the lock screen in unlock mode; a change to unlocked hides it, clears ui_locked and refreshes the
// lamps; no change does nothing.
void lock_state_changed(bool locked);

// Forgets the pass state (previous flags, sender time, lock state, sync markers); for tests.
void dispatch_reset();
