#include "link/device.h"
#include "link/link_config.h"
#include "link/net.h"
#include "link/transport.h"
#include "platform/tick.h"

#include <new>

// TCP to a control service on this computer. Every call is non-blocking; the receive step drives
// a small state machine: idle -> connecting -> connected, back to idle on any failure, with a
// reconnect after TCP_RETRY_MS idle and a connect abandoned after TCP_CONNECT_LIMIT_MS.

namespace {

constexpr size_t TCP_RECEIVE_SIZE = 1024;

struct tcp_state {
    int state = TCP_IDLE;
    uint32_t since = 0;
    net_socket socket = NET_INVALID;
    uint8_t buf[TCP_RECEIVE_SIZE];
};

tcp_state *g_tcp = nullptr;
uint32_t g_target_address = LINK_TCP_ADDRESS;
uint16_t g_target_port = LINK_TCP_PORT;
uint32_t g_connect_count = 0;

void set_state(tcp_state *st, int state) {
    st->state = state;
    st->since = tick_get();
}

void drop_socket(tcp_state *st) {
    net_close(st->socket);
    st->socket = NET_INVALID;
    set_state(st, TCP_IDLE);
}

void tcp_connect(tcp_state *st) {
    if (st->socket != NET_INVALID) drop_socket(st);
    g_connect_count++;
    st->socket = net_tcp_socket();
    if (st->socket == NET_INVALID) {
        set_state(st, TCP_IDLE);
        return;
    }
    if (net_connect_start(st->socket, g_target_address, g_target_port) != 0) {
        // Refused at once (this platform may say so before any wait): same as a refusal seen later.
        drop_socket(st);
        return;
    }
    set_state(st, TCP_CONNECTING);
}

void tcp_open() {
    if (g_tcp) return;
    g_tcp = new (std::nothrow) tcp_state;
    if (!g_tcp) return;
    set_state(g_tcp, TCP_IDLE);
    tcp_connect(g_tcp);
}

void tcp_send(const uint8_t *bytes, size_t n) {
    if (!g_tcp || g_tcp->socket == NET_INVALID) return;
    net_send(g_tcp->socket, bytes, n);
}

size_t tcp_receive(byte_ring *ring) {
    tcp_state *st = g_tcp;
    if (!st) return 0;
    uint32_t elapsed = tick_elapsed(st->since);
    switch (st->state) {
    case TCP_IDLE:
        if (elapsed >= TCP_RETRY_MS) tcp_connect(st);
        return 0;
    case TCP_CONNECTING:
        if (elapsed >= TCP_CONNECT_LIMIT_MS) {
            tcp_connect(st);
            return 0;
        }
        if (net_wait_writable(st->socket, 0) > 0) {
            if (net_socket_error(st->socket) == 0)
                set_state(st, TCP_CONNECTED);
            else
                drop_socket(st);
        }
        return 0;
    case TCP_CONNECTED: {
        if (net_wait_readable(st->socket, 0) <= 0) return 0;
        long n = net_recv(st->socket, st->buf, sizeof st->buf);
        if (n <= 0) {
            drop_socket(st);
            return 0;
        }
        size_t got = static_cast<size_t>(n);
        ring_write(ring, st->buf, got);
        if (log_received) hex_trace_frame("R: ", st->buf, got);
        return got;
    }
    default:
        return 0;
    }
}

void tcp_close() {
    if (!g_tcp) return;
    net_close(g_tcp->socket);
    delete g_tcp;
    g_tcp = nullptr;
}

} // namespace

const link_backend link_tcp_backend = {"tcp", tcp_open, tcp_send, tcp_receive, tcp_close};

void link_tcp_set_target(uint32_t address, uint16_t port) {
    g_target_address = address;
    g_target_port = port;
}

int link_tcp_state() {
    return g_tcp ? g_tcp->state : TCP_CLOSED;
}

uint32_t link_tcp_connect_count() {
    return g_connect_count;
}
