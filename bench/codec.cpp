// Frame codec throughput: CRC-16 over buffers, and frames cut out of a received byte stream.

#include "link/frame.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

void BM_Crc16(benchmark::State &state) {
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<uint8_t> data(n);
    std::mt19937 rng(1);
    for (auto &b : data)
        b = static_cast<uint8_t>(rng());
    for (auto _ : state) {
        benchmark::DoNotOptimize(data.data());
        benchmark::DoNotOptimize(frame_crc16(data.data(), n));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(n));
}
BENCHMARK(BM_Crc16)->Arg(7)->Arg(64)->Arg(256)->Arg(4096)->Arg(65536);

// A received stream: frames of one size, and before every fourth frame 1 to 6 noise bytes.
// With false_leads, a noise run may start with 0x80 followed by a length that overruns.
struct stream {
    std::vector<uint8_t> bytes;
    size_t frames = 0;
};

stream make_stream(size_t frame_len, bool false_leads) {
    stream s;
    std::mt19937 rng(frame_len);
    std::vector<uint8_t> payload(frame_len - 5);
    uint8_t buf[FRAME_BUF_SIZE];
    while (s.bytes.size() < (1u << 20)) {
        if (s.frames % 4 == 0) {
            const size_t noise = 1 + rng() % 6;
            for (size_t k = 0; k < noise; ++k) {
                uint8_t b = static_cast<uint8_t>(rng());
                if (b == FRAME_LEAD) b = 0x7F;
                if (false_leads && k == 0 && noise >= 2) b = FRAME_LEAD;
                s.bytes.push_back(b);
            }
        }
        for (auto &b : payload)
            b = static_cast<uint8_t>(rng());
        const size_t n = frame_build(buf, sizeof buf, CMD_PARAM_REPORT, payload.data(), payload.size());
        s.bytes.insert(s.bytes.end(), buf, buf + n);
        ++s.frames;
    }
    return s;
}

enum order { STRICT_ONLY, SEARCH_ONLY, DISPATCHER };

// Feeds the stream in chunks of up to 320 bytes (the receive path's chunk) into a 1024-byte ring
// and takes out every frame after each chunk.
void run_extract(benchmark::State &state, size_t frame_len, order how, bool false_leads) {
    const stream s = make_stream(frame_len, false_leads);
    uint8_t storage[RX_RING_SIZE];
    uint8_t dst[FRAME_BUF_SIZE];
    byte_ring ring;
    size_t frames = 0;
    for (auto _ : state) {
        ring_init(&ring, storage, sizeof storage, false);
        size_t pos = 0;
        size_t got = 0;
        while (pos < s.bytes.size()) {
            size_t n = s.bytes.size() - pos;
            if (n > 320) n = 320;
            if (ring_write(&ring, s.bytes.data() + pos, n)) pos += n;
            const bool passes[2] = {how != SEARCH_ONLY, how != STRICT_ONLY};
            for (int p = 0; p < 2; ++p) {
                if (!passes[p]) continue;
                for (;;) {
                    const int r = frame_extract(&ring, dst, sizeof dst, p == 1);
                    if (r == 0) break;
                    if (r > 0) ++got;
                }
            }
            // A stuck ring would stall the stream; the cases here never do.
            if (ring_count(&ring) == RX_RING_SIZE) state.SkipWithError("ring stalled");
        }
        benchmark::DoNotOptimize(got);
        frames += got;
    }
    state.SetItemsProcessed(static_cast<int64_t>(frames));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(s.bytes.size()));
    state.counters["frames_per_pass"] = static_cast<double>(frames) / static_cast<double>(state.iterations());
    state.counters["frames_in_stream"] = static_cast<double>(s.frames);
}

void BM_Extract9_Strict(benchmark::State &st) {
    run_extract(st, 9, STRICT_ONLY, false);
}
void BM_Extract9_Search(benchmark::State &st) {
    run_extract(st, 9, SEARCH_ONLY, false);
}
void BM_Extract9_Dispatcher_FalseLeads(benchmark::State &st) {
    run_extract(st, 9, DISPATCHER, true);
}
void BM_Extract245_Strict(benchmark::State &st) {
    run_extract(st, 245, STRICT_ONLY, false);
}
void BM_Extract245_Search(benchmark::State &st) {
    run_extract(st, 245, SEARCH_ONLY, false);
}
void BM_Extract245_Dispatcher_FalseLeads(benchmark::State &st) {
    run_extract(st, 245, DISPATCHER, true);
}

BENCHMARK(BM_Extract9_Strict)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extract9_Search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extract9_Dispatcher_FalseLeads)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extract245_Strict)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extract245_Search)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extract245_Dispatcher_FalseLeads)->Unit(benchmark::kMillisecond);

} // namespace
