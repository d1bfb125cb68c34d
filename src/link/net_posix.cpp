/*
 * Implements the socket layer with POSIX calls, turning addresses and ports between host and
 * network order at this boundary. Callers first wait with poll and then receive, so one thread can
 * serve a socket without blocking in the read itself. A pipe serves as the waker: it is polled
 * beside the socket, and writing a byte to it ends an unlimited wait.
 */
#include "link/net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

static sockaddr_in make_addr(uint32_t address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(port);
    return a;
}

net_socket net_udp_socket() {
    return ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

net_socket net_tcp_socket() {
    return ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

void net_close(net_socket s) {
    if (s != NET_INVALID) ::close(s);
}

static int wait_for(net_socket s, short events, uint32_t ms) {
    if (s == NET_INVALID) return -1;
    pollfd p{s, events, 0};
    int r;
    do {
        // A signal restarts the wait with the full ms, so an interrupted wait can last longer than
        // asked.
        r = ::poll(&p, 1, static_cast<int>(ms));
    } while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    if (r == 0) return 0;
    // Errors and hang-ups count as ready: the following call reports them.
    return 1;
}

int net_wait_readable(net_socket s, uint32_t ms) {
    return wait_for(s, POLLIN, ms);
}
int net_wait_writable(net_socket s, uint32_t ms) {
    return wait_for(s, POLLOUT, ms);
}

int net_waker_open(net_waker *w) {
    int ends[2];
    // Both ends are non-blocking, so a wake cannot stall its caller when the pipe is full.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    w->read_end = ends[0];
    w->write_end = ends[1];
    return 0;
}

void net_waker_wake(net_waker *w) {
    // A waker that failed to open keeps -1 here, which makes the wake a no-op.
    if (w->write_end < 0) return;
    const char one = 1;
    // A full pipe already holds a pending wake: the failed write loses nothing.
    [[maybe_unused]] ssize_t r = ::write(w->write_end, &one, 1);
}

void net_waker_close(net_waker *w) {
    if (w->read_end >= 0) ::close(w->read_end);
    if (w->write_end >= 0) ::close(w->write_end);
    w->read_end = w->write_end = -1;
}

int net_wait_readable_or_woken(net_socket s, const net_waker *w) {
    if (s == NET_INVALID || w->read_end < 0) return -1;
    pollfd p[2] = {{s, POLLIN, 0}, {w->read_end, POLLIN, 0}};
    int r;
    do {
        r = ::poll(p, 2, -1);
    } while (r < 0 && errno == EINTR);
    if (r < 0) return -1;
    // The wake is tested first and wins over a waiting datagram. Its byte is not read, so later
    // waits on this waker also return 0.
    if (p[1].revents) return 0;
    // Errors and hang-ups count as ready: the following call reports them.
    return 1;
}

long net_sendto(net_socket s, const uint8_t *bytes, size_t n, uint32_t address, uint16_t port) {
    sockaddr_in a = make_addr(address, port);
    return ::sendto(s, bytes, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr *>(&a), sizeof a);
}

long net_recvfrom(net_socket s, uint8_t *buf, size_t size, uint32_t *address, uint16_t *port) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    // The UDP socket is in blocking mode, and a datagram that poll announced may still be
    // discarded by the system; MSG_DONTWAIT then gives -1 instead of a hang.
    long r = ::recvfrom(s, buf, size, MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&a), &len);
    if (r < 0) return -1;
    if (a.sin_family != AF_INET) {
        if (address) *address = 0;
        if (port) *port = 0;
    } else {
        if (address) *address = ntohl(a.sin_addr.s_addr);
        if (port) *port = ntohs(a.sin_port);
    }
    return r;
}

int net_connect_start(net_socket s, uint32_t address, uint16_t port) {
    sockaddr_in a = make_addr(address, port);
    if (::connect(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) return 0;
    // EINPROGRESS is the normal answer of a non-blocking connect. The outcome comes later: wait
    // until the socket is writable, then ask net_socket_error.
    return (errno == EINPROGRESS || errno == EINTR) ? 0 : -1;
}

int net_socket_error(net_socket s) {
    int err = 0;
    socklen_t len = sizeof err;
    // A failed query must not look like "no error", so the result here is nonzero even if errno is
    // 0.
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0) return errno ? errno : -1;
    return err;
}

long net_send(net_socket s, const uint8_t *bytes, size_t n) {
    // MSG_NOSIGNAL makes a send to a closed peer return an error; the default SIGPIPE would end
    // the program.
    return ::send(s, bytes, n, MSG_NOSIGNAL);
}

long net_recv(net_socket s, uint8_t *buf, size_t size) {
    long r = ::recv(s, buf, size, MSG_DONTWAIT);
    return r < 0 ? -1 : r;
}

uint16_t net_local_port(net_socket s) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getsockname(s, reinterpret_cast<sockaddr *>(&a), &len) != 0 || a.sin_family != AF_INET) return 0;
    return ntohs(a.sin_port);
}

int net_bind(net_socket s, uint32_t address, uint16_t port) {
    sockaddr_in a = make_addr(address, port);
    return ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 ? 0 : -1;
}
