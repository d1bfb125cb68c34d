/*
 * Checks how front panel keys and encoders turn into page switches, parameter writes, scene calls
 * and lamp frames. The fixture replaces the user interface with hooks that record into one shared
 * page_world and also track the current page, so a second key press sees the result of the first.
 * Parameters are read straight from param_image, and lamp frames are taken from the recorded
 * transport. Lamp refreshes, flushes and blinking run from the scheduler, so a test has to call
 * pump before it can see their effect.
 */
#include "link/frame.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/engine_slots.h"
#include "model/media_client.h"
#include "model/panel.h"
#include "model/param_set.h"
#include "model/scene_store.h"
#include "model/ui_hooks.h"
#include "platform/sched.h"
#include "platform/tick.h"
#include "values/value_step.h"
#include "values/value_type.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

struct page_world {
    int current = PANEL_PAGE_HOME;
    std::map<int, int> shown; // page -> strip, bus or unit
    std::map<int, bool> created;
    std::vector<std::pair<int, int>> switches;
    std::vector<std::pair<int, uint16_t>> keys;
    std::vector<std::string> steps;
    std::vector<bytes> frames;
};

// The hooks are lambdas without captures, so what they record has to live in a static.
page_world &world() {
    static page_world w;
    return w;
}

class Panel : public ::testing::Test {
protected:
    void SetUp() override {
        tick_fake_enable(20000);
        // The world is emptied before the hooks are installed, since they read and write it from
        // the first call on.
        world() = page_world{};
        app_state_reset();
        commands_reset();
        dispatch_reset();
        engine_slots_clear();
        ui_hooks_clear();
        scene_hooks_clear();
        scene_progress_reset();
        param_defaults_build(param_image, PARAM_COUNT);
        value_set_store_fn(param_set_notify);
        frame_set_transport_send([](const uint8_t *b, size_t n) { world().frames.emplace_back(b, b + n); });
        // Lamp frames go out only while this is set; tests of the other case clear it themselves.
        local_datacenter = true;
        panel_hooks_clear();
        panel_hooks.current_page_id = [] { return world().current; };
        panel_hooks.page_shown_index = [](int page) {
            auto it = world().shown.find(page);
            // -1 stands for a page that shows no strip, bus or unit yet.
            return it == world().shown.end() ? -1 : it->second;
        };
        panel_hooks.switch_page = [](int page, int32_t arg) {
            world().switches.emplace_back(page, arg);
            world().current = page;
            world().created[page] = true;
            // A negative argument leaves the remembered index alone. Going to the fader layers
            // with -1 therefore keeps strip 5 recorded as the one the input page shows.
            if (arg >= 0) world().shown[page] = arg;
        };
        panel_hooks.page_created = [](int page) { return world().created[page]; };
        panel_hooks.page_on_key = [](int page, uint16_t code) { world().keys.emplace_back(page, code); };
        panel_hooks.page_on_step = [](int page, int control, int16_t delta) {
            world().steps.push_back(std::to_string(page) + ":" + std::to_string(control) + ":" +
                                    std::to_string(delta));
        };
        panel_init();
        media_init();
    }
    void TearDown() override {
        // A test may end with a blink or a refresh still pending, and SetUp does not reset the
        // scheduler, so that work has to be dropped here.
        panel_reset();
        scene_progress_reset();
        sched_reset_all();
        panel_hooks_clear();
        engine_slots_clear();
        value_set_store_fn(nullptr);
        frame_set_transport_send(nullptr);
        commands_reset();
        app_state_reset();
        tick_fake_disable();
    }
    void pump(uint32_t ms, uint32_t step = 10) {
        for (uint32_t t = 0; t < ms; t += step) {
            tick_fake_advance(step);
            sched_handler();
        }
    }
    // Lets pending refreshes and flushes run, then forgets the frames they sent.
    void settle() {
        // 200 ms is well above the 50 ms after which refreshes and flushes are due, so later
        // frames come from the test's own actions.
        pump(200);
        world().frames.clear();
    }
    std::vector<bytes> lamp_frames() const {
        std::vector<bytes> out;
        // Byte 2 of a frame is its command; parameter writes and other traffic are left out.
        for (const bytes &f : world().frames)
            if (f[2] == CMD_LAMPS) out.push_back(f);
        return out;
    }
};

