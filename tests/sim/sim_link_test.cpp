// The simulator served in a thread of the test and driven over real loopback sockets with the
// core's frame codec, as the interface drives it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "sim_client.h"
#include "sim_kv.h"

namespace {

using pairs_t = std::vector<std::pair<uint16_t, uint16_t>>;

// GoogleTest builds a new fixture for each test, so every TEST_F starts with its own simulator and
// one client, and nothing a test writes reaches the next one.
class SimLink : public ::testing::Test {
protected:
    SimLink() : client(sim.port()) {}
    // The check sits here because a fatal assertion cannot be used in a constructor. When it
    // fails, the test body is not run.
    void SetUp() override { ASSERT_TRUE(sim.ok()) << sim.error(); }

    // Besides fetching a value, a read makes the client known to the simulator. Several tests call
    // this and ignore the result, just to receive reports from then on.
    uint16_t read_word(udp_client &c, uint16_t id) {
        auto f = c.ask(CMD_PARAM_READ, id_list({id}));
        EXPECT_TRUE(f.has_value());
        // A recognisable value stands for a failed read, so a comparison in the caller fails too
        // instead of dereferencing an empty answer.
        if (!f || f->pairs().empty()) return 0xDEAD;
        return f->pairs()[0].second;
    }
    std::string command(udp_client &c, const std::string &text) {
        auto f = c.ask(CMD_COMMAND, text_payload(text));
        return f ? f->text() : "(no answer)";
    }
    std::map<std::string, std::string> settings(udp_client &c, const std::string &keys) {
        c.send(CMD_SETTINGS, text_payload(keys));
        std::map<std::string, std::string> out;
        // The answer may come in several frames, so they are merged until 300 ms pass without
        // another one. A call therefore lasts at least that long, and no answer at all gives an
        // empty map.
        while (auto f = c.expect(CMD_SETTINGS, 300))
            for (auto &[k, v] : sim_kv_parse(reinterpret_cast<const char *>(f->payload()), f->payload_len()))
                out[k] = v;
        return out;
    }

    // The order of these two members matters: the client's constructor needs the port of a
    // simulator that is already open, and on destruction the client's socket closes before the
    // simulator stops.
    sim_instance sim;
    udp_client client;
};

std::vector<uint16_t> default_image() {
    std::vector<uint16_t> d(PARAM_COUNT);
    param_defaults_build(d.data(), PARAM_COUNT);
    return d;
}

} // namespace

// The offsets count from the start of the frame, whose payload begins at byte 3: the device code
// is in bytes 4 and 5, high byte first, the model in byte 6 and the name from byte 8 on.
TEST_F(SimLink, identity_answers_with_the_device_code_the_model_and_the_name) {
    auto f = client.ask(CMD_IDENTITY, {0});
    ASSERT_TRUE(f);
    ASSERT_GE(f->bytes.size(), 10u);
    EXPECT_EQ(f->bytes[4] << 8 | f->bytes[5], DEVICE_CODE);
    EXPECT_EQ(f->bytes[6], DEVICE_MODEL);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&f->bytes[8])), "unnamed");
    EXPECT_EQ(f->bytes[f->bytes.size() - 3], 0); // the name ends with a NUL before the checksum
}

TEST_F(SimLink, a_discovery_broadcast_on_the_loopback_network_is_answered_from_the_mixer_address) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    int on = 1;
    // Without this option the system refuses to send to a broadcast address.
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(sim.port());
    inet_pton(AF_INET, "127.0.0.255", &to.sin_addr);
    const uint8_t request[] = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};
    ASSERT_EQ(sendto(fd, request, sizeof request, 0, reinterpret_cast<sockaddr *>(&to), sizeof to), 6);
    pollfd p{fd, POLLIN, 0};
    ASSERT_GT(poll(&p, 1, 1500), 0);
    uint8_t buf[256];
    sockaddr_in from{};
    socklen_t len = sizeof from;
    ssize_t n = recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
    close(fd);
    ASSERT_GE(n, 10);
    EXPECT_TRUE(frame_check_datagram(buf, size_t(n)));
    EXPECT_EQ(buf[2], CMD_IDENTITY);
    EXPECT_EQ(buf[4] << 8 | buf[5], DEVICE_CODE);
    EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);
    EXPECT_EQ(ntohs(from.sin_port), sim.port());
}

TEST(SimLinkIdentity, options_make_it_report_another_kind_of_mixer) {
    sim_options opt = test_options();
    opt.config.device_code = 0xE003;
    opt.config.device_model = 0x21;
    opt.config.default_name = "Other";
    sim_instance sim(opt);
    ASSERT_TRUE(sim.ok());
    udp_client c(sim.port());
    auto f = c.ask(CMD_IDENTITY, {0});
    ASSERT_TRUE(f);
    EXPECT_EQ(f->bytes[4] << 8 | f->bytes[5], 0xE003);
    EXPECT_EQ(f->bytes[6], 0x21);
}

// Both directions are raw bytes so that the answer is compared whole, checksum included. The
// length byte counts all but two bytes of a frame: 5 in the 7-byte probe, 7 in the 9-byte answer.
TEST_F(SimLink, the_local_probe_gets_the_nine_byte_answer_that_passes_the_datagram_check) {
    client.send_raw({0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5});
    auto raw = client.recv_raw();
    ASSERT_TRUE(raw);
    EXPECT_EQ(*raw, (std::vector<uint8_t>{0x80, 0x07, 0x06, 0x00, 0x00, 0x00, 0x00, 0x7F, 0x13}));
    EXPECT_TRUE(frame_check_datagram(raw->data(), raw->size()));
}

TEST_F(SimLink, reads_answer_every_id_in_order_with_the_stored_value) {
    auto d = default_image();
    // The ids are deliberately unsorted, so the answer must follow the order of the request. Id
    // 3000 still gets a pair, with the value 0, whereas a write to it is left out of the
    // acknowledgement.
    auto f = client.ask(CMD_PARAM_READ, id_list({91, 2196, 720, 3000}));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pairs(), (pairs_t{{91, d[91]}, {2196, 1}, {720, 1200}, {3000, 0}}));
}

TEST_F(SimLink, a_read_of_more_than_sixty_ids_is_answered_in_frames_of_at_most_sixty_pairs) {
    std::vector<uint16_t> ids;
    // One id more than a frame may hold: ids 2500 to 2559 fill the first answer, and 2560 is alone
    // in the second.
    for (uint16_t i = 0; i < 61; i++)
        ids.push_back(uint16_t(2500 + i));
    client.send(CMD_PARAM_READ, id_list(ids));
    auto a = client.expect(CMD_PARAM_READ);
    auto b = client.expect(CMD_PARAM_READ);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->pairs().size(), 60u);
    EXPECT_EQ(b->pairs().size(), 1u);
    EXPECT_EQ(b->pairs()[0].first, 2560);
}

TEST_F(SimLink, meter_words_hold_two_signed_decibel_bytes_and_move_while_live) {
    EXPECT_EQ(sim.control("meters fixed -10"), "OK");
    // -10 as a signed byte is 256 - 10 = 246, or 0xF6, and the word holds it twice.
    EXPECT_EQ(read_word(client, 2), 0xF6F6);
    EXPECT_EQ(read_word(client, 47), 0xF6F6);
    EXPECT_EQ(sim.control("meters live"), "OK");
    uint16_t first = read_word(client, 3);
    bool moved = false;
    // Two reads in a row may well give the same level, so the loop allows up to 2000 and stops at
    // the first difference.
    for (int i = 0; i < 2000 && !moved; i++)
        moved = read_word(client, 3) != first;
    EXPECT_TRUE(moved);
}

