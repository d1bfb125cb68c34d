// The media player page on the fake clock, fed a scripted stream of media status frames and a
// scripted USB disk that answers the library scanner: what it shows, what it sends, when it scans,
// and who owns the mixer's player.
#include "pages_fixture.h"

#include "find_obj.h"

#include "../../core/model_media/media_test_support.h"

#include "link/frame.h"
#include "model/dispatch.h"
#include "model/media_client.h"
#include "model/panel.h"
#include "model/param.h"
#include "pages/player_page.h"
#include "system/page_manager.h"
#include "widgets/item_list.h"
#include "widgets/lvq/lvq.h"
#include "widgets/turntable.h"
#include "widgets/ui_toolkit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace lvq;
using media_test::bytes;
using pages_test::PageShell;

namespace {

constexpr uint8_t DEV_UDISK = 2;
constexpr uint8_t SRC_UDISK = 2, SRC_RECORDER = 5, SRC_BLUETOOTH = 6;
constexpr uint8_t PLAYING = 2, LOADED = 3, IDLE = 1, RECORDING = 5;

// A disk of n songs in two folders under the root: "Pop" holds the first half, "Jazz" the rest.
// Song k (from 0) has id 100 + k and the name "song k.mp3".
media_test::scripted_disk two_folder_disk(int n) {
    media_test::scripted_disk d;
    // Key 0 is the root; the numbers 1 and 2 in its entries are the keys under which the songs of
    // those folders are stored.
    d.folders[0] = {{"Pop", true, 1}, {"Jazz", true, 2}};
    // For n = 8, "Pop" gets songs 0 to 3 (ids 100 to 103) and "Jazz" songs 4 to 7 (ids 104 to
    // 107). With an odd n the extra song goes to "Jazz".
    for (int k = 0; k < n; ++k)
        d.folders[k < n / 2 ? 1u : 2u].push_back(
            {"song " + std::to_string(k) + ".mp3", false, static_cast<uint32_t>(100 + k)});
    return d;
}

// A missing label gives a marker text, so the comparison fails with a readable message instead of
// a null access.
std::string text_of(const char *name) {
    Obj *o = ui_test::find(name);
    return o ? label_get_text(o) : "<missing>";
}

std::string row_name(const char *list, int32_t i) {
    item_list_item *row = item_list_get(ui_test::find(list), i);
    return row ? row->name : "<none>";
}

// Joins the page to the scripted disk. Frames the page sends collect in sent; run() copies the
// media commands among them to media_test::sent(), lets the disk answer and repeats the live
// status. Tests therefore set up disk and live first, show the page, and then let time pass
// through run().
struct PlayerPageTest : PageShell {
    media_test::scripted_disk disk;
    // The status the mixer repeats every 500 ms while the test runs.
    bytes live;
    // Index in sent of the first frame that run() has not yet looked at, so that no command
    // reaches the disk twice.
    size_t mirrored = 0;

    void SetUp() override {
        PageShell::SetUp();
        // This list is reached through a function and not held by the fixture, so commands from an
        // earlier test could still be in it.
        media_test::sent().clear();
        mirrored = 0;
        live.clear();
    }

