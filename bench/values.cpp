// Value conversions, steps, texts and typed-entry parsing per second, with the heap allocations each
// call makes (counted by the global operator new below; the text and conversion paths must show 0).

#include "base/lang.h"
#include "values/names.h"
#include "values/param_parse.h"
#include "values/value_conv.h"
#include "values/value_ladder.h"
#include "values/value_step.h"
#include "values/value_text.h"
#include "values/value_type.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
// The count only ever grows and is not reset between benchmarks, so a reading means something only
// as a difference between two moments.
std::atomic<uint64_t> g_allocs{0};
} // namespace

// GCC sees free() on the result of operator new once these are inlined, although they pair up.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void *operator new(size_t n) {
    // Relaxed order is enough because no other data is published through the counter; only the
    // total matters.
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would be mistaken for lack of memory, so a request for zero
    // bytes asks for one.
    if (void *p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void *operator new[](size_t n) {
    // Forwarding to the single-object form counts an array once and keeps its memory from malloc,
    // as the delete forms below require.
    return operator new(n);
}
void operator delete(void *p) noexcept {
    std::free(p);
}
void operator delete[](void *p) noexcept {
    std::free(p);
}
// The sized forms must be replaced along with the plain ones, since the compiler may call either;
// free() needs no size.
void operator delete(void *p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void *p, size_t) noexcept {
    std::free(p);
}

namespace {

// Counts allocations over the timed loop and reports them per call.
struct alloc_meter {
    // Read when the meter is constructed, so a benchmark creates it after its setup and directly
    // before the loop. Whatever allocates between that point and report() is charged to the calls.
    uint64_t start = g_allocs.load();
    void report(benchmark::State &state, int64_t calls) {
        // Taken before the counters are touched, because adding a named counter allocates by
        // itself.
        const uint64_t n = g_allocs.load() - start;
        // With 24 words and 1000 iterations, calls is 24000, and 12000 allocations would show as
        // 0.5. Zero calls give 0 instead of a division by zero.
        state.counters["allocs_per_call"] = calls ? static_cast<double>(n) / static_cast<double>(calls) : 0.0;
        state.SetItemsProcessed(calls);
    }
};

// The static initializer runs its lambda on the first call only, so benchmarks can call this in
// any order. They do so before creating their meter, which keeps the language setup out of the
// count.
void english() {
    static bool done = [] {
        lang_init(lang_table);
        lang_select("en");
        return true;
    }();
    (void)done;
}

struct typed_word {
    int type;
    uint16_t w;
};

// A mix of the words the pages show: faders, sends, EQ, dynamics, pan, filters and effects.
const typed_word WORDS[] = {
    {VT_FADER, 1200},       {VT_FADER, 0x84B0},
    {VT_SEND, 0},           {VT_SEND, 1135},
    {VT_EQ_FREQ, 1019},     {VT_EQ_FREQ, 0x80C5},
    {VT_EQ_GAIN, 465},      {VT_EQ_Q, 141},
    {VT_THRESHOLD, 0x807D}, {VT_ATTACK, 31},
    {VT_RELEASE, 5000},     {VT_RATIO, 40},
    {VT_PAN, 70},           {VT_HPF_SHAPE, 16},
    {VT_LPF_FREQ, 0x5078},  {VT_GAIN, 30},
    {VT_PHASE, 0},          {VT_FBC, 0},
    {VT_FX_TYPE, 11},       {VT_DELAY, 400},
    {VT_LEVEL20, 1300},     {VT_GATE_THRESHOLD, 80},
    {VT_PERCENT, 50},       {VT_SWITCH, 1},
};
// Signed 64-bit, so that it multiplies with the iteration count without mixing signedness.
constexpr int64_t NWORDS = sizeof WORDS / sizeof WORDS[0];

void BM_ValueFromWord(benchmark::State &state) {
    alloc_meter m;
    for (auto _ : state)
        for (const typed_word &t : WORDS)
            benchmark::DoNotOptimize(value_from_word(t.type, t.w));
    m.report(state, state.iterations() * NWORDS);
}
BENCHMARK(BM_ValueFromWord);

void BM_ValueToWord(benchmark::State &state) {
    // Converted ahead of the meter, so that only the way back to words is timed.
    double values[NWORDS];
    for (int64_t i = 0; i < NWORDS; ++i)
        values[i] = value_from_word(WORDS[i].type, WORDS[i].w);
    alloc_meter m;
    for (auto _ : state)
        for (int64_t i = 0; i < NWORDS; ++i)
            benchmark::DoNotOptimize(value_to_word(WORDS[i].type, values[i]));
    m.report(state, state.iterations() * NWORDS);
}
BENCHMARK(BM_ValueToWord);

void BM_LadderIndex(benchmark::State &state) {
    const typed_word ladder_words[] = {{VT_EQ_FREQ, 1019}, {VT_LPF_FREQ, 18000}, {VT_FADER, 1200},
                                       {VT_SEND, 600},     {VT_EQ_Q, 141},       {VT_RATIO, 23}};
    alloc_meter m;
    // The conversion from the word is part of each timed call, so the figure covers both steps.
    for (auto _ : state)
        for (const typed_word &t : ladder_words)
            benchmark::DoNotOptimize(ladder_index(t.type, value_from_word(t.type, t.w)));
    // The 6 is the length of ladder_words and must change with it, or the per-call figures go
    // wrong.
    m.report(state, state.iterations() * 6);
}
BENCHMARK(BM_LadderIndex);

void no_store(ParamId, uint16_t) {}

// param_step on real parameters, without storage (the store function does nothing).
void BM_ParamStep(benchmark::State &state) {
    // Stepping changes the shared parameter image, so each run starts again from the defaults.
    param_defaults_build(param_image, PARAM_COUNT);
    value_set_store_fn(no_store);
    std::vector<ParamId> ids;
    // The list is filled before the meter starts, because the growing vector allocates.
    for (uint8_t slot : {8, 9, 29, 27, 26, 28, 7, 34, 35, 39, 40, 41, 4, 31})
        ids.push_back(param_strip_word(STRIP_GROUP_INPUT, 3, slot));
    ids.push_back(param_strip_word(STRIP_GROUP_EFFECT, 0, 41));
    alloc_meter m;
    int32_t delta = 1;
    for (auto _ : state) {
        for (ParamId id : ids)
            benchmark::DoNotOptimize(param_step(id, delta, STEP_PRIMARY));
        // Passes alternate between +1 and -1, so the values don't drift in one direction over many
        // iterations.
        delta = -delta;
    }
    m.report(state, state.iterations() * static_cast<int64_t>(ids.size()));
    // The store function is global, so it is cleared again for whatever runs next.
    value_set_store_fn(nullptr);
}
BENCHMARK(BM_ParamStep);

void BM_ValueText(benchmark::State &state) {
    english();
    alloc_meter m;
    for (auto _ : state)
        for (const typed_word &t : WORDS)
            benchmark::DoNotOptimize(value_text(t.type, t.w));
    m.report(state, state.iterations() * NWORDS);
}
BENCHMARK(BM_ValueText);

void BM_FreqText(benchmark::State &state) {
    const uint16_t words[] = {0x80C4, 0x80C5, 999, 1019, 12600, 20000};
    alloc_meter m;
    for (auto _ : state)
        for (uint16_t w : words)
            benchmark::DoNotOptimize(freq_text(w));
    m.report(state, state.iterations() * 6);
}
BENCHMARK(BM_FreqText);

void BM_NamesAndEffectTexts(benchmark::State &state) {
    english();
    alloc_meter m;
    for (auto _ : state) {
        benchmark::DoNotOptimize(channel_name(STRIP_GROUP_INPUT, 12));
        benchmark::DoNotOptimize(channel_name(STRIP_GROUP_OUTPUT, 3));
        benchmark::DoNotOptimize(fx_param1_text(6, 30));
        benchmark::DoNotOptimize(fx_param2_text(1, 25));
        benchmark::DoNotOptimize(filter_shape_text(22));
        benchmark::DoNotOptimize(meter_segments(-12));
    }
    // One pass makes six calls, matching the factor here; adding a call above means raising it.
    m.report(state, state.iterations() * 6);
}
BENCHMARK(BM_NamesAndEffectTexts);

struct typed_text {
    int type;
    const char *text;
};

// The mix includes a text without any digits, so input that holds no number is timed too.
void BM_ParseText(benchmark::State &state) {
    const typed_text texts[] = {
        {VT_EQ_FREQ, "1kHz"},   {VT_EQ_FREQ, "1000"}, {VT_THRESHOLD, "-12.5 dB"},
        {VT_PAN, "L 30%"},      {VT_RATIO, "1:4"},    {VT_EQ_Q, "2.675"},
        {VT_SEND, "+6"},        {VT_ATTACK, "3.1ms"}, {VT_SWITCH, "1"},
        {VT_FADER, "nonsense"},
    };
    value_parse_word(VT_EQ_FREQ, 0, "1kHz", 0); // compile the patterns outside the timed loop
    alloc_meter m;
    for (auto _ : state)
        for (const typed_text &t : texts)
            benchmark::DoNotOptimize(value_parse_word(t.type, 1200, t.text, 0));
    // The factor is the number of entries in texts.
    m.report(state, state.iterations() * 10);
}
BENCHMARK(BM_ParseText);

void BM_Ipv4TextValid(benchmark::State &state) {
    alloc_meter m;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ipv4_text_valid("192.168.100.254"));
        // 256 is above the octet limit of 255 and stands last, so the fault shows only at the end
        // of the text.
        benchmark::DoNotOptimize(ipv4_text_valid("192.168.1.256"));
    }
    m.report(state, state.iterations() * 2);
}
BENCHMARK(BM_Ipv4TextValid);

} // namespace
