/*
 * Client frames come in through sim_engine_receive, which stamps the sender and passes the frame
 * to handle; there the command byte picks a branch that changes the store, the staged transfers or
 * the media player and queues the answer. A frame that fits no branch or has the wrong shape is
 * counted as ignored and gets no answer here. Code that changes the store sets dirty, and reports
 * to other clients go out only after the words are in place. sim_engine_tick does what depends on
 * time: playback, the end of a restart, freeing an abandoned player, media status and resends.
 * Callers pass in the clock, and time spans are taken as unsigned 32-bit differences.
 */
#include "sim_engine.h"

#include <cmath>
#include <cstdarg>
#include <numbers>
#include <cstdio>
#include <cstring>

#include "platform/byte_order.h"
#include "sim_settings.h"

namespace {

// Compared with the whole frame in handle, length included. A client that has sent only this does
// not count as a listener.
constexpr uint8_t PROBE[] = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};
// A frame spends 3 bytes before its payload and 2 after it, and a word transfer starts its payload
// with 4 more: scene, count and a 16-bit start. What remains is divided by two bytes per word.
constexpr size_t XFER_MAX_WORDS = (FRAME_BUF_SIZE - 5 - 4) / 2;

// The unsigned difference stays right when the clock wraps: last_rx 0xFFFFFF00 and now 0x00000100
// give 512 ms. A stream peer has no timeout and counts until it is removed, but it too must have
// subscribed first.
bool alive(const sim_engine *e, const sim_peer &p, uint32_t now) {
    return p.subscribed && (p.stream || now - p.last_rx < e->cfg.peer_timeout_ms);
}

// Whether a scene call replaces the word: meters, command registers and other system words (0-63),
// the scene number itself, the media owner and lock words, and the last word stay as they are.
bool scene_word(size_t id) {
    // In a transferred scene the last word carries the checksum, so copying it would put a
    // checksum into the live image.
    if (id < 64 || id == PARAM_SCENE_CURRENT || id == PARAM_LAST) return false;
    return id < SIM_MEDIA_OWNER_FIRST || id > SIM_MEDIA_OWNER_LAST;
}

// With live meters off the fixed level is returned before the switch state is looked at, so strips
// that are off show it too.
int8_t meter_db(const sim_engine *e, int channel, bool on, uint32_t now) {
    if (!e->meters_live) return e->meter_fixed_db;
    if (!on) return -60;
    double t = now / 1000.0;
    // The channel number shifts both period and phase, so that neighbouring meters do not move
    // together. Channel 0 swings with periods of 1.7 s and 0.31 s.
    double slow = std::sin(2 * std::numbers::pi * t / (1.7 + 0.137 * channel) + channel);
    double fast = std::sin(2 * std::numbers::pi * t / (0.31 + 0.023 * channel) + 2.0 * channel);
    double db = -18.0 + 12.0 * slow + 5.0 * fast;
    // The two waves add up to between -35 and -1 dB, so the limits matter only if the constants
    // above change; they keep the result well inside int8_t.
    return int8_t(std::lround(std::fmax(-60.0, std::fmin(18.0, db))));
}

// A nonzero word means the strip is on, whatever the name strip_mute_word suggests.
bool strip_on(const sim_engine *e, const strip_ref &strip) {
    return e->store.image[strip_mute_word(strip.group, strip.index)] != 0;
}

// Meter words hold two signed dB bytes; a strip that is switched off reads silence, and the bytes
// of no strip move freely.
uint16_t meter_value(const sim_engine *e, uint16_t id, uint32_t now) {
    uint8_t b[2];
    for (int half = 0; half < 2; half++) {
        // Two channels per word, counted from 0: word 2 holds channels 0 and 1, word 47 holds 90
        // and 91.
        int ch = (id - SIM_METER_FIRST) * 2 + half;
        strip_ref strip{};
        // The order matters: the strip is looked up only when meter_strip has found one for this
        // byte.
        const bool on = !meter_strip(id, half, &strip) || strip_on(e, strip);
        b[half] = uint8_t(meter_db(e, ch, on, now));
    }
    // The first channel sits in the low byte. A fixed level of -20 dB is 0xEC in each half, so the
    // word reads 0xECEC.
    return uint16_t(b[0] | b[1] << 8);
}

