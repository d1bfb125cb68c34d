// Time to write one show file (a whole mixer: image, 16 scenes, names) and to read one back (every
// check, the CRC-32 over 110 KB, the words and names into place).

#include "model/show_file.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// The defaults go in first because the name, words and scenes set below must overwrite them, not
// the other way round.
std::unique_ptr<show_data> sample() {
    auto s = std::make_unique<show_data>();
    show_defaults(s.get());
    show_name_set(s->device_name, sizeof s->device_name, "FOH");
    uint32_t x = 1;
    // Captures x by reference, so the sequence runs on from the mixer's words through scene after
    // scene instead of starting again and giving each the same words.
    auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return static_cast<uint16_t>(x >> 16);
    };
    for (auto &w : s->words)
        w = next();
    for (int n = 0; n < SHOW_SCENE_COUNT; ++n) {
        // Names count from 1: scene 0 is "Song 1" and its first strip "Channel 1".
        snprintf(s->scenes[n].name, SHOW_NAME_FIELD, "Song %d", n + 1);
        for (int k = 0; k < SHOW_STRIP_NAME_COUNT; ++k)
            snprintf(s->scenes[n].strip_names[k], SHOW_NAME_FIELD, "Channel %d", k + 1);
        for (auto &w : s->scenes[n].words)
            w = next();
    }
    return s;
}

void BM_ShowFileEncode(benchmark::State &state) {
    auto s = sample();
    for (auto _ : state) {
        std::vector<uint8_t> file = show_file_encode(*s);
        benchmark::DoNotOptimize(file.data());
    }
    // The vector is gone after each pass, so the byte count comes from the constant.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(SHOW_FILE_SIZE));
}
BENCHMARK(BM_ShowFileEncode);

void BM_ShowFileDecode(benchmark::State &state) {
    // The temporary sample lives until the end of this statement, long enough for the encoder to
    // read it; the loop needs just the bytes.
    const std::vector<uint8_t> file = show_file_encode(*sample());
    auto out = std::make_unique<show_data>();
    for (auto _ : state) {
        show_read_status status = show_file_decode(file.data(), file.size(), out.get());
        benchmark::DoNotOptimize(status);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_ShowFileDecode);

} // namespace
