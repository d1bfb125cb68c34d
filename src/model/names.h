#pragma once
#include <cstddef>

#include "model/strip.h"

// The name stores: 16 scene names (scene n at index n - 1) and 40 strip names, 32 bytes each with
// their NUL. Filled by the dispatcher from the mixer and by the setters below, which also mark the
// name for writing.

constexpr size_t NAME_STORE_SIZE = 32;
constexpr int SCENE_NAME_COUNT = 16;
constexpr int STRIP_NAME_COUNT = NAME_SLOT_COUNT; // one per name slot of model/strip.h

extern char scene_names[SCENE_NAME_COUNT][NAME_STORE_SIZE];
extern char strip_names[STRIP_NAME_COUNT][NAME_STORE_SIZE];

// Scene names "模式%d" (through lang_lookup) and empty strip names, as at start-up.
void names_init();

// Stores the text (at most 31 bytes, never ending inside a UTF-8 character) and marks it for
// writing. Scene numbers outside 1-16 and indexes outside 0-39 are ignored.
void scene_name_set(int n, const char *text);
void strip_name_set(int index, const char *text);

// Scene n's name for n 1-16, the empty text otherwise.
const char *scene_name(int n);

// Copies up to max bytes of a received name and terminates it (no UTF-8 trimming: the mixer's
// bytes are kept as they came).
void name_store_copy(char *dst, const char *src, size_t max);
