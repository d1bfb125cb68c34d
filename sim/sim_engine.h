#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/device.h"
#include "link/frame.h"
#include "sim_media.h"
#include "sim_reports.h"
#include "sim_store.h"

// The mixer's control service without its sockets: frames in, frames out. The server (sim_server)
// feeds it every frame with the id of the client it came from and sends what it queues in `out`.
// Time is passed in, so that tests can drive it with any clock.

constexpr int SIM_BROADCAST = -1;
constexpr uint16_t SIM_LAMP_BASE = 157;
constexpr int SIM_LAMP_WORDS = 101;
constexpr uint16_t SIM_METER_FIRST = 2, SIM_METER_LAST = 47;
constexpr uint16_t SIM_MEDIA_OWNER_FIRST = 2269, SIM_MEDIA_OWNER_LAST = 2280;
// The media player's owner: 2270-2273 name the client that holds it (bit 15 of 2270 set while it
// is held), 2274-2277 read differently for every client and name the client reading them, and
// 2278 is the claim a client writes (1 take or keep, 0 release).
constexpr uint16_t SIM_OWNER_WORDS = 2270, SIM_OWN_WORDS = 2274, SIM_OWNER_CLAIM = 2278;
constexpr uint16_t SIM_OWNER_HELD = 0x8000;
constexpr uint16_t SIM_PANEL_KEY = 1, SIM_PANEL_ENCODER_BASE = 53;
constexpr int SIM_PANEL_ENCODERS = 51; // controls 53 to 103
constexpr size_t SIM_TEXT_MAX = FRAME_BUF_SIZE - 5;

struct sim_config {
    uint16_t device_code = DEVICE_CODE;
    uint8_t device_model = DEVICE_MODEL;
    std::string fw_ver = "1.0.0-sim";
    std::string fw_build = "ktm20-sim";
    std::string default_name = "unnamed"; // what a new mixer calls itself
    std::string default_password;         // a new mixer has no password
    uint32_t restart_ms = 0;              // silence after a factory reset, as the mixer restarts
    uint32_t report_retry_ms = 250;       // a cmd 37 or cmd 96 frame not echoed is sent again...
    int report_tries = 4;                 // ...up to this many times in all
    uint32_t status_period_ms = 1000;     // media status; the interface gives up after 4 s of silence
    uint32_t peer_timeout_ms = 10000;     // a client that sent nothing for this long gets no reports
    int auth_max_failures = 5;            // wrong passwords in a row before password commands pause
    uint32_t auth_pause_ms = 5000;
};

struct sim_packet {
    int peer;
    uint16_t len;
    uint8_t bytes[FRAME_BUF_SIZE];
};

struct sim_peer {
    bool subscribed = false; // has sent more than discovery or probe frames
    bool stream = false;     // TCP or serial: alive while connected
    uint32_t last_rx = 0;
    sim_media_peer media;
    std::deque<sim_report> pending; // own reports waiting for their echo
    uint16_t own[4] = {0, 0, 0, 0}; // what this client reads in 2274-2277
};

struct sim_stats {
    uint64_t frames_in = 0;
    uint64_t ignored = 0; // valid frames of a command or shape the mixer does not take
    uint64_t frames_out = 0;
    uint64_t reports = 0; // cmd 37 and cmd 96 frames sent (first transmissions)
    uint64_t echoes = 0;  // ...echoed back
    uint64_t resent = 0;
    uint64_t expired = 0;    // ...given up without an echo
    uint64_t superseded = 0; // ...replaced by a newer report of the same words before their echo
    uint64_t writes = 0;     // parameter pairs written by clients
    uint64_t reads = 0;      // parameter ids read by clients
};

struct sim_xfer {
    bool active = false;
    bool rejected = false; // the commit found a damaged scene; wait for a new transfer
    sim_scene scene;
};

struct sim_engine {
    sim_config cfg;
    sim_store store;
    sim_xfer xfer[SIM_SCENE_COUNT];
    uint16_t lamps[SIM_LAMP_WORDS];
    sim_media media;
    std::map<int, sim_peer> peers;
    std::vector<sim_packet> out;
    std::vector<std::string> wifi;
    bool dirty = false; // the store changed: persist before sending `out`
    bool meters_live = true;
    int8_t meter_fixed_db = -20;
    int media_owner = SIM_BROADCAST; // the client holding the media player, if a client does
    int auth_failures = 0;
    uint32_t auth_paused_until = 0;
    bool auth_paused = false;
    bool restarting = false;
    uint32_t restart_end = 0;
    uint32_t last_tick = 0;
    uint32_t last_status = 0;
    sim_stats stats;
    std::function<void(const std::string &)> log;
};

std::unique_ptr<sim_engine> sim_engine_create(const sim_config &cfg, uint32_t now);

// A new client; `where` (address and port, or 0) goes into the words that name it.
void sim_engine_peer_add(sim_engine *e, int peer, bool stream, uint32_t now, uint32_t address = 0,
                         uint16_t port = 0);
void sim_engine_peer_remove(sim_engine *e, int peer);

// One complete, checked frame from a client.
void sim_engine_receive(sim_engine *e, int peer, const uint8_t *frame, size_t n, uint32_t now);
// Periodic work: playback, media status, resending unechoed reports, the end of a restart.
void sim_engine_tick(sim_engine *e, uint32_t now);

// The word as a read would answer it (meters move with time).
uint16_t sim_engine_word(const sim_engine *e, uint16_t id, uint32_t now);

// Changes made on the mixer itself, reported to every client with cmd 37.
bool sim_engine_set(sim_engine *e, const std::vector<std::pair<uint16_t, uint16_t>> &pairs, uint32_t now);
bool sim_engine_scene_call(sim_engine *e, int n, uint32_t now, int from_peer);
bool sim_engine_scene_save(sim_engine *e, int n);
void sim_engine_lock(sim_engine *e, bool locked, uint32_t now);
void sim_engine_factory_reset(sim_engine *e, uint32_t now);
// A control-surface event: cmd 96 with one (control, value) pair to every client.
void sim_engine_panel(sim_engine *e, uint16_t control, uint16_t value, uint32_t now);
// Sends a media status (and the position, and the playing item) to every client now.
void sim_engine_media_changed(sim_engine *e);

// Frees the media player: no client holds it (after a restart nobody does).
void sim_engine_media_release(sim_engine *e, uint32_t now);

// Peers that receive reports at this moment.
std::vector<int> sim_engine_listeners(const sim_engine *e, uint32_t now);

// A line to the log, if the engine has one (for the engine's parts: settings, reports).
void sim_engine_log(sim_engine *e, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// CRC of a stored scene's words 0 to 2605 as the transfer carries it in word 2606.
uint16_t sim_scene_checksum(const uint16_t *words);
