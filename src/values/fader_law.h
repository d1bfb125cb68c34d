#pragma once
// The fader's travel law: 61 levels (tenths of a dB, -1200 minus infinity to 100, +10.0 dB) one
// sixtieth of the travel apart, travel positions 0..1000. The fader widget draws with it and remote
// control maps a linear 0..1 onto it, so a remote move lands where a drag to the same place would.
#include <cstdint>

constexpr int FADER_SCALE_COUNT = 61;
extern const int32_t FADER_SCALE[FADER_SCALE_COUNT];

constexpr int32_t FADER_MIN = -1200;
constexpr int32_t FADER_MAX = 100;
constexpr int32_t FADER_TRAVEL = 1000;

// 0..1000 along the travel (single precision between steps).
int32_t fader_pos_from_value(int32_t value);
// The level a drag to travel position e (0..1000) selects.
int32_t fader_value_from_pos(int32_t e);