ParamId input_word(int strip, int slot) {
    // Strips lie one after another in blocks of INPUT_SIZE words. The on word is slot 6 and the
    // monitor word slot 19, so strip 0 has them at 70 and 83, the numbers some tests use directly.
    return static_cast<ParamId>(INPUT_BASE + strip * INPUT_SIZE + slot);
}
ParamId output_word(int bus, int slot) {
    return static_cast<ParamId>(OUTPUT_BASE + bus * OUTPUT_SIZE + slot);
}
ParamId effect_word(int unit, int slot) {
    return static_cast<ParamId>(EFFECT_BASE + unit * EFFECT_SIZE + slot);
}

TEST_F(Panel, a_strip_key_on_the_strip_already_shown_goes_to_the_fader_layers_and_back) {
    world().current = PANEL_PAGE_INPUT;
    world().shown[PANEL_PAGE_INPUT] = 5;
    panel_key(5);
    ASSERT_EQ(world().switches.size(), 1u);
    EXPECT_EQ(world().switches[0], std::make_pair(int(PANEL_PAGE_HOME_LAYER), -1));
    // The fader-layer page is current now, so the same key no longer matches the visible page and
    // leads back to strip 5.
    panel_key(5);
    ASSERT_EQ(world().switches.size(), 2u);
    EXPECT_EQ(world().switches[1], std::make_pair(int(PANEL_PAGE_INPUT), 5));
}

struct StripKey {
    uint16_t code;
    int page;
    int index;
    int lamp;
};

class PanelStripKey : public Panel, public ::testing::WithParamInterface<StripKey> {};

TEST_P(PanelStripKey, shows_its_strip_lights_its_lamp_and_is_passed_on) {
    const StripKey &k = GetParam();
    // Keys are passed to the fader-layer page only once it exists, so it is marked as created to
    // get both deliveries.
    world().created[PANEL_PAGE_HOME_LAYER] = true;
    panel_key(k.code);
    ASSERT_EQ(world().switches.size(), 1u);
    EXPECT_EQ(world().switches[0], std::make_pair(k.page, k.index));
    // Passed on to the fader-layer page and to the visible page.
    EXPECT_EQ(world().keys,
              (std::vector<std::pair<int, uint16_t>>{{PANEL_PAGE_HOME_LAYER, k.code}, {k.page, k.code}}));
    pump(100);
    EXPECT_TRUE(lamp_get(k.lamp));
    EXPECT_FALSE(lamp_get(PANEL_KEY_HOME)) << "the full refresh switched the old page lamp off";
}

// Codes 0 to 12 match their input strip, but 13 is strip 24 and 14 is bus 8. Code 15 starts over
// at bus 0, so 19 is bus 4. Each lamp has the number of its key.
INSTANTIATE_TEST_SUITE_P(
    Keys, PanelStripKey,
    ::testing::Values(StripKey{0, PANEL_PAGE_INPUT, 0, 0}, StripKey{12, PANEL_PAGE_INPUT, 12, 12},
                      StripKey{13, PANEL_PAGE_INPUT, 24, 13}, StripKey{14, PANEL_PAGE_OUTPUT, 8, 14},
                      StripKey{15, PANEL_PAGE_OUTPUT, 0, 15}, StripKey{19, PANEL_PAGE_OUTPUT, 4, 19},
                      StripKey{60, PANEL_PAGE_EFX, 0, 60}, StripKey{63, PANEL_PAGE_EFX, 1, 63}));

struct PageKey {
    uint16_t code;
    int page;
    int argument;
    int lamp;
};

class PanelPageKey : public Panel, public ::testing::WithParamInterface<PageKey> {};

TEST_P(PanelPageKey, shows_its_page_and_lights_its_lamp) {
    const PageKey &k = GetParam();
    // Starting away from the home page makes keys 72 and 73 cause a real switch too.
    world().current = PANEL_PAGE_INPUT;
    panel_key(k.code);
    ASSERT_EQ(world().switches.size(), 1u);
    EXPECT_EQ(world().switches[0], std::make_pair(k.page, k.argument));
    EXPECT_TRUE(world().keys.empty()) << "page keys are not passed on";
    pump(100);
    EXPECT_TRUE(lamp_get(k.lamp));
}

