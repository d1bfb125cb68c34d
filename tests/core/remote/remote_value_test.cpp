/*
 * Drives remote addresses against the parameter image and checks what comes of it. An address is
 * parsed into a target, the target is written or read, and the test then looks at the image word,
 * the pending writes, the scene requests, the sent frames or the page notifications. RemoteModel
 * rebuilds the defaults and empties its recorders before each test, so no test relies on what
 * another left behind. Some tests set param_image directly to prepare a state, which bypasses the
 * write path and marks nothing for sending.
 */
#include "remote/remote_value.h"

#include "model/strip.h"
#include "remote_fixture.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Values are pinned to the mixer's own units: a level word holds 1200 + tenths of a dB in its low
// 14 bits (0 is off), the fader's travel puts 0 dB at 80 % and +10 dB at the top, -13.3 dB at the
// middle; frequencies under 100 Hz are tenths with bit 15 set, EQ gain is 500 + tenths, Q hundredths.

namespace {

using Values = RemoteModel;

remote_arg num(double v) {
    remote_arg a;
    a.number = v;
    return a;
}

remote_arg text(const char *t) {
    remote_arg a;
    a.is_text = true;
    a.text = t;
    return a;
}

// Parses first and then writes a single number. A mistyped address in a table therefore shows up
// as REMOTE_UNKNOWN_ADDRESS instead of the expected status. The raw flag is handed on unchanged
// and matters for the /raw addresses.
remote_status write(const char *address, double v, bool raw = false) {
    remote_target t;
    if (!remote_address_parse(address, &t)) return REMOTE_UNKNOWN_ADDRESS;
    const remote_arg a = num(v);
    return remote_write(t, &a, 1, raw);
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed parse
// or read it still goes on and returns v.number, so the first failure printed is the one to
// follow.
double read(const char *address) {
    remote_target t;
    remote_value v;
    EXPECT_TRUE(remote_address_parse(address, &t)) << address;
    EXPECT_EQ(remote_read(t, &v), REMOTE_OK) << address;
    return v.number;
}

// The word column is the absolute index in the image: inputs start at 64, so 72 is word 8 of input
// 1. -3.25 dB is -32.5 tenths, rounds to -33 and gives 1167. A comp threshold of -20 becomes 200
// tenths with bit 15 as the sign, while a gate threshold of -40 is a plain 40. Pan is offset by
// 100, so -30.4 rounds to -30 and gives 70.
TEST_F(Values, a_value_becomes_the_word_a_touch_would_write) {
    const struct {
        const char *address;
        double value;
        ParamId word;
        uint16_t expected;
    } cases[] = {
        {"/in/1/level", 0.8, 72, 1200},       // 0 dB
        {"/in/1/level", 1.0, 72, 1300},       // +10 dB
        {"/in/1/level", 0.0, 72, 0},          // off
        {"/in/1/level", 0.5, 72, 1200 - 133}, // the middle of the travel
        {"/in/1/level", 0.25, 72, 1200 - 371},
        {"/in/1/level/db", -10.0, 72, 1100},
        {"/in/1/level/db", 10.0, 72, 1300},
        {"/in/1/level/db", -120.0, 72, 0},
        {"/in/1/level/db", -3.25, 72, 1200 - 33}, // to the tenth, halves away from zero
        {"/in/1/send/aux/1/db", -3.0, 73, 1170},
        {"/in/1/send/aux/1", 1.0, 73, 1200}, // a send's travel ends at 0 dB
        {"/in/1/send/aux/1", 0.5, 73, 1200 - 233},
        {"/in/1/pan", -100, 71, 0},
        {"/in/1/pan", 100, 71, 200},
        {"/in/1/pan", 0, 71, 100},
        {"/in/1/pan", 25, 71, 125},
        {"/in/1/pan", -30.4, 71, 70},
        {"/in/1/gain", 45, 68, 45},
        {"/in/1/phantom", 1, 65, 1},
        {"/in/1/gate/on", 1, 66, 1},
        {"/in/1/gate/threshold", -40, 67, 40},
        {"/in/1/comp/threshold", -20, 93, 0x8000 | 200},
        {"/in/1/comp/threshold", 10, 93, 100},
        {"/in/1/comp/ratio", 4, 90, 40},
        {"/in/1/comp/attack", 3, 91, 30},
        {"/in/1/comp/release", 5000, 92, 50000},
        {"/in/1/comp/gain", 6.5, 95, 1265},
        {"/in/1/eq/1/freq", 1000, 103, 1000},
        {"/in/1/eq/1/freq", 50.5, 103, 0x8000 | 505},
        {"/in/1/eq/1/gain", -12, 104, 380},
        {"/in/1/eq/1/gain", 3.5, 104, 535},
        {"/in/1/eq/1/q", 0.6, 105, 60},
        {"/in/1/eq/hpf/shape", 8, 98, 8},
        {"/in/1/eq/lpf/shape", 31, 100, 31},
        {"/aux/1/level/db", 5, 1572, 1250},
        {"/aux/1/delay", 12.5, 1577, 125},
        {"/main/eq/7/freq", 20000, 1956 + 20 + 24 + 1, 20000},
        {"/fx/1/program", 17, 2257, 17},
        {"/fx/2/type", 32, 2133 + 40, 32},
        {"/dca/1/level/db", -5, 2247, 1150},
        {"/dca/2/solo", 1, 2254, 1},
    };
    for (const auto &c : cases) {
        // Back to the defaults for each row, so that a word left by an earlier row cannot make a
        // write that did nothing look right.
        param_defaults_build(param_image, PARAM_COUNT);
        EXPECT_EQ(write(c.address, c.value), REMOTE_OK) << c.address << " " << c.value;
        EXPECT_EQ(param_get(c.word), c.expected) << c.address << " " << c.value;
    }
}

TEST_F(Values, a_level_write_keeps_the_flag_bits) {
    // Both top bits set over a level of 500. The new level of 0 dB has to replace the low 14 bits
    // alone; storing a bare 1200 would drop the flags.
    param_image[72] = 0xC000 | 500;
    ASSERT_EQ(write("/in/1/level/db", 0), REMOTE_OK);
    EXPECT_EQ(param_get(72), 0xC000 | 1200);
}

TEST_F(Values, out_of_range_or_wrong_values_change_nothing) {
    // NaN compares false with everything, so a range check that only asks "below the minimum or
    // above the maximum" would let it through. The infinities stand for numbers that must be
    // refused before they are converted to an integer.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char *address;
        double value;
    } cases[] = {
        {"/in/1/level", 1.01},
        {"/in/1/level", -0.01},
        {"/in/1/level", nan},
        {"/in/1/level/db", 10.1},
        {"/in/1/level/db", -120.1},
        {"/in/1/level/db", -inf},
        {"/in/1/send/aux/1/db", 0.5},
        {"/in/1/pan", 101},
        {"/in/1/pan", -100.6},
        {"/in/1/gain", 46},
        {"/in/1/phantom", 2},
        {"/in/1/phantom", 0.5},
        {"/in/1/gate/threshold", 1},
        {"/in/1/comp/threshold", 10.5},
        {"/in/1/comp/ratio", 0.5},
        {"/in/1/eq/1/freq", 19.6},
        {"/in/1/eq/1/freq", 20001},
        {"/in/1/eq/1/gain", 12.5},
        {"/in/1/eq/1/q", 0.5},
        {"/in/1/eq/hpf/shape", 9},
        {"/in/1/eq/lpf/shape", 8},
        {"/fx/1/program", 0},
        {"/fx/1/program", 33},
        {"/fx/1/program", 1.5},
        {"/in/1/mute", 2},
        {"/in/1/solo", -1},
        {"/scene/call", 0},
        {"/scene/call", 17},
        {"/scene/save", 2.5},
        {"/scene", inf},
    };
    // Refused means refused, not clamped: 10.1 dB does not become 10. Whole-number targets also
    // turn down fractions inside their range, such as 0.5 for phantom and 1.5 for a program.
    for (const auto &c : cases) {
        EXPECT_EQ(write(c.address, c.value), REMOTE_OUT_OF_RANGE) << c.address << " " << c.value;
        // Nothing clears the pending marks between rows, so the first row reported here is the
        // culprit and later ones may only repeat it.
        EXPECT_TRUE(pending().empty()) << c.address << " " << c.value;
    }
    // Covers the whole image, since a refused write could also have changed a neighbouring word
    // without marking it.
    for (ParamId id = 0; id < PARAM_COUNT; ++id)
        ASSERT_EQ(param_image[id], param_default(id)) << id;
    // Scene requests are held outside the words checked above, so they need their own look; 0
    // means none is waiting.
    EXPECT_EQ(scene_call_pending(), 0);
    EXPECT_EQ(scene_save_pending(), 0);
    EXPECT_TRUE(shown.empty());
}

TEST_F(Values, effect_parameters_follow_the_units_effect_type) {
    // Word 2128 holds the type and 2129 is parameter 1. The limit is looked up from the type in
    // the image at the time of the write, so changing the type moves it: 68 is accepted under type
    // 6, but 43 is already too much under type 13.
    param_image[2128] = 6; // unit 1's effect type 6: parameter 1 up to 68, parameter 2 up to 100
    EXPECT_EQ(write("/fx/1/param/1", 68), REMOTE_OK);
    EXPECT_EQ(param_get(2129), 68);
    EXPECT_EQ(write("/fx/1/param/1", 69), REMOTE_OUT_OF_RANGE);
    EXPECT_EQ(write("/fx/1/param/2", 100), REMOTE_OK);
    EXPECT_EQ(write("/fx/1/param/2", 101), REMOTE_OUT_OF_RANGE);
    param_image[2128] = 13; // type 13: parameter 1 up to 42
    EXPECT_EQ(write("/fx/1/param/1", 43), REMOTE_OUT_OF_RANGE);
    param_image[2128] = 0; // no valid type: nothing fits
    EXPECT_EQ(write("/fx/1/param/1", 0), REMOTE_OUT_OF_RANGE);
}

// Mute is stored inverted, as an on word, so write and read both have to flip it. Solo is a flag
// in the top bits of a level word for an input, and a bare level of 1200 for an aux.
TEST_F(Values, mute_and_solo_go_through_the_strip_writes) {
    EXPECT_EQ(write("/in/1/mute", 1), REMOTE_OK);
    EXPECT_EQ(param_get(70), 0); // the on word: 0 muted
    EXPECT_EQ(read("/in/1/mute"), 1);
    EXPECT_EQ(write("/in/1/mute", 0), REMOTE_OK);
    EXPECT_EQ(param_get(70), 1);
    EXPECT_EQ(write("/in/1/solo", 1), REMOTE_OK);
    // 0x84B0 is bit 15 plus 0x4B0, which is 1200, or 0 dB.
    EXPECT_EQ(param_get(83), 0x84B0);
    EXPECT_EQ(param_get(84), 0x84B0); // the second monitor word goes with it
    EXPECT_EQ(read("/in/1/solo"), 1);
    EXPECT_EQ(write("/in/1/solo", 0), REMOTE_OK);
    // Works out to 0x44B0: the level of 1200 stays, bit 15 goes and bit 14 comes on.
    EXPECT_EQ(param_get(83), (0x84B0 & 0x3FFF) | 0x4000); // off keeps the level
    EXPECT_EQ(read("/in/1/solo"), 0);
    EXPECT_EQ(write("/aux/1/solo", 1), REMOTE_OK);
    EXPECT_EQ(param_get(1584), 1200);
    EXPECT_EQ(write("/fx/2/mute", 1), REMOTE_OK);
    EXPECT_EQ(param_get(2134), 0);
}

// Writes and then reads through the same address, so an encoding and its decoding must agree. The
// image is not rebuilt between rows; a repeated address simply overwrites its own word.
TEST_F(Values, reads_give_the_values_written) {
    const struct {
        const char *address;
        double value;
    } cases[] = {
        {"/in/2/level", 0.8},      {"/in/2/level", 0.5},
        {"/in/2/level/db", -10.5}, {"/in/2/pan", -30},
        {"/in/2/pan", 20},         {"/in/2/eq/2/freq", 50.5},
        {"/in/2/eq/2/freq", 2500}, {"/in/2/eq/2/gain", -3.5},
        {"/in/2/eq/2/q", 1.41},    {"/in/2/comp/threshold", -12.5},
        {"/in/2/comp/ratio", 2.5}, {"/in/2/gate/threshold", -60},
        {"/aux/3/delay", 40},      {"/fx/2/program", 20},
        {"/in/2/send/fx/1", 1.0},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(write(c.address, c.value), REMOTE_OK) << c.address;
        // A fader position is stored as tenths of a dB, so 0.5 becomes 1200 - 133 and does not
        // have to come back exactly. The tolerance takes up that rounding.
        EXPECT_NEAR(read(c.address), c.value, 1e-3) << c.address;
    }
}

TEST_F(Values, a_remote_move_is_the_touchs_frame_on_the_wire_and_tells_the_page) {
    // The fader strip's touch path: strip_set_level with the fader's tenths.
    strip_set_level(STRIP_GROUP_INPUT, 4, -100, false);
    // Turns the words marked by the strip call into a frame, which the transport hook records.
    send_param_writes();
    ASSERT_EQ(frames.size(), 1u);
    // A copy, because frames is cleared before the second half runs.
    const std::vector<uint8_t> touch = frames[0];

    // Puts image, command state and recorders back where the touch started, so that the two frames
    // can be compared byte for byte and a notification from the first half is not counted in the
    // second.
    param_defaults_build(param_image, PARAM_COUNT);
    commands_reset();
    frames.clear();
    shown.clear();
    ASSERT_EQ(write("/in/5/level/db", -10), REMOTE_OK);
    send_param_writes();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], touch);
    // Word 304, the level of input 5 (index 4). The page must hear of the move exactly once.
    EXPECT_EQ(std::count(shown.begin(), shown.end(), ParamId(64 + 58 * 4 + 8)), 1);
}