    // The player status as the mixer sends it (see media_test::player_status).
    void set_live(uint8_t device, uint8_t source, uint8_t player, uint16_t count = 0, uint16_t number = 0,
                  uint8_t min = 0, uint8_t sec = 0, uint8_t b14 = 0x10) {
        // Delivers the status at once and keeps it for run() to repeat. The high four bits of b14
        // carry the file format (0x10 is MP3); what the low bits mean to the page depends on the
        // source, as the repeat and Bluetooth tests show.
        live = media_test::player_status(device, source, player, count, number, min, sec, b14);
        deliver(live);
    }
    static void deliver(const bytes &frame) {
        // dispatch_frame() gets a buffer of its own, which leaves the caller's frame, often live
        // itself, as it was for the next repeat.
        bytes copy = frame;
        dispatch_frame(copy.data(), copy.size());
    }
    static void position(uint8_t sec, uint8_t total_min, uint8_t total_sec, uint32_t id) {
        // The elapsed time is sent as seconds only, so the page has to take the minute from the
        // status. The id goes high byte first: 105 becomes 0, 0, 0, 0x69.
        deliver(media_test::status_frame({0x80, sec, total_min, total_sec, static_cast<uint8_t>(id >> 24),
                                          static_cast<uint8_t>(id >> 16), static_cast<uint8_t>(id >> 8),
                                          static_cast<uint8_t>(id), 0, 0, 0, 0}));
    }
    // Words reported by the mixer (cmd 37).
    static void report(const std::vector<std::pair<uint16_t, uint16_t>> &pairs) {
        bytes payload;
        // Each word takes four bytes, id then value, both high byte first: {2274, 0x0012} becomes
        // 08 E2 00 12.
        for (auto [id, v] : pairs)
            payload.insert(payload.end(), {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id),
                                           static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)});
        uint8_t frame[FRAME_BUF_SIZE];
        const size_t n = frame_build(frame, sizeof frame, CMD_PARAM_REPORT, payload.data(), payload.size());
        dispatch_frame(frame, n);
    }

    // Payloads of the media command frames sent since the last clear.
    static std::vector<bytes> media_commands() {
        std::vector<bytes> out;
        // The payload lies between three leading bytes, the last of which is the command, and two
        // trailing ones. Frames under five bytes are skipped, which keeps the two iterators from
        // crossing.
        for (const auto &f : sent)
            if (f.size() >= 5 && f[2] == CMD_MEDIA_COMMAND) out.emplace_back(f.begin() + 3, f.end() - 2);
        return out;
    }
    static int count_op(uint8_t op, uint16_t arg) {
        int n = 0;
        // A payload is a row of three-byte groups: argument low byte, argument high byte,
        // operation. One frame can hold several groups, and each match counts.
        for (const bytes &p : media_commands())
            for (size_t i = 0; i + 3 <= p.size(); i += 3)
                if (p[i + 2] == op && (p[i] | p[i + 1] << 8) == arg) ++n;
        return n;
    }
    // Items played with play-item sequences, in order.
    static std::vector<uint32_t> played_items() {
        std::vector<uint32_t> ids;
        // Playing an item takes three groups in one frame: 0xD1 with the upper half of the id,
        // 0xD2 with the lower half, and 0xD0 with argument 1. Id 102 is sent as 0, 0, D1, 66, 0,
        // D2, 1, 0, D0. Frames of another shape are passed over.
        for (const bytes &p : media_commands())
            if (p.size() == 9 && p[2] == 0xD1 && p[5] == 0xD2 && p[8] == 0xD0 && p[6] == 1)
                ids.push_back(static_cast<uint32_t>(p[0] | p[1] << 8) << 16 | (p[3] | p[4] << 8));
        return ids;
    }

    // Runs the loop for ms: the disk answers what the scanner asked, the live status every 500 ms.
    void run(uint32_t ms) {
        // Each 5 ms step first hands over new commands and lets the disk answer, and only then
        // moves the clock. Because t starts at 0, every call begins with a status: run(500)
        // delivers one, run(600) two.
        for (uint32_t t = 0; t < ms; t += 5) {
            for (; mirrored < sent.size(); ++mirrored)
                if (sent[mirrored].size() >= 5 && sent[mirrored][2] == CMD_MEDIA_COMMAND)
                    media_test::sent().push_back(sent[mirrored]);
            disk.serve();
            disk.flush();
            if (t % 500 == 0 && !live.empty()) deliver(live);
            ui_test_advance(5);
        }
    }
    // The page shown, then the mixer's status as it repeats it.
    void show_player() {
        ui_switch_page(PAGE_PLAYER, 0);
        ui_test_advance(40);
        if (!live.empty()) deliver(live);
    }
    // The page shown with a disk of n songs whose scan has finished.
    void scanned(int n, uint8_t player = LOADED) {
        disk = two_folder_disk(n);
        // The mixer reports as many songs as the disk holds, so the scan ends with matching counts
        // and later statuses do not start another.
        set_live(DEV_UDISK, SRC_UDISK, player, static_cast<uint16_t>(n), 1);
        show_player();
        // The time allowed grows with the library: 8 songs get 4320 ms and 120 songs 8800 ms.
        run(4000 + 40 * static_cast<uint32_t>(n));
        ASSERT_FALSE(media_scanning());
        ASSERT_EQ(item_list_count(ui_test::find("player.folders")), 2);
    }
    void click_obj(const char *name) {
        Obj *o = ui_test::find(name);
        ASSERT_NE(o, nullptr) << name;
        click(o);
    }
    void click(const Obj *o) {
        ui_test_click(center(o));
        ui_test_advance(10);
    }
    void click_row(const char *list, int32_t i) {
        Obj *l = ui_test::find(list);
        Area a;
        obj_get_coords(l, &a);
        // Works out the middle of row i from the top of the list, without regard to scrolling, so
        // the list must be at its start and the row in view.
        ui_test_click(QPoint(a.x1 + 40, a.y1 + i * PLAYER_ROW_HEIGHT + PLAYER_ROW_HEIGHT / 2));
        ui_test_advance(10);
    }
    // Looks at the object's own flag only; an object inside a hidden parent still counts as shown.
    static bool hidden(const char *name) { return obj_has_flag(ui_test::find(name), LV_OBJ_FLAG_HIDDEN); }
    static Obj *active_view() { return ui_stack_get_active(ui_test::find("player.stack")); }
};