INSTANTIATE_TEST_SUITE_P(Keys, PanelPageKey,
                         ::testing::Values(PageKey{70, PANEL_PAGE_PLAYER, 2, 70},
                                           PageKey{71, PANEL_PAGE_SETTING, 0, 71},
                                           PageKey{72, PANEL_PAGE_HOME, 0, 72},
                                           PageKey{73, PANEL_PAGE_HOME, 0, 72}));

TEST_F(Panel, the_player_key_opens_the_recorder_view_while_recording) {
    bytes f(17, 0);
    f[0] = 0x80;
    f[1] = 15;
    f[2] = 113;
    // Frame byte 5 is payload byte 2, the player state. It changes the page argument from the
    // usual 2 to 5.
    f[5] = MEDIA_PLAYER_RECORDING;
    media_on_status_frame(f.data(), f.size());
    panel_key(70);
    ASSERT_EQ(world().switches.size(), 1u);
    EXPECT_EQ(world().switches[0], std::make_pair(int(PANEL_PAGE_PLAYER), 5));
}

TEST_F(Panel, key_20_switches_strip_0_off_and_its_lamp_comes_on_after_50_ms) {
    // The on word starts at 1 and the lamp dark, because this lamp is lit when the word is 0.
    // Switching the strip off must therefore turn it on.
    param_image[70] = 1;
    lamps_refresh_all();
    settle();
    panel_key(20);
    EXPECT_EQ(param_image[70], 0);
    EXPECT_TRUE(pending_test(param_writes, 70));
    pump(40);
    EXPECT_FALSE(lamp_get(20));
    pump(10);
    EXPECT_TRUE(lamp_get(20));
    // The first 50 ms were the delay of the refresh that set the lamp; the changed word needs a
    // further flush to be sent.
    pump(50);
    const std::vector<bytes> frames = lamp_frames();
    ASSERT_EQ(frames.size(), 1u);
    // Only word 1 (bits 16-31) changed: one pair (158, 0x0010).
    EXPECT_EQ(frames[0].size(), 9u);
    // Lamp 20 is bit 4 of word 1, as 20 = 16 + 4, and word 0 has address 157. The 9 bytes are 3 of
    // header, one address and value pair of 4, and 2 of checksum.
    EXPECT_EQ(frames[0][3] << 8 | frames[0][4], 158);
    EXPECT_EQ(frames[0][5] << 8 | frames[0][6], 0x0010);
}

struct Toggle {
    uint16_t code;
    ParamId word;
    uint16_t before;
    uint16_t after;
};

class PanelToggle : public Panel, public ::testing::WithParamInterface<Toggle> {};

TEST_P(PanelToggle, writes_the_new_word_through_the_parameter_path) {
    const Toggle &t = GetParam();
    param_image[t.word] = t.before;
    panel_key(t.code);
    EXPECT_EQ(param_image[t.word], t.after) << t.code;
    EXPECT_TRUE(pending_test(param_writes, t.word));
}

// On words become 0 from any nonzero value, as 5 does, and 1 from 0. In the input monitor words
// 0x4B0 is the level 1200. 0x8000 has no level and 0x4123 has bit 14 set, so both count as unlit
// and become 0x84B0; the lit 0x84B0 becomes 0x44B0. Effect word 0x4100 is unlit through bit 14 and
// becomes plain 1200, while 7 is a level, so it is lit and goes to 0.
INSTANTIATE_TEST_SUITE_P(
    Keys, PanelToggle,
    ::testing::Values(Toggle{20, input_word(0, 6), 1, 0}, Toggle{32, input_word(12, 6), 0, 1},
                      Toggle{33, input_word(24, 6), 5, 0}, Toggle{34, output_word(8, 2), 0, 1},
                      Toggle{35, output_word(0, 2), 1, 0}, Toggle{39, output_word(4, 2), 1, 0},
                      Toggle{61, effect_word(0, 1), 0, 1}, Toggle{64, effect_word(1, 1), 1, 0},
                      // Monitor words of input strips: lit means bit 14 clear and a level.
                      Toggle{40, input_word(0, 19), 0x8000, 0x84B0},
                      Toggle{40, input_word(0, 19), 0x84B0, 0x44B0},
                      Toggle{53, input_word(24, 19), 0x4123, 0x84B0},
                      // Monitor words of buses and effect units: 0 or 1200.
                      Toggle{54, output_word(8, 12), 1200, 0}, Toggle{55, output_word(0, 12), 0, 1200},
                      Toggle{62, effect_word(0, 12), 0x4100, 1200}, Toggle{65, effect_word(1, 12), 7, 0}));

