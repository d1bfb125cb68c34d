#pragma once
#include <cstddef>
#include <cstdint>

// Link faults for tests and demonstrations: a share (percent) of datagrams dropped, duplicated,
// corrupted or delayed on their way out, a share of incoming ones dropped, or no answer at all.

struct sim_faults {
    double drop_out = 0;   // percent of sent datagrams lost
    double drop_in = 0;    // percent of received datagrams lost before the mixer sees them
    double duplicate = 0;  // percent of sent datagrams sent twice
    double corrupt = 0;    // percent of sent datagrams with one bit flipped
    double delay = 0;      // percent of sent datagrams held back...
    uint32_t delay_ms = 0; // ...this long
    bool mute = false;     // neither read nor answer anything
    uint64_t rng = 0x9E3779B97F4A7C15ull;

    uint64_t dropped_out = 0, dropped_in = 0, duplicated = 0, corrupted = 0, delayed = 0;
};

void sim_faults_seed(sim_faults *f, uint64_t seed);
void sim_faults_clear(sim_faults *f);
// True with the given probability in percent (0 never, 100 always).
bool sim_faults_chance(sim_faults *f, double percent);
// Flips one bit of one byte; a single flipped bit always fails the frame checksum.
void sim_faults_corrupt(sim_faults *f, uint8_t *bytes, size_t n);
bool sim_faults_active(const sim_faults *f);
