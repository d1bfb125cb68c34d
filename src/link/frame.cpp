#include "link/frame.h"

#include "platform/byte_order.h"
#include "platform/tick.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

bool log_sent = false;
bool log_received = false;

// ---------------------------------------------------------------------------------------------
// Checksum: CRC-16 with the reflected polynomial 0xA001, initial value 0xFFFF, no final XOR.
// Slicing by 16: table k gives the effect of a byte followed by k zero bytes, so 16 bytes are
// folded with 16 independent lookups instead of a chain of 16 dependent ones.

namespace {

constexpr size_t CRC_SLICES = 16;
using crc_tables = std::array<std::array<uint16_t, 256>, CRC_SLICES>;

constexpr crc_tables make_crc_tables() {
    crc_tables t{};
    for (unsigned b = 0; b < 256; ++b) {
        uint16_t c = static_cast<uint16_t>(b);
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : (c >> 1);
        t[0][b] = c;
    }
    for (size_t k = 1; k < CRC_SLICES; ++k)
        for (unsigned b = 0; b < 256; ++b)
            t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    return t;
}

constexpr crc_tables CRC_TABLES = make_crc_tables();

inline uint64_t load_le64(const uint8_t *p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return v;
}

} // namespace

uint16_t frame_crc16(const uint8_t *bytes, size_t n) {
    uint32_t crc = 0xFFFF;
    if (!bytes) return static_cast<uint16_t>(crc);
    const auto &t = CRC_TABLES;
    while (n >= 16) {
        const uint64_t a = load_le64(bytes) ^ crc;
        const uint64_t b = load_le64(bytes + 8);
        crc = t[15][a & 0xFF] ^ t[14][(a >> 8) & 0xFF] ^ t[13][(a >> 16) & 0xFF] ^ t[12][(a >> 24) & 0xFF] ^
              t[11][(a >> 32) & 0xFF] ^ t[10][(a >> 40) & 0xFF] ^ t[9][(a >> 48) & 0xFF] ^ t[8][a >> 56] ^
              t[7][b & 0xFF] ^ t[6][(b >> 8) & 0xFF] ^ t[5][(b >> 16) & 0xFF] ^ t[4][(b >> 24) & 0xFF] ^
              t[3][(b >> 32) & 0xFF] ^ t[2][(b >> 40) & 0xFF] ^ t[1][(b >> 48) & 0xFF] ^ t[0][b >> 56];
        bytes += 16;
        n -= 16;
    }
    while (n--)
        crc = (crc >> 8) ^ t[0][(crc ^ *bytes++) & 0xFF];
    return static_cast<uint16_t>(crc);
}

// ---------------------------------------------------------------------------------------------
// Building and sending

size_t frame_build(uint8_t *buf, size_t buf_size, uint8_t cmd, const uint8_t *payload, size_t payload_len) {
    // The length byte must hold payload_len + 3 and the receiver handles at most FRAME_BUF_SIZE bytes.
    if (!buf || payload_len > FRAME_BUF_SIZE - 5 || buf_size < payload_len + 5) return 0;
    if (payload_len > 0 && !payload) return 0;
    if (payload_len > 0 && payload != buf + 3) std::memmove(buf + 3, payload, payload_len);
    const size_t l = payload_len + 3;
    buf[0] = FRAME_LEAD;
    buf[1] = static_cast<uint8_t>(l);
    buf[2] = cmd;
    const uint16_t crc = frame_crc16(buf, l);
    be16_put(buf + l, crc);
    return payload_len + 5;
}

namespace {
frame_transport_send_fn g_transport_send = nullptr;
}

void frame_set_transport_send(frame_transport_send_fn fn) {
    g_transport_send = fn;
}

void frame_send(const uint8_t *bytes, size_t n) {
    if (g_transport_send) g_transport_send(bytes, n);
    if (log_sent) hex_trace_frame("S: ", bytes, n);
}

// ---------------------------------------------------------------------------------------------
// Hex traces

namespace {

constexpr char HEX_DIGITS[] = "0123456789ABCDEF";

void trace_write(const char *prefix, const uint8_t *bytes, size_t n, const std::vector<bool> *mask) {
    std::string line = prefix ? prefix : "";
    line.reserve(line.size() + 2 * n + 24);
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = (mask && (*mask)[i]) ? uint8_t('*') : bytes[i];
        line.push_back(HEX_DIGITS[b >> 4]);
        line.push_back(HEX_DIGITS[b & 0x0F]);
    }
    char ts[32];
    std::snprintf(ts, sizeof ts, " ts: %u\n", static_cast<unsigned>(tick_get()));
    line += ts;
    std::fwrite(line.data(), 1, line.size(), stdout);
}