TEST_F(Panel, key_40_pressed_twice_writes_the_solo_on_word_then_its_off_form) {
    param_image[83] = 0x8000;
    panel_key(40);
    EXPECT_EQ(param_image[83], 0x84B0);
    panel_key(40);
    EXPECT_EQ(param_image[83], 0x44B0);
}

TEST_F(Panel, a_scene_key_blinks_its_lamp_ten_times_then_shows_the_current_scene) {
    settle();
    param_image[PARAM_SCENE_CURRENT] = 2;
    // Lamps 66 to 69 belong to scenes 1 to 4. Two are lit beforehand to show that the key clears
    // the whole group before the blink starts.
    lamp_set(67, true);
    lamp_set(66, true);
    panel_key(66);
    EXPECT_EQ(scene_call_pending(), 1);
    EXPECT_TRUE(lamp_blink_running());
    for (int n = 66; n <= 69; ++n)
        EXPECT_FALSE(lamp_get(n)) << n;
    std::vector<bool> seen;
    for (int tick = 0; tick < 10; ++tick) {
        pump(200);
        seen.push_back(lamp_get(66));
        // After the tenth tick the blink is over and key 5 would switch the page, which would
        // break the check for no switches below.
        if (tick < 9) panel_key(5); // ignored while the blink runs
    }
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true, false, true, false, true, false, false}))
        << "the tenth tick sets it on, then all go off and the current scene's lamp comes on";
    EXPECT_FALSE(lamp_blink_running());
    // The current scene word still holds 2 in this test, so lamp 67 comes on although scene 1 was
    // called.
    EXPECT_TRUE(lamp_get(67));
    EXPECT_FALSE(lamp_get(66));
    EXPECT_TRUE(world().switches.empty());
}

TEST_F(Panel, the_blink_sets_its_lamp_from_the_remaining_count_each_tick) {
    settle();
    param_image[PARAM_SCENE_CURRENT] = 0;
    panel_key(68);
    std::vector<uint16_t> word4;
    for (int tick = 0; tick < 10; ++tick) {
        pump(200);
        word4.push_back(static_cast<uint16_t>(lamp_get(68)));
    }
    // The lamp is off after odd ticks and on after even ones. The tenth would turn it on, but in
    // that same tick the scene lamps are cleared, and current scene 0 does not light lamp 68
    // again.
    EXPECT_EQ(word4, (std::vector<uint16_t>{0, 1, 0, 1, 0, 1, 0, 1, 0, 0}));
}

TEST_F(Panel, a_scene_key_that_cannot_start_leaves_the_lamps_untouched) {
    settle();
    // The running call makes the one from key 66 fail, so neither the group clearing nor the blink
    // may happen, and the pending number stays 9.
    ASSERT_TRUE(scene_call_start(9)); // the progress of another call runs
    lamp_set(67, true);
    panel_key(66);
    EXPECT_FALSE(lamp_blink_running());
    EXPECT_TRUE(lamp_get(67));
    EXPECT_EQ(scene_call_pending(), 9);
}

TEST_F(Panel, a_held_scene_key_stores_into_its_slot_and_prints_the_scene_number) {
    ::testing::internal::CaptureStdout();
    // Bit 15 marks a held key and the rest is its code: 0x43 is 67, the key of scene 2.
    panel_key(0x8043);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "save scene 2\n");
    EXPECT_EQ(scene_save_pending(), 2);
    EXPECT_TRUE(lamp_blink_running());
}

TEST_F(Panel, a_held_scene_key_that_cannot_start_still_prints) {
    ASSERT_TRUE(scene_save_start(3));
    ::testing::internal::CaptureStdout();
    panel_key(0x8042);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "save scene 1\n");
    // The save of scene 3 is still in progress, so this one is refused. The message does not
    // depend on that result, but the blink does.
    EXPECT_FALSE(lamp_blink_running());
}

