// The mixing pages built in this process, with the real UDP transport and dispatcher, against the
// real simulator on its own loopback port. The interface runs on the fake clock, 5 ms per loop
// pass, so sender ticks (every 20 ms) are counted exactly while the simulator answers in real time.
#include "connected_fixture.h"

#include "app/app_main.h"
#include "app/core/supervision.h"
#include "base/lang.h"
#include "link/frame.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/engine_slots.h"
#include "model/panel.h"
#include "model/param.h"
#include "model/scene_store.h"
#include "model/ui_hooks.h"
#include "pages/home_page.h"
#include "pages/input_page.h"
#include "pages/layer_page.h"
#include "platform/sched.h"
#include "platform/sem.h"
#include "platform/tick.h"
#include "system/page_manager.h"
#include "values/value_conv.h"
#include "values/value_step.h"
#include "values/value_text.h"
#include "values/value_type.h"
#include "widgets/channel_strip.h"
#include "widgets/dyn_curve.h"
#include "widgets/fader.h"
#include "widgets/level_meter.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/native_edit.h"
#include "widgets/ui_toolkit.h"
#include "widgets/value_tile.h"

#include "find_obj.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <sys/resource.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace lvq;

namespace {

// The arguments are narrowed to 8 bits, so group, index and slot must lie in 0 to 255.
ParamId word(int group, int index, int slot) {
    return param_strip_word(static_cast<uint8_t>(group), static_cast<uint8_t>(index),
                            static_cast<uint8_t>(slot));
}

struct PagesE2e : e2e::ConnectedInterfaceTest {
    void show_layer(int layer) {
        ui_switch_page(PAGE_HOME_LAYER, layer);
        loop_for(50);
    }
    // Gives the knob's centre as a QPoint, the type used for the press and for the offsets of the
    // drag. Call it after the page has run some passes, as show_layer does.
    static QPoint knob_point(Obj *strip) {
        const Point p = dynamic_cast<Fader *>(channel_strip_get_fader(strip))->knob_center();
        return {p.x, p.y};
    }
};

TEST_F(PagesE2e, a_fader_drag_reaches_the_mixer_within_two_sender_ticks_and_is_acknowledged) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    show_layer(0);
    Obj *strip = layer_page_strip(0, 0);
    const ParamId id = word(STRIP_GROUP_INPUT, 0, 8);
    // The level word holds flag bits beside the level code. They are saved before the drag because
    // the drag must leave them as they were.
    const uint16_t flags = param_image[id] & LEVEL_FLAG_MASK;
    const QPoint k = knob_point(strip);
    ui_test_press(k);
    loop_for(40);
    // Screen y grows downwards, so subtracting 120 pulls the knob up and raises the level.
    ui_test_move(k - QPoint(0, 120));
    // The pass whose input read moves the fader marks the word for writing; its own dispatch may
    // already send it.
    size_t from = sent.size();
    // While nothing has happened, from moves up to the newest frame. It stops moving in the pass
    // that marks or sends the word, so a write sent in that same pass is still found by the search
    // below.
    ASSERT_TRUE(loop_until(
        [&] {
            if (pending_test(param_writes, id) || first_write_of(id, from) >= 0) return true;
            from = sent.size();
            return false;
        },
        200));
    // The fake clock moves 5 ms per pass, so this reading and the time of the write are both in
    // interface time and do not depend on how fast the machine is.
    const uint32_t marked = tick_get();
    ASSERT_TRUE(loop_until([&] { return first_write_of(id, from) >= 0; }, 200));
    // first_write_of gives the tick at which the frame went out, or a negative number when there
    // is none; the wait above has ruled that out before the subtraction.
    const uint32_t sent_after = static_cast<uint32_t>(first_write_of(id, from)) - marked;
    // With a sender tick every 20 ms the limit is 40 ms, or eight passes.
    EXPECT_LE(sent_after, 2 * SENDER_GROUP_MS);
    std::printf("[ figure ] fader word on the wire %u ms (interface time) after the drag moved it\n",
                sent_after);
    ui_test_release(k - QPoint(0, 120));
    // The mixer echoes the write: the pending mark goes, and the mixer holds the new word.
    ASSERT_TRUE(loop_until([id] { return !pending_test(param_writes, id); }, 2000));
    const int32_t level = fader_get_value(channel_strip_get_fader(strip));
    // The text expected below is put together by division and remainder, which works for positive
    // levels: 35 gives "3.5dB", but -5 would give "0.-5dB".
    EXPECT_GT(level, 0);
    // The fader counts tenths of a dB from 0 dB, so a level of 35 is stored as LEVEL_CODE_0DB + 35
    // with the old flags put back.
    EXPECT_EQ(param_image[id], flags | static_cast<uint16_t>(LEVEL_CODE_0DB + level));
    EXPECT_EQ(mixer_word(id), param_image[id]);
    EXPECT_EQ(label_get_text(channel_strip_get_level_text(strip)),
              std::to_string(level / 10) + "." + std::to_string(level % 10) + "dB");
}

