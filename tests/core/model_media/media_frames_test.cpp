/*
 * Checks the media client in both directions: the command frames it sends, and the events it
 * raises from status frames and from the item stream. Status frames take effect as they are
 * delivered, and change events come from comparing them with the state held so far. Item bytes
 * instead collect in a ring until media_tick decodes them, so stream tests must tick before they
 * look at events. The same tick notices a silent player, and a fake clock lets the tests step to
 * the exact limit.
 */
#include "media_test_support.h"
#include "model/dispatch.h"
#include "model/engine_slots.h"

#include <cstring>

using namespace media_test;

namespace {

// The call is a plain function pointer, so client functions without arguments fit directly, and
// those with an argument are wrapped in lambdas without captures.
struct Command {
    const char *what;
    void (*call)();
    bytes payload;
};

class MediaCommand : public MediaTest, public ::testing::WithParamInterface<Command> {};

TEST_P(MediaCommand, sends_one_frame_with_its_instructions) {
    GetParam().call();
    ASSERT_EQ(sent().size(), 1u) << GetParam().what;
    EXPECT_EQ(media_payload(sent()[0]), GetParam().payload) << GetParam().what;
}

// An instruction is two argument bytes, low byte first, and then its code. Item 0x00012345 is sent
// as its high half 0x0001 with code 0xD1, its low half 0x2345 with 0xD2, and then 0xD0 with
// argument 1. Digital inputs 0 to 2 are sent as 1 to 3.
INSTANTIATE_TEST_SUITE_P(
    All, MediaCommand,
    ::testing::Values(Command{"udisk", media_select_udisk, {0, 0, 0xA8}},
                      Command{"recorder", media_select_recorder, {0, 0, 0xC8}},
                      Command{"bluetooth", media_select_bluetooth, {0, 0, 0xC7}},
                      Command{"usbaudio", media_select_usbaudio, {0, 0, 0xB5}},
                      Command{"coaxial", [] { media_select_digital(0); }, {1, 0, 0xC3}},
                      Command{"digital 1", [] { media_select_digital(1); }, {2, 0, 0xC3}},
                      Command{"optical", [] { media_select_digital(2); }, {3, 0, 0xC3}},
                      Command{"play", media_play, {0, 0, 0xA0}}, Command{"pause", media_pause, {0, 0, 0xA1}},
                      Command{"toggle", media_toggle, {0, 0, 0xA2}},
                      Command{"prev", media_prev, {0, 0, 0xA4}}, Command{"next", media_next, {0, 0, 0xA6}},
                      Command{"repeat", media_repeat, {0, 0, 0xAA}},
                      Command{"record", media_record, {0, 0, 0xE0}},
                      Command{"play item",
                              [] { media_play_item(0x00012345); },
                              {0x01, 0x00, 0xD1, 0x45, 0x23, 0xD2, 0x01, 0x00, 0xD0}}));

TEST_F(MediaTest, a_digital_input_beyond_2_sends_nothing) {
    // The first value on each side of the range 0 to 2. Such a call is dropped without a frame,
    // and the caller is not told.
    media_select_digital(3);
    media_select_digital(-1);
    EXPECT_TRUE(sent().empty());
}

TEST_F(MediaTest, the_frame_is_lead_length_command_payload_and_crc_high_byte_first) {
    const uint8_t payload[] = {0, 0, 0xA0};
    media_send(payload, 3);
    ASSERT_EQ(sent().size(), 1u);
    const bytes &f = sent()[0];
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(f[0], 0x80);
    // The length covers the three header bytes and the payload but not the CRC: 3 + 3 = 6 in a
    // frame of 8. The CRC is taken over those 6 bytes, and its high byte goes first, unlike the
    // instruction arguments.
    EXPECT_EQ(f[1], 6);
    EXPECT_EQ(f[2], 0x72);
    uint16_t crc = frame_crc16(f.data(), 6);
    EXPECT_EQ(f[6], crc >> 8);
    EXPECT_EQ(f[7], crc & 0xFF);
}

TEST_F(MediaTest, opening_the_root_folder_sends_the_open_folder_sequence_for_id_0) {
    media_scan_start();
    ASSERT_EQ(sent().size(), 1u);
    // Opening a folder uses the same three instructions as playing an item; the final 0xD0 carries
    // 2 here and 1 there.
    EXPECT_EQ(media_payload(sent()[0]), (bytes{0x00, 0x00, 0xD1, 0x00, 0x00, 0xD2, 0x02, 0x00, 0xD0}));
}

TEST_F(MediaTest, status_frames_of_any_length_but_17_change_nothing) {
    // One byte is taken off and one is added, giving the lengths on either side of 17.
    bytes f = player_status(2, 2, 2);
    bytes shorter(f.begin(), f.end() - 1);
    bytes longer = f;
    longer.push_back(0);
    media_on_status_frame(shorter.data(), shorter.size());
    media_on_status_frame(longer.data(), longer.size());
    EXPECT_TRUE(events().names.empty());
    EXPECT_EQ(media_device_state(), 0);
    EXPECT_EQ(media_source(), 0);
}

TEST_F(MediaTest, a_first_status_raises_its_changes_in_order_and_a_repeat_only_the_status_events) {
    // The names are recorded in call order, so this also pins the order: device, source and player
    // changes first, play status next, and the general status last. The last argument, 0x18, shows
    // up as "1 one", where 1 is its high nibble; 0x21 gives "2 all" in the next test.
    deliver(player_status(2, 2, 2, 12, 3, 1, 5, 0x18));
    EXPECT_EQ(events().names, (std::vector<std::string>{"udisk_plugged", "source 2", "player 2",
                                                        "play_status 12 3 1:5 1 one", "status"}));
    events().clear();
    // An identical frame has no differences to report, but the two status events are raised for
    // each such frame because they carry the current values.
    deliver(player_status(2, 2, 2, 12, 3, 1, 5, 0x18));
    EXPECT_EQ(events().names, (std::vector<std::string>{"play_status 12 3 1:5 1 one", "status"}));
    EXPECT_EQ(media_device_state(), 2);
    EXPECT_EQ(media_source(), 2);
    EXPECT_EQ(media_player_state(), 2);
}

TEST_F(MediaTest, play_status_is_raised_only_for_the_disk_and_the_recorder) {
    deliver(player_status(0, 5, 5, 0, 0, 0, 0, 0x21));
    EXPECT_EQ(events().names.back(), "status");
    EXPECT_EQ(events().names[events().names.size() - 2], "play_status 0 0 0:0 2 all");
    events().clear();
    // Source 9 is neither of the two, so play_status is missing although the source and player
    // changes are still reported.
    deliver(player_status(0, 9, 1));
    EXPECT_EQ(events().names, (std::vector<std::string>{"source 9", "player 1", "status"}));
}

TEST_F(MediaTest, plug_and_pull_events_follow_the_device_state) {
    deliver(player_status(4, 0, 1));
    // Going straight from device state 4 to 2 raises two events, and the new device is plugged
    // before the old one is pulled. A listener briefly sees both as present.
    deliver(player_status(2, 0, 1));
    deliver(player_status(0, 0, 1));
    std::vector<std::string> plugs;
    // The same frames also raise player and status events, which are filtered out so that the plug
    // order can be compared alone.
    for (auto &n : events().names)
        if (n.find("plugged") != std::string::npos || n.find("pulled") != std::string::npos)
            plugs.push_back(n);
    EXPECT_EQ(plugs, (std::vector<std::string>{"usbaudio_plugged", "udisk_plugged", "usbaudio_pulled",
                                               "udisk_pulled"}));
}

// The two bytes are active low: 0 in b13 means connected and 0 in b14 means playing, and playing
// counts only while connected. For a disk the same bytes carry other values, the 5 and the 0x18 of
// the earlier status test, so with source 2 zeros here must not turn the flags on.
struct Bluetooth {
    uint8_t source, b13, b14;
    bool connected, playing;
};

class MediaBluetooth : public MediaTest, public ::testing::WithParamInterface<Bluetooth> {};

TEST_P(MediaBluetooth, flags_come_from_the_source_and_bytes_13_and_14) {
    const Bluetooth &b = GetParam();
    deliver(player_status(0, b.source, 1, 0, 0, 0, b.b13, b.b14));
    EXPECT_EQ(media_bt_connected(), b.connected);
    EXPECT_EQ(media_bt_playing(), b.playing);
    const bool raised =
        std::find(events().names.begin(), events().names.end(), "bluetooth") != events().names.end();
    // Both flags start out false, so a frame that leaves them false raises no bluetooth event.
    EXPECT_EQ(raised, b.connected || b.playing);
}

INSTANTIATE_TEST_SUITE_P(Cases, MediaBluetooth,
                         ::testing::Values(Bluetooth{6, 0, 1, true, false}, Bluetooth{6, 0, 0, true, true},
                                           Bluetooth{6, 1, 0, false, false},
                                           Bluetooth{2, 0, 0, false, false}));

TEST_F(MediaTest, a_play_position_frame_raises_on_position_with_the_big_endian_ids) {
    // Kind 0x80 is a play position. The two ids follow with the high byte first: 01 02 03 04 is
    // 16909060, and A0 B0 C0 D0 is 2695938256, too large for a signed 32-bit integer.
    deliver(status_frame({0x80, 42, 3, 7, 0x01, 0x02, 0x03, 0x04, 0xA0, 0xB0, 0xC0, 0xD0}));
    EXPECT_EQ(events().names, (std::vector<std::string>{"position 42 3:7 16909060 2695938256"}));
}

TEST_F(MediaTest, other_kinds_with_the_top_bit_set_are_ignored) {
    // The bytes after the kind would mean a plugged disk in a player status, so an event here
    // would show that an unknown kind was decoded as one.
    deliver(status_frame({0x81, 2, 2, 2}));
    deliver(status_frame({0xFF, 2, 2, 2}));
    EXPECT_TRUE(events().names.empty());
}

TEST_F(MediaTest, silence_over_4000_ms_falls_back_to_an_idle_mixer_once) {
    deliver(player_status(2, 6, 2, 0, 0, 0, 0, 0));
    events().clear();
    // Exactly 4000 ms is still within the limit; the single millisecond added below crosses it.
    tick_fake_advance(4000);
    media_tick();
    EXPECT_TRUE(events().names.empty());
    tick_fake_advance(1);
    media_tick();
    // The fallback raises only what differs from idle, and the device comes last here, unlike in a
    // status frame where it comes first.
    EXPECT_EQ(events().names,
              (std::vector<std::string>{"player 1", "source 0", "bluetooth", "udisk_pulled"}));
    EXPECT_EQ(media_device_state(), 0);
    events().clear();
    // The state is already idle, so a longer silence has nothing left to report.
    tick_fake_advance(5000);
    media_tick();
    EXPECT_TRUE(events().names.empty());
}

TEST_F(MediaTest, silence_pulls_usb_audio_when_no_disk_was_present) {
    // The player is already in state 1 and bluetooth was never on, so only the source and the
    // device change.
    deliver(player_status(4, 9, 1));
    events().clear();
    tick_fake_advance(4001);
    media_tick();
    EXPECT_EQ(events().names, (std::vector<std::string>{"source 0", "usbaudio_pulled"}));
}

// ---------------------------------------------------------------------------------------------
// Item stream

TEST_F(MediaTest, a_packet_split_over_two_chunks_is_decoded_in_the_pass_that_completes_it) {
    // With an empty name a packet is 13 bytes; the name's bytes come on top of that in the other
    // tests.
    bytes pkt = item_packet(0, 7, 0x01, 0x11223344, {});
    ASSERT_EQ(pkt.size(), 13u);
    // Three bytes are not a whole packet. They must stay in the ring, or the remaining ten would
    // lack their start.
    deliver_stream(bytes(pkt.begin(), pkt.begin() + 3));
    media_tick();
    EXPECT_EQ(events().playing_id, 0u);
    deliver_stream(bytes(pkt.begin() + 3, pkt.end()));
    media_tick();
    EXPECT_EQ(events().playing_id, 0x11223344u);
    EXPECT_EQ(events().playing_name, "");
    EXPECT_EQ(media_ring_count(), 0u);
}

TEST_F(MediaTest, a_packet_with_a_bad_checksum_is_skipped_and_the_next_one_found) {
    bytes bad = item_packet(0, 1, 0x01, 1, text_bytes("bad"));
    // Adding 1 makes the checksum wrong whatever its value was, since the cast wraps 255 to 0.
    bad.back() = static_cast<uint8_t>(bad.back() + 1);
    bytes good = item_packet(0, 2, 0x01, 2, text_bytes("good"));
    bytes stream = bad;
    stream.insert(stream.end(), good.begin(), good.end());
    deliver_stream(stream);
    // A single pass must get past the bad packet and still decode the good one.
    media_tick();
    EXPECT_EQ(events().playing_name, "good");
}

TEST_F(MediaTest, noise_before_a_packet_is_dropped) {
    // 0xAB is one more than the start byte 0xAA, so a near match must be dropped as well.
    bytes stream = {0x00, 0x55, 0xAB};
    bytes good = item_packet(0, 2, 0x01, 9, text_bytes("song.mp3"));
    stream.insert(stream.end(), good.begin(), good.end());
    deliver_stream(stream);
    media_tick();
    EXPECT_EQ(events().playing_name, "song.mp3");
}

TEST_F(MediaTest, a_packet_longer_than_256_bytes_is_dropped_whole) {
    // Together with the 18 bytes of the next packet this makes 281, which fits in the 512-byte
    // ring. The packet is dropped for its own length and not for lack of room.
    bytes big = item_packet(0, 1, 0x01, 1, bytes(250, 'x')); // 263 bytes
    bytes good = item_packet(0, 2, 0x01, 2, text_bytes("after"));
    deliver_stream(big);
    deliver_stream(good);
    media_tick();
    EXPECT_EQ(events().playing_name, "") << "the pass that dropped it stops";
    media_tick();
    EXPECT_EQ(events().playing_name, "after");
}

TEST_F(MediaTest, a_valid_checksum_on_a_packet_too_short_for_its_fields_does_not_make_an_item) {
    bytes tiny = {0xAA, 0x00, 0x02, 0x00, 0x00};
    tiny.push_back(static_cast<uint8_t>(0xAA + 0x02)); // L = 2: 5 bytes, checksum right
    // Removing one zero leaves AA 00 02 00 AC. The checksum is the low byte of the sum of the
    // bytes before it, so AC is right, and only the size shows that there is no id or name to
    // read.
    tiny.erase(tiny.begin() + 4);
    bytes good = item_packet(0, 2, 0x01, 2, text_bytes("ok"));
    bytes stream = tiny;
    stream.insert(stream.end(), good.begin(), good.end());
    deliver_stream(stream);
    media_tick();
    EXPECT_EQ(events().playing_name, "ok");
}

TEST_F(MediaTest, at_most_one_valid_packet_is_consumed_per_pass) {
    bytes a = item_packet(0, 1, 0x01, 1, text_bytes("a"));
    bytes b = item_packet(0, 2, 0x01, 2, text_bytes("b"));
    bytes stream = a;
    stream.insert(stream.end(), b.begin(), b.end());
    deliver_stream(stream);
    media_tick();
    EXPECT_EQ(events().playing_name, "a");
    // The second packet is still whole in the ring, 13 bytes plus its one-letter name, and waits
    // for the next pass.
    EXPECT_EQ(media_ring_count(), b.size());
    media_tick();
    EXPECT_EQ(events().playing_name, "b");
}

TEST_F(MediaTest, the_ring_holds_512_bytes_and_drops_a_chunk_that_does_not_fit) {
    for (int i = 0; i < 51; ++i)
        deliver_stream(bytes(10, 0x11));
    EXPECT_EQ(media_ring_count(), 510u);
    // 510 + 3 would be 513, so the whole chunk is refused rather than cut. The 2 bytes that follow
    // fit and fill the ring to its last byte.
    deliver_stream(bytes(3, 0x11));
    EXPECT_EQ(media_ring_count(), 510u);
    deliver_stream(bytes(2, 0x11));
    EXPECT_EQ(media_ring_count(), 512u);
}

TEST_F(MediaTest, the_ring_wraps_and_still_yields_packets) {
    // Shift the ring's positions by 500 bytes of noise that the client drops.
    for (int round = 0; round < 3; ++round) {
        // A round passes 500 + 25 = 525 bytes through the 512-byte ring. If the ring starts at
        // position 0, the first packet covers positions 500 to 524 and runs over the end, and
        // later rounds start from shifted positions.
        for (int i = 0; i < 50; ++i)
            deliver_stream(bytes(10, 0x00));
        media_tick();
        EXPECT_EQ(media_ring_count(), 0u);
        // The name is the same in each round, so the changing id is what shows that a new packet
        // was decoded.
        bytes pkt = item_packet(0, 1, 0x01, static_cast<uint32_t>(round + 1), text_bytes("wrapped name"));
        deliver_stream(pkt);
        media_tick();
        EXPECT_EQ(events().playing_id, static_cast<uint32_t>(round + 1));
        EXPECT_EQ(events().playing_name, "wrapped name");
    }
}

TEST_F(MediaTest, a_chunk_whose_length_byte_exceeds_10_is_dropped_and_0_adds_nothing) {
    bytes p(12, 0xAA);
    // Kind 0x82 carries a piece of the item stream: a length byte and then up to 10 data bytes. A
    // larger length drops the piece whole instead of being clipped to 10.
    p[0] = 0x82;
    p[1] = 11;
    deliver(status_frame(p));
    EXPECT_EQ(media_ring_count(), 0u);
    p[1] = 255;
    deliver(status_frame(p));
    EXPECT_EQ(media_ring_count(), 0u);
    p[1] = 0;
    deliver(status_frame(p));
    EXPECT_EQ(media_ring_count(), 0u);
    p[1] = 10;
    deliver(status_frame(p));
    EXPECT_EQ(media_ring_count(), 10u);
}

TEST_F(MediaTest, a_utf16_name_is_converted_and_a_plain_name_kept) {
    // Units are stored low byte first: A, U+00E9, U+4E2D, then the surrogate pair D83C DFB5, which
    // must join into one four-byte UTF-8 character. The zero unit ends the name, so the Z after it
    // does not appear. Bit 7 of the flag byte, 0x81 against 0x01, marks the name as UTF-16.
    bytes utf16 = {'A', 0, 0xE9, 0, 0x2D, 0x4E, 0x3C, 0xD8, 0xB5, 0xDF, 0, 0, 'Z', 0};
    deliver_stream(item_packet(0, 1, 0x81, 5, utf16));
    media_tick();
    EXPECT_EQ(events().playing_name, "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x8E\xB5");
    deliver_stream(item_packet(0, 1, 0x01, 6, text_bytes("plain.wav")));
    media_tick();
    EXPECT_EQ(events().playing_name, "plain.wav");
}

TEST_F(MediaTest, at_most_126_bytes_of_a_name_are_taken_from_a_packet) {
    // The packet is 213 bytes, below the 256-byte limit, so it is accepted and only its name is
    // cut.
    deliver_stream(item_packet(0, 1, 0x01, 5, bytes(200, 'n')));
    media_tick();
    EXPECT_EQ(events().playing_name, std::string(126, 'n'));
    // A UTF-16 name of 100 units: 63 whole units fit in 126 bytes.
    bytes units;
    for (int i = 0; i < 100; ++i) {
        units.push_back('u');
        units.push_back(0);
    }
    deliver_stream(item_packet(0, 1, 0x81, 5, units));
    media_tick();
    EXPECT_EQ(events().playing_name, std::string(63, 'u'));
}

TEST_F(MediaTest, log_lines_are_filtered_by_level_and_end_with_a_newline) {
    struct Case {
        int level;
        const char *expected;
    } cases[] = {{0, ""},
                 {1, "[ERROR] e\n"},
                 {2, "[ERROR] e\n[WARNING] w\n"},
                 {3, "[ERROR] e\n[WARNING] w\n[INFO] i 7\n"}};
    for (const Case &c : cases) {
        // A message is printed when its severity number is not above this level, so 0 silences
        // even errors.
        media_log_level = c.level;
        ::testing::internal::CaptureStdout();
        // This text lacks the newline that the next two have; one is added here, and theirs is not
        // doubled.
        media_log(MEDIA_LOG_ERROR, "[ERROR] e");
        media_log(MEDIA_LOG_WARNING, "[WARNING] w\n");
        media_log(MEDIA_LOG_INFO, "[INFO] i %d\n", 7);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.expected) << c.level;
    }
}

