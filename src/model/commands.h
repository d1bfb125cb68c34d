#pragma once
#include <cstddef>
#include <cstdint>

#include "model/param.h"

// Outgoing requests: every wish of a page (a word to write or read, a name to read or write, a
// scene to call or save) is recorded as a pending mark with a retry state byte, and the senders
// turn pending marks into frames at a steady pace until the mixer answers or the attempts run out.
// Main thread only.

// Retry state byte: bits 0-2 countdown to the next transmission, bits 3-5 transmissions left,
// bits 6-7 kept as they are.
constexpr uint8_t RETRY_KEEP_MASK = 0xC0;
constexpr uint8_t RETRY_MARK = 0x20;     // four transmissions, the first one due at once
constexpr uint8_t RETRY_RELOAD = 5;      // ticks between transmissions, minus one
constexpr size_t PARAM_FRAME_ITEMS = 60; // ids or pairs per frame, and items counted per scan

inline void retry_mark(uint8_t &b) {
    b = static_cast<uint8_t>((b & RETRY_KEEP_MASK) | RETRY_MARK);
}
inline void retry_reset(uint8_t &b) {
    b &= RETRY_KEEP_MASK;
}
inline uint8_t retry_left(uint8_t b) {
    return (b >> 3) & 7;
}
inline uint8_t retry_countdown(uint8_t b) {
    return b & 7;
}

enum retry_result : uint8_t {
    RETRY_IDLE,      // no transmissions left: skipped
    RETRY_WAIT,      // counting down, nothing sent
    RETRY_SEND,      // sent in this tick, more to come
    RETRY_SEND_LAST, // sent in this tick for the last time: the item is given up
};
// One tick of an item.
retry_result retry_tick(uint8_t &b);

// Parameter writes and reads: a bitmap over ids 0-2606 and one retry byte per id.
constexpr size_t PARAM_BITMAP_WORDS = 82;
struct param_pending_table {
    uint32_t bits[PARAM_BITMAP_WORDS];
    uint8_t retry[PARAM_COUNT];
};
extern param_pending_table param_writes;
extern param_pending_table param_reads;
extern bool writes_pending;
extern bool reads_pending;

bool pending_test(const param_pending_table &t, ParamId id);
void pending_set(param_pending_table &t, ParamId id);
void pending_clear(param_pending_table &t, ParamId id);

// Scene names (bit n - 1 for scene n) and strip names (bit = index).
struct name_pending_table {
    uint64_t mask;
    uint8_t retry[64];
};
extern name_pending_table scene_name_reads;
extern name_pending_table scene_name_writes;
extern name_pending_table strip_name_reads;
extern name_pending_table strip_name_writes;
extern bool scene_name_reads_pending;
extern bool scene_name_writes_pending;
extern bool strip_names_pending; // strip-name reads
extern bool strip_name_writes_pending;

// Scene call and save.
constexpr uint8_t SCENE_TRANSMISSIONS = 3;
constexpr uint8_t SCENE_RELOAD = 100; // sender ticks between transmissions, minus one
struct scene_request_state {
    uint8_t number; // 1-16, 0 none
    uint8_t transmissions;
    uint8_t countdown;
};
extern scene_request_state scene_call;
extern scene_request_state scene_save;
extern bool scene_call_done;
extern bool scene_save_done;

// Requests.
void param_request_read(ParamId id);
void param_request_read_count(ParamId first, size_t count);
void param_request_read_range(ParamId first, ParamId last);
void sync_request_params();
void sync_request_scene_names();
void sync_request_strip_names();
void sync_request_all();
void sync_cancel_all();

// Scene numbers outside 1-16 are refused (0 would mean "none").
void scene_call_request(int n);
void scene_save_request(int n); // ignored while a save is pending
int scene_call_pending();
int scene_save_pending();

// Sent at once, outside the pending tables.
void config_read_request(const char *text); // cmd 57, the text's bytes without the NUL
void config_write(const char *text);        // cmd 58, only texts of at most 249 bytes
void network_info_request();
void wifi_scan_request(); // cmd 56 without a payload
void identity_request();
constexpr size_t CONFIG_WRITE_MAX = 249;

// One frame built and sent at once, outside the pending tables; a name frame carries the number and,
// for a write, the name (at most NAME_STORE_SIZE - 1 bytes) with its NUL. The owed items use them too.
void send_frame(uint8_t cmd, const uint8_t *payload, size_t n);
void send_name_frame(uint8_t cmd, uint8_t number, const char *name);

// Senders, called by the dispatcher.
void send_param_reads();
void send_param_writes();
void send_scene_call();
void send_scene_save();
void send_scene_name_reads();
void send_scene_name_writes();
void send_strip_name_reads();
void send_strip_name_writes();

// Clears every table, the scene requests and their flags; for start-up and tests.
void commands_reset();
