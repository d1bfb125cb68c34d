// ktm20-scene: turns a scene file ("*.scn") into readable JSON and back, for people who keep
// scene libraries and for debugging exports.
//
//   ktm20-scene decode <file.scn> [<out.json>]   scene file -> readable JSON (stdout without out)
//   ktm20-scene encode <in.json> <out.scn>       readable JSON -> scene file
//   ktm20-scene text <file.scn>                  the file's unscrambled text, as stored
//   ktm20-scene show-print <file.ktshow>         a show file's summary: device, names, changes
//   ktm20-scene show-decode <file.ktshow> [<out.json>]  show file -> readable JSON
//   ktm20-scene show-encode <in.json> <out.ktshow>      readable JSON -> show file
//   ktm20-scene show-scene <file.ktshow> N <out.scn>    stored scene N (1-16) as a scene file
//
// The readable form:
//   { "num": 3, "name": "...", "strip_names": [40 texts], "words": [2606 numbers] }
// Word 2606 of a stored scene is the checksum of the others; it is left out of the readable form
// and computed again on encoding.
//
// The readable form of a show file:
//   { "format": "ktm20-show", "version": 1, "device_name": "...", "words": [2607 numbers],
//     "strip_names": [40 texts], "scenes": [16 x { "name": "...", "strip_names": [...],
//     "words": [2607 numbers] }] }
// All of a show's words are kept (word 2606 too), so that decode then encode gives the same file.

#include <cjson/cJSON.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/lang.h"
#include "model/scene_file.h"
#include "model/show_file.h"

