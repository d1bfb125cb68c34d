/*
 * Rolls the dice for simulated link faults: each decision draws from the generator state kept in
 * the struct, so one seed and one order of calls repeat the same faults.
 */
#include "sim_faults.h"

namespace {

uint64_t next(sim_faults *f) {
    // xorshift64*: fast, and reproducible from a seed.
    f->rng ^= f->rng >> 12;
    f->rng ^= f->rng << 25;
    f->rng ^= f->rng >> 27;
    return f->rng * 0x2545F4914F6CDD1Dull;
}

} // namespace

void sim_faults_seed(sim_faults *f, uint64_t seed) {
    // Zero would stay zero through every xorshift step.
    f->rng = seed ? seed : 0x9E3779B97F4A7C15ull;
}

void sim_faults_clear(sim_faults *f) {
    f->drop_out = f->drop_in = f->duplicate = f->corrupt = f->delay = 0;
    f->delay_ms = 0;
    f->mute = false;
}

bool sim_faults_chance(sim_faults *f, double percent) {
    if (percent <= 0) return false;
    if (percent >= 100) return true;
    // The top 53 bits become a fraction in [0, 1).
    return double(next(f) >> 11) * (1.0 / 9007199254740992.0) * 100.0 < percent;
}

void sim_faults_corrupt(sim_faults *f, uint8_t *bytes, size_t n) {
    if (n == 0) return;
    uint64_t r = next(f);
    // Low three bits pick the bit, the rest the byte.
    bytes[(r >> 8) % n] ^= uint8_t(1u << (r & 7));
}

bool sim_faults_active(const sim_faults *f) {
    return f->mute || f->drop_out > 0 || f->drop_in > 0 || f->duplicate > 0 || f->corrupt > 0 ||
           (f->delay > 0 && f->delay_ms > 0);
}
