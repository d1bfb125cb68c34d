#include "remote/osc_server.h"

#include "model/app_state.h"
#include "platform/sched.h"
#include "platform/tick.h"
#include "remote/osc_session.h"
#include "remote/remote_log.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

namespace {

constexpr int WATCH_MS = 50; // how often the watcher looks at its stop flag

struct server {
    int fd = -1;
    int port = 0;
    std::unique_ptr<osc_session> session;
    sched_timer *timer = nullptr;
    sched_timer *held_wake = nullptr; // one-shot: a pass for changes held back by the pace
    std::thread watcher;
    std::atomic<bool> stop{false};
    // Set by the watcher when it woke the loop; cleared by the loop once it has read the socket,
    // so a waiting datagram wakes the loop once, not on every turn of the watcher.
    std::atomic<bool> woken{false};
};

server *g_server = nullptr;

void send_datagram(const osc_peer &to, const std::vector<uint8_t> &d) {
    if (!g_server || g_server->fd < 0) return;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(to.ip);
    a.sin_port = htons(to.port);
    // Non-blocking: a full send buffer drops the datagram rather than stall the loop; the next
    // change of that address goes out again.
    (void)sendto(g_server->fd, d.data(), d.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr *>(&a), sizeof a);
}

void watch(server *s) {
    pollfd p{s->fd, POLLIN, 0};
    while (!s->stop.load(std::memory_order_acquire)) {
        if (s->woken.load(std::memory_order_acquire)) {
            tick_sleep(1);
            continue;
        }
        p.revents = 0;
        if (poll(&p, 1, WATCH_MS) > 0 && (p.revents & POLLIN)) {
            s->woken.store(true, std::memory_order_release);
            app_wake();
        }
    }
}

void on_timer(sched_timer *) {
    osc_server_poll();
}

// Nothing to do itself: the pass it causes runs the (lazy) poll timer.
void on_held_wake(sched_timer *) {}

void wake_for_held(server *s) {
    if (s->held_wake) return;
    s->held_wake = sched_timer_create(on_held_wake, OSC_SUBSCRIPTION_INTERVAL_MS, nullptr);
    if (!s->held_wake) return;
    sched_timer_set_repeat_count(s->held_wake, 1);
    s->held_wake->on_delete = [](sched_timer *) {
        if (g_server) g_server->held_wake = nullptr;
    };
}

} // namespace

bool osc_server_start(const osc_server_options &options, std::string *error) {
    osc_server_stop();
    auto fail = [&](const std::string &why) {
        if (error) *error = why;
        return false;
    };
    if (options.port < 0 || options.port > 65535) return fail("port out of range");
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(std::string("socket: ") + std::strerror(errno));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(options.bind);
    a.sin_port = htons(static_cast<uint16_t>(options.port));
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        const std::string why = std::strerror(errno);
        close(fd);
        return fail("bind: " + why);
    }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);

    auto *s = new server;
    s->fd = fd;
    s->port = ntohs(a.sin_port);
    s->session = std::make_unique<osc_session>(send_datagram, options.raw_enabled);
    g_server = s;
    // Runs on every pass but never wakes the loop itself: the watcher wakes it for a datagram, and
    // a change for subscribers comes with the pass that made it.
    s->timer = sched_timer_create(on_timer, 0, nullptr);
    if (s->timer) sched_timer_set_lazy(s->timer, true);
    // A reset of the whole scheduler (tests) deletes the timer behind our back: forget it then.
    if (s->timer)
        s->timer->on_delete = [](sched_timer *) {
            if (g_server) g_server->timer = nullptr;
        };
    s->watcher = std::thread(watch, s);
    return true;
}

void osc_server_stop() {
    server *s = g_server;
    if (!s) return;
    s->stop.store(true, std::memory_order_release);
    if (s->watcher.joinable()) s->watcher.join();
    if (s->timer) {
        sched_timer *t = s->timer;
        s->timer = nullptr;
        sched_timer_del(t);
    }
    if (s->held_wake) {
        sched_timer *t = s->held_wake;
        s->held_wake = nullptr;
        sched_timer_del(t);
    }
    close(s->fd);
    g_server = nullptr;
    delete s;
}

bool osc_server_running() {
    return g_server != nullptr;
}

int osc_server_port() {
    return g_server ? g_server->port : 0;
}

void osc_server_poll() {
    server *s = g_server;
    if (!s) return;
    static uint8_t buffer[OSC_DATAGRAM_MAX];
    const uint32_t now = tick_get();
    s->woken.store(false, std::memory_order_release);
    for (int k = 0; k < OSC_DATAGRAMS_PER_PASS; ++k) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(s->fd, buffer, sizeof buffer, MSG_DONTWAIT | MSG_TRUNC,
                                   reinterpret_cast<sockaddr *>(&from), &len);
        if (n < 0) break;
        const osc_peer peer{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)};
        if (static_cast<size_t>(n) > sizeof buffer) {
            remote_log_bad("osc: datagram of " + std::to_string(n) + " bytes from " + osc_peer_text(peer) +
                           " is too large, dropped");
            continue;
        }
        s->session->on_datagram(peer, buffer, static_cast<size_t>(n), now);
        if (g_server != s) return; // stopped from inside (never by a message, but keep it safe)
    }
    if (s->session->flush(now)) wake_for_held(s);
}