namespace {

// Converts scene and show files to JSON and back, one command per run. A command reads its whole
// input into memory under a size limit, decodes or parses it into a scene_content or show_data,
// and writes only once that has succeeded, so bad input leaves an existing output file untouched.
// JSON is written by joining strings and read through cJSON. The function that finds a problem
// prints it to stderr and returns false, and its callers just pass the failure on. Exit codes are
// 0 for success, 1 for a failed conversion and 2 for wrong use.
constexpr size_t JSON_MAX_BYTES = 8u << 20;
// The last of the 2607 words, index PARAM_COUNT - 1 = 2606, is the checksum, which leaves 2606 to
// show.
constexpr size_t READABLE_WORDS = PARAM_COUNT - 1;

// Returns the exit code for wrong use, so that main() can end with "return usage()".
int usage() {
    fputs("usage: ktm20-scene decode <file.scn> [<out.json>]\n"
          "       ktm20-scene encode <in.json> <out.scn>\n"
          "       ktm20-scene text <file.scn>\n"
          "       ktm20-scene show-print <file.ktshow>\n"
          "       ktm20-scene show-decode <file.ktshow> [<out.json>]\n"
          "       ktm20-scene show-encode <in.json> <out.ktshow>\n"
          "       ktm20-scene show-scene <file.ktshow> <1-16> <out.scn>\n",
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
    // The size test ends the loop once more than max bytes are held, so a huge or endless input is
    // not read to its end. The vector can then be past max by up to one buffer, and the check
    // further down refuses it.
    while ((n = fread(buf, 1, sizeof buf, f)) > 0 && out->size() <= max)
        out->insert(out->end(), buf, buf + n);
    // fread returns 0 both at the end of the file and on an error; only ferror tells them apart,
    // and it must be asked before the file is closed.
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

// A null path means stdout, which is flushed but left open. The data goes out as bytes, so binary
// scene files and JSON share this function.
bool write_file(const char *path, const void *bytes, size_t n) {
    FILE *f = path ? fopen(path, "wb") : stdout;
    if (!f) {
        fprintf(stderr, "ktm20-scene: %s: %s\n", path, strerror(errno));
        return false;
    }
    bool ok = fwrite(bytes, 1, n, f) == n;
    // The close stands before "&& ok" so that it runs even when the write failed; the other way
    // round the file would stay open. Its result counts because buffered data may reach the disk
    // only now, and a full disk can show up here first.
    ok = (path ? fclose(f) : fflush(f)) == 0 && ok;
    if (!ok) fprintf(stderr, "ktm20-scene: %s: write error\n", path ? path : "stdout");
    return ok;
}

// Leaves quoting and escaping to cJSON: a"b comes out as "a\"b", with the outer quotes included.
// If cJSON runs out of memory the result is an empty JSON text, so the surrounding document stays
// well formed.
std::string json_string(const char *text) {
    cJSON *s = cJSON_CreateString(text);
    char *printed = cJSON_PrintUnformatted(s);
    std::string out = printed ? printed : "\"\"";
    cJSON_free(printed);
    cJSON_Delete(s);
    return out;
}

// Builds the text by hand to control the line breaks, which cJSON's own printer would not give.
// The names must end with a zero byte.
std::string readable_json(const scene_content &scene) {
    std::string out = "{\n  \"num\": " + std::to_string(scene.num) + ",\n";
    out += "  \"name\": " + json_string(scene.name) + ",\n  \"strip_names\": [\n";
    for (size_t k = 0; k < SCENE_STRIP_NAME_COUNT; ++k)
        out += "    " + json_string(scene.strip_names[k]) + (k + 1 < SCENE_STRIP_NAME_COUNT ? ",\n" : "\n");
    out += "  ],\n  \"words\": [";
    for (size_t i = 0; i < READABLE_WORDS; ++i) {
        // Starts a new line before every sixteenth word, the first one included. 2606 words make
        // 162 full lines and a last one of 14.
        out += i % 16 == 0 ? "\n    " : " ";
        out += std::to_string(scene.image[i]);
        if (i + 1 < READABLE_WORDS) out += ",";
    }
    out += "\n  ]\n}\n";
    return out;
}

// Returns false in every case, so that a check can report and leave in one statement.
bool fail(const char *what) {
    fprintf(stderr, "ktm20-scene: %s\n", what);
    return false;
}

// dst must have room for SCENE_NAME_SIZE bytes. The limit counts bytes, not letters: in UTF-8 an
// accented letter takes two or more. A null item is not a string to cJSON, so it gets the same
// message as a wrong type.
bool take_name(const cJSON *item, const char *what, char *dst) {
    if (!cJSON_IsString(item) || !item->valuestring)
        return fail((std::string(what) + " must be a text").c_str());
    if (strlen(item->valuestring) > SCENE_NAME_SIZE - 1)
        return fail((std::string(what) + " is longer than 31 bytes").c_str());
    // The length check above guarantees that the text and its closing zero fit.
    strcpy(dst, item->valuestring);
    return true;
}

using json_ptr = std::unique_ptr<cJSON, void (*)(cJSON *)>;

// One JSON object and nothing after it but white space: a second value or stray bytes mean the
// file is not what the user thinks it is. Null (with a message) otherwise.
json_ptr parse_one_object(const std::vector<uint8_t> &bytes) {
    json_ptr none(nullptr, cJSON_Delete);
    const char *text = reinterpret_cast<const char *>(bytes.data());
    const char *end = nullptr;
    // The vector has no closing zero, so the length is passed along. The last argument tells cJSON
    // not to insist on one, and end receives the place where the value stopped. Empty input gives
    // null here and is reported as not JSON.
    cJSON *root = cJSON_ParseWithLengthOpts(text, bytes.size(), &end, false);
    if (!root) {
        fail("the input is not JSON");
        return none;
    }
    // Takes ownership at once, so that the early returns below free the tree.
    json_ptr guard(root, cJSON_Delete);
    // Goes on from where the parser stopped. With the input "{} {}" the value ends at 2, the space
    // there is skipped, and the brace at byte 3 is refused. Positions in the message count from 0.
    for (size_t at = end ? static_cast<size_t>(end - text) : bytes.size(); at < bytes.size(); ++at) {
        char c = text[at];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
        const std::string what = "the input has more than one JSON value: unexpected data at byte " +
                                 std::to_string(at) + " after the JSON object";
        fail(what.c_str());
        return none;
    }
    // A lone number, text or list is valid JSON and gets this far, but the callers look up members
    // by name.
    if (!cJSON_IsObject(root)) {
        fail("the input must be a JSON object");
        return none;
    }
    return guard;
}

// Comparing the two forms of the number refuses fractions: 3.5 has a valueint of 3, which differs.
// The range is tested as well, so the narrowing to 16 bits loses nothing. *dst is written only on
// success.
bool take_word(const cJSON *w, const std::string &what, uint16_t *dst) {
    if (!cJSON_IsNumber(w) || w->valuedouble < 0 || w->valuedouble > 65535 ||
        w->valuedouble != static_cast<double>(w->valueint))
        return fail((what + " must be a whole number from 0 to 65535").c_str());
    *dst = static_cast<uint16_t>(w->valueint);
    return true;
}

// Lenient about everything but the words: a missing "num", "name" or "strip_names" keeps the zero
// or empty text from the memset. When it returns false, the scene may be partly filled and must
// not be used.
bool parse_readable(const std::vector<uint8_t> &bytes, scene_content *scene) {
    memset(scene, 0, sizeof *scene);
    json_ptr guard = parse_one_object(bytes);
    if (!guard) return false;
    const cJSON *root = guard.get();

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
        // Fewer than 40 names are accepted and the rest stay empty. More are refused, which also
        // keeps the index k inside the array below.
        if (!cJSON_IsArray(strips) || cJSON_GetArraySize(strips) > static_cast<int>(SCENE_STRIP_NAME_COUNT))
            return fail("\"strip_names\" must be a list of at most 40 texts");
        size_t k = 0;
        // Follows the child and next links because cJSON lists are linked lists, and fetching
        // items by index would walk from the start each time.
        for (const cJSON *s = strips->child; s; s = s->next, ++k) {
            const std::string what = "strip name " + std::to_string(k);
            if (!take_name(s, what.c_str(), scene->strip_names[k])) return false;
        }
    }

    const cJSON *words = cJSON_GetObjectItemCaseSensitive(root, "words");
    // When "words" is missing this is null, which cJSON counts as size 0; the test below then
    // refuses it.
    const int count = cJSON_GetArraySize(words);
    if (!cJSON_IsArray(words) ||
        (count != static_cast<int>(READABLE_WORDS) && count != static_cast<int>(PARAM_COUNT)))
        return fail("\"words\" must be a list of 2606 numbers");
    // A list of 2607 numbers is accepted too, but the loop stops before the last one, so a
    // checksum given by the user is not even looked at.
    size_t i = 0;
    for (const cJSON *w = words->child; w && i < READABLE_WORDS; w = w->next, ++i)
        if (!take_word(w, "word " + std::to_string(i), &scene->image[i])) return false;
    // Has to come after the loop, since it is computed from the words just stored.
    scene->image[PARAM_COUNT - 1] = scene_image_checksum(scene->image);
    return true;
}

// Gives two explanations on failure: a short reason in plain words and, in brackets, the text that
// lang_lookup returns for the same status. main() must therefore have set up the language first.
bool decode_file(const char *path, scene_content *scene) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, SCENE_FILE_MAX_BYTES, &bytes)) return false;
    const scene_import_status status = scene_file_decode(bytes.data(), bytes.size(), scene);
    if (status != SCENE_IMPORT_OK) {
        // Statuses other than the two tested here are reported as a damaged file.
        const char *why = status == SCENE_IMPORT_NOT_JSON       ? "not a scene file"
                          : status == SCENE_IMPORT_WRONG_DEVICE ? "made for another kind of mixer"
                                                                : "incomplete or damaged scene file";
        fprintf(stderr, "ktm20-scene: %s: %s (%s)\n", path, why, lang_lookup(scene_import_message(status)));
        return false;
    }
    return true;
}

