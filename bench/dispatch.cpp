// The dispatcher: read answers of 60 pairs through link_dispatch with no page attached, and the
// wall time of a full read of all 2607 words from a mixer on loopback UDP that answers at once.

#include "link/frame.h"
#include "link/net.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/engine.h"
#include "model/engine_slots.h"
#include "model/param.h"
#include "model/ui_hooks.h"
#include "platform/sem.h"
#include "platform/thread.h"
#include "platform/tick.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001;

// Ids run upward from first and wrap to 0 at PARAM_COUNT. Each value is three times its id, cut to
// 16 bits, and both go out high byte first: id 100 carries 300, so its four bytes are 00 64 01 2C.
std::vector<uint8_t> read_answer(uint16_t first, size_t pairs) {
    std::vector<uint8_t> payload;
    for (size_t k = 0; k < pairs; ++k) {
        uint16_t id = static_cast<uint16_t>((first + k) % PARAM_COUNT);
        uint16_t v = static_cast<uint16_t>(id * 3);
        payload.insert(payload.end(), {uint8_t(id >> 8), uint8_t(id), uint8_t(v >> 8), uint8_t(v)});
    }
    // The frame adds 5 bytes to the payload, so 60 pairs make 240 + 5 = 245 bytes. The buffer must
    // have that room before the build; the resize then keeps the length the build returned.
    std::vector<uint8_t> f(payload.size() + 5);
    f.resize(frame_build(f.data(), f.size(), CMD_PARAM_READ, payload.data(), payload.size()));
    return f;
}

// Silences "read finished!" while a benchmark runs.
struct quiet_stdout {
    int saved = -1;
    // Text already buffered is flushed first, while descriptor 1 still points at the report;
    // otherwise it would be lost in /dev/null.
    quiet_stdout() {
        std::fflush(stdout);
        saved = ::dup(1);
        int null_fd = ::open("/dev/null", O_WRONLY);
        ::dup2(null_fd, 1);
        ::close(null_fd);
    }
    // The flush must come before the descriptor is put back, or lines printed during the benchmark
    // would still be in the buffer and land in the report.
    ~quiet_stdout() {
        std::fflush(stdout);
        ::dup2(saved, 1);
        ::close(saved);
    }
};

// Both dispatch benchmarks and the full read begin here, so parameters, hooks and slots left by an
// earlier benchmark do not carry over. The link is chosen and opened by the caller afterwards.
void engine_start() {
    app_state_reset();
    param_defaults_build(param_image, PARAM_COUNT);
    engine_init();
    ui_hooks_clear();
    engine_slots_clear();
}

// ---------------------------------------------------------------------------------------------
// Frames per second through link_dispatch

std::vector<uint8_t> g_feed;
// Read position in g_feed; it moves on with each receive and is set back to 0 before each measured
// pass.
size_t g_feed_pos = 0;

// Stands in for a socket: copies as much of the feed as the ring has room for and returns that
// count, or 0 when the ring is full or the feed is used up. Clamping to the free room keeps the
// write from exceeding it.
size_t feed_receive(byte_ring *ring) {
    size_t room = ring->capacity - ring_count(ring);
    size_t n = g_feed.size() - g_feed_pos;
    if (n > room) n = room;
    if (n == 0) return 0;
    ring_write(ring, g_feed.data() + g_feed_pos, n);
    g_feed_pos += n;
    return n;
}
void drop_send(const uint8_t *, size_t) {}
const link_backend feed_backend = {"bench", nullptr, drop_send, feed_receive, nullptr};

void BM_DispatchReadAnswers(benchmark::State &state) {
    engine_start();
    link_backend_replace(LINK_KIND_DEMO, &feed_backend);
    link_kind = LINK_KIND_DEMO;
    link_open(app_wake);
    // Four 245-byte frames fill the 1024-byte ring: one pass takes four frames.
    constexpr size_t FRAMES_PER_PASS = 4;
    g_feed.clear();
    for (size_t k = 0; k < FRAMES_PER_PASS; ++k) {
        // The first ids are 100, 160, 220 and 280, so the four frames cover ids 100 to 339 without
        // a repeat. Together they take 980 bytes and fit the ring in one receive.
        auto f = read_answer(static_cast<uint16_t>(100 + 60 * k), 60);
        g_feed.insert(g_feed.end(), f.begin(), f.end());
    }
    for (auto _ : state) {
        // Without the rewind only the first pass would find frames; later ones would time an empty
        // dispatch.
        g_feed_pos = 0;
        link_dispatch();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * FRAMES_PER_PASS));
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations() * FRAMES_PER_PASS),
                                                    benchmark::Counter::kIsRate);
    // The demo slot and link kind are global, so they are set again here for the benchmarks that
    // run afterwards.
    link_backend_replace(LINK_KIND_DEMO, nullptr);
    link_kind = LINK_KIND_UDP;
}
BENCHMARK(BM_DispatchReadAnswers);