TEST_F(Panel, other_held_keys_do_nothing) {
    ::testing::internal::CaptureStdout();
    // Codes 5 and 80 do act on a short press, so the silence here comes from the held bit.
    panel_key(0x8005);
    panel_key(0x8050);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(world().switches.empty());
    EXPECT_TRUE(world().keys.empty());
}

TEST_F(Panel, key_80_reaches_the_fader_layer_page_once_created_and_another_visible_page) {
    world().current = PANEL_PAGE_HOME;
    panel_key(80);
    EXPECT_EQ(world().keys, (std::vector<std::pair<int, uint16_t>>{{PANEL_PAGE_HOME, 80}}));
    world().keys.clear();
    world().created[PANEL_PAGE_HOME_LAYER] = true;
    panel_key(80);
    EXPECT_EQ(world().keys,
              (std::vector<std::pair<int, uint16_t>>{{PANEL_PAGE_HOME_LAYER, 80}, {PANEL_PAGE_HOME, 80}}));
    world().keys.clear();
    world().current = PANEL_PAGE_HOME_LAYER;
    // When the fader-layer page is itself the visible one, it gets the key once, not once for each
    // role.
    panel_key(80);
    EXPECT_EQ(world().keys, (std::vector<std::pair<int, uint16_t>>{{PANEL_PAGE_HOME_LAYER, 80}}));
}

TEST_F(Panel, keys_and_steps_are_ignored_while_the_panel_is_locked) {
    ui_locked = true;
    param_image[70] = 1;
    panel_key(20);
    panel_key(5);
    // Encoder 3 steps a level directly and encoder 9 is passed on to pages, so both paths are
    // tried under the lock. The two keys do the same for a toggle and a page switch.
    panel_step(3, 1);
    panel_step(9, 1);
    EXPECT_EQ(param_image[70], 1);
    EXPECT_TRUE(world().switches.empty());
    EXPECT_TRUE(world().steps.empty());
}

struct Encoder {
    int control;
    ParamId word;
};

class PanelEncoder : public Panel, public ::testing::WithParamInterface<Encoder> {};

TEST_P(PanelEncoder, steps_its_level_by_one_notch_whatever_the_delta) {
    const Encoder &e = GetParam();
    param_image[e.word] = 1000;
    const uint16_t down = value_step_word(param_type(e.word), 1000, -1, STEP_PRIMARY, 0);
    // The way back is computed from down, not taken as 1000, because a step up need not land on
    // the value where the step down began.
    const uint16_t up = value_step_word(param_type(e.word), down, 1, STEP_PRIMARY, 0);
    // Without a real step down, the checks below could pass on an encoder that does nothing.
    ASSERT_NE(down, 1000);
    // Only the sign of the delta counts for these encoders: -4 and 300 each move one notch.
    panel_step(e.control, -4);
    EXPECT_EQ(param_image[e.word], down);
    EXPECT_TRUE(pending_test(param_writes, e.word));
    panel_step(e.control, 300);
    EXPECT_EQ(param_image[e.word], up);
    EXPECT_TRUE(world().steps.empty());
}

// The words do not rise with the encoder number: 3 and 4 are crossed (1716, 1668), and so are 6
// and 7 (2133, 2088).
INSTANTIATE_TEST_SUITE_P(Controls, PanelEncoder,
                         ::testing::Values(Encoder{1, 1572}, Encoder{2, 1620}, Encoder{3, 1716},
                                           Encoder{4, 1668}, Encoder{5, 1764}, Encoder{6, 2133},
                                           Encoder{7, 2088}));

TEST_F(Panel, other_encoders_go_to_the_fader_layer_page_and_the_visible_page) {
    world().created[PANEL_PAGE_HOME_LAYER] = true;
    world().current = PANEL_PAGE_INPUT;
    panel_step(0, -1);
    panel_step(20, 3);
    // The entries read page, control, delta. Unlike the level encoders, these hand on the delta
    // unchanged, first to the fader-layer page (1) and then to the input page (2).
    EXPECT_EQ(world().steps, (std::vector<std::string>{"1:0:-1", "2:0:-1", "1:20:3", "2:20:3"}));
    world().steps.clear();
    world().current = PANEL_PAGE_HOME_LAYER;
    panel_step(8, 1);
    EXPECT_EQ(world().steps, (std::vector<std::string>{"1:8:1"}));
}

