/*
 * Records requests as a bit plus a retry byte per item, and turns them into frames when the
 * senders are called. Each sender ticks the retry bytes of its marked items, sends what is due and
 * hands an item to the owed list with its last transmission. Answers clear the bits from the
 * dispatcher, not here. A flag per table, such as reads_pending, lets a sender return at once when
 * nothing is marked, and its fall tells the dispatcher that a batch is over.
 */
#include "model/commands.h"

#include "link/frame.h"
#include "model/app_state.h"
#include "model/dispatch.h"
#include "model/names.h"
#include "model/owed.h"
#include "platform/byte_order.h"

#include <cstring>

param_pending_table param_writes;
param_pending_table param_reads;
bool writes_pending = false;
bool reads_pending = false;

name_pending_table scene_name_reads;
name_pending_table scene_name_writes;
name_pending_table strip_name_reads;
name_pending_table strip_name_writes;
bool scene_name_reads_pending = false;
bool scene_name_writes_pending = false;
bool strip_names_pending = false;
bool strip_name_writes_pending = false;

scene_request_state scene_call;
scene_request_state scene_save;
bool scene_call_done = false;
bool scene_save_done = false;

constexpr size_t SCENE_COUNT = SCENE_NAME_COUNT;
constexpr size_t STRIP_COUNT = STRIP_NAME_COUNT;
constexpr ParamId LOCKED_READ_FIRST = 2, LOCKED_READ_LAST = 53;

// A freshly marked byte has 4 transmissions left and countdown 0. Tick 1 sends and stores 3 left
// with countdown 5, ticks 2 to 6 only count down, and tick 7 sends again. The sends fall on ticks
// 1, 7, 13 and 19, and the one on tick 19 returns RETRY_SEND_LAST and leaves the byte idle.
retry_result retry_tick(uint8_t &b) {
    uint8_t left = retry_left(b);
    if (left == 0) return RETRY_IDLE;
    uint8_t countdown = retry_countdown(b);
    if (countdown != 0) {
        b = static_cast<uint8_t>((b & ~7u) | (countdown - 1u));
        return RETRY_WAIT;
    }
    left--;
    if (left != 0) {
        b = static_cast<uint8_t>((b & RETRY_KEEP_MASK) | (left << 3) | RETRY_RELOAD);
        return RETRY_SEND;
    }
    retry_reset(b);
    return RETRY_SEND_LAST;
}

// The upper part of the id selects the word and the low five bits the bit: id 2053 is bit 5 of
// word 64. Ids from PARAM_COUNT on read as not pending, and setting or clearing them does nothing.
bool pending_test(const param_pending_table &t, ParamId id) {
    return id < PARAM_COUNT && (t.bits[id >> 5] >> (id & 31)) & 1u;
}
void pending_set(param_pending_table &t, ParamId id) {
    if (id < PARAM_COUNT) t.bits[id >> 5] |= 1u << (id & 31);
}
void pending_clear(param_pending_table &t, ParamId id) {
    if (id < PARAM_COUNT) t.bits[id >> 5] &= ~(1u << (id & 31));
}

// ---------------------------------------------------------------------------------------------
// Requests

void param_request_read(ParamId id) {
    if (id >= PARAM_COUNT) return;
    // The retry byte is armed even for an id that is held back below. scan_pending goes by the
    // bits, so such an id is not asked for by the scan unless its bit was already set.
    retry_mark(param_reads.retry[id]);
    // The system words 2-53 change with a scene call and are hidden behind the lock screen, so
    // re-reading them then would only show stale or forbidden values.
    bool held_back =
        id >= LOCKED_READ_FIRST && id <= LOCKED_READ_LAST && (ui_locked || scene_call.number != 0);
    if (held_back) return;
    pending_set(param_reads, id);
    reads_pending = true;
}

void param_request_read_count(ParamId first, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        // Added up as size_t, so a count that runs past the table ends the loop at PARAM_COUNT
        // instead of wrapping round to low ids.
        size_t id = static_cast<size_t>(first) + k;
        if (id >= PARAM_COUNT) break;
        param_request_read(static_cast<ParamId>(id));
    }
}

void param_request_read_range(ParamId first, ParamId last) {
    // Both ends are included, so 2 to 53 asks for 52 words; a reversed range asks for nothing.
    if (last < first) return;
    param_request_read_count(first, static_cast<size_t>(last - first) + 1);
}

void sync_request_params() {
    for (size_t id = 0; id < PARAM_COUNT; ++id) {
        // A local change not yet written is dropped here, otherwise it would overwrite the word
        // about to be read. writes_pending stays as it is; the next send_param_writes finds no bit
        // and lowers it.
        pending_clear(param_writes, static_cast<ParamId>(id));
        param_request_read(static_cast<ParamId>(id));
    }
    // The re-read brings the mixer's words: nothing written or read before is owed any more.
    owed_clear_kind(OWED_WRITE);
    owed_clear_kind(OWED_READ);
    owed_catch_up_cancel();
    // With both flags down, PARAM_LAST has to be reported again before the read-finished actions
    // can run a second time.
    sync_end_seen = false;
    read_finished_reported = false;
}

