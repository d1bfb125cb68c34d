#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "link/frame.h"
#include "link/link_kind.h"

// The transports. Each link_kind has one backend record, chosen per call by link_kind, so that
// switching link_kind to 5 (a rejected mixer) silences every transport call at once.

struct link_backend {
    const char *name;
    void (*open)();
    void (*send)(const uint8_t *bytes, size_t n);
    // Moves received bytes into the ring; returns how many were moved this pass.
    size_t (*receive)(byte_ring *ring);
    void (*close)();
};

extern const link_backend link_serial_backend;
extern const link_backend link_udp_backend;
extern const link_backend link_tcp_backend;
extern const link_backend link_demo_backend;
extern const link_backend link_none_backend;

// The backend of a kind (1-5); kinds outside that range get the none backend.
const link_backend *link_backend_of(int kind);
// Replaces the backend of a kind and returns the previous one; null restores the built-in one.
// Tests put a fake transport in place this way.
const link_backend *link_backend_replace(int kind, const link_backend *backend);

// Called by the reader threads whenever they queued received bytes, so that the main loop
// drains them; must be safe from any thread.
using link_wake_fn = void (*)();

// Opens the transport of link_kind and routes frame_send to it. wake is kept for every later
// reception (the one given last counts); null: nobody is woken.
void link_open(link_wake_fn wake);
// Calls the wake function given to link_open, if any. Safe from any thread; for the backends.
void link_wake_receiver();
void link_send(const uint8_t *bytes, size_t n);
size_t link_receive(byte_ring *ring);
void link_close();
// Closes the transport in use, selects kind (1-5) and opens that one, keeping the wake function
// given to link_open. Main thread only.
void link_switch(int kind);

// Demo: the mixer inside this program that the demo transport hands its frames to; null detaches
// it, and the demo transport then carries nothing. Main thread only.
void link_demo_attach(const link_backend *mixer);
bool link_demo_attached();

// IPv4 address of the selected mixer in host order (a.b.c.d is a << 24 | ...), 0 when none.
// Written by the main thread, read by the UDP reader for its peer check.
extern std::atomic<uint32_t> peer_address;
void link_set_peer(uint32_t address);
uint32_t link_peer();

// UDP: the port frames are sent to (LINK_UDP_PORT unless a test points it elsewhere) and the
// local port the system chose (0 before the first send); both for tests.
void link_udp_set_port(uint16_t port);
uint16_t link_udp_local_port();

// TCP: where it connects (127.0.0.1:LINK_TCP_PORT unless a test points it elsewhere), its state
// and the number of connection attempts; for tests.
enum : int { TCP_IDLE = 0, TCP_CONNECTING = 1, TCP_CONNECTED = 2, TCP_CLOSED = -1 };
void link_tcp_set_target(uint32_t address, uint16_t port);
int link_tcp_state();
uint32_t link_tcp_connect_count();

// Serial: the port name opened by the serial kind (LINK_SERIAL_PORT unless a test names a
// pseudo-terminal); for tests.
void link_serial_set_port_name(const char *name);