// ---------------------------------------------------------------------------------------------
// Lamps

TEST_F(Panel, a_flush_sends_one_frame_with_only_the_dirty_words) {
    settle();
    lamp_set(3, true);
    lamp_set(50, true);
    lamp_set(51, true);
    pump(40);
    EXPECT_TRUE(lamp_frames().empty());
    pump(10);
    const std::vector<bytes> frames = lamp_frames();
    ASSERT_EQ(frames.size(), 1u);
    const bytes &f = frames[0];
    // Two changed words give 3 header bytes, two pairs of 4 bytes and 2 checksum bytes, 13 in all.
    // Lamps 50 and 51 share word 3, as 48 + 2 and 48 + 3, so they need one pair at address 157 + 3
    // = 160.
    ASSERT_EQ(f.size(), 3u + 8 + 2);
    EXPECT_EQ(f[3] << 8 | f[4], 157);
    EXPECT_EQ(f[5] << 8 | f[6], lamp_word(0));
    EXPECT_EQ(f[7] << 8 | f[8], 160);
    EXPECT_EQ(f[9] << 8 | f[10], lamp_word(3));
    EXPECT_EQ(lamp_word(3), (1 << 2) | (1 << 3));
    world().frames.clear();
    pump(200);
    EXPECT_TRUE(lamp_frames().empty()) << "nothing dirty, nothing sent";
}

TEST_F(Panel, setting_a_lamp_to_its_state_marks_nothing) {
    settle();
    lamp_set(3, false);
    // Numbers outside 0 to LAMP_BIT_LAST are ignored when set and read back as off.
    lamp_set(LAMP_BIT_LAST + 1, true);
    lamp_set(-1, true);
    pump(100);
    EXPECT_TRUE(lamp_frames().empty());
    EXPECT_FALSE(lamp_get(LAMP_BIT_LAST + 1));
    lamp_set(LAMP_BIT_LAST, true);
    EXPECT_TRUE(lamp_get(LAMP_BIT_LAST));
    // The last lamp is bit 4 of word 5, so LAMP_BIT_LAST is 5 * 16 + 4 = 84.
    EXPECT_EQ(lamp_word(5), 0x0010);
}

TEST_F(Panel, without_a_local_control_service_no_lamp_frame_is_sent) {
    settle();
    local_datacenter = false;
    lamp_set(3, true);
    // 100 ms is twice the usual flush delay, so a frame would have been seen by now.
    pump(100);
    EXPECT_TRUE(lamp_frames().empty());
    local_datacenter = true;
    lamp_set(4, true);
    pump(100);
    ASSERT_EQ(lamp_frames().size(), 1u);
    EXPECT_EQ(lamp_frames()[0].size(), 9u) << "the earlier change was not kept dirty";
}

TEST_F(Panel, a_full_refresh_sends_all_six_words_with_the_page_scene_and_parameter_lamps) {
    settle();
    world().current = PANEL_PAGE_OUTPUT;
    world().shown[PANEL_PAGE_OUTPUT] = 2;
    // Each of the four sources lights one lamp: bus 2 shown gives 15 + 2 = 17, scene 4 gives 69,
    // strip 3 off gives 20 + 3 = 23, and the monitor level of bus 8 gives 54.
    param_image[PARAM_SCENE_CURRENT] = 4;
    param_image[input_word(3, 6)] = 0;
    param_image[output_word(8, 12)] = 1200;
    lamps_refresh_all();
    pump(50);
    const std::vector<bytes> frames = lamp_frames();
    ASSERT_EQ(frames.size(), 1u);
    // The six words are sent whether they changed or not: 3 + 6 * 4 + 2 = 29 bytes.
    EXPECT_EQ(frames[0].size(), 3u + 6 * 4 + 2);
    EXPECT_TRUE(lamp_get(17));
    EXPECT_TRUE(lamp_get(69));
    EXPECT_TRUE(lamp_get(23));
    EXPECT_TRUE(lamp_get(54));
    for (int n = 0; n <= LAMP_BIT_LAST; ++n) {
        if (n == 17 || n == 69 || n == 23 || n == 54) continue;
        ParamId id;
        // The default parameters may light further lamps, so the expected state is worked out from
        // the word behind each one. A lamp without a word must be dark.
        if (panel_lamp_word(n, &id)) {
            const uint16_t w = param_get(id);
            // Lamps 40 to 59, 62 and 65 show monitor words and follow the solo rule. The others
            // show on words and are lit when the word is 0.
            const bool lit = (n >= 40 && n <= 59) || n == 62 || n == 65 ? level_word_solo_lit(w) : w == 0;
            EXPECT_EQ(lamp_get(n), lit) << n;
        } else {
            EXPECT_FALSE(lamp_get(n)) << n;
        }
    }
}