TEST_F(SimLink, writes_are_stored_and_acknowledged_with_the_stored_values) {
    auto ack = client.ask(CMD_PARAM_WRITE, pair_list({{100, 5}, {3000, 1}, {2606, 77}}));
    ASSERT_TRUE(ack);
    // Id 3000 is dropped from the acknowledgement without spoiling the pairs around it; both
    // neighbours are stored.
    EXPECT_EQ(ack->pairs(), (pairs_t{{100, 5}, {2606, 77}}));
    EXPECT_EQ(read_word(client, 100), 5);
    EXPECT_EQ(sim.control("get 100 2606"), "OK 100=5 2606=77");
}

TEST_F(SimLink, the_lock_the_scene_number_and_the_meters_cannot_be_written) {
    // Fixed meters make the meter word predictable: -20 is 0xEC in each byte.
    sim.control("meters fixed -20");
    auto ack =
        client.ask(CMD_PARAM_WRITE, pair_list({{PARAM_PANEL_LOCK, 1}, {PARAM_SCENE_CURRENT, 5}, {3, 0}}));
    ASSERT_TRUE(ack);
    // A refused write is still acknowledged, but with the value the mixer kept. That is how a
    // client learns that its value was not taken: it sent 1, 5 and 0 and gets back 0, 1 and
    // 0xECEC.
    EXPECT_EQ(ack->pairs(), (pairs_t{{PARAM_PANEL_LOCK, 0}, {PARAM_SCENE_CURRENT, 1}, {3, 0xECEC}}));
    EXPECT_EQ(read_word(client, PARAM_PANEL_LOCK), 0);
}

TEST_F(SimLink, other_clients_hear_of_a_write_as_a_change_on_the_mixer) {
    udp_client other(sim.port());
    read_word(other, 1); // now a listener
    // The writer is a known client as well, so its silence further down shows that a write is not
    // reported back to the client that made it.
    read_word(client, 1);
    client.ask(CMD_PARAM_WRITE, pair_list({{100, 7}, {101, 0}}));
    auto r = other.expect(CMD_PARAM_REPORT);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pairs(), (pairs_t{{100, 7}, {101, 0}}));
    // The echo is sent by hand because expect() does not echo the command it is waiting for.
    other.send_raw(r->bytes); // the echo
    EXPECT_FALSE(client.expect(CMD_PARAM_REPORT, 400));
    EXPECT_FALSE(other.expect(CMD_PARAM_REPORT, 400)); // echoed: not sent again
    EXPECT_EQ(field(sim.control("status"), "echoes"), "1");
}

TEST_F(SimLink, a_report_without_its_echo_is_sent_again) {
    // With echoes on, any later wait for another command would acknowledge the report on the side.
    // The client also has to read something first, or the simulator would not know whom to report
    // to.
    client.echo_reports = false;
    read_word(client, 1);
    EXPECT_EQ(sim.control("set 500 42"), "OK");
    auto a = client.expect(CMD_PARAM_REPORT);
    auto b = client.expect(CMD_PARAM_REPORT);
    ASSERT_TRUE(a && b);
    // The repeat must be the same frame byte for byte, not a new report.
    EXPECT_EQ(a->bytes, b->bytes);
    EXPECT_EQ(a->pairs(), (pairs_t{{500, 42}}));
    EXPECT_EQ(read_word(client, 500), 42);
}

TEST_F(SimLink, malformed_datagrams_get_no_answer_and_do_no_harm) {
    std::vector<std::vector<uint8_t>> bad = {
        {},
        {0x80},
        {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC4},      // checksum off by one
        {0x80, 0x05, 0x06, 0x00, 0x00, 0x13},            // truncated
        build_frame(CMD_PARAM_READ, {0x00, 0x01, 0x02}), // odd id list
        build_frame(CMD_PARAM_WRITE, {0x00, 0x64, 0x00}),
        build_frame(CMD_SCENE_CALL, {0}),
        build_frame(CMD_SCENE_CALL, {17}),
        build_frame(CMD_SCENE_NAME_READ, {1, 2}),
        build_frame(CMD_STRIP_NAME_READ, {40}),
        build_frame(CMD_XFER_READ, {0, 60, 0, 0}),
        build_frame(CMD_XFER_WRITE, {1, 2, 0, 0, 0}),
        build_frame(CMD_MEDIA_COMMAND, {0, 0}),
        build_frame(200, {1, 2, 3}),
        std::vector<uint8_t>(1500, 0x80),
    };
    // A fixed seed makes each run send the same noise, so a failure can be repeated. Lengths run
    // from 1 to 300 bytes; the first is 1 + 12345 % 300 = 46.
    uint32_t seed = 12345;
    for (int i = 0; i < 200; i++) {
        std::vector<uint8_t> noise(1 + (seed % 300));
        // The byte is taken from bit 16 upwards because the low bits of such a generator repeat
        // after a short cycle.
        for (auto &b : noise)
            b = uint8_t((seed = seed * 1103515245 + 12345) >> 16);
        bad.push_back(noise);
    }
    for (auto &d : bad)
        client.send_raw(d);
    // Media status frames are sent without being asked for, so they are allowed here; any other
    // command would be an answer to a malformed datagram.
    for (auto &f : client.collect(300))
        EXPECT_EQ(f.cmd(), CMD_MEDIA_STATUS) << int(f.cmd());
    // The simulator still answers and is still on scene 1, so nothing in the noise was carried out
    // as a scene call.
    EXPECT_EQ(read_word(client, PARAM_SCENE_CURRENT), 1);
    EXPECT_NE(field(sim.control("status"), "unreadable"), "0");
}

// Two bytes stand before the start byte and one after the checksum, so the receiver has to search
// the datagram for the frame rather than expect it at offset 0.
TEST_F(SimLink, a_datagram_with_noise_around_a_frame_is_still_answered) {
    std::vector<uint8_t> d = {0x41, 0x42};
    auto f = build_frame(CMD_PARAM_READ, id_list({2196}));
    d.insert(d.end(), f.begin(), f.end());
    d.push_back(0x99);
    client.send_raw(d);
    auto a = client.expect(CMD_PARAM_READ);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->pairs(), (pairs_t{{2196, 1}}));
}

TEST_F(SimLink, a_scene_call_loads_the_stored_scene_confirms_and_reports_the_scene_number) {
    // Word 100 tells the sources apart: 5 goes into scene 3, 9 stays in the live mixer alone, and
    // scene 2 still has the default. Calling 2 and then 3 must give the default and then 5, not 9.
    client.ask(CMD_PARAM_WRITE, pair_list({{100, 5}}));
    auto saved = client.ask(CMD_SCENE_SAVE, {3});
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->payload()[0], 3);
    client.ask(CMD_PARAM_WRITE, pair_list({{100, 9}}));

    // If the report arrives before the confirmation, expect() skips it. With echoes off it stays
    // unacknowledged and is sent again, so the wait for it below still succeeds; the echo is then
    // sent by hand.
    client.echo_reports = false;
    client.send(CMD_SCENE_CALL, {2});
    auto confirm = client.expect(CMD_SCENE_CALL);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->payload_len(), 1u);
    EXPECT_EQ(confirm->payload()[0], 2);
    auto report = client.expect(CMD_PARAM_REPORT);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->pairs(), (pairs_t{{PARAM_SCENE_CURRENT, 2}}));
    client.send_raw(report->bytes);
    EXPECT_EQ(read_word(client, 100), default_image()[100]);

    client.ask(CMD_SCENE_CALL, {3});
    EXPECT_EQ(read_word(client, 100), 5);
    EXPECT_EQ(read_word(client, PARAM_SCENE_CURRENT), 3);
}

