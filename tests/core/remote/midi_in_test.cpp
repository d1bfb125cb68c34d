/*
 * Checks how MIDI messages become parameter changes. Messages enter a bounded queue, from
 * midi_in_inject or an opened port, and wait there until sched_handler runs; the tests then read
 * the result with param_get. Tests that inject their messages start the input with an empty port
 * name. A learn request uses up the first suitable message to make a binding, and later messages
 * follow that binding.
 */
#include "remote/midi_in.h"

#include "platform/sched.h"
#include "remote_fixture.h"

#include <rtmidi/RtMidi.h>

#include <memory>
#include <thread>

namespace {

struct MidiIn : RemoteModel {
    void SetUp() override {
        RemoteModel::SetUp();
        sched_reset_all();
    }
    // Input stops first, so no message can arrive while the scheduler and the model are being
    // reset.
    void TearDown() override {
        midi_in_stop();
        sched_reset_all();
        RemoteModel::TearDown();
    }
    static midi_map faders() {
        midi_map m;
        const std::string json = R"({"bindings": [{"cc": 0, "address": "/in/1/level"},
                                                  {"note": 16, "address": "/in/1/mute"}]})";
        EXPECT_TRUE(midi_map_parse(json.data(), json.size(), &m, nullptr));
        return m;
    }
};

TEST_F(MidiIn, messages_from_another_thread_are_applied_on_the_loop_pass) {
    std::string error;
    ASSERT_TRUE(midi_in_start("", faders(), nullptr, &error)) << error;
    std::thread t([] {
        // 0xB0 is a control change and 0x90 a note on, both on the first channel; 127 takes the
        // fader to its top, 1300.
        const uint8_t fader[3] = {0xB0, 0, 127}, key[3] = {0x90, 16, 100};
        midi_in_inject(fader, 3);
        midi_in_inject(key, 3);
    });
    t.join();
    EXPECT_EQ(param_get(72), 1200); // nothing until the pass
    sched_handler();
    EXPECT_EQ(param_get(72), 1300);
    EXPECT_EQ(param_get(70), 0);
}

TEST_F(MidiIn, the_queue_is_bounded_and_what_did_not_fit_is_counted_in_the_log) {
    ASSERT_TRUE(midi_in_start("", faders(), nullptr, nullptr));
    for (int k = 0; k < 3000; ++k) {
        const uint8_t fader[3] = {0xB0, 0, static_cast<uint8_t>(k % 128)};
        midi_in_inject(fader, 3);
    }
    // A system message, a first byte without its top bit and a message of two bytes are refused
    // without counting as dropped: the number in the log stays 3000 - MIDI_QUEUE_MAX.
    const uint8_t sysex[3] = {0xF0, 1, 2}, running[3] = {0x10, 1, 2}, two[2] = {0xB0, 0};
    midi_in_inject(sysex, 3);
    midi_in_inject(running, 3);
    midi_in_inject(two, 2);
    sched_handler();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find(std::to_string(3000 - MIDI_QUEUE_MAX) + " messages dropped"), std::string::npos)
        << log[0];
    // The last one that fit (1023 % 128 = 127): the fader's top.
    EXPECT_EQ(param_get(72), 1300);
}

TEST_F(MidiIn, learn_binds_the_next_control_that_moves) {
    ASSERT_TRUE(midi_in_start("", midi_map{}, nullptr, nullptr));
    // Static, so that the callback can reach them without capturing anything.
    static bool done_ok = false;
    static std::string done_text;
    midi_in_learn("/aux/4/level/db", 0, [](bool ok, const char *text) {
        done_ok = ok;
        done_text = text;
    });
    EXPECT_TRUE(midi_in_learning());
    // 0xB1 carries channel 1 counted from zero, which the learned text shows as channel 2.
    const uint8_t release[3] = {0x80, 3, 0}, fader[3] = {0xB1, 9, 0}, again[3] = {0xB1, 9, 127};
    midi_in_inject(release, 3); // a key released is not a control to learn
    midi_in_inject(fader, 3);
    midi_in_inject(again, 3); // after learning: applied
    sched_handler();
    EXPECT_FALSE(midi_in_learning());
    EXPECT_TRUE(done_ok);
    EXPECT_EQ(done_text, "CC 9 on channel 2 -> /aux/4/level/db");
    ASSERT_EQ(midi_in_map().bindings.size(), 1u);
    EXPECT_EQ(param_get(1572 + 3 * 48), 1300);

    // Set to true first, so the false below proves that the callback ran with a refusal.
    done_ok = true;
    midi_in_learn("/lock", 0, [](bool ok, const char *) { done_ok = ok; });
    EXPECT_FALSE(done_ok);
    EXPECT_FALSE(midi_in_learning());
}

TEST_F(MidiIn, a_virtual_alsa_port_receives_from_another_program_where_the_machine_allows) {
    std::string error, opened;
    if (!midi_in_start("virtual", faders(), &opened, &error))
        GTEST_SKIP() << "no MIDI on this machine: " << error;
    EXPECT_EQ(opened, MIDI_VIRTUAL_PORT);
    std::unique_ptr<RtMidiOut> out;
    try {
        out = std::make_unique<RtMidiOut>();
        unsigned k = 0;
        for (; k < out->getPortCount(); ++k)
            if (out->getPortName(k).find(MIDI_VIRTUAL_PORT) != std::string::npos) break;
        ASSERT_LT(k, out->getPortCount());
        out->openPort(k);
        std::vector<unsigned char> cc = {0xB0, 0, 127};
        out->sendMessage(&cc);
    } catch (const RtMidiError &e) {
        GTEST_SKIP() << e.getMessage();
    }
    // Up to 200 rounds of 5 ms, about a second, give the message time to arrive; the handler runs
    // in each round because queued input is applied nowhere else.
    for (int k = 0; k < 200 && param_get(72) != 1300; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        sched_handler();
    }
    EXPECT_EQ(param_get(72), 1300);
}

TEST_F(MidiIn, a_missing_port_is_reported) {
    std::string error;
    EXPECT_FALSE(midi_in_start("no such controller anywhere", faders(), nullptr, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(midi_in_running());
}

} // namespace