// Clearing the flags is enough, because staging copies the stored scene over the old contents
// before they are used again.
void clear_xfer(sim_engine *e) {
    for (sim_xfer &x : e->xfer) {
        x.active = false;
        x.rejected = false;
    }
}

// Returns the working copy for a scene, numbered from 1 and already checked by the caller. It
// starts as a copy of the stored scene, so a transfer that sends only some words or names keeps
// the rest. After a refused transfer the next write starts from the stored scene again and drops
// the damaged words. There is one copy per scene, not per client.
sim_xfer *staging(sim_engine *e, int slot) {
    sim_xfer &x = e->xfer[slot - 1];
    if (!x.active || x.rejected) {
        x.scene = e->store.scenes[slot - 1];
        x.active = true;
        x.rejected = false;
    }
    return &x;
}

// Scenes count from 1 on the wire and from 0 in the arrays, so indexing with n - 1 relies on this
// check.
bool valid_scene(int n) {
    return n >= 1 && n <= SIM_SCENE_COUNT;
}

// A name that fills its whole field has no terminating zero, hence the bounded length.
std::string name_of(const char *name) {
    return std::string(name, strnlen(name, SIM_NAME_SIZE));
}

// The head is taken by value because the name is appended to it. Direct name reads end with a zero
// byte, transfer reads do not.
void reply_name(sim_engine *e, int peer, uint8_t cmd, std::vector<uint8_t> head, const char *name, bool nul) {
    std::string s = name_of(name);
    head.insert(head.end(), s.begin(), s.end());
    if (nul) head.push_back(0);
    sim_send(e, peer, cmd, head);
}

// Bit 15 is only the held flag, so it is tested by itself and masked out of the comparison. Client
// 5 has own[0] = 5 and matches a held word of 0x8005.
bool owner_is(const sim_engine *e, const uint16_t own[4]) {
    const uint16_t *w = e->store.image + SIM_OWNER_WORDS;
    return (w[0] & SIM_OWNER_HELD) && (w[0] & 0x7FFF) == (own[0] & 0x7FFF) && w[1] == own[1] &&
           w[2] == own[2] && w[3] == own[3];
}

// A claim (2278) by a client: the player is taken when free or already this client's, and released
// only by its holder. Returns the words that changed.
std::vector<std::pair<uint16_t, uint16_t>> claim_media(sim_engine *e, int peer_id, uint16_t value) {
    sim_peer &peer = e->peers[peer_id];
    uint16_t *w = e->store.image + SIM_OWNER_WORDS;
    bool held = w[0] & SIM_OWNER_HELD;
    std::vector<std::pair<uint16_t, uint16_t>> changed;
    if (held && !owner_is(e, peer.own)) return changed; // someone else's: the claim changes nothing
    // Stays all zero for a release, which also clears the held bit.
    uint16_t next[4] = {0, 0, 0, 0};
    if (value != 0) {
        next[0] = uint16_t(SIM_OWNER_HELD | (peer.own[0] & 0x7FFF));
        for (int i = 1; i < 4; i++)
            next[i] = peer.own[i];
    }
    for (int i = 0; i < 4; i++) {
        // Compared before it is overwritten, so a holder that repeats its claim changes nothing
        // and causes neither a report nor a save.
        if (w[i] != next[i]) changed.emplace_back(uint16_t(SIM_OWNER_WORDS + i), next[i]);
        w[i] = next[i];
    }
    // Any nonzero value is a claim but is kept as 1: writing 7 stores 1, and 1 is what the writer
    // reads back.
    uint16_t claim = value != 0 ? 1 : 0;
    if (e->store.image[SIM_OWNER_CLAIM] != claim) changed.emplace_back(SIM_OWNER_CLAIM, claim);
    e->store.image[SIM_OWNER_CLAIM] = claim;
    // The words keep only 15 bits of the client id; sim_engine_tick needs the full id to find out
    // whether the holder is still there.
    e->media_owner = value != 0 ? peer_id : SIM_BROADCAST;
    if (!changed.empty()) e->dirty = true;
    return changed;
}

