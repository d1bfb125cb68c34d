/*
 * Converts one scene between scene_content and the bytes of a scene file. For writing,
 * scene_file_text builds the JSON with one checksum over the header texts and one over the data
 * text, and scene_file_encode scrambles the result. Reading goes the other way: scene_file_decode
 * unscrambles a copy, scene_file_parse_text bounds the length and parses the JSON, and
 * parse_document checks device, checksums and digits while it fills the output. A refused file
 * leaves the output zeroed. The functions share no mutable state, so a call depends only on its
 * arguments.
 */
#include "model/scene_file.h"

#include <cjson/cJSON.h>

#include <cstdio>
#include <cstring>

#include "link/device.h"
#include "link/frame.h"
#include "platform/byte_order.h"
#include "platform/utf8.h"

static const char HEX_DIGITS[] = "0123456789ABCDEF";

uint16_t scene_image_checksum(const uint16_t *image) {
    uint8_t bytes[(PARAM_COUNT - 1) * 2];
    // The loop stops before the last word because that is where the checksum itself is kept.
    // Fixing the byte order makes the result the same on any host.
    for (size_t i = 0; i + 1 < PARAM_COUNT; ++i)
        le16_put(bytes + 2 * i, image[i]);
    return frame_crc16(bytes, sizeof bytes);
}

void scene_scramble(uint8_t *bytes, size_t n) {
    // The table position follows from the offset in the buffer, so the call must cover the file
    // from its first byte; a piece taken from the middle would meet the wrong table bytes.
    for (size_t i = 0; i < n; ++i)
        bytes[i] ^= SCENE_SCRAMBLE_TABLE[i % sizeof SCENE_SCRAMBLE_TABLE];
}

void scene_copy_name(char *dst, size_t max_bytes, const char *text) {
    // Stays 0 for a null text, which gives an empty name. dst needs room for max_bytes + 1 bytes.
    size_t n = 0;
    if (text) {
        // Looking one byte past the limit tells an exact fit from a text that is too long, without
        // scanning a long text to its end.
        n = strnlen(text, max_bytes + 1);
        if (n > max_bytes) {
            // A cut inside a sequence (at most 3 continuation bytes) drops the whole sequence; a
            // run of continuation bytes longer than that is not a sequence and is cut where it is.
            n = utf8_cut_len(text, n, max_bytes);
            if (utf8_is_continuation(text[n])) n = max_bytes;
        }
        memcpy(dst, text, n);
    }
    dst[n] = '\0';
}

// Writes exactly four digits and no NUL, so neighbouring fields in the data text are not
// disturbed.
static void put_hex4(char *dst, uint16_t v) {
    dst[0] = HEX_DIGITS[(v >> 12) & 0xF];
    dst[1] = HEX_DIGITS[(v >> 8) & 0xF];
    dst[2] = HEX_DIGITS[(v >> 4) & 0xF];
    dst[3] = HEX_DIGITS[v & 0xF];
}

static std::string header_code() {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(DEVICE_CODE));
    return buf;
}

static std::string header_type() {
    char buf[16];
    snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(DEVICE_MODEL));
    return buf;
}

// The checksum covers the characters, not the numbers they stand for: "0x0A" and "0x0a" are the
// same value but have different checksums.
static uint16_t text_crc(const std::string &s) {
    return frame_crc16(reinterpret_cast<const uint8_t *>(s.data()), s.size());
}

