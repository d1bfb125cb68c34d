#pragma once
// The remote address space: what an OSC address (and a MIDI binding, which names the same
// addresses) can reach. Strips are numbered from 1 as on the mixer's panel:
//   /in/1../in/26, /aux/1../aux/8, /main (the main pair), /fx/1, /fx/2 (effect returns),
//   /dca/1, /dca/2; then /scene, /scene/call, /scene/save, /lock, /page and /raw/ID.
// The full list is in docs/remote.md; remote_address_list() enumerates every address.
// No Qt, no sockets: the parser is shared by the OSC server, the MIDI mapping and the tests.
#include "model/strip.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum remote_kind : uint8_t {
    REMOTE_NONE = 0,
    REMOTE_WORD,       // a parameter word in its value type's own units (Hz, dB, ms, ratio, ...)
    REMOTE_LEVEL,      // a level word, 0..1 along the fader's travel
    REMOTE_LEVEL_DB,   // a level word in dB, -120 (off) up to the word's maximum
    REMOTE_MUTE,       // 1 muted, 0 playing
    REMOTE_SOLO,       // 1 on, 0 off
    REMOTE_SWITCH,     // a word that is 1 on, 0 off (the phantom power word, whose type is raw)
    REMOTE_FX_PARAM,   // an effect parameter: 0 up to what the unit's effect type allows
    REMOTE_SCENE,      // the current scene 1-16; a write calls that scene
    REMOTE_SCENE_CALL, // write only: call scene 1-16
    REMOTE_SCENE_SAVE, // write only: save the current settings as scene 1-16
    REMOTE_LOCK,       // read only: 1 while the panel is locked
    REMOTE_PAGE,       // the page on screen, by name; a write shows another page
    REMOTE_RAW,        // any word by id; written only when raw writes are enabled
};

struct remote_target {
    remote_kind kind = REMOTE_NONE;
    ParamId word = PARAM_INVALID; // the word read and written (PARAM_INVALID for scene and page)
    uint8_t group = STRIP_GROUP_NONE;
    uint8_t index = 0;
};

// Longest address accepted, in bytes.
constexpr size_t REMOTE_ADDRESS_MAX = 96;

// The target of an address; false for anything outside the address space (including empty
// segments, numbers out of range, a trailing slash, or an address longer than REMOTE_ADDRESS_MAX).
bool remote_address_parse(const char *address, remote_target *out);

// An address ending in "/get" asks for the value: *base gets the address without it.
bool remote_address_is_get(const char *address, std::string *base);

// Every address of the space once (raw words excluded), in a stable order.
const std::vector<std::string> &remote_address_list();

// The addresses of remote_address_list() equal to prefix or below it ("/in/3" covers
// "/in/3/level", "/in/3/eq/1/freq", ...); "/" or "" covers everything.
std::vector<std::string> remote_address_matching(const char *prefix);

// Page names for /page, by the panel's page ids; nullptr for a page without a remote name.
const char *remote_page_name(int page_id);
// The page id of a name, -1 for none.
int remote_page_id(const char *name);