// count may be at most 64, the width of the mask and the length of the retry array. Items already
// marked get their full number of transmissions again.
static void mark_names(name_pending_table &t, size_t count, bool &flag) {
    for (size_t k = 0; k < count; ++k) {
        t.mask |= uint64_t{1} << k;
        retry_mark(t.retry[k]);
    }
    flag = true;
}

void sync_request_scene_names() {
    owed_clear_kind(OWED_SCENE_NAME_READ);
    owed_clear_kind(OWED_SCENE_NAME_WRITE);
    mark_names(scene_name_reads, SCENE_COUNT, scene_name_reads_pending);
}

void sync_request_strip_names() {
    owed_clear_kind(OWED_STRIP_NAME_READ);
    owed_clear_kind(OWED_STRIP_NAME_WRITE);
    mark_names(strip_name_reads, STRIP_COUNT, strip_names_pending);
}

void sync_request_all() {
    sync_request_params();
    sync_request_scene_names();
    sync_request_strip_names();
}

// Clears the bits but leaves the retry bytes: without a bit they are not scanned, and the next
// request arms them afresh. Pending scene calls and saves are not cancelled.
void sync_cancel_all() {
    std::memset(param_writes.bits, 0, sizeof param_writes.bits);
    std::memset(param_reads.bits, 0, sizeof param_reads.bits);
    writes_pending = false;
    reads_pending = false;
    scene_name_reads.mask &= ~uint64_t{0xFFFF};
    scene_name_writes.mask &= ~uint64_t{0xFFFF};
    // Builds a mask of the low STRIP_COUNT bits, as a count of 4 would give binary 1111; the shift
    // is defined only for counts below 64.
    strip_name_reads.mask &= ~((uint64_t{1} << STRIP_COUNT) - 1);
    strip_name_writes.mask &= ~((uint64_t{1} << STRIP_COUNT) - 1);
    scene_name_reads_pending = false;
    scene_name_writes_pending = false;
    strip_names_pending = false;
    strip_name_writes_pending = false;
    owed_clear_all();
}

void scene_call_request(int n) {
    if (n < 1 || n > static_cast<int>(SCENE_COUNT)) return;
    scene_call_done = false;
    // A new call replaces one still pending. Countdown 0 makes the first transmission due at the
    // next sender call, and the nonzero number makes param_request_read hold back words 2-53 until
    // the call is over.
    scene_call = {static_cast<uint8_t>(n), SCENE_TRANSMISSIONS, 0};
}

void scene_save_request(int n) {
    if (n < 1 || n > static_cast<int>(SCENE_COUNT)) return;
    // Unlike a call, a save in progress is not replaced, and its done flag is left alone.
    if (scene_save.number != 0) return;
    scene_save_done = false;
    scene_save = {static_cast<uint8_t>(n), SCENE_TRANSMISSIONS, 0};
}

int scene_call_pending() {
    return scene_call.number;
}
int scene_save_pending() {
    return scene_save.number;
}

// ---------------------------------------------------------------------------------------------
// Frames sent at once

void send_frame(uint8_t cmd, const uint8_t *payload, size_t n) {
    uint8_t frame[FRAME_BUF_SIZE];
    // A length of 0 means that no frame was built, and nothing is sent.
    size_t len = frame_build(frame, sizeof frame, cmd, payload, n);
    if (len) frame_send(frame, len);
}

static void send_text(uint8_t cmd, const char *text, size_t limit) {
    if (!text) return;
    size_t n = std::strlen(text);
    // A text over the limit is dropped whole, since a shortened one could end in the middle of a
    // key or value.
    if (n > limit) return;
    send_frame(cmd, reinterpret_cast<const uint8_t *>(text), n);
}

void config_read_request(const char *text) {
    // The 5 bytes are the frame's own: three before the payload and two behind it.
    send_text(CMD_SETTINGS, text, FRAME_BUF_SIZE - 5);
}

void config_write(const char *text) {
    send_text(CMD_COMMAND, text, CONFIG_WRITE_MAX);
}

void network_info_request() {
    config_read_request("ETH_DHCP=\nETH_IP=\nETH_NETMASK=\nETH_GATEWAY=\nETH_DNS=\n");
    config_read_request("AP_SSID=\nAP_KEY=\nSTA_SSID=\nSTA_KEY=\nAPIP=\nDOMAIN=\n");
    config_read_request(
        "WIFI_MODE=\nWIFI_DHCP=\nWIFI_IP=\nWIFI_NETMASK=\nWIFI_GATEWAY=\nWIFI_DNS=\nWIFI_STATE=\n");
}

