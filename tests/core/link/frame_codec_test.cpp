/*
 * Checks the checksum, building, datagram validation and sending of link frames against bytes
 * written out by hand and against a separate bitwise checksum. The expected bytes show the layout:
 * 0x80, a length byte, the command, the payload and a CRC-16 with its high byte first. The length
 * byte counts what the checksum covers, lead byte included, so a 7-byte frame holds 5. The sending
 * tests work through global state (transport, log_sent, trace and fake tick), which their fixture
 * sets up before and restores after each test.
 */
#include "link/frame.h"
#include "platform/tick.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

// Bit-by-bit CRC-16 (reflected 0xA001, initial 0xFFFF): the slow form of the table-driven one.
uint16_t reference_crc(const uint8_t *p, size_t n) {
    uint16_t crc = 0xFFFF;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        // One pass per bit, lowest first: the value shifts right, and 0xA001 is folded in when the
        // bit shifted out was 1. So 0x0002 becomes 0x0001, and 0x0001 becomes 0xA001.
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

TEST(FrameCrc16, check_value_of_123456789_is_4B37) {
    const char *text = "123456789";
    EXPECT_EQ(frame_crc16(reinterpret_cast<const uint8_t *>(text), 9), 0x4B37);
}

TEST(FrameCrc16, empty_input_gives_the_initial_value) {
    EXPECT_EQ(frame_crc16(nullptr, 0), 0xFFFF);
}

TEST(FrameCrc16, agrees_with_the_bitwise_form_for_every_length_and_alignment) {
    // The fixed seed gives the same data on every run, so a reported start and length can be
    // reproduced.
    std::mt19937 rng(7);
    bytes data(600);
    for (auto &b : data)
        b = static_cast<uint8_t>(rng());
    // Lengths run one by one from 0 to 70 and then in steps of 37 (107, 144, ...), so the short
    // ones are covered completely for each of the nine start offsets.
    for (size_t start = 0; start < 9; ++start)
        for (size_t n = 0; n + start <= data.size(); n += (n < 70 ? 1 : 37))
            ASSERT_EQ(frame_crc16(data.data() + start, n), reference_crc(data.data() + start, n))
                << "start " << start << " length " << n;
}

TEST(FrameBuild, builds_the_read_frame_of_the_example) {
    const uint8_t payload[] = {0x00, 0x00};
    uint8_t buf[16];
    // Two payload bytes plus lead, length, command and two checksum bytes make 7. The length byte
    // is 2 + 3 = 5, and 0x13C5 is the checksum over the first five bytes.
    ASSERT_EQ(frame_build(buf, sizeof buf, CMD_PARAM_READ, payload, 2), 7u);
    EXPECT_EQ(bytes(buf, buf + 7), (bytes{0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5}));
}

TEST(FrameBuild, builds_the_identity_request) {
    const uint8_t payload[] = {0x00};
    uint8_t buf[16];
    ASSERT_EQ(frame_build(buf, sizeof buf, CMD_IDENTITY, payload, 1), 6u);
    EXPECT_EQ(bytes(buf, buf + 6), (bytes{0x80, 0x04, 0x00, 0x00, 0x25, 0x68}));
}

TEST(FrameBuild, empty_payload_needs_exactly_five_bytes) {
    uint8_t buf[5];
    ASSERT_EQ(frame_build(buf, 5, CMD_WIFI_SCAN, nullptr, 0), 5u);
    // The three bytes before the checksum are already in the buffer, so the reference can run over
    // the result itself.
    const uint16_t crc = reference_crc(buf, 3);
    EXPECT_EQ(bytes(buf, buf + 5), (bytes{0x80, 0x03, CMD_WIFI_SCAN, uint8_t(crc >> 8), uint8_t(crc)}));
    uint8_t small[4] = {1, 2, 3, 4};
    EXPECT_EQ(frame_build(small, 4, CMD_WIFI_SCAN, nullptr, 0), 0u);
    EXPECT_EQ(bytes(small, small + 4), (bytes{1, 2, 3, 4})) << "a failed build writes nothing";
}

TEST(FrameBuild, accepts_a_payload_already_in_place) {
    // The payload sits at offset 3, exactly where the finished frame needs it. Source and
    // destination coincide, so the build must keep these bytes while it fills in the header and
    // checksum around them.
    uint8_t buf[16] = {0, 0, 0, 0x00, 0x00};
    ASSERT_EQ(frame_build(buf, sizeof buf, CMD_PARAM_READ, buf + 3, 2), 7u);
    EXPECT_EQ(bytes(buf, buf + 7), (bytes{0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5}));
}

TEST(FrameBuild, largest_frame_is_256_bytes) {
    bytes payload(252, 0x55);
    bytes buf(300);
    // 251 payload bytes give a length byte of 254 and 256 bytes in total. One more would make the
    // length byte 255, which is refused although the 300-byte buffer has room.
    EXPECT_EQ(frame_build(buf.data(), buf.size(), CMD_MEDIA_COMMAND, payload.data(), 251), 256u);
    EXPECT_EQ(buf[1], 254);
    EXPECT_TRUE(frame_check_datagram(buf.data(), 256));
    EXPECT_EQ(frame_build(buf.data(), buf.size(), CMD_MEDIA_COMMAND, payload.data(), 252), 0u)
        << "a length byte of 255 marks a frame no receiver accepts";
}

TEST(FrameBuild, null_buffer_or_missing_payload_fails) {
    uint8_t buf[16];
    EXPECT_EQ(frame_build(nullptr, 16, 1, nullptr, 0), 0u);
    // A null payload is an error here because three bytes are asked for; with a payload length of
    // 0 it is accepted, as in the five-byte test above.
    EXPECT_EQ(frame_build(buf, sizeof buf, 1, nullptr, 3), 0u);
}

// ---- datagrams

bytes example_frame() {
    return {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};
}

TEST(FrameCheckDatagram, accepts_the_example_frames) {
    const bytes identity = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};
    EXPECT_TRUE(frame_check_datagram(identity.data(), identity.size()));
    const bytes read = example_frame();
    EXPECT_TRUE(frame_check_datagram(read.data(), read.size()));
}