// Each pair is answered with the value the mixer now holds, which can differ from the one written.
// Ids past the last word are left out of the answer, and if no pair remains the frame goes
// unanswered. The caller has checked that n is a multiple of 4.
void handle_write(sim_engine *e, int peer, const uint8_t *p, size_t n, uint32_t now) {
    std::vector<std::pair<uint16_t, uint16_t>> ack, changed;
    bool reset = false;
    for (size_t i = 0; i + 4 <= n; i += 4) {
        uint16_t id = be16_get(p + i), value = be16_get(p + i + 2);
        if (id > PARAM_LAST) continue;
        e->stats.writes++;
        uint16_t stored;
        if (id >= SIM_METER_FIRST && id <= SIM_METER_LAST) {
            stored = meter_value(e, id, now); // measured, not set
        } else if (id == PARAM_FACTORY_RESET) {
            stored = value; // a command register: taken, never kept
            // Only noted here and carried out after the loop, so that the remaining pairs and
            // their answer are finished before the store is replaced.
            if (value == FACTORY_RESET_CONFIRM_WORD) reset = true;
        } else if (id == PARAM_SCENE_CURRENT || id == PARAM_PANEL_LOCK ||
                   (id >= SIM_OWNER_WORDS && id < SIM_OWNER_CLAIM)) {
            // Only a scene call, a password or a claim changes these; 2274-2277 name the reader.
            bool mine = id >= SIM_OWN_WORDS && id < SIM_OWNER_CLAIM;
            // A write to 2275, for example, is answered with the writer's own[1] and changes
            // nothing.
            stored = mine ? e->peers[peer].own[id - SIM_OWN_WORDS] : e->store.image[id];
        } else if (id == SIM_OWNER_CLAIM) {
            for (auto &c : claim_media(e, peer, value))
                changed.push_back(c);
            // Read back after the claim, so a client that tried to release someone else's player
            // sees the word as it still stands.
            stored = e->store.image[id];
        } else {
            // Writing the value a word already has is acknowledged but not reported to the others.
            if (e->store.image[id] != value) {
                e->store.image[id] = value;
                changed.emplace_back(id, value);
                e->dirty = true;
            }
            stored = value;
        }
        ack.emplace_back(id, stored);
    }
    if (ack.empty()) {
        e->stats.ignored++;
        return;
    }
    sim_send_pairs(e, peer, CMD_PARAM_WRITE, ack);
    if (!changed.empty()) {
        // The other clients hear of it as a change made on the mixer.
        std::vector<int> others;
        for (int id : sim_engine_listeners(e, now))
            if (id != peer) others.push_back(id);
        sim_report_pairs_to(e, changed, others, now);
    }
    if (reset) {
        // The result goes out first: with a restart the mixer then falls silent.
        sim_settings_result(e, peer, "RESET", true);
        sim_engine_factory_reset(e, now);
    }
}

// The answer keeps the order and the repeats of the request. Unlike a write, a read of an id past
// the last word is not dropped but answered with 0.
void handle_read(sim_engine *e, int peer, const uint8_t *p, size_t n, uint32_t now) {
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    pairs.reserve(n / 2);
    const uint16_t *own = e->peers[peer].own;
    for (size_t i = 0; i + 2 <= n; i += 2) {
        uint16_t id = be16_get(p + i);
        // The stored image cannot answer these four words, because they differ for each reader;
        // sim_engine_word does not know who is asking.
        bool mine = id >= SIM_OWN_WORDS && id < SIM_OWN_WORDS + 4;
        pairs.emplace_back(id, mine ? own[id - SIM_OWN_WORDS] : sim_engine_word(e, id, now));
    }
    e->stats.reads += pairs.size();
    sim_send_pairs(e, peer, CMD_PARAM_READ, pairs);
}

// Lamp words 157 to 257 are kept outside the store, so they do not mark it dirty. Pairs outside
// that range are skipped, yet the whole frame is still echoed.
void handle_lamps(sim_engine *e, int peer, const uint8_t *frame, size_t n) {
    const uint8_t *p = frame + 3;
    size_t plen = n - 5;
    for (size_t i = 0; i + 4 <= plen; i += 4) {
        uint16_t id = be16_get(p + i);
        if (id >= SIM_LAMP_BASE && id < SIM_LAMP_BASE + SIM_LAMP_WORDS)
            e->lamps[id - SIM_LAMP_BASE] = be16_get(p + i + 2);
    }
    // The acknowledgement is the frame itself.
    sim_send_frame(e, peer, frame, n);
}

