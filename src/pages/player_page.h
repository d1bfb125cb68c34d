#pragma once
// The media player page: picks the mixer's media source, browses the song library of the USB disk
// that the media client's scanner reports, controls playback, recording and Bluetooth playback.
// Several interfaces may share one mixer, so the page first claims the mixer's player and keeps
// claiming it with a heartbeat; while another client holds it a notice covers the page.
#include "system/page_manager.h"

#include <cstdint>

extern const page_ops page_player_ops;

// Source table, in dropdown order: the media source type of each entry.
constexpr int PLAYER_SOURCE_COUNT = 4;
constexpr int32_t PLAYER_SOURCE_TYPES[PLAYER_SOURCE_COUNT] = {2, 5, 6, 2 * 256 + 10};
enum player_view : int32_t {
    PLAYER_VIEW_BROWSER,
    PLAYER_VIEW_RECORDER,
    PLAYER_VIEW_BLUETOOTH,
    PLAYER_VIEW_OPTICAL,
};

constexpr uint32_t PLAYER_HEARTBEAT_MS = 1000;
constexpr uint32_t PLAYER_BLINK_MS = 500;
constexpr uint32_t PLAYER_PICK_MS = 1000;
constexpr uint32_t PLAYER_BROWSE_MS = 10000;
constexpr uint32_t PLAYER_FOLLOW_HOLD_MS = 3000;
constexpr uint32_t PLAYER_SPIN_MS = 80;
constexpr int32_t PLAYER_SPIN_STEP = 150; // tenths of a degree
constexpr int PLAYER_RECORD_LAMP = 70;
constexpr int PLAYER_FOLDER_NAME_MAX = 63; // bytes
constexpr int PLAYER_SONG_NAME_MAX = 99;   // bytes
constexpr lvq::coord_t PLAYER_ROW_HEIGHT = 56;

// Registers the page's media event handlers with the media client and sets the page's module
// state to its start values (start-up, after media_init).
void player_page_install();

// Module state, for tests.
bool player_page_available();
bool player_page_scan_locked();
bool player_page_recording();
bool player_page_heartbeat_running();
// The built-in 13 x 8 arrow of the source dropdown (white on transparency).
const lvq::ImgDsc *player_dropdown_arrow();

// Tests reach the page's parts by name: "player.busy", "player.back", "player.source",
// "player.stack", "player.browser", "player.recorder", "player.bluetooth", "player.optical",
// "player.leave", "player.pgup", "player.pgdn", "player.repeat", "player.repeat_img",
// "player.path", "player.scanbox", "player.found", "player.scan_count", "player.refresh",
// "player.refresh_img", "player.folders", "player.files", "player.turntable", "player.number",
// "player.count", "player.badge", "player.elapsed", "player.total", "player.progress",
// "player.prev", "player.play", "player.play_img", "player.next", "player.rec_time",
// "player.rec_btn", "player.rec_label", "player.bt_status", "player.bt_prev", "player.bt_play",
// "player.bt_next".
