/*
 * Feeds JSON mappings and raw three-byte MIDI messages to the mapping code and checks which
 * parameter words, scene calls or log lines result. In most tests a mapping is parsed once,
 * messages go through apply(), and the outcome is read back from the parameter image or the
 * pending commands. That image and the command state are shared, so within a test each step starts
 * from what the step before left: a toggle depends on the earlier presses. Failure paths check the
 * error text, and that a refused mapping leaves the caller's map as it was.
 */
#include "remote/midi_map.h"

#include "remote_fixture.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Midi = RemoteModel;

// EXPECT is used because a gtest ASSERT cannot appear in a function that returns a value. After a
// failed parse the test therefore carries on with whatever map is left, and the later checks fail
// as well.
midi_map parse(const std::string &json) {
    midi_map m;
    std::string error;
    EXPECT_TRUE(midi_map_parse(json.data(), json.size(), &m, &error)) << error << "\n" << json;
    return m;
}

// Returns the error text for the caller to search. The three blank bindings are put in first so
// that a failed parse that cleared or partly filled the map would show up as a changed size.
std::string refusal(const std::string &json) {
    midi_map m;
    m.bindings.resize(3); // untouched on failure
    std::string error;
    EXPECT_FALSE(midi_map_parse(json.data(), json.size(), &m, &error)) << json;
    EXPECT_EQ(m.bindings.size(), 3u) << json;
    return error;
}

// The result is compared with 1 for a message that wrote through its one binding, and with 0 for
// one that matched nothing, was a release to ignore, or had its value refused.
int apply(const midi_map &m, uint8_t status, uint8_t a, uint8_t b) {
    const uint8_t msg[3] = {status, a, b};
    return midi_map_apply(m, msg, 3);
}

TEST_F(Midi, a_fader_cc_moves_the_level_along_the_fader_travel) {
    const midi_map m = parse(R"({"bindings": [{"cc": 7, "channel": 1, "address": "/in/1/level"},
                                              {"cc": 8, "address": "/in/2/level/db", "min": -60, "max": 0}]})");
    // Level words count tenths of a dB with 1200 at 0 dB, so +10 dB is 1300 and -60 dB is 600.
    // Without "min" and "max" a controller moves along the fader travel, which is not linear in
    // dB; with them on a dB address it moves linearly between the two. The low four bits of the
    // status are the channel minus one: 0xB0 is channel 1 and 0xBF channel 16.
    const struct {
        uint8_t status, cc, value;
        ParamId word;
        uint16_t expected;
    } cases[] = {
        {0xB0, 7, 127, 72, 1300},       // top: +10 dB
        {0xB0, 7, 0, 72, 0},            // bottom: off
        {0xB0, 7, 102, 72, 1201},       // 102/127: 803 of 1000, just past 0 dB: +0.1 dB
        {0xB0, 8, 127, 130, 1200},      // any channel; its own range, in dB
        {0xB5, 8, 0, 130, 1200 - 600},  // -60 dB
        {0xBF, 8, 64, 130, 1200 - 298}, // -60 + 60 * 64 / 127 = -29.76 dB
    };
    for (const auto &c : cases) {
        EXPECT_EQ(apply(m, c.status, c.cc, c.value), 1) << int(c.cc) << " " << int(c.value);
        EXPECT_EQ(param_get(c.word), c.expected) << int(c.cc) << " " << int(c.value);
    }
    // Another channel, another controller, other messages: nothing.
    param_defaults_build(param_image, PARAM_COUNT);
    // The cases above wrote parameters. Starting again from defaults and reset commands makes the
    // final pending() check speak only for the messages below.
    commands_reset();
    EXPECT_EQ(apply(m, 0xB1, 7, 10), 0);
    EXPECT_EQ(apply(m, 0xB0, 9, 10), 0);
    EXPECT_EQ(apply(m, 0xE0, 7, 10), 0); // pitch bend
    EXPECT_EQ(apply(m, 0x90, 7, 10), 0); // a note of the same number
    const uint8_t short_msg[2] = {0xB0, 7};
    EXPECT_EQ(midi_map_apply(m, short_msg, 2), 0);
    EXPECT_TRUE(pending().empty());
}

