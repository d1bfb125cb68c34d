#pragma once
// The OSC server: one non-blocking UDP socket, read on the main thread by a scheduler timer that
// runs every loop pass, so nothing from outside ever blocks the loop. A small watcher thread only
// wakes the loop when a datagram is waiting, so a message is handled within one pass of its
// arrival instead of at the end of the loop's 20 ms wait.
#include <cstdint>
#include <string>

struct osc_server_options {
    int port = 0;               // 0: any free port (tests)
    uint32_t bind = 0x7F000001; // host order; 127.0.0.1 unless the user names another address
    bool raw_enabled = false;   // /raw writes
};

constexpr int OSC_DATAGRAMS_PER_PASS = 256; // the rest waits for the next pass
constexpr size_t OSC_DATAGRAM_MAX = 8192;

// Opens the socket and starts the timer; false with *error on failure. Main thread.
bool osc_server_start(const osc_server_options &options, std::string *error);
void osc_server_stop();
bool osc_server_running();
// The bound port, 0 when stopped.
int osc_server_port();
// One pass: up to OSC_DATAGRAMS_PER_PASS datagrams, then the subscriptions. The timer calls it.
void osc_server_poll();