TEST_F(Values, a_stereo_pair_moves_together_and_the_page_hears_of_both) {
    // Inputs 13/14 (0-based 12/13) are a pair and mirror into 15/16.
    const ParamId left = 64 + 58 * 12 + 8, right = 64 + 58 * 13 + 8, mirror = 64 + 58 * 14 + 8;
    // The three words are 768, 826 and 884, and writing input 13 alone has to bring each of them
    // to 1200 - 60. The mirror is checked on its left side, input 15.
    ASSERT_EQ(write("/in/13/level/db", -6), REMOTE_OK);
    EXPECT_EQ(param_get(left), 1140);
    EXPECT_EQ(param_get(right), 1140);
    EXPECT_EQ(param_get(mirror), 1140);
    // Asks only that each word was reported, not how often, since a linked move may touch a word
    // more than once.
    for (ParamId id : {left, right, mirror})
        EXPECT_NE(std::find(shown.begin(), shown.end(), id), shown.end()) << id;
}

// A plain /scene write is the same request as /scene/call, and a later call replaces the one still
// waiting, here 3 by 5. A save is held separately and does not disturb the call.
TEST_F(Values, scenes_are_requested_as_the_scene_page_does) {
    EXPECT_EQ(write("/scene/call", 3), REMOTE_OK);
    EXPECT_EQ(scene_call_pending(), 3);
    EXPECT_EQ(write("/scene", 5), REMOTE_OK);
    EXPECT_EQ(scene_call_pending(), 5);
    EXPECT_EQ(write("/scene/save", 16), REMOTE_OK);
    EXPECT_EQ(scene_save_pending(), 16);
    // Reading /scene takes the number from this word and not from the waiting request, which is
    // still 5.
    param_image[2196] = 7;
    EXPECT_EQ(read("/scene"), 7);
    remote_target t;
    remote_value v;
    ASSERT_TRUE(remote_address_parse("/scene/call", &t));
    EXPECT_EQ(remote_read(t, &v), REMOTE_WRITE_ONLY);
}

