/*
 * Carries bytes from a reader thread to the main thread through a circular buffer. Each side
 * stores only its own index, and the receive step drains the queue into the frame ring in limited
 * chunks.
 */
#include "link/rx_queue.h"

static uint32_t next_index(uint32_t i) {
    return (i + 1) % RX_QUEUE_SIZE;
}

void rx_queue_init(rx_queue *q) {
    q->read_index.store(0, std::memory_order_relaxed);
    q->write_index.store(0, std::memory_order_release);
}

bool rx_queue_push(rx_queue *q, uint8_t byte) {
    uint32_t w = q->write_index.load(std::memory_order_relaxed);
    uint32_t next = next_index(w);
    // One slot stays empty, so that equal indexes can only mean an empty queue. With read 0 and
    // write 1023, next is 0 and the queue is full.
    if (next == q->read_index.load(std::memory_order_acquire)) return false;
    q->storage[w] = byte;
    q->write_index.store(next, std::memory_order_release);
    return true;
}

size_t rx_queue_push_bytes(rx_queue *q, const uint8_t *bytes, size_t n) {
    size_t pushed = 0;
    while (pushed < n && rx_queue_push(q, bytes[pushed]))
        pushed++;
    return pushed;
}

bool rx_queue_pop(rx_queue *q, uint8_t *out) {
    uint32_t r = q->read_index.load(std::memory_order_relaxed);
    if (r == q->write_index.load(std::memory_order_acquire)) return false;
    *out = q->storage[r];
    // Published after the copy, since the producer may then reuse the slot.
    q->read_index.store(next_index(r), std::memory_order_release);
    return true;
}

size_t rx_queue_count(const rx_queue *q) {
    uint32_t w = q->write_index.load(std::memory_order_acquire);
    uint32_t r = q->read_index.load(std::memory_order_relaxed);
    // Adding the size keeps the difference from going below zero after a wrap: write 5, read 1020
    // gives 9.
    return (w + RX_QUEUE_SIZE - r) % RX_QUEUE_SIZE;
}

size_t rx_queue_move_to_ring(rx_queue *q, byte_ring *ring) {
    size_t n = rx_queue_count(q);
    if (n == 0) return 0;
    if (n > RX_MOVE_CHUNK) n = RX_MOVE_CHUNK;
    uint8_t chunk[RX_MOVE_CHUNK];
    size_t popped = 0;
    while (popped < n && rx_queue_pop(q, &chunk[popped]))
        popped++;
    if (popped == 0) return 0;
    if (log_received) hex_trace_frame("R: ", chunk, popped);
    ring_write(ring, chunk, popped);
    return popped;
}