TEST_F(SimLink, a_scene_call_keeps_the_meters_the_lock_and_the_media_owner_words) {
    // These words are set in the live mixer and not saved in scene 4, so finding them unchanged
    // shows that the call did not load them from the scene.
    client.ask(CMD_PARAM_WRITE, pair_list({{2278, 1}, {2270, 0x8001}}));
    client.ask(CMD_SCENE_CALL, {4});
    EXPECT_EQ(read_word(client, 2278), 1);
    EXPECT_EQ(read_word(client, 2270), 0x8001);
}

TEST_F(SimLink, scene_names_are_read_and_set_with_their_nul_and_cut_to_31_bytes) {
    auto n = client.ask(CMD_SCENE_NAME_READ, {5});
    ASSERT_TRUE(n);
    // The length is given because the text ends in a NUL, which a plain literal would lose: one
    // index byte, five letters and the NUL make 7.
    EXPECT_EQ(n->text(), std::string("\x05Mode5\0", 7));
    std::vector<uint8_t> set = {5};
    // Forty letters go in and 31 are kept. The answer then has 33 bytes: the index, the 31 letters
    // and a NUL.
    std::string name(40, 'N');
    set.insert(set.end(), name.begin(), name.end());
    set.push_back(0);
    auto ack = client.ask(CMD_SCENE_NAME_SET, set);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->payload_len(), 1u);
    n = client.ask(CMD_SCENE_NAME_READ, {5});
    EXPECT_EQ(n->text(), "\x05" + std::string(31, 'N') + std::string(1, '\0'));
    // Scene 0 does not exist, and the refusal is silence, so a short timeout is enough.
    EXPECT_FALSE(client.ask(CMD_SCENE_NAME_READ, {0}, 200));
}

TEST_F(SimLink, strip_names_are_kept_per_index_and_travel_with_saved_scenes) {
    // Index 39 is the highest one accepted; 40 is tried at the end and gets no answer. In the
    // expected texts 39 appears as the byte 0x27.
    std::vector<uint8_t> set = {39, 'K', 'i', 'c', 'k', 0};
    auto ack = client.ask(CMD_STRIP_NAME_SET, set);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->payload()[0], 39);
    auto n = client.ask(CMD_STRIP_NAME_READ, {39});
    ASSERT_TRUE(n);
    EXPECT_EQ(n->text(), std::string("\x27Kick\0", 6));
    client.ask(CMD_SCENE_SAVE, {6});
    // The name is changed after the save, so reading Kick again after the call shows that it came
    // from scene 6 and not from the live mixer.
    client.ask(CMD_STRIP_NAME_SET, {39, 'X', 0});
    client.ask(CMD_SCENE_CALL, {6});
    EXPECT_EQ(client.ask(CMD_STRIP_NAME_READ, {39})->text(), std::string("\x27Kick\0", 6));
    EXPECT_FALSE(client.ask(CMD_STRIP_NAME_READ, {40}, 200));
}

TEST_F(SimLink, a_stored_scene_is_read_in_blocks_with_names_as_an_export_does) {
    client.ask(CMD_PARAM_WRITE, pair_list({{120, 4321}}));
    client.ask(CMD_STRIP_NAME_SET, {3, 'B', 'a', 's', 's', 0});
    client.ask(CMD_SCENE_SAVE, {2});
    std::vector<uint16_t> words(PARAM_COUNT);
    // The blocks an export asks for: (0, 60), (60, 60), ..., (2580, 60), then (2607, 27).
    std::vector<std::pair<int, int>> blocks;
    // The last start is 2580, so that block asks for words up to 2639, beyond the end of the
    // image. The extra block at 2607 overlaps it, and both must agree.
    for (int start = 0; start < 2607; start += 60)
        blocks.emplace_back(start, 60);
    blocks.emplace_back(2607, 27);
    for (auto [start, count] : blocks) {
        // A request holds the scene, the count and the first word number, high byte first: 2580 is
        // 0x0A14 and goes out as 0x0A, 0x14. The answer repeats these four bytes before the words.
        auto f = client.ask(CMD_XFER_READ, {2, uint8_t(count), uint8_t(start >> 8), uint8_t(start)});
        ASSERT_TRUE(f) << start;
        // Four header bytes and two per word: 124 for a block of 60, 58 for the block of 27.
        ASSERT_EQ(f->payload_len(), 4u + 2 * size_t(count));
        EXPECT_EQ(f->payload()[0], 2);
        EXPECT_EQ(f->payload()[1], count);
        EXPECT_EQ(f->payload()[2] << 8 | f->payload()[3], start);
        for (int i = 0; i < count; i++) {
            uint16_t w = uint16_t(f->payload()[4 + 2 * i] << 8 | f->payload()[5 + 2 * i]);
            // Words past the end of the image are answered with 0, so a block that runs over the
            // end keeps its full length. They are checked but not stored, as the vector has no
            // room for them.
            if (size_t(start + i) < PARAM_COUNT)
                words[size_t(start + i)] = w;
            else
                EXPECT_EQ(w, 0);
        }
    }
    EXPECT_EQ(words[120], 4321);
    auto name = client.ask(CMD_XFER_NAME_READ, {2, 3});
    ASSERT_TRUE(name);
    // The literal is split because B and a are hexadecimal digits and would otherwise be read as
    // part of the \x03 escape. Unlike the ordinary name read, this answer has no NUL at the end.
    EXPECT_EQ(name->text(), "\x02\x03"
                            "Bass");
    auto scene = client.ask(CMD_XFER_SCENE_NAME_READ, {2});
    ASSERT_TRUE(scene);
    EXPECT_EQ(scene->text(), "\x02Mode2");
}