TEST_F(Values, the_lock_is_read_only_and_raw_writes_need_the_option) {
    // Set directly in the image, as the address itself refuses writes. Starting from 1 makes a
    // write of 0 that slipped through visible.
    param_image[2279] = 1;
    EXPECT_EQ(read("/lock"), 1);
    EXPECT_EQ(write("/lock", 0), REMOTE_READ_ONLY);
    EXPECT_EQ(param_get(2279), 1);

    EXPECT_EQ(write("/raw/56", 1), REMOTE_RAW_DISABLED); // the factory-reset word, of all things
    EXPECT_TRUE(pending().empty());
    // Reading a raw word works without the option; writing is what needs it.
    EXPECT_EQ(read("/raw/2279"), 1);
    // A raw word takes the full 16 bits. 65536 must be refused, because cutting it to 16 bits
    // would store 0.
    EXPECT_EQ(write("/raw/300", 65535, true), REMOTE_OK);
    EXPECT_EQ(param_get(300), 65535);
    EXPECT_EQ(write("/raw/300", 65536, true), REMOTE_OUT_OF_RANGE);
}

TEST_F(Values, argument_kinds_are_checked) {
    remote_target t;
    ASSERT_TRUE(remote_address_parse("/in/1/level", &t));
    const remote_arg s = text("loud");
    EXPECT_EQ(remote_write(t, &s, 1, false), REMOTE_WRONG_TYPE);
    // A null pointer goes with a count of 0, so the count has to be looked at before the
    // arguments.
    EXPECT_EQ(remote_write(t, nullptr, 0, false), REMOTE_NO_VALUE);
    ASSERT_TRUE(remote_address_parse("/page", &t));
    const remote_arg n = num(2);
    EXPECT_EQ(remote_write(t, &n, 1, false), REMOTE_WRONG_TYPE);
    EXPECT_TRUE(pending().empty());
}