TEST_F(Midi, buttons_toggle_hold_or_trigger) {
    // The mode can be left out: a note then toggles, and a binding with a "value" writes that
    // value on each press.
    const midi_map m = parse(R"({"bindings": [
        {"note": 16, "address": "/in/1/mute"},
        {"cc": 48, "address": "/in/2/mute", "mode": "toggle"},
        {"note": 17, "address": "/in/3/solo", "mode": "momentary"},
        {"note": 40, "address": "/scene/call", "value": 5},
        {"cc": 60, "address": "/in/4/level/db", "value": -10}]})");
    // A note toggles by default: on flips, off does nothing.
    EXPECT_EQ(apply(m, 0x90, 16, 100), 1);
    // Mute words are inverted: 0 is muted and 1 is open. The first press takes the word from 1 to
    // 0, and the next press brings it back to 1.
    EXPECT_EQ(param_get(70), 0); // muted
    EXPECT_EQ(apply(m, 0x80, 16, 0), 0);
    EXPECT_EQ(apply(m, 0x90, 16, 0), 0); // note on, velocity 0: a release
    EXPECT_EQ(param_get(70), 0);
    EXPECT_EQ(apply(m, 0x90, 16, 1), 1);
    EXPECT_EQ(param_get(70), 1);
    // A CC button: press (127) flips, release (0) does not.
    EXPECT_EQ(apply(m, 0xB0, 48, 127), 1);
    EXPECT_EQ(apply(m, 0xB0, 48, 0), 0);
    EXPECT_EQ(param_get(128), 0);
    // Momentary: on while held.
    EXPECT_EQ(apply(m, 0x90, 17, 90), 1);
    // Input 3 starts at 64 + 2 * 58 = 180 and its solo word is slot 19, so word 199. While the
    // note is held bit 0x4000 is clear, as in 0x84B0; the release sets it. Unlike in toggle mode,
    // the release counts as a write and returns 1.
    EXPECT_EQ(param_get(64 + 116 + 19), 0x84B0);
    EXPECT_EQ(apply(m, 0x80, 17, 0), 1);
    EXPECT_EQ(param_get(64 + 116 + 19) & 0x4000, 0x4000);
    // Trigger: each press writes its value.
    EXPECT_EQ(apply(m, 0x90, 40, 127), 1);
    // A scene call has no parameter word to read back, so the request itself is checked.
    EXPECT_EQ(scene_call_pending(), 5);
    EXPECT_EQ(apply(m, 0xB0, 60, 127), 1);
    // Input 4 starts at 64 + 3 * 58 = 238 and its level is slot 8. The -10 dB of the binding is
    // stored as 1200 - 100 = 1100, whatever the controller's own value.
    EXPECT_EQ(param_get(64 + 174 + 8), 1100);
}

