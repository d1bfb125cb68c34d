/*
 * Checks how a whole mixer show is turned into a file and read back: the byte layout, the
 * checksum, the round trip through memory and disk, and the refusal of damaged input. Most tests
 * start from sample_show, encode it and then look at the bytes or decode them again. Decoding has
 * to be all or nothing, so the output struct is filled with a pattern or known content beforehand
 * and compared afterwards. Offsets are written as sums of the section sizes, so that each can be
 * followed through the layout.
 */
#include "model/show_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/byte_order.h"

namespace {

std::unique_ptr<show_data> sample_show() {
    auto s = std::make_unique<show_data>();
    show_defaults(s.get());
    show_name_set(s->device_name, sizeof s->device_name, "FOH Stage Left \xE4\xB8\xAD");
    uint32_t x = 777;
    // A linear congruential generator with a fixed seed gives the same words in every run. The
    // upper 16 bits are used because the low bits of such a generator repeat after short periods.
    auto next = [&x] {
        x = x * 1103515245u + 12345u;
        return static_cast<uint16_t>(x >> 16);
    };
    for (auto &w : s->words)
        w = next();
    for (int k = 0; k < SHOW_STRIP_NAME_COUNT; ++k)
        snprintf(s->strip_names[k], SHOW_NAME_FIELD, "Live %d \xE9\xBC\x93", k);
    // With its NUL this fills the 32-byte field to the last byte.
    strcpy(s->strip_names[5], "1234567890123456789012345678901"); // 31 bytes, the most a name holds
    for (int n = 0; n < SHOW_SCENE_COUNT; ++n) {
        show_scene &scene = s->scenes[n];
        // This overwrites the default name: "Song 1" is longer than "Mode1", so no old letters
        // stay behind the NUL. The round-trip test compares whole structs and would stumble over
        // such a rest.
        snprintf(scene.name, SHOW_NAME_FIELD, "Song %d", n + 1);
        for (int k = 0; k < SHOW_STRIP_NAME_COUNT; ++k)
            snprintf(scene.strip_names[k], SHOW_NAME_FIELD, "S%d/%d", n + 1, k);
        for (auto &w : scene.words)
            w = next();
    }
    return s;
}

// Puts a new checksum at the end, so that a change reaches the checks behind the checksum.
void reseal(std::vector<uint8_t> *bytes) {
    // The checksum is the last four bytes, low byte first, and covers everything before it. The
    // file must hold at least four bytes, or this subtraction wraps around.
    const size_t body_end = bytes->size() - 4;
    const uint32_t crc = show_crc32(bytes->data(), body_end);
    for (int i = 0; i < 4; ++i)
        (*bytes)[body_end + i] = static_cast<uint8_t>(crc >> (8 * i));
}

TEST(ShowFile, Crc32IsTheZlibOne) {
    const char *text = "123456789";
    // 0xCBF43926 is the usual check value of CRC-32 for these nine digits.
    EXPECT_EQ(show_crc32(reinterpret_cast<const uint8_t *>(text), 9), 0xCBF43926u);
    EXPECT_EQ(show_crc32(nullptr, 0), 0u);
}

TEST(ShowFile, LayoutIsTheDocumentedOne) {
    auto s = sample_show();
    // Recognisable values at known places: word 100 lies 200 bytes into the image, since a word
    // takes two bytes.
    s->words[100] = 0xBEEF;
    s->scenes[2].words[0] = 0x1234;
    strcpy(s->scenes[2].name, "Three");
    const std::vector<uint8_t> f = show_file_encode(*s);
    // 32 header + 48 device name + 5214 image + 1280 strip names + 16 x (32 + 1280 + 5214) + 4
    ASSERT_EQ(f.size(), 32u + 48 + 5214 + 1280 + 16 * (32 + 1280 + 5214) + 4);
    EXPECT_EQ(std::string(f.begin(), f.begin() + 8), "KTM20SHW");
    EXPECT_EQ(le16_get(&f[8]), 1);
    EXPECT_EQ(le16_get(&f[10]), 32);
    // The size field counts the body alone, without the 32 header bytes and the 4 checksum bytes:
    // 110994 - 36 = 110958.
    EXPECT_EQ(le32_get(&f[12]), f.size() - 36);
    EXPECT_EQ(le16_get(&f[16]), 2607);
    EXPECT_EQ(le16_get(&f[18]), 16);
    EXPECT_EQ(le16_get(&f[20]), 40);
    EXPECT_EQ(le16_get(&f[22]), 32);
    EXPECT_EQ(le16_get(&f[24]), 48);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&f[32])), s->device_name);
    EXPECT_EQ(le16_get(&f[32 + 48 + 200]), 0xBEEF);
    // Two whole scenes of 6526 bytes follow the 6574 bytes in front of the scenes, so the third
    // starts at 19626.
    const size_t scene3 = 32 + 48 + 5214 + 1280 + 2 * (32 + 1280 + 5214);
    EXPECT_STREQ(reinterpret_cast<const char *>(&f[scene3]), "Three");
    EXPECT_EQ(le16_get(&f[scene3 + 32 + 1280]), 0x1234);
    EXPECT_EQ(le32_get(&f[f.size() - 4]), show_crc32(f.data(), f.size() - 4));
}