TEST_F(PagesE2e, a_change_on_the_mixer_moves_the_fader_and_its_text_without_a_write_back) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    show_layer(0);
    const ParamId id = word(STRIP_GROUP_INPUT, 4, 8);
    // Keeps the flag bits and sets a code 235 tenths below 0 dB, which is -23.5 dB.
    const uint16_t value =
        static_cast<uint16_t>((param_image[id] & LEVEL_FLAG_MASK) | (LEVEL_CODE_0DB - 235));
    sent.clear();
    // rfind with position 0 can match just at the start of the answer: "OK ..." gives 0, while
    // "ERR ..." gives npos and fails the check.
    EXPECT_EQ(mixer.control("set " + std::to_string(id) + " " + std::to_string(value)).rfind("OK", 0), 0u);
    Obj *strip = layer_page_strip(0, 4);
    ASSERT_TRUE(
        loop_until([strip] { return fader_get_value(channel_strip_get_fader(strip)) == -235; }, 2000));
    EXPECT_STREQ(label_get_text(channel_strip_get_level_text(strip)), "-23.5dB");
    // At 20 ms per sender tick this covers 15 ticks, time enough for a wrongly marked word to go
    // out.
    loop_for(300); // several sender ticks: nothing goes back
    EXPECT_FALSE(wrote(id));
    EXPECT_EQ(mixer_word(id), value);

    // The same on the home page, whose mini fader shows it too.
    ui_switch_page(PAGE_HOME, 0);
    loop_for(100);
    EXPECT_EQ(fader_get_value(mini_strip_fader(home_page_strip(4))), -235);
    EXPECT_STREQ(label_get_text(mini_strip_level_label(home_page_strip(4))), "-23.5\ndB");
    // A second value, 5.0 dB, is set while the home page is open. The check above could pass on
    // what was drawn when the page opened; this one needs the page to follow a change.
    const uint16_t next = static_cast<uint16_t>((value & LEVEL_FLAG_MASK) | (LEVEL_CODE_0DB + 50));
    EXPECT_EQ(mixer.control("set " + std::to_string(id) + " " + std::to_string(next)).rfind("OK", 0), 0u);
    ASSERT_TRUE(loop_until([] { return fader_get_value(mini_strip_fader(home_page_strip(4))) == 50; }, 2000));
    loop_for(300);
    EXPECT_FALSE(wrote(id));
}

