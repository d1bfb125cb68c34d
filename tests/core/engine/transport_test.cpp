/*
 * Exercises the byte path between a link and the main loop: the receive queue and its move into
 * rx_ring, the wakeable socket wait, and the UDP, TCP and serial links over real loopback sockets
 * and a pseudo terminal. In the UDP and serial tests the peer sends, a wake on rx_sem tells that
 * bytes were queued, and link_receive then moves them into rx_ring, where they are compared. The
 * TCP tests drive the connection by calling link_receive repeatedly while a fake clock decides
 * when retries fall due. Link kind, peer, port and ring are globals, so each setup configures them
 * before link_open, and teardown closes the link before putting defaults back.
 */
#include "link/frame.h"
#include "link/net.h"
#include "link/rx_queue.h"
#include "link/serial.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "platform/sem.h"
#include "platform/thread.h"
#include "platform/tick.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001;
constexpr uint32_t OTHER_LOOPBACK = 0x7F000002;

std::vector<uint8_t> ring_bytes() {
    std::vector<uint8_t> out(ring_count(&rx_ring));
    ring_copy(&rx_ring, 0, out.size(), out.data());
    return out;
}

// Waits (without a fixed sleep) until the reader has woken the main loop n times.
bool wait_wakes(int n) {
    // A result of -1 from sem_wait is the success case here; anything else within the 5000 ms
    // limit counts as a missing wake.
    for (int k = 0; k < n; ++k)
        if (sem_wait(rx_sem.load(), 5000) != -1) return false;
    return true;
}

