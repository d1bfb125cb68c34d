/*
 * Checks the export and import of a scene file: a scene_content becomes compact JSON text, which
 * is XORed with a repeating table to give the file bytes, and import runs the same way back. Most
 * tests start from sample_scene, export it, change the parsed JSON tree through edited, and import
 * the result with parse. Two checksums guard the text: the root "magic" covers code and type, the
 * scene's "magic" covers the hex digits of "data". A test that targets something behind a checksum
 * must therefore recompute it, which header and set_data do. A refused import has to leave the
 * output all zero.
 */
#include "link/device.h"
#include "link/frame.h"
#include "model/scene_file.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<scene_content> sample_scene() {
    auto s = std::make_unique<scene_content>();
    memset(s.get(), 0, sizeof *s);
    s->num = 3;
    // 31 bytes: "Scene " + 5 three-byte characters + "abcd" + "!" ... kept exactly at the limit.
    strcpy(s->name, "Bühne 3 \xE4\xB8\xAD\xE6\x96\x87 \"quote\" \\ /");
    for (size_t k = 0; k < SCENE_STRIP_NAME_COUNT; ++k)
        snprintf(s->strip_names[k], SCENE_NAME_SIZE, "CH%02zu \xE9\xBC\x93", k + 1);
    strcpy(s->strip_names[7], "");
    // The longest name that fits: the 31 bytes survive a round trip uncut.
    strcpy(s->strip_names[8], "1234567890123456789012345678901"); // 31 bytes
    s->strip_names[9][0] = '\t';                                  // a control character survives
    s->strip_names[9][1] = '\0';
    // A fixed seed gives the same pseudo-random image on each run. The upper 16 bits are taken
    // because the low bits of such a generator repeat after short periods.
    uint32_t x = 12345;
    for (size_t i = 0; i < PARAM_COUNT; ++i) {
        x = x * 1103515245u + 12345u;
        s->image[i] = static_cast<uint16_t>(x >> 16);
    }
    // Export writes the checksum as the last word and import recomputes it, so the sample must
    // already hold it for a round trip to compare equal over the whole image.
    s->image[PARAM_COUNT - 1] = scene_image_checksum(s->image);
    return s;
}

std::string text_of(const std::vector<uint8_t> &bytes) {
    // Scrambling works in place and undoes itself, so a second pass over a copy gives the plain
    // text and leaves the caller's bytes alone.
    std::vector<uint8_t> copy = bytes;
    scene_scramble(copy.data(), copy.size());
    return std::string(copy.begin(), copy.end());
}

uint16_t crc_of(const std::string &s) {
    return frame_crc16(reinterpret_cast<const uint8_t *>(s.data()), s.size());
}

scene_import_status parse(const std::string &text, scene_content *out) {
    // The size is passed separately, so a NUL inside the text reaches the parser's entry point
    // together with the bytes after it.
    return scene_file_parse_text(text.c_str(), text.size(), out);
}

// A valid text, changed by a function on its parsed tree, printed again compactly.
std::string edited(const std::function<void(cJSON *root, cJSON *scene)> &edit) {
    // The checksums are not updated here, so an edit that changes covered text without also
    // setting "magic" yields a mismatch. Items the callback attaches belong to the tree and are
    // freed with the root; the printed buffer is separate and is copied before it is freed.
    auto s = sample_scene();
    std::string text = scene_file_text(*s);
    cJSON *root = cJSON_Parse(text.c_str());
    edit(root, cJSON_GetArrayItem(cJSON_GetObjectItem(root, "scenes"), 0));
    char *printed = cJSON_PrintUnformatted(root);
    std::string out = printed;
    cJSON_free(printed);
    cJSON_Delete(root);
    return out;
}

void set_member(cJSON *obj, const char *name, cJSON *item) {
    // Replacing keeps the member's position, while adding appends it. Adding without this check
    // would leave two members of the same name. Either way the object takes ownership of the item.
    if (cJSON_GetObjectItemCaseSensitive(obj, name))
        cJSON_ReplaceItemInObjectCaseSensitive(obj, name, item);
    else
        cJSON_AddItemToObject(obj, name, item);
}

