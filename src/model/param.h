#pragma once
#include <cstddef>
#include <cstdint>

#include "model/strip.h" // strip groups, blocks and slots

// The mixer's whole state as one flat array of 16-bit words, its defaults and its metadata.

constexpr size_t PARAM_COUNT = 2607;

constexpr ParamId PARAM_SCENE_CURRENT = 2196; // current scene number 1-16
constexpr ParamId PARAM_PANEL_LOCK = 2279;    // panel lock state: non-zero locked
// The media player's owner words and the panel lock: the mixer's own, never part of a scene.
constexpr ParamId PARAM_MIXER_OWN_FIRST = 2269;
constexpr ParamId PARAM_MIXER_OWN_LAST = 2280;
constexpr ParamId PARAM_FACTORY_RESET = 56; // target of the factory-reset command
constexpr ParamId PARAM_LAST = 2606;        // its arrival marks the end of a full read

struct param_meta_rec {
    uint8_t group_index; // bits 7-5 strip group, 4-0 strip index
    uint8_t slot;
    uint8_t value_type; // 0-37
    uint8_t reserved;
};

extern uint16_t param_image[PARAM_COUNT];
extern const param_meta_rec param_meta[PARAM_COUNT];
// The default image (what param_defaults_build writes); never changes.
extern const uint16_t param_defaults[PARAM_COUNT];

uint16_t param_get(ParamId id);     // 0 for an id above 2606
uint16_t param_default(ParamId id); // from param_defaults; 0 above 2606
void param_defaults_build(uint16_t *dst, size_t count);
// Builds param_defaults once; later calls do nothing (the table is laid out at compile time).
void param_defaults_init();

uint8_t param_strip_group(ParamId id);
uint8_t param_strip_index(ParamId id);
uint8_t param_slot(ParamId id);
uint8_t param_value_type(ParamId id);

// Strip 12/13 input words mirror into strip 14/15 (same slot).
bool param_stereo_mirror(ParamId id, ParamId *out);

// Widget binding table: which slot a control object edits. The object is opaque to the core.
constexpr size_t UI_BIND_CAPACITY = 1024;
void ui_bind_slot(const void *object, uint32_t slot);
uint32_t ui_bound_slot(const void *object);
// Forgets an object (its control was deleted); for tests, clears the whole table when object is null.
void ui_unbind(const void *object);
