#pragma once
// Remote control as the program starts and stops it: the OSC server and the MIDI input, each off
// unless the command line or section "remote" of the settings file turns it on.
#include <cstdint>
#include <string>

struct remote_config {
    int osc_port = -1;              // -1: no OSC server
    uint32_t osc_bind = 0x7F000001; // host order
    bool osc_raw = false;
    std::string midi_port; // empty: no MIDI input
    std::string midi_map;  // the mapping file
};

// Fills from section "remote" of the settings file (keys osc_port, osc_bind, osc_raw, midi,
// midi_map) what the command line left unset: osc_port when it is -1, osc_bind unless bind_given,
// osc_raw when false, midi and midi_map when empty. Unusable values are skipped with a line on
// stderr.
void remote_config_from_settings(remote_config *config, bool bind_given);

// Starts what the configuration asks for, printing one line for each ("osc: listening on udp
// 127.0.0.1:9000", or why not). A part that fails to start leaves the rest running.
void remote_start(const remote_config &config);
void remote_stop();

// Where learned MIDI bindings are saved: the mapping file in use, else "midi_map.json".
const std::string &remote_midi_map_path();