template <typename Pred> bool spin_until(Pred pred) {
    // The limit runs on the real steady clock, so it still expires in tests that freeze the fake
    // tick. The predicate is called over and over and may do work itself: the link tests pass ones
    // that call link_receive to push the link forward.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// The far end of a UDP link. It binds to port 0 so that the system picks a free port, and port
// stays 0 if the bind fails, which tests check before relying on it. The socket belongs to this
// object and closes with it.
struct udp_peer {
    net_socket s = NET_INVALID;
    uint16_t port = 0;
    explicit udp_peer(uint32_t address) {
        s = net_udp_socket();
        if (net_bind(s, address, 0) == 0) port = net_local_port(s);
    }
    ~udp_peer() { net_close(s); }
    std::vector<uint8_t> receive(uint32_t ms = 5000) {
        std::vector<uint8_t> buf(2048);
        // A timeout and a wait error both give an empty vector, so receive(0) serves as a check
        // that nothing has arrived yet.
        if (net_wait_readable(s, ms) <= 0) return {};
        long n = net_recvfrom(s, buf.data(), buf.size(), nullptr, nullptr);
        buf.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return buf;
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// rx_queue

TEST(RxQueue, holds_at_most_1023_bytes) {
    static rx_queue q;
    rx_queue_init(&q);
    std::vector<uint8_t> bytes(1100, 0x5A);
    // The push takes what fits and returns that number: 1023 of the 1100 offered. Popping one byte
    // then makes room for exactly one more, so the first single push succeeds and the second
    // fails.
    EXPECT_EQ(rx_queue_push_bytes(&q, bytes.data(), bytes.size()), 1023u);
    EXPECT_EQ(rx_queue_count(&q), 1023u);
    uint8_t b;
    EXPECT_TRUE(rx_queue_pop(&q, &b));
    EXPECT_TRUE(rx_queue_push(&q, 1));
    EXPECT_FALSE(rx_queue_push(&q, 2));
}

namespace {
struct producer_arg {
    rx_queue *q;
    uint32_t total;
};
void produce(void *arg) {
    auto *p = static_cast<producer_arg *>(arg);
    // k advances only when the push succeeds, so a full queue makes the producer offer the same
    // byte again instead of skipping it.
    for (uint32_t k = 0; k < p->total;) {
        if (rx_queue_push(p->q, static_cast<uint8_t>(k * 7 + 3)))
            k++;
        else
            std::this_thread::yield();
    }
}
} // namespace

// The byte for position k is k * 7 + 3 cut to 8 bits: 3, 10, 17 and so on. Neighbouring values
// differ and the pattern repeats only after 256 bytes, so a swapped, repeated or dropped byte
// shows up as a mismatch. 300000 bytes pass through a queue that holds 1023, so its indexes wrap
// many times while both threads are running.
TEST(RxQueue, single_producer_and_consumer_keep_every_byte_in_order) {
    static rx_queue q;
    rx_queue_init(&q);
    producer_arg arg{&q, 300000};
    thread_id id = 0;
    ASSERT_EQ(thread_start(produce, &arg, &id), 0);
    uint32_t got = 0;
    bool in_order = true;
    while (got < arg.total) {
        uint8_t b;
        if (!rx_queue_pop(&q, &b)) {
            std::this_thread::yield();
            continue;
        }
        if (b != static_cast<uint8_t>(got * 7 + 3)) in_order = false;
        got++;
    }
    thread_join(id);
    EXPECT_TRUE(in_order);
    EXPECT_EQ(rx_queue_count(&q), 0u);
}

// One move takes at most 320 bytes, so 1000 queued bytes need three full passes and one of 1000 -
// 960 = 40; the fifth pass finds the queue empty and returns 0.
TEST(RxQueue, thousand_queued_bytes_move_as_320_320_320_40) {
    static rx_queue q;
    rx_queue_init(&q);
    rx_ring_create();
    std::vector<uint8_t> bytes(1000);
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<uint8_t>(k);
    ASSERT_EQ(rx_queue_push_bytes(&q, bytes.data(), bytes.size()), 1000u);
    std::vector<size_t> moved;
    for (int pass = 0; pass < 5; ++pass)
        moved.push_back(rx_queue_move_to_ring(&q, &rx_ring));
    EXPECT_EQ(moved, (std::vector<size_t>{320, 320, 320, 40, 0}));
    EXPECT_EQ(ring_bytes(), bytes);
}

TEST(RxQueue, chunk_that_does_not_fit_the_ring_is_dropped_whole) {
    static rx_queue q;
    rx_queue_init(&q);
    rx_ring_create();
    std::vector<uint8_t> filler(1000, 0xEE);
    ASSERT_TRUE(ring_write(&rx_ring, filler.data(), filler.size()));
    std::vector<uint8_t> bytes(100, 0x11);
    rx_queue_push_bytes(&q, bytes.data(), bytes.size());
    // The return value counts bytes taken out of the queue, not bytes stored: it is 100 although
    // the ring stays at 1000. A caller cannot tell a dropped chunk from a stored one by this
    // number.
    EXPECT_EQ(rx_queue_move_to_ring(&q, &rx_ring), 100u);
    EXPECT_EQ(ring_count(&rx_ring), 1000u);
    EXPECT_EQ(rx_queue_count(&q), 0u);
}

// ---------------------------------------------------------------------------------------------
// Waiting for a socket or a wake

TEST(NetWaker, a_wait_ends_on_a_wake_from_another_thread_or_on_a_datagram) {
    udp_peer socket{LOOPBACK};
    udp_peer sender{LOOPBACK};
    ASSERT_NE(socket.port, 0);
    net_waker w;
    ASSERT_EQ(net_waker_open(&w), 0);
    // Woken from another thread while nothing is readable.
    std::thread waker([&] {
        // The pause lets the main thread reach its wait first, so that the wake normally has to
        // end a wait already in progress. The expected result is 0 in either order, because an
        // early wake is kept.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        net_waker_wake(&w);
    });
    EXPECT_EQ(net_wait_readable_or_woken(socket.s, &w), 0);
    waker.join();
    // A wake given before the wait is not lost; several wakes are one pending wake.
    net_waker_wake(&w);
    net_waker_wake(&w);
    EXPECT_EQ(net_wait_readable_or_woken(socket.s, &w), 0);
    // A datagram makes the socket readable (the wake above stays seen, not consumed).
    net_waker_close(&w);
    // The waker is opened afresh so that no earlier wake is pending; the result 1 below can then
    // come only from the datagram.
    ASSERT_EQ(net_waker_open(&w), 0);
    const uint8_t one[] = {1};
    ASSERT_EQ(net_sendto(sender.s, one, 1, LOOPBACK, socket.port), 1);
    EXPECT_EQ(net_wait_readable_or_woken(socket.s, &w), 1);
    net_waker_close(&w);
    net_waker_close(&w); // a second close does nothing
    // The datagram was never read, so the socket is still readable here; a closed waker gives -1
    // all the same.
    EXPECT_EQ(net_wait_readable_or_woken(socket.s, &w), -1);
    net_waker_wake(&w); // nor does a wake after the close
}

namespace {
// Voluntary context switches of every thread of this process but the calling one.
long other_threads_switches() {
    long total = 0;
    const std::string self = std::to_string(static_cast<long>(::gettid()));
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self) continue;
        std::ifstream status(task.path() / "status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::atol(line.c_str() + 24);
    }
    return total;
}
} // namespace

TEST(UdpLinkIdle, the_reader_sleeps_while_no_datagram_comes_and_close_still_ends_it) {
    app_state_reset();
    udp_peer mixer{LOOPBACK};
    link_kind = LINK_KIND_UDP;
    link_udp_set_port(mixer.port);
    link_open(app_wake);
    link_set_peer(LOOPBACK);
    const uint8_t probe[] = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};
    link_send(probe, sizeof probe); // binds the socket: the reader then waits on a real port
    ASSERT_EQ(mixer.receive().size(), sizeof probe);
    // The first reading is taken only after the probe has arrived, so the switches caused by
    // opening the link and sending are mostly behind it. The limit of 3 leaves room for a stray
    // wakeup.
    const long before = other_threads_switches();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // A reader that looked every 10 ms would have switched about 30 times.
    EXPECT_LE(other_threads_switches() - before, 3);
    link_close();
    // This test has no fixture, so it puts the global peer, port and send hook back by hand for
    // the tests that follow.
    link_set_peer(0);
    link_udp_set_port(8086);
    frame_set_transport_send(nullptr);
}

// ---------------------------------------------------------------------------------------------
// UDP over loopback

struct UdpLink : ::testing::Test {
    // Being a member, the peer is bound before SetUp runs, so its port is known when the link is
    // pointed at it.
    udp_peer mixer{LOOPBACK};
    void SetUp() override {
        ASSERT_NE(mixer.port, 0);
        app_state_reset();
        app_sem_create();
        // Takes any wakes left over from an earlier test; otherwise wait_wakes could return before
        // this test's bytes have arrived.
        while (sem_wait(rx_sem.load(), 0) == -1) {}
        rx_ring_create();
        link_kind = LINK_KIND_UDP;
        link_set_peer(0);
        link_udp_set_port(mixer.port);
        link_open(app_wake);
    }
    void TearDown() override {
        link_close();
        link_set_peer(0);
        link_udp_set_port(8086);
        frame_set_transport_send(nullptr);
    }
    // Sends one frame so that the system binds the link's socket, and returns its port.
    uint16_t bind_link_socket() {
        const uint8_t probe[] = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};
        link_set_peer(LOOPBACK);
        link_send(probe, sizeof probe);
        // Receiving the probe proves that the send happened and also removes it from the peer's
        // socket, so later checks on the peer see only what the test itself sends.
        EXPECT_EQ(mixer.receive().size(), sizeof probe);
        return link_udp_local_port();
    }
};

