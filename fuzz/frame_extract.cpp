// Feeds arbitrary byte chunks through a byte ring and frame_extract in both modes.
//
// Input: byte 0 chooses the ring (capacity, overwrite), the destination size and the extraction
// order; then chunks, each a length byte followed by that many bytes (the last may be short).
// After each chunk the frames are taken out and checked against a plain byte-by-byte model of
// the extraction, and every chunk also goes through the datagram check and the hex trace.

#include "link/frame.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

uint16_t slow_crc(const uint8_t *p, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// The extraction rules, written out on a plain copy of the buffered bytes.
struct model_result {
    int result;
    size_t consumed;
    std::vector<uint8_t> frame;
};

model_result model_extract(const std::vector<uint8_t> &buf, size_t dst_size, bool search) {
    size_t head = 0; // bytes consumed so far
    size_t i = 0;
    for (;;) {
        while (head + i < buf.size() && buf[head + i] != 0x80) {
            if (search)
                ++i;
            else
                ++head;
        }
        const size_t c = buf.size() - head;
        if (c < 5 || c <= i) return {0, head, {}};
        if (i + 1 >= c) {
            if (!search) return {0, head, {}};
            ++i;
            continue;
        }
        const size_t l = buf[head + i + 1];
        if (c < i + l + 2) {
            if (!search) return {0, head, {}};
            ++i;
            continue;
        }
        if (l + 2 > dst_size) return {-1, head + i + l + 2, {}};
        const uint8_t *f = buf.data() + head + i;
        if (l >= 3 && slow_crc(f, l) == ((f[l] << 8) | f[l + 1]))
            return {static_cast<int>(l + 2), head + i + l + 2, std::vector<uint8_t>(f, f + l + 2)};
        if (search) {
            ++i;
        } else {
            head += i + 1;
            i = 0;
        }
    }
}

std::vector<uint8_t> ring_bytes(const byte_ring &r) {
    std::vector<uint8_t> out(ring_count(&r));
    check(ring_copy(&r, 0, out.size(), out.data()) == out.size(), "copy of every stored byte");
    return out;
}

int take_checked(byte_ring &ring, uint8_t *dst, size_t dst_size, bool search) {
    const std::vector<uint8_t> before = ring_bytes(ring);
    const model_result want = model_extract(before, dst_size, search);
    const int got = frame_extract(&ring, dst, dst_size, search);
    const size_t after = ring_count(&ring);
    check(after <= ring.capacity, "count within capacity");
    check(after <= before.size(), "extraction never adds bytes");
    check(got == want.result, "result matches the model");
    check(before.size() - after == want.consumed, "consumption matches the model");
    if (got != 0) check(after < before.size(), "a non-zero result consumes bytes");
    if (got == 0 && search) check(after == before.size(), "search mode consumes only with a result");
    if (got > 0) {
        const size_t n = static_cast<size_t>(got);
        check(n <= FRAME_BUF_SIZE && n <= dst_size, "frame fits the destination");
        check(dst[0] == FRAME_LEAD && dst[1] + 2u == n && n >= 5, "frame layout");
        check(slow_crc(dst, n - 2) == ((dst[n - 2] << 8) | dst[n - 1]), "frame checksum");
        check(std::memcmp(dst, want.frame.data(), n) == 0, "frame bytes match the model");
        check(frame_check_datagram(dst, n), "a cut frame is a valid datagram");
    }
    return got;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    // The traces are exercised, not read.
    if (!std::freopen("/dev/null", "w", stdout)) return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const uint8_t mode = data[0];
    static constexpr size_t CAPACITIES[4] = {RX_RING_SIZE, 300, 64, 7};
    static constexpr size_t DST_SIZES[4] = {FRAME_BUF_SIZE, FRAME_BUF_SIZE, 40, 5};
    const size_t capacity = CAPACITIES[mode & 3];
    const size_t dst_size = DST_SIZES[(mode >> 2) & 3];
    const bool overwrite = mode & 0x10;
    const int order = (mode >> 5) & 3; // 0, 1: dispatcher order; 2: strict only; 3: search only
    const bool trace = mode & 0x80;

    std::vector<uint8_t> storage(capacity);
    byte_ring ring{};
    ring_init(&ring, storage.data(), capacity, overwrite);
    std::vector<uint8_t> dst(dst_size);
    hex_trace_reset();

    size_t pos = 1;
    while (pos < size) {
        size_t n = data[pos++];
        if (n > size - pos) n = size - pos;
        const uint8_t *chunk = data + pos;
        pos += n;

        if (n > 0) {
            // Exactly n bytes on the heap, so a read past the datagram is caught.
            std::vector<uint8_t> copy(chunk, chunk + n);
            frame_check_datagram(copy.data(), copy.size());
            if (trace) hex_trace_frame("R: ", copy.data(), copy.size());
        }

        const size_t before = ring_count(&ring);
        const bool fits = n > 0 && n <= capacity && (overwrite || capacity - before >= n);
        const bool wrote = ring_write(&ring, chunk, n);
        check(wrote == fits, "write succeeds exactly when the chunk fits");
        check(ring_count(&ring) <= capacity, "count within capacity after a write");
        if (wrote)
            check(ring_count(&ring) == (before + n > capacity ? capacity : before + n),
                  "count after a write");
        else
            check(ring_count(&ring) == before, "a failed write changes nothing");

        for (int pass = 0; pass < 2; ++pass) {
            const bool search = order == 3 || (order < 2 && pass == 1);
            if (order == 2 && pass == 1) break;
            if (order == 3 && pass == 1) break;
            size_t rounds = 0;
            while (take_checked(ring, dst.data(), dst.size(), search) != 0)
                check(++rounds <= capacity, "extraction ends");
        }
    }
    return 0;
}
