/*
 * Connects the serial port to the link's table of transport calls. The port's reader thread pushes
 * received bytes into one queue and wakes the receiver; the main thread's receive step then moves
 * them into the frame ring. Until an open succeeds, send, receive and close do nothing.
 */
#include "link/link_config.h"
#include "link/rx_queue.h"
#include "link/serial.h"
#include "link/transport.h"

#include <cstdio>
#include <string>

// The serial kind: the port and its queue. The reader thread's callback only queues and wakes.

namespace {

serial_port *g_port = nullptr;
rx_queue g_queue;
std::string g_port_name = LINK_SERIAL_PORT;

void queue_bytes(serial_port *, const uint8_t *bytes, size_t n) {
    rx_queue_push_bytes(&g_queue, bytes, n);
    link_wake_receiver();
}

void serial_link_open() {
    if (g_port) return;
    // The queue is reset before serial_open, because that call starts the reader thread that may
    // fill it.
    rx_queue_init(&g_queue);
    g_port = serial_open(g_port_name.c_str(), LINK_SERIAL_BIT_RATE);
    if (!g_port) {
        std::printf("open serial port '%s' fail\r\n", g_port_name.c_str());
        std::fflush(stdout);
        return;
    }
    serial_set_callback(g_port, queue_bytes);
    std::printf("open serial port '%s' success!\r\n", g_port_name.c_str());
    std::fflush(stdout);
}

void serial_link_send(const uint8_t *bytes, size_t n) {
    if (g_port) serial_write(g_port, bytes, n);
}

size_t serial_link_receive(byte_ring *ring) {
    if (!g_port) return 0;
    return rx_queue_move_to_ring(&g_queue, ring);
}

void serial_link_close() {
    if (!g_port) return;
    serial_close(g_port);
    // A null pointer lets a later open run again.
    g_port = nullptr;
}

} // namespace

const link_backend link_serial_backend = {"serial", serial_link_open, serial_link_send, serial_link_receive,
                                          serial_link_close};

void link_serial_set_port_name(const char *name) {
    // Null restores the built-in name. A port already open keeps running; the new name counts at
    // the next open.
    g_port_name = name ? name : LINK_SERIAL_PORT;
}
