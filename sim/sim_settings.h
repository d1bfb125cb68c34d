#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The mixer's settings service: key=value reads of its configuration (cmd 57: device name,
// firmware, network keys), configuration writes and the password-checked commands (cmd 58:
// password change, lock), the result of a factory reset, and the wireless networks in reach.

struct sim_engine;

// A cmd 57 request: the asked keys that this mixer knows, answered with their values.
void sim_settings_read(sim_engine *e, int peer, const uint8_t *p, size_t n);
// A cmd 58 message: a command (CMD=...) or a configuration write, all keys taken or none.
void sim_settings_command(sim_engine *e, int peer, const uint8_t *p, size_t n, uint32_t now);
// The cmd 58 result of a command.
void sim_settings_result(sim_engine *e, int peer, const std::string &cmd, bool ok);
// A cmd 56 request: the list of network names.
void sim_settings_wifi_scan(sim_engine *e, int peer);

// "up" while the station joins a network of the scan list.
std::string sim_engine_wifi_state(const sim_engine *e);