TEST(FrameCheckDatagram, any_changed_byte_fails) {
    for (const bytes &good : {example_frame(), bytes{0x80, 0x04, 0x00, 0x00, 0x25, 0x68}}) {
        for (size_t pos = 0; pos < good.size(); ++pos) {
            // Single bits and all eight at once. In the length byte a flip also moves the place
            // where the checksum is expected: 0x05 ^ 0x01 puts it one byte early, 0x05 ^ 0x80 far
            // past the datagram.
            for (uint8_t flip : {0x01, 0x10, 0x80, 0xFF}) {
                bytes bad = good;
                bad[pos] ^= flip;
                EXPECT_FALSE(frame_check_datagram(bad.data(), bad.size()))
                    << "byte " << pos << " ^ " << int(flip);
            }
        }
    }
}

TEST(FrameCheckDatagram, datagram_shorter_than_its_frame_is_invalid) {
    const bytes good = example_frame();
    for (size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(frame_check_datagram(good.data(), n)) << "length " << n;
    EXPECT_FALSE(frame_check_datagram(nullptr, 7));
}

TEST(FrameCheckDatagram, bytes_after_the_frame_are_ignored) {
    bytes longer = example_frame();
    longer.push_back(0xAA);
    EXPECT_TRUE(frame_check_datagram(longer.data(), longer.size()));
}

TEST(FrameCheckDatagram, length_FF_FF_means_a_262_byte_checksum_span) {
    bytes d(264);
    d[0] = 0x80;
    // With 0xFF in both bytes 1 and 2 the checksum sits at 262 and 263, not at 255 and 256 where a
    // length byte of 255 alone puts it (next test).
    d[1] = 0xFF;
    d[2] = 0xFF;
    for (size_t i = 3; i < 262; ++i)
        d[i] = static_cast<uint8_t>(i * 7);
    const uint16_t crc = reference_crc(d.data(), 262);
    d[262] = static_cast<uint8_t>(crc >> 8);
    d[263] = static_cast<uint8_t>(crc);
    EXPECT_TRUE(frame_check_datagram(d.data(), 264));
    EXPECT_FALSE(frame_check_datagram(d.data(), 263)) << "the checksum lies past the datagram";
    // Heap copy of exactly 263 bytes: under ASan a read past the datagram would be reported.
    std::vector<uint8_t> cut(d.begin(), d.begin() + 263);
    EXPECT_FALSE(frame_check_datagram(cut.data(), cut.size()));
}

TEST(FrameCheckDatagram, length_FF_alone_needs_257_bytes) {
    // The 0x11 fill keeps byte 2 different from 0xFF, so the checksum follows 255 covered bytes.
    // frame_build refuses to make this length, but the datagram check accepts it.
    bytes d(257, 0x11);
    d[0] = 0x80;
    d[1] = 0xFF;
    const uint16_t crc = reference_crc(d.data(), 255);
    d[255] = static_cast<uint8_t>(crc >> 8);
    d[256] = static_cast<uint8_t>(crc);
    EXPECT_TRUE(frame_check_datagram(d.data(), 257));
    EXPECT_FALSE(frame_check_datagram(d.data(), 256));
}

TEST(FrameCheckDatagram, wrong_lead_byte_or_frame_without_command_byte_is_invalid) {
    bytes d = example_frame();
    d[0] = 0x81;
    EXPECT_FALSE(frame_check_datagram(d.data(), d.size()));
    // 80 02 B1 E1 carries a correct checksum over 80 02 but no command byte.
    const bytes headless = {0x80, 0x02, 0xB1, 0xE1};
    // Shows that the checksum itself matches, so the refusal below is owed to the length of 2.
    ASSERT_EQ(reference_crc(headless.data(), 2), 0xB1E1);
    EXPECT_FALSE(frame_check_datagram(headless.data(), headless.size()));
}

// ---- sending and the hex trace

bytes g_sent;
// Takes the place of a transport. It has no context argument, so the bytes go to a global;
// appending makes an unexpected second send show up in the comparison.
void capture_send(const uint8_t *p, size_t n) {
    g_sent.insert(g_sent.end(), p, p + n);
}

struct FrameSendTest : ::testing::Test {
    void SetUp() override {
        // A fixed tick makes the "ts:" part of the trace predictable.
        tick_fake_enable(1234);
        g_sent.clear();
        hex_trace_reset();
    }
    void TearDown() override {
        // A leftover transport or log_sent would change the tests that rely on neither being set.
        frame_set_transport_send(nullptr);
        log_sent = false;
        hex_trace_reset();
        tick_fake_disable();
    }
};

TEST_F(FrameSendTest, hands_the_frame_to_the_transport_and_traces_it_when_asked) {
    frame_set_transport_send(capture_send);
    log_sent = true;
    const bytes f = example_frame();
    testing::internal::CaptureStdout();
    frame_send(f.data(), f.size());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "S: 800506000013C5 ts: 1234\n");
    EXPECT_EQ(g_sent, f);
}

