// ktm20-scene: turns a scene file ("*.scn") into readable JSON and back, for people who keep
// scene libraries and for debugging exports.
//
//   ktm20-scene decode <file.scn> [<out.json>]   scene file -> readable JSON (stdout without out)
//   ktm20-scene encode <in.json> <out.scn>       readable JSON -> scene file
//   ktm20-scene text <file.scn>                  the file's unscrambled text, as stored
//
// The readable form:
//   { "num": 3, "name": "...", "strip_names": [40 texts], "words": [2606 numbers] }
// Word 2606 of a stored scene is the checksum of the others; it is left out of the readable form
// and computed again on encoding.

#include <cjson/cJSON.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/lang.h"
#include "model/scene_file.h"

namespace {

constexpr size_t JSON_MAX_BYTES = 8u << 20;
constexpr size_t READABLE_WORDS = PARAM_COUNT - 1;

int usage() {
    fputs("usage: ktm20-scene decode <file.scn> [<out.json>]\n"
          "       ktm20-scene encode <in.json> <out.scn>\n"
          "       ktm20-scene text <file.scn>\n",
          stderr);
    return 2;
}

// Reads at most max + 1 bytes, so that a caller can tell a file that is too large.
bool read_file(const char *path, size_t max, std::vector<uint8_t> *out) {
    FILE *f = fopen(path, "rb");
    if (!f) {
        fprintf(stderr, "ktm20-scene: %s: %s\n", path, strerror(errno));
        return false;
    }
    out->clear();
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && out->size() <= max)
        out->insert(out->end(), buf, buf + n);
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) {
        fprintf(stderr, "ktm20-scene: %s: read error\n", path);
        return false;
    }
    if (out->size() > max) {
        fprintf(stderr, "ktm20-scene: %s: larger than %zu bytes\n", path, max);
        return false;
    }
    return true;
}

bool write_file(const char *path, const void *bytes, size_t n) {
    FILE *f = path ? fopen(path, "wb") : stdout;
    if (!f) {
        fprintf(stderr, "ktm20-scene: %s: %s\n", path, strerror(errno));
        return false;
    }
    bool ok = fwrite(bytes, 1, n, f) == n;
    ok = (path ? fclose(f) : fflush(f)) == 0 && ok;
    if (!ok) fprintf(stderr, "ktm20-scene: %s: write error\n", path ? path : "stdout");
    return ok;
}

std::string json_string(const char *text) {
    cJSON *s = cJSON_CreateString(text);
    char *printed = cJSON_PrintUnformatted(s);
    std::string out = printed ? printed : "\"\"";
    cJSON_free(printed);
    cJSON_Delete(s);
    return out;
}

std::string readable_json(const scene_content &scene) {
    std::string out = "{\n  \"num\": " + std::to_string(scene.num) + ",\n";
    out += "  \"name\": " + json_string(scene.name) + ",\n  \"strip_names\": [\n";
    for (size_t k = 0; k < SCENE_STRIP_NAME_COUNT; ++k)
        out += "    " + json_string(scene.strip_names[k]) + (k + 1 < SCENE_STRIP_NAME_COUNT ? ",\n" : "\n");
    out += "  ],\n  \"words\": [";
    for (size_t i = 0; i < READABLE_WORDS; ++i) {
        out += i % 16 == 0 ? "\n    " : " ";
        out += std::to_string(scene.image[i]);
        if (i + 1 < READABLE_WORDS) out += ",";
    }
    out += "\n  ]\n}\n";
    return out;
}

bool fail(const char *what) {
    fprintf(stderr, "ktm20-scene: %s\n", what);
    return false;
}

bool take_name(const cJSON *item, const char *what, char *dst) {
    if (!cJSON_IsString(item) || !item->valuestring)
        return fail((std::string(what) + " must be a text").c_str());
    if (strlen(item->valuestring) > SCENE_NAME_SIZE - 1)
        return fail((std::string(what) + " is longer than 31 bytes").c_str());
    strcpy(dst, item->valuestring);
    return true;
}

