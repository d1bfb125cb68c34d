#pragma once
#include <cstddef>
#include <cstdint>

// Scenes kept by the mixer in 16 slots ("modes"): the call and save requests with their progress
// display, and the local preset file of factory scene records.

constexpr int SCENE_COUNT = 16;

// scene_record: 8192 bytes, little-endian: 2607 words, zeros, a 38-byte name at 8152, and at 8190
// the CRC-16 of bytes 0-8189, low byte first.
constexpr size_t SCENE_RECORD_SIZE = 8192;
constexpr size_t SCENE_RECORD_NAME_OFFSET = 8152;
constexpr size_t SCENE_RECORD_NAME_SIZE = 38;
constexpr size_t SCENE_RECORD_CRC_OFFSET = 8190;
constexpr size_t PRESET_STORE_SIZE = SCENE_COUNT * SCENE_RECORD_SIZE; // 131072

// The default image, the name "Factory" and its checksum.
void scene_factory_record(uint8_t *out);

enum : int {
    PRESET_STORE_KEPT = 0,    // the file was already exactly 16 factory records
    PRESET_STORE_WRITTEN = 1, // it was missing, of another size or different, and is now correct
    PRESET_STORE_FAILED = -1, // it could not be written; the interface runs on without it
};

// Ensures that file_name in the temporary directory holds 16 factory records. A correct file is
// left untouched; anything else is replaced whole (written beside it, then renamed over it).
int preset_store_ensure(const char *file_name);