std::string scene_file_text(const scene_content &scene) {
    std::string data(SCENE_DATA_CHARS, '0');
    // Each word takes eight characters, four for its index and four for its value: word 5 with
    // value 0x1F is "0005001F" at characters 40-47.
    for (size_t i = 0; i < PARAM_COUNT; ++i) {
        uint16_t v = i == PARAM_COUNT - 1 ? scene_image_checksum(scene.image) : scene.image[i];
        put_hex4(&data[i * 8], static_cast<uint16_t>(i));
        put_hex4(&data[i * 8 + 4], v);
    }
    const std::string code = header_code();
    const std::string type = header_type();

    char name[SCENE_NAME_SIZE];
    // Items added to a parent belong to it, so the single cJSON_Delete of root at the end frees
    // the whole tree.
    cJSON *root = cJSON_CreateObject();
    cJSON_AddItemToObject(root, "code", cJSON_CreateString(code.c_str()));
    cJSON_AddItemToObject(root, "type", cJSON_CreateString(type.c_str()));
    cJSON_AddItemToObject(root, "magic", cJSON_CreateNumber(text_crc(code + type)));
    cJSON *scenes = cJSON_CreateArray();
    cJSON_AddItemToObject(root, "scenes", scenes);
    cJSON *obj = cJSON_CreateObject();
    cJSON_AddItemToArray(scenes, obj);
    cJSON_AddItemToObject(obj, "num", cJSON_CreateNumber(scene.num));
    // cJSON_CreateString copies its text, which is why this one buffer can be reused for the strip
    // names below.
    scene_copy_name(name, SCENE_NAME_SIZE - 1, scene.name);
    cJSON_AddItemToObject(obj, "name", cJSON_CreateString(name));
    cJSON *texts = cJSON_CreateArray();
    cJSON_AddItemToObject(obj, "text", texts);
    for (size_t k = 0; k < SCENE_STRIP_NAME_COUNT; ++k) {
        scene_copy_name(name, SCENE_NAME_SIZE - 1, scene.strip_names[k]);
        cJSON_AddItemToArray(texts, cJSON_CreateString(name));
    }
    cJSON_AddItemToObject(obj, "data", cJSON_CreateString(data.c_str()));
    cJSON_AddItemToObject(obj, "magic", cJSON_CreateNumber(text_crc(data)));

    char *printed = cJSON_PrintUnformatted(root);
    // The printed text is allocated apart from the tree and needs its own cJSON_free, after this
    // copy is made. If printing fails, the function returns an empty string.
    std::string text = printed ? printed : "";
    cJSON_free(printed);
    cJSON_Delete(root);
    return text;
}

std::vector<uint8_t> scene_file_encode(const scene_content &scene) {
    std::string text = scene_file_text(scene);
    std::vector<uint8_t> bytes(text.begin(), text.end());
    scene_scramble(bytes.data(), bytes.size());
    return bytes;
}

static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Takes exactly four hex digits of either case, without sign, space or prefix; "001F" gives 31. On
// failure *out is not written.
static bool parse_hex4(const char *p, uint16_t *out) {
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
        int d = hex_value(p[i]);
        if (d < 0) return false;
        v = (v << 4) | static_cast<unsigned>(d);
    }
    *out = static_cast<uint16_t>(v);
    return true;
}

static const cJSON *member(const cJSON *obj, const char *name) {
    return cJSON_GetObjectItemCaseSensitive(obj, name);
}

static const char *non_empty_string(const cJSON *item) {
    return cJSON_IsString(item) && item->valuestring && item->valuestring[0] ? item->valuestring : nullptr;
}

// A checksum stored as a JSON string is refused, even when its digits are right.
static bool number_equals(const cJSON *item, uint16_t value) {
    return cJSON_IsNumber(item) && item->valueint == static_cast<int>(value);
}