TEST_F(SimLink, an_imported_scene_is_kept_only_when_committed_with_a_matching_checksum) {
    std::vector<uint16_t> words = default_image();
    words[200] = 999;
    auto write_all = [&](uint16_t checksum) {
        // The checksum travels as the last word of the image. Callers work it out before this
        // assignment, while the word still holds its earlier value, so the test counts on a sum
        // that does not depend on this word.
        words[PARAM_LAST] = checksum;
        for (int start = 0; start < 2607; start += 60) {
            // Unlike the export, the import stops exactly at the end: the block at 2580 has 2607 -
            // 2580 = 27 words.
            int count = std::min(60, 2607 - start);
            std::vector<uint8_t> p = {7, uint8_t(count), uint8_t(start >> 8), uint8_t(start)};
            for (int i = 0; i < count; i++) {
                p.push_back(uint8_t(words[size_t(start + i)] >> 8));
                p.push_back(uint8_t(words[size_t(start + i)]));
            }
            auto ack = client.ask(CMD_XFER_WRITE, p);
            // A failed assertion in here leaves the lambda but not the test, which goes on with
            // the commit.
            ASSERT_TRUE(ack);
            EXPECT_EQ(ack->payload()[0], 7);
            EXPECT_EQ(ack->payload()[2] << 8 | ack->payload()[3], start);
        }
        auto n = client.ask(CMD_XFER_NAME_WRITE, {7, 0, 'V', 'o', 'x'});
        ASSERT_TRUE(n);
        EXPECT_EQ(n->payload_len(), 2u);
        auto s = client.ask(CMD_XFER_SCENE_NAME_WRITE, {7, 'S', 'h', 'o', 'w'});
        ASSERT_TRUE(s);
        EXPECT_EQ(s->payload_len(), 1u);
    };
    // Flipping the lowest bit gives a checksum that cannot match.
    write_all(uint16_t(sim_scene_checksum(words.data()) ^ 1));
    EXPECT_FALSE(client.ask(CMD_XFER_FINISH, {7}, 300)); // refused: the words are damaged
    // After the refusal both the word and the name of scene 7 are the old ones, although every
    // block and name was acknowledged: acknowledged blocks are held apart from the stored scene
    // until the commit.
    EXPECT_EQ(sim.control("scene word 7 200"), "OK " + std::to_string(default_image()[200]));
    EXPECT_EQ(sim.control("scene name 7"), "OK Mode7");

    // The whole scene is sent again, names included, before the second commit.
    write_all(sim_scene_checksum(words.data()));
    auto done = client.ask(CMD_XFER_FINISH, {7});
    ASSERT_TRUE(done);
    EXPECT_EQ(done->payload()[0], 7);
    EXPECT_EQ(sim.control("scene word 7 200"), "OK 999");
    EXPECT_EQ(sim.control("scene name 7"), "OK Show");
    EXPECT_EQ(client.ask(CMD_XFER_NAME_READ, {7, 0})->text(), std::string("\x07\x00Vox", 5));
    // The confirmation can be lost on the way, so a client that repeats the commit must get an
    // answer and not a refusal.
    EXPECT_TRUE(client.ask(CMD_XFER_FINISH, {7})); // a repeated commit is answered again
}

TEST_F(SimLink, settings_are_answered_for_every_key_asked) {
    // The last key has no newline after it here and has one in later requests; both forms must be
    // understood.
    auto dev = settings(client, "DEVNAME=\nFW_VER=\nFW_BUILD=");
    EXPECT_EQ(dev["DEVNAME"], "unnamed");
    EXPECT_EQ(dev["FW_VER"], "1.0.0-sim");
    EXPECT_EQ(dev["FW_BUILD"], "ktm20-sim");
    auto eth = settings(client, "ETH_DHCP=\nETH_IP=\nETH_NETMASK=\nETH_GATEWAY=\nETH_DNS=\n");
    EXPECT_EQ(eth.size(), 5u);
    EXPECT_EQ(eth["ETH_DHCP"], "on");
    EXPECT_TRUE(sim_ipv4_valid(eth["ETH_GATEWAY"]));
    auto ap = settings(client, "AP_SSID=\nAP_KEY=\nSTA_SSID=\nSTA_KEY=\nAPIP=\nDOMAIN=\n");
    EXPECT_EQ(ap.size(), 6u);
    EXPECT_GE(ap["AP_KEY"].size(), 8u);
    EXPECT_EQ(ap["STA_KEY"], ""); // never disclosed
    auto wifi = settings(
        client, "WIFI_MODE=\nWIFI_DHCP=\nWIFI_IP=\nWIFI_NETMASK=\nWIFI_GATEWAY=\nWIFI_DNS=\nWIFI_STATE=\n");
    EXPECT_EQ(wifi.size(), 7u);
    EXPECT_EQ(wifi["WIFI_MODE"], "ap");
    EXPECT_EQ(wifi["WIFI_STATE"], "down");
    // Neither key may show up in an answer. The helper returns an empty map both for silence and
    // for an answer without keys, so this check does not tell the two apart.
    EXPECT_TRUE(settings(client, "PWD=\nNOSUCHKEY=\n").empty());
}

TEST_F(SimLink, a_network_write_is_stored_whole_and_answered_without_a_cmd_key) {
    std::string reply = command(
        client,
        "ETH_DHCP=off\nETH_IP=10.1.2.3\nETH_NETMASK=255.0.0.0\nETH_GATEWAY=10.0.0.1\nETH_DNS=1.1.1.1\n");
    // The absence of a CMD key is what marks success: a refused write is answered with CMD and
    // RESULT=FAIL, as the next test expects.
    EXPECT_EQ(sim_kv_find(sim_kv_parse(reply.data(), reply.size()), "CMD"), nullptr);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The reply must not begin like the answer to a device name write.
    EXPECT_NE(reply.rfind("DEVNAME", 0), 0u);
    auto eth = settings(client, "ETH_DHCP=\nETH_IP=\n");
    EXPECT_EQ(eth["ETH_DHCP"], "off");
    EXPECT_EQ(eth["ETH_IP"], "10.1.2.3");
}

TEST_F(SimLink, an_invalid_network_write_changes_nothing_and_is_not_reported_as_saved) {
    // The first message joins a good ETH_IP with a gateway whose last part, 300, is out of range.
    // The final read must still give the old address, which shows that a message is checked as a
    // whole before any of it is stored.
    for (const char *msg : {"ETH_IP=10.1.2.3\nETH_GATEWAY=192.168.1.300\n",
                            "WIFI_MODE=ap\nAP_SSID=x\nAP_KEY=short\n", "APIP=1.2.3.4\n", "PWD=x\n"}) {
        std::string reply = command(client, msg);
        auto kv = sim_kv_parse(reply.data(), reply.size());
        ASSERT_NE(sim_kv_find(kv, "CMD"), nullptr) << msg;
        EXPECT_EQ(*sim_kv_find(kv, "RESULT"), "FAIL");
    }
    EXPECT_EQ(settings(client, "ETH_IP=\n")["ETH_IP"], "192.168.1.100");
}

TEST_F(SimLink, the_station_is_up_when_it_joins_a_network_of_the_scan_list) {
    auto scan = client.ask(CMD_WIFI_SCAN);
    ASSERT_TRUE(scan);
    const uint8_t *p = scan->payload();
    ASSERT_GE(p[0], 1);
    std::string first(reinterpret_cast<const char *>(p + 1));
    // The answer is a count byte followed by that many NUL-terminated names. Stepping over each
    // name and its NUL must end exactly at the payload's end: a single name "abc" would give 1 + 4
    // = 5.
    size_t at = 1;
    for (int i = 0; i < p[0]; i++)
        at += strlen(reinterpret_cast<const char *>(p + at)) + 1;
    EXPECT_EQ(at, scan->payload_len());
    // The name comes from the scan answer itself, so the test does not depend on which networks
    // the simulator lists.
    command(client, "WIFI_MODE=sta\nSTA_SSID=" + first + "\nSTA_KEY=password1\n");
    EXPECT_EQ(settings(client, "WIFI_STATE=\n")["WIFI_STATE"], "up");
    EXPECT_EQ(settings(client, "STA_SSID=\n")["STA_SSID"], first);
}

TEST_F(SimLink, a_device_name_write_is_answered_with_the_name_and_used_in_identity_answers) {
    std::string reply = command(client, "DEVNAME=KT-M20");
    EXPECT_EQ(reply, "DEVNAME=KT-M20\n");
    auto id = client.ask(CMD_IDENTITY, {0});
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&id->bytes[8])), "KT-M20");
    // A name of 33 characters is refused outright rather than cut as scene names are, and the
    // earlier name stays.
    reply = command(client, "DEVNAME=" + std::string(33, 'x'));
    EXPECT_NE(reply.find("RESULT=FAIL"), std::string::npos);
    EXPECT_EQ(settings(client, "DEVNAME=")["DEVNAME"], "KT-M20");
}