// A null out sends the JSON to stdout, so the result can be piped.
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
    // Stops here on bad JSON, before the output file is opened and emptied.
    if (!parse_readable(bytes, scene.get())) return 1;
    const std::vector<uint8_t> file = scene_file_encode(*scene);
    return write_file(out, file.data(), file.size()) ? 0 : 1;
}

int cmd_text(const char *in) {
    std::vector<uint8_t> bytes;
    if (!read_file(in, SCENE_FILE_MAX_BYTES, &bytes)) return 1;
    // Works in place, and the same operation that scrambles also unscrambles. Nothing checks the
    // content, so this command still shows something for a file that decode refuses.
    scene_scramble(bytes.data(), bytes.size());
    // The line break is added for the terminal and is not part of the file.
    bytes.push_back('\n');
    return write_file(nullptr, bytes.data(), bytes.size()) ? 0 : 1;
}

// ---- show files ----

constexpr size_t SHOW_JSON_MAX_BYTES = 64u << 20;

// Unlike readable_json(), this writes all PARAM_COUNT words, the last one included. The indent
// lets the live state and the more deeply nested scenes share the code. 2607 words give 162 full
// lines and one of 15.
void append_words(std::string *out, const uint16_t *words, const char *indent) {
    for (size_t i = 0; i < PARAM_COUNT; ++i) {
        if (i % 16 == 0)
            *out += std::string("\n") + indent;
        else
            *out += " ";
        *out += std::to_string(words[i]);
        if (i + 1 < PARAM_COUNT) *out += ",";
    }
}