// Sets "data" and a matching "magic" so that only the data's content is under test.
void set_data(cJSON *scene, const std::string &data) {
    set_member(scene, "data", cJSON_CreateString(data.c_str()));
    // The checksum runs over the digits as characters, not over the words they stand for, so upper
    // and lower case digits give different values.
    set_member(scene, "magic", cJSON_CreateNumber(crc_of(data)));
}

TEST(SceneFile, export_then_import_keeps_image_names_and_strip_names_byte_for_byte) {
    auto s = sample_scene();
    std::vector<uint8_t> file = scene_file_encode(*s);
    auto back = std::make_unique<scene_content>();
    ASSERT_EQ(scene_file_decode(file.data(), file.size(), back.get()), SCENE_IMPORT_OK);
    EXPECT_EQ(back->num, 3);
    EXPECT_STREQ(back->name, s->name);
    for (size_t k = 0; k < SCENE_STRIP_NAME_COUNT; ++k)
        EXPECT_STREQ(back->strip_names[k], s->strip_names[k]) << k;
    EXPECT_EQ(memcmp(back->image, s->image, sizeof s->image), 0);
}

TEST(SceneFile, text_is_compact_json_with_members_in_order) {
    auto s = sample_scene();
    const std::string text = scene_file_text(*s);
    // Code and type are joined without a separator, prefixes included, to form the text that the
    // header checksum covers.
    const std::string code_type = "0xE0020x22";
    const std::string head =
        "{\"code\":\"0xE002\",\"type\":\"0x22\",\"magic\":" + std::to_string(crc_of(code_type)) +
        ",\"scenes\":[{\"num\":3,\"name\":\"";
    EXPECT_EQ(text.compare(0, head.size(), head), 0) << text.substr(0, 120);
    const size_t text_pos = text.find("\",\"text\":[\"CH01");
    const size_t data_pos = text.find("],\"data\":\"");
    // The search starts at the data because the same characters also occur in the header, right
    // after the type.
    const size_t magic_pos = text.find("\",\"magic\":", data_pos);
    ASSERT_NE(text_pos, std::string::npos);
    ASSERT_NE(data_pos, std::string::npos);
    ASSERT_NE(magic_pos, std::string::npos);
    EXPECT_LT(text_pos, data_pos);
    // The tab in the tenth strip name must therefore appear as a JSON escape, not as a raw byte.
    EXPECT_EQ(text.find_first_of("\n\r\t"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 3), "}]}");
}

TEST(SceneFile, data_is_20856_upper_case_digits_of_index_and_value_with_its_own_checksum) {
    auto s = sample_scene();
    s->image[0] = 0;
    s->image[1] = 0xBEEF;
    s->image[PARAM_COUNT - 1] = 0x1234; // replaced by the checksum in the file
    // cJSON copies the strings it parses, so the temporary text may end with this statement while
    // the tree stays usable.
    cJSON *root = cJSON_Parse(scene_file_text(*s).c_str());
    cJSON *scene = cJSON_GetArrayItem(cJSON_GetObjectItem(root, "scenes"), 0);
    const std::string data = cJSON_GetObjectItem(scene, "data")->valuestring;
    // 2607 groups of 8 digits, four for the index and four for the value, make 20856. The last
    // group starts at 2606 * 8 = 20848.
    ASSERT_EQ(data.size(), 20856u);
    EXPECT_EQ(data.substr(0, 16), "000000000001BEEF");
    char last[9];
    snprintf(last, sizeof last, "%04X%04X", 2606u, static_cast<unsigned>(scene_image_checksum(s->image)));
    EXPECT_EQ(data.substr(20848), last);
    EXPECT_EQ(cJSON_GetObjectItem(scene, "magic")->valueint, crc_of(data));
    EXPECT_EQ(cJSON_GetArraySize(cJSON_GetObjectItem(scene, "text")), 40);
    cJSON_Delete(root);
}

TEST(SceneFile, image_checksum_is_the_crc_of_words_0_to_2605_low_byte_first) {
    std::vector<uint16_t> image(PARAM_COUNT);
    for (size_t i = 0; i < PARAM_COUNT; ++i)
        image[i] = static_cast<uint16_t>(i * 7919u);
    std::vector<uint8_t> bytes;
    // Built by hand as the reference: 2606 words give 5212 bytes. The last word is left out
    // because it is where the checksum itself is stored.
    for (size_t i = 0; i < 2606; ++i) {
        bytes.push_back(static_cast<uint8_t>(image[i]));
        bytes.push_back(static_cast<uint8_t>(image[i] >> 8));
    }
    EXPECT_EQ(scene_image_checksum(image.data()), frame_crc16(bytes.data(), bytes.size()));
    image[2606] ^= 0xFFFF;
    EXPECT_EQ(scene_image_checksum(image.data()), frame_crc16(bytes.data(), bytes.size()))
        << "word 2606 is not covered";
}