TEST_F(UdpLink, nothing_is_sent_while_no_peer_is_selected) {
    const uint8_t first[] = {0x80, 0x04, 0x00, 0x01, 0xE4, 0xA8};
    const uint8_t second[] = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};
    // With peer 0 this frame must be dropped, not held back: if it were kept until a peer is
    // chosen, it would arrive ahead of the second one.
    frame_send(first, sizeof first);
    link_set_peer(LOOPBACK);
    frame_send(second, sizeof second);
    // Datagrams on loopback arrive in order: the first one to arrive is the second frame.
    EXPECT_EQ(mixer.receive(), std::vector<uint8_t>(second, second + sizeof second));
    EXPECT_TRUE(mixer.receive(0).empty());
}

TEST_F(UdpLink, datagrams_from_other_addresses_are_not_queued) {
    uint16_t local = bind_link_socket();
    ASSERT_NE(local, 0);
    udp_peer stranger{OTHER_LOOPBACK};
    ASSERT_NE(stranger.port, 0) << "127.0.0.2 is not available";
    const uint8_t foreign[] = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};
    const uint8_t answer[] = {0xA1, 0xA2, 0xA3};
    // The foreign datagram goes first on purpose. Once the mixer's answer has been queued, the
    // reader has already dealt with the stranger's, so a count of 3 and not 10 shows that its 7
    // bytes were discarded.
    ASSERT_EQ(net_sendto(stranger.s, foreign, sizeof foreign, LOOPBACK, local), 7);
    ASSERT_EQ(net_sendto(mixer.s, answer, sizeof answer, LOOPBACK, local), 3);
    ASSERT_TRUE(wait_wakes(1));
    EXPECT_EQ(link_receive(&rx_ring), 3u);
    EXPECT_EQ(ring_bytes(), std::vector<uint8_t>(answer, answer + 3));
}