TEST_F(Panel, a_received_word_refreshes_the_lamps_without_switching_page_lamps_off) {
    world().current = PANEL_PAGE_INPUT;
    world().shown[PANEL_PAGE_INPUT] = 4;
    lamps_refresh_all();
    settle();
    // The shown strip is changed without a key, so no full refresh runs and lamp 4 stays lit from
    // the earlier one.
    world().shown[PANEL_PAGE_INPUT] = 6;
    param_image[input_word(6, 6)] = 1;
    // The dispatcher stores a received pair and tells the lamps.
    bytes f = {0x80,
               0,
               CMD_PARAM_REPORT,
               static_cast<uint8_t>(input_word(6, 6) >> 8),
               static_cast<uint8_t>(input_word(6, 6)),
               0,
               0};
    // The length is set before the checksum is computed, because the checksum covers it. It counts
    // the 7 bytes present now, not the two appended below.
    f[1] = static_cast<uint8_t>(f.size());
    uint16_t crc = frame_crc16(f.data(), f.size());
    f.push_back(static_cast<uint8_t>(crc >> 8));
    f.push_back(static_cast<uint8_t>(crc));
    dispatch_frame(f.data(), f.size());
    EXPECT_EQ(param_image[input_word(6, 6)], 0);
    pump(50);
    EXPECT_TRUE(lamp_get(26)) << "strip 6 is off";
    EXPECT_TRUE(lamp_get(6)) << "the page lamp of the strip shown now";
    EXPECT_TRUE(lamp_get(4)) << "page lamps are never switched off here";
}

TEST_F(Panel, words_outside_the_strips_or_without_a_local_service_start_no_refresh) {
    settle();
    // Writing the image directly tells the lamps nothing. Lamp 26 stays dark until some refresh
    // runs, which makes it the sign of whether one was started.
    param_image[input_word(6, 6)] = 0;
    lamps_param_changed(2250); // a DCA word
    lamps_param_changed(10);
    pump(100);
    EXPECT_FALSE(lamp_get(26));
    local_datacenter = false;
    lamps_param_changed(input_word(6, 6));
    pump(100);
    EXPECT_FALSE(lamp_get(26));
    local_datacenter = true;
    // A word of effect unit 1 is enough to light the lamp of strip 6, since a refresh works out
    // the lamps anew and not just the one behind the changed word.
    lamps_param_changed(effect_word(1, 3));
    pump(50);
    EXPECT_TRUE(lamp_get(26));
}

TEST_F(Panel, the_dispatcher_routes_panel_frames_here_after_init) {
    world().current = PANEL_PAGE_HOME;
    // cmd 96 with (1, key 71) and (56, +2): a key and encoder 3.
    param_image[1716] = 1000;
    // The payload is two pairs of 16-bit values, high byte first. The first pair switches to the
    // settings page, and encoder 3 in the second still steps word 1716, as level encoders do not
    // depend on the visible page.
    bytes f = {0x80, 0, CMD_PANEL, 0, 1, 0, 71, 0, 56, 0, 2};
    f[1] = static_cast<uint8_t>(f.size());
    uint16_t crc = frame_crc16(f.data(), f.size());
    f.push_back(static_cast<uint8_t>(crc >> 8));
    f.push_back(static_cast<uint8_t>(crc));
    dispatch_frame(f.data(), f.size());
    ASSERT_EQ(world().switches.size(), 1u);
    EXPECT_EQ(world().switches[0].first, PANEL_PAGE_SETTING);
    EXPECT_NE(param_image[1716], 1000);
}

} // namespace
