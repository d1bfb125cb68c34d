/*
 * Checks that preset_store_ensure creates a preset file of 16 identical factory records, keeps one
 * that is already correct and rewrites one that is not. The expected bytes come from
 * scene_factory_record, whose own layout is checked first against the parameter defaults and the
 * CRC. The fixture points TMPDIR at a fresh directory, so the relative name given to the store has
 * to end up as the fixture's path. Whether a file was kept or written is judged by the returned
 * status together with its contents or modification time.
 */
#include "link/frame.h"
#include "model/param.h"
#include "model/scene_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector, so a missing file shows up as a failed
    // comparison.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> factory_file() {
    std::vector<uint8_t> record(SCENE_RECORD_SIZE);
    scene_factory_record(record.data());
    std::vector<uint8_t> all;
    // The file is one record repeated, 16 * 8192 = 131072 bytes, with nothing before, between or
    // after the copies.
    for (int k = 0; k < 16; ++k)
        all.insert(all.end(), record.begin(), record.end());
    return all;
}

class PresetStore : public ::testing::Test {
protected:
    std::string dir;
    std::string path;
    std::string old_tmpdir;
    bool had_tmpdir = false;

    void SetUp() override {
        // mkdtemp fills in the X characters in place, so this has to be a writable array.
        char tmpl[] = "/tmp/ktm20-preset-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        path = dir + "/preset.bin";
        if (const char *t = getenv("TMPDIR")) {
            had_tmpdir = true;
            // Copied, because the setenv below may invalidate the pointer that getenv returned.
            old_tmpdir = t;
        }
        setenv("TMPDIR", dir.c_str(), 1);
    }
    void TearDown() override {
        // A variable that was not set before is removed again, not left pointing at the deleted
        // directory.
        if (had_tmpdir)
            setenv("TMPDIR", old_tmpdir.c_str(), 1);
        else
            unsetenv("TMPDIR");
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(system(cmd.c_str()), 0);
    }
    // Pushes the modification time into the past so that a rewrite would show.
    void age_file() {
        struct timeval times[2] = {{1000000, 0}, {1000000, 0}};
        ASSERT_EQ(utimes(path.c_str(), times), 0);
    }
    time_t mtime() {
        struct stat st {};
        stat(path.c_str(), &st);
        return st.st_mtime;
    }
};

TEST(SceneFactoryRecord, holds_the_default_image_the_name_factory_and_its_crc_low_byte_first) {
    std::vector<uint8_t> r(SCENE_RECORD_SIZE);
    scene_factory_record(r.data());
    std::vector<uint16_t> defaults(PARAM_COUNT);
    param_defaults_build(defaults.data(), PARAM_COUNT);
    // The words fill bytes 0 to 5213; word 1, for instance, lies in bytes 2 and 3.
    for (size_t i = 0; i < PARAM_COUNT; ++i)
        ASSERT_EQ(r[2 * i] | (r[2 * i + 1] << 8), defaults[i]) << i;
    for (size_t i = 5214; i < 8152; ++i)
        ASSERT_EQ(r[i], 0) << i;
    // The initializer pads with NULs, so the comparison covers the whole name field, bytes 8152 to
    // 8189, and not just the seven letters.
    const char expected_name[38] = "Factory";
    EXPECT_EQ(memcmp(r.data() + 8152, expected_name, sizeof expected_name), 0);
    const uint16_t crc = frame_crc16(r.data(), 8190);
    EXPECT_EQ(r[8190], crc & 0xFF);
    EXPECT_EQ(r[8191], crc >> 8);
}

TEST_F(PresetStore, a_missing_file_is_created_with_16_factory_records) {
    EXPECT_EQ(preset_store_ensure("preset.bin"), PRESET_STORE_WRITTEN);
    std::vector<uint8_t> bytes = read_file(path);
    EXPECT_EQ(bytes.size(), 131072u);
    EXPECT_EQ(bytes, factory_file());
}

TEST_F(PresetStore, a_correct_file_is_left_untouched) {
    write_file(path, factory_file());
    age_file();
    const time_t before = mtime();
    EXPECT_EQ(preset_store_ensure("preset.bin"), PRESET_STORE_KEPT);
    EXPECT_EQ(mtime(), before);
}

struct Damage {
    const char *what;
    void (*apply)(std::vector<uint8_t> &bytes);
};

class PresetStoreDamage : public PresetStore, public ::testing::WithParamInterface<Damage> {};

TEST_P(PresetStoreDamage, a_damaged_file_is_rewritten_whole) {
    std::vector<uint8_t> bytes = factory_file();
    GetParam().apply(bytes);
    write_file(path, bytes);
    age_file();
    EXPECT_EQ(preset_store_ensure("preset.bin"), PRESET_STORE_WRITTEN) << GetParam().what;
    EXPECT_EQ(read_file(path), factory_file()) << GetParam().what;
    EXPECT_NE(mtime(), 1000000) << GetParam().what;
    // The second call shows that the rewritten file passes the store's own check, so a repair is
    // not repeated at each start.
    EXPECT_EQ(preset_store_ensure("preset.bin"), PRESET_STORE_KEPT) << GetParam().what;
}

// Each case breaks one property. Byte 15 * 8192 + 100 = 122980 lies in the last record, so
// comparing only the first would miss it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresetStoreDamage,
    ::testing::Values(Damage{"one byte short", [](std::vector<uint8_t> &b) { b.pop_back(); }},
                      Damage{"one byte long", [](std::vector<uint8_t> &b) { b.push_back(0); }},
                      Damage{"empty", [](std::vector<uint8_t> &b) { b.clear(); }},
                      Damage{"16th record changed", [](std::vector<uint8_t> &b) { b[15 * 8192 + 100] ^= 1; }},
                      Damage{"first checksum byte changed", [](std::vector<uint8_t> &b) { b[8190] ^= 0x80; }},
                      Damage{"name changed", [](std::vector<uint8_t> &b) { b[8152] = 'f'; }}));

TEST_F(PresetStore, a_symlink_in_its_place_is_replaced_not_followed) {
    const std::string victim = dir + "/victim";
    write_file(victim, {1, 2, 3});
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    EXPECT_EQ(preset_store_ensure("preset.bin"), PRESET_STORE_WRITTEN);
    EXPECT_EQ(read_file(victim), (std::vector<uint8_t>{1, 2, 3}));
    struct stat st {};
    // lstat describes the link itself, where stat would report the victim, also a regular file.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_file(path), factory_file());
}

TEST_F(PresetStore, a_file_that_cannot_be_created_is_reported_and_leaves_no_stray_file) {
    EXPECT_EQ(preset_store_ensure("missing/preset.bin"), PRESET_STORE_FAILED);
    // The -A option lists dot files too, so a leftover temporary file with a hidden name is also
    // found.
    const std::string ls = "test -z \"$(ls -A '" + dir + "')\"";
    EXPECT_EQ(system(ls.c_str()), 0);
}

TEST_F(PresetStore, the_temporary_directory_may_be_given_with_a_trailing_slash) {
    setenv("TMPDIR", (dir + "/").c_str(), 1);
    EXPECT_EQ(preset_store_ensure("preset.bin"), PRESET_STORE_WRITTEN);
    EXPECT_EQ(read_file(path).size(), 131072u);
}

} // namespace