TEST_F(UdpLink, thousand_byte_datagram_reaches_the_ring_in_four_passes) {
    uint16_t local = bind_link_socket();
    std::vector<uint8_t> bytes(1000);
    for (size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<uint8_t>(k * 3);
    ASSERT_EQ(net_sendto(mixer.s, bytes.data(), bytes.size(), LOOPBACK, local), 1000);
    // The datagram's 1000 bytes fit the 1023-byte queue whole, so a single wake covers all four
    // passes.
    ASSERT_TRUE(wait_wakes(1));
    std::vector<size_t> moved;
    for (int pass = 0; pass < 4; ++pass)
        moved.push_back(link_receive(&rx_ring));
    EXPECT_EQ(moved, (std::vector<size_t>{320, 320, 320, 40}));
    EXPECT_EQ(ring_bytes(), bytes);
}

TEST_F(UdpLink, kind_none_silences_send_and_receive) {
    uint16_t local = bind_link_socket();
    const uint8_t answer[] = {1, 2, 3, 4};
    ASSERT_EQ(net_sendto(mixer.s, answer, sizeof answer, LOOPBACK, local), 4);
    ASSERT_TRUE(wait_wakes(1));
    // The switch happens after the bytes were queued, so the 0 below comes from the link kind and
    // not from an empty queue. The kind is set back at the end so that TearDown closes the same
    // kind of link that was opened.
    link_kind = LINK_KIND_NONE;
    EXPECT_EQ(link_receive(&rx_ring), 0u);
    link_send(answer, sizeof answer);
    EXPECT_TRUE(mixer.receive(0).empty());
    link_kind = LINK_KIND_UDP;
}

TEST(UdpLinkClose, close_ends_the_reader_and_a_second_close_does_nothing) {
    app_state_reset();
    link_kind = LINK_KIND_UDP;
    link_open(app_wake);
    // Opening alone does not give the socket a port; it gets one with the first send, which never
    // happens here.
    EXPECT_EQ(link_udp_local_port(), 0);
    link_close();
    link_close();
    EXPECT_EQ(link_receive(&rx_ring), 0u);
}

// ---------------------------------------------------------------------------------------------
// TCP state machine (real loopback sockets, fake clock)

namespace {

// A listening socket on a port chosen by the system; port stays 0 if bind or listen fails.
// accept_one returns -1 after 5 s without a connection, and the caller must close the descriptor
// it gets.
struct tcp_listener {
    int fd = -1;
    uint16_t port = 0;
    explicit tcp_listener(int backlog) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (net_bind(fd, LOOPBACK, 0) == 0 && ::listen(fd, backlog) == 0) port = net_local_port(fd);
    }
    ~tcp_listener() { ::close(fd); }
    int accept_one() {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) return -1;
        return ::accept(fd, nullptr, nullptr);
    }
};

// Finds a port that nobody listens on: the system assigns a free one and the socket is closed
// without listening, so a connection attempt is refused.
uint16_t closed_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    net_bind(fd, LOOPBACK, 0);
    uint16_t port = net_local_port(fd);
    ::close(fd);
    return port;
}

} // namespace

// SetUp leaves the link closed, because each test has to set its target before calling link_open.
// Fake time starts at 100000 ms and moves only when a test advances it, so the retry limits can be
// checked to the millisecond.
struct TcpLink : ::testing::Test {
    void SetUp() override {
        app_state_reset();
        rx_ring_create();
        tick_fake_enable(100000);
        link_kind = LINK_KIND_TCP;
    }
    void TearDown() override {
        link_close();
        link_tcp_set_target(LOOPBACK, 8087);
        tick_fake_disable();
        frame_set_transport_send(nullptr);
    }
    // Polls until the state machine leaves `state` (real network progress, fake time frozen).
    bool poll_until_not(int state) {
        return spin_until([&] {
            link_receive(&rx_ring);
            return link_tcp_state() != state;
        });
    }
};

