#pragma once
#include <cstddef>
#include <cstdint>

// A thin socket layer under the UDP and TCP transports: POSIX here, so that another platform's
// layer can sit beside it. Addresses and ports are in host order.

using net_socket = int;
constexpr net_socket NET_INVALID = -1;

net_socket net_udp_socket();
// A stream socket in non-blocking mode.
net_socket net_tcp_socket();
void net_close(net_socket s);

// Waits up to ms for the socket to become readable (or writable): 1 ready, 0 timeout, -1 error.
int net_wait_readable(net_socket s, uint32_t ms);
int net_wait_writable(net_socket s, uint32_t ms);

// Lets another thread end a wait for a socket at once, so that a reader can wait without a time
// limit and still stop promptly when the link closes.
struct net_waker {
    int read_end = -1;
    int write_end = -1;
};
// 0 on success, -1 when the system has no handle to spare (w stays closed).
int net_waker_open(net_waker *w);
// Safe from any thread, any number of times; a wake stays pending until the waiter sees it.
void net_waker_wake(net_waker *w);
void net_waker_close(net_waker *w);
// Waits without limit until s is readable or w was woken: 1 readable, 0 woken, -1 error.
int net_wait_readable_or_woken(net_socket s, const net_waker *w);

// Returns bytes sent, or -1.
long net_sendto(net_socket s, const uint8_t *bytes, size_t n, uint32_t address, uint16_t port);
// Receives one datagram (cut to size); returns its length or -1, with the sender's address.
long net_recvfrom(net_socket s, uint8_t *buf, size_t size, uint32_t *address, uint16_t *port);

// Starts a non-blocking connection: 0 started (or already connected), -1 failed at once.
int net_connect_start(net_socket s, uint32_t address, uint16_t port);
// The pending error of a socket (SO_ERROR): 0 none.
int net_socket_error(net_socket s);
// Stream send and receive; -1 on error, 0 from net_recv when the peer closed.
long net_send(net_socket s, const uint8_t *bytes, size_t n);
long net_recv(net_socket s, uint8_t *buf, size_t size);

// The local port the system bound the socket to; 0 when unbound.
uint16_t net_local_port(net_socket s);
// Binds to address:port; 0 or -1. (Discovery's probe socket and test responders use it.)
int net_bind(net_socket s, uint32_t address, uint16_t port);
