#pragma once
#include <cstddef>
#include <cstdint>

#include "model/param.h"

// Client of the mixer's media player (USB disk, recorder, Bluetooth, USB audio, digital inputs):
// media command frames out (cmd 114), status frames in (cmd 113) turned into a small state model
// and events, and a depth-first walk of the disk's folders that reports every song. No widgets;
// everything runs inside the dispatch pass of the main loop.

// Media command opcodes: each instruction is a 16-bit little-endian argument, then the opcode.
enum : uint8_t {
    MEDIA_OP_PLAY = 0xA0,
    MEDIA_OP_PAUSE = 0xA1,
    MEDIA_OP_TOGGLE = 0xA2,
    MEDIA_OP_PREV = 0xA4,
    MEDIA_OP_NEXT = 0xA6,
    MEDIA_OP_UDISK = 0xA8,
    MEDIA_OP_REPEAT = 0xAA,
    MEDIA_OP_USBAUDIO = 0xB5,
    MEDIA_OP_DIGITAL = 0xC3,
    MEDIA_OP_BLUETOOTH = 0xC7,
    MEDIA_OP_RECORDER = 0xC8,
    MEDIA_OP_ITEM_ACTION = 0xD0,
    MEDIA_OP_REG1 = 0xD1,
    MEDIA_OP_REG2 = 0xD2,
    MEDIA_OP_RECORD = 0xE0,
};
enum : uint16_t {
    MEDIA_ITEM_PLAY = 1,
    MEDIA_ITEM_OPEN_FOLDER = 2,
    MEDIA_ITEM_QUERY_NEXT = 8,
};

constexpr size_t MEDIA_STATUS_FRAME_SIZE = 17;
constexpr size_t MEDIA_RING_SIZE = 512;
constexpr size_t MEDIA_PACKET_MAX = 256;
constexpr size_t MEDIA_NAME_SIZE = 128;
// The tree holds the path being walked and the unvisited folders beside it. A disk (or a peer)
// that would need more nodes than this ends the scan as out of memory.
constexpr int MEDIA_TREE_MAX_NODES = 65536;

// Status bytes.
enum : uint8_t {
    MEDIA_DEVICE_UDISK = 2,
    MEDIA_DEVICE_USBAUDIO = 4,
    MEDIA_SOURCE_NONE = 0,
    MEDIA_SOURCE_UDISK = 2,
    MEDIA_SOURCE_RECORDER = 5,
    MEDIA_SOURCE_BLUETOOTH = 6,
    MEDIA_SOURCE_USBAUDIO = 9,
    MEDIA_SOURCE_DIGITAL = 10,
    MEDIA_PLAYER_IDLE = 1,
    MEDIA_PLAYER_PLAYING = 2,
    MEDIA_PLAYER_LOADED = 3,
    MEDIA_PLAYER_RECORDING = 5,
};

// Item packet flags (byte 6).
enum : uint8_t {
    MEDIA_ITEM_FLAG_FILE = 0x01,
    MEDIA_ITEM_FLAG_LAST = 0x40,
    MEDIA_ITEM_FLAG_UTF16 = 0x80,
};
enum : uint8_t {
    MEDIA_ITEM_TYPE_PLAYING = 0,
    MEDIA_ITEM_TYPE_EMPTY_FOLDER = 2,
};

enum media_scan_state : int {
    SCAN_IDLE = 0,
    SCAN_ENTER, // a folder was opened, waiting for its first item
    SCAN_NEXT,  // waiting for the item after the last one
    SCAN_WAIT,  // the folder reported no items; waiting before leaving it
};

enum : int {
    MEDIA_SCAN_END_COMPLETE = 0,
    MEDIA_SCAN_END_STOPPED = 1,
    MEDIA_SCAN_END_NO_ANSWER = 2,
    MEDIA_SCAN_END_NO_MEMORY = 3,
};