TEST_F(PlayerPageTest,
       with_source_0_at_show_the_page_selects_the_usb_disk_when_one_is_plugged_else_bluetooth) {
    // Device state 4 stands for a value that is neither "nothing plugged" nor the USB disk; it
    // must lead to Bluetooth just as 0 does.
    struct row {
        uint8_t device;
        uint8_t first_op;
    } rows[] = {{DEV_UDISK, 0xA8}, {0, 0xC7}, {4, 0xC7}};
    for (const row &c : rows) {
        SCOPED_TRACE(c.device);
        set_live(c.device, 0, IDLE);
        sent.clear();
        // Leaving for another page first makes each show_player() a real show, and with sent
        // cleared beforehand the first command found belongs to this round.
        ui_switch_page(PAGE_HOME, 0);
        show_player();
        const auto cmds = media_commands();
        ASSERT_FALSE(cmds.empty());
        EXPECT_EQ(cmds[0], (bytes{0, 0, c.first_op}));
    }
}

TEST_F(PlayerPageTest,
       the_page_claims_the_player_on_show_keeps_claiming_each_second_and_releases_it_after_leaving) {
    set_live(0, SRC_BLUETOOTH, IDLE);
    show_player();
    EXPECT_TRUE(player_page_available());
    EXPECT_TRUE(hidden("player.busy"));
    run(3100);
    int claims = 0;
    for (auto [id, v] : written())
        if (id == MEDIA_CLAIM_WORD) claims += v == 1;
    EXPECT_GE(claims, 3); // show, then one a second
    sent.clear();
    ui_switch_page(PAGE_HOME, 0);
    // Longer than two of the one-second claims. Earlier writes may still be claims, so only the
    // last value has to be 0.
    run(2100);
    std::vector<uint16_t> values;
    for (auto [id, v] : written())
        if (id == MEDIA_CLAIM_WORD) values.push_back(v);
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.back(), 0);
    EXPECT_FALSE(player_page_heartbeat_running());
}