// The parameter type fixes the row length, so only arrays with fields of SHOW_NAME_FIELD bytes can
// be passed. SHOW_STRIP_NAME_COUNT rows are read, including empty names, because parse_show_json()
// insists on the full number.
void append_names(std::string *out, const char (*names)[SHOW_NAME_FIELD], const char *indent) {
    for (int k = 0; k < SHOW_STRIP_NAME_COUNT; ++k)
        *out +=
            std::string("\n") + indent + json_string(names[k]) + (k + 1 < SHOW_STRIP_NAME_COUNT ? "," : "");
}

// Writes the live state first and then the scenes in stored order. A scene's number is not
// written: its place in the list is the number.
std::string show_json(const show_data &show) {
    std::string out =
        "{\n  \"format\": \"ktm20-show\",\n  \"version\": " + std::to_string(SHOW_FILE_VERSION) +
        ",\n  \"device_name\": " + json_string(show.device_name) + ",\n  \"words\": [";
    append_words(&out, show.words, "    ");
    out += "\n  ],\n  \"strip_names\": [";
    append_names(&out, show.strip_names, "    ");
    out += "\n  ],\n  \"scenes\": [";
    for (int n = 0; n < SHOW_SCENE_COUNT; ++n) {
        const show_scene &scene = show.scenes[n];
        out += "\n    {\n      \"name\": " + json_string(scene.name) + ",\n      \"strip_names\": [";
        append_names(&out, scene.strip_names, "        ");
        out += "\n      ],\n      \"words\": [";
        append_words(&out, scene.words, "        ");
        // The comma is left out after the last scene, as JSON does not allow a trailing one.
        out += std::string("\n      ]\n    }") + (n + 1 < SHOW_SCENE_COUNT ? "," : "");
    }
    out += "\n  ]\n}\n";
    return out;
}

// size is the whole field and max the longest text allowed in it; they are separate because the
// device name has a limit of its own. Texts that are too long are refused with a message instead
// of being cut.
bool take_show_name(const cJSON *item, const std::string &what, char *field, size_t size, size_t max) {
    if (!cJSON_IsString(item) || !item->valuestring) return fail((what + " must be a text").c_str());
    if (strlen(item->valuestring) > max)
        return fail((what + " is longer than " + std::to_string(max) + " bytes").c_str());
    show_name_set(field, size, item->valuestring);
    return true;
}

// The where prefix tells the user which part is meant: empty for the live state, "scene 3: " for a
// scene. The count must match exactly, which keeps i within the array. The last word is taken as
// given and not computed again.
bool take_show_words(const cJSON *parent, const std::string &where, uint16_t *words) {
    const cJSON *list = cJSON_GetObjectItemCaseSensitive(parent, "words");
    if (!cJSON_IsArray(list) || cJSON_GetArraySize(list) != static_cast<int>(PARAM_COUNT))
        return fail((where + "\"words\" must be a list of 2607 numbers").c_str());
    size_t i = 0;
    for (const cJSON *w = list->child; w; w = w->next, ++i)
        if (!take_word(w, where + "word " + std::to_string(i), &words[i])) return false;
    return true;
}

// Asks for exactly the full number of names, unlike parse_readable(), which accepts a shorter
// list.
bool take_show_strip_names(const cJSON *parent, const std::string &where, char (*names)[SHOW_NAME_FIELD]) {
    const cJSON *list = cJSON_GetObjectItemCaseSensitive(parent, "strip_names");
    if (!cJSON_IsArray(list) || cJSON_GetArraySize(list) != SHOW_STRIP_NAME_COUNT)
        return fail((where + "\"strip_names\" must be a list of 40 texts").c_str());
    int k = 0;
    for (const cJSON *item = list->child; item; item = item->next, ++k)
        if (!take_show_name(item, where + "strip name " + std::to_string(k), names[k], SHOW_NAME_FIELD,
                            SHOW_NAME_FIELD - 1))
            return false;
    return true;
}