TEST(SceneFile, scrambling_xors_with_the_table_and_is_its_own_inverse) {
    // 300 bytes run past the 128-entry table twice, so its repetition is tested as well: bytes 0,
    // 128 and 256 all use entry 0.
    std::vector<uint8_t> bytes(300);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i);
    std::vector<uint8_t> copy = bytes;
    scene_scramble(copy.data(), copy.size());
    for (size_t i = 0; i < bytes.size(); ++i)
        ASSERT_EQ(copy[i], bytes[i] ^ SCENE_SCRAMBLE_TABLE[i % 128]) << i;
    scene_scramble(copy.data(), copy.size());
    EXPECT_EQ(copy, bytes);
}

TEST(SceneFile, a_file_is_the_scrambled_text) {
    auto s = sample_scene();
    std::vector<uint8_t> file = scene_file_encode(*s);
    EXPECT_EQ(file[0], '{' ^ SCENE_SCRAMBLE_TABLE[0]);
    EXPECT_EQ(text_of(file), scene_file_text(*s));
}

// A file written by an earlier build and checked in with the fuzz seeds: it must still read, so a
// changed scramble table (which would make every user's exported scenes unreadable) fails here.
std::vector<uint8_t> seed_file(const char *name) {
    const char *root = std::getenv("KTM20_SOURCE_DIR");
    // An unset variable and an unreadable file both give an empty vector. The caller's size checks
    // turn that into a failure.
    if (!root) return {};
    std::ifstream in(std::string(root) + "/fuzz/seeds/scene_import/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(SceneFile, a_checked_in_file_of_an_earlier_build_reads_with_its_known_contents) {
    ASSERT_NE(std::getenv("KTM20_SOURCE_DIR"), nullptr) << "run through ctest";
    const std::vector<uint8_t> file = seed_file("valid_file.scn");
    const std::vector<uint8_t> text = seed_file("valid_text.json");
    // Must be asserted before the first four bytes are taken below, since begin() + 4 is not valid
    // on an empty vector.
    ASSERT_EQ(file.size(), 21251u);
    ASSERT_EQ(text.size(), file.size());
    // The first bytes of the file, as the fixed table scrambles '{"code":"0xE002"'.
    EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 4),
              (std::vector<uint8_t>{0x0C, 0xE2, 0xA7, 0xAD}));
    std::vector<uint8_t> plain = file;
    scene_scramble(plain.data(), plain.size());
    // Compared with stored text and not with a fresh export, so a change made to both scrambling
    // and unscrambling cannot cancel itself out.
    EXPECT_EQ(plain, text);

    auto got = std::make_unique<scene_content>();
    ASSERT_EQ(scene_file_decode(file.data(), file.size(), got.get()), SCENE_IMPORT_OK);
    EXPECT_EQ(got->num, 3);
    EXPECT_STREQ(got->name, "Live \xE4\xB8\xAD\xE6\x96\x87 \"q\"");
    for (size_t k = 0; k < SCENE_STRIP_NAME_COUNT; ++k)
        EXPECT_EQ(std::string(got->strip_names[k]), "CH" + std::to_string(k)) << k;
    // Values wrap at 16 bits: word 1772 holds 65564 - 65536 = 28. The last word is skipped because
    // it holds the checksum.
    for (size_t i = 0; i + 1 < PARAM_COUNT; ++i)
        ASSERT_EQ(got->image[i], static_cast<uint16_t>(i * 37)) << i;
    // A literal checksum: comparing with scene_image_checksum would not notice if that function
    // itself changed.
    EXPECT_EQ(got->image[2606], 10967);
}

TEST(SceneFile, import_stores_word_2606_as_the_checksum_of_the_others) {
    auto s = sample_scene();
    auto back = std::make_unique<scene_content>();
    ASSERT_EQ(parse(scene_file_text(*s), back.get()), SCENE_IMPORT_OK);
    EXPECT_EQ(back->image[PARAM_COUNT - 1], scene_image_checksum(back->image));
}