void wifi_scan_request() {
    send_frame(CMD_WIFI_SCAN, nullptr, 0);
}

void identity_request() {
    // The reply carries the same cmd, and dispatch_frame passes its fields to
    // device_identity_check.
    const uint8_t sub = 0;
    send_frame(CMD_IDENTITY, &sub, 1);
}

// ---------------------------------------------------------------------------------------------
// Parameter senders

// Ticks the pending items in id order. Stops once PARAM_FRAME_ITEMS items have been counted, so
// that with more pending the later ones wait until earlier ones are answered or given up.
// Returns whether any bit was set; due ids are appended to ids.
static bool scan_pending(param_pending_table &t, owed_kind kind, size_t &counted, ParamId *ids,
                         size_t &n_ids) {
    bool found = false;
    for (size_t w = 0; w < PARAM_BITMAP_WORDS && counted < PARAM_FRAME_ITEMS; ++w) {
        uint32_t m = t.bits[w];
        while (m && counted < PARAM_FRAME_ITEMS) {
            // Takes the lowest set bit, then removes it from the copy m only; the table itself
            // changes through pending_clear alone. With m = 12 in word 1, bit 2 comes first and
            // gives id 34, then bit 3 gives id 35.
            unsigned b = static_cast<unsigned>(__builtin_ctz(m));
            m &= m - 1;
            ParamId id = static_cast<ParamId>(w * 32 + b);
            // Set even for an item that is merely waiting, so the caller keeps its flag up while
            // any bit remains.
            found = true;
            retry_result r = retry_tick(t.retry[id]);
            if (r == RETRY_IDLE) continue;
            // Waiting items count as well as due ones. As each stored id has been counted first,
            // n_ids cannot pass PARAM_FRAME_ITEMS, the size of the ids array.
            counted++;
            if (r == RETRY_WAIT) continue;
            ids[n_ids++] = id;
            if (r == RETRY_SEND_LAST) {
                // The id is already in this frame's list, so the last transmission still goes out
                // although the bit is gone.
                pending_clear(t, id);
                owed_given_up(kind, id);
            }
        }
    }
    return found;
}

void send_param_reads() {
    if (!reads_pending) return;
    ParamId ids[PARAM_FRAME_ITEMS];
    size_t n_ids = 0, counted = 0;
    // The panel-lock word goes first: its answer decides whether the lock screen shows.
    uint8_t &lock_retry = param_reads.retry[PARAM_PANEL_LOCK];
    retry_result r = retry_tick(lock_retry);
    if (r != RETRY_IDLE) {
        // The panel-lock word uses up one of the 60 places, which leaves at most 59 for the scan
        // and keeps ids within bounds.
        counted++;
        if (r != RETRY_WAIT) ids[n_ids++] = PARAM_PANEL_LOCK;
        if (r == RETRY_SEND_LAST) {
            pending_clear(param_reads, PARAM_PANEL_LOCK);
            owed_given_up(OWED_READ, PARAM_PANEL_LOCK);
        }
    }
    // The flag falls only in a call that finds no bit at all, so it outlasts the last answer or
    // last transmission until the next scan.
    if (!scan_pending(param_reads, OWED_READ, counted, ids, n_ids)) reads_pending = false;
    if (n_ids == 0) return;
    uint8_t payload[PARAM_FRAME_ITEMS * 2];
    for (size_t k = 0; k < n_ids; ++k)
        be16_put(&payload[k * 2], ids[k]);
    send_frame(CMD_PARAM_READ, payload, n_ids * 2);
}

void send_param_writes() {
    if (!writes_pending) return;
    ParamId ids[PARAM_FRAME_ITEMS];
    size_t n_ids = 0, counted = 0;
    if (!scan_pending(param_writes, OWED_WRITE, counted, ids, n_ids)) writes_pending = false;
    if (n_ids == 0) return;
    uint8_t payload[PARAM_FRAME_ITEMS * 4];
    for (size_t k = 0; k < n_ids; ++k) {
        be16_put(&payload[k * 4], ids[k]);
        // The value is taken from param_image at the moment of sending, so a repeat carries the
        // newest value and not the one present when the write was requested. 60 pairs fill 240
        // bytes.
        be16_put(&payload[k * 4 + 2], param_image[ids[k]]);
    }
    send_frame(CMD_PARAM_WRITE, payload, n_ids * 4);
}

// ---------------------------------------------------------------------------------------------
// Scene senders

