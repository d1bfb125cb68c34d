// The asset volume: mounting it, and reading the font and a picture as the interface does.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/asset.h"

#if KTM20_HAVE_ASSET_VOLUME
#include "asset_builtin.h"

static void BM_AssetVolumeMount(benchmark::State &state) {
    asset_volume_use_builtin();
    for (auto _ : state)
        benchmark::DoNotOptimize(asset_volume_mount());
}
BENCHMARK(BM_AssetVolumeMount)->Unit(benchmark::kMicrosecond);

// The whole font through the stream: open, size, sequential reads.
static void BM_FontReadAllViaStream(benchmark::State &state) {
    asset_volume_use_builtin();
    asset_volume_mount();
    std::vector<uint8_t> font;
    for (auto _ : state) {
        asset_read_all(asset_font_path(), font);
        benchmark::DoNotOptimize(font.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(font.size()));
    state.counters["font_bytes"] = static_cast<double>(font.size());
}
BENCHMARK(BM_FontReadAllViaStream)->Unit(benchmark::kMillisecond);

// Small reads at scattered positions, as a font engine reads glyphs.
static void BM_FontStreamScatteredReads(benchmark::State &state) {
    asset_volume_use_builtin();
    asset_volume_mount();
    asset_stream *s = asset_stream_open(asset_font_path());
    uint32_t size = asset_stream_size(s);
    uint8_t buf[256];
    uint32_t pos = 12345;
    for (auto _ : state) {
        pos = (pos * 1103515245u + 12345u) % (size - sizeof buf);
        benchmark::DoNotOptimize(asset_stream_read(s, pos, buf, sizeof buf));
    }
    asset_stream_close(s);
}
BENCHMARK(BM_FontStreamScatteredReads);

static void BM_PictureReadAll(benchmark::State &state) {
    asset_volume_use_builtin();
    asset_volume_mount();
    std::vector<uint8_t> png;
    for (auto _ : state) {
        asset_read_all("0:res/media/img_disc_body.png", png);
        benchmark::DoNotOptimize(png.data());
    }
}
BENCHMARK(BM_PictureReadAll)->Unit(benchmark::kMicrosecond);
#endif