// Expects *out zeroed by the caller: words and names the file does not give keep that zero. It may
// return a refusal after filling part of *out, and the caller then wipes it. The device is
// compared before the checksums, so a file for another device gets its own message instead of the
// general failure.
static scene_import_status parse_document(const cJSON *root, scene_content *out) {
    const cJSON *code = member(root, "code");
    const cJSON *type = member(root, "type");
    const cJSON *magic = member(root, "magic");
    const cJSON *scenes = member(root, "scenes");
    if (!code || !type || !magic || !scenes) return SCENE_IMPORT_FAILED;

    // The header is read the way the mixer's own tools write it: "%hx" and "%hhx".
    unsigned short code_value = 0;
    unsigned char type_value = 0;
    const char *code_text = non_empty_string(code);
    const char *type_text = non_empty_string(type);
    // %hx accepts an optional 0x prefix. A field that is not a string or does not scan counts as 0
    // in the device comparison.
    if (code_text && sscanf(code_text, "%hx", &code_value) != 1) code_value = 0;
    if (type_text && sscanf(type_text, "%hhx", &type_value) != 1) type_value = 0;
    if (code_value != DEVICE_CODE || type_value != DEVICE_MODEL) return SCENE_IMPORT_WRONG_DEVICE;

    // Both are non-empty strings here (they matched the device).
    const size_t code_len = strlen(code_text);
    const size_t type_len = strlen(type_text);
    // Keeps both copies inside the 16-byte buffer. A header from scene_file_text has 6 + 4 = 10
    // characters.
    if (code_len + type_len > 15) return SCENE_IMPORT_FAILED;
    uint8_t header[16];
    memcpy(header, code_text, code_len);
    memcpy(header + code_len, type_text, type_len);
    // The checksum is taken over the text found in the file, not over freshly formatted values, so
    // a different spelling of the same codes still passes with its own checksum.
    if (!number_equals(magic, frame_crc16(header, code_len + type_len))) return SCENE_IMPORT_FAILED;

    if (!cJSON_IsArray(scenes)) return SCENE_IMPORT_FAILED;
    // Only the first scene is read; further entries in the array are ignored.
    const cJSON *scene = cJSON_GetArrayItem(scenes, 0);
    if (!scene) return SCENE_IMPORT_FAILED;
    const cJSON *name = member(scene, "name");
    const cJSON *text = member(scene, "text");
    const cJSON *data = member(scene, "data");
    const cJSON *data_magic = member(scene, "magic");
    if (!name || !text || !data || !data_magic) return SCENE_IMPORT_FAILED;

    // The name must be present, but one of another type is tolerated and leaves the name empty.
    if (cJSON_IsString(name)) scene_copy_name(out->name, SCENE_NAME_SIZE - 1, name->valuestring);
    if (cJSON_IsArray(text)) {
        size_t k = 0;
        // An entry that is not a string still uses up its place, so the names after it stay with
        // their strips. Surplus entries are ignored.
        for (const cJSON *t = text->child; t && k < SCENE_STRIP_NAME_COUNT; t = t->next, ++k)
            if (cJSON_IsString(t)) scene_copy_name(out->strip_names[k], SCENE_NAME_SIZE - 1, t->valuestring);
    }
    const cJSON *num = member(scene, "num");
    out->num = cJSON_IsNumber(num) ? num->valueint : 0;

    // A scene without words would overwrite the slot with zeros: refuse it rather than
    // report success.
    if (!cJSON_IsString(data) || !data->valuestring) return SCENE_IMPORT_FAILED;
    const char *digits = data->valuestring;
    const size_t len = strlen(digits);
    if (!number_equals(data_magic, frame_crc16(reinterpret_cast<const uint8_t *>(digits), len)))
        return SCENE_IMPORT_FAILED;
    // The index inside the group decides where the value goes, so groups may come in any order and
    // the last one wins for a repeated index. An index beyond the image is skipped, as is a tail
    // shorter than eight characters.
    for (size_t g = 0; g + 8 <= len; g += 8) {
        uint16_t index, value;
        // A group that is not eight hex digits means a damaged file: nothing of it goes out.
        if (!parse_hex4(digits + g, &index) || !parse_hex4(digits + g + 4, &value))
            return SCENE_IMPORT_FAILED;
        if (index < PARAM_COUNT) out->image[index] = value;
    }
    // Replaces whatever the file gave for the last word, so the checksum matches the words
    // actually read.
    out->image[PARAM_COUNT - 1] = scene_image_checksum(out->image);
    return SCENE_IMPORT_OK;
}

scene_import_status scene_file_parse_text(const char *text, size_t n, scene_content *out) {
    memset(out, 0, sizeof *out);
    if (!text) return SCENE_IMPORT_NOT_JSON;
    const size_t len = strnlen(text, n);
    if (len == 0 || len > SCENE_FILE_MAX_BYTES) return SCENE_IMPORT_NOT_JSON;
    cJSON *root = cJSON_ParseWithLength(text, len);
    if (!root) return SCENE_IMPORT_NOT_JSON;
    scene_import_status status = parse_document(root, out);
    cJSON_Delete(root);
    if (status != SCENE_IMPORT_OK) memset(out, 0, sizeof *out);
    return status;
}

scene_import_status scene_file_decode(const uint8_t *bytes, size_t n, scene_content *out) {
    // The size is tested before the copy below, so an oversized input costs no allocation.
    if (!bytes || n == 0 || n > SCENE_FILE_MAX_BYTES) {
        memset(out, 0, sizeof *out);
        return SCENE_IMPORT_NOT_JSON;
    }
    std::vector<uint8_t> text(bytes, bytes + n);
    scene_scramble(text.data(), n);
    return scene_file_parse_text(reinterpret_cast<const char *>(text.data()), n, out);
}

const char *scene_import_message(scene_import_status status) {
    switch (status) {
    case SCENE_IMPORT_NOT_JSON:
        return "不正确的场景模式文件!";
    case SCENE_IMPORT_FAILED:
        return "导入失败!";
    case SCENE_IMPORT_WRONG_DEVICE:
        return "不正确的设备码!";
    // SCENE_IMPORT_OK ends here too, so a caller must test for null before showing the text.
    default:
        return nullptr;
    }
}

uint32_t scene_import_message_ms(scene_import_status status) {
    switch (status) {
    case SCENE_IMPORT_NOT_JSON:
        return 1500;
    case SCENE_IMPORT_FAILED:
    case SCENE_IMPORT_WRONG_DEVICE:
        return 2000;
    default:
        return 0;
    }
}