TEST_F(PlayerPageTest, another_client_taking_the_player_blocks_the_page_until_a_later_show_finds_it_free) {
    // Words 2274 to 2277 identify this interface, and 2270 to 2273 name the owner. The next report
    // gives an owner that differs in the first word (0x34 against 0x12) and the last (0x2000
    // against 0x1F90).
    report({{2274, 0x0012}, {2275, 0x7F00}, {2276, 0x0001}, {2277, 0x1F90}});
    set_live(DEV_UDISK, SRC_UDISK, LOADED);
    show_player();
    ASSERT_TRUE(player_page_available());
    // Another client (different words) holds it now.
    report({{2270, 0x8000 | 0x0034}, {2271, 0x7F00}, {2272, 0x0001}, {2273, 0x2000}, {2278, 1}});
    ui_test_advance(20);
    EXPECT_FALSE(player_page_available());
    EXPECT_FALSE(hidden("player.busy"));
    Obj *busy = ui_test::find("player.busy");
    // The notice must be the last child of its parent, which puts it above its siblings, where it
    // takes the taps meant for the controls.
    EXPECT_EQ(obj_get_index(busy), static_cast<int32_t>(obj_get_child_cnt(obj_get_parent(busy))) - 1);
    EXPECT_FALSE(player_page_heartbeat_running());
    // The owner words naming this interface again do not unblock it, and the controls stay dead.
    report({{2270, 0x8000 | 0x0012}, {2273, 0x1F90}});
    ui_test_advance(20);
    EXPECT_FALSE(player_page_available());
    sent.clear();
    page_player_ops.on_param(nullptr, MEDIA_CLAIM_WORD, 1, 0);
    // The events go straight to the buttons, because a tap at their place would land on the
    // notice. This proves that the handlers themselves refuse to send.
    event_send(ui_test::find("player.play"), LV_EVENT_CLICKED, nullptr);
    event_send(ui_test::find("player.repeat"), LV_EVENT_CLICKED, nullptr);
    EXPECT_TRUE(media_commands().empty());
    // A tap on the notice goes back to the fader layers; the next show finds the player free.
    click_obj("player.busy");
    EXPECT_EQ(ui_current_page_id(), PAGE_HOME_LAYER);
    show_player();
    EXPECT_TRUE(player_page_available());
    EXPECT_TRUE(hidden("player.busy"));
}

TEST_F(PlayerPageTest, the_automatic_scan_builds_one_folder_entry_per_folder_with_its_song_count) {
    // Capturing begins before the page is shown, since the plug message is printed while scanned()
    // runs.
    testing::internal::CaptureStdout();
    scanned(8);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("==== usb disk plug in ====\n"), std::string::npos);
    EXPECT_NE(out.find("play device: u-disk\n"), std::string::npos);
    EXPECT_NE(out.find("scan finished! count: 8    err: 0\n"), std::string::npos);
    EXPECT_EQ(row_name("player.folders", 0), "Pop");
    EXPECT_EQ(row_name("player.folders", 1), "Jazz");
    EXPECT_STREQ(item_list_get(ui_test::find("player.folders"), 0)->suffix, "(4)");
    EXPECT_TRUE(hidden("player.scanbox"));
    EXPECT_EQ(text_of("player.found"), "8");
    click_row("player.folders", 1);
    EXPECT_TRUE(hidden("player.folders"));
    EXPECT_FALSE(hidden("player.files"));
    EXPECT_EQ(text_of("player.path"), "Jazz");
    // The list numbers its rows from 1 within the folder, while the song names count from 0 across
    // the disk: the first song of "Jazz" is song 4.
    EXPECT_EQ(row_name("player.files", 0), "1.song 4.mp3");
    EXPECT_EQ(row_name("player.files", 3), "4.song 7.mp3");
    click_obj("player.leave");
    EXPECT_FALSE(hidden("player.folders"));
    EXPECT_EQ(text_of("player.path"), "/");
}