// One folder met by the scanner; the name lives in the same allocation.
struct media_tree_node {
    media_tree_node *parent;
    media_tree_node *first_child; // the child being worked on
    media_tree_node *next_sibling;
    uint32_t id;
    uint16_t index;
    char *name;
};

// The page's handlers; every one may be null.
struct media_events {
    void (*on_udisk_plugged)();
    void (*on_udisk_pulled)();
    void (*on_usbaudio_plugged)();
    void (*on_usbaudio_pulled)();
    void (*on_source_changed)(uint8_t source);
    void (*on_player_state_changed)(uint8_t player_state);
    void (*on_bluetooth_changed)(bool connected, bool playing);
    void (*on_play_status)(uint16_t song_count, uint16_t song_number, uint8_t minutes, uint8_t seconds,
                           uint8_t format, bool repeat_one);
    void (*on_position)(uint8_t elapsed_seconds, uint8_t total_minutes, uint8_t total_seconds,
                        uint32_t item_id, uint32_t second_value);
    void (*on_status)(const uint8_t *payload12);
    void (*on_item_found)(const media_tree_node *folder, const char *name, uint32_t item_id, uint16_t index,
                          bool first_in_folder);
    void (*on_scan_finished)(int song_count, int reason);
    void (*on_playing_file)(const char *name, uint32_t item_id, uint16_t index);
};

// Zeroes the state (a running scan is dropped without events) and routes the dispatcher's
// status frames and periodic work here.
void media_init();
void media_set_events(const media_events *events);

void media_on_status_frame(const uint8_t *frame, size_t total_length);
void media_tick();
// Milliseconds until media_tick has work (0: now); `limit` when nothing is due sooner. While a scan
// runs, a command pause lasts or packets wait, every pass counts: at most MEDIA_PASS_MS.
constexpr uint32_t MEDIA_PASS_MS = 20;
uint32_t media_next_due_ms(uint32_t limit);

// User commands: each sends one frame and pauses the scanner for 2000 ms.
void media_select_udisk();
void media_select_recorder();
void media_select_bluetooth();
void media_select_usbaudio();
void media_select_digital(int input); // 0 coaxial, 1, 2 optical; others send nothing
void media_play();
void media_pause();
void media_toggle();
void media_prev();
void media_next();
void media_repeat();
void media_record();
void media_play_item(uint32_t id);

void media_scan_start();
void media_scan_stop();
bool media_scanning();

uint8_t media_source();
uint8_t media_player_state();
uint8_t media_device_state();
bool media_bt_connected();
bool media_bt_playing();
int media_song_count_found();

// Builds the cmd 114 frame around a payload of at most 251 bytes and hands it to the transport.
void media_send(const uint8_t *payload, size_t length);

// Log lines to standard output, filtered by media_log_level: errors above 0, warnings above 1,
// "[INFO]" lines above 2. A text without a trailing newline gets one.
enum : int { MEDIA_LOG_ERROR = 0, MEDIA_LOG_WARNING = 1, MEDIA_LOG_INFO = 2 };
void media_log(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The same line whatever the log level (the player page's event lines).
void media_print(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Ownership of the mixer's player among the interfaces connected to it: 2270-2273 name the
// holder (bit 15 of the first set while someone holds it), 2274-2277 are this interface's own
// words as the mixer reads them to it, 2278 is the claim (1 take or keep, 0 release).
constexpr ParamId MEDIA_OWNER_WORDS = 2270;
constexpr ParamId MEDIA_OWN_WORDS = 2274;
constexpr ParamId MEDIA_CLAIM_WORD = 2278;
// The player belongs to this interface: nobody claims it, nobody holds it, or the holder's words
// are this interface's (the first word compared in its low 15 bits).
bool media_player_available();

// Names for logging and display.
const char *media_source_name(uint8_t source); // "none", "sd card", ..., "unknown"
const char *media_format_name(uint8_t format); // "MP3", ..., "" for unknown values

// For tests: the scanner's state and the node allocations alive now.
media_scan_state media_scan_state_get();
int media_live_nodes();
size_t media_ring_count();