// Transfers work on stored scenes, not on the live image. Reads come from the stored scene, writes
// collect in the staged copy, and only a finish with a matching checksum moves that copy into the
// store. Leaving the switch by break means a malformed request: it is counted and not answered.
void handle_xfer(sim_engine *e, int peer, uint8_t cmd, const uint8_t *p, size_t n) {
    if (n < 1 || !valid_scene(p[0])) {
        e->stats.ignored++;
        return;
    }
    int slot = p[0];
    sim_scene &stored = e->store.scenes[slot - 1];
    switch (cmd) {
    case CMD_XFER_READ: {
        if (n != 4 || p[1] > XFER_MAX_WORDS) break;
        size_t count = p[1];
        uint16_t start = be16_get(p + 2);
        std::vector<uint8_t> out(p, p + 4);
        out.resize(4 + 2 * count);
        for (size_t i = 0; i < count; i++) {
            // Computed in size_t so that it cannot wrap: start 65535 plus 1 is 65536 and reads as
            // 0, where 16 bits would come back to word 0.
            size_t id = size_t(start) + i;
            be16_put(&out[4 + 2 * i], id < PARAM_COUNT ? stored.words[id] : 0);
        }
        sim_send(e, peer, cmd, out);
        return;
    }
    case CMD_XFER_WRITE: {
        // The first test makes sure that the count byte exists before it is read. A count of 2
        // needs exactly 8 bytes; a frame of another length is dropped before anything is staged.
        if (n < 4 || n != 4 + 2 * size_t(p[1])) break;
        sim_xfer *x = staging(e, slot);
        uint16_t start = be16_get(p + 2);
        for (size_t i = 0; i < p[1]; i++) {
            size_t id = size_t(start) + i;
            // Words past the end are skipped, but the acknowledgement repeats the header as it was
            // sent.
            if (id < PARAM_COUNT) x->scene.words[id] = be16_get(p + 4 + 2 * i);
        }
        sim_send(e, peer, cmd, std::vector<uint8_t>(p, p + 4));
        return;
    }
    case CMD_XFER_FINISH: {
        if (n != 1) break;
        sim_xfer &x = e->xfer[slot - 1];
        // The flag holds until the next word or name write, so repeating the finish does not get
        // an answer either.
        if (x.rejected) return; // stays unanswered: the interface reports the failure
        if (x.active) {
            // The checksum covers the words only, not the names. Since the copy began as the
            // stored scene, a transfer that changes words must also bring a matching last word.
            if (sim_scene_checksum(x.scene.words) != x.scene.words[PARAM_LAST]) {
                x.rejected = true;
                sim_engine_log(e, "stored scene %d: transfer refused, the words do not match their checksum",
                               slot);
                return;
            }
            stored = x.scene;
            x.active = false;
            e->dirty = true;
            sim_engine_log(e, "stored scene %d written", slot);
        }
        // Also reached with nothing staged, so a finish sent again after a successful one is still
        // acknowledged.
        sim_send(e, peer, cmd, p, 1);
        return;
    }
    case CMD_XFER_NAME_READ:
        if (n != 2 || p[1] >= SIM_STRIP_NAME_COUNT) break;
        reply_name(e, peer, cmd, {p[0], p[1]}, stored.strip_names[p[1]], false);
        return;
    case CMD_XFER_NAME_WRITE:
        if (n < 2 || p[1] >= SIM_STRIP_NAME_COUNT) break;
        // Goes into the staged copy and is not visible to reads until the finish;
        // CMD_STRIP_NAME_SET changes the live name at once.
        sim_name_set(staging(e, slot)->scene.strip_names[p[1]], p + 2, n - 2);
        sim_send(e, peer, cmd, p, 2);
        return;
    case CMD_XFER_SCENE_NAME_READ:
        if (n != 1) break;
        reply_name(e, peer, cmd, {p[0]}, stored.name, false);
        return;
    case CMD_XFER_SCENE_NAME_WRITE:
        sim_name_set(staging(e, slot)->scene.name, p + 1, n - 1);
        sim_send(e, peer, cmd, p, 1);
        return;
    default:
        break;
    }
    e->stats.ignored++;
}