TEST_F(Midi, a_bad_mapping_names_the_binding_and_why) {
    // Each case has one fault, and the text is a fragment the error must contain. Bindings are
    // counted from 1 in messages. Some faults come from the default mode: a note toggles, so a
    // level target fails for not being 0/1, while a controller is absolute, so a page target fails
    // for having no range.
    const struct {
        const char *json;
        const char *says;
    } cases[] = {
        {"", "not JSON"},
        {"{\"bindings\": [", "not JSON"},
        {"[]", "no \"bindings\""},
        {R"({"bindings": [1]})", "binding 1: not an object"},
        {R"({"bindings": [{"address": "/in/1/level"}]})", "exactly one"},
        {R"({"bindings": [{"cc": 1, "note": 2, "address": "/in/1/level"}]})", "exactly one"},
        {R"({"bindings": [{"cc": 128, "address": "/in/1/level"}]})", "0-127"},
        {R"({"bindings": [{"cc": 1.5, "address": "/in/1/level"}]})", "0-127"},
        {R"({"bindings": [{"cc": 1, "channel": 17, "address": "/in/1/level"}]})", "1-16"},
        {R"({"bindings": [{"cc": 1}]})", "no \"address\""},
        {R"({"bindings": [{"cc": 1, "address": "/in/1/level"}, {"cc": 2, "address": "/in/27/level"}]})",
         "binding 2: unknown address '/in/27/level'"},
        {R"({"bindings": [{"cc": 1, "address": "/lock"}]})", "cannot be written"},
        {R"({"bindings": [{"cc": 1, "address": "/in/1/level", "mode": "loud"}]})", "\"mode\""},
        {R"({"bindings": [{"note": 1, "address": "/in/1/level", "mode": "absolute"}]})",
         "cannot be absolute"},
        {R"({"bindings": [{"note": 1, "address": "/in/1/level"}]})", "0/1"},
        {R"({"bindings": [{"cc": 1, "address": "/scene/call", "mode": "trigger"}]})", "needs a \"value\""},
        {R"({"bindings": [{"cc": 1, "address": "/page"}]})", "no range"},
        {R"({"bindings": [{"cc": 1, "address": "/in/1/level", "min": "low"}]})", "numbers"},
        {R"({"bindings": [{"note": 1, "address": "/in/1/mute", "min": 0}]})", "absolute"},
    };
    for (const auto &c : cases)
        EXPECT_NE(refusal(c.json).find(c.says), std::string::npos) << c.json << " -> " << refusal(c.json);
    std::string many = R"({"bindings": [)";
    // The loop includes 1024 and so builds 1025 bindings, one over the limit. They all name the
    // same controller, but the error must be about the count.
    for (int k = 0; k <= 1024; ++k)
        many += std::string(k ? "," : "") + R"({"cc": 1, "address": "/in/1/level"})";
    many += "]}";
    EXPECT_NE(refusal(many).find("more than 1024"), std::string::npos);
}

TEST_F(Midi, values_out_of_the_targets_range_are_refused_and_logged) {
    // A range wider than the target's: the ends are refused by the write, as over OSC.
    const midi_map m =
        parse(R"({"bindings": [{"cc": 1, "address": "/in/1/level/db", "min": -130, "max": 20}]})");
    // Value 127 maps to +20 dB and value 0 to -130 dB, both outside what the level accepts.
    // Neither is clamped to the nearest end: nothing is queued, and the two refusals together
    // leave a single log line.
    EXPECT_EQ(apply(m, 0xB0, 1, 127), 0);
    EXPECT_EQ(apply(m, 0xB0, 1, 0), 0);
    EXPECT_TRUE(pending().empty());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("midi: /in/1/level/db: value out of range"), std::string::npos);
}

TEST_F(Midi, effect_parameters_take_the_range_of_the_current_type) {
    const midi_map m = parse(R"({"bindings": [{"cc": 1, "address": "/fx/1/param/1"}]})");
    // The type is set directly in the image after the mapping was parsed. The same binding must
    // then reach 68 and later 42, so the range has to be looked up when a message arrives and
    // cannot be fixed at parse time.
    param_image[2128] = 6; // type 6: parameter 1 up to 68
    EXPECT_EQ(apply(m, 0xB0, 1, 127), 1);
    EXPECT_EQ(param_get(2129), 68);
    param_image[2128] = 13; // type 13: up to 42
    EXPECT_EQ(apply(m, 0xB0, 1, 127), 1);
    EXPECT_EQ(param_get(2129), 42);
}