static void send_scene_request(scene_request_state &s, uint8_t cmd) {
    // With 3 transmissions and a reload of 100, the frame goes out on sender calls 1, 102 and 203
    // unless a confirmation clears the request earlier.
    if (s.number == 0 || s.transmissions == 0) return;
    if (s.countdown != 0) {
        s.countdown--;
        return;
    }
    s.countdown = SCENE_RELOAD;
    s.transmissions--;
    // Copied out because the last transmission clears the state before the frame is sent.
    uint8_t number = s.number;
    // After the last transmission the request is over; a late confirmation no longer matches.
    if (s.transmissions == 0) s = {0, 0, 0};
    send_frame(cmd, &number, 1);
}

void send_scene_call() {
    send_scene_request(scene_call, CMD_SCENE_CALL);
}
void send_scene_save() {
    send_scene_request(scene_save, CMD_SCENE_SAVE);
}

// ---------------------------------------------------------------------------------------------
// Name senders

// Ticks the marked items in bit order up to and including the first one that is due, and returns
// that one (-1 when none is due). Items behind it keep their state for a later call: they have
// not been sent, so they must not spend a transmission.
static int name_tick(name_pending_table &t, owed_kind kind, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        if (!((t.mask >> k) & 1u)) continue;
        retry_result r = retry_tick(t.retry[k]);
        if (r == RETRY_IDLE || r == RETRY_WAIT) continue;
        if (r == RETRY_SEND_LAST) {
            // The item loses its mark but is still returned, so its last transmission is sent by
            // the caller.
            t.mask &= ~(uint64_t{1} << k);
            owed_given_up(kind, k);
        }
        return static_cast<int>(k);
    }
    return -1;
}

void send_name_frame(uint8_t cmd, uint8_t number, const char *name) {
    uint8_t payload[1 + NAME_STORE_SIZE];
    payload[0] = number;
    size_t n = 1;
    if (name) {
        // The cap leaves room for the number before the name and the NUL behind it. The name "Vox"
        // gives 5 payload bytes; a null name gives only the number, which is the form a read
        // takes.
        size_t len = strnlen(name, NAME_STORE_SIZE - 1);
        std::memcpy(&payload[1], name, len);
        payload[1 + len] = 0;
        n += len + 1;
    }
    send_frame(cmd, payload, n);
}

void send_scene_name_reads() {
    if (!scene_name_reads_pending) return;
    int k = name_tick(scene_name_reads, OWED_SCENE_NAME_READ, SCENE_COUNT);
    // Bit 0 stands for scene 1, hence k + 1; strip frames carry the index unchanged.
    if (k >= 0) send_name_frame(CMD_SCENE_NAME_READ, static_cast<uint8_t>(k + 1), nullptr);
    // Tested after the tick, so the flag can fall in the same call that sends the last name,
    // before its answer is in. The parameter flags need a further scan for that.
    if ((scene_name_reads.mask & 0xFFFFFFFFu) == 0) scene_name_reads_pending = false;
}

void send_scene_name_writes() {
    if (!scene_name_writes_pending) return;
    int k = name_tick(scene_name_writes, OWED_SCENE_NAME_WRITE, SCENE_COUNT);
    // The name is read from the store at each transmission, so a repeat sends the current text.
    if (k >= 0) send_name_frame(CMD_SCENE_NAME_SET, static_cast<uint8_t>(k + 1), scene_names[k]);
    if ((scene_name_writes.mask & 0xFFFFFFFFu) == 0) scene_name_writes_pending = false;
}

void send_strip_name_reads() {
    if (!strip_names_pending) return;
    int k = name_tick(strip_name_reads, OWED_STRIP_NAME_READ, STRIP_COUNT);
    if (k >= 0) send_name_frame(CMD_STRIP_NAME_READ, static_cast<uint8_t>(k), nullptr);
    // link_dispatch watches for the fall of this flag to refresh the names on display, which also
    // happens when unanswered reads were given up.
    if (strip_name_reads.mask == 0) strip_names_pending = false;
}

void send_strip_name_writes() {
    if (!strip_name_writes_pending) return;
    int k = name_tick(strip_name_writes, OWED_STRIP_NAME_WRITE, STRIP_COUNT);
    if (k >= 0) send_name_frame(CMD_STRIP_NAME_SET, static_cast<uint8_t>(k), strip_names[k]);
    if (strip_name_writes.mask == 0) strip_name_writes_pending = false;
}

// Goes further than sync_cancel_all: the retry bytes, including their kept bits 6-7, and the scene
// requests are cleared too. The parameter image and the stored names are not touched.
void commands_reset() {
    param_writes = {};
    param_reads = {};
    writes_pending = reads_pending = false;
    scene_name_reads = scene_name_writes = strip_name_reads = strip_name_writes = {};
    scene_name_reads_pending = scene_name_writes_pending = false;
    strip_names_pending = strip_name_writes_pending = false;
    scene_call = scene_save = {0, 0, 0};
    scene_call_done = scene_save_done = false;
    owed_reset();
}