TEST_F(TcpLink, refused_connection_goes_idle_and_retries_after_5001_ms) {
    link_tcp_set_target(LOOPBACK, closed_port());
    // The connect counter keeps running across tests, so only differences from this value mean
    // anything.
    uint32_t before = link_tcp_connect_count();
    link_open(app_wake);
    EXPECT_EQ(link_tcp_connect_count(), before + 1);
    ASSERT_TRUE(poll_until_not(TCP_CONNECTING));
    EXPECT_EQ(link_tcp_state(), TCP_IDLE);
    // The failure was noted at the frozen fake time, so exactly 5000 ms have passed now and no
    // retry may start; the next millisecond passes the limit and the count rises to before + 2.
    tick_fake_advance(5000);
    link_receive(&rx_ring);
    EXPECT_EQ(link_tcp_connect_count(), before + 1);
    tick_fake_advance(1);
    link_receive(&rx_ring);
    EXPECT_EQ(link_tcp_connect_count(), before + 2);
}

TEST_F(TcpLink, connect_that_hangs_is_abandoned_and_repeated_after_2001_ms) {
    // A listener whose accept queue is full drops further handshakes: the connect hangs.
    tcp_listener server(0);
    ASSERT_NE(server.port, 0);
    std::vector<int> fillers;
    // Four non-blocking connects fill the backlog of 0, so the link's own attempt finds no room.
    for (int k = 0; k < 4; ++k) {
        int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        net_connect_start(c, LOOPBACK, server.port);
        fillers.push_back(c);
    }
    link_tcp_set_target(LOOPBACK, server.port);
    uint32_t before = link_tcp_connect_count();
    link_open(app_wake);
    // Gives a kernel that completes or refuses the handshake anyway the chance to show it; the
    // test is then skipped, since there is no hanging connect to time.
    for (int k = 0; k < 50; ++k)
        link_receive(&rx_ring);
    if (link_tcp_state() != TCP_CONNECTING) {
        for (int c : fillers)
            ::close(c);
        GTEST_SKIP() << "this kernel completed or refused the handshake";
    }
    tick_fake_advance(2000);
    link_receive(&rx_ring);
    EXPECT_EQ(link_tcp_state(), TCP_CONNECTING);
    EXPECT_EQ(link_tcp_connect_count(), before + 1);
    tick_fake_advance(1);
    link_receive(&rx_ring);
    EXPECT_EQ(link_tcp_connect_count(), before + 2);
    EXPECT_EQ(link_tcp_state(), TCP_CONNECTING);
    for (int c : fillers)
        ::close(c);
}

TEST_F(TcpLink, connected_link_moves_exactly_the_received_bytes_and_sends_frames) {
    tcp_listener server(4);
    ASSERT_NE(server.port, 0);
    link_tcp_set_target(LOOPBACK, server.port);
    link_open(app_wake);
    int peer = server.accept_one();
    ASSERT_GE(peer, 0);
    ASSERT_TRUE(poll_until_not(TCP_CONNECTING));
    ASSERT_EQ(link_tcp_state(), TCP_CONNECTED);

    // Three loose bytes follow the first seven, and all ten must arrive unchanged: the link moves
    // raw bytes and leaves recognising frames to others.
    const uint8_t ten[10] = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5, 9, 8, 7};
    ASSERT_EQ(::write(peer, ten, sizeof ten), 10);
    size_t got = 0;
    ASSERT_TRUE(spin_until([&] { return (got = link_receive(&rx_ring)) > 0; }));
    EXPECT_EQ(got, 10u);
    EXPECT_EQ(ring_bytes(), std::vector<uint8_t>(ten, ten + 10));

    const uint8_t frame[] = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};
    frame_send(frame, sizeof frame);
    uint8_t echo[16];
    pollfd p{peer, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_EQ(::read(peer, echo, sizeof echo), 6);
    EXPECT_EQ(std::memcmp(echo, frame, 6), 0);

    ::close(peer);
    // The peer's close is noticed through link_receive and leads to TCP_IDLE, the state from which
    // a new attempt is made, and not to TCP_CLOSED.
    ASSERT_TRUE(poll_until_not(TCP_CONNECTED));
    EXPECT_EQ(link_tcp_state(), TCP_IDLE);
}

TEST_F(TcpLink, closed_link_stays_closed) {
    link_tcp_set_target(LOOPBACK, closed_port());
    link_open(app_wake);
    link_close();
    EXPECT_EQ(link_tcp_state(), TCP_CLOSED);
    uint32_t count = link_tcp_connect_count();
    // 60000 ms is far beyond the retry pause of about 5 s, so an idle link would have connected
    // again; a closed one must not.
    tick_fake_advance(60000);
    EXPECT_EQ(link_receive(&rx_ring), 0u);
    EXPECT_EQ(link_tcp_connect_count(), count);
}