// Reads the text of a cmd 57/58 frame as key=value lines (the dispatcher's reader: leading blanks
// skipped, key up to '=' without trailing blanks, value to the end of the line) and tells which
// bytes belong to the value of a secret key. Fed byte by byte so that a frame split over several
// received chunks keeps its state.
struct secret_scanner {
    enum mode_t : uint8_t { LINE_START, KEY, VALUE, SECRET_VALUE };
    static constexpr size_t KEY_MAX = 8;

    mode_t mode = LINE_START;
    uint8_t key_len = 0;
    uint8_t blanks = 0; // blanks after the key text so far, dropped if '=' follows
    bool key_too_long = false;
    char key[KEY_MAX] = {};
    size_t text_left = 0; // text bytes of the frame still to come

    void start_key() {
        mode = KEY;
        key_len = 0;
        blanks = 0;
        key_too_long = false;
    }

    void key_char(uint8_t c) {
        if (c == ' ') {
            if (blanks < 255) ++blanks;
            return;
        }
        for (; blanks > 0; --blanks)
            append(' ');
        append(static_cast<char>(c));
    }

    void append(char c) {
        if (key_len < KEY_MAX)
            key[key_len++] = c;
        else
            key_too_long = true;
    }

    bool key_is_secret() const {
        static constexpr const char *SECRET_KEYS[] = {"PWD", "NEWPWD", "AP_KEY", "STA_KEY"};
        if (key_too_long) return false;
        for (const char *k : SECRET_KEYS)
            if (std::strlen(k) == key_len && std::memcmp(k, key, key_len) == 0) return true;
        return false;
    }

    // Returns true when the byte must not be shown.
    bool feed(uint8_t c) {
        switch (mode) {
        case LINE_START:
            if (c == ' ' || c == '\n') return false;
            start_key();
            if (c == '=') {
                mode = VALUE;
                return false;
            }
            key_char(c);
            return false;
        case KEY:
            if (c == '\n') {
                mode = LINE_START;
            } else if (c == '=') {
                mode = key_is_secret() ? SECRET_VALUE : VALUE;
            } else {
                key_char(c);
            }
            return false;
        case VALUE:
            if (c == '\n') mode = LINE_START;
            return false;
        case SECRET_VALUE:
            if (c == '\n') {
                mode = LINE_START;
                return false;
            }
            return true;
        }
        return false;
    }
};

// One trace stream per prefix ("S: ", "R: "): the last two bytes (a frame header may straddle
// two chunks) and the text frames that continue past the end of the last chunk.
struct trace_stream {
    static constexpr size_t PREFIX_MAX = 8;
    static constexpr size_t OPEN_MAX = 8;
    char prefix[PREFIX_MAX] = {};
    bool used = false;
    uint8_t tail[2] = {};
    size_t tail_len = 0;
    secret_scanner open[OPEN_MAX];
    size_t open_count = 0;
};

constexpr size_t TRACE_STREAMS = 4;
std::mutex g_trace_mutex;
trace_stream g_streams[TRACE_STREAMS];

trace_stream *trace_stream_for(const char *prefix, trace_stream &scratch) {
    const char *p = prefix ? prefix : "";
    if (std::strlen(p) >= trace_stream::PREFIX_MAX) return &scratch;
    for (auto &s : g_streams)
        if (s.used && std::strcmp(s.prefix, p) == 0) return &s;
    for (auto &s : g_streams) {
        if (!s.used) {
            s = trace_stream{};
            s.used = true;
            std::strcpy(s.prefix, p);
            return &s;
        }
    }
    return &scratch;
}

bool is_text_command(uint8_t cmd) {
    return cmd == CMD_SETTINGS || cmd == CMD_COMMAND;
}

// Runs a scanner over data[from, from + its text_left) clipped to data's end; marks secret bytes
// at index >= first_masked into mask[index - first_masked].
void scan_text(secret_scanner &sc, const uint8_t *data, size_t total, size_t from, size_t first_masked,
               std::vector<bool> &mask) {
    size_t end = from + sc.text_left;
    if (end > total) end = total;
    for (size_t i = from; i < end; ++i)
        if (sc.feed(data[i]) && i >= first_masked) mask[i - first_masked] = true;
    sc.text_left -= end - from;
}

} // namespace