TEST_F(PlayerPageTest, the_scan_box_spins_the_refresh_icon_while_scanning_and_puts_it_back_after) {
    disk = two_folder_disk(40);
    disk.answering = false; // the disk keeps the scanner waiting
    set_live(DEV_UDISK, SRC_UDISK, LOADED, 40, 1);
    show_player();
    run(200);
    ASSERT_TRUE(media_scanning());
    EXPECT_FALSE(hidden("player.scanbox"));
    Image *icon = dynamic_cast<Image *>(ui_test::find("player.refresh_img"));
    const int16_t a0 = icon->angle();
    run(80);
    // A full turn is 3600 units. Adding 3600 before the remainder keeps the difference right when
    // the icon passes the top: from 3550 to 100 it is (100 - 3550 + 3600) % 3600 = 150.
    EXPECT_EQ((icon->angle() - a0 + 3600) % 3600, 150);
    media_scan_stop();
    // Read without letting time pass, so the box and the icon must be put back by the stop itself
    // and not by a later tick.
    EXPECT_TRUE(hidden("player.scanbox"));
    EXPECT_EQ(icon->angle(), 1);
}

TEST_F(PlayerPageTest,
       a_status_with_the_count_of_the_last_scan_starts_none_and_refresh_makes_the_next_one_scan) {
    scanned(120);
    // The number of folders opened so far marks the end of the first scan; a longer list later
    // means that a new scan has begun.
    const size_t opens = disk.opened.size();
    run(2000);
    EXPECT_EQ(disk.opened.size(), opens); // 120 found, 120 reported: no new scan
    click_obj("player.refresh");
    // The list is empty straight after the tap, before the new scan has run.
    EXPECT_EQ(item_list_count(ui_test::find("player.folders")), 0);
    run(600);
    ASSERT_GT(disk.opened.size(), opens);
    EXPECT_EQ(disk.opened[opens], 0u); // the root again
}

TEST_F(PlayerPageTest,
       a_pulled_disk_ends_the_scan_empties_the_browser_and_locks_scans_until_a_disk_is_plugged) {
    // With 200 songs the scan is still under way after 300 ms, when the disk is pulled.
    disk = two_folder_disk(200);
    set_live(DEV_UDISK, SRC_UDISK, LOADED, 200, 1);
    show_player();
    run(300);
    ASSERT_TRUE(media_scanning());
    testing::internal::CaptureStdout();
    // The source still names the disk; the device state going to 0 alone is what counts as pulling
    // it out.
    set_live(0, SRC_UDISK, IDLE, 0, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("==== usb disk pull out ====\n"), std::string::npos);
    EXPECT_FALSE(media_scanning());
    EXPECT_TRUE(player_page_scan_locked());
    EXPECT_EQ(item_list_count(ui_test::find("player.folders")), 0);
    EXPECT_EQ(text_of("player.path"), "/");
    // A status with songs but no plug edge (device state still 0) starts nothing.
    set_live(0, SRC_UDISK, LOADED, 200, 1);
    run(600);
    EXPECT_FALSE(media_scanning());
    // The device state goes from 0 back to 2, and this edge lifts the lock. The count is the same
    // 200 as in the status before, which started nothing.
    set_live(DEV_UDISK, SRC_UDISK, LOADED, 200, 1);
    run(100);
    EXPECT_TRUE(media_scanning());
}

TEST_F(PlayerPageTest, the_scan_stops_when_it_finds_more_songs_than_the_mixer_reports_and_runs_again_later) {
    disk = two_folder_disk(8);
    // The disk holds 8 songs but the mixer reports 5. The sixth song is the first one too many, so
    // the scan ends there with a count of 6 and err 1.
    set_live(DEV_UDISK, SRC_UDISK, LOADED, 5, 1);
    show_player();
    testing::internal::CaptureStdout();
    run(900);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("scan finished! count: 6    err: 1\n"), std::string::npos) << out;
    EXPECT_EQ(text_of("player.found"), "6");
    EXPECT_FALSE(player_page_scan_locked());
    const size_t opens = disk.opened.size();
    run(600);
    EXPECT_GT(disk.opened.size(), opens); // 6 differs from 5: the next status scans again
}