// One text that import must refuse. The text is a function, so it is built when its test runs and
// not while the table is initialized.
struct Refusal {
    const char *what;
    std::function<std::string()> text;
    scene_import_status expected;
};

// Both the root and the scene have a member called "magic", so the flag decides which of the two
// objects loses it.
std::string without(const char *name, bool in_scene) {
    return edited(
        [&](cJSON *root, cJSON *scene) { cJSON_DeleteItemFromObject(in_scene ? scene : root, name); });
}

std::string header(const char *code, const char *type, bool fix_magic) {
    return edited([&](cJSON *root, cJSON *) {
        set_member(root, "code", cJSON_CreateString(code));
        set_member(root, "type", cJSON_CreateString(type));
        // With a matching checksum the import gets past that test, so the answer depends on the
        // code and type alone.
        if (fix_magic) set_member(root, "magic", cJSON_CreateNumber(crc_of(std::string(code) + type)));
    });
}

// Each word's value equals its index, so a misplaced group is easy to see: word 10 is written
// "000A000A" at digits 80 to 87.
std::string good_data() {
    std::string data;
    char group[9];
    for (unsigned i = 0; i < PARAM_COUNT; ++i) {
        snprintf(group, sizeof group, "%04X%04X", i, i);
        data += group;
    }
    return data;
}

// The expected status tells the kinds of damage apart: text that does not parse is NOT_JSON, a
// code or type that is not this device's is WRONG_DEVICE, and a missing member, wrong type or bad
// checksum elsewhere is FAILED. The 5000 nested brackets are well formed and exceed cJSON's
// default limit of 1000 levels, so they count as not JSON too.
const Refusal REFUSALS[] = {
    {"empty text", [] { return std::string(); }, SCENE_IMPORT_NOT_JSON},
    {"plain words", [] { return std::string("hello scene"); }, SCENE_IMPORT_NOT_JSON},
    {"cut in the middle", [] { return scene_file_text(*sample_scene()).substr(0, 5000); },
     SCENE_IMPORT_NOT_JSON},
    {"nesting beyond the parser's limit", [] { return std::string(5000, '[') + std::string(5000, ']'); },
     SCENE_IMPORT_NOT_JSON},
    {"a bare number", [] { return std::string("42"); }, SCENE_IMPORT_FAILED},
    {"an empty object", [] { return std::string("{}"); }, SCENE_IMPORT_FAILED},
    {"no code", [] { return without("code", false); }, SCENE_IMPORT_FAILED},
    {"no type", [] { return without("type", false); }, SCENE_IMPORT_FAILED},
    {"no magic", [] { return without("magic", false); }, SCENE_IMPORT_FAILED},
    {"no scenes", [] { return without("scenes", false); }, SCENE_IMPORT_FAILED},
    {"type of another model", [] { return header("0xE002", "0x23", true); }, SCENE_IMPORT_WRONG_DEVICE},
    {"code of another device", [] { return header("0xE003", "0x22", true); }, SCENE_IMPORT_WRONG_DEVICE},
    {"empty code", [] { return header("", "0x22", true); }, SCENE_IMPORT_WRONG_DEVICE},
    {"code that is not hex", [] { return header("zz", "0x22", true); }, SCENE_IMPORT_WRONG_DEVICE},
    {"code as a number",
     [] {
         // The number has the right value but the wrong JSON type, and this is answered as a
         // foreign device, not as a failed import.
         return edited([](cJSON *root, cJSON *) { set_member(root, "code", cJSON_CreateNumber(0xE002)); });
     },
     SCENE_IMPORT_WRONG_DEVICE},
    {"header checksum off by one",
     [] {
         return edited([](cJSON *root, cJSON *) {
             set_member(root, "magic", cJSON_CreateNumber(crc_of("0xE0020x22") + 1));
         });
     },
     SCENE_IMPORT_FAILED},
    {"header checksum as a string",
     [] {
         return edited([](cJSON *root, cJSON *) {
             set_member(root, "magic", cJSON_CreateString(std::to_string(crc_of("0xE0020x22")).c_str()));
         });
     },
     SCENE_IMPORT_FAILED},
    {"code and type longer than 15 characters", [] { return header("0x0000000000E002", "0x22", true); },
     SCENE_IMPORT_FAILED},
    {"scenes not an array",
     [] { return edited([](cJSON *root, cJSON *) { set_member(root, "scenes", cJSON_CreateObject()); }); },
     SCENE_IMPORT_FAILED},
    {"scenes empty",
     [] { return edited([](cJSON *root, cJSON *) { set_member(root, "scenes", cJSON_CreateArray()); }); },
     SCENE_IMPORT_FAILED},
    {"scene without name", [] { return without("name", true); }, SCENE_IMPORT_FAILED},
    {"scene without text", [] { return without("text", true); }, SCENE_IMPORT_FAILED},
    {"scene without data", [] { return without("data", true); }, SCENE_IMPORT_FAILED},
    {"scene without magic", [] { return without("magic", true); }, SCENE_IMPORT_FAILED},
    {"data checksum wrong",
     [] { return edited([](cJSON *, cJSON *scene) { set_member(scene, "magic", cJSON_CreateNumber(1)); }); },
     SCENE_IMPORT_FAILED},
    {"one digit missing, checksum of the full data",
     [] {
         // The old checksum stays, so it no longer fits the 20855 remaining digits. With a
         // matching checksum the same shortened data is accepted, as a later test shows.
         return edited([](cJSON *, cJSON *scene) {
             std::string data = cJSON_GetObjectItem(scene, "data")->valuestring;
             set_member(scene, "data", cJSON_CreateString(data.substr(0, data.size() - 1).c_str()));
         });
     },
     SCENE_IMPORT_FAILED},
    {"data not a string",
     [] { return edited([](cJSON *, cJSON *scene) { set_member(scene, "data", cJSON_CreateNumber(0)); }); },
     SCENE_IMPORT_FAILED},
    {"data with a group that is not hex",
     [] {
         return edited([](cJSON *, cJSON *scene) {
             std::string data = good_data();
             // Overwrites the group of word 10 with a valid index and the value "+0x1". General
             // number parsers such as strtoul take a sign and prefix, so this requires each of the
             // four characters to be a hex digit. The checksum is made to match, leaving the group
             // as the only fault.
             data.replace(80, 8, "0010+0x1");
             set_data(scene, data);
         });
     },
     SCENE_IMPORT_FAILED},
};

class SceneFileRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(SceneFileRefusal, is_refused_with_its_message_and_leaves_nothing_to_send) {
    const Refusal &r = GetParam();
    auto out = std::make_unique<scene_content>();
    // The nonzero fill makes a refusal that returns without clearing the output visible; a zeroed
    // buffer would pass by accident.
    memset(out.get(), 0x5A, sizeof *out);
    const std::string text = r.text();
    EXPECT_EQ(parse(text, out.get()), r.expected) << r.what;
    auto zero = std::make_unique<scene_content>();
    memset(zero.get(), 0, sizeof *zero);
    EXPECT_EQ(memcmp(out.get(), zero.get(), sizeof *out), 0) << r.what;

    // The same text as a scrambled file gives the same answer.
    std::vector<uint8_t> file(text.begin(), text.end());
    scene_scramble(file.data(), file.size());
    EXPECT_EQ(scene_file_decode(file.data(), file.size(), out.get()), r.expected) << r.what;
}

INSTANTIATE_TEST_SUITE_P(Hostile, SceneFileRefusal, ::testing::ValuesIn(REFUSALS));

TEST(SceneFileMessages, each_refusal_has_its_text_and_time) {
    EXPECT_STREQ(scene_import_message(SCENE_IMPORT_NOT_JSON), "不正确的场景模式文件!");
    EXPECT_EQ(scene_import_message_ms(SCENE_IMPORT_NOT_JSON), 1500u);
    EXPECT_STREQ(scene_import_message(SCENE_IMPORT_FAILED), "导入失败!");
    EXPECT_EQ(scene_import_message_ms(SCENE_IMPORT_FAILED), 2000u);
    EXPECT_STREQ(scene_import_message(SCENE_IMPORT_WRONG_DEVICE), "不正确的设备码!");
    EXPECT_EQ(scene_import_message_ms(SCENE_IMPORT_WRONG_DEVICE), 2000u);
    // Success has no message, so a caller has to handle the null pointer before showing the text.
    EXPECT_EQ(scene_import_message(SCENE_IMPORT_OK), nullptr);
}