void hex_trace(const char *prefix, const uint8_t *bytes, size_t n) {
    if (!bytes) n = 0;
    trace_write(prefix, bytes, n, nullptr);
}

void hex_trace_frame(const char *prefix, const uint8_t *bytes, size_t n) {
    if (!bytes) n = 0;
    std::lock_guard<std::mutex> lock(g_trace_mutex);
    trace_stream scratch;
    trace_stream *st = trace_stream_for(prefix, scratch);

    // data = the previous chunk's last bytes followed by this chunk.
    std::vector<uint8_t> data(st->tail, st->tail + st->tail_len);
    data.insert(data.end(), bytes, bytes + n);
    const size_t base = st->tail_len;
    const size_t total = data.size();
    std::vector<bool> mask(n, false);

    secret_scanner still_open[trace_stream::OPEN_MAX];
    size_t still_open_count = 0;
    auto keep_open = [&](const secret_scanner &sc) {
        if (sc.text_left > 0 && still_open_count < trace_stream::OPEN_MAX)
            still_open[still_open_count++] = sc;
    };

    for (size_t k = 0; k < st->open_count; ++k) {
        secret_scanner sc = st->open[k];
        scan_text(sc, data.data(), total, base, base, mask);
        keep_open(sc);
    }
    // Every position that looks like the header of a text frame starts a scan: a chunk may begin
    // inside a frame, and a binary payload may hold the bytes of a false header.
    for (size_t pos = 0; pos + 2 < total; ++pos) {
        if (pos + 2 < base) continue; // seen whole with the previous chunk
        if (data[pos] != FRAME_LEAD || !is_text_command(data[pos + 2]) || data[pos + 1] < 3) continue;
        secret_scanner sc;
        sc.text_left = data[pos + 1] - 3u;
        scan_text(sc, data.data(), total, pos + 3, base, mask);
        keep_open(sc);
    }

    st->open_count = still_open_count;
    for (size_t k = 0; k < still_open_count; ++k)
        st->open[k] = still_open[k];
    st->tail_len = total < 2 ? total : 2;
    for (size_t k = 0; k < st->tail_len; ++k)
        st->tail[k] = data[total - st->tail_len + k];

    trace_write(prefix, bytes, n, &mask);
}

void hex_trace_reset() {
    std::lock_guard<std::mutex> lock(g_trace_mutex);
    for (auto &s : g_streams)
        s = trace_stream{};
}

// ---------------------------------------------------------------------------------------------
// Byte ring

void ring_init(byte_ring *ring, uint8_t *storage, size_t capacity, bool overwrite) {
    if (!ring) return;
    ring->buf = storage;
    ring->capacity = storage ? capacity : 0;
    ring->write_index = 0;
    ring->read_index = 0;
    ring->overwrite = overwrite;
    ring->full = false;
}

size_t ring_count(const byte_ring *ring) {
    if (!ring) return 0;
    if (ring->full) return ring->capacity;
    if (ring->write_index >= ring->read_index) return ring->write_index - ring->read_index;
    return ring->capacity - ring->read_index + ring->write_index;
}

namespace {

// Position of read index + offset; offset < capacity.
inline size_t ring_pos(const byte_ring *ring, size_t offset) {
    size_t p = ring->read_index + offset;
    return p >= ring->capacity ? p - ring->capacity : p;
}

// Copies n bytes at offset (offset + n <= count) as at most two contiguous spans.
inline void ring_copy_unchecked(const byte_ring *ring, size_t offset, size_t n, uint8_t *dst) {
    const size_t p = ring_pos(ring, offset);
    const size_t first = ring->capacity - p < n ? ring->capacity - p : n;
    std::memcpy(dst, ring->buf + p, first);
    if (n > first) std::memcpy(dst + first, ring->buf, n - first);
}

// Offset of the first lead byte at or after `offset`, or count when there is none.
inline size_t ring_find_lead(const byte_ring *ring, size_t offset, size_t count) {
    while (offset < count) {
        const size_t p = ring_pos(ring, offset);
        size_t span = ring->capacity - p;
        if (span > count - offset) span = count - offset;
        const void *hit = std::memchr(ring->buf + p, FRAME_LEAD, span);
        if (hit) return offset + static_cast<size_t>(static_cast<const uint8_t *>(hit) - (ring->buf + p));
        offset += span;
    }
    return count;
}

} // namespace