TEST_F(PagesE2e, mute_and_solo_taps_reach_the_mixer) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    show_layer(0);
    Obj *in1 = layer_page_strip(0, 1);
    const ParamId mute = word(STRIP_GROUP_INPUT, 1, 6), solo = word(STRIP_GROUP_INPUT, 1, 19);
    const bool was_muted = channel_strip_get_mute(in1);
    click(channel_strip_get_mute_button(in1));
    ASSERT_TRUE(loop_until([mute] { return !pending_test(param_writes, mute); }, 2000));
    // The mute word is inverted: 0 is muted and 1 is open. A strip that was muted therefore ends
    // at 1 after the tap.
    EXPECT_EQ(mixer_word(mute), was_muted ? 1 : 0);
    // The monitor word starts at its default 0x8000, which is not lit; the tap switches it on with
    // the whole word 0x84B0.
    ASSERT_EQ(mixer_word(solo), 0x8000);
    ASSERT_FALSE(channel_strip_get_solo(in1));
    // Marks the place in the sent frames, so that the mute write before it is not searched.
    const size_t from = sent.size();
    click(channel_strip_get_solo_button(in1));
    // Checked before any further pass: the button lights from the tap itself and does not wait for
    // the mixer's echo.
    EXPECT_TRUE(channel_strip_get_solo(in1));
    ASSERT_TRUE(loop_until([solo] { return !pending_test(param_writes, solo); }, 2000));
    EXPECT_TRUE(wrote(solo, from));
    // 0x84B0 is the default's top bit 0x8000 plus 0x04B0, which is 1200, the code for 0 dB. The
    // aux words below get the same 1200 without the top bit.
    EXPECT_EQ(mixer_word(solo), 0x84B0);
    EXPECT_EQ(param_image[solo], 0x84B0);

    // An aux solo on the aux layer writes 0 dB to the monitor word and its partner.
    show_layer(1);
    Obj *aux2 = layer_page_strip(1, 2);
    ASSERT_FALSE(channel_strip_get_solo(aux2));
    click(channel_strip_get_solo_button(aux2));
    const ParamId s12 = word(STRIP_GROUP_OUTPUT, 2, 12), s13 = word(STRIP_GROUP_OUTPUT, 2, 13);
    // One tap writes two words, so both echoes must be in before the mixer is asked.
    ASSERT_TRUE(loop_until(
        [=] { return !pending_test(param_writes, s12) && !pending_test(param_writes, s13); }, 2000));
    EXPECT_EQ(mixer_word(s12), 1200);
    EXPECT_EQ(mixer_word(s13), 1200);
}

TEST_F(PagesE2e, meters_follow_the_mixers_meter_words) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    EXPECT_EQ(mixer.control("meters fixed 0").rfind("OK", 0), 0u);
    show_layer(0);
    Obj *in0 = layer_page_strip(0, 0), *main = layer_page_strip(0, 21);
    // Meter levels count tenths of a segment, hence the factor 10; falling half a segment is a
    // step of 5.
    const int32_t lit0 = meter_segments(0) * 10;
    ASSERT_TRUE(loop_until([=] { return channel_strip_get_meter_level(in0, 0) == lit0; }, 2000));
    ASSERT_TRUE(loop_until([=] { return channel_strip_get_meter_level(main, 1) == lit0; }, 2000));
    EXPECT_EQ(mixer.control("meters fixed -40").rfind("OK", 0), 0u);
    // falls half a segment per 20 ms display tick to the new level
    const int32_t lit40 = meter_segments(-40) * 10;
    // The first wait shows that the fall begins, the second that it stops exactly at the new
    // level.
    ASSERT_TRUE(loop_until([=] { return channel_strip_get_meter_level(in0, 0) < lit0; }, 500));
    ASSERT_TRUE(loop_until([=] { return channel_strip_get_meter_level(in0, 0) == lit40; }, 2000));

    ui_switch_page(PAGE_HOME, 0);
    // The level is raised after the page switch, so the home page's bar has to move by itself to
    // reach it.
    EXPECT_EQ(mixer.control("meters fixed 10").rfind("OK", 0), 0u);
    Obj *bar = mini_strip_bar(home_page_strip(13), 1);
    ASSERT_TRUE(loop_until([=] { return level_meter_get_value(bar) == meter_segments(10) * 10; }, 2000));
}

