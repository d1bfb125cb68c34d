#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/param.h"
#include "model/strip.h"

// Show files ("*.ktshow"): one whole mixer in one file, so that a show prepared away from the
// mixer (in Demo) can be loaded into it at the venue. Kept: the live parameter image, the live
// strip names, the 16 stored scenes with their names, strip names and images, and the device
// name. Never kept: the password and the network settings and keys.
//
// Layout, every number little-endian:
//
//   offset  size  field
//        0     8  magic "KTM20SHW"
//        8     2  format version (SHOW_FILE_VERSION)
//       10     2  header size in bytes (32)
//       12     4  body size in bytes (everything between the header and the checksum)
//       16     2  words per image (2607)
//       18     2  stored scenes (16)
//       20     2  strip names per image (40)
//       22     2  bytes per name field (32)
//       24     2  bytes of the device name field (48)
//       26     6  zero
//       32        body:
//                   device name                 48 bytes
//                   live image                  2607 words
//                   live strip names            40 x 32 bytes
//                   scene 1 to 16, each:        name 32 bytes, strip names 40 x 32 bytes,
//                                               image 2607 words
//      end     4  CRC-32 (the zlib/IEEE one) of every byte before it
//
// A text field holds at most field size - 1 bytes, then NULs to the end of the field (so that a
// file read and written again is the same file). The device name holds at most 32 bytes; an
// empty one leaves the mixer's own name as it is when the show is loaded.
// A reader refuses the whole file on the first fault and then changes nothing.

constexpr uint16_t SHOW_FILE_VERSION = 1;
constexpr size_t SHOW_MAGIC_SIZE = 8;
inline constexpr char SHOW_FILE_MAGIC[SHOW_MAGIC_SIZE + 1] = "KTM20SHW";
constexpr size_t SHOW_HEADER_SIZE = 32;
constexpr size_t SHOW_CHECKSUM_SIZE = 4;
constexpr int SHOW_SCENE_COUNT = 16;
constexpr int SHOW_STRIP_NAME_COUNT = NAME_SLOT_COUNT;
constexpr size_t SHOW_NAME_FIELD = 32;
constexpr size_t SHOW_DEVNAME_FIELD = 48;
constexpr size_t SHOW_DEVNAME_MAX = 32;
constexpr const char *SHOW_FILE_SUFFIX = ".ktshow";

struct show_scene {
    char name[SHOW_NAME_FIELD];
    char strip_names[SHOW_STRIP_NAME_COUNT][SHOW_NAME_FIELD];
    uint16_t words[PARAM_COUNT];
};

struct show_data {
    char device_name[SHOW_DEVNAME_FIELD];
    uint16_t words[PARAM_COUNT];
    char strip_names[SHOW_STRIP_NAME_COUNT][SHOW_NAME_FIELD];
    show_scene scenes[SHOW_SCENE_COUNT]; // scene n at index n - 1
};

constexpr size_t SHOW_SCENE_BYTES = SHOW_NAME_FIELD * (1 + SHOW_STRIP_NAME_COUNT) + PARAM_COUNT * 2;
constexpr size_t SHOW_BODY_SIZE = SHOW_DEVNAME_FIELD + PARAM_COUNT * 2 +
                                  SHOW_NAME_FIELD * SHOW_STRIP_NAME_COUNT +
                                  SHOW_SCENE_COUNT * SHOW_SCENE_BYTES;
constexpr size_t SHOW_FILE_SIZE = SHOW_HEADER_SIZE + SHOW_BODY_SIZE + SHOW_CHECKSUM_SIZE;

enum show_read_status : int {
    SHOW_READ_OK = 0,
    SHOW_READ_NOT_SHOW,      // no magic: some other file
    SHOW_READ_WRONG_VERSION, // a show file of another format version
    SHOW_READ_TRUNCATED,     // shorter than its header says
    SHOW_READ_WRONG_LAYOUT,  // sizes or counts other than this mixer's, or bytes after the end
    SHOW_READ_DAMAGED,       // the checksum does not match
    SHOW_READ_BAD_TEXT,      // a name without its end or with bytes after it
    SHOW_READ_UNREADABLE,    // the file could not be opened or read
};

// Every field empty or zero; then the defaults a new mixer has (default image everywhere, scene
// names "Mode1" to "Mode16").
void show_clear(show_data *show);
void show_defaults(show_data *show);

// Copies a name into a field, keeping at most field - 1 bytes (never cutting a UTF-8 character)
// and clearing the rest of the field.
void show_name_set(char *field, size_t field_size, const char *text);

std::vector<uint8_t> show_file_encode(const show_data &show);
// Fills *out only when the whole buffer is a valid show file; otherwise *out is untouched.
show_read_status show_file_decode(const uint8_t *bytes, size_t n, show_data *out);

// The same from a file: reads at most one byte more than a show file holds, so that a huge file
// is refused without being read whole.
show_read_status show_file_load(const char *path, show_data *out);
// Writes a temporary file beside path and renames it over path, so that an existing show is
// replaced whole or not at all. False (with the system's reason in *why) when it failed.
bool show_file_save(const char *path, const show_data &show, std::string *why);

// Source text of a refusal (pass it through lang_lookup); null for OK.
const char *show_read_message(show_read_status status);

// CRC-32 as zlib computes it.
uint32_t show_crc32(const uint8_t *bytes, size_t n);
