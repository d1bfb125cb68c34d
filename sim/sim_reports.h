#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "link/frame.h"

// Frames out of the engine. Answers and acknowledgements go to one client once. Reports (cmd 37 of
// changes made on the mixer, cmd 96 of control-surface events) wait per client for their echo and
// are sent again until it comes or the tries run out.

struct sim_engine;
struct sim_peer;

constexpr size_t SIM_PENDING_MAX = 256; // reports per client waiting for their echo

struct sim_report {
    uint16_t len;
    uint8_t bytes[FRAME_BUF_SIZE];
    uint32_t due;
    int sent;
};

// A frame to one client, sent once (nothing while the mixer restarts).
void sim_send(sim_engine *e, int peer, uint8_t cmd, const uint8_t *payload, size_t len);
void sim_send(sim_engine *e, int peer, uint8_t cmd, const std::vector<uint8_t> &payload);
void sim_send_text(sim_engine *e, int peer, uint8_t cmd, const std::string &text);
// Pair lists, as many frames as they need.
void sim_send_pairs(sim_engine *e, int peer, uint8_t cmd,
                    const std::vector<std::pair<uint16_t, uint16_t>> &pairs);
// A complete frame as it is, to one client.
void sim_send_frame(sim_engine *e, int peer, const uint8_t *frame, size_t n);

// A frame the clients must echo (cmd 37, cmd 96); resent until it comes back.
void sim_report_to(sim_engine *e, uint8_t cmd, const std::vector<uint8_t> &payload,
                   const std::vector<int> &ids, uint32_t now);
void sim_report_pairs_to(sim_engine *e, const std::vector<std::pair<uint16_t, uint16_t>> &pairs,
                         const std::vector<int> &ids, uint32_t now);
// ...to every client that receives reports now.
void sim_report_pairs(sim_engine *e, const std::vector<std::pair<uint16_t, uint16_t>> &pairs, uint32_t now);

// A cmd 37 or cmd 96 frame from a client: the echo of one of its pending reports, or ignored.
void sim_report_echoed(sim_engine *e, sim_peer &peer, const uint8_t *frame, size_t n);
// Sends the reports whose echo is overdue again, and gives up those out of tries.
void sim_reports_resend(sim_engine *e, uint32_t now);

size_t sim_engine_pending_reports(const sim_engine *e);
