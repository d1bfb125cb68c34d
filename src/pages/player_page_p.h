#pragma once
// The media player page's record, shared by its logic (player_page.cpp) and its widget tree
// (player_page_view.cpp).
#include "pages/player_page.h"

#include "widgets/lvq/lvq.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct player_song {
    uint32_t id;
    std::string name; // at most PLAYER_SONG_NAME_MAX bytes
};

// One folder that directly holds songs, in the order the scan met it.
struct player_folder {
    std::string name; // at most PLAYER_FOLDER_NAME_MAX bytes
    std::vector<player_song> songs;
};

struct player_rec {
    lvq::Obj *container = nullptr;
    lvq::Obj *busy = nullptr;
    lvq::Obj *back = nullptr;
    lvq::Obj *source = nullptr; // the dropdown
    lvq::Obj *stack = nullptr;
    lvq::Obj *views[PLAYER_SOURCE_COUNT] = {};

    // disk browser
    lvq::Obj *leave = nullptr;
    lvq::Obj *leave_label = nullptr;
    lvq::Obj *pgup = nullptr;
    lvq::Obj *pgup_label = nullptr;
    lvq::Obj *pgdn = nullptr;
    lvq::Obj *pgdn_label = nullptr;
    lvq::Obj *repeat = nullptr;
    lvq::Obj *repeat_img = nullptr;
    lvq::Obj *path = nullptr;
    lvq::Obj *scan_box = nullptr;
    lvq::Obj *found = nullptr;
    lvq::Obj *scan_count = nullptr;
    lvq::Obj *refresh = nullptr;
    lvq::Obj *refresh_img = nullptr;
    lvq::Obj *folders = nullptr;
    lvq::Obj *files = nullptr;
    lvq::Obj *turntable = nullptr;
    lvq::Obj *number = nullptr;
    lvq::Obj *count = nullptr;
    lvq::Obj *badge = nullptr;
    lvq::Obj *elapsed = nullptr;
    lvq::Obj *total = nullptr;
    lvq::Obj *progress = nullptr;
    lvq::Obj *prev = nullptr;
    lvq::Obj *play = nullptr;
    lvq::Obj *play_img = nullptr;
    lvq::Obj *next = nullptr;

    // recorder, Bluetooth
    lvq::Obj *rec_time = nullptr;
    lvq::Obj *rec_btn = nullptr;
    lvq::Obj *rec_label = nullptr;
    lvq::Obj *bt_status = nullptr;
    lvq::Obj *bt_prev = nullptr;
    lvq::Obj *bt_play = nullptr;
    lvq::Obj *bt_next = nullptr;

    // the song library and what was last shown
    std::vector<std::unique_ptr<player_folder>> library;
    int folder_songs = 0; // songs added to the last folder entry
    uint16_t song_count = 0;
    uint16_t song_number = 0;
    uint8_t minutes = 0, seconds = 0;
    uint8_t total_minutes = 0, total_seconds = 0;
    uint32_t playing_id = 0;
    int last_scan_count = 0;
    bool browsing = false;
    lvq::Timer *browse_timer = nullptr;
    uint32_t picked_id = 0;
    lvq::Timer *pick_timer = nullptr;
    int32_t rotation = 1;
    lvq::Timer *spin_timer = nullptr;
    bool shows_playing = false;
};

// player_page_view.cpp: builds the widget tree into the container (no handlers, no state).
void player_view_build(player_rec *r, lvq::Obj *container);
// The texts that follow the language: the browser buttons and the dropdown's options.
void player_view_texts(player_rec *r);
// The option text of a source type ("undef" for a type without a name), before translation.
const char *player_source_text(int32_t type);
// Shows or hides an object.
void player_set_hidden(lvq::Obj *obj, bool hidden);
