/*
 * Builds outgoing frames and appends them to the engine's out queue; no socket is touched here.
 * Plain sends are queued once and forgotten. A report is also stored in the pending list of each
 * client it goes to, where a matching echo removes it, a newer report may replace it, and the
 * resend pass queues it again or gives it up. The counters in stats record each of these outcomes.
 */
#include "sim_reports.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "sim_engine.h"

namespace {

constexpr size_t MAX_PAIRS_OUT = FRAME_MAX_PAIRS;

// The pairs from `at` on that fit one frame, as its payload.
std::vector<uint8_t> pair_payload(const std::vector<std::pair<uint16_t, uint16_t>> &pairs, size_t at) {
    // at must not exceed the number of pairs, or the subtraction wraps. The calling loops run
    // while at is below the size, so each payload has at least one pair.
    size_t count = std::min(pairs.size() - at, MAX_PAIRS_OUT);
    std::vector<uint8_t> payload(4 * count);
    for (size_t i = 0; i < count; i++) {
        be16_put(&payload[4 * i], pairs[at + i].first);
        be16_put(&payload[4 * i + 2], pairs[at + i].second);
    }
    return payload;
}

// Ids of a pair-list frame, for telling whether a newer report makes an older one pointless.
bool covers(const sim_report &newer, const sim_report &older) {
    // Byte 2 is the command. Other reports do not replace one another, even when they carry the
    // same bytes.
    if (newer.bytes[2] != CMD_PARAM_REPORT || older.bytes[2] != CMD_PARAM_REPORT) return false;
    // Pairs start at byte 3 and the last two bytes are not part of them: a 13-byte frame has pairs
    // at 3 and 7. Just the ids are compared. A report of ids 1 and 2 covers an older one of id 2,
    // but not the reverse, since the change to id 1 would be lost.
    for (size_t i = 3; i + 4 <= size_t(older.len) - 2; i += 4) {
        bool found = false;
        for (size_t k = 3; !found && k + 4 <= size_t(newer.len) - 2; k += 4)
            found = newer.bytes[k] == older.bytes[i] && newer.bytes[k + 1] == older.bytes[i + 1];
        if (!found) return false;
    }
    return true;
}

// A report waiting for its echo. A newer value of the same words replaces it, and a client that
// echoes nothing cannot make the queue grow without bound.
void queue_report(sim_engine *e, sim_peer &peer, const sim_report &r) {
    for (auto it = peer.pending.begin(); it != peer.pending.end();) {
        if (covers(r, *it)) {
            it = peer.pending.erase(it);
            e->stats.superseded++;
        } else {
            ++it;
        }
    }
    // When the list is full the oldest report makes room, and is counted as expired like one that
    // ran out of tries.
    if (peer.pending.size() >= SIM_PENDING_MAX) {
        peer.pending.pop_front();
        e->stats.expired++;
    }
    peer.pending.push_back(r);
}

} // namespace

void sim_send(sim_engine *e, int peer, uint8_t cmd, const uint8_t *payload, size_t len) {
    if (e->restarting) return;
    sim_packet pkt;
    pkt.peer = peer;
    size_t n = frame_build(pkt.bytes, sizeof pkt.bytes, cmd, payload, len);
    if (n == 0) return;
    pkt.len = uint16_t(n);
    e->out.push_back(pkt);
    e->stats.frames_out++;
}

void sim_send(sim_engine *e, int peer, uint8_t cmd, const std::vector<uint8_t> &payload) {
    sim_send(e, peer, cmd, payload.data(), payload.size());
}

void sim_send_text(sim_engine *e, int peer, uint8_t cmd, const std::string &text) {
    sim_send(e, peer, cmd, reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

void sim_send_pairs(sim_engine *e, int peer, uint8_t cmd,
                    const std::vector<std::pair<uint16_t, uint16_t>> &pairs) {
    for (size_t at = 0; at < pairs.size(); at += MAX_PAIRS_OUT)
        sim_send(e, peer, cmd, pair_payload(pairs, at));
}

// Copies the frame without building or checking it, so n must fit the packet's buffer. Unlike
// sim_send it does not look at restarting; sim_report_to does that itself.
void sim_send_frame(sim_engine *e, int peer, const uint8_t *frame, size_t n) {
    sim_packet pkt;
    pkt.peer = peer;
    pkt.len = uint16_t(n);
    memcpy(pkt.bytes, frame, n);
    e->out.push_back(pkt);
    e->stats.frames_out++;
}

void sim_report_to(sim_engine *e, uint8_t cmd, const std::vector<uint8_t> &payload,
                   const std::vector<int> &ids, uint32_t now) {
    if (e->restarting || ids.empty()) return;
    sim_report r;
    size_t n = frame_build(r.bytes, sizeof r.bytes, cmd, payload.data(), payload.size());
    if (n == 0) return;
    r.len = uint16_t(n);
    r.due = now + e->cfg.report_retry_ms;
    // The first transmission counts as a try: with report_tries at 3, a silent client gets the
    // frame once from here and twice from the resend pass.
    r.sent = 1;
    for (int id : ids) {
        sim_send_frame(e, id, r.bytes, r.len);
        e->stats.reports++;
        queue_report(e, e->peers[id], r);
    }
}

void sim_report_pairs_to(sim_engine *e, const std::vector<std::pair<uint16_t, uint16_t>> &pairs,
                         const std::vector<int> &ids, uint32_t now) {
    for (size_t at = 0; at < pairs.size(); at += MAX_PAIRS_OUT)
        sim_report_to(e, CMD_PARAM_REPORT, pair_payload(pairs, at), ids, now);
}

void sim_report_pairs(sim_engine *e, const std::vector<std::pair<uint16_t, uint16_t>> &pairs, uint32_t now) {
    sim_report_pairs_to(e, pairs, sim_engine_listeners(e, now), now);
}

// The echo must match a pending frame byte for byte, so a late echo of a value that has since been
// replaced removes nothing and counts as ignored.
void sim_report_echoed(sim_engine *e, sim_peer &peer, const uint8_t *frame, size_t n) {
    for (auto it = peer.pending.begin(); it != peer.pending.end(); ++it) {
        if (it->len == n && memcmp(it->bytes, frame, n) == 0) {
            peer.pending.erase(it);
            e->stats.echoes++;
            return;
        }
    }
    e->stats.ignored++;
}

void sim_reports_resend(sim_engine *e, uint32_t now) {
    for (auto &[id, p] : e->peers) {
        for (auto it = p.pending.begin(); it != p.pending.end();) {
            // The signed difference keeps the order right when the 32-bit tick wraps: with due at
            // 5 and now at 0xFFFFFFFE it is -7, so the report still waits.
            if (int32_t(now - it->due) < 0) {
                ++it;
                continue;
            }
            if (it->sent >= e->cfg.report_tries) {
                e->stats.expired++;
                it = p.pending.erase(it);
                continue;
            }
            sim_send_frame(e, id, it->bytes, it->len);
            e->stats.resent++;
            it->sent++;
            // Counted from now and not from the old due time, so a late pass does not cause a
            // burst of catch-up resends.
            it->due = now + e->cfg.report_retry_ms;
            ++it;
        }
    }
}

size_t sim_engine_pending_reports(const sim_engine *e) {
    size_t n = 0;
    for (const auto &[id, p] : e->peers)
        n += p.pending.size();
    return n;
}