TEST_F(PagesE2e, strip_names_set_on_the_mixer_appear_after_a_full_read) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    show_layer(0);
    EXPECT_EQ(mixer.control("strip 0 Kick").rfind("OK", 0), 0u);
    EXPECT_EQ(mixer.control("strip 28 Wedges").rfind("OK", 0), 0u); // output 2
    // Asks for everything again, since the names are expected on the pages once a full read is
    // through. The wait below needs both the end of the read and no names left to fetch.
    sync_request_all();
    // the full read ends with every strip name read (and the pages refreshed)
    ASSERT_TRUE(loop_until([] { return read_finished_reported && !strip_names_pending; }, 60000))
        << "reads pending " << reads_pending << ", end seen " << sync_end_seen << ", names pending "
        << strip_names_pending << ", online " << link_online;
    loop_for(20);
    EXPECT_STREQ(label_get_text(channel_strip_get_name_button(layer_page_strip(0, 0))), "Kick");
    // Output 2 sits at position 16 of the first layer and at position 2 of the second, so the one
    // name must appear on both.
    EXPECT_STREQ(label_get_text(channel_strip_get_name_button(layer_page_strip(0, 16))), "Wedges");
    EXPECT_STREQ(label_get_text(channel_strip_get_name_button(layer_page_strip(1, 2))), "Wedges");
    ui_switch_page(PAGE_HOME, 0);
    loop_for(50);
    EXPECT_STREQ(label_get_text(mini_strip_name_label(home_page_strip(0))), "Kick");
    EXPECT_STREQ(label_get_text(mini_strip_name_label(home_page_strip(16))), "Wedges");
    // showing names writes none back
    for (const sent_frame &f : sent)
        EXPECT_NE(f.bytes[2], CMD_STRIP_NAME_SET);
}

// The pages follow the mixer's live meters on the real clock with the program's own loop
// (offscreen): the meters move while the page runs. The cost and the memory the process holds are
// printed as figures alongside.
TEST_F(PagesE2e, the_pages_follow_live_meters_and_print_their_figures) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    EXPECT_EQ(mixer.control("meters live").rfind("OK", 0), 0u);
    // CPU load means something just in real time, so the fake clock is switched off here and
    // app_poll is called directly. The last line of the test switches it on again.
    tick_fake_disable();
    // Adds user and system time of this whole process, its threads included. The simulator is a
    // separate process and does not count.
    auto cpu_seconds = [] {
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    // The meter levels the page shows, first strips/bars only.
    auto levels = [](int page) {
        std::vector<int32_t> out;
        for (int i = 0; i < 8; ++i)
            out.push_back(page == PAGE_HOME ? level_meter_get_value(mini_strip_bar(home_page_strip(i), 0))
                                            : channel_strip_get_meter_level(layer_page_strip(0, i), 0));
        return out;
    };
    // Both pages go through the same steps, with a new set of pictures for each, so movement on
    // one cannot hide a frozen other.
    for (int page : {PAGE_HOME_LAYER, PAGE_HOME}) {
        ui_switch_page(page, 0);
        std::set<std::vector<int32_t>> seen;
        auto run_real = [&](uint32_t ms) {
            const uint32_t start = tick_get();
            // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to
            // 0x10 is 32 ms.
            while (tick_get() - start < ms) {
                app_poll();
                // The set keeps distinct pictures, so its size tells how often the meters showed
                // something new; repeats add nothing.
                seen.insert(levels(page));
            }
        };
        // A first second lets the page settle and is left out of the CPU figure, though its
        // pictures are counted.
        run_real(1000);
        const double c0 = cpu_seconds();
        const auto t0 = e2e::clock::now();
        run_real(5000);
        const double cpu = cpu_seconds() - c0;
        // The real elapsed time is measured because the last pass can run past 5000 ms. One second
        // of CPU in 5.0 s would print as 20 %.
        const double wall = std::chrono::duration<double>(e2e::clock::now() - t0).count();
        // Live meters swing by many segments within a second; a page that froze shows one picture.
        EXPECT_GT(seen.size(), 10u) << (page == PAGE_HOME ? "home page" : "fader layer page");
        std::printf("[ figure ] %s with live meters: %.1f %% of one core (%.2f s CPU in %.1f s)\n",
                    page == PAGE_HOME ? "home page" : "fader layer page", 100.0 * cpu / wall, cpu, wall);
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // On Linux ru_maxrss is in kilobytes. It is the peak since the process started, so tests run
    // earlier in the same process raise it too.
    std::printf("[ figure ] peak resident memory of the test process: %ld kB\n", u.ru_maxrss);
    // The fake clock resumes from the present tick, so time does not jump for the teardown.
    tick_fake_enable(tick_get());
}

// ---- the dynamics editor over the input page ----

TEST_F(PagesE2e, a_compressor_threshold_stepped_in_the_open_dialog_reaches_the_mixer) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    const int strip = 3;
    ui_switch_page(PAGE_INPUT, strip);
    loop_for(100);
    click(input_page_gate_button());
    Obj *tile = ui_test::find("charts.threshold");
    ASSERT_NE(tile, nullptr);
    // Selects the threshold, so that the plus button steps this parameter.
    click(tile);
    const ParamId id = word(STRIP_GROUP_INPUT, strip, IN_COMP_THRESHOLD);
    // Worked out from the present word before the click, with the same stepping rules for the
    // threshold type; afterwards the old word would be gone.
    const uint16_t expected = value_step_word(VT_THRESHOLD, param_image[id], 1, STEP_PRIMARY, 0);
    // At the end of the range a step could change nothing, and the test would then pass without a
    // write.
    ASSERT_NE(expected, param_image[id]);
    click(ui_test::find("charts.plus"));
    // The local copy changes with the click; the echo is waited for afterwards.
    EXPECT_EQ(param_image[id], expected);
    ASSERT_TRUE(loop_until([id] { return !pending_test(param_writes, id); }, 2000));
    EXPECT_TRUE(wrote(id));
    EXPECT_EQ(mixer_word(id), expected);
    EXPECT_EQ(static_cast<const ValueTile *>(tile)->value, std::string(param_value_text(id).c_str()));
}

