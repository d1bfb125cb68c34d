#pragma once
#include <cstdint>

// Constants that this interface and the mixer (and so ktm20-sim) must agree on.

constexpr uint16_t DEVICE_CODE = 0xE002; // checked in identity answers, discovery answers, scene files
constexpr uint8_t DEVICE_MODEL = 0x22;

// Written to word 56 to ask the mixer for a factory reset; the mixer resets only on this word.
constexpr uint16_t FACTORY_RESET_CONFIRM_WORD = 0xA5C3;

constexpr uint16_t LINK_UDP_PORT = 8086;      // the mixer's control port
constexpr uint16_t LINK_TCP_PORT = 8087;      // local control service, 127.0.0.1
constexpr uint16_t LINK_PROBE_SRC_PORT = 1080; // local probe source port
