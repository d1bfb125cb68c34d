// The media client's library scan against ktm20-sim over loopback UDP: a generated disk of 5,000
// songs in 200 albums (20 genre folders above them) walked item by item as the player page does it,
// the protocol engine's loop (20 ms semaphore wait, dispatch pass, media tick) driving it.
//   scan_5000_songs: real time of one whole scan; counters: loop passes, songs found, the most
//   folder nodes alive at once, and the growth of the resident set over the first scan.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "link/device.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/engine.h"
#include "model/engine_slots.h"
#include "model/media_client.h"
#include "model/param.h"
#include "model/ui_hooks.h"
#include "platform/sem.h"

#include "bench_sim.h"

namespace {

using namespace bench_sim;

constexpr int FOLDERS = 200;
constexpr int SONGS = 5000;

int g_found = 0;
bool g_finished = false;
int g_reason = -1;

// Resident set and its peak, in kB, from /proc/self/status.
long proc_status_kb(const char *key) {
    FILE *f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const size_t n = strlen(key);
    while (fgets(line, sizeof line, f))
        if (strncmp(line, key, n) == 0) kb = atol(line + n);
    fclose(f);
    return kb;
}

void scan_5000_songs(benchmark::State &state) {
    static sim_process sim;
    if (sim.pid < 0 && !sim.start(false))
        return state.SkipWithError("cannot start ktm20-sim (set KTM20_SIM)");
    const std::string plugged = sim_control(sim.control_port, "usb plug library " + std::to_string(FOLDERS) +
                                                                  " " + std::to_string(SONGS));
    if (plugged != "OK " + std::to_string(SONGS) + " songs") return state.SkipWithError(plugged.c_str());

    app_state_reset();
    media_log_level = 0;
    param_defaults_build(param_image, PARAM_COUNT);
    engine_init();
    ui_hooks_clear();
    engine_slots_clear();
    media_init();
    media_events events{};
    events.on_item_found = [](const media_tree_node *, const char *, uint32_t, uint16_t, bool) { ++g_found; };
    events.on_scan_finished = [](int, int reason) {
        g_finished = true;
        g_reason = reason;
    };
    media_set_events(&events);
    link_kind = LINK_KIND_UDP;
    link_udp_set_port(sim.port);
    link_set_peer(0x7F000001);
    link_open(app_wake);
    app_sem_create();

    const long rss_before = proc_status_kb("VmRSS:");
    long rss_growth = -1;
    uint64_t passes = 0;
    int most_nodes = 0;
    {
        quiet_stdout quiet;
        for (auto _ : state) {
            g_found = 0;
            g_finished = false;
            media_scan_start();
            while (!g_finished) {
                sem_wait(rx_sem.load(), 20);
                link_dispatch();
                most_nodes = std::max(most_nodes, media_live_nodes());
                ++passes;
            }
            if (rss_growth < 0) rss_growth = proc_status_kb("VmRSS:") - rss_before;
        }
    }
    if (g_reason != MEDIA_SCAN_END_COMPLETE || g_found != SONGS)
        state.SkipWithError("the scan did not finish whole");
    state.counters["passes/scan"] = double(passes) / double(state.iterations());
    state.counters["songs"] = g_found;
    state.counters["most_nodes"] = most_nodes;
    state.counters["rss_growth_kB"] = double(rss_growth);
    state.counters["peak_rss_kB"] = double(proc_status_kb("VmHWM:"));
    media_set_events(nullptr);
    media_init();
    link_close();
    link_udp_set_port(LINK_UDP_PORT);
    link_set_peer(0);
}

} // namespace

BENCHMARK(scan_5000_songs)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