TEST_F(PlayerPageTest, two_file_picks_within_a_second_play_only_the_second) {
    scanned(8);
    click_row("player.folders", 0);
    sent.clear();
    // Picks song 1 (id 101), then half a second later song 2 (id 102). After the next 900 ms the
    // first pick is more than 1.4 seconds old and still unplayed, so the second pick has replaced
    // it and not just queued behind it. The last 200 ms take the second pick past its own second.
    click_row("player.files", 1);
    run(500);
    click_row("player.files", 2);
    run(900);
    EXPECT_TRUE(played_items().empty());
    run(200);
    EXPECT_EQ(played_items(), (std::vector<uint32_t>{102}));
}

TEST_F(PlayerPageTest,
       the_playing_item_is_selected_in_its_folder_and_browsing_keeps_it_away_for_ten_seconds) {
    scanned(8, PLAYING);
    position(3, 3, 0, 105); // song 5: "Jazz", second row
    ui_test_advance(10);
    EXPECT_EQ(item_list_selected(ui_test::find("player.folders")), 1);
    EXPECT_FALSE(hidden("player.files"));
    EXPECT_EQ(item_list_selected(ui_test::find("player.files")), 1);
    EXPECT_EQ(text_of("player.path"), "Jazz");
    click_obj("player.leave");
    EXPECT_FALSE(hidden("player.folders"));
    // The hold counts from the tap on the leave button: about 9 seconds after it the folders still
    // show, and 1.1 seconds later the view has returned to the playing song's folder.
    run(9000);
    EXPECT_FALSE(hidden("player.folders"));
    run(1100);
    EXPECT_TRUE(hidden("player.folders"));
    EXPECT_EQ(text_of("player.path"), "Jazz");
}

TEST_F(PlayerPageTest, at_a_minute_change_the_position_frame_ahead_of_the_status_does_not_pull_the_bar_back) {
    set_live(DEV_UDISK, SRC_UDISK, PLAYING, 0, 1, 1, 58);
    show_player();
    Obj *bar = ui_test::find("player.progress");
    // The total is 4:00, or 240 seconds, and the bar shows whole percent. At 1:59 it stands at 119
    // * 100 / 240 = 49. The next position says second 0 while the last status still says minute 1;
    // taken literally that would be 60 seconds and 25 percent. The page has to count it as 2:00,
    // which gives 50.
    struct step {
        int status_min, status_sec; // -1: no status before the position
        uint8_t pos_sec;
        int progress;
    } steps[] = {
        {-1, 0, 59, (59 + 60) * 100 / 240},
        {-1, 0, 0, (0 + 120) * 100 / 240}, // the status still says 1:59
        {2, 0, 1, (1 + 120) * 100 / 240},
        {2, 1, 2, (2 + 120) * 100 / 240},
    };
    for (const step &s : steps) {
        if (s.status_min >= 0)
            deliver(media_test::player_status(DEV_UDISK, SRC_UDISK, PLAYING, 0, 1,
                                              static_cast<uint8_t>(s.status_min),
                                              static_cast<uint8_t>(s.status_sec), 0x10));
        position(s.pos_sec, 4, 0, 100);
        EXPECT_EQ(bar_get_value(bar), s.progress) << int(s.pos_sec);
    }
    EXPECT_EQ(text_of("player.total"), "04:00");
}

TEST_F(PlayerPageTest, the_format_badge_names_the_format_and_is_empty_for_values_outside_one_to_five) {
    set_live(DEV_UDISK, SRC_UDISK, LOADED);
    show_player();
    struct row {
        uint8_t format;
        const char *badge;
    } rows[] = {{4, "APE"}, {0, ""}, {1, "MP3"}, {2, "WAV"}, {3, "WMA"}, {5, "FLAC"}, {7, ""}, {15, ""}};
    // The rows start with a named format followed by 0, so an empty badge there means that the old
    // name was cleared. 15 is the largest value four bits can hold.
    for (const row &c : rows) {
        deliver(media_test::player_status(DEV_UDISK, SRC_UDISK, LOADED, 0, 0, 0, 0,
                                          static_cast<uint8_t>(c.format << 4)));
        EXPECT_EQ(text_of("player.badge"), c.badge) << int(c.format);
    }
}

