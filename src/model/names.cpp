/*
 * Holds the scene and strip names in memory; the setters cut a text to its slot and then flag that
 * slot for sending, while start-up defaults are flagged for nothing.
 */
#include "model/names.h"

#include "base/lang.h"
#include "model/commands.h"
#include "platform/utf8.h"

#include <cstdio>
#include <cstring>

char scene_names[SCENE_NAME_COUNT][NAME_STORE_SIZE];
char strip_names[STRIP_NAME_COUNT][NAME_STORE_SIZE];

void names_init() {
    for (int n = 1; n <= SCENE_NAME_COUNT; ++n)
        std::snprintf(scene_names[n - 1], NAME_STORE_SIZE, lang_lookup("模式%d"), n);
    std::memset(strip_names, 0, sizeof strip_names);
}

static void store_text(char *dst, const char *text) {
    // The length scan stops after 32 bytes even without a NUL; a null text counts as length 0.
    utf8_copy_cut(dst, NAME_STORE_SIZE, text, text ? strnlen(text, NAME_STORE_SIZE) : 0);
}

void scene_name_set(int n, const char *text) {
    if (n < 1 || n > SCENE_NAME_COUNT) return;
    store_text(scene_names[n - 1], text);
    scene_name_writes.mask |= uint64_t{1} << (n - 1);
    retry_mark(scene_name_writes.retry[n - 1]);
    scene_name_writes_pending = true;
}

void strip_name_set(int index, const char *text) {
    if (index < 0 || index >= STRIP_NAME_COUNT) return;
    store_text(strip_names[index], text);
    // The one must be 64 bits wide: index 39 would overrun a 32-bit shift.
    strip_name_writes.mask |= uint64_t{1} << index;
    retry_mark(strip_name_writes.retry[index]);
    strip_name_writes_pending = true;
}

const char *scene_name(int n) {
    if (n < 1 || n > SCENE_NAME_COUNT) return "";
    return scene_names[n - 1];
}

void name_store_copy(char *dst, const char *src, size_t max) {
    if (max > NAME_STORE_SIZE - 1) max = NAME_STORE_SIZE - 1;
    // Copies past any NUL, so src needs max readable bytes; a max of 32 copies 31 and terminates
    // at dst[31].
    if (max) std::memcpy(dst, src, max);
    dst[max] = '\0';
}