TEST(SceneFileImport, a_file_whose_data_lacks_a_digit_but_whose_checksum_matches_stores_complete_groups) {
    std::string data = good_data();
    // 20855 digits hold 2606 complete groups and 7 digits left over. The broken group is that of
    // word 2606, which import fills with the checksum anyway, so no parameter is lost.
    data.pop_back();
    const std::string text = edited([&](cJSON *, cJSON *scene) { set_data(scene, data); });
    auto out = std::make_unique<scene_content>();
    ASSERT_EQ(parse(text, out.get()), SCENE_IMPORT_OK);
    for (unsigned i = 0; i < 2606; ++i)
        ASSERT_EQ(out->image[i], i) << i;
    EXPECT_EQ(out->image[2606], scene_image_checksum(out->image));
}

TEST(SceneFileImport, groups_are_placed_by_their_index_and_indexes_beyond_the_image_are_ignored) {
    // Four groups out of order: index 5, index 2606, an index far beyond the image, and index 0
    // with lower case digits. Words without a group, such as word 1, are expected to be zero.
    const std::string data = "0005ABCD"
                             "0A2E1111"
                             "FFFF2222"
                             "0000beef";
    const std::string text = edited([&](cJSON *, cJSON *scene) { set_data(scene, data); });
    auto out = std::make_unique<scene_content>();
    ASSERT_EQ(parse(text, out.get()), SCENE_IMPORT_OK);
    EXPECT_EQ(out->image[5], 0xABCD);
    EXPECT_EQ(out->image[0], 0xBEEF);
    EXPECT_EQ(out->image[1], 0);
    EXPECT_EQ(out->image[2606], scene_image_checksum(out->image)) << "0A2E is 2606: replaced by the checksum";
}

TEST(SceneFileImport, fifty_strip_names_import_the_first_forty) {
    const std::string text = edited([](cJSON *, cJSON *scene) {
        cJSON *texts = cJSON_CreateArray();
        // Ten names more than there are strips; the surplus must neither fail the import nor be
        // written past the last strip name.
        for (int k = 0; k < 50; ++k)
            cJSON_AddItemToArray(texts, cJSON_CreateString(("name" + std::to_string(k)).c_str()));
        set_member(scene, "text", texts);
    });
    auto out = std::make_unique<scene_content>();
    ASSERT_EQ(parse(text, out.get()), SCENE_IMPORT_OK);
    EXPECT_STREQ(out->strip_names[0], "name0");
    EXPECT_STREQ(out->strip_names[39], "name39");
}

TEST(SceneFileImport, strip_names_of_other_types_stay_empty_and_a_short_list_leaves_the_rest_empty) {
    const std::string text = edited([](cJSON *, cJSON *scene) {
        cJSON *texts = cJSON_CreateArray();
        cJSON_AddItemToArray(texts, cJSON_CreateNumber(5));
        cJSON_AddItemToArray(texts, cJSON_CreateString("B"));
        set_member(scene, "text", texts);
        // A name that is present but null is accepted and read as empty, whereas a scene with no
        // name member at all is refused.
        set_member(scene, "name", cJSON_CreateNull());
    });
    auto out = std::make_unique<scene_content>();
    ASSERT_EQ(parse(text, out.get()), SCENE_IMPORT_OK);
    EXPECT_STREQ(out->name, "");
    EXPECT_STREQ(out->strip_names[0], "");
    EXPECT_STREQ(out->strip_names[1], "B");
    EXPECT_STREQ(out->strip_names[2], "");
}

TEST(SceneFileImport, huge_names_are_cut_to_31_bytes_without_splitting_a_character) {
    // One name needs no care about boundaries and is cut at exactly 31 bytes. The other must stop
    // at 30, because byte 31 would be the first of a three-byte character.
    std::string ascii(200000, 'x');
    std::string cjk;
    for (int i = 0; i < 20; ++i)
        cjk += "\xE4\xB8\xAD"; // 3 bytes each: 10 fit in 30 bytes, the 11th would need 33
    const std::string text = edited([&](cJSON *, cJSON *scene) {
        set_member(scene, "name", cJSON_CreateString(ascii.c_str()));
        cJSON *texts = cJSON_GetObjectItem(scene, "text");
        cJSON_ReplaceItemInArray(texts, 0, cJSON_CreateString(cjk.c_str()));
    });
    auto out = std::make_unique<scene_content>();
    ASSERT_EQ(parse(text, out.get()), SCENE_IMPORT_OK);
    EXPECT_EQ(std::string(out->name), std::string(31, 'x'));
    EXPECT_EQ(std::string(out->strip_names[0]), cjk.substr(0, 30));
}

