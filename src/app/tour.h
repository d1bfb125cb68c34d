#pragma once
// The tour (-tour DIR): waits for the first full read (at most 10 s), then visits every page and
// sub-page that exists, saves a picture of the window for each as DIR/<page name>.png, and quits.
// The media player adds player_recorder.png and player_bluetooth.png.
#include <cstdint>
#include <string>

constexpr uint32_t TOUR_READ_WAIT_MS = 10000;
constexpr uint32_t TOUR_SETTLE_MS = 300; // loop time between a switch and its picture
// The media player: at most this long for its library scan, then this long playing a song.
constexpr uint32_t TOUR_PLAYER_SCAN_MS = 30000;
constexpr uint32_t TOUR_PLAYER_PLAY_MS = 2500;

// 0, or -1 when the directory cannot be made (a line has been printed).
int tour_start(const std::string &dir);
bool tour_running();
// Called after every loop pass; sets quit_requested when done.
void tour_poll();
// Pictures saved so far.
int tour_saved();
