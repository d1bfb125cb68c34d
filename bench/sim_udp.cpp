// Throughput and latency of ktm20-sim over loopback UDP. Starts the simulator next to this
// benchmark (build/sim/ktm20-sim, or the path in KTM20_SIM) and talks to it with the core codec.
//   round_trip:   one cmd 6 read of 60 words at a time (the interface's pace while syncing)
//   pipelined/N:  N reads in flight (the simulator's datagram rate)
//   write_ack:    one cmd 3 write and its acknowledgement; with_state also rewrites the state file
//   full_read:    the 2607 words read as a full synchronisation does, 44 frames of up to 60 ids
//   engine_full_read: the interface's protocol engine (pending tables, senders, dispatcher, UDP
//                 transport) reading all 2607 words from the simulator, as after connecting
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <poll.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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
#include "platform/sem.h"

#include "bench_sim.h"

namespace {

using namespace bench_sim;

struct client {
    int fd;
    sockaddr_in to{};
    explicit client(uint16_t port) {
        fd = socket(AF_INET, SOCK_DGRAM, 0);
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = 4 << 20;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    ~client() { close(fd); }
    void send(const uint8_t *b, size_t n) {
        sendto(fd, b, n, 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
    }
    // The next answer of the command; false after 1 s of silence.
    bool expect(uint8_t cmd) {
        uint8_t buf[2048];
        pollfd p{fd, POLLIN, 0};
        while (poll(&p, 1, 1000) > 0) {
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n >= 5 && buf[2] == cmd && frame_check_datagram(buf, size_t(n))) return true;
        }
        return false;
    }
};

std::vector<uint8_t> read_frame(uint16_t first, size_t count) {
    std::vector<uint8_t> ids;
    for (size_t i = 0; i < count; i++) {
        ids.push_back(uint8_t((first + i) >> 8));
        ids.push_back(uint8_t(first + i));
    }
    std::vector<uint8_t> f(FRAME_BUF_SIZE);
    f.resize(frame_build(f.data(), f.size(), CMD_PARAM_READ, ids.data(), ids.size()));
    return f;
}

// One simulator and one client per kind for the whole run: a new client per run would leave the
// earlier ones behind as listeners that the simulator keeps reporting to.
struct fixture {
    sim_process sim;
    std::unique_ptr<client> c;
};

client *shared(bool with_state) {
    static fixture plain, stateful;
    fixture &f = with_state ? stateful : plain;
    if (f.sim.pid < 0) {
        if (!f.sim.start(with_state)) return nullptr;
        f.c = std::make_unique<client>(f.sim.port);
    }
    return f.c.get();
}

void round_trip(benchmark::State &state) {
    client *cp = shared(false);
    if (!cp) return state.SkipWithError("cannot start ktm20-sim (set KTM20_SIM)");
    client &c = *cp;
    auto f = read_frame(1000, 60);
    for (auto _ : state) {
        c.send(f.data(), f.size());
        if (!c.expect(CMD_PARAM_READ)) return state.SkipWithError("no answer");
    }
    state.counters["datagrams/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void pipelined(benchmark::State &state) {
    client *cp = shared(false);
    if (!cp) return state.SkipWithError("cannot start ktm20-sim (set KTM20_SIM)");
    client &c = *cp;
    auto f = read_frame(1000, 60);
    int window = int(state.range(0));
    for (int i = 0; i < window; i++)
        c.send(f.data(), f.size());
    int64_t answered = 0;
    for (auto _ : state) {
        if (!c.expect(CMD_PARAM_READ)) return state.SkipWithError("no answer");
        answered++;
        c.send(f.data(), f.size());
    }
    for (int i = 0; i < window; i++)
        c.expect(CMD_PARAM_READ);
    state.counters["datagrams/s"] = benchmark::Counter(double(answered), benchmark::Counter::kIsRate);
}

void write_ack(benchmark::State &state) {
    client *cp = shared(state.range(0) != 0);
    if (!cp) return state.SkipWithError("cannot start ktm20-sim (set KTM20_SIM)");
    client &c = *cp;
    uint16_t value = 0;
    std::vector<uint8_t> f(FRAME_BUF_SIZE);
    for (auto _ : state) {
        value++;
        uint8_t pair[4] = {0x00, 0x64, uint8_t(value >> 8), uint8_t(value)};
        size_t n = frame_build(f.data(), f.size(), CMD_PARAM_WRITE, pair, 4);
        c.send(f.data(), n);
        if (!c.expect(CMD_PARAM_WRITE)) return state.SkipWithError("no answer");
    }
    state.counters["writes/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void full_read(benchmark::State &state) {
    client *cp = shared(false);
    if (!cp) return state.SkipWithError("cannot start ktm20-sim (set KTM20_SIM)");
    client &c = *cp;
    std::vector<std::vector<uint8_t>> frames;
    for (size_t first = 0; first < PARAM_COUNT; first += FRAME_MAX_PAIRS)
        frames.push_back(read_frame(uint16_t(first), std::min(FRAME_MAX_PAIRS, PARAM_COUNT - first)));
    for (auto _ : state) {
        for (const auto &f : frames) {
            c.send(f.data(), f.size());
            if (!c.expect(CMD_PARAM_READ)) return state.SkipWithError("no answer");
        }
    }
    state.counters["frames"] = double(frames.size());
}

void engine_full_read(benchmark::State &state) {
    static sim_process sim; // its own simulator: the engine's socket becomes one more listener
    if (sim.pid < 0 && !sim.start(false))
        return state.SkipWithError("cannot start ktm20-sim (set KTM20_SIM)");
    bench_sim::engine_connect(sim.port);
    uint32_t passes = 0;
    {
        quiet_stdout quiet;
        for (auto _ : state) {
            commands_reset();
            dispatch_reset();
            sync_request_params();
            while (!read_finished_reported) {
                sem_wait(rx_sem.load(), 20);
                link_dispatch();
                passes++;
            }
        }
    }
    state.counters["passes/read"] = double(passes) / double(state.iterations());
    link_close();
    link_udp_set_port(LINK_UDP_PORT);
    link_set_peer(0);
}

} // namespace

BENCHMARK(round_trip)->UseRealTime();
BENCHMARK(pipelined)->Arg(8)->Arg(32)->UseRealTime();
BENCHMARK(write_ack)->Arg(0)->Arg(1)->ArgName("with_state")->UseRealTime();
BENCHMARK(full_read)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(engine_full_read)->UseRealTime()->Unit(benchmark::kMillisecond);
