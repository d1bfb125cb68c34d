#include "link/device.h"
#include "link/link_config.h"
#include "link/net.h"
#include "link/rx_queue.h"
#include "link/transport.h"
#include "platform/thread.h"

#include <atomic>
#include <new>

// UDP: datagrams to the selected mixer's control port. A reader thread takes datagrams from the
// peer only and queues their bytes for the main thread. It sleeps until a datagram or the close's
// wake arrives, so that an idle link costs no processor time.

namespace {

constexpr size_t UDP_DATAGRAM_SIZE = 1024;

struct udp_state {
    net_socket socket = NET_INVALID;
    uint8_t datagram[UDP_DATAGRAM_SIZE];
    rx_queue queue;
    std::atomic<bool> running{false};
    thread_id reader = 0;
    net_waker waker; // closed when the system had no handle for it: the reader then polls
};

udp_state *g_udp = nullptr;
std::atomic<uint16_t> g_udp_port{LINK_UDP_PORT};

void udp_reader(void *arg) {
    udp_state *st = static_cast<udp_state *>(arg);
    const bool has_waker = st->waker.read_end >= 0;
    while (st->running.load(std::memory_order_acquire)) {
        int ready = has_waker ? net_wait_readable_or_woken(st->socket, &st->waker) : -1;
        // Without a waker, or when the wait fails, a short timed wait keeps the flag checked.
        if (ready < 0) ready = net_wait_readable(st->socket, UDP_READER_WAIT_MS);
        if (ready <= 0) continue;
        uint32_t from = 0;
        long n = net_recvfrom(st->socket, st->datagram, sizeof st->datagram, &from, nullptr);
        if (n <= 0) continue;
        // Only the selected mixer may feed the dispatcher; with no peer nothing is taken.
        uint32_t peer = peer_address.load(std::memory_order_acquire);
        if (peer == 0 || from != peer) continue;
        rx_queue_push_bytes(&st->queue, st->datagram, static_cast<size_t>(n));
        link_wake_receiver();
    }
}

void udp_open() {
    if (g_udp) return;
    udp_state *st = new (std::nothrow) udp_state;
    if (!st) return;
    rx_queue_init(&st->queue);
    st->socket = net_udp_socket();
    if (st->socket == NET_INVALID) {
        delete st;
        return;
    }
    net_waker_open(&st->waker);
    st->running.store(true, std::memory_order_release);
    if (thread_start(udp_reader, st, &st->reader) != 0) {
        // Without a reader the socket can still send; answers are simply never taken.
        st->running.store(false, std::memory_order_release);
    }
    g_udp = st;
}

void udp_send(const uint8_t *bytes, size_t n) {
    if (!g_udp || g_udp->socket == NET_INVALID) return;
    uint32_t peer = peer_address.load(std::memory_order_acquire);
    if (peer == 0) return;
    net_sendto(g_udp->socket, bytes, n, peer, g_udp_port.load(std::memory_order_relaxed));
}

size_t udp_receive(byte_ring *ring) {
    if (!g_udp) return 0;
    return rx_queue_move_to_ring(&g_udp->queue, ring);
}

void udp_close() {
    udp_state *st = g_udp;
    if (!st) return;
    st->running.store(false, std::memory_order_release);
    net_waker_wake(&st->waker);
    thread_join(st->reader);
    net_waker_close(&st->waker);
    net_close(st->socket);
    g_udp = nullptr;
    delete st;
}

} // namespace

const link_backend link_udp_backend = {"udp", udp_open, udp_send, udp_receive, udp_close};

void link_udp_set_port(uint16_t port) {
    g_udp_port.store(port, std::memory_order_relaxed);
}

uint16_t link_udp_local_port() {
    return g_udp ? net_local_port(g_udp->socket) : 0;
}