TEST(MediaNames, sources_and_formats_have_their_names) {
    EXPECT_STREQ(media_source_name(0), "none");
    EXPECT_STREQ(media_source_name(2), "u-disk");
    EXPECT_STREQ(media_source_name(7), "linein to u-disk");
    EXPECT_STREQ(media_source_name(10), "spdif");
    // 11 is the first source code past the named ones and gets a printable fallback, while a
    // format code outside 1 to 5 gives an empty string.
    EXPECT_STREQ(media_source_name(11), "unknown");
    EXPECT_STREQ(media_format_name(1), "MP3");
    EXPECT_STREQ(media_format_name(5), "FLAC");
    EXPECT_STREQ(media_format_name(0), "");
    EXPECT_STREQ(media_format_name(6), "");
}

} // namespace

namespace {

TEST_F(MediaTest, the_dispatcher_routes_status_frames_and_its_pass_end_here_after_init) {
    // With the slots cleared the dispatcher has nowhere to send the frame, so the first dispatch
    // raises nothing. After media_init the very same bytes set the source, which shows that init
    // is what connects the client.
    engine_slots_clear();
    bytes f = player_status(2, 2, 2);
    dispatch_frame(f.data(), f.size());
    EXPECT_TRUE(events().names.empty());
    media_init();
    media_events e = recording_events();
    media_set_events(&e);
    dispatch_frame(f.data(), f.size());
    EXPECT_EQ(media_source(), 2);
    ASSERT_NE(engine_slots.media_tick, nullptr);
    deliver_stream(item_packet(0, 1, 0x01, 42, text_bytes("x.wav")));
    // Calling through the slot instead of by name checks that the registered function really
    // decodes the ring.
    engine_slots.media_tick();
    EXPECT_EQ(events().playing_id, 42u);
}

} // namespace
