/*
 * Computes SHA-256 digests, either in one call or piece by piece. Init must come first, update may
 * then run any number of times, and final pads the message and writes the digest. The context
 * carries the running hash, the bytes of an unfinished block and the total length between calls.
 */
#include "sim_sha256.h"

#include <cstring>

#include "platform/byte_order.h"

namespace {

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must stay within 1 to 31, since a shift by 32 is undefined.
uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

void compress(sim_sha256_ctx *ctx, const uint8_t *p) {
    uint32_t w[64];
    for (int i = 0; i < 16; i++)
        w[i] = be32_get(p + 4 * i);
    // Each further schedule word mixes four earlier ones; the sums wrap modulo 2^32, as the
    // algorithm requires.
    for (int i = 16; i < 64; i++) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = ctx->h[0], b = ctx->h[1], c = ctx->h[2], d = ctx->h[3];
    uint32_t e = ctx->h[4], f = ctx->h[5], g = ctx->h[6], h = ctx->h[7];
    for (int i = 0; i < 64; i++) {
        uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The variables shift from h down to a so that each takes its neighbour's old value; e
        // needs d before d is overwritten.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    ctx->h[0] += a;
    ctx->h[1] += b;
    ctx->h[2] += c;
    ctx->h[3] += d;
    ctx->h[4] += e;
    ctx->h[5] += f;
    ctx->h[6] += g;
    ctx->h[7] += h;
}

} // namespace

void sim_sha256_init(sim_sha256_ctx *ctx) {
    static const uint32_t init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    memcpy(ctx->h, init, sizeof init);
    ctx->total = 0;
    ctx->used = 0;
}

void sim_sha256_update(sim_sha256_ctx *ctx, const void *data, size_t n) {
    const uint8_t *p = static_cast<const uint8_t *>(data);
    ctx->total += n;
    // Between calls used stays below 64, as a full block is compressed at once. From an empty
    // block, 100 bytes cause one compression and leave 36 waiting.
    while (n > 0) {
        size_t take = 64 - ctx->used;
        if (take > n) take = n;
        memcpy(ctx->block + ctx->used, p, take);
        ctx->used += take;
        p += take;
        n -= take;
        if (ctx->used == 64) {
            compress(ctx, ctx->block);
            ctx->used = 0;
        }
    }
}

void sim_sha256_final(sim_sha256_ctx *ctx, uint8_t out[SIM_SHA256_SIZE]) {
    // The length is taken before padding, because the padding also goes through update and raises
    // total.
    uint64_t bits = ctx->total * 8;
    uint8_t pad = 0x80;
    sim_sha256_update(ctx, &pad, 1);
    uint8_t zero = 0;
    // Stopping at 56 leaves room for the 8 length bytes. A 3-byte message gets 0x80 and 52 zeros;
    // with 60 bytes pending, the zeros first complete that block and then fill 56 bytes of
    // another.
    while (ctx->used != 56)
        sim_sha256_update(ctx, &zero, 1);
    uint8_t len[8];
    for (int i = 0; i < 8; i++)
        len[i] = uint8_t(bits >> (56 - 8 * i));
    sim_sha256_update(ctx, len, 8);
    for (int i = 0; i < 8; i++)
        be32_put(out + 4 * i, ctx->h[i]);
}

void sim_sha256(const void *data, size_t n, uint8_t out[SIM_SHA256_SIZE]) {
    sim_sha256_ctx ctx;
    sim_sha256_init(&ctx);
    sim_sha256_update(&ctx, data, n);
    sim_sha256_final(&ctx, out);
}