TEST(ShowFile, RoundTripIsByteIdentical) {
    auto s = sample_show();
    const std::vector<uint8_t> first = show_file_encode(*s);
    auto back = std::make_unique<show_data>();
    // The pattern shows up in the comparison below wherever decoding leaves a byte unwritten,
    // including the bytes behind a name's NUL.
    memset(back.get(), 0xA5, sizeof *back);
    ASSERT_EQ(show_file_decode(first.data(), first.size(), back.get()), SHOW_READ_OK);
    EXPECT_EQ(memcmp(back.get(), s.get(), sizeof *s), 0);
    EXPECT_EQ(show_file_encode(*back), first);
}

TEST(ShowFile, GarbageAfterANameIsNotWritten) {
    // Two structs that differ only after the names' NULs give the same file.
    auto a = sample_show();
    auto b = sample_show();
    // The + 1 keeps the NUL, so both names still read the same. The encoder has to clear such
    // leftovers, because the decoder refuses nonzero bytes behind a name's end.
    memset(b->scenes[7].name + strlen(b->scenes[7].name) + 1, 'x', 4);
    memset(b->device_name + strlen(b->device_name) + 1, 'y', 3);
    EXPECT_EQ(show_file_encode(*a), show_file_encode(*b));
}

TEST(ShowFile, NamesAreCutBetweenCharacters) {
    char field[SHOW_NAME_FIELD];
    memset(field, 'z', sizeof field);
    // 29 ASCII bytes then a three-byte character: only the ASCII part fits in 31 bytes.
    show_name_set(field, sizeof field, "12345678901234567890123456789\xE4\xB8\xAD");
    EXPECT_STREQ(field, "12345678901234567890123456789");
    // From byte 29 on the field must be zero: neither a piece of the cut character nor the old 'z'
    // filling may remain.
    for (size_t i = 29; i < sizeof field; ++i)
        EXPECT_EQ(field[i], 0) << i;
}

// One way to spoil a good file. damage edits a fresh copy of the encoded bytes, and expected is
// the status that decoding must then return.
struct refusal_case {
    const char *what;
    std::function<void(std::vector<uint8_t> *)> damage;
    show_read_status expected;
};