TEST_F(SimLink, the_password_changes_only_with_the_current_one) {
    // The steps build on each other. Once abc is accepted, the request that worked before is
    // refused, and so is a new password of nine characters. The last step still succeeds with abc,
    // so the failed tries changed nothing; it also shows that blanks around key and value and a
    // carriage return are ignored.
    EXPECT_EQ(command(client, "CMD=CHGPWD\nPWD=nope\nNEWPWD=abc"), "CMD=CHGPWD\nRESULT=FAIL\n");
    EXPECT_EQ(command(client, "CMD=CHGPWD\nPWD=\nNEWPWD=abc"), "CMD=CHGPWD\nRESULT=OK\n");
    EXPECT_EQ(command(client, "CMD=CHGPWD\nPWD=\nNEWPWD=def"), "CMD=CHGPWD\nRESULT=FAIL\n");
    EXPECT_EQ(command(client, "CMD=CHGPWD\nPWD=abc\nNEWPWD=123456789"), "CMD=CHGPWD\nRESULT=FAIL\n");
    EXPECT_EQ(command(client, " CMD = CHGPWD \r\nPWD=abc\nNEWPWD=def"), "CMD=CHGPWD\nRESULT=OK\n");
}

TEST_F(SimLink, lock_and_unlock_need_the_password_and_show_in_word_2279) {
    read_word(client, 1);
    // The lock report may arrive before the command's answer. With echoes on, command() would
    // acknowledge and discard it, and the wait below would find nothing; with echoes off the
    // simulator repeats it.
    client.echo_reports = false;
    EXPECT_EQ(command(client, "CMD=CHGLOCK\nPWD=wrong\nLOCK=ON"), "CMD=CHGLOCK\nRESULT=FAIL\n");
    EXPECT_EQ(command(client, "CMD=CHGLOCK\nPWD=\nLOCK=ON"), "CMD=CHGLOCK\nRESULT=OK\n");
    auto r = client.expect(CMD_PARAM_REPORT);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pairs(), (pairs_t{{PARAM_PANEL_LOCK, 1}}));
    client.send_raw(r->bytes);
    EXPECT_EQ(read_word(client, PARAM_PANEL_LOCK), 1);
    EXPECT_EQ(command(client, "CMD=CHGLOCK\nPWD=x\nLOCK=OFF"), "CMD=CHGLOCK\nRESULT=FAIL\n");
    // The same password was accepted above, so this refusal is due to the value of LOCK. The read
    // that follows confirms that the panel is still locked.
    EXPECT_EQ(command(client, "CMD=CHGLOCK\nPWD=\nLOCK=MAYBE"), "CMD=CHGLOCK\nRESULT=FAIL\n");
    EXPECT_EQ(read_word(client, PARAM_PANEL_LOCK), 1);
    EXPECT_EQ(command(client, "CMD=CHGLOCK\nPWD=\nLOCK=OFF"), "CMD=CHGLOCK\nRESULT=OK\n");
    EXPECT_EQ(read_word(client, PARAM_PANEL_LOCK), 0);
    // An unknown command in a readable frame is answered with its own name and FAIL, unlike a
    // malformed frame, which gets silence.
    EXPECT_EQ(command(client, "CMD=NOSUCH"), "CMD=NOSUCH\nRESULT=FAIL\n");
}

TEST_F(SimLink, a_factory_reset_needs_the_confirmation_word_and_restores_everything) {
    client.ask(CMD_PARAM_WRITE, pair_list({{100, 5}}));
    command(client, "CMD=CHGPWD\nPWD=\nNEWPWD=abc");
    command(client, "DEVNAME=Stage");
    // The write is acknowledged although the word is the wrong one. What shows that no reset took
    // place is the lack of a command answer and the 5 still in word 100.
    auto ack = client.ask(CMD_PARAM_WRITE, pair_list({{PARAM_FACTORY_RESET, 0x1234}}));
    ASSERT_TRUE(ack);
    EXPECT_FALSE(client.expect(CMD_COMMAND, 300));
    EXPECT_EQ(read_word(client, 100), 5);

    // Result and report may come in either order, so echoes are off to have a skipped report sent
    // again.
    client.echo_reports = false;
    ack = client.ask(CMD_PARAM_WRITE, pair_list({{PARAM_FACTORY_RESET, FACTORY_RESET_CONFIRM_WORD}}));
    ASSERT_TRUE(ack);
    auto result = client.expect(CMD_COMMAND);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text(), "CMD=RESET\nRESULT=OK\n");
    auto report = client.expect(CMD_PARAM_REPORT);
    ASSERT_TRUE(report);
    // Only the first pair is compared, so the report may carry further changed words after it.
    EXPECT_EQ(report->pairs()[0], (std::pair<uint16_t, uint16_t>{PARAM_SCENE_CURRENT, 1}));
    client.send_raw(report->bytes);
    EXPECT_EQ(read_word(client, 100), default_image()[100]);
    // The trigger word is not kept: after the reset it reads 0 again.
    EXPECT_EQ(read_word(client, PARAM_FACTORY_RESET), 0);
    EXPECT_EQ(settings(client, "DEVNAME=")["DEVNAME"], "unnamed");
    // Accepting this request without abc shows that the reset dropped the changed password too.
    EXPECT_EQ(command(client, "CMD=CHGLOCK\nPWD=\nLOCK=OFF"), "CMD=CHGLOCK\nRESULT=OK\n");
}