TEST(SceneFileImport, the_files_slot_number_is_read_but_does_not_matter) {
    const std::string text =
        edited([](cJSON *, cJSON *scene) { set_member(scene, "num", cJSON_CreateNumber(5)); });
    auto out = std::make_unique<scene_content>();
    ASSERT_EQ(parse(text, out.get()), SCENE_IMPORT_OK);
    EXPECT_EQ(out->num, 5);
}

TEST(SceneFileImport, the_text_ends_at_its_first_nul) {
    auto s = sample_scene();
    std::string text = scene_file_text(*s);
    // Adding a one-character string keeps the NUL in the text; a plain "\0" literal would add
    // nothing.
    std::string with_tail = text + std::string(1, '\0') + "garbage after the end";
    auto out = std::make_unique<scene_content>();
    EXPECT_EQ(parse(with_tail, out.get()), SCENE_IMPORT_OK);
    std::string cut = text;
    // A NUL at offset 100 ends the text inside the still open root object, so what remains is
    // incomplete JSON.
    cut[100] = '\0';
    EXPECT_EQ(parse(cut, out.get()), SCENE_IMPORT_NOT_JSON);
}

TEST(SceneFileImport, a_file_larger_than_any_scene_is_refused_before_parsing) {
    // One byte over the limit is enough to be refused. A null pointer with length 0 gets the same
    // answer.
    std::vector<uint8_t> big(SCENE_FILE_MAX_BYTES + 1, ' ');
    auto out = std::make_unique<scene_content>();
    EXPECT_EQ(scene_file_decode(big.data(), big.size(), out.get()), SCENE_IMPORT_NOT_JSON);
    EXPECT_EQ(scene_file_decode(nullptr, 0, out.get()), SCENE_IMPORT_NOT_JSON);
}

TEST(SceneFileImport, header_read_as_hex_accepts_lower_case_and_no_prefix) {
    auto out = std::make_unique<scene_content>();
    // The header checksum is taken over the strings as written, here "e00222", while the device
    // check compares their hex values.
    EXPECT_EQ(parse(header("e002", "22", true), out.get()), SCENE_IMPORT_OK);
    EXPECT_EQ(parse(header("0xe002", "0x22", true), out.get()), SCENE_IMPORT_OK);
}

// The limit counts bytes of text without the terminating NUL, so a buffer needs one byte more than
// max.
struct NameCut {
    const char *text;
    size_t max;
    const char *expected;
};

class SceneCopyName : public ::testing::TestWithParam<NameCut> {};

TEST_P(SceneCopyName, cuts_at_a_character_boundary) {
    char out[64];
    // Filled with nonzero bytes so that a missing terminator shows up as extra characters in the
    // comparison.
    memset(out, 0x7F, sizeof out);
    scene_copy_name(out, GetParam().max, GetParam().text);
    EXPECT_STREQ(out, GetParam().expected);
}

// The two-byte character after "a" needs a limit of 3; at 2 it is dropped whole. A four-byte
// character with a limit of 3 leaves nothing, and a null source gives an empty name.
INSTANTIATE_TEST_SUITE_P(Cases, SceneCopyName,
                         ::testing::Values(NameCut{"abc", 31, "abc"}, NameCut{"abcdef", 3, "abc"},
                                           NameCut{"a\xC3\xA9", 2, "a"}, NameCut{"a\xC3\xA9", 3, "a\xC3\xA9"},
                                           NameCut{"\xF0\x9F\x8E\xB5x", 3, ""},
                                           NameCut{"\xF0\x9F\x8E\xB5x", 4, "\xF0\x9F\x8E\xB5"},
                                           NameCut{"", 31, ""}, NameCut{nullptr, 31, ""}));

} // namespace
