// Time to write one scene file (JSON text, scrambled) and to read one back (unscramble, parse,
// check both checksums, decode the 2607 words).

#include "model/scene_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Builds the same content on every call, so encode and decode work on equal input and runs can be
// compared.
std::unique_ptr<scene_content> sample() {
    auto s = std::make_unique<scene_content>();
    memset(s.get(), 0, sizeof *s);
    s->num = 3;
    strcpy(s->name, "Sunday service");
    for (size_t k = 0; k < SCENE_STRIP_NAME_COUNT; ++k)
        snprintf(s->strip_names[k], SCENE_NAME_SIZE, "Channel %zu", k + 1);
    // A linear congruential generator with a fixed seed fills the image with varied words. The
    // upper half of x is used because the low bits repeat after short periods; the first word is
    // 1103527590 >> 16 = 16838.
    uint32_t x = 1;
    for (size_t i = 0; i < PARAM_COUNT; ++i) {
        x = x * 1103515245u + 12345u;
        s->image[i] = static_cast<uint16_t>(x >> 16);
    }
    return s;
}

void BM_SceneFileEncode(benchmark::State &state) {
    auto s = sample();
    size_t bytes = 0;
    for (auto _ : state) {
        // The vector is created and freed inside the loop, so its allocation counts in the time.
        std::vector<uint8_t> file = scene_file_encode(*s);
        bytes = file.size();
        benchmark::DoNotOptimize(file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SceneFileEncode);

void BM_SceneFileDecode(benchmark::State &state) {
    auto s = sample();
    // Encoded once before the loop, so that only decoding is timed; out is reused by each pass.
    const std::vector<uint8_t> file = scene_file_encode(*s);
    auto out = std::make_unique<scene_content>();
    for (auto _ : state) {
        scene_import_status status = scene_file_decode(file.data(), file.size(), out.get());
        benchmark::DoNotOptimize(status);
    }
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_SceneFileDecode);

} // namespace