TEST_F(PlayerPageTest, status_fields_reach_the_labels_the_repeat_picture_and_the_play_button) {
    disk = two_folder_disk(12);
    // Twelve songs match the disk, so one scan is enough. The 8 in the low bits of b14 is what
    // selects the repeat-one picture expected below.
    set_live(DEV_UDISK, SRC_UDISK, PLAYING, 12, 3, 2, 7, 0x18);
    show_player();
    run(1000); // the library scanned; the status after it fills the labels
    ASSERT_FALSE(media_scanning());
    EXPECT_EQ(text_of("player.number"), "3");
    EXPECT_EQ(text_of("player.count"), "12");
    EXPECT_EQ(text_of("player.elapsed"), "02:07");
    EXPECT_EQ(std::string(img_get_src(ui_test::find("player.repeat_img"))->text().constData()),
              "0:res/media/png_icon_repeat_one.png");
    EXPECT_EQ(std::string(img_get_src(ui_test::find("player.play_img"))->text().constData()),
              "0:res/media/png_icon_pause.png");
    sent.clear();
    click_obj("player.play");
    EXPECT_EQ(count_op(0xA1, 0), 1); // pause while it shows playing
    set_live(DEV_UDISK, SRC_UDISK, LOADED, 12, 3, 2, 7, 0x10);
    EXPECT_EQ(std::string(img_get_src(ui_test::find("player.play_img"))->text().constData()),
              "0:res/media/png_icon_play.png");
    click_obj("player.play");
    EXPECT_EQ(count_op(0xA0, 0), 1);
    // The song number goes from 3 to 4. Capturing starts right before this status, so the message
    // must be printed while the frame is handled and must be the only output.
    testing::internal::CaptureStdout();
    set_live(DEV_UDISK, SRC_UDISK, PLAYING, 12, 4, 0, 0, 0x10);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "song change: 4\n");
}

TEST_F(PlayerPageTest, while_the_follow_hold_runs_status_frames_do_not_switch_the_view_back) {
    set_live(DEV_UDISK, SRC_UDISK, LOADED);
    show_player();
    // Waits out the hold that showing the page starts, so that the hold measured below comes from
    // the dropdown alone.
    run(3100);
    ASSERT_EQ(active_view(), ui_test::find("player.browser"));
    // The user picks Bluetooth in the dropdown.
    Obj *dd = ui_test::find("player.source");
    click(dd);
    auto *list = dynamic_cast<DropdownList *>(dropdown_get_list(dd));
    ASSERT_NE(list, nullptr);
    const Area opt = list->option_area(2);
    // option_area() counts from the list's corner, so the list's own position is added to get a
    // point on the screen.
    ui_test_click(
        QPoint(list->coords().x1 + (opt.x1 + opt.x2) / 2, list->coords().y1 + (opt.y1 + opt.y2) / 2));
    ui_test_advance(10);
    EXPECT_EQ(count_op(0xC7, 0), 1);
    EXPECT_EQ(active_view(), ui_test::find("player.bluetooth"));
    // Still within three seconds of the choice, with disk statuses coming in all along. The
    // following 600 ms pass that limit, and the view and the dropdown return to the source the
    // mixer reports.
    run(2800); // the mixer still reports the USB disk
    EXPECT_EQ(active_view(), ui_test::find("player.bluetooth"));
    run(600);
    EXPECT_EQ(active_view(), ui_test::find("player.browser"));
    EXPECT_EQ(dropdown_get_selected(dd), 0);
}

