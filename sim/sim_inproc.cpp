#include "sim_inproc.h"

#include <cstring>
#include <memory>
#include <vector>

#include "link/frame.h"
#include "platform/tick.h"
#include "sim_control.h"
#include "sim_server.h"
#include "sim_show.h"

namespace {

constexpr int DEMO_PEER = 1;
constexpr uint32_t DEMO_ADDRESS = 0x7F000001; // what the mixer's own-client words show
constexpr size_t DEMO_INPUT_SIZE = 4096;

struct inproc {
    // The control channel works on a server record; this one never opens a socket.
    sim_server server;
    uint8_t input_storage[DEMO_INPUT_SIZE];
    byte_ring input;
    std::vector<uint8_t> output; // the engine's bytes not yet taken by the interface
    size_t output_read = 0;
};

std::unique_ptr<inproc> g;

sim_engine *engine() {
    return g ? g->server.engine.get() : nullptr;
}

bool mixer_owned(size_t id) {
    return id == PARAM_FACTORY_RESET || (id >= SIM_MEDIA_OWNER_FIRST && id <= SIM_MEDIA_OWNER_LAST);
}

// Moves what the engine queued for the interface into the output; nothing is persisted.
void collect() {
    sim_engine *e = engine();
    for (const sim_packet &p : e->out)
        if (p.peer == DEMO_PEER || p.peer == SIM_BROADCAST)
            g->output.insert(g->output.end(), p.bytes, p.bytes + p.len);
    e->stats.frames_out += e->out.size();
    e->out.clear();
    e->dirty = false;
}

void inproc_send(const uint8_t *bytes, size_t n) {
    if (!g) return;
    // A frame that does not fit behind bytes still waiting is lost, as on a congested link.
    if (!ring_write(&g->input, bytes, n)) return;
    const uint32_t now = tick_get();
    uint8_t frame[FRAME_BUF_SIZE];
    for (bool search : {false, true}) {
        for (;;) {
            if (search && ring_count(&g->input) == 0) break;
            const int r = frame_extract(&g->input, frame, sizeof frame, search);
            if (r == 0) break;
            if (r > 0) sim_engine_receive(engine(), DEMO_PEER, frame, size_t(r), now);
        }
    }
    collect();
    if (g->output_read < g->output.size()) link_wake_receiver();
}

size_t inproc_receive(byte_ring *ring) {
    if (!g) return 0;
    sim_engine_tick(engine(), tick_get());
    collect();
    size_t waiting = g->output.size() - g->output_read;
    const size_t room = ring->capacity - ring_count(ring);
    const size_t n = waiting < room ? waiting : room;
    if (n == 0) return 0;
    const uint8_t *from = g->output.data() + g->output_read;
    if (log_received) hex_trace_frame("R: ", from, n);
    ring_write(ring, from, n);
    g->output_read += n;
    if (g->output_read == g->output.size()) {
        g->output.clear();
        g->output_read = 0;
    }
    return n;
}

} // namespace

// Opening and closing the transport leave the mixer running: the interface closes the demo link
// when it falls silent, and the mixer must then still be there to answer the next request.
const link_backend sim_inproc_backend = {"demo", nullptr, inproc_send, inproc_receive, nullptr};

bool sim_inproc_start(const uint16_t *image, const char (*strip_names)[32], const char (*scene_names)[32],
                      uint32_t now) {
    auto next = std::make_unique<inproc>();
    ring_init(&next->input, next->input_storage, sizeof next->input_storage, false);
    sim_config cfg;
    cfg.default_name = "";
    next->server.opt.quiet = true;
    next->server.engine = sim_engine_create(cfg, now);
    sim_engine *e = next->server.engine.get();
    if (!e) return false;
    sim_store *store = &e->store;
    sim_store_defaults(store, "", "");
    if (image)
        for (size_t id = 0; id < PARAM_COUNT; ++id)
            if (!mixer_owned(id)) store->image[id] = image[id];
    if (strip_names)
        for (int k = 0; k < SIM_STRIP_NAME_COUNT; ++k)
            sim_name_set(store->strip_names[k], strip_names[k], 32);
    if (scene_names)
        for (int n = 0; n < SIM_SCENE_COUNT; ++n)
            sim_name_set(store->scenes[n].name, scene_names[n], 32);
    sim_disk disk;
    sim_disk_demo(&disk);
    sim_media_plug(&e->media, std::move(disk));
    sim_engine_media_release(e, now);
    sim_engine_peer_add(e, DEMO_PEER, true, now, DEMO_ADDRESS, 0);
    e->out.clear();
    g = std::move(next);
    return true;
}

void sim_inproc_stop() {
    g.reset();
}

bool sim_inproc_running() {
    return g != nullptr;
}

bool sim_inproc_show_get(show_data *show) {
    if (!g || !show) return false;
    sim_show_from_store(&engine()->store, show);
    return true;
}

bool sim_inproc_show_put(const show_data &show, uint32_t now) {
    if (!g) return false;
    sim_engine_apply_show(engine(), show, now);
    collect();
    link_wake_receiver();
    return true;
}

std::string sim_inproc_control(const std::string &line) {
    if (!g) return "ERR not running";
    std::string answer = sim_control_exec(&g->server, line);
    collect();
    return answer;
}
