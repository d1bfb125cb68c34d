#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/param.h"

// Scene files ("*.scn"): one stored scene as compact JSON, XOR-scrambled byte by byte with
// SCENE_SCRAMBLE_TABLE. This module only converts between a scene's content and a file's bytes;
// the transfer with the mixer lives in scene_xfer, the file dialogs in the interface.

// Files are only interchangeable between builds that use the same table, so the simulator and the
// command-line tool include this very constant.
inline constexpr uint8_t SCENE_SCRAMBLE_TABLE[128] = {
    0x77, 0xC0, 0xC4, 0xC2, 0xA0, 0xD7, 0xEE, 0x4E, 0xA0, 0x74, 0x42, 0x54, 0x70, 0x44, 0xB7, 0x2B,
    0x58, 0xEF, 0x02, 0x6D, 0x17, 0x10, 0x6A, 0xA7, 0x4D, 0x8A, 0x41, 0xA1, 0x0F, 0x79, 0xF6, 0x25,
    0x9A, 0x8E, 0x4A, 0x47, 0xA6, 0x76, 0x1C, 0xC0, 0x84, 0x3D, 0xB6, 0x3D, 0xAA, 0xDB, 0x03, 0x37,
    0x8E, 0x3B, 0x67, 0x1F, 0xD2, 0xCA, 0x7F, 0xBE, 0xDC, 0x33, 0x6D, 0xC8, 0xF9, 0x78, 0x75, 0x61,
    0x29, 0x1D, 0x18, 0xDF, 0x11, 0x40, 0xA3, 0x24, 0x0E, 0x84, 0x16, 0xD5, 0xC4, 0x51, 0xD3, 0xBC,
    0xDF, 0x2B, 0x40, 0x78, 0xE7, 0xA8, 0x2E, 0xC6, 0xA9, 0x89, 0x63, 0x5A, 0x0C, 0xE0, 0x25, 0xEE,
    0xEE, 0xC8, 0x73, 0xDE, 0x57, 0xF6, 0x61, 0x10, 0xA8, 0xD0, 0x4E, 0xC0, 0x20, 0x4D, 0xA9, 0x36,
    0x8E, 0xD2, 0x3D, 0xC0, 0x75, 0x67, 0x3B, 0xCA, 0x47, 0xF1, 0x0E, 0x04, 0x01, 0xD5, 0xC6, 0x3F,
};

constexpr size_t SCENE_NAME_SIZE = 32;        // 31 bytes and a NUL
constexpr size_t SCENE_STRIP_NAME_COUNT = NAME_SLOT_COUNT; // every strip name travels with a scene
constexpr size_t SCENE_DATA_CHARS = PARAM_COUNT * 8;
// A genuine file is about 30 KB; anything far larger is refused before it reaches the parser.
constexpr size_t SCENE_FILE_MAX_BYTES = 1u << 20;

// One transferred scene. Word 2606 is not a parameter: it carries scene_image_checksum.
struct scene_content {
    int num; // the slot it was exported from ("num"); not used on import
    char name[SCENE_NAME_SIZE];
    char strip_names[SCENE_STRIP_NAME_COUNT][SCENE_NAME_SIZE];
    uint16_t image[PARAM_COUNT];
};

// CRC-16 of words 0-2605 as 5212 bytes, low byte first.
uint16_t scene_image_checksum(const uint16_t *image);

// Scrambling and unscrambling are the same operation; byte i is XORed with table[i mod 128].
void scene_scramble(uint8_t *bytes, size_t n);

// The JSON text of a file (before scrambling). Word 2606 is written as the checksum of the others.
std::string scene_file_text(const scene_content &scene);
// The file's bytes: the text, scrambled.
std::vector<uint8_t> scene_file_encode(const scene_content &scene);

// Outcomes of reading a file; each refusal has its own message (scene_import_message).
enum scene_import_status : int {
    SCENE_IMPORT_OK = 0,
    SCENE_IMPORT_NOT_JSON,     // "不正确的场景模式文件!"
    SCENE_IMPORT_FAILED,       // "导入失败!"
    SCENE_IMPORT_WRONG_DEVICE, // "不正确的设备码!"
};

// Parses an unscrambled text (it ends at its first NUL or after n bytes). On success the whole of
// *out is filled (num, name, 40 strip names, image with word 2606 set to the checksum); on a
// refusal *out holds no usable content. Never reads past n bytes.
scene_import_status scene_file_parse_text(const char *text, size_t n, scene_content *out);
// Unscrambles a copy of a file's bytes and parses it.
scene_import_status scene_file_decode(const uint8_t *bytes, size_t n, scene_content *out);

// Source text (pass it through lang_lookup) and display time of a refusal's toast; null and 0 for OK.
const char *scene_import_message(scene_import_status status);
uint32_t scene_import_message_ms(scene_import_status status);

// Copies at most max_bytes of text, never cutting a UTF-8 sequence in two, and terminates it.
void scene_copy_name(char *dst, size_t max_bytes, const char *text);