void send_media_stream(sim_engine *e, int peer, const std::vector<uint8_t> &stream) {
    std::vector<std::vector<uint8_t>> chunks;
    sim_media_chunks(stream, &chunks);
    for (const auto &c : chunks)
        sim_send(e, peer, CMD_MEDIA_STATUS, c);
}

void send_media_status(sim_engine *e, int peer) {
    uint8_t p[MEDIA_STATUS_PAYLOAD];
    sim_media_status(&e->media, p);
    sim_send(e, peer, CMD_MEDIA_STATUS, p, sizeof p);
    // The position frame follows only while the source is the disk, the disk is present and an
    // item is selected; a negative song means none.
    if (e->media.source == MEDIA_SRC_UDISK && e->media.song >= 0 && e->media.disk_present) {
        sim_media_position(&e->media, p);
        sim_send(e, peer, CMD_MEDIA_STATUS, p, sizeof p);
    }
}

void handle(sim_engine *e, int peer_id, sim_peer &peer, const uint8_t *frame, size_t n, uint32_t now) {
    uint8_t cmd = frame[2];
    const uint8_t *p = frame + 3;
    // sim_engine_receive refuses frames shorter than 5 bytes, so this cannot underflow.
    size_t plen = n - 5;
    bool probe = n == sizeof PROBE && memcmp(frame, PROBE, n) == 0;
    // Done before the switch, so even a command that ends up ignored makes the sender a listener.
    // Identity requests and probes do not.
    if (cmd != CMD_IDENTITY && !probe) peer.subscribed = true;

    switch (cmd) {
    case CMD_IDENTITY: {
        std::vector<uint8_t> id = {0, uint8_t(e->cfg.device_code >> 8), uint8_t(e->cfg.device_code),
                                   e->cfg.device_model, 0};
        std::string name = e->store.devname;
        id.insert(id.end(), name.begin(), name.end());
        id.push_back(0);
        sim_send(e, peer_id, cmd, id);
        return;
    }
    case CMD_SCENE_CALL:
        if (plen == 1 && valid_scene(p[0])) {
            // No answer is sent here: the call acknowledges to the given peer itself, ahead of its
            // report to the clients.
            sim_engine_scene_call(e, p[0], now, peer_id);
            return;
        }
        break;
    case CMD_SCENE_SAVE:
        if (plen == 1 && valid_scene(p[0])) {
            sim_engine_scene_save(e, p[0]);
            sim_send(e, peer_id, cmd, p, 1);
            return;
        }
        break;
    case CMD_PARAM_WRITE:
        // Only whole pairs are taken. A payload of 6 bytes is ignored altogether rather than
        // having its first pair written.
        if (plen > 0 && plen % 4 == 0) {
            handle_write(e, peer_id, p, plen, now);
            return;
        }
        break;
    case CMD_PARAM_READ:
        if (plen > 0 && plen % 2 == 0) {
            handle_read(e, peer_id, p, plen, now);
            return;
        }
        break;
    case CMD_SCENE_NAME_READ:
        if (plen == 1 && valid_scene(p[0])) {
            reply_name(e, peer_id, cmd, {p[0]}, e->store.scenes[p[0] - 1].name, true);
            return;
        }
        break;
    case CMD_SCENE_NAME_SET:
        if (plen >= 1 && valid_scene(p[0])) {
            sim_name_set(e->store.scenes[p[0] - 1].name, p + 1, plen - 1);
            e->dirty = true;
            sim_send(e, peer_id, cmd, p, 1);
            return;
        }
        break;
    case CMD_STRIP_NAME_READ:
        if (plen == 1 && p[0] < SIM_STRIP_NAME_COUNT) {
            reply_name(e, peer_id, cmd, {p[0]}, e->store.strip_names[p[0]], true);
            return;
        }
        break;
    case CMD_STRIP_NAME_SET:
        if (plen >= 1 && p[0] < SIM_STRIP_NAME_COUNT) {
            sim_name_set(e->store.strip_names[p[0]], p + 1, plen - 1);
            e->dirty = true;
            sim_send(e, peer_id, cmd, p, 1);
            return;
        }
        break;
    // The mixer itself sends these two commands; coming from a client they are the echo of a
    // report.
    case CMD_PARAM_REPORT:
    case CMD_PANEL:
        sim_report_echoed(e, peer, frame, n);
        return;
    case CMD_WIFI_SCAN:
        if (plen == 0) {
            sim_settings_wifi_scan(e, peer_id);
            return;
        }
        break;
    case CMD_SETTINGS:
        sim_settings_read(e, peer_id, p, plen);
        return;
    case CMD_COMMAND:
        sim_settings_command(e, peer_id, p, plen, now);
        return;
    case CMD_XFER_READ:
    case CMD_XFER_WRITE:
    case CMD_XFER_FINISH:
    case CMD_XFER_NAME_READ:
    case CMD_XFER_NAME_WRITE:
    case CMD_XFER_SCENE_NAME_READ:
    case CMD_XFER_SCENE_NAME_WRITE:
        handle_xfer(e, peer_id, cmd, p, plen);
        return;
    case CMD_LAMPS:
        if (plen > 0 && plen % 4 == 0) {
            handle_lamps(e, peer_id, frame, n);
            return;
        }
        break;
    case CMD_MEDIA_COMMAND: {
        std::vector<uint8_t> stream;
        if (!sim_media_command(&e->media, &peer.media, p, plen, &stream)) break;
        if (!stream.empty()) send_media_stream(e, peer_id, stream);
        return;
    }
    default:
        break;
    }
    e->stats.ignored++;
}

} // namespace

