#pragma once
// MIDI input over rtmidi (ALSA on Linux). rtmidi calls back on its own thread; the callback only
// queues the message (at most MIDI_QUEUE_MAX waiting, the rest dropped and counted) and wakes the
// loop. A scheduler timer on the main thread takes the queue each loop pass and applies the mapping,
// or, in learn mode, binds the control that moved.
#include "remote/midi_map.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t MIDI_QUEUE_MAX = 1024;
constexpr const char *MIDI_VIRTUAL_PORT = "KT-M20 remote";

// Opens the first input port whose name contains port ("virtual": a port of our own, named
// MIDI_VIRTUAL_PORT, for other programs to connect to; "": no port, messages come from
// midi_in_inject only). *opened gets the port's name. False with *error when MIDI or the port is
// not there. Main thread.
bool midi_in_start(const std::string &port, const midi_map &map, std::string *opened, std::string *error);
void midi_in_stop();
bool midi_in_running();

// The input ports there are; empty with *error when MIDI is not available.
std::vector<std::string> midi_in_ports(std::string *error);

// The mapping in use (learned bindings included).
const midi_map &midi_in_map();
void midi_in_set_map(const midi_map &map);

// Learn mode: the next controller moved or key pressed is bound to address (value for a key on a
// scene address), then done(ok, text) runs on the main thread with the binding or the reason.
using midi_learn_done = void (*)(bool ok, const char *text);
void midi_in_learn(const std::string &address, double value, midi_learn_done done);
void midi_in_learn_cancel();
bool midi_in_learning();

// A message as if it came from the port; any thread.
void midi_in_inject(const uint8_t *message, size_t size);
// Takes the queue now (the timer does this every pass).
void midi_in_poll();