namespace {

// One decoded packet of the media item stream. In the packet, type is byte 3, index bytes 4 and 5,
// flags byte 6, id bytes 8 to 11 and the name starts at byte 12; numbers have the high byte first.
struct item {
    uint8_t type;
    uint16_t index;
    uint8_t flags;
    uint32_t id;
    std::string name;
};

// Collects item stream bytes from cmd 113 chunks until one whole packet has arrived.
std::optional<item> next_item(udp_client &c, std::vector<uint8_t> &stream) {
    while (true) {
        // Bytes before a start mark are dropped, so reading can begin in the middle of a packet.
        while (!stream.empty() && stream[0] != ITEM_START)
            stream.erase(stream.begin());
        if (stream.size() >= 4) {
            // L counts the bytes after the length field, checksum included, so a packet has L + 3
            // bytes. With L = 20 that is 23: the sum covers bytes 0 to 21 and is compared with
            // byte 22.
            size_t L = size_t(stream[1] << 8 | stream[2]);
            if (stream.size() >= L + 3) {
                uint8_t sum = 0;
                for (size_t i = 0; i < L + 2; i++)
                    sum = uint8_t(sum + stream[i]);
                EXPECT_EQ(sum, stream[L + 2]);
                item it{stream[3], uint16_t(stream[4] << 8 | stream[5]), stream[6],
                        uint32_t(stream[8] << 24 | stream[9] << 16 | stream[10] << 8 | stream[11]), ""};
                if (it.flags & ITEM_FLAG_UTF16) {
                    // Each two-byte unit becomes one question mark, so the name keeps its length
                    // but not its letters. The loop ends at a zero unit or before the checksum.
                    for (size_t i = 12; i + 1 < L + 2 && (stream[i] || stream[i + 1]); i += 2)
                        it.name += "?";
                } else {
                    it.name = reinterpret_cast<const char *>(&stream[12]);
                }
                // Bytes behind the packet belong to the next one and stay in the caller's vector,
                // which must therefore be passed in again on the next call.
                stream.erase(stream.begin(), stream.begin() + long(L + 3));
                return it;
            }
        }
        auto f = c.expect(CMD_MEDIA_STATUS, 1500);
        if (!f) return std::nullopt;
        // Status frames have a fixed size of 5 + 12 bytes, so a chunk needs its own count in
        // payload byte 1 to tell how many of the bytes are in use.
        EXPECT_EQ(f->bytes.size(), 17u);
        if (f->payload()[0] == MEDIA_STATUS_ITEMS) {
            EXPECT_LE(f->payload()[1], MEDIA_CHUNK_MAX);
            stream.insert(stream.end(), f->payload() + 2, f->payload() + 2 + f->payload()[1]);
        }
    }
}

// The id goes out as two 16-bit halves, the upper half first and each with its low byte first:
// 0x12345678 gives 34 12 D1 78 56 D2 and then 02 00 D0. Status frames carry the same id with the
// high byte first.
std::vector<uint8_t> open_folder(uint32_t id) {
    return {uint8_t(id >> 16), uint8_t(id >> 24), 0xD1, uint8_t(id), uint8_t(id >> 8), 0xD2, 2, 0, 0xD0};
}
// The index has its low byte first: 0x0102 gives 02 01 D1 08 00 D0. The walk sends this after each
// item to get the one that follows it.
std::vector<uint8_t> query_after(uint16_t index) {
    return {uint8_t(index), uint8_t(index >> 8), 0xD1, 8, 0, 0xD0};
}

} // namespace

TEST_F(SimLink, a_library_scan_walks_the_whole_disk_folder_by_folder) {
    client.send(CMD_MEDIA_COMMAND, {0, 0, 0xA8});
    // One vector serves the whole walk, because a packet can be spread over several chunks and its
    // rest must not be lost between calls.
    std::vector<uint8_t> stream;
    std::vector<uint32_t> pending = {0}; // folders to open, in the order a depth-first walk meets them
    int songs = 0, empty_folders = 0, folders_opened = 0;
    while (!pending.empty()) {
        uint32_t folder = pending.front();
        pending.erase(pending.begin());
        folders_opened++;
        client.send(CMD_MEDIA_COMMAND, open_folder(folder));
        std::vector<uint32_t> subfolders;
        while (true) {
            auto it = next_item(client, stream);
            ASSERT_TRUE(it) << "no answer in folder " << folder;
            // The announcement of a playing file shares the stream with the folder's items. It is
            // skipped without a new query, since the answer to the last one is still due.
            if (it->type == ITEM_TYPE_PLAYING) continue;
            if (it->type == ITEM_TYPE_EMPTY) {
                empty_folders++;
                break;
            }
            if (it->flags & ITEM_FLAG_FILE)
                songs++;
            else
                subfolders.push_back(it->id);
            if (it->flags & ITEM_FLAG_LAST) break;
            client.send(CMD_MEDIA_COMMAND, query_after(it->index));
        }
        // Subfolders go to the front to keep the walk depth-first: with A and B pending, opening A
        // and finding A1 and A2 leaves A1, A2, B.
        pending.insert(pending.begin(), subfolders.begin(), subfolders.end());
    }
    EXPECT_EQ(songs, 11);
    EXPECT_EQ(empty_folders, 1);
    // The count includes the root, which is opened as folder 0.
    EXPECT_EQ(folders_opened, 7);
    // The player reports the same number of songs.
    while (auto f = client.expect(CMD_MEDIA_STATUS, 1500)) {
        // A first byte of 0x80 or more marks the other kinds of status frame, such as item chunks.
        // The plain status has the song count in bytes 5 and 6, low byte first.
        if (f->payload()[0] >= 0x80) continue;
        EXPECT_EQ(f->payload()[5] | f->payload()[6] << 8, 11);
        break;
    }
}

TEST_F(SimLink, playing_an_item_announces_the_file_and_reports_its_position) {
    client.send(CMD_MEDIA_COMMAND, open_folder(0));
    std::vector<uint8_t> stream;
    uint32_t file_id = 0;
    // 0 means that no file has been found yet, so the test relies on the root folder holding a
    // file whose id is not 0.
    while (!file_id) {
        auto it = next_item(client, stream);
        ASSERT_TRUE(it);
        if (it->flags & ITEM_FLAG_FILE)
            file_id = it->id;
        else
            client.send(CMD_MEDIA_COMMAND, query_after(it->index));
    }
    // The same layout as open_folder builds, with a 1 in place of the 2.
    client.send(CMD_MEDIA_COMMAND, {uint8_t(file_id >> 16), uint8_t(file_id >> 24), 0xD1, uint8_t(file_id),
                                    uint8_t(file_id >> 8), 0xD2, 1, 0, 0xD0});
    bool playing = false, position = false, announced = false;
    // The three signs may come in any order and be mixed with other frames, so each is remembered
    // until all have been seen, within at most 40 status frames.
    for (int i = 0; i < 40 && !(playing && position && announced); i++) {
        auto f = client.expect(CMD_MEDIA_STATUS, 1500);
        ASSERT_TRUE(f);
        const uint8_t *p = f->payload();
        if (p[0] < 0x80) playing |= p[1] == MEDIA_SRC_UDISK && p[2] == MEDIA_PLAYING;
        if (p[0] == MEDIA_STATUS_POSITION)
            position |= uint32_t(p[4] << 24 | p[5] << 16 | p[6] << 8 | p[7]) == file_id;
        if (p[0] == MEDIA_STATUS_ITEMS) {
            stream.insert(stream.end(), p + 2, p + 2 + p[1]);
            std::vector<uint8_t> copy = stream;
            // The packet is judged once all its bytes are there, that is its length field plus 3;
            // then the vector is emptied for the next one. A packet of another type is passed
            // over.
            if (copy.size() >= 4 && copy.size() >= size_t(copy[1] << 8 | copy[2]) + 3) {
                announced |= copy[3] == ITEM_TYPE_PLAYING;
                stream.clear();
            }
        }
    }
    EXPECT_TRUE(playing);
    EXPECT_TRUE(position);
    EXPECT_TRUE(announced);
    EXPECT_EQ(field(sim.control("media"), "id"), std::to_string(file_id));
}

TEST_F(SimLink, pulling_the_disk_shows_in_the_device_state_of_the_next_status) {
    // The read makes the client known, so that it is sent status frames.
    read_word(client, 1);
    EXPECT_EQ(sim.control("usb pull"), "OK");
    bool pulled = false;
    // Frames sent before the disk was pulled may still be waiting in the socket, so the first
    // status need not show the change yet.
    for (int i = 0; i < 10 && !pulled; i++) {
        auto f = client.expect(CMD_MEDIA_STATUS);
        ASSERT_TRUE(f);
        if (f->payload()[0] < 0x80) pulled = f->payload()[0] == MEDIA_DEV_NONE;
    }
    EXPECT_TRUE(pulled);
    // A refused folder must leave the simulator usable: plugging the demo disk works right after
    // it and finds the same 11 songs as the library walk.
    EXPECT_EQ(sim.control("usb plug /nonexistent-ktm20").rfind("ERR", 0), 0u);
    EXPECT_EQ(sim.control("usb plug demo"), "OK 11 songs");
}