// The text is formatted only when a log is set, and is cut at 511 characters.
void sim_engine_log(sim_engine *e, const char *fmt, ...) {
    if (!e->log) return;
    char line[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(line, sizeof line, fmt, ap);
    va_end(ap);
    e->log(line);
}

// Bytes are fed low first on any host, 0x1234 as 0x34 then 0x12, although words travel high byte
// first in the frames. The last word is left out because it carries the result.
uint16_t sim_scene_checksum(const uint16_t *words) {
    uint8_t bytes[2 * PARAM_LAST];
    for (size_t i = 0; i < PARAM_LAST; i++) {
        bytes[2 * i] = uint8_t(words[i]);
        bytes[2 * i + 1] = uint8_t(words[i] >> 8);
    }
    return frame_crc16(bytes, sizeof bytes);
}

std::unique_ptr<sim_engine> sim_engine_create(const sim_config &cfg, uint32_t now) {
    auto e = std::make_unique<sim_engine>();
    e->cfg = cfg;
    sim_store_defaults(&e->store, cfg.default_name.c_str(), cfg.default_password.c_str());
    memset(e->lamps, 0, sizeof e->lamps);
    e->wifi = {"KT-Studio", "Office-5G", "Guest", "咖啡馆"};
    // Starting both clocks at now keeps the first tick from counting the time before the engine
    // existed and puts the first periodic status one full period later.
    e->last_tick = now;
    e->last_status = now;
    return e;
}

// These four words identify the client in ownership checks. Bit 15 of the first is kept clear for
// the held flag, and the address is split high half first: 0x12345678 becomes 0x1234 and 0x5678.
// The peer gets no reports until a frame subscribes it.
void sim_engine_peer_add(sim_engine *e, int peer, bool stream, uint32_t now, uint32_t address,
                         uint16_t port) {
    sim_peer &p = e->peers[peer];
    p.stream = stream;
    p.last_rx = now;
    p.own[0] = uint16_t(peer & 0x7FFF);
    p.own[1] = uint16_t(address >> 16);
    p.own[2] = uint16_t(address);
    p.own[3] = port;
}

// A player held by this peer is not freed here; the next working tick misses the holder and
// releases it, which also informs the others.
void sim_engine_peer_remove(sim_engine *e, int peer) {
    e->peers.erase(peer);
}

void sim_engine_media_release(sim_engine *e, uint32_t now) {
    std::vector<std::pair<uint16_t, uint16_t>> changed;
    for (uint16_t id = SIM_OWNER_WORDS; id < SIM_OWNER_WORDS + 4; id++)
        if (e->store.image[id] != 0) changed.emplace_back(id, 0);
    if (e->store.image[SIM_OWNER_CLAIM] != 0) changed.emplace_back(SIM_OWNER_CLAIM, 0);
    // Reset before the early return, so the id is cleared even when the words are already zero.
    e->media_owner = SIM_BROADCAST;
    if (changed.empty()) return;
    for (auto [id, v] : changed)
        e->store.image[id] = v;
    e->dirty = true;
    sim_engine_log(e, "media player released");
    sim_report_pairs(e, changed, now);
}

// A peer that timed out stays in the map and is listed again as soon as it sends something.
std::vector<int> sim_engine_listeners(const sim_engine *e, uint32_t now) {
    std::vector<int> ids;
    for (const auto &[id, p] : e->peers)
        if (alive(e, p, now)) ids.push_back(id);
    return ids;
}

void sim_engine_receive(sim_engine *e, int peer, const uint8_t *frame, size_t n, uint32_t now) {
    // During a restart frames are dropped without refreshing last_rx, so the silence counts
    // towards a datagram client's timeout.
    if (e->restarting || n < 5 || n > FRAME_BUF_SIZE) return;
    // An unknown id gets a new entry. The reference stays valid while the frame is handled, as
    // std::map does not move its entries.
    sim_peer &p = e->peers[peer];
    p.last_rx = now;
    e->stats.frames_in++;
    handle(e, peer, p, frame, n, now);
}

uint16_t sim_engine_word(const sim_engine *e, uint16_t id, uint32_t now) {
    if (id > PARAM_LAST) return 0;
    if (id >= SIM_METER_FIRST && id <= SIM_METER_LAST) return meter_value(e, id, now);
    return e->store.image[id];
}

void sim_engine_tick(sim_engine *e, uint32_t now) {
    uint32_t dt = now - e->last_tick;
    e->last_tick = now;
    // At most one second is played per tick, so a long pause between ticks does not make playback
    // jump.
    sim_media_advance(&e->media, dt > 1000 ? 1000 : dt);

    if (e->restarting) {
        // The signed difference works across a clock wrap: with the end at 0x100 and now at
        // 0xFFFFFF00 it is -512, so the wait goes on. Until it ends, status, player release and
        // resends are held back.
        if (int32_t(now - e->restart_end) < 0) return;
        e->restarting = false;
        sim_engine_log(e, "restarted");
        // sim_engine_factory_reset leaves out these reports when it starts a restart; they are
        // made up for here.
        sim_report_pairs(e,
                         {{PARAM_SCENE_CURRENT, e->store.image[PARAM_SCENE_CURRENT]},
                          {PARAM_PANEL_LOCK, e->store.image[PARAM_PANEL_LOCK]}},
                         now);
    }

    // A holder that went away leaves the player free for the others.
    if (e->media_owner != SIM_BROADCAST) {
        auto it = e->peers.find(e->media_owner);
        if (it == e->peers.end() || !alive(e, it->second, now)) sim_engine_media_release(e, now);
    }

    // A change sends the status at once and also restarts the period. The playing packet is built
    // once and shared by the listeners, and the flags are cleared even if nobody listens.
    if (e->media.status_due || e->media.playing_changed || now - e->last_status >= e->cfg.status_period_ms) {
        std::vector<uint8_t> playing;
        if (e->media.playing_changed) sim_media_playing_packet(&e->media, &playing);
        for (int id : sim_engine_listeners(e, now)) {
            send_media_status(e, id);
            if (!playing.empty()) send_media_stream(e, id, playing);
        }
        e->media.status_due = false;
        e->media.playing_changed = false;
        e->media.disk_changed = false;
        e->last_status = now;
    }

    sim_reports_resend(e, now);
}

// The whole list is checked before anything is stored, so one bad id leaves the image untouched.
// Unlike a client's write, pairs that change nothing are reported too.
bool sim_engine_set(sim_engine *e, const std::vector<std::pair<uint16_t, uint16_t>> &pairs, uint32_t now) {
    for (const auto &[id, value] : pairs)
        if (id > PARAM_LAST || (id >= SIM_METER_FIRST && id <= SIM_METER_LAST)) return false;
    for (const auto &[id, value] : pairs)
        e->store.image[id] = value;
    e->dirty = true;
    sim_report_pairs(e, pairs, now);
    return true;
}

bool sim_engine_scene_call(sim_engine *e, int n, uint32_t now, int from_peer) {
    if (!valid_scene(n)) return false;
    const sim_scene &scene = e->store.scenes[n - 1];
    for (size_t id = 0; id < PARAM_COUNT; id++)
        if (scene_word(id)) e->store.image[id] = scene.words[id];
    memcpy(e->store.strip_names, scene.strip_names, sizeof e->store.strip_names);
    e->store.image[PARAM_SCENE_CURRENT] = uint16_t(n);
    e->dirty = true;
    sim_engine_log(e, "scene %d called", n);
    if (from_peer != SIM_BROADCAST) {
        uint8_t b = uint8_t(n);
        sim_send(e, from_peer, CMD_SCENE_CALL, &b, 1);
    }
    // Only the scene number is reported, though many words may have changed: it makes the
    // interfaces read the mixer again. The image and the strip names must therefore be complete by
    // now.
    sim_report_pairs(e, {{PARAM_SCENE_CURRENT, uint16_t(n)}}, now);
    return true;
}

// Copies the whole image, system words included; scene_word sorts them out when the scene is
// called. The scene keeps its own name, and nothing is reported.
bool sim_engine_scene_save(sim_engine *e, int n) {
    if (!valid_scene(n)) return false;
    sim_scene &scene = e->store.scenes[n - 1];
    memcpy(scene.words, e->store.image, sizeof scene.words);
    memcpy(scene.strip_names, e->store.strip_names, sizeof scene.strip_names);
    e->dirty = true;
    sim_engine_log(e, "scene %d saved", n);
    return true;
}

void sim_engine_lock(sim_engine *e, bool locked, uint32_t now) {
    e->store.image[PARAM_PANEL_LOCK] = locked ? 1 : 0;
    e->dirty = true;
    sim_report_pairs(e, {{PARAM_PANEL_LOCK, e->store.image[PARAM_PANEL_LOCK]}}, now);
}

// The defaults replace the scenes and the owner words as well, so staged transfers and the
// remembered holder must go with them; a later finish would otherwise bring old contents back.
void sim_engine_factory_reset(sim_engine *e, uint32_t now) {
    sim_store_defaults(&e->store, e->cfg.default_name.c_str(), e->cfg.default_password.c_str());
    clear_xfer(e);
    e->media_owner = SIM_BROADCAST;
    memset(e->lamps, 0, sizeof e->lamps);
    e->auth_failures = 0;
    e->auth_paused = false;
    e->dirty = true;
    sim_engine_log(e, "factory settings restored");
    // Waiting reports are dropped because no echo is accepted during the restart. Frames already
    // in out are left alone, so the result can still be sent.
    if (e->cfg.restart_ms > 0) {
        // The result goes out before the mixer falls silent for its restart.
        for (auto &[id, p] : e->peers)
            p.pending.clear();
        e->restarting = true;
        e->restart_end = now + e->cfg.restart_ms;
        return;
    }
    // Word 2196 reported as changed makes every interface read the whole mixer again.
    sim_report_pairs(e,
                     {{PARAM_SCENE_CURRENT, e->store.image[PARAM_SCENE_CURRENT]},
                      {PARAM_PANEL_LOCK, e->store.image[PARAM_PANEL_LOCK]}},
                     now);
}

// The event is passed on to the current listeners and not kept in the store. Control and value go
// high byte first.
void sim_engine_panel(sim_engine *e, uint16_t control, uint16_t value, uint32_t now) {
    std::vector<uint8_t> payload(4);
    be16_put(&payload[0], control);
    be16_put(&payload[2], value);
    sim_report_to(e, CMD_PANEL, payload, sim_engine_listeners(e, now), now);
}

// Only sets a flag: the status goes out with the next working tick, and several changes before it
// share one status.
void sim_engine_media_changed(sim_engine *e) {
    e->media.status_due = true;
}
