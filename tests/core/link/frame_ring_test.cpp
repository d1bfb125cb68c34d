/*
 * Pins down the byte ring that buffers link data: writing, peeking, copying and consuming across
 * the wrap, and telling full from empty. Equal read and write indexes occur in both states, so the
 * full flag decides between them and has to be kept right by each write and consume. Writes are
 * all or nothing; with overwrite on, the oldest bytes give way, but a write above the capacity
 * still fails. The last test covers the shared rx_ring, which rx_ring_create sets up anew.
 */
#include "link/frame.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

bytes seq(uint8_t first, size_t n) {
    bytes b(n);
    std::iota(b.begin(), b.end(), first);
    return b;
}

bytes contents(const byte_ring &r) {
    bytes out(ring_count(&r));
    // Copies from offset 0 without consuming, so a test can compare the contents and carry on with
    // the same ring. EXPECT is used because the function returns a value.
    EXPECT_EQ(ring_copy(&r, 0, out.size(), out.data()), out.size());
    return out;
}

struct RingTest : ::testing::Test {
    uint8_t storage[8] = {};
    byte_ring ring{};
    // The ring works on the fixture's own 8 bytes, with overwrite off.
    void SetUp() override { ring_init(&ring, storage, sizeof storage, false); }
};

TEST_F(RingTest, new_ring_is_empty) {
    uint8_t b;
    EXPECT_EQ(ring_count(&ring), 0u);
    EXPECT_FALSE(ring_peek(&ring, 0, &b));
    EXPECT_EQ(ring_consume(&ring, 3), 0u);
    EXPECT_FALSE(ring.full);
}

TEST_F(RingTest, peek_and_copy_see_bytes_from_the_read_position) {
    const bytes in = {10, 11, 12, 13, 14};
    ASSERT_TRUE(ring_write(&ring, in.data(), in.size()));
    uint8_t b = 0;
    EXPECT_TRUE(ring_peek(&ring, 4, &b));
    EXPECT_EQ(b, 14);
    EXPECT_FALSE(ring_peek(&ring, 5, &b)) << "offset at count";
    uint8_t out[8] = {};
    // Eight bytes are asked for from offset 2, but five are stored, so 5 - 2 = 3 are copied.
    EXPECT_EQ(ring_copy(&ring, 2, 8, out), 3u) << "copy stops at the stored bytes";
    EXPECT_EQ(bytes(out, out + 3), (bytes{12, 13, 14}));
    EXPECT_EQ(ring_copy(&ring, 5, 1, out), 0u);
}

TEST_F(RingTest, writes_and_reads_wrap_around_the_end) {
    const bytes a = seq(1, 6);
    ASSERT_TRUE(ring_write(&ring, a.data(), a.size()));
    // One byte stays at index 5. The next six go to 6 and 7 and then to 0 to 3, so the stored run
    // of seven crosses the end.
    EXPECT_EQ(ring_consume(&ring, 5), 5u);
    const bytes b = seq(20, 6);
    ASSERT_TRUE(ring_write(&ring, b.data(), b.size()));
    EXPECT_EQ(ring_count(&ring), 7u);
    EXPECT_EQ(contents(ring), (bytes{6, 20, 21, 22, 23, 24, 25}));
    uint8_t v = 0;
    EXPECT_TRUE(ring_peek(&ring, 6, &v));
    EXPECT_EQ(v, 25);
}

TEST_F(RingTest, full_flag_tells_a_full_ring_from_an_empty_one) {
    const bytes a = seq(1, 8);
    ASSERT_TRUE(ring_write(&ring, a.data(), a.size()));
    EXPECT_TRUE(ring.full);
    // The indexes are equal, as in a new ring; without the flag the count would come out as 0.
    EXPECT_EQ(ring.write_index, ring.read_index);
    EXPECT_EQ(ring_count(&ring), 8u);
    EXPECT_EQ(contents(ring), a);
    EXPECT_EQ(ring_consume(&ring, 1), 1u);
    EXPECT_FALSE(ring.full);
    EXPECT_EQ(ring_count(&ring), 7u);
}

TEST_F(RingTest, full_flag_is_set_when_a_wrapping_write_meets_the_read_index) {
    const bytes a = seq(1, 5);
    ASSERT_TRUE(ring_write(&ring, a.data(), 5));
    // Both indexes now stand at 5, so eight more bytes wrap and end at 5 again, the full state
    // away from index 0.
    ring_consume(&ring, 5);
    const bytes b = seq(30, 8);
    ASSERT_TRUE(ring_write(&ring, b.data(), 8));
    EXPECT_TRUE(ring.full);
    EXPECT_EQ(contents(ring), b);
}