TEST_F(SimLink, the_media_player_belongs_to_the_client_that_claims_it_first) {
    udp_client other(sim.port());
    read_word(other, 1);
    auto words = [](udp_client &c) {
        // The order of the ids fixes the positions used below: w[0] to w[3] are words 2270 to
        // 2273, w[4] to w[7] are 2274 to 2277, and w[8] is 2278.
        auto f = c.ask(CMD_PARAM_READ, id_list({2270, 2271, 2272, 2273, 2274, 2275, 2276, 2277, 2278}));
        std::vector<uint16_t> v;
        for (auto [id, w] : f->pairs())
            v.push_back(w);
        return v;
    };
    // The availability rule of the media page, as the interface applies it.
    auto available = [](const std::vector<uint16_t> &w) {
        // The player is open to a client if 2278 is 0, if the top bit of 2270 is clear, or if the
        // first four words equal the next four with that top bit ignored. For instance 0x8001 in
        // w[0] matches 0x0001 in w[4].
        return w[8] == 0 || !(w[0] & 0x8000) ||
               ((w[0] & 0x7FFF) == (w[4] & 0x7FFF) && w[1] == w[5] && w[2] == w[6] && w[3] == w[7]);
    };
    EXPECT_TRUE(available(words(client)));
    ASSERT_EQ(client.ask(CMD_PARAM_WRITE, pair_list({{2278, 1}}))->pairs(), (pairs_t{{2278, 1}}));
    EXPECT_TRUE(available(words(client)));
    other.echo_reports = false;
    auto r = other.expect(CMD_PARAM_REPORT);
    ASSERT_TRUE(r);
    // Owner words may come before it in the report, so just the last pair is compared.
    EXPECT_EQ(r->pairs().back(), (std::pair<uint16_t, uint16_t>{2278, 1}));
    other.send_raw(r->bytes);
    // Both clients read the same ids at this point and reach opposite results, so the answer to
    // this read depends on who is asking.
    EXPECT_FALSE(available(words(other)));
    EXPECT_EQ(other.ask(CMD_PARAM_WRITE, pair_list({{2278, 0}}))->pairs(),
              (pairs_t{{2278, 1}})); // not its to free
    EXPECT_FALSE(available(words(other)));
    client.ask(CMD_PARAM_WRITE, pair_list({{2278, 0}}));
    EXPECT_TRUE(available(words(other)));
}

TEST_F(SimLink, keys_and_encoders_of_the_panel_arrive_as_cmd_96_and_stop_once_echoed) {
    read_word(client, 1);
    client.echo_reports = false;
    EXPECT_EQ(sim.control("key 67 held"), "OK");
    auto k = client.expect(CMD_PANEL);
    ASSERT_TRUE(k);
    // Key 67 is 0x43, and holding it sets the top bit, which gives 0x8043.
    EXPECT_EQ(k->pairs(), (pairs_t{{1, 0x8043}}));
    // The echo has to go out before the next event: an unacknowledged key frame would be repeated,
    // and the next wait could take it for the encoder.
    client.send_raw(k->bytes);
    EXPECT_EQ(sim.control("encoder 3 -4"), "OK");
    auto s = client.expect(CMD_PANEL);
    ASSERT_TRUE(s);
    // Turns to the left are negative and travel in two's complement: -4 is 65536 - 4 = 0xFFFC.
    EXPECT_EQ(s->pairs(), (pairs_t{{56, 0xFFFC}}));
    client.send_raw(s->bytes);
    EXPECT_FALSE(client.expect(CMD_PANEL, 500));
    EXPECT_EQ(sim.control("encoder 51 1").rfind("ERR", 0), 0u);
}

TEST_F(SimLink, lamp_words_are_taken_and_acknowledged_with_the_same_frame) {
    // Lamp words start at 157, so 161 is the fifth of the six shown below. Word 300 is no lamp
    // word; it lights nothing but is still part of the acknowledgement, which repeats the frame
    // unchanged.
    auto frame = build_frame(CMD_LAMPS, pair_list({{157, 0x0021}, {161, 0x0004}, {300, 1}}));
    client.send_raw(frame);
    auto ack = client.expect(CMD_LAMPS);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->bytes, frame);
    EXPECT_EQ(sim.control("lamps"), "OK 0021 0000 0000 0000 0004 0000");
    // Lamps count from 0, starting at the lowest bit: 0x0021 has bits 0 and 5 set, so lamp 5 is on
    // and lamp 6 is off.
    EXPECT_EQ(sim.control("lamp 5"), "OK 1");
    EXPECT_EQ(sim.control("lamp 6"), "OK 0");
}

TEST_F(SimLink, fault_drop_loses_every_answer_until_cleared) {
    EXPECT_EQ(sim.control("fault drop 100"), "OK");
    EXPECT_FALSE(client.ask(CMD_PARAM_READ, id_list({1}), 300));
    EXPECT_EQ(sim.control("fault clear"), "OK");
    EXPECT_TRUE(client.ask(CMD_PARAM_READ, id_list({1})));
    // The counter is read after the faults were cleared, so clearing must not reset it.
    EXPECT_NE(field(sim.control("fault"), "dropped"), "0");
}

TEST_F(SimLink, fault_dup_sends_every_answer_twice) {
    sim.control("fault dup 100");
    client.send(CMD_PARAM_READ, id_list({2196}));
    auto a = client.expect(CMD_PARAM_READ);
    auto b = client.expect(CMD_PARAM_READ);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->bytes, b->bytes);
}

TEST_F(SimLink, fault_corrupt_answers_fail_their_checksum) {
    sim.control("fault corrupt 100");
    client.send(CMD_PARAM_READ, id_list({2196}));
    // The raw datagram is needed here, because expect() would discard a damaged frame and report a
    // timeout.
    auto raw = client.recv_raw();
    ASSERT_TRUE(raw);
    // The same test as in expect(): damage to the length byte counts as well as a wrong checksum.
    EXPECT_FALSE(frame_check_datagram(raw->data(), raw->size()) && raw->size() == size_t((*raw)[1]) + 2);
}

TEST_F(SimLink, fault_delay_holds_answers_back) {
    sim.control("fault delay 300");
    auto start = std::chrono::steady_clock::now();
    auto a = client.ask(CMD_PARAM_READ, id_list({2196}), 3000);
    auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_TRUE(a);
    // Ten milliseconds less than the delay leave room for rounding in the timers. The wait of 3000
    // ms is far above the delay, so a slow machine does not fail the test.
    EXPECT_GE(waited.count(), 290);
}

TEST_F(SimLink, fault_mute_stops_all_answers_and_drop_in_loses_writes) {
    sim.control("fault mute on");
    EXPECT_FALSE(client.ask(CMD_IDENTITY, {0}, 300));
    sim.control("fault mute off");
    EXPECT_TRUE(client.ask(CMD_IDENTITY, {0}));
    sim.control("fault drop-in 100");
    // Losing the request and losing the answer look the same to the client. The default value in
    // word 100 afterwards shows that the write never reached the mixer.
    EXPECT_FALSE(client.ask(CMD_PARAM_WRITE, pair_list({{100, 3}}), 300));
    sim.control("fault drop-in 0");
    EXPECT_EQ(read_word(client, 100), default_image()[100]);
}

