#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "link/frame.h"

// Byte queue from one reader thread (the only producer) to the main thread (the only consumer).
// Holds at most RX_QUEUE_SIZE - 1 bytes. The producer stores a byte and then publishes the write
// index (release); the consumer reads the write index (acquire), then the byte, then publishes
// the read index (release). No lock is needed.

constexpr size_t RX_QUEUE_SIZE = 1024;
constexpr size_t RX_MOVE_CHUNK = 320; // bytes moved into rx_ring per pass

struct rx_queue {
    uint8_t storage[RX_QUEUE_SIZE];
    std::atomic<uint32_t> read_index;
    std::atomic<uint32_t> write_index;
};

void rx_queue_init(rx_queue *q);
// Producer side. False when the queue is full (the byte is lost).
bool rx_queue_push(rx_queue *q, uint8_t byte);
// Producer side: pushes bytes until the queue is full; returns how many went in.
size_t rx_queue_push_bytes(rx_queue *q, const uint8_t *bytes, size_t n);
// Consumer side. False when the queue is empty.
bool rx_queue_pop(rx_queue *q, uint8_t *out);
// Consumer side: bytes waiting.
size_t rx_queue_count(const rx_queue *q);

// The receive step of the serial and UDP transports: pops at most 320 queued bytes, traces them
// with "R: " when log_received is on, and writes them to the ring as one chunk; a chunk that does
// not fit is dropped whole. Returns the number of bytes popped.
size_t rx_queue_move_to_ring(rx_queue *q, byte_ring *ring);
