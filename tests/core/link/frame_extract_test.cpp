/*
 * Drives frame_extract over a byte ring filled with whole, cut, damaged and over-long frames mixed
 * with noise. A positive result is the size of the frame copied out, 0 means no frame could be
 * taken, and -1 means one was thrown away because it exceeds the destination. Strict mode works at
 * the head of the ring: it drops noise and failed lead bytes but waits for an incomplete frame.
 * Search mode looks past such obstacles and consumes bytes only together with a frame it finds.
 */
#include "link/frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

const bytes READ_FRAME = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};
const bytes IDENTITY_FRAME = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};

bytes make_frame(uint8_t cmd, const bytes &payload) {
    bytes f(payload.size() + 5);
    // EXPECT is used because a fatal assertion needs a function returning void. The buffer is an
    // exact fit, so the size returned must equal it.
    EXPECT_EQ(frame_build(f.data(), f.size(), cmd, payload.data(), payload.size()), f.size());
    return f;
}

// The left operand is taken by value, so chained sums grow a copy and the frame constants stay
// unchanged.
bytes operator+(bytes a, const bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A ring large enough for the cases, optionally started at an offset so that data wraps.
struct ExtractFixture : ::testing::Test {
    uint8_t storage[1024];
    byte_ring ring{};
    uint8_t dst[FRAME_BUF_SIZE];

    void load(const bytes &data, size_t start = 0) {
        // Starting the ring afresh lets one test load several cases in turn.
        ring_init(&ring, storage, sizeof storage, false);
        if (start > 0) {
            bytes pad(start, 0);
            ASSERT_TRUE(ring_write(&ring, pad.data(), pad.size()));
            // Consuming the padding moves the read position to start, so the data begins there; a
            // start of 1020 leaves four bytes before the end of the storage.
            ring_consume(&ring, start);
        }
        // ring_write reports failure for a length of 0, so empty data must not reach it.
        if (!data.empty()) {
            ASSERT_TRUE(ring_write(&ring, data.data(), data.size()));
        }
    }
    void append(const bytes &data) { ASSERT_TRUE(ring_write(&ring, data.data(), data.size())); }
    int take(bool search) { return frame_extract(&ring, dst, sizeof dst, search); }
    bytes frame(int n) const { return bytes(dst, dst + n); }
    bytes left() const {
        bytes out(ring_count(&ring));
        // Copies without consuming, so a test can look at the ring and then go on extracting.
        ring_copy(&ring, 0, out.size(), out.data());
        return out;
    }
    // The dispatcher's order: strict until nothing comes, then search until nothing comes.
    std::vector<bytes> drain() {
        std::vector<bytes> got;
        for (bool search : {false, true}) {
            for (;;) {
                const int n = take(search);
                if (n == 0) break;
                // A result of -1 has removed bytes as well, so the loop goes on; 0 is what ends a
                // mode.
                if (n > 0) got.push_back(frame(n));
            }
        }
        return got;
    }
};

TEST_F(ExtractFixture, strict_mode_drops_noise_before_lead_byte) {
    load(bytes{0x41} + READ_FRAME);
    ASSERT_EQ(take(false), 7);
    EXPECT_EQ(frame(7), READ_FRAME);
    EXPECT_TRUE(left().empty());
}

TEST_F(ExtractFixture, incomplete_frame_at_the_head_blocks_strict_mode_but_not_search_mode) {
    const bytes head = {0x80, 0x20, 0x06, 0x00}; // start of a 34-byte frame
    // The head claims 0x20 + 2 = 34 bytes while 11 are buffered. Strict mode cannot tell this from
    // a frame still arriving.
    load(head + READ_FRAME);
    EXPECT_EQ(take(false), 0);
    EXPECT_EQ(left(), head + READ_FRAME) << "strict mode waits for the rest";
    ASSERT_EQ(take(true), 7);
    EXPECT_EQ(frame(7), READ_FRAME);
    EXPECT_TRUE(left().empty()) << "the four leading bytes go with the frame";
}

TEST_F(ExtractFixture, swapped_checksum_loses_the_lead_byte_then_the_rest_byte_by_byte) {
    load({0x80, 0x05, 0x06, 0x00, 0x00, 0xC5, 0x13});
    // One call does it all: after the checksum fails the lead byte goes, and the six bytes behind
    // it contain no 0x80, so they are dropped as noise.
    EXPECT_EQ(take(false), 0);
    EXPECT_TRUE(left().empty());
}

TEST_F(ExtractFixture, checksum_failure_in_search_mode_leaves_the_ring_alone) {
    const bytes bad = {0x80, 0x05, 0x06, 0x00, 0x00, 0xC5, 0x13};
    load(bad);
    EXPECT_EQ(take(true), 0);
    EXPECT_EQ(left(), bad);
}

TEST_F(ExtractFixture, four_bytes_never_yield_a_frame) {
    // 80 02 B1 E1 even checks out over its two first bytes; with 5 bytes the minimum rule is the
    // only thing that stops it, with four bytes it never gets that far.
    const std::vector<bytes> cases = {{0x80, 0x02, 0xB1, 0xE1},
                                      {0x80, 0x04, 0x00, 0x00},
                                      {0x80, 0x80, 0x80, 0x80},
                                      {0x80, 0x03, 0x00, 0x00},
                                      {0x00, 0x00, 0x00, 0x00}};
    for (const bytes &c : cases) {
        for (bool search : {false, true}) {
            load(c);
            EXPECT_EQ(take(search), 0);
            // Just an upper bound, because strict mode may drop bytes that search mode has to
            // keep.
            EXPECT_LE(ring_count(&ring), 4u);
        }
    }
}

TEST_F(ExtractFixture, frame_without_command_byte_is_not_a_frame) {
    // A length byte of 2 leaves no room for a command, so this head must be stepped over although
    // its checksum matches and a whole frame follows.
    load(bytes{0x80, 0x02, 0xB1, 0xE1} + READ_FRAME);
    ASSERT_EQ(take(false), 7);
    EXPECT_EQ(frame(7), READ_FRAME);
    load(bytes{0x80, 0x02, 0xB1, 0xE1} + READ_FRAME);
    ASSERT_EQ(take(true), 7);
    EXPECT_EQ(frame(7), READ_FRAME);
}

TEST_F(ExtractFixture, frames_back_to_back_come_out_in_order_in_both_modes) {
    const bytes f3 = make_frame(CMD_PARAM_REPORT, {0x08, 0x94, 0x00, 0x02});
    for (bool search : {false, true}) {
        load(READ_FRAME + IDENTITY_FRAME + f3);
        ASSERT_EQ(take(search), 7);
        EXPECT_EQ(frame(7), READ_FRAME);
        ASSERT_EQ(take(search), 6);
        EXPECT_EQ(frame(6), IDENTITY_FRAME);
        ASSERT_EQ(take(search), 9);
        EXPECT_EQ(frame(9), f3);
        EXPECT_EQ(take(search), 0);
        EXPECT_TRUE(left().empty());
    }
}

TEST_F(ExtractFixture, truncated_frame_waits_until_its_rest_arrives) {
    // Cuts after 1 to 6 bytes, so the ring ends in turn after the lead byte, the length byte,
    // inside the body and between the two checksum bytes.
    for (size_t cut = 1; cut < READ_FRAME.size(); ++cut) {
        load(bytes(READ_FRAME.begin(), READ_FRAME.begin() + cut));
        EXPECT_EQ(take(false), 0);
        EXPECT_EQ(take(true), 0);
        EXPECT_EQ(ring_count(&ring), cut) << "nothing is consumed";
        append(bytes(READ_FRAME.begin() + cut, READ_FRAME.end()));
        ASSERT_EQ(take(false), 7);
        EXPECT_EQ(frame(7), READ_FRAME);
    }
}

TEST_F(ExtractFixture, frame_across_the_end_of_the_storage_is_cut_out_whole) {
    const bytes big = make_frame(CMD_SETTINGS, bytes(240, 'x'));
    // The start decides what the wrap splits. After two noise bytes, 1020 puts the lead and length
    // bytes last in the storage, 1021 puts the lead byte last and the length byte at index 0, and
    // 900 splits the payload. With 1023 the noise itself wraps.
    for (size_t start : {1020u, 1021u, 1023u, 900u}) {
        load(bytes{0x01, 0x02} + big + READ_FRAME, start);
        ASSERT_EQ(take(false), static_cast<int>(big.size()));
        EXPECT_EQ(frame(static_cast<int>(big.size())), big);
        ASSERT_EQ(take(false), 7);
        EXPECT_EQ(frame(7), READ_FRAME);
    }
}

TEST_F(ExtractFixture, strict_mode_steps_over_a_false_lead_byte_in_noise) {
    // The false frame claims 7 bytes and is complete, so it fails on its checksum instead of
    // waiting; its remaining bytes then go as noise.
    const bytes noise = {0x80, 0x05, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
    load(noise + READ_FRAME);
    ASSERT_EQ(take(false), 7);
    EXPECT_EQ(frame(7), READ_FRAME);
}

TEST_F(ExtractFixture, search_mode_finds_a_frame_behind_a_damaged_one) {
    bytes damaged = make_frame(CMD_PARAM_READ, {0x00, 0x01, 0x00, 0x02});
    // Turns the payload byte 0x01 into 0x41 and leaves the length byte intact, so the frame is
    // complete but its checksum no longer matches.
    damaged[4] ^= 0x40;
    load(damaged + READ_FRAME);
    ASSERT_EQ(take(true), 7);
    EXPECT_EQ(frame(7), READ_FRAME);
    EXPECT_TRUE(left().empty());
}

TEST_F(ExtractFixture, search_mode_without_a_valid_frame_consumes_nothing) {
    // Each 0x80 here starts something incomplete: the first needs 11 bytes and has 7, the second
    // needs 50, and the last has no length byte.
    const bytes junk = {0x10, 0x80, 0x09, 0x01, 0x80, 0x30, 0x00, 0x80};
    load(junk);
    EXPECT_EQ(take(true), 0);
    EXPECT_EQ(left(), junk);
}

TEST_F(ExtractFixture, lead_byte_as_the_last_buffered_byte_is_incomplete) {
    const bytes data = {1, 2, 3, 4, 5, 6, 0x80};
    load(data);
    EXPECT_EQ(take(true), 0);
    EXPECT_EQ(take(false), 0);
    // Strict mode drops the six noise bytes but keeps the lead byte, whose length may still
    // arrive.
    EXPECT_EQ(left(), bytes{0x80});
}

TEST_F(ExtractFixture, over_long_frame_is_discarded_once_complete) {
    bytes longf(257, 0x33);
    longf[0] = 0x80;
    // A length byte of 255 means 255 + 2 = 257 bytes, more than the largest frame of 256.
    longf[1] = 0xFF;
    load(bytes(longf.begin(), longf.begin() + 256));
    EXPECT_EQ(take(false), 0) << "256 of its 257 bytes are not enough";
    append({0x33});
    append(READ_FRAME);
    EXPECT_EQ(take(false), -1);
    EXPECT_EQ(left(), READ_FRAME) << "exactly the 257 bytes are gone";
    ASSERT_EQ(take(false), 7);
}

TEST_F(ExtractFixture, over_long_frame_in_search_mode_goes_with_the_bytes_before_it) {
    bytes longf(257, 0x33);
    longf[0] = 0x80;
    longf[1] = 0xFF;
    load(bytes{0x01, 0x02, 0x03} + longf + READ_FRAME);
    // One call removes the three noise bytes and the 257 of the frame, 260 together, and leaves
    // the next frame for a later call.
    EXPECT_EQ(take(true), -1);
    EXPECT_EQ(left(), READ_FRAME);
}

TEST_F(ExtractFixture, frame_larger_than_the_destination_is_discarded) {
    // 20 payload bytes make a 25-byte frame, too large for the 16-byte destination below. It must
    // go completely, or it would block the frame behind it.
    const bytes f = make_frame(CMD_SETTINGS, bytes(20, 'a'));
    load(f + READ_FRAME);
    uint8_t small[16];
    EXPECT_EQ(frame_extract(&ring, small, sizeof small, false), -1);
    EXPECT_EQ(frame_extract(&ring, small, sizeof small, false), 7);
    EXPECT_EQ(bytes(small, small + 7), READ_FRAME);
}

TEST_F(ExtractFixture, largest_frame_fits_the_256_byte_destination) {
    const bytes f = make_frame(CMD_SETTINGS, bytes(251, 'k'));
    ASSERT_EQ(f.size(), 256u);
    load(f);
    ASSERT_EQ(take(false), 256);
    EXPECT_EQ(frame(256), f);
}

TEST_F(ExtractFixture, search_reaches_past_255_bytes_of_noise_and_ends_with_the_buffer) {
    bytes noise(400, 0x20);
    for (size_t i = 0; i < noise.size(); i += 37)
        noise[i] = 0x80; // false leads all along
    // The real frame starts at offset 402. The head claims 0xF0 + 2 = 242 bytes, and each false
    // lead, followed by 0x20, claims 34; all of them are complete and must fail on their checksum
    // before the search gets there.
    load(bytes{0x80, 0xF0} + noise + READ_FRAME);
    ASSERT_EQ(take(true), 7);
    EXPECT_EQ(frame(7), READ_FRAME);
    EXPECT_TRUE(left().empty());

    bytes leads(1024);
    // Every second byte is a lead that claims 0xFE + 2 = 256 bytes. Those up to offset 768 are
    // complete and fail their checksum, the later ones run past the data, and the full ring must
    // stay as it was.
    for (size_t i = 0; i < leads.size(); ++i)
        leads[i] = (i % 2) ? 0xFE : 0x80;
    load(leads);
    EXPECT_EQ(take(true), 0);
    EXPECT_EQ(ring_count(&ring), 1024u);
}

TEST_F(ExtractFixture, strict_mode_discards_a_full_ring_of_noise) {
    load(bytes(1024, 0x7F));
    EXPECT_EQ(take(false), 0);
    EXPECT_EQ(ring_count(&ring), 0u);
}

TEST_F(ExtractFixture, dispatcher_order_recovers_every_frame_around_damage) {
    bytes cut = make_frame(CMD_PARAM_REPORT, {0x00, 0x40, 0x04, 0xB0});
    // The cut frame still claims 9 bytes, so its check takes in the first four bytes of the
    // corrupt frame. Failing must cost only its own lead byte, not the whole claimed length.
    cut.resize(5); // truncated by a dropped chunk
    bytes corrupt = make_frame(CMD_PARAM_READ, {0x00, 0x01, 0x00, 0x02});
    corrupt[3] ^= 1;
    const bytes f1 = make_frame(CMD_SCENE_CALL, {3});
    const bytes f2 = make_frame(CMD_PANEL, {0x00, 0x10, 0x00, 0x01});
    load(bytes{0x55, 0x66} + f1 + cut + corrupt + f2 + READ_FRAME);
    const std::vector<bytes> got = drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], f1);
    EXPECT_EQ(got[1], f2);
    EXPECT_EQ(got[2], READ_FRAME);
    EXPECT_TRUE(left().empty());
}

TEST_F(ExtractFixture, null_ring_or_destination_is_handled) {
    // Without a ring there is nothing to discard, so the result is 0 and not -1.
    EXPECT_EQ(frame_extract(nullptr, dst, sizeof dst, false), 0);
    load(READ_FRAME);
    EXPECT_EQ(frame_extract(&ring, nullptr, 0, false), -1) << "no room: the frame is discarded";
    EXPECT_TRUE(left().empty());
}

} // namespace