bool ring_peek(const byte_ring *ring, size_t offset, uint8_t *out) {
    if (!ring || !out || offset >= ring_count(ring)) return false;
    *out = ring->buf[ring_pos(ring, offset)];
    return true;
}

size_t ring_copy(const byte_ring *ring, size_t offset, size_t n, uint8_t *dst) {
    const size_t count = ring_count(ring);
    if (!dst || offset >= count) return 0;
    if (n > count - offset) n = count - offset;
    ring_copy_unchecked(ring, offset, n, dst);
    return n;
}

size_t ring_consume(byte_ring *ring, size_t n) {
    const size_t count = ring_count(ring);
    if (n > count) n = count;
    // Clearing the full flag without removing anything would make a full ring look empty.
    if (n == 0) return 0;
    ring->read_index = ring_pos(ring, n == ring->capacity ? 0 : n);
    ring->full = false;
    return n;
}

bool ring_write(byte_ring *ring, const uint8_t *bytes, size_t n) {
    if (!ring || !ring->buf || !bytes || n == 0 || n > ring->capacity) return false;
    const size_t room = ring->capacity - ring_count(ring);
    if (room < n) {
        if (!ring->overwrite) return false;
        ring_consume(ring, n - room);
    }
    const size_t w = ring->write_index;
    const size_t first = ring->capacity - w < n ? ring->capacity - w : n;
    std::memcpy(ring->buf + w, bytes, first);
    if (n > first) std::memcpy(ring->buf, bytes + first, n - first);
    ring->write_index = w + n >= ring->capacity ? w + n - ring->capacity : w + n;
    if (ring->write_index == ring->read_index) ring->full = true;
    return true;
}

namespace {
uint8_t g_rx_storage[RX_RING_SIZE];
}

byte_ring rx_ring = {g_rx_storage, RX_RING_SIZE, 0, 0, false, false};

void rx_ring_create() {
    ring_init(&rx_ring, g_rx_storage, RX_RING_SIZE, false);
}

// ---------------------------------------------------------------------------------------------
// Cutting frames out of the ring

int frame_extract(byte_ring *ring, uint8_t *dst, size_t dst_size, bool search) {
    if (!ring || !ring->buf) return 0;
    if (!dst) dst_size = 0;
    // The search offset covers every buffered byte rather than wrapping at 8 bits, so a search
    // always ends when the buffered bytes are exhausted.
    size_t i = 0;
    for (;;) {
        size_t count = ring_count(ring);
        if (search) {
            i = ring_find_lead(ring, i, count);
        } else {
            count -= ring_consume(ring, ring_find_lead(ring, 0, count));
            i = 0;
        }
        if (count < 5 || count <= i) return 0;

        // A lead byte at the very end has no length byte yet: incomplete like any short frame.
        uint8_t l_byte = 0xFF;
        ring_peek(ring, i + 1, &l_byte);
        const size_t l = l_byte;
        const size_t frame_len = l + 2;
        if (count - i < 2 || count - i < frame_len) {
            if (!search) return 0;
            ++i;
            continue;
        }
        if (frame_len > dst_size) {
            ring_consume(ring, i + frame_len);
            return -1;
        }
        // A frame too short to hold its command byte is treated like a checksum failure.
        if (l >= 3) {
            ring_copy_unchecked(ring, i, frame_len, dst);
            const uint16_t crc = frame_crc16(dst, l);
            if (crc == be16_get(dst + l)) {
                ring_consume(ring, i + frame_len);
                return static_cast<int>(frame_len);
            }
        }
        if (search) {
            ++i;
        } else {
            ring_consume(ring, i + 1);
        }
    }
}

bool frame_check_datagram(const uint8_t *bytes, size_t n) {
    if (!bytes || n < 2 || bytes[0] != FRAME_LEAD) return false;
    size_t l = bytes[1];
    if (n >= 3 && bytes[1] == 0xFF && bytes[2] == 0xFF) l = 262;
    if (l < 3 || n < l + 2) return false;
    return frame_crc16(bytes, l) == be16_get(bytes + l);
}