// Every field must be there: a show is a whole mixer, and a missing part would silently become a
// default on the mixer.
bool parse_show_json(const std::vector<uint8_t> &bytes, show_data *show) {
    show_clear(show);
    json_ptr guard = parse_one_object(bytes);
    if (!guard) return false;
    const cJSON *root = guard.get();
    const cJSON *format = cJSON_GetObjectItemCaseSensitive(root, "format");
    // Refuses other JSON early, such as the readable form of a single scene, which has no "format"
    // member.
    if (!cJSON_IsString(format) || strcmp(format->valuestring, "ktm20-show") != 0)
        return fail("\"format\" must be \"ktm20-show\"");
    const cJSON *version = cJSON_GetObjectItemCaseSensitive(root, "version");
    if (!cJSON_IsNumber(version) || version->valuedouble != SHOW_FILE_VERSION)
        return fail(("\"version\" must be " + std::to_string(SHOW_FILE_VERSION)).c_str());
    if (!take_show_name(cJSON_GetObjectItemCaseSensitive(root, "device_name"), "\"device_name\"",
                        show->device_name, SHOW_DEVNAME_FIELD, SHOW_DEVNAME_MAX))
        return false;
    // The || stops at the first failure, so the user gets one message and not a series.
    if (!take_show_words(root, "", show->words) || !take_show_strip_names(root, "", show->strip_names))
        return false;
    const cJSON *scenes = cJSON_GetObjectItemCaseSensitive(root, "scenes");
    if (!cJSON_IsArray(scenes) || cJSON_GetArraySize(scenes) != SHOW_SCENE_COUNT)
        return fail("\"scenes\" must be a list of 16 scenes");
    int n = 0;
    for (const cJSON *item = scenes->child; item; item = item->next, ++n) {
        // Scenes count from 1 here, as on the command line, while the words and strip names inside
        // them count from 0. "scene 1: word 0" is the very first word of the first scene.
        const std::string where = "scene " + std::to_string(n + 1) + ": ";
        if (!cJSON_IsObject(item)) return fail((where + "must be an object").c_str());
        show_scene &scene = show->scenes[n];
        if (!take_show_name(cJSON_GetObjectItemCaseSensitive(item, "name"), where + "\"name\"", scene.name,
                            SHOW_NAME_FIELD, SHOW_NAME_FIELD - 1) ||
            !take_show_strip_names(item, where, scene.strip_names) ||
            !take_show_words(item, where, scene.words))
            return false;
    }
    return true;
}

// The limit is the full size of a show file, so a longer file is turned away while reading and a
// shorter one is left to show_file_decode() to judge.
bool read_show(const char *path, show_data *show) {
    std::vector<uint8_t> bytes;
    if (!read_file(path, SHOW_FILE_SIZE, &bytes)) return false;
    const show_read_status status = show_file_decode(bytes.data(), bytes.size(), show);
    if (status != SHOW_READ_OK) {
        fprintf(stderr, "ktm20-scene: %s: %s\n", path, lang_lookup(show_read_message(status)));
        return false;
    }
    return true;
}

// Compares against param_defaults, so param_defaults_init() must have run first. The last word
// takes part as well, so the highest possible count is 2607.
int count_changed(const uint16_t *words) {
    int changed = 0;
    for (size_t i = 0; i < PARAM_COUNT; ++i)
        if (words[i] != param_defaults[i]) ++changed;
    return changed;
}

// Lists only the strips that have a name, with their index from 0: names on strips 0 and 3 give:
// strip names: 0 "Kick", 3 "Vox". The JSON quoting keeps a line break inside a name from splitting
// the line.
void print_names(std::string *out, const char (*names)[SHOW_NAME_FIELD], const char *indent) {
    std::string line;
    for (int k = 0; k < SHOW_STRIP_NAME_COUNT; ++k)
        if (names[k][0]) line += (line.empty() ? "" : ", ") + std::to_string(k) + " " + json_string(names[k]);
    *out += std::string(indent) + "strip names: " + (line.empty() ? "none" : line) + "\n";
}

// The show is kept on the heap because of its size: the live words and 16 scenes make 17 x 2607
// words of 2 bytes, about 88 KB before the names.
int cmd_show_print(const char *in) {
    auto show = std::make_unique<show_data>();
    if (!read_show(in, show.get())) return 1;
    // Fills the table that count_changed() compares with; without this call the counts below would
    // mean nothing.
    param_defaults_init();
    std::string out =
        "show file " + std::string(in) + ", version " + std::to_string(SHOW_FILE_VERSION) + "\n";
    // An empty device name is printed as "(kept)", without quotes, so it cannot be mistaken for a
    // name.
    out += "device name: " + (show->device_name[0] ? json_string(show->device_name) : "(kept)") + "\n";
    out += "live: scene " + std::to_string(show->words[PARAM_SCENE_CURRENT]) + ", " +
           std::to_string(count_changed(show->words)) + " words differ from the defaults\n";
    print_names(&out, show->strip_names, "  ");
    for (int n = 0; n < SHOW_SCENE_COUNT; ++n) {
        const show_scene &scene = show->scenes[n];
        out += "scene " + std::to_string(n + 1) + " " + json_string(scene.name) + ": " +
               std::to_string(count_changed(scene.words)) + " words differ from the defaults\n";
        print_names(&out, scene.strip_names, "  ");
    }
    // The report is collected first and written once, so a failed write to stdout shows up in the
    // exit code.
    return write_file(nullptr, out.data(), out.size()) ? 0 : 1;
}