TEST_F(PlayerPageTest, the_view_follows_the_mixers_source_and_the_control_surface_enters_the_recorder) {
    set_live(0, SRC_BLUETOOTH, IDLE);
    show_player();
    run(3100);
    EXPECT_EQ(active_view(), ui_test::find("player.bluetooth"));
    set_live(0, 9, IDLE); // USB audio has no entry: the disk browser
    EXPECT_EQ(active_view(), ui_test::find("player.browser"));
    sent.clear();
    // The second argument asks for a source. The page must open the recorder view and send the
    // command for it at once, while the last status still names source 9.
    ui_switch_page(PAGE_PLAYER, SRC_RECORDER);
    EXPECT_EQ(active_view(), ui_test::find("player.recorder"));
    EXPECT_EQ(count_op(0xC8, 0), 1);
}

TEST_F(PlayerPageTest, recording_labels_the_button_save_blinks_lamp_70_and_counts_the_time) {
    set_live(DEV_UDISK, SRC_RECORDER, IDLE);
    show_player();
    run(3100); // the follow hold of the navigation bar's entry
    EXPECT_EQ(active_view(), ui_test::find("player.recorder"));
    EXPECT_EQ(text_of("player.rec_label"), "START");
    sent.clear();
    click_obj("player.rec_btn");
    EXPECT_EQ(count_op(0xE0, 0), 1);
    set_live(DEV_UDISK, SRC_RECORDER, RECORDING, 0, 0, 1, 5);
    EXPECT_TRUE(player_page_recording());
    EXPECT_EQ(text_of("player.rec_label"), "SAVE");
    EXPECT_EQ(text_of("player.rec_time"), "01:05");
    const bool lamp = lamp_get(PLAYER_RECORD_LAMP);
    // The lamp may be on or off when the blink starts, so only changes are compared. Each step is
    // just over half a second: long enough for one toggle, too short for two.
    ui_test_advance(505);
    EXPECT_NE(lamp_get(PLAYER_RECORD_LAMP), lamp);
    ui_test_advance(505);
    EXPECT_EQ(lamp_get(PLAYER_RECORD_LAMP), lamp);
    set_live(DEV_UDISK, SRC_RECORDER, IDLE);
    EXPECT_FALSE(player_page_recording());
    EXPECT_EQ(text_of("player.rec_label"), "START");
    EXPECT_EQ(text_of("player.rec_time"), "00:00");
    const bool after = lamp_get(PLAYER_RECORD_LAMP);
    ui_test_advance(1100);
    EXPECT_EQ(lamp_get(PLAYER_RECORD_LAMP), after); // the blink has stopped
}

TEST_F(PlayerPageTest, the_bluetooth_view_shows_the_phone_state_and_its_buttons_send_prev_toggle_next) {
    set_live(0, SRC_BLUETOOTH, IDLE, 0, 0, 0, 1, 1); // not connected
    show_player();
    EXPECT_EQ(text_of("player.bt_status"), "DISCONNECTED");
    // Delivered once and not stored in live, so run() below goes back to repeating the
    // disconnected status. The three buttons must send their commands all the same.
    deliver(media_test::player_status(0, SRC_BLUETOOTH, PLAYING, 0, 0, 0, 0, 0));
    EXPECT_EQ(text_of("player.bt_status"), "CONNECTED");
    EXPECT_EQ(obj_get_style_text_color(ui_test::find("player.bt_status"), LV_PART_MAIN), 0x07E0);
    EXPECT_EQ(std::string(img_get_src(ui_test::find("player.bt_play"))->text().constData()),
              "0:res/media/png_icon_pause.png");
    run(3100);
    sent.clear();
    click_obj("player.bt_prev");
    click_obj("player.bt_play");
    click_obj("player.bt_next");
    // Each tap gives one frame with one operation, and the list keeps the order of the taps.
    EXPECT_EQ(media_commands(), (std::vector<bytes>{{0, 0, 0xA4}, {0, 0, 0xA2}, {0, 0, 0xA6}}));
}

} // namespace
