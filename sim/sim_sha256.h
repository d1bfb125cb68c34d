#pragma once
#include <cstddef>
#include <cstdint>

// SHA-256, for the password record: the simulator never keeps the password itself, only a salted,
// stretched digest of it.

constexpr size_t SIM_SHA256_SIZE = 32;

struct sim_sha256_ctx {
    uint32_t h[8];
    uint64_t total;
    uint8_t block[64];
    size_t used;
};

void sim_sha256_init(sim_sha256_ctx *ctx);
void sim_sha256_update(sim_sha256_ctx *ctx, const void *data, size_t n);
void sim_sha256_final(sim_sha256_ctx *ctx, uint8_t out[SIM_SHA256_SIZE]);
void sim_sha256(const void *data, size_t n, uint8_t out[SIM_SHA256_SIZE]);