TEST(ShowFile, RefusesDamagedFilesAndChangesNothing) {
    const size_t size = SHOW_FILE_SIZE;
    // Cases without reseal keep the old checksum. Wrong magic, version, header size and body size
    // are still reported as such, so these checks come before the checksum. The cases that reseal
    // reach the checks behind it.
    const refusal_case cases[] = {
        {"empty", [](auto *f) { f->clear(); }, SHOW_READ_TRUNCATED},
        {"magic only", [](auto *f) { f->resize(8); }, SHOW_READ_TRUNCATED},
        {"header cut", [](auto *f) { f->resize(20); }, SHOW_READ_TRUNCATED},
        {"header only", [](auto *f) { f->resize(32); }, SHOW_READ_TRUNCATED},
        {"cut in a scene", [](auto *f) { f->resize(50000); }, SHOW_READ_TRUNCATED},
        {"last byte missing", [size](auto *f) { f->resize(size - 1); }, SHOW_READ_TRUNCATED},
        {"a byte more", [](auto *f) { f->push_back(0); }, SHOW_READ_WRONG_LAYOUT},
        {"a word changed", [](auto *f) { (*f)[32 + 48 + 10] ^= 0x01; }, SHOW_READ_DAMAGED},
        {"a scene word changed", [size](auto *f) { (*f)[size - 100] ^= 0x80; }, SHOW_READ_DAMAGED},
        {"checksum changed", [size](auto *f) { (*f)[size - 1] ^= 0x10; }, SHOW_READ_DAMAGED},
        {"a name changed", [](auto *f) { (*f)[32 + 48 + 5214] ^= 0x20; }, SHOW_READ_DAMAGED},
        {"version 2", [](auto *f) { (*f)[8] = 2; }, SHOW_READ_WRONG_VERSION},
        {"version 0", [](auto *f) { (*f)[8] = 0; }, SHOW_READ_WRONG_VERSION},
        {"version 257", [](auto *f) { (*f)[9] = 1; }, SHOW_READ_WRONG_VERSION},
        {"foreign: scene file",
         [](auto *f) {
             // The array's size includes the NUL, so 18 bytes are copied. That is shorter than a
             // header, yet the foreign start decides the status, not the length.
             const char text[] = "{\"code\":\"0x0120\"}";
             f->assign(text, text + sizeof text);
         },
         SHOW_READ_NOT_SHOW},
        {"foreign: zip", [](auto *f) { (*f)[0] = 'P', (*f)[1] = 'K'; }, SHOW_READ_NOT_SHOW},
        {"foreign: short",
         [](auto *f) {
             // Three bytes are enough to see that the magic does not match, whereas the bare
             // eight-byte magic or an empty file counts as truncated.
             f->assign({'K', 'T', 'X'});
         },
         SHOW_READ_NOT_SHOW},
        {"lower-case magic", [](auto *f) { (*f)[7] = 'w'; }, SHOW_READ_NOT_SHOW},
        {"body size", [](auto *f) { (*f)[12] ^= 0x04; }, SHOW_READ_WRONG_LAYOUT},
        {"header size", [](auto *f) { (*f)[10] = 40; }, SHOW_READ_WRONG_LAYOUT},
        {"word count",
         [](auto *f) {
             // Still a plausible count, one below 2607; with the checksum renewed, the count
             // itself is the reason for the refusal.
             le16_put(&(*f)[16], 2606);
             reseal(f);
         },
         SHOW_READ_WRONG_LAYOUT},
        {"scene count",
         [](auto *f) {
             le16_put(&(*f)[18], 8);
             reseal(f);
         },
         SHOW_READ_WRONG_LAYOUT},
        {"strip count",
         [](auto *f) {
             le16_put(&(*f)[20], 32);
             reseal(f);
         },
         SHOW_READ_WRONG_LAYOUT},
        {"name field",
         [](auto *f) {
             le16_put(&(*f)[22], 16);
             reseal(f);
         },
         SHOW_READ_WRONG_LAYOUT},
        {"reserved byte",
         [](auto *f) {
             (*f)[30] = 1;
             reseal(f);
         },
         SHOW_READ_WRONG_LAYOUT},
        {"name without its end",
         [](auto *f) {
             // The first strip name starts here, and 32 letters fill its field without leaving a
             // NUL.
             memset(&(*f)[32 + 48 + 5214], 'A', 32);
             reseal(f);
         },
         SHOW_READ_BAD_TEXT},
        {"bytes after a name's end",
         [](auto *f) {
             (*f)[32 + 48 + 5214 + 30] = 'A';
             // The sample's name ends after 10 bytes, so the byte set at position 30 lies behind
             // its NUL.
             reseal(f);
         },
         SHOW_READ_BAD_TEXT},
        {"device name of 33 bytes",
         [](auto *f) {
             // The field is 48 bytes wide and still has a NUL after these 33 letters, so it is the
             // length of the name that is refused, not a missing end.
             memset(&(*f)[32], 'D', 33);
             reseal(f);
         },
         SHOW_READ_BAD_TEXT},
        {"scene 16 name without its end",
         [size](auto *f) {
             // Counted back from the end: checksum, words, strip names, then the name of the last
             // scene, at 110994 - 6530 = 104464.
             memset(&(*f)[size - 4 - 5214 - 1280 - 32], 'Z', 32);
             reseal(f);
         },
         SHOW_READ_BAD_TEXT},
    };
    auto s = sample_show();
    const std::vector<uint8_t> good = show_file_encode(*s);
    for (const refusal_case &c : cases) {
        // A new copy for each case, so that one kind of damage does not carry over into the next.
        std::vector<uint8_t> bad = good;
        c.damage(&bad);
        auto out = std::make_unique<show_data>();
        memset(out.get(), 0x5A, sizeof *out);
        const std::vector<uint8_t> before(reinterpret_cast<uint8_t *>(out.get()),
                                          reinterpret_cast<uint8_t *>(out.get()) + sizeof *out);
        EXPECT_EQ(show_file_decode(bad.data(), bad.size(), out.get()), c.expected) << c.what;
        EXPECT_EQ(memcmp(before.data(), out.get(), sizeof *out), 0) << c.what << ": the output was changed";
        EXPECT_NE(show_read_message(show_file_decode(bad.data(), bad.size(), out.get())), nullptr) << c.what;
    }
}