TEST_F(SimLink, the_control_channel_refuses_unknown_commands_and_bad_arguments) {
    // The list mixes unknown names, missing arguments and values just out of range, such as scene
    // 17 and 101 percent. "set 3 1" is well formed but aims at a meter word.
    for (const char *bad : {"frobnicate", "get", "get 9999", "set 100", "set 3 1", "scene call 17", "key x",
                            "fault drop 101", "meters fixed 200", "lock maybe", "setting NOPE"})
        EXPECT_EQ(sim.control(bad).rfind("ERR", 0), 0u) << bad;
    EXPECT_EQ(sim.control("help").rfind("OK", 0), 0u);
    // The control port masks the key, whereas the settings command of the link returns it.
    EXPECT_EQ(sim.control("setting AP_KEY"), "OK AP_KEY=<hidden>");
}

TEST(SimPersistence, everything_acknowledged_survives_a_restart) {
    temp_dir dir;
    sim_options opt = test_options();
    opt.state_path = (dir.path / "state.bin").string();
    {
        // The block ends this simulator before the second one opens the same state file, and its
        // destructor waits for the serving thread.
        sim_instance a(opt);
        ASSERT_TRUE(a.ok()) << a.error();
        udp_client c(a.port());
        ASSERT_TRUE(c.ask(CMD_PARAM_WRITE, pair_list({{100, 55}})));
        ASSERT_TRUE(c.ask(CMD_SCENE_NAME_SET, {4, 'L', 'i', 'v', 'e', 0}));
        ASSERT_TRUE(c.ask(CMD_STRIP_NAME_SET, {2, 'G', 't', 'r', 0}));
        // The save comes after the write to word 100, so scene 4 holds 55 as well, and this is
        // checked through the control port after the restart.
        ASSERT_TRUE(c.ask(CMD_SCENE_SAVE, {4}));
        ASSERT_TRUE(c.ask(CMD_COMMAND, text_payload("CMD=CHGPWD\nPWD=\nNEWPWD=pw1")));
        ASSERT_TRUE(c.ask(CMD_COMMAND, text_payload("ETH_IP=10.9.8.7")));
        ASSERT_TRUE(c.ask(CMD_COMMAND, text_payload("CMD=CHGLOCK\nPWD=pw1\nLOCK=ON")));
    }
    sim_instance b(opt);
    ASSERT_TRUE(b.ok()) << b.error();
    udp_client c(b.port());
    EXPECT_EQ(c.ask(CMD_PARAM_READ, id_list({100, PARAM_PANEL_LOCK}))->pairs(),
              (pairs_t{{100, 55}, {PARAM_PANEL_LOCK, 1}}));
    EXPECT_EQ(c.ask(CMD_SCENE_NAME_READ, {4})->text(), std::string("\x04Live\0", 6));
    EXPECT_EQ(c.ask(CMD_STRIP_NAME_READ, {2})->text(), std::string("\x02Gtr\0", 5));
    EXPECT_EQ(b.control("scene word 4 100"), "OK 55");
    // Unlocking with pw1 proves that the password was restored together with the lock.
    EXPECT_EQ(c.ask(CMD_COMMAND, text_payload("CMD=CHGLOCK\nPWD=pw1\nLOCK=OFF"))->text(),
              "CMD=CHGLOCK\nRESULT=OK\n");
    c.send(CMD_SETTINGS, text_payload("ETH_IP="));
    EXPECT_EQ(c.expect(CMD_SETTINGS)->text(), "ETH_IP=10.9.8.7\n");
}

TEST(SimPersistence, a_damaged_state_file_is_set_aside_and_the_mixer_starts_from_factory_settings) {
    temp_dir dir;
    std::string path = (dir.path / "state.bin").string();
    std::ofstream(path) << "KTM20SIM but not really a state file";
    sim_options opt = test_options();
    opt.state_path = path;
    // The warning is printed while the simulator starts, so the capture has to begin before the
    // constructor runs.
    testing::internal::CaptureStderr();
    sim_instance s(opt);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_NE(err.find("unusable"), std::string::npos) << err;
    EXPECT_TRUE(std::filesystem::exists(path + ".corrupt"));
    udp_client c(s.port());
    EXPECT_EQ(c.ask(CMD_PARAM_READ, id_list({PARAM_SCENE_CURRENT}))->pairs()[0].second, 1);
}

TEST(SimPersistence, an_unwritable_state_path_is_refused_at_start) {
    sim_options opt = test_options();
    opt.state_path = "/nonexistent-ktm20-folder/state.bin";
    sim_instance s(opt);
    // The failure is reported through ok() and error() rather than by an exception, and no serving
    // thread is started, so the destructor has none to join.
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.error().find("cannot keep the state"), std::string::npos);
}

TEST(SimStreams, tcp_clients_get_the_same_answers_from_a_byte_stream) {
    sim_options opt = test_options();
    opt.tcp_port = 0;
    sim_instance s(opt);
    ASSERT_TRUE(s.ok()) << s.error();
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(s.tcp_port());
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    auto f = build_frame(CMD_PARAM_READ, id_list({PARAM_SCENE_CURRENT}));
    // The noise contains a false start: 0x80 followed by 0x22 announces 34 + 2 = 36 bytes, but
    // just 9 arrive from there on. The real frame has to be found without waiting for the rest.
    std::vector<uint8_t> noise = {0x11, 0x80, 0x22};
    ASSERT_EQ(send(fd, noise.data(), noise.size(), 0), 3);
    ASSERT_EQ(send(fd, f.data(), 4, 0), 4); // a frame split across two writes
    ASSERT_EQ(send(fd, f.data() + 4, f.size() - 4, 0), ssize_t(f.size() - 4));
    std::vector<uint8_t> got;
    uint8_t buf[512];
    pollfd p{fd, POLLIN, 0};
    // A stream may deliver the answer in pieces, so reading goes on until there are 9 bytes: 5 of
    // frame and 4 for the one pair.
    while (got.size() < 9 && poll(&p, 1, 2000) > 0) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    close(fd);
    ASSERT_GE(got.size(), 9u);
    EXPECT_EQ(got[2], CMD_PARAM_READ);
    EXPECT_TRUE(frame_check_datagram(got.data(), 9));
}

TEST(SimStreams, a_pseudo_terminal_serves_the_link_like_a_serial_port) {
    sim_options opt = test_options();
    opt.serial = "pty";
    sim_instance s(opt);
    ASSERT_TRUE(s.ok()) << s.error();
    int fd = open(s.serial_name().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t;
    tcgetattr(fd, &t);
    // In its normal mode a terminal holds input back until a newline and alters or interprets some
    // bytes, which would ruin binary frames.
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    auto f = build_frame(CMD_IDENTITY, {0});
    ASSERT_EQ(write(fd, f.data(), f.size()), ssize_t(f.size()));
    std::vector<uint8_t> got;
    uint8_t buf[512];
    pollfd p{fd, POLLIN, 0};
    // The size is tested before got[1] is read, so an empty vector is not indexed. From three
    // bytes on, the length byte plus 2 tells how many to wait for.
    while ((got.size() < 3 || got.size() < size_t(got[1]) + 2) && poll(&p, 1, 2000) > 0) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        got.insert(got.end(), buf, buf + n);
    }
    close(fd);
    ASSERT_GE(got.size(), 10u);
    EXPECT_EQ(got[2], CMD_IDENTITY);
    EXPECT_TRUE(frame_check_datagram(got.data(), got.size()));
}