int cmd_show_decode(const char *in, const char *out) {
    auto show = std::make_unique<show_data>();
    if (!read_show(in, show.get())) return 1;
    const std::string json = show_json(*show);
    return write_file(out, json.data(), json.size()) ? 0 : 1;
}

int cmd_show_encode(const char *in, const char *out) {
    std::vector<uint8_t> bytes;
    // The limit is higher than for a scene because a show holds 17 lists of words instead of one.
    if (!read_file(in, SHOW_JSON_MAX_BYTES, &bytes)) return 1;
    auto show = std::make_unique<show_data>();
    if (!parse_show_json(bytes, show.get())) return 1;
    const std::vector<uint8_t> file = show_file_encode(*show);
    return write_file(out, file.data(), file.size()) ? 0 : 1;
}

// Builds a scene file from one stored scene of a show. A bad number returns 2, like other wrong
// use, before any file is opened.
int cmd_show_scene(const char *in, const char *number, const char *out) {
    char *end = nullptr;
    const long n = strtol(number, &end, 10);
    // Trailing characters are refused: "3x" leaves end at the x. An empty text gives 0 and a
    // number too big for long gives the largest long, so both fail the range test.
    if (!end || *end || n < 1 || n > SHOW_SCENE_COUNT) {
        fail("the scene number must be 1 to 16");
        return 2;
    }
    auto show = std::make_unique<show_data>();
    if (!read_show(in, show.get())) return 1;
    auto scene = std::make_unique<scene_content>();
    // Clears the structure first, so that the unused bytes behind the names are zero.
    memset(scene.get(), 0, sizeof *scene);
    const show_scene &from = show->scenes[n - 1];
    scene->num = static_cast<int>(n);
    // The limit passed is one less than the field, which leaves room for the closing zero.
    scene_copy_name(scene->name, SCENE_NAME_SIZE - 1, from.name);
    for (int k = 0; k < SHOW_STRIP_NAME_COUNT; ++k)
        scene_copy_name(scene->strip_names[k], SCENE_NAME_SIZE - 1, from.strip_names[k]);
    memcpy(scene->image, from.words, sizeof scene->image);
    // The copy above brings along the show's own last word, which a show file keeps as it is. A
    // scene file needs the checksum there, so it is computed again, after the copy.
    scene->image[PARAM_COUNT - 1] = scene_image_checksum(scene->image);
    const std::vector<uint8_t> file = scene_file_encode(*scene);
    return write_file(out, file.data(), file.size()) ? 0 : 1;
}

} // namespace

int main(int argc, char **argv) {
    // Comes first because the error messages of the commands are looked up in this table.
    lang_init(lang_table);
    lang_select("en");
    // The shortest commands take one file, so fewer than three arguments cannot be right; this
    // also ensures that argv[1] exists.
    if (argc < 3) return usage();
    const std::string cmd = argv[1];
    // The exact number of arguments is part of each match, so a missing or extra one falls through
    // to the usage text instead of being ignored.
    if (cmd == "decode" && (argc == 3 || argc == 4))
        return cmd_decode(argv[2], argc == 4 ? argv[3] : nullptr);
    if (cmd == "encode" && argc == 4) return cmd_encode(argv[2], argv[3]);
    if (cmd == "text" && argc == 3) return cmd_text(argv[2]);
    if (cmd == "show-print" && argc == 3) return cmd_show_print(argv[2]);
    if (cmd == "show-decode" && (argc == 3 || argc == 4))
        return cmd_show_decode(argv[2], argc == 4 ? argv[3] : nullptr);
    if (cmd == "show-encode" && argc == 4) return cmd_show_encode(argv[2], argv[3]);
    if (cmd == "show-scene" && argc == 5) return cmd_show_scene(argv[2], argv[3], argv[4]);
    return usage();
}