// ---------------------------------------------------------------------------------------------
// Serial over a pseudo-terminal pair

struct SerialLink : ::testing::Test {
    // -1 means there is no master to close. A test that closes it early must set this back to -1,
    // or TearDown would close the same number twice.
    int master = -1;
    std::string slave;
    void SetUp() override {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        // The slave side can be opened only after grantpt and unlockpt, so both come before its
        // name is handed out. The name is copied because ptsname returns a buffer that the next
        // call may overwrite.
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        slave = ::ptsname(master);
        app_state_reset();
        app_sem_create();
        while (sem_wait(rx_sem.load(), 0) == -1) {}
        rx_ring_create();
    }
    void TearDown() override {
        link_close();
        link_kind = LINK_KIND_UDP;
        link_serial_set_port_name(nullptr);
        if (master >= 0) ::close(master);
        frame_set_transport_send(nullptr);
    }
};

uint32_t pty_output_bit_rate(int fd); // pty_bit_rate.cpp

TEST(SerialName, names_outside_dev_or_not_character_devices_are_refused_before_opening) {
    // The refused names differ in kind: one outside /dev, the bare directory, an entry that does
    // not exist, a directory elsewhere, and a null pointer.
    EXPECT_FALSE(serial_name_valid("COM8"));
    EXPECT_FALSE(serial_name_valid("/dev/"));
    EXPECT_FALSE(serial_name_valid("/dev/does-not-exist"));
    EXPECT_FALSE(serial_name_valid("/tmp"));
    EXPECT_FALSE(serial_name_valid(nullptr));
    EXPECT_EQ(serial_open("COM8", 128000), nullptr);
    // A character device that is no terminal passes the name check but fails the open.
    EXPECT_TRUE(serial_name_valid("/dev/null"));
    EXPECT_EQ(serial_open("/dev/null", 128000), nullptr);
}

TEST_F(SerialLink, opens_at_128000_and_carries_bytes_both_ways) {
    link_serial_set_port_name(slave.c_str());
    link_kind = LINK_KIND_SERIAL;
    // link_open prints its result while it runs, so the capture has to start before the call.
    testing::internal::CaptureStdout();
    link_open(app_wake);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(out, "open serial port '" + slave + "' success!\r\n");
    EXPECT_EQ(pty_output_bit_rate(master), 128000u);

    const uint8_t frame[] = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};
    ASSERT_EQ(::write(master, frame, sizeof frame), 7);
    ASSERT_TRUE(wait_wakes(1));
    size_t moved = 0;
    // A serial line has no message boundaries: the first wake may cover only part of the seven
    // bytes, so the counts are added up until all have come.
    ASSERT_TRUE(spin_until([&] { return (moved += link_receive(&rx_ring)) >= 7; }));
    EXPECT_EQ(ring_bytes(), std::vector<uint8_t>(frame, frame + 7));

    const uint8_t out_frame[] = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};
    frame_send(out_frame, sizeof out_frame);
    uint8_t buf[16];
    pollfd p{master, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1);
    EXPECT_EQ(::read(master, buf, sizeof buf), 6);
    EXPECT_EQ(std::memcmp(buf, out_frame, 6), 0);
}

TEST_F(SerialLink, open_failure_is_reported_and_later_calls_do_nothing) {
    link_serial_set_port_name("COM8");
    link_kind = LINK_KIND_SERIAL;
    testing::internal::CaptureStdout();
    link_open(app_wake);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "open serial port 'COM8' fail\r\n");
    // The link kind is still serial but no port is open, so the send must return quietly and the
    // receive must give 0.
    const uint8_t frame[] = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};
    link_send(frame, sizeof frame);
    EXPECT_EQ(link_receive(&rx_ring), 0u);
}

TEST_F(SerialLink, port_whose_other_end_closes_is_gone_and_refuses_writes) {
    // Opened directly and not through link_open, so the test owns the port and closes it itself;
    // the link_close in TearDown knows nothing of it.
    serial_port *port = serial_open(slave.c_str(), 128000);
    ASSERT_NE(port, nullptr);
    ::close(master);
    master = -1;
    ASSERT_TRUE(spin_until([&] { return serial_is_gone(port); }));
    const uint8_t frame[] = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};
    EXPECT_EQ(serial_write(port, frame, sizeof frame), -1);
    serial_close(port);
}
