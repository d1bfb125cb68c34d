// A show prepared in Demo and loaded into a mixer: the work done without the mixer (a strip
// renamed, a word changed, scene 3 saved and renamed) goes into a show file, and opening that
// file while connected to the simulator writes all of it there.
#include "connected_fixture.h"

#include "link/link_kind.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/names.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/scene_store.h"
#include "model/show_file.h"
#include "model/show_transfer.h"
#include "sim_inproc.h"
#include "system/demo_mode.h"
#include "system/device_list.h"
#include "system/show_dialogs.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/widgets/label.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

using namespace lvq;

namespace {

// Carries shows between Demo, a file and the simulator, and checks every stage from outside the
// interface, through the mixer's control channel or by loading the file again. Saving and opening
// are started by one call; where a transfer follows, the main loop has to run until
// show_transfer_running turns false, and the toast then gives the outcome. The tests cover a show
// made in Demo, one read from a connected mixer, a link lost halfway and a damaged file. Each
// works in its own temporary folder.
constexpr uint32_t LOOPBACK = 0x7F000001;
constexpr ParamId CHANGED_WORD = 300;

// The last match wins when several objects share the name; nullptr when there is none.
Obj *named(const char *name) {
    Obj *found = nullptr;
    for (Obj *o : disp_get_default()->findChildren<Obj *>(QString::fromUtf8(name)))
        found = o;
    return found;
}

// The device list's Demo button (the list now open, not one closed earlier).
Obj *demo_button() {
    Obj *page = device_list_page();
    return page ? page->findChild<Obj *>(QStringLiteral("device_list.demo")) : nullptr;
}

// Gives an empty text when no toast exists, so a comparison fails instead of reading through a
// null pointer.
std::string toast_text() {
    Obj *label = named("toast.label");
    return label ? label_get_text(label) : "";
}

struct ShowE2e : e2e::ConnectedInterfaceTest {
    std::string dir;
    void SetUp() override {
        ConnectedInterfaceTest::SetUp();
        // mkdtemp replaces the six X in place, so the pattern has to be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/ktm20_show_e2e_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        ConnectedInterfaceTest::TearDown();
    }
    // A strip name as the mixer's control channel reports it.
    std::string mixer_strip(int k) {
        const std::string got = mixer.control("strip " + std::to_string(k));
        // "OK Kick" gives "Kick" and a bare "OK" gives an empty name. Any other answer of up to
        // three characters is put in angle brackets, so it cannot be mistaken for an unnamed
        // strip.
        return got.size() > 3 ? got.substr(3) : got == "OK" ? "" : "<" + got + ">";
    }
    // Runs until the show transfer has ended (it takes longer than one loop_until allows).
    bool until_transfer_ends() {
        // Eight rounds of 60000 ms allow eight minutes at most. A transfer that never started also
        // counts as ended, so callers first make sure that it is running.
        for (int i = 0; i < 8 && show_transfer_running(); ++i)
            loop_until([] { return !show_transfer_running(); }, 60000);
        return !show_transfer_running();
    }
};

TEST_F(ShowE2e, a_show_prepared_in_demo_is_written_whole_into_the_simulator) {
    start_connected({"--name", "Venue desk"});
    const long before = mixer_word(CHANGED_WORD);
    ASSERT_GE(before, 0);
    // The new value must differ from the mixer's own, or its arrival could not be seen: 1234
    // normally, 1235 if the word already holds 1234.
    const uint16_t value = static_cast<uint16_t>(before == 1234 ? 1235 : 1234);

    // Demo from the device list: the interface now talks to the mixer inside the program.
    device_list_open();
    loop_for(200);
    click(demo_button());
    ASSERT_TRUE(demo_running());
    ASSERT_TRUE(loop_until([] { return link_online && read_finished_reported; }, 20000));
    Obj *badge = named("nav_bar.demo");
    ASSERT_NE(badge, nullptr);
    EXPECT_FALSE(obj_has_flag(badge, LV_OBJ_FLAG_HIDDEN)) << "the indicator says Demo";
    EXPECT_STREQ(label_get_text(badge), "Demo (no mixer)");

    strip_name_set(3, "Kick");
    // Scene calls and control commands count from 1 while show->scenes counts from 0, so scene 3
    // is scenes[2]. Strip 3 is index 3 everywhere.
    scene_name_set(3, "Chorus");
    param_set_notify(CHANGED_WORD, value);
    // Words and strip names have separate pending flags, and both must clear before the scene is
    // saved, or the scene could be stored without the edits.
    ASSERT_TRUE(loop_until([] { return !writes_pending && !strip_name_writes_pending; }, 5000));
    ASSERT_TRUE(scene_save_start(3));
    ASSERT_TRUE(loop_until([] { return !scene_progress_running(); }, 10000));
    // sim_inproc_control asks the mixer inside the program, mixer.control the separate simulator;
    // the checks below need that difference.
    EXPECT_EQ(sim_inproc_control("scene word 3 " + std::to_string(CHANGED_WORD)),
              "OK " + std::to_string(value));
    // The real mixer has seen none of it.
    EXPECT_EQ(mixer_strip(3), "");
    EXPECT_EQ(mixer_word(CHANGED_WORD), before);

    const std::string path = dir + "/gig.ktshow";
    show_save_to(path.c_str());
    loop_for(100);
    EXPECT_EQ(toast_text(), "Show saved.");
    auto show = std::make_unique<show_data>();
    ASSERT_EQ(show_file_load(path.c_str(), show.get()), SHOW_READ_OK);
    EXPECT_STREQ(show->strip_names[3], "Kick");
    EXPECT_STREQ(show->scenes[2].name, "Chorus");
    EXPECT_STREQ(show->scenes[2].strip_names[3], "Kick");
    EXPECT_EQ(show->scenes[2].words[CHANGED_WORD], value);
    EXPECT_EQ(show->words[CHANGED_WORD], value);

    // The device list leaves Demo; its mixer waits with everything done in it.
    device_list_open();
    EXPECT_FALSE(demo_running());
    EXPECT_EQ(link_kind, LINK_KIND_UDP);
    EXPECT_TRUE(obj_has_flag(badge, LV_OBJ_FLAG_HIDDEN));
    loop_for(200);
    ASSERT_NE(demo_button(), nullptr);
    // Spoils the interface's own copy, so "Kick" can only return by being read from the demo
    // mixer.
    strcpy(strip_names[3], "stale");
    click(demo_button());
    ASSERT_TRUE(demo_running());
    ASSERT_TRUE(
        loop_until([] { return link_online && read_finished_reported && !strip_names_pending; }, 20000));
    EXPECT_STREQ(strip_names[3], "Kick") << "Demo again is the same demo mixer";

    // Connect to the simulator.
    device_list_open();
    loop_for(200);
    // The test sets the peer itself instead of choosing an entry, so it also has to remove the
    // list itself.
    if (Obj *list = device_list_page()) obj_del(list);
    link_set_peer(LOOPBACK);
    sync_request_all();
    ASSERT_TRUE(loop_until([] { return link_online && read_finished_reported; }, 20000));

    show_open_from(path.c_str());
    // The start has to be seen first, since until_transfer_ends would return true at once if the
    // transfer had not begun.
    ASSERT_TRUE(loop_until([] { return show_transfer_running(); }, 2000));
    ASSERT_TRUE(until_transfer_ends());
    loop_for(100);
    EXPECT_EQ(toast_text().rfind("Show written: 16 of 16 scenes", 0), 0u) << toast_text();

    EXPECT_EQ(mixer_strip(3), "Kick");
    EXPECT_EQ(mixer.control("scene name 3"), "OK Chorus");
    EXPECT_EQ(mixer_word(CHANGED_WORD), value);
    for (int n = 1; n <= SHOW_SCENE_COUNT; ++n)
        EXPECT_EQ(mixer.control("scene name " + std::to_string(n)),
                  "OK " + std::string(show->scenes[n - 1].name));
    // Differences are counted so that a bad transfer gives two failures and not one for each word.
    int live_differ = 0, scene_differ = 0;
    for (ParamId id = 0; id < PARAM_COUNT; ++id) {
        // Words the show does not send may rightly differ in the live state, so they are left out
        // here; the scene comparison below skips only PARAM_LAST.
        if (show_word_is_sent(id) && mixer_word(id) != show->words[id]) ++live_differ;
        if (id == PARAM_LAST) continue;
        const std::string got = mixer.control("scene word 3 " + std::to_string(id));
        if (got != "OK " + std::to_string(show->scenes[2].words[id])) ++scene_differ;
    }
    EXPECT_EQ(live_differ, 0);
    EXPECT_EQ(scene_differ, 0);
    // The device name the show did not carry stays the mixer's own.
    EXPECT_EQ(mixer.control("devname"), "OK Venue desk");
}

TEST_F(ShowE2e, save_show_while_connected_reads_the_mixers_scenes_into_the_file) {
    start_connected();
    ASSERT_EQ(mixer.control("strip 6 Snare"), "OK");
    ASSERT_EQ(mixer.control("set 400 321"), "OK");
    // Scene 7 is saved while word 400 holds 321, and the live word then moves to 654. The file
    // must keep the two apart: 654 in its live words, 321 in scenes[6].
    ASSERT_EQ(mixer.control("scene save 7"), "OK");
    ASSERT_EQ(mixer.control("scene name 7 Ballad"), "OK");
    ASSERT_EQ(mixer.control("set 400 654"), "OK");
    // The values were set behind the interface's back, so it has to read words and strip names
    // again before it saves.
    sync_request_all();
    ASSERT_TRUE(loop_until([] { return read_finished_reported && !strip_names_pending; }, 20000));

    const std::string path = dir + "/venue.ktshow";
    show_save_to(path.c_str());
    ASSERT_TRUE(show_transfer_running());
    ASSERT_TRUE(until_transfer_ends());
    loop_for(100);
    EXPECT_EQ(toast_text(), "Show saved.");
    auto show = std::make_unique<show_data>();
    ASSERT_EQ(show_file_load(path.c_str(), show.get()), SHOW_READ_OK);
    EXPECT_EQ(show->words[400], 654);
    EXPECT_STREQ(show->strip_names[6], "Snare");
    EXPECT_STREQ(show->scenes[6].name, "Ballad");
    EXPECT_STREQ(show->scenes[6].strip_names[6], "Snare");
    for (int n = 1; n <= SHOW_SCENE_COUNT; ++n)
        EXPECT_EQ("OK " + std::string(show->scenes[n - 1].name),
                  mixer.control("scene name " + std::to_string(n)));
    int differ = 0;
    for (size_t id = 0; id + 1 < PARAM_COUNT; ++id)
        if (mixer.control("scene word 7 " + std::to_string(id)) !=
            "OK " + std::to_string(show->scenes[6].words[id]))
            ++differ;
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(show->scenes[6].words[400], 321);
}

TEST_F(ShowE2e, a_link_lost_during_open_show_is_reported_with_what_was_written) {
    start_connected();
    auto show = std::make_unique<show_data>();
    show_defaults(show.get());
    for (int n = 0; n < SHOW_SCENE_COUNT; ++n)
        snprintf(show->scenes[n].name, SHOW_NAME_FIELD, "Lost %d", n + 1);
    const std::string path = dir + "/lost.ktshow";
    std::string why;
    ASSERT_TRUE(show_file_save(path.c_str(), *show, &why)) << why;
    show_open_from(path.c_str());
    ASSERT_TRUE(loop_until([] { return show_transfer_running(); }, 2000));
    // Scene 1 goes over, then the mixer falls silent.
    ASSERT_TRUE(loop_until([this] { return mixer.control("scene name 1") == "OK Lost 1"; }, 20000));
    // The control channel goes on answering while the mixer is mute, which is how the fault can be
    // lifted later.
    ASSERT_EQ(mixer.control("fault mute on"), "OK");
    ASSERT_TRUE(until_transfer_ends());
    loop_for(100);
    const std::string report = toast_text();
    EXPECT_EQ(report.rfind("Show written in part: ", 0), 0u) << report;
    EXPECT_NE(report.find(" The link to the mixer was lost."), std::string::npos) << report;
    EXPECT_NE(report.find("Failed scenes:"), std::string::npos) << report;
    EXPECT_NE(report.find(" 16."), std::string::npos) << report;
    // If scene 1 had failed, the list would begin " 1 2 "; scene 2 may be in it or not, depending
    // on when the silence began.
    EXPECT_EQ(report.find(" 1 2 "), std::string::npos) << "scene 1 was written: " << report;
    EXPECT_EQ(mixer.control("fault mute off"), "OK");
    // Still its earlier name and not "Lost 16", so the writing stopped before the last scene.
    EXPECT_EQ(mixer.control("scene name 16"), "OK Mode16");
}

TEST_F(ShowE2e, a_damaged_show_is_refused_and_nothing_reaches_the_mixer) {
    start_connected();
    auto show = std::make_unique<show_data>();
    show_defaults(show.get());
    strcpy(show->strip_names[5], "Never");
    std::vector<uint8_t> bytes = show_file_encode(*show);
    // Flipping a bit changes the byte whatever it held. The encoded show has to be longer than
    // 4000 bytes.
    bytes[4000] ^= 0x01;
    const std::string path = dir + "/bad.ktshow";
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    // Drops the frames recorded while connecting, so the loop below judges only what follows the
    // open.
    sent.clear();
    show_open_from(path.c_str());
    loop_for(300);
    EXPECT_EQ(toast_text(), "Show file damaged!");
    EXPECT_FALSE(show_transfer_running());
    EXPECT_EQ(mixer_strip(5), "");
    // Other traffic may go on during the wait, so only the three commands that would write are
    // ruled out; the command is in byte 2 of a frame.
    for (const auto &frame : sent)
        EXPECT_TRUE(frame.bytes[2] != CMD_XFER_WRITE && frame.bytes[2] != CMD_STRIP_NAME_SET &&
                    frame.bytes[2] != CMD_XFER_FINISH)
            << "cmd " << int(frame.bytes[2]);
}

} // namespace