TEST_F(FrameSendTest, stays_quiet_without_the_option) {
    frame_set_transport_send(capture_send);
    const bytes f = example_frame();
    testing::internal::CaptureStdout();
    frame_send(f.data(), f.size());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(g_sent, f);
}

TEST_F(FrameSendTest, without_a_transport_the_frame_is_only_traced) {
    log_sent = true;
    const bytes f = example_frame();
    testing::internal::CaptureStdout();
    frame_send(f.data(), f.size());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "S: 800506000013C5 ts: 1234\n");
}

TEST_F(FrameSendTest, does_not_check_the_frame) {
    frame_set_transport_send(capture_send);
    // Neither the lead byte nor the size fits a frame, yet both bytes must arrive: validity is up
    // to the caller.
    const bytes junk = {0x01, 0x02};
    frame_send(junk.data(), junk.size());
    EXPECT_EQ(g_sent, junk);
}

TEST_F(FrameSendTest, hex_trace_prints_prefix_upper_case_pairs_and_tick) {
    const bytes b = {0x00, 0xAB, 0x0F, 0xF0};
    testing::internal::CaptureStdout();
    hex_trace("R: ", b.data(), b.size());
    // With no bytes the line is still printed, which leaves two blanks between the prefix's colon
    // and "ts:".
    hex_trace("R: ", nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "R: 00AB0FF0 ts: 1234\nR:  ts: 1234\n");
}

} // namespace