// The frame handler alone, without the receive step and the extraction.
void BM_DispatchFrameOnly(benchmark::State &state) {
    engine_start();
    link_kind = LINK_KIND_DEMO;
    auto f = read_answer(100, 60);
    std::vector<uint8_t> buf(FRAME_BUF_SIZE);
    for (auto _ : state) {
        // The handler takes a writable buffer, so each pass gives it a fresh copy of the frame.
        // The copy of 245 bytes is part of the measured time.
        std::copy(f.begin(), f.end(), buf.begin());
        dispatch_frame(buf.data(), f.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    link_kind = LINK_KIND_UDP;
}
BENCHMARK(BM_DispatchFrameOnly);

// ---------------------------------------------------------------------------------------------
// Full read against a loopback responder

struct responder {
    // Socket and port are set before the thread starts and stay unchanged while it runs; only the
    // two atomics are written while both threads are alive.
    net_socket s = NET_INVALID;
    uint16_t port = 0;
    std::atomic<bool> running{false};
    thread_id thread = 0;
    std::atomic<uint32_t> answered{0};
};

// Thread body. The wait is limited to 10 ms so that a cleared running flag is noticed even when no
// request arrives.
void respond(void *arg) {
    auto *r = static_cast<responder *>(arg);
    uint8_t in[1024];
    while (r->running.load(std::memory_order_acquire)) {
        if (net_wait_readable(r->s, 10) <= 0) continue;
        uint32_t from = 0;
        uint16_t from_port = 0;
        long n = net_recvfrom(r->s, in, sizeof in, &from, &from_port);
        // Seven bytes are the shortest request, 5 of frame and one 2-byte id. The length test
        // comes first so that in[2] is read only when it was received.
        if (n < 7 || in[2] != CMD_PARAM_READ || !frame_check_datagram(in, static_cast<size_t>(n))) continue;
        // The length byte also counts the command and the two CRC bytes, hence the 3: one id gives
        // 5 and (5 - 3) / 2 = 1, sixty ids give 123.
        size_t ids = (static_cast<size_t>(in[1]) - 3) / 2;
        std::vector<uint8_t> payload;
        for (size_t k = 0; k < ids; ++k) {
            uint8_t hi = in[3 + 2 * k], lo = in[4 + 2 * k];
            // The value is the id with its bytes swapped: id 0x0064 is answered with 0x6400.
            payload.insert(payload.end(), {hi, lo, lo, hi});
        }
        uint8_t out[FRAME_BUF_SIZE];
        size_t len = frame_build(out, sizeof out, CMD_PARAM_READ, payload.data(), payload.size());
        net_sendto(r->s, out, len, from, from_port);
        r->answered.fetch_add(1, std::memory_order_relaxed);
    }
}

void BM_FullReadOverLoopbackUdp(benchmark::State &state) {
    responder r;
    r.s = net_udp_socket();
    // Port 0 lets the system pick a free port, which is read back below for the link to send to.
    if (net_bind(r.s, LOOPBACK, 0) != 0) {
        state.SkipWithError("cannot bind the responder");
        return;
    }
    r.port = net_local_port(r.s);
    // Must be set before the thread starts, or respond could see false and return at once.
    r.running = true;
    thread_start(respond, &r, &r.thread);

    engine_start();
    link_kind = LINK_KIND_UDP;
    link_udp_set_port(r.port);
    link_set_peer(LOOPBACK);
    link_open(app_wake);
    app_sem_create();

    quiet_stdout quiet;
    uint32_t passes = 0, round_trips = 0;
    for (auto _ : state) {
        commands_reset();
        dispatch_reset();
        uint32_t answered_before = r.answered.load();
        sync_request_params();
        // The main loop of the application, minus the timer handler.
        while (!read_finished_reported) {
            // A wake-up ends the wait early; after 20 ms the dispatcher runs anyway.
            sem_wait(rx_sem.load(), 20);
            link_dispatch();
            passes++;
        }
        round_trips += r.answered.load() - answered_before;
    }
    state.counters["passes/read"] = static_cast<double>(passes) / static_cast<double>(state.iterations());
    state.counters["answers/read"] =
        static_cast<double>(round_trips) / static_cast<double>(state.iterations());

    link_close();
    link_udp_set_port(8086);
    link_set_peer(0);
    // The thread uses both the socket and r, which lives on this stack, so it is stopped and
    // joined before the socket is closed and the function returns.
    r.running = false;
    thread_join(r.thread);
    net_close(r.s);
}
// Much of a read is spent waiting for the other thread, which this thread's CPU time would leave
// out, so wall time is reported.
BENCHMARK(BM_FullReadOverLoopbackUdp)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
