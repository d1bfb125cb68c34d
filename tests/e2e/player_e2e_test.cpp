// The media player page built in this process against the real simulator: the library scan over
// the item stream, browsing, playing a song and its position, a pulled disk, and a second client
// that holds the mixer's player.
#include "connected_fixture.h"

#include "link/frame.h"
#include "model/media_client.h"
#include "model/param.h"
#include "pages/player_page.h"
#include "system/page_manager.h"
#include "widgets/item_list.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"

#include "find_obj.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

using namespace lvq;

namespace {

int rows(const char *list) {
    return item_list_count(ui_test::find(list));
}

std::string text_of(const char *name) {
    return label_get_text(ui_test::find(name));
}

bool hidden(const char *name) {
    return obj_has_flag(ui_test::find(name), LV_OBJ_FLAG_HIDDEN);
}

int row_named(const char *list, const std::string &prefix) {
    for (int32_t i = 0; i < rows(list); ++i)
        if (std::string(item_list_get(ui_test::find(list), i)->name).rfind(prefix, 0) == 0) return i;
    return -1;
}

// Seconds from "mm:ss".
int seconds_of(const std::string &t) {
    return t.size() == 5 ? std::stoi(t.substr(0, 2)) * 60 + std::stoi(t.substr(3, 2)) : -1;
}

struct PlayerE2e : e2e::ConnectedInterfaceTest {
    // Taps a row of an item list (rows from the top, the list not scrolled).
    void tap_row(const char *list, int32_t i) {
        Area a;
        obj_get_coords(ui_test::find(list), &a);
        const QPoint p(a.x1 + 60, a.y1 + i * PLAYER_ROW_HEIGHT + PLAYER_ROW_HEIGHT / 2);
        ui_test_press(p);
        loop_for(40);
        ui_test_release(p);
        loop_for(40);
    }
    // Polls the simulator's "media" line until it holds needle.
    bool mixer_media_has(const std::string &needle, uint32_t ms) {
        return loop_until([&] { return mixer.control("media").find(needle) != std::string::npos; }, ms);
    }
};

TEST_F(PlayerE2e, a_plugged_disk_is_scanned_browsed_and_played_and_a_pulled_disk_empties_the_browser) {
    start_connected({"--media", "library"});
    ASSERT_EQ(mixer.control("usb plug demo"), "OK 11 songs");
    ui_switch_page(PAGE_PLAYER, 0);
    // ROOT, Pop, Jazz, Baroque and the Chinese folder hold songs; Classical and Empty do not.
    ASSERT_TRUE(loop_until([] { return !media_scanning() && media_song_count_found() == 11; }, 60000));
    ASSERT_EQ(rows("player.folders"), 5);
    EXPECT_EQ(text_of("player.found"), "11");
    const int jazz = row_named("player.folders", "Jazz");
    ASSERT_GE(jazz, 0);
    EXPECT_STREQ(item_list_get(ui_test::find("player.folders"), jazz)->suffix, "(2)");

    // The page opened the folder of the loaded song; back to the folders first.
    EXPECT_EQ(text_of("player.path"), "ROOT");
    click(ui_test::find("player.leave"));
    ASSERT_FALSE(hidden("player.folders"));
    tap_row("player.folders", jazz);
    ASSERT_FALSE(hidden("player.files"));
    EXPECT_EQ(text_of("player.path"), "Jazz");
    ASSERT_EQ(rows("player.files"), 2);
    EXPECT_STREQ(item_list_get(ui_test::find("player.files"), 1)->name, "2.Late Train.mp3");

    tap_row("player.files", 1);
    ASSERT_TRUE(mixer_media_has("state=2", 3000)) << mixer.control("media");
    ASSERT_TRUE(loop_until([] { return text_of("player.total") == "04:25"; }, 5000))
        << text_of("player.total");
    const int start = seconds_of(text_of("player.elapsed"));
    ASSERT_TRUE(loop_until([&] { return seconds_of(text_of("player.elapsed")) >= start + 2; }, 10000));
    // 1 % of 4:25 is passed after 2.65 s
    EXPECT_TRUE(loop_until([] { return bar_get_value(ui_test::find("player.progress")) >= 1; }, 10000));
    EXPECT_EQ(std::string(img_get_src(ui_test::find("player.play_img"))->text().constData()),
              "0:res/media/png_icon_pause.png");

    ASSERT_EQ(mixer.control("usb pull"), "OK");
    ASSERT_TRUE(loop_until([] { return rows("player.folders") == 0; }, 5000));
    EXPECT_EQ(rows("player.files"), 0);
    EXPECT_TRUE(hidden("player.files"));
    EXPECT_EQ(text_of("player.path"), "/");
    EXPECT_TRUE(player_page_scan_locked());
}

TEST_F(PlayerE2e, a_second_client_holding_the_player_blocks_the_page) {
    start_connected();
    // Another interface claims the player first (a write of 2278 = 1 from its own socket).
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(mixer_port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const uint8_t claim[] = {static_cast<uint8_t>(MEDIA_CLAIM_WORD >> 8),
                             static_cast<uint8_t>(MEDIA_CLAIM_WORD), 0, 1};
    uint8_t frame[FRAME_BUF_SIZE];
    const size_t n = frame_build(frame, sizeof frame, CMD_PARAM_WRITE, claim, sizeof claim);
    ASSERT_EQ(sendto(fd, frame, n, 0, reinterpret_cast<sockaddr *>(&to), sizeof to), static_cast<ssize_t>(n));
    ASSERT_TRUE(loop_until([] { return (param_get(MEDIA_OWNER_WORDS) & 0x8000) != 0; }, 5000));
    EXPECT_FALSE(media_player_available());

    ui_switch_page(PAGE_PLAYER, 0);
    loop_for(200);
    EXPECT_FALSE(player_page_available());
    EXPECT_FALSE(hidden("player.busy"));
    // The controls under the notice do nothing.
    event_send(ui_test::find("player.play"), LV_EVENT_CLICKED, nullptr);
    event_send(ui_test::find("player.repeat"), LV_EVENT_CLICKED, nullptr);
    loop_for(500);
    EXPECT_EQ(mixer.control("media").find("state=2"), std::string::npos) << mixer.control("media");
    EXPECT_NE(mixer.control("media").find("repeat=0"), std::string::npos) << mixer.control("media");
    click(ui_test::find("player.busy"));
    EXPECT_EQ(ui_current_page_id(), PAGE_HOME_LAYER);
    close(fd);
}

} // namespace
