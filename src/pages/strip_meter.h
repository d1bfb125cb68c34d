#pragma once
// Level meters of the mixer pages: which words to poll and how a strip's meter bars follow them.
// A bar rises at once to the lit segments of its byte and falls by at most half a segment per
// display tick (every 20 ms).
#include <cstdint>

constexpr uint32_t STRIP_METER_REQUEST_MS = 50;
constexpr uint32_t STRIP_METER_DISPLAY_MS = 20;
constexpr int32_t STRIP_METER_FALL = 5;    // per display tick
constexpr int32_t STRIP_METER_RANGE = 120; // 12 segments of 10

// The meters run only while the link is online and the first full read has finished.
bool strip_meter_active();

// The signed dB bytes of a strip's meters from param_image: bytes[0] for bar 1, bytes[1] for bar 2
// (the high byte of the word, meaningful for the left member of a stereo pair). Input strip 12
// shows the louder of itself and input strip 14, byte by byte. false for a strip without a meter.
bool strip_meter_bytes(int group, int index, int8_t bytes[2]);

// The next value of a bar showing `current` for a meter byte.
int32_t strip_meter_next(int32_t current, int8_t byte);
