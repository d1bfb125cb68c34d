#pragma once
#include <cstddef>
#include <cstdint>

// link_frame: 0x80, L (= 3 + payload length, bytes covered by the checksum), command, payload,
// CRC-16 (Modbus polynomial, initial 0xFFFF) sent high byte first. A frame is L + 2 bytes.

constexpr uint8_t FRAME_LEAD = 0x80;
constexpr size_t FRAME_BUF_SIZE = 256; // the largest frame handled (L <= 254)
constexpr size_t FRAME_MAX_PAIRS = 60; // id lists and pair lists hold at most 60 entries
constexpr size_t RX_RING_SIZE = 1024;

// Command codes.
enum : uint8_t {
    CMD_IDENTITY = 0,                // out: identity request and discovery broadcast; in: identity
    CMD_SCENE_CALL = 1,              // out/in: call a scene / scene called
    CMD_PARAM_WRITE = 3,             // out: write parameters; in: write acknowledgement
    CMD_SCENE_NAME_READ = 4,         // out: read a scene name; in: scene name
    CMD_PARAM_READ = 6,              // out: read parameters (id list); in: values (pair list)
    CMD_SCENE_NAME_SET = 16,         // out: set a scene name; in: acknowledgement
    CMD_SCENE_SAVE = 17,             // out/in: save the current state as a scene / saved
    CMD_PARAM_REPORT = 37,           // in: changes made on the mixer; echoed back unchanged
    CMD_STRIP_NAME_READ = 46,        // out: read a strip name; in: strip name
    CMD_STRIP_NAME_SET = 47,         // out: set a strip name; in: acknowledgement
    CMD_WIFI_SCAN = 56,              // out: request wireless networks; in: the list
    CMD_SETTINGS = 57,               // out/in: device and network settings, key=value lines
    CMD_COMMAND = 58,                // out/in: commands and their results, key=value lines
    CMD_XFER_READ = 90,              // stored-scene words: read / answer
    CMD_XFER_WRITE = 91,             // stored-scene words: write / acknowledgement
    CMD_XFER_FINISH = 92,            // finish a stored-scene write / done
    CMD_XFER_NAME_READ = 93,         // stored strip name: read / answer
    CMD_XFER_NAME_WRITE = 94,        // stored strip name: write / acknowledgement
    CMD_PANEL = 96,                  // in: control-surface keys and encoders; echoed back unchanged
    CMD_LAMPS = 99,                  // out: control-surface lamp words
    CMD_XFER_SCENE_NAME_READ = 106,  // stored scene name: read / answer
    CMD_XFER_SCENE_NAME_WRITE = 107, // stored scene name: write / acknowledgement
    CMD_MEDIA_STATUS = 113,          // in: media player status
    CMD_MEDIA_COMMAND = 114,         // out: media player command
};

uint16_t frame_crc16(const uint8_t *bytes, size_t n);

// Returns the frame length (payload_len + 5), or 0 when buf_size < payload_len + 5.
// The payload may already lie at offset 3 of buf.
size_t frame_build(uint8_t *buf, size_t buf_size, uint8_t cmd, const uint8_t *payload, size_t payload_len);

// Hands a frame to the current transport, then traces it with "S: " when log_sent is on.
using frame_transport_send_fn = void (*)(const uint8_t *bytes, size_t n);
void frame_set_transport_send(frame_transport_send_fn fn);
void frame_send(const uint8_t *bytes, size_t n);

// The options -ps and -pr.
extern bool log_sent;
extern bool log_received;

// "%s" prefix, "%02X" per byte, " ts: %u\n" with the tick.
void hex_trace(const char *prefix, const uint8_t *bytes, size_t n);
// The same trace for link traffic (a frame, or a received chunk of frames): in cmd 57 and 58 text
// frames the values of the keys PWD, NEWPWD, AP_KEY and STA_KEY are shown as "2A" per byte.
// Each prefix is one stream, so a text frame split over several chunks stays masked.
void hex_trace_frame(const char *prefix, const uint8_t *bytes, size_t n);
// Forgets the partial frames that earlier traces left open.
void hex_trace_reset();

// Byte ring from which frames are cut.
struct byte_ring {
    uint8_t *buf;
    size_t capacity;
    size_t write_index;
    size_t read_index;
    bool overwrite;
    bool full;
};

void ring_init(byte_ring *ring, uint8_t *storage, size_t capacity, bool overwrite);
size_t ring_count(const byte_ring *ring);
bool ring_peek(const byte_ring *ring, size_t offset, uint8_t *out);
size_t ring_copy(const byte_ring *ring, size_t offset, size_t n, uint8_t *dst);
size_t ring_consume(byte_ring *ring, size_t n);
bool ring_write(byte_ring *ring, const uint8_t *bytes, size_t n);

// The main thread's frame ring (1024 bytes, no overwrite).
extern byte_ring rx_ring;
void rx_ring_create();

// Returns the frame length, 0 (no complete frame) or -1 (over-long frame discarded).
int frame_extract(byte_ring *ring, uint8_t *dst, size_t dst_size, bool search);

// Validates a frame that arrived alone in a datagram of n bytes. Never reads past n.
bool frame_check_datagram(const uint8_t *bytes, size_t n);
