/*
 * Forwards open, send, receive and close to a backend record looked up from link_kind on every
 * call, so a new link_kind takes effect at the next call. The wake function and the peer address
 * are atomics because reader threads use them while the main thread sets them.
 */
#include "link/transport.h"

#include "link/link_config.h"

int link_kind = LINK_KIND_DEFAULT;

std::atomic<uint32_t> peer_address{0};

static std::atomic<link_wake_fn> g_wake{nullptr};

void link_set_peer(uint32_t address) {
    peer_address.store(address, std::memory_order_release);
}
uint32_t link_peer() {
    return peer_address.load(std::memory_order_acquire);
}

static const link_backend *builtin_backend(int kind) {
    switch (kind) {
    case LINK_KIND_SERIAL:
        return &link_serial_backend;
    case LINK_KIND_UDP:
        return &link_udp_backend;
    case LINK_KIND_TCP:
        return &link_tcp_backend;
    case LINK_KIND_DEMO:
        return &link_demo_backend;
    default:
        return &link_none_backend;
    }
}

// Indexed directly by kind, so entry 0 stays unused; a null entry means the built-in backend
// applies.
static const link_backend *g_replaced[6];

const link_backend *link_backend_of(int kind) {
    if (kind >= 1 && kind <= 5 && g_replaced[kind]) return g_replaced[kind];
    return builtin_backend(kind);
}

const link_backend *link_backend_replace(int kind, const link_backend *backend) {
    const link_backend *previous = link_backend_of(kind);
    if (kind >= 1 && kind <= 5) g_replaced[kind] = backend;
    return previous;
}

void link_open(link_wake_fn wake) {
    // Stored before the backend opens, so that bytes arriving during open already find the
    // function to call.
    g_wake.store(wake, std::memory_order_release);
    frame_set_transport_send(link_send);
    const link_backend *b = link_backend_of(link_kind);
    if (b->open) b->open();
}

void link_wake_receiver() {
    if (link_wake_fn wake = g_wake.load(std::memory_order_acquire)) wake();
}

void link_send(const uint8_t *bytes, size_t n) {
    if (!bytes || n == 0) return;
    const link_backend *b = link_backend_of(link_kind);
    if (b->send) b->send(bytes, n);
}

size_t link_receive(byte_ring *ring) {
    if (!ring) return 0;
    const link_backend *b = link_backend_of(link_kind);
    return b->receive ? b->receive(ring) : 0;
}

void link_close() {
    const link_backend *b = link_backend_of(link_kind);
    if (b->close) b->close();
}

void link_switch(int kind) {
    // Must come before the assignment: link_close looks the backend up by link_kind and would
    // otherwise close the new one.
    link_close();
    link_kind = kind;
    frame_set_transport_send(link_send);
    const link_backend *b = link_backend_of(link_kind);
    if (b->open) b->open();
}