TEST_F(Midi, learn_binds_the_next_control_and_the_file_reads_back) {
    midi_map m;
    std::string error;
    // Status 0xB2 is a controller on channel 3, and 0x92 and 0x82 are a note pressed and released
    // there. A release cannot be learned, or letting go of a key would count as choosing it.
    const uint8_t fader[3] = {0xB2, 5, 40}, key[3] = {0x92, 60, 100}, key_up[3] = {0x82, 60, 0},
                  bend[3] = {0xE0, 0, 64};
    EXPECT_TRUE(midi_map_learn(&m, fader, 3, "/aux/2/level", 0, &error)) << error;
    EXPECT_TRUE(midi_map_learn(&m, key, 3, "/aux/2/mute", 0, &error)) << error;
    EXPECT_FALSE(midi_map_learn(&m, key_up, 3, "/aux/2/mute", 0, &error));
    EXPECT_FALSE(midi_map_learn(&m, bend, 3, "/aux/2/mute", 0, &error));
    EXPECT_FALSE(midi_map_learn(&m, fader, 3, "/lock", 0, &error));
    // Learning the same fader again replaces its binding.
    EXPECT_TRUE(midi_map_learn(&m, fader, 3, "/aux/3/level", 0, &error)) << error;
    EXPECT_TRUE(midi_map_learn(&m, key, 2 + 1, "/aux/3/mute", 0, &error)) << error;
    const uint8_t scene_key[3] = {0x90, 1, 1};
    EXPECT_TRUE(midi_map_learn(&m, scene_key, 3, "/scene/call", 7, &error)) << error;
    // Six accepted or repeated lessons would give more entries if they piled up. The fader and the
    // key were each learned twice and replaced their own binding, which leaves fader, key and
    // scene key.
    ASSERT_EQ(m.bindings.size(), 3u);

    const std::string json = midi_map_to_json(m);
    const midi_map back = parse(json);
    ASSERT_EQ(back.bindings.size(), 3u);
    EXPECT_EQ(apply(back, 0xB2, 5, 127), 1);
    // Aux 3 starts at 1572 + 2 * 48 = 1668, so this is its level and the word two further on its
    // mute. Reaching aux 3 rather than aux 2 shows that the second lesson is the one that was
    // written out.
    EXPECT_EQ(param_get(1572 + 2 * 48), 1300);
    EXPECT_EQ(apply(back, 0xB3, 5, 127), 0); // learned on channel 3 only
    EXPECT_EQ(apply(back, 0x92, 60, 100), 1);
    EXPECT_EQ(param_get(1572 + 2 * 48 + 2), 0);
    EXPECT_EQ(apply(back, 0x90, 1, 100), 1);
    EXPECT_EQ(scene_call_pending(), 7);

    const std::string path = ::testing::TempDir() + "midi_learned.json";
    ASSERT_TRUE(midi_map_save(path.c_str(), m, &error)) << error;
    midi_map loaded;
    ASSERT_TRUE(midi_map_load(path.c_str(), &loaded, &error)) << error;
    EXPECT_EQ(loaded.bindings.size(), 3u);
    std::remove(path.c_str());
    EXPECT_FALSE(midi_map_load("/nonexistent/map.json", &loaded, &error));
}

TEST_F(Midi, the_example_for_an_eight_fader_controller_loads_and_drives_the_first_eight_inputs) {
    // The example mapping is read from the source tree, so the variable must be set; the ASSERT
    // stops here before a null pointer is made into a string.
    const char *root = std::getenv("KTM20_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    midi_map m;
    std::string error;
    ASSERT_TRUE(midi_map_load((std::string(root) + "/docs/midi/eight_faders.json").c_str(), &m, &error))
        << error;
    for (uint8_t k = 0; k < 8; ++k) {
        // Controllers 0 to 7 drive the levels and 48 to 55 the mutes of the same inputs. For k = 2
        // the level is word 64 + 116 + 8 = 188 and the mute word 186, where 0 means muted.
        EXPECT_EQ(apply(m, 0xB0, k, 127), 1) << int(k);
        EXPECT_EQ(param_get(64 + 58 * k + 8), 1300) << int(k);
        EXPECT_EQ(apply(m, 0xB0, static_cast<uint8_t>(48 + k), 127), 1) << int(k);
        EXPECT_EQ(param_get(64 + 58 * k + 6), 0) << int(k);
    }
}

} // namespace
