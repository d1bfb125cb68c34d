// OSC remote control against the real simulator: how long an OSC message takes to become the
// parameter-write datagram on the wire (p50/p99 over many messages sent at random moments), and the
// CPU the loop spends with 200 OSC messages a second against the same loop idle. The loop here is
// the program's loop without the window (wait on rx_sem up to 20 ms, the scheduler's timers, the
// dispatcher and its senders); the screen's own repaint is not part of these figures.
#include <benchmark/benchmark.h>

#include "link/device.h"
#include "link/frame.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/engine.h"
#include "model/engine_slots.h"
#include "model/param.h"
#include "model/ui_hooks.h"
#include "platform/sched.h"
#include "platform/sem.h"
#include "remote/osc_server.h"

#include "bench_sim.h"

#include <lo/lo.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {

using bench_sim::sim_process;
using clock_type = std::chrono::steady_clock;

constexpr ParamId LEVEL_WORD = 72; // input 1's level

std::atomic<int> g_expected{-1}; // the level code the next write must carry; -1 none
std::atomic<int64_t> g_sent_at{0};
std::vector<double> g_latencies_ms;

int64_t now_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(clock_type::now().time_since_epoch()).count();
}

void watching_send(const uint8_t *bytes, size_t n) {
    link_send(bytes, n);
    if (n < 9 || bytes[2] != CMD_PARAM_WRITE) return;
    const int expected = g_expected.load();
    if (expected < 0) return;
    for (size_t at = 3; at + 4 <= n - 2; at += 4) {
        const int id = bytes[at] << 8 | bytes[at + 1];
        const int value = (bytes[at + 2] << 8 | bytes[at + 3]) & 0x3FFF;
        if (id == LEVEL_WORD && value == expected) {
            g_latencies_ms.push_back(static_cast<double>(now_ns() - g_sent_at.load()) / 1e6);
            g_expected = -1;
            return;
        }
    }
}

std::vector<uint8_t> osc_level_db(int index, float db) {
    lo_message m = lo_message_new();
    lo_message_add_float(m, db);
    const std::string path = "/in/" + std::to_string(index) + "/level/db";
    size_t n = lo_message_length(m, path.c_str());
    std::vector<uint8_t> d(n);
    lo_message_serialise(m, path.c_str(), d.data(), &n);
    lo_message_free(m);
    return d;
}

struct client_socket {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    explicit client_socket(int port) {
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(static_cast<uint16_t>(port));
    }
    ~client_socket() { close(fd); }
    void send(const std::vector<uint8_t> &d) {
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
};

// The engine connected to its own simulator, read in full, with the OSC server on a free port.
bool engine_up(sim_process &sim) {
    if (sim.pid < 0 && !sim.start(false)) return false;
    bench_sim::engine_connect(sim.port);
    frame_set_transport_send(watching_send);
    {
        bench_sim::quiet_stdout quiet;
        sync_request_params();
        for (int k = 0; k < 2000 && !read_finished_reported; ++k) {
            sem_wait(rx_sem.load(), 20);
            link_dispatch();
        }
    }
    osc_server_options o;
    o.port = 0;
    return read_finished_reported && osc_server_start(o, nullptr);
}

void engine_down() {
    osc_server_stop();
    frame_set_transport_send(nullptr);
    link_close();
    link_udp_set_port(LINK_UDP_PORT);
    link_set_peer(0);
}

// The loop until done: as the program's, without the window.
void run_loop(const std::atomic<bool> &done) {
    while (!done.load()) {
        sem_wait(rx_sem.load(), 20);
        sched_handler();
        link_dispatch();
    }
}

double thread_cpu_s(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void osc_to_wire(benchmark::State &state) {
    static sim_process sim;
    if (!engine_up(sim))
        return state.SkipWithError("cannot start ktm20-sim or the OSC server (set KTM20_SIM)");
    const int samples = static_cast<int>(state.range(0));
    for (auto _ : state) {
        g_latencies_ms.clear();
        std::atomic<bool> done{false};
        std::thread client([&] {
            client_socket c(osc_server_port());
            std::mt19937 rng(19);
            for (int k = 0; k < samples; ++k) {
                // A random moment against the senders' 20 ms beat.
                std::this_thread::sleep_for(std::chrono::microseconds(rng() % 25000));
                const int tenths = -100 - 5 * (k % 40);
                g_sent_at = now_ns();
                g_expected = 1200 + tenths;
                c.send(osc_level_db(1, static_cast<float>(tenths) / 10.0f));
                for (int w = 0; w < 500 && g_expected.load() >= 0; ++w)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                g_expected = -1;
            }
            done = true;
        });
        run_loop(done);
        client.join();
    }
    state.counters["p50_ms"] = percentile(g_latencies_ms, 0.50);
    state.counters["p99_ms"] = percentile(g_latencies_ms, 0.99);
    state.counters["max_ms"] = percentile(g_latencies_ms, 1.0);
    state.counters["seen"] = static_cast<double>(g_latencies_ms.size());
    engine_down();
}

// CPU of the loop (and the OSC watcher thread) over a few seconds: idle, then with `rate` OSC
// messages a second spread over eight strips. The client's own CPU is left out.
void osc_cpu(benchmark::State &state) {
    static sim_process sim;
    if (!engine_up(sim))
        return state.SkipWithError("cannot start ktm20-sim or the OSC server (set KTM20_SIM)");
    const int rate = static_cast<int>(state.range(0));
    constexpr int SECONDS = 5;
    g_expected = -1;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        double client_cpu = 0;
        const double cpu0 = thread_cpu_s(RUSAGE_SELF);
        const auto t0 = clock_type::now();
        std::thread client([&] {
            client_socket c(osc_server_port());
            const auto period = std::chrono::microseconds(rate > 0 ? 1000000 / rate : 1000000);
            auto next = clock_type::now();
            for (int k = 0; clock_type::now() - t0 < std::chrono::seconds(SECONDS); ++k) {
                if (rate > 0) c.send(osc_level_db(1 + k % 8, static_cast<float>(-(k % 400)) / 10.0f));
                next += period;
                std::this_thread::sleep_until(next);
            }
            client_cpu = thread_cpu_s(RUSAGE_THREAD);
            done = true;
        });
        run_loop(done);
        client.join();
        const double wall = std::chrono::duration<double>(clock_type::now() - t0).count();
        state.counters["cpu_percent"] = 100.0 * (thread_cpu_s(RUSAGE_SELF) - cpu0 - client_cpu) / wall;
    }
    engine_down();
}

} // namespace

BENCHMARK(osc_to_wire)->Arg(400)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(osc_cpu)
    ->ArgName("msgs_per_s")
    ->Arg(0)
    ->Arg(200)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
