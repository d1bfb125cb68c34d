#pragma once
#include <cstddef>
#include <cstdint>

#include "model/param.h"

// The parameter-set path: how a changed word gets into param_image and onto the wire, together
// with the words linked to it (the stereo partner, the mirrored stereo strips, strips linked in a
// group, the members of a DCA). Main thread only.

// Stores the word (and its stereo mirror), lets the lamps re-evaluate and marks it for writing.
// The page is not told.
void param_store(ParamId id, uint16_t value);
// The full path: the word, its partner, the stereo reset, the group links and the DCA members.
void param_set(ParamId id, uint16_t value);
// As param_set, and the visible page is told about id itself. Controls and panel keys use this.
void param_set_notify(ParamId id, uint16_t value);
// The second word written with a word, if any.
bool param_partner(ParamId id, ParamId *out);

// Sends the single pair at once, without the pending tables and without retry.
void param_write_now(ParamId id, uint16_t value);
// Asks the mixer for a factory reset.
void device_factory_reset();

// Strip link table: 48 link positions (inputs 0-25, outputs 26-35, effects 36-37), one group
// byte each; a non-zero byte shared by two or more positions links them.
constexpr size_t STRIP_LINK_POSITIONS = 48;
constexpr ParamId STRIP_LINK_FIRST_WORD = 2208; // word 2208 + p holds position p's group byte
constexpr size_t STRIP_LINK_WORDS = 38;

// Accepted only for n <= 48 (returns false otherwise); positions from n on are unlinked.
bool strip_links_build(const uint8_t *bytes, size_t n);
// The positions of the group of a position, ascending, without the position itself unless
// include_self; 0 when it has no group.
size_t strip_links_members(int position, bool include_self, uint8_t *dst, size_t capacity);
// The link position of a word: strip index + 0, 36 or 26 for groups 1, 2, 3; -1 otherwise.
int strip_link_position(ParamId id);
// Rebuilds the table from the low bytes of words 2208-2245.
void strip_links_rebuild_from_image();