bool parse_readable(const std::vector<uint8_t> &bytes, scene_content *scene) {
    memset(scene, 0, sizeof *scene);
    const char *text = reinterpret_cast<const char *>(bytes.data());
    const char *end = nullptr;
    cJSON *root = cJSON_ParseWithLengthOpts(text, bytes.size(), &end, false);
    if (!root) return fail("the input is not JSON");
    std::unique_ptr<cJSON, void (*)(cJSON *)> guard(root, cJSON_Delete);
    // One JSON value and nothing after it but white space: a second value or stray bytes mean the
    // file is not what the user thinks it is.
    for (size_t at = end ? static_cast<size_t>(end - text) : bytes.size(); at < bytes.size(); ++at) {
        char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        const std::string what = "the input has more than one JSON value: unexpected data at byte " +
                                 std::to_string(at) + " after the JSON object";
        return fail(what.c_str());
    }
    if (!cJSON_IsObject(root)) return fail("the input must be a JSON object");

    const cJSON *num = cJSON_GetObjectItemCaseSensitive(root, "num");
    if (num) {
        if (!cJSON_IsNumber(num) || num->valuedouble < 0 || num->valuedouble > 255)
            return fail("\"num\" must be a number from 0 to 255");
        scene->num = num->valueint;
    }
    const cJSON *name = cJSON_GetObjectItemCaseSensitive(root, "name");
    if (name && !take_name(name, "\"name\"", scene->name)) return false;

    const cJSON *strips = cJSON_GetObjectItemCaseSensitive(root, "strip_names");
    if (strips) {
        if (!cJSON_IsArray(strips) || cJSON_GetArraySize(strips) > static_cast<int>(SCENE_STRIP_NAME_COUNT))
            return fail("\"strip_names\" must be a list of at most 40 texts");
        size_t k = 0;
        for (const cJSON *s = strips->child; s; s = s->next, ++k) {
            const std::string what = "strip name " + std::to_string(k);
            if (!take_name(s, what.c_str(), scene->strip_names[k])) return false;
        }
    }

    const cJSON *words = cJSON_GetObjectItemCaseSensitive(root, "words");
    const int count = cJSON_GetArraySize(words);
    if (!cJSON_IsArray(words) ||
        (count != static_cast<int>(READABLE_WORDS) && count != static_cast<int>(PARAM_COUNT)))
        return fail("\"words\" must be a list of 2606 numbers");
    size_t i = 0;
    for (const cJSON *w = words->child; w && i < READABLE_WORDS; w = w->next, ++i) {
        if (!cJSON_IsNumber(w) || w->valuedouble < 0 || w->valuedouble > 65535 ||
            w->valuedouble != static_cast<double>(w->valueint)) {
            const std::string what = "word " + std::to_string(i) + " must be a whole number from 0 to 65535";
            return fail(what.c_str());
        }
        scene->image[i] = static_cast<uint16_t>(w->valueint);
    }
    scene->image[PARAM_COUNT - 1] = scene_image_checksum(scene->image);
    return true;
}

bool decode_file(const char *path, scene_content *scene) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, SCENE_FILE_MAX_BYTES, &bytes)) return false;
    const scene_import_status status = scene_file_decode(bytes.data(), bytes.size(), scene);
    if (status != SCENE_IMPORT_OK) {
        const char *why = status == SCENE_IMPORT_NOT_JSON       ? "not a scene file"
                          : status == SCENE_IMPORT_WRONG_DEVICE ? "made for another kind of mixer"
                                                                : "incomplete or damaged scene file";
        fprintf(stderr, "ktm20-scene: %s: %s (%s)\n", path, why, lang_lookup(scene_import_message(status)));
        return false;
    }
    return true;
}

int cmd_decode(const char *in, const char *out) {
    auto scene = std::make_unique<scene_content>();
    if (!decode_file(in, scene.get())) return 1;
    const std::string json = readable_json(*scene);
    return write_file(out, json.data(), json.size()) ? 0 : 1;
}

int cmd_encode(const char *in, const char *out) {
    std::vector<uint8_t> bytes;
    if (!read_file(in, JSON_MAX_BYTES, &bytes)) return 1;
    auto scene = std::make_unique<scene_content>();
    if (!parse_readable(bytes, scene.get())) return 1;
    const std::vector<uint8_t> file = scene_file_encode(*scene);
    return write_file(out, file.data(), file.size()) ? 0 : 1;
}

int cmd_text(const char *in) {
    std::vector<uint8_t> bytes;
    if (!read_file(in, SCENE_FILE_MAX_BYTES, &bytes)) return 1;
    scene_scramble(bytes.data(), bytes.size());
    bytes.push_back('\n');
    return write_file(nullptr, bytes.data(), bytes.size()) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    lang_init(lang_table);
    lang_select("en");
    if (argc < 3) return usage();
    const std::string cmd = argv[1];
    if (cmd == "decode" && (argc == 3 || argc == 4))
        return cmd_decode(argv[2], argc == 4 ? argv[3] : nullptr);
    if (cmd == "encode" && argc == 4) return cmd_encode(argv[2], argv[3]);
    if (cmd == "text" && argc == 3) return cmd_text(argv[2]);
    return usage();
}