TEST_F(Values, the_page_is_read_and_switched_through_the_panel_hooks) {
    // The hook lambdas capture nothing, so what they use must be static. The list is cleared
    // because a static keeps its contents if the test is repeated in one process.
    static int current = 1;
    static std::vector<std::pair<int, int32_t>> switches;
    switches.clear();
    panel_hooks.current_page_id = [] { return current; };
    panel_hooks.switch_page = [](int id, int32_t arg) { switches.emplace_back(id, arg); };
    remote_target t;
    remote_value v;
    ASSERT_TRUE(remote_address_parse("/page", &t));
    ASSERT_EQ(remote_read(t, &v), REMOTE_OK);
    EXPECT_TRUE(v.is_text);
    EXPECT_EQ(v.text, "layer");

    // Strips count from 1 in the address and from 0 in the hook, so input 5 arrives as argument 4.
    // A page named without a strip gets argument 0.
    const remote_arg input[] = {text("input"), num(5)};
    EXPECT_EQ(remote_write(t, input, 2, false), REMOTE_OK);
    const remote_arg home[] = {text("home")};
    EXPECT_EQ(remote_write(t, home, 1, false), REMOTE_OK);
    const remote_arg bad_strip[] = {text("output"), num(11)};
    EXPECT_EQ(remote_write(t, bad_strip, 2, false), REMOTE_OUT_OF_RANGE);
    // A strip number is an error on a page that has no strips, not something to ignore.
    const remote_arg strip_on_home[] = {text("home"), num(1)};
    EXPECT_EQ(remote_write(t, strip_on_home, 2, false), REMOTE_OUT_OF_RANGE);
    const remote_arg unknown[] = {text("network")};
    EXPECT_EQ(remote_write(t, unknown, 1, false), REMOTE_OUT_OF_RANGE);
    // Two entries for five writes: this also shows that the three refused ones never reached the
    // hook.
    EXPECT_EQ(switches, (std::vector<std::pair<int, int32_t>>{{2, 4}, {0, 0}}));
}

} // namespace