TEST_F(PagesE2e,
       a_compressor_change_on_the_mixer_moves_the_open_dialogs_switch_and_tile_without_a_write_back) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    const int strip = 5;
    ui_switch_page(PAGE_INPUT, strip);
    loop_for(100);
    click(input_page_gate_button());
    Obj *sw = ui_test::find("charts.comp_switch");
    Obj *tile = ui_test::find("charts.threshold");
    const ParamId on = word(STRIP_GROUP_INPUT, strip, IN_COMP_ON);
    const ParamId threshold = word(STRIP_GROUP_INPUT, strip, IN_COMP_THRESHOLD);
    const uint16_t was_on = param_image[on];
    // Takes the opposite of the present state, so the switch has to move whichever way it started.
    const uint16_t now_on = was_on ? 0 : 1;
    const uint16_t level = static_cast<uint16_t>(value_to_word(VT_THRESHOLD, -33));
    // If the threshold already stood at -33, the checks on the tile and the curve would show
    // nothing.
    ASSERT_NE(param_image[threshold], level);
    sent.clear();
    // One command carries two pairs of word number and value, so the switch and the threshold
    // change together.
    EXPECT_EQ(mixer
                  .control("set " + std::to_string(on) + " " + std::to_string(now_on) + " " +
                           std::to_string(threshold) + " " + std::to_string(level))
                  .rfind("OK", 0),
              0u);
    ASSERT_TRUE(loop_until([&] { return obj_has_state(sw, LV_STATE_CHECKED) == (now_on != 0); }, 2000));
    ASSERT_TRUE(loop_until([&] { return param_image[threshold] == level; }, 2000));
    EXPECT_EQ(static_cast<const ValueTile *>(tile)->value,
              std::string(value_text(VT_THRESHOLD, level).c_str()));
    EXPECT_EQ(static_cast<const DynGraph *>(ui_test::find("charts.comp_graph"))->enabled, now_on);
    EXPECT_DOUBLE_EQ(dyn_curve_get_threshold(ui_test::find("charts.comp_graph")), -33.0);
    // The dialog has just moved its own switch and tile; these passes give a write caused by that
    // time to show up in the sent frames.
    loop_for(300); // several sender ticks: nothing goes back
    EXPECT_FALSE(wrote(on));
    EXPECT_FALSE(wrote(threshold));
    EXPECT_EQ(mixer_word(on), now_on);
}

} // namespace
