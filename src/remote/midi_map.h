#pragma once
// The MIDI mapping: a JSON file that binds control-change and note messages to addresses of the
// remote address space (osc_address.h), so a MIDI fader box reaches exactly what OSC reaches, through
// the same writes. The format is in docs/remote.md, with an example for an eight-fader controller.
#include "remote/remote_value.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum midi_source : uint8_t { MIDI_CC = 0, MIDI_NOTE = 1 };

enum midi_mode : uint8_t {
    MIDI_ABSOLUTE = 0, // a CC's 0..127 spread over the target's range (or "min".."max")
    MIDI_TOGGLE,       // each press (note on, or CC rising to 64 or more) flips a 0/1 target
    MIDI_MOMENTARY,    // 1 while held (note on / CC 64 or more), 0 on release
    MIDI_TRIGGER,      // each press writes "value"
};

struct midi_binding {
    midi_source source = MIDI_CC;
    uint8_t number = 0;  // controller or note 0-127
    uint8_t channel = 0; // 1-16; 0 for any channel
    std::string address;
    remote_target target;
    midi_mode mode = MIDI_ABSOLUTE;
    double value = 0;       // MIDI_TRIGGER's number
    std::string value_text; // MIDI_TRIGGER's text (a page name for /page)
    double lo = 0, hi = 1;  // MIDI_ABSOLUTE's range
};

struct midi_map {
    std::vector<midi_binding> bindings;
};

constexpr size_t MIDI_BINDINGS_MAX = 1024;
constexpr size_t MIDI_MAP_FILE_MAX = 256 * 1024;

// Reads a mapping; false with *error naming the first bad binding (its position and why), and
// *out untouched.
bool midi_map_parse(const char *text, size_t size, midi_map *out, std::string *error);
bool midi_map_load(const char *path, midi_map *out, std::string *error);
// The mapping as a file midi_map_parse reads back.
std::string midi_map_to_json(const midi_map &map);
bool midi_map_save(const char *path, const midi_map &map, std::string *error);

// One write a MIDI message asks for.
struct midi_write {
    const midi_binding *binding;
    remote_arg arg;
};
// The writes a message asks for, in binding order (reads the model for toggles). Messages other
// than control change, note on and note off ask for nothing.
std::vector<midi_write> midi_map_translate(const midi_map &map, const uint8_t *message, size_t size);
// Translates and writes; the number of writes made. Refused writes are logged (at most once a second).
int midi_map_apply(const midi_map &map, const uint8_t *message, size_t size);

// Learn: binds the control that sent message (a CC, or a note on) to address, replacing any earlier
// binding of that control; CCs become absolute, notes toggles for 0/1 targets and triggers of
// value otherwise. False with *error for another message or an address that cannot be written.
bool midi_map_learn(midi_map *map, const uint8_t *message, size_t size, const char *address, double value,
                    std::string *error);