TEST_F(RingTest, consuming_nothing_keeps_a_full_ring_full) {
    const bytes a = seq(1, 8);
    ASSERT_TRUE(ring_write(&ring, a.data(), 8));
    // The indexes of a full ring are equal, so clearing the flag here would turn eight stored
    // bytes into none.
    EXPECT_EQ(ring_consume(&ring, 0), 0u);
    EXPECT_EQ(ring_count(&ring), 8u) << "the stored bytes must not vanish";
}

TEST_F(RingTest, consume_removes_at_most_what_is_stored) {
    const bytes a = seq(1, 8);
    ASSERT_TRUE(ring_write(&ring, a.data(), 8));
    EXPECT_EQ(ring_consume(&ring, 100), 8u);
    EXPECT_EQ(ring_count(&ring), 0u);
    EXPECT_FALSE(ring.full);
    // Writing again shows that the emptied ring is usable and that no old byte comes back.
    ASSERT_TRUE(ring_write(&ring, a.data(), 3));
    EXPECT_EQ(contents(ring), (bytes{1, 2, 3}));
}

TEST_F(RingTest, write_without_room_fails_and_changes_nothing) {
    const bytes a = seq(1, 6);
    ASSERT_TRUE(ring_write(&ring, a.data(), 6));
    const bytes b = seq(50, 3);
    // Two bytes are free and three are offered; taking just the two that fit would leave a torn
    // chunk in the stream.
    EXPECT_FALSE(ring_write(&ring, b.data(), 3));
    EXPECT_EQ(contents(ring), a);
    EXPECT_TRUE(ring_write(&ring, b.data(), 2)) << "exactly the free room fits";
    EXPECT_TRUE(ring.full);
}

TEST_F(RingTest, write_of_nothing_or_more_than_capacity_fails) {
    const bytes a = seq(1, 9);
    EXPECT_FALSE(ring_write(&ring, a.data(), 0));
    EXPECT_FALSE(ring_write(&ring, a.data(), 9));
    EXPECT_FALSE(ring_write(&ring, nullptr, 3));
    EXPECT_EQ(ring_count(&ring), 0u);
}

TEST(RingOverwrite, drops_the_oldest_bytes_to_make_room) {
    uint8_t storage[8];
    byte_ring ring{};
    ring_init(&ring, storage, sizeof storage, true);
    const bytes a = seq(1, 6);
    ASSERT_TRUE(ring_write(&ring, a.data(), 6));
    const bytes b = seq(20, 4);
    // 6 + 4 is two more than the capacity of 8, so the bytes 1 and 2 are dropped.
    ASSERT_TRUE(ring_write(&ring, b.data(), 4));
    EXPECT_TRUE(ring.full);
    EXPECT_EQ(contents(ring), (bytes{3, 4, 5, 6, 20, 21, 22, 23}));
    const bytes c = seq(40, 8);
    ASSERT_TRUE(ring_write(&ring, c.data(), 8));
    EXPECT_EQ(contents(ring), c);
    const bytes d = seq(60, 9);
    // The refusal has to come before old bytes are dropped, so the contents stay as they were.
    EXPECT_FALSE(ring_write(&ring, d.data(), 9)) << "a write larger than the ring still fails";
    EXPECT_EQ(contents(ring), c);
}

TEST(RxRing, is_1024_bytes_without_overwrite) {
    rx_ring_create();
    EXPECT_EQ(rx_ring.capacity, RX_RING_SIZE);
    EXPECT_EQ(RX_RING_SIZE, 1024u);
    EXPECT_FALSE(rx_ring.overwrite);
    EXPECT_EQ(ring_count(&rx_ring), 0u);
    const bytes big(1024, 0x41);
    EXPECT_TRUE(ring_write(&rx_ring, big.data(), big.size()));
    EXPECT_FALSE(ring_write(&rx_ring, big.data(), 1)) << "a chunk that does not fit is dropped";
    EXPECT_EQ(ring_count(&rx_ring), 1024u);
    // Creating the ring again empties it, which also leaves the shared ring clean for whatever
    // runs next.
    rx_ring_create();
    EXPECT_EQ(ring_count(&rx_ring), 0u);
}

} // namespace