TEST(ShowFile, EveryRefusalHasItsOwnMessage) {
    EXPECT_EQ(show_read_message(SHOW_READ_OK), nullptr);
    const show_read_status distinct[] = {SHOW_READ_NOT_SHOW,  SHOW_READ_WRONG_VERSION,
                                         SHOW_READ_TRUNCATED, SHOW_READ_WRONG_LAYOUT,
                                         SHOW_READ_DAMAGED,   SHOW_READ_UNREADABLE};
    for (size_t i = 0; i < std::size(distinct); ++i)
        for (size_t j = i + 1; j < std::size(distinct); ++j)
            EXPECT_STRNE(show_read_message(distinct[i]), show_read_message(distinct[j])) << i << " " << j;
}

TEST(ShowFile, SavedFileLoadsBackAndAMissingOneIsUnreadable) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/show_file_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/a.ktshow";
    auto s = sample_show();
    std::string why;
    ASSERT_TRUE(show_file_save(path.c_str(), *s, &why)) << why;
    auto back = std::make_unique<show_data>();
    EXPECT_EQ(show_file_load(path.c_str(), back.get()), SHOW_READ_OK);
    EXPECT_EQ(memcmp(back.get(), s.get(), sizeof *s), 0);
    // Replaced whole: a second save over it leaves exactly the new show, and no temporary file.
    strcpy(s->scenes[0].name, "Again");
    ASSERT_TRUE(show_file_save(path.c_str(), *s, &why)) << why;
    EXPECT_EQ(show_file_load(path.c_str(), back.get()), SHOW_READ_OK);
    EXPECT_STREQ(back->scenes[0].name, "Again");
    EXPECT_EQ(show_file_load((std::string(dir) + "/missing.ktshow").c_str(), back.get()),
              SHOW_READ_UNREADABLE);
    // The folder does not exist, so saving has to fail and also put a reason into the string.
    EXPECT_FALSE(show_file_save((std::string(dir) + "/no/such/dir/x.ktshow").c_str(), *s, &why));
    EXPECT_FALSE(why.empty());
    // A file far larger than a show is refused without taking it whole.
    const std::string big = std::string(dir) + "/big.ktshow";
    std::vector<uint8_t> bytes = show_file_encode(*s);
    // The start is a valid show and the rest is zeros, so the length is what is wrong; the status
    // is the same as for a single extra byte.
    bytes.resize(bytes.size() * 3, 0);
    FILE *f = fopen(big.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    EXPECT_EQ(show_file_load(big.c_str(), back.get()), SHOW_READ_WRONG_LAYOUT);
    // Still the name from the last successful load: neither the missing file nor the oversized one
    // touched the struct.
    EXPECT_STREQ(back->scenes[0].name, "Again");
    remove(big.c_str());
    remove(path.c_str());
    // rmdir succeeds only on an empty folder, so this also proves that saving left no temporary
    // file behind. Both files have to be removed first.
    EXPECT_EQ(rmdir(dir), 0) << "something was left in the folder";
}

TEST(ShowFile, DefaultsAreANewMixer) {
    auto s = std::make_unique<show_data>();
    show_defaults(s.get());
    EXPECT_STREQ(s->device_name, "");
    // Default scene names count from 1 while the array counts from 0.
    EXPECT_STREQ(s->scenes[0].name, "Mode1");
    EXPECT_STREQ(s->scenes[15].name, "Mode16");
    EXPECT_EQ(memcmp(s->words, param_defaults, sizeof s->words), 0);
    EXPECT_EQ(memcmp(s->scenes[9].words, param_defaults, sizeof s->words), 0);
    EXPECT_STREQ(s->strip_names[0], "");
}

} // namespace
