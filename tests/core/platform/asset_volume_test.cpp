// The asset volume as drive "0:": paths, the font lookup, file streams and the RAM disk, on small
// volumes made for each case.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fat_test_image.h"
#include "platform/asset.h"

using namespace fat_test;

namespace {

// A name ending in "/" makes a directory, and each directory is listed before what it holds. Each
// byte of notes.txt is the digit of its own offset, so the tests can tell from a byte read where
// the file position was.
const std::vector<entry> BASIC = {
    {"font/", ""},
    {"font/a.ttf", "FONT"},
    {"res/", ""},
    {"res/common/", ""},
    {"res/common/img_home.png", "HOME PICTURE"},
    {"notes.txt", "0123456789"},
    {"empty.bin", ""},
};

// Mounts an image made from these entries; keeps it alive for the test.
class AssetVolume : public ::testing::Test {
protected:
    // The volume is registered by pointer, and asset_view later returns addresses inside this
    // vector, so image must not be resized or reassigned while it is registered. A failed ASSERT
    // here returns from use() only; the calling test goes on.
    void use(const std::vector<entry> &entries) {
        image = make_image(entries);
        ASSERT_FALSE(image.empty());
        asset_volume_set_image(image.data(), image.size());
        ASSERT_EQ(asset_volume_mount(), 0);
    }
    // The registration outlives a single test while image is destroyed with the fixture, so the
    // pointer has to be dropped first. The mount then fails for lack of an image, which is why its
    // result is not checked.
    void TearDown() override {
        asset_volume_set_image(nullptr, 0);
        asset_volume_mount(); // leaves nothing mounted
    }
    // A failed read comes back as the text "<fails>", so one string comparison covers both result
    // and content. An empty file also gives "<fails>", because asset_read_all returns -1 for it.
    std::string read_all(const char *path) {
        std::vector<uint8_t> bytes;
        if (asset_read_all(path, bytes) != 0) return "<fails>";
        return std::string(bytes.begin(), bytes.end());
    }
    std::vector<uint8_t> image;
};

} // namespace

TEST(AssetPath, prefixes_the_drive) {
    EXPECT_STREQ(asset_path("res/common/img_home.png"), "0:res/common/img_home.png");
    EXPECT_STREQ(asset_path(""), "0:");
}

TEST(AssetPath, every_call_overwrites_the_shared_buffer) {
    const char *first = asset_path("a.png");
    const char *second = asset_path("b.png");
    // EXPECT_EQ on two char pointers compares the addresses, not the text. A caller that needs a
    // path after the next asset_path call has to copy it first.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "0:b.png");
}

TEST(AssetPath, a_path_too_long_for_the_buffer_is_cut_not_overrun) {
    std::string longer(ASSET_PATH_MAX * 2, 'x');
    // The limit includes the terminating zero and the drive prefix, so the longest result has
    // ASSET_PATH_MAX - 1 characters, two of which are "0:".
    EXPECT_EQ(std::string(asset_path(longer.c_str())).size(), ASSET_PATH_MAX - 1);
}

TEST(AssetMount, fails_without_an_image_or_with_one_that_is_not_a_volume) {
    asset_volume_set_image(nullptr, 0);
    EXPECT_EQ(asset_volume_mount(), -1);
    EXPECT_FALSE(asset_volume_mounted());
    EXPECT_EQ(asset_fopen("0:notes.txt", "r"), nullptr);
    EXPECT_EQ(asset_font_path(), nullptr);
    // The junk spans 5119 sectors, as many as the RAM disk tests below can read, so it is the
    // content and not a short size that makes this mount fail.
    std::vector<uint8_t> junk(5119 * 512, 0xA5);
    asset_volume_set_image(junk.data(), junk.size());
    EXPECT_EQ(asset_volume_mount(), -1);
    EXPECT_FALSE(asset_volume_mounted());
    // junk is about to go out of scope, so the registration must not keep pointing at it.
    asset_volume_set_image(nullptr, 0);
}

TEST_F(AssetVolume, font_path_is_the_first_ttf_after_a_text_file) {
    // The text file stands before the font, so taking the first entry of the directory would give
    // the wrong answer. The upper-case extension counts as a match, and the path keeps the name as
    // it is stored.
    use({{"font/", ""}, {"font/readme.txt", "text"}, {"font/FONT.TTF", "font"}});
    ASSERT_NE(asset_font_path(), nullptr);
    EXPECT_STREQ(asset_font_path(), "0:font/FONT.TTF");
    EXPECT_EQ(read_all(asset_font_path()), "font");
}

TEST_F(AssetVolume, font_path_skips_directories_and_other_extensions_and_ignores_case) {
    // Each of the first three names under font/ fails for a different reason: a directory, ".ttf"
    // that is not at the end, and "ttf" without a dot. Two real fonts follow, and the earlier one
    // wins.
    use({{"font/", ""},
         {"font/dir.ttf/", ""},
         {"font/x.ttf.bak", ""},
         {"font/ttf", ""},
         {"font/Second Font.TtF", "second"},
         {"font/third.ttf", "third"}});
    EXPECT_STREQ(asset_font_path(), "0:font/Second Font.TtF");
}

TEST_F(AssetVolume, without_a_font_the_path_is_null_and_the_buffer_keeps_its_text) {
    // The two volumes cover a font directory with no font in it and a volume with no font
    // directory at all.
    const std::vector<entry> without[] = {{{"font/", ""}, {"font/readme.txt", "text"}}, {{"other/", ""}}};
    for (const auto &entries : without) {
        use(entries);
        // This pointer is the shared path buffer. Reading it again after the failed lookup shows
        // that asset_font_path leaves the buffer alone when it finds nothing.
        const char *buffer = asset_path("res/common/img_home.png");
        EXPECT_EQ(asset_font_path(), nullptr);
        EXPECT_STREQ(buffer, "0:res/common/img_home.png");
    }
}

TEST_F(AssetVolume, paths_with_a_drive_prefix_open_on_the_volume) {
    use(BASIC);
    // The same file is reached with a prefix, through asset_path, without a prefix and in upper
    // case. "0:" alone names no file, so it fails like a missing one.
    EXPECT_EQ(read_all("0:res/common/img_home.png"), "HOME PICTURE");
    EXPECT_EQ(read_all(asset_path("res/common/img_home.png")), "HOME PICTURE");
    EXPECT_EQ(read_all("res/common/img_home.png"), "HOME PICTURE");
    EXPECT_EQ(read_all("0:RES/COMMON/IMG_HOME.PNG"), "HOME PICTURE");
    EXPECT_EQ(read_all("1:notes.txt"), "0123456789") << "any drive prefix is dropped";
    EXPECT_EQ(read_all("0:"), "<fails>");
    EXPECT_EQ(read_all("0:missing.png"), "<fails>");
}

TEST_F(AssetVolume, an_unknown_mode_fails_without_touching_the_volume) {
    use(BASIC);
    // The sectors are read through the RAM disk because writes go to a working copy. Comparing the
    // registered image would show no change even if a bad mode had written something.
    std::vector<uint8_t> before(image.size());
    for (uint32_t s = 0; s < image.size() / 512; s++)
        ASSERT_EQ(ram_disk_read(0, &before[s * 512], s, 1), DISK_OK);
    // "R" and "W" show that modes are case-sensitive, and "xr" that a valid letter later in the
    // string does not help.
    for (const char *mode : {"x", "", "+", "b", "R", "W", "xr"}) {
        EXPECT_EQ(asset_fopen("0:notes.txt", mode), nullptr) << mode;
        // This file does not exist, so a mode wrongly taken as a creating one would add a
        // directory entry and show up in the sector comparison below.
        EXPECT_EQ(asset_fopen("0:brand new.txt", mode), nullptr) << mode;
    }
    EXPECT_EQ(asset_fopen("0:notes.txt", nullptr), nullptr);
    EXPECT_EQ(asset_fopen(nullptr, "r"), nullptr);
    std::vector<uint8_t> after(image.size());
    for (uint32_t s = 0; s < image.size() / 512; s++)
        ASSERT_EQ(ram_disk_read(0, &after[s * 512], s, 1), DISK_OK);
    EXPECT_EQ(before, after);
}

// One row for each mode string: the access it should grant and what notes.txt should hold
// afterwards.
struct mode_case {
    const char *mode;
    bool reads;
    bool writes;
    const char *after_writing_xy; // notes.txt after writing "XY" right after opening
};

class AssetModes : public AssetVolume, public ::testing::WithParamInterface<mode_case> {};

TEST_P(AssetModes, the_mode_decides_access_creation_and_position) {
    use(BASIC);
    const mode_case &c = GetParam();
    asset_file *f = asset_fopen("0:notes.txt", c.mode);
    ASSERT_NE(f, nullptr) << c.mode;
    char buf[4] = {};
    // Permission to read is not enough to get a byte. The "w" modes have just emptied the file and
    // the "a" modes start at its end, so "w+" and "a+" read nothing here although they allow
    // reading.
    EXPECT_EQ(asset_fread(buf, 1, 1, f) == 1, c.reads && c.mode[0] == 'r') << c.mode;
    // The read above has moved the "r" modes to offset 1. Without going back to 0, "r+" would
    // leave "0XY3456789" instead of "XY23456789". The "a" modes go to the end, so "XY" lands after
    // the ten digits.
    if (c.mode[0] == 'a')
        asset_fseek(f, 0, 2);
    else
        asset_fseek(f, 0, 0);
    EXPECT_EQ(asset_fwrite("XY", 1, 2, f) == 2, c.writes) << c.mode;
    EXPECT_EQ(asset_fclose(f), 0);
    EXPECT_EQ(read_all("0:notes.txt"), c.after_writing_xy) << c.mode;
}

// The index serves as the test name because GoogleTest allows only letters, digits and underscores
// there, and several modes contain "+".
INSTANTIATE_TEST_SUITE_P(
    Modes, AssetModes,
    ::testing::Values(mode_case{"r", true, false, "0123456789"}, mode_case{"rb", true, false, "0123456789"},
                      mode_case{"r+", true, true, "XY23456789"}, mode_case{"rb+", true, true, "XY23456789"},
                      mode_case{"w", false, true, "XY"}, mode_case{"wb", false, true, "XY"},
                      mode_case{"w+", true, true, "XY"}, mode_case{"a", false, true, "0123456789XY"},
                      mode_case{"a+", true, true, "0123456789XY"},
                      mode_case{"ab+", true, true, "0123456789XY"}),
    [](const ::testing::TestParamInfo<mode_case> &info) { return std::to_string(info.index); });

TEST_F(AssetVolume, write_and_append_modes_create_missing_files_and_read_does_not) {
    use(BASIC);
    // Both reading modes are tried first, while the file is still missing; "r+" may write but does
    // not create.
    EXPECT_EQ(asset_fopen("0:new.txt", "r"), nullptr);
    EXPECT_EQ(asset_fopen("0:new.txt", "r+"), nullptr);
    asset_file *f = asset_fopen("0:res/a new picture.png", "wb");
    ASSERT_NE(f, nullptr);
    // The return value counts items, not bytes: one item of four bytes gives 1.
    EXPECT_EQ(asset_fwrite("PNG!", 4, 1, f), 1u);
    asset_fclose(f);
    f = asset_fopen("0:res/appended.log", "a");
    ASSERT_NE(f, nullptr);
    asset_fwrite("line\n", 1, 5, f);
    asset_fclose(f);
    EXPECT_EQ(read_all("0:res/a new picture.png"), "PNG!");
    EXPECT_EQ(read_all("0:res/appended.log"), "line\n");
}

TEST_F(AssetVolume, writes_are_gone_after_the_volume_is_mounted_again) {
    use(BASIC);
    const std::vector<uint8_t> as_registered = image;
    asset_file *f = asset_fopen("0:notes.txt", "r+");
    ASSERT_NE(f, nullptr);
    // Seven bytes replace offsets 0 to 6, and the old "789" stays behind them because "r+" does
    // not shorten the file.
    EXPECT_EQ(asset_fwrite("changed", 1, 7, f), 7u);
    asset_fclose(f);
    f = asset_fopen("0:created.txt", "w");
    ASSERT_NE(f, nullptr);
    asset_fclose(f);
    EXPECT_EQ(read_all("0:notes.txt"), "changed789");
    EXPECT_EQ(image, as_registered) << "writes go to a copy, never to the registered image";
    std::vector<uint8_t> registered = image;
    // Mounting again starts from the registered image, so both the changed text and the created
    // file disappear.
    ASSERT_EQ(asset_volume_mount(), 0);
    EXPECT_EQ(read_all("0:notes.txt"), "0123456789");
    EXPECT_EQ(asset_fopen("0:created.txt", "r"), nullptr);
    EXPECT_EQ(image, registered) << "the registered image itself is never written";
}

TEST_F(AssetVolume, files_open_across_a_remount_are_refused_but_can_be_closed) {
    use(BASIC);
    asset_file *f = asset_fopen("0:notes.txt", "r");
    ASSERT_NE(f, nullptr);
    // The handle belongs to the earlier mount. After the second one a read gives 0 items and
    // closing gives -1, even though the same image is mounted and the file is still on it.
    ASSERT_EQ(asset_volume_mount(), 0);
    char c;
    EXPECT_EQ(asset_fread(&c, 1, 1, f), 0u);
    EXPECT_EQ(asset_fclose(f), -1);
}

TEST_F(AssetVolume, fread_counts_whole_items) {
    use(BASIC);
    asset_file *f = asset_fopen("0:notes.txt", "rb");
    ASSERT_NE(f, nullptr);
    char buf[16] = {};
    EXPECT_EQ(asset_fread(buf, 4, 2, f), 2u);
    EXPECT_EQ(std::string(buf, 8), "01234567");
    EXPECT_EQ(asset_fread(buf, 4, 2, f), 0u) << "two bytes left: no whole item";
    // A zero item size, a null buffer and a null file all give 0 items rather than a crash.
    EXPECT_EQ(asset_fread(buf, 0, 2, f), 0u);
    EXPECT_EQ(asset_fread(nullptr, 1, 2, f), 0u);
    EXPECT_EQ(asset_fread(buf, 1, 2, nullptr), 0u);
    asset_fclose(f);
}

TEST_F(AssetVolume, fseek_moves_from_start_position_or_end) {
    use(BASIC);
    asset_file *f = asset_fopen("0:notes.txt", "rb");
    ASSERT_NE(f, nullptr);
    // Unlike the C library's fseek, this returns the new position. The steps give 10 from the end,
    // 3 from the start, 3 + 2 = 5 from the current position and 10 - 1 = 9 from the end.
    EXPECT_EQ(asset_fseek(f, 0, 2), 10);
    EXPECT_EQ(asset_fseek(f, 3, 0), 3);
    EXPECT_EQ(asset_fseek(f, 2, 1), 5);
    EXPECT_EQ(asset_fseek(f, -1, 2), 9);
    char c = 0;
    EXPECT_EQ(asset_fread(&c, 1, 1, f), 1u);
    EXPECT_EQ(c, '9');
    EXPECT_EQ(asset_fseek(f, -11, 2), -1) << "before the start";
    // Reading the byte at 9 moved the position to 10. The failed seek to 10 - 11 = -1 has to leave
    // it there.
    EXPECT_EQ(asset_ftell(f), 10);
    EXPECT_EQ(asset_fseek(f, 0, 3), -1) << "unknown whence";
    EXPECT_EQ(asset_fseek(f, 50, 0), 10) << "a read-only file stops at its end";
    EXPECT_EQ(asset_fseek(nullptr, 0, 0), -1);
    asset_fclose(f);
}

TEST_F(AssetVolume, the_font_stream_reads_at_positions) {
    use(BASIC);
    asset_stream *s = asset_stream_open("0:notes.txt");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(asset_stream_size(s), 10u);
    uint8_t buf[8];
    // Only 10 - 6 = 4 bytes are left, so a request for eight returns the four that exist instead
    // of failing.
    EXPECT_EQ(asset_stream_read(s, 6, buf, 8), 4);
    EXPECT_EQ(std::string(buf, buf + 4), "6789");
    EXPECT_EQ(asset_stream_read(s, 1, buf, 3), 3);
    EXPECT_EQ(std::string(buf, buf + 3), "123");
    // The read before this one ended at 1 + 3 = 4, exactly where this one starts.
    EXPECT_EQ(asset_stream_read(s, 4, buf, 2), 2) << "follows on without a seek";
    EXPECT_EQ(std::string(buf, buf + 2), "45");
    // With count 0 the call only checks the position: anything up to and including the size
    // passes.
    EXPECT_EQ(asset_stream_read(s, 10, buf, 0), 0) << "at the size: fine";
    EXPECT_EQ(asset_stream_read(s, 11, buf, 0), -1) << "beyond the size with count 0 fails";
    EXPECT_EQ(asset_stream_read(s, 11, buf, 1), -1);
    asset_stream_close(s);
}

TEST_F(AssetVolume, an_empty_font_file_is_an_error) {
    use(BASIC);
    EXPECT_EQ(asset_stream_open("0:empty.bin"), nullptr);
    // The vector starts with three bytes, so finding it empty afterwards shows that a failed read
    // clears old content.
    std::vector<uint8_t> out(3, 1);
    EXPECT_EQ(asset_read_all("0:empty.bin", out), -1);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(asset_read_all("0:missing", out), -1);
}

TEST_F(AssetVolume, ram_disk_answers_for_drive_zero_only) {
    use(BASIC);
    uint8_t sector[512];
    uint32_t value = 0;
    EXPECT_EQ(ram_disk_initialize(0), 0);
    EXPECT_EQ(ram_disk_initialize(1), DISK_STATUS_NOT_READY);
    EXPECT_EQ(ram_disk_read(1, sector, 0, 1), DISK_PARAM_ERROR);
    EXPECT_EQ(ram_disk_write(1, sector, 0, 1), DISK_PARAM_ERROR);
    EXPECT_EQ(ram_disk_control(1, DISK_SYNC, nullptr), DISK_PARAM_ERROR);
    EXPECT_EQ(ram_disk_control(0, DISK_SYNC, nullptr), DISK_OK);
    EXPECT_EQ(ram_disk_control(0, DISK_GET_SECTOR_COUNT, &value), DISK_OK);
    // The reported count is one more than the sectors that can be read; the next test shows that
    // sector 5119 fails.
    EXPECT_EQ(value, 5120u);
    EXPECT_EQ(ram_disk_control(0, DISK_GET_SECTOR_SIZE, &value), DISK_OK);
    EXPECT_EQ(value, 512u);
    EXPECT_EQ(ram_disk_control(0, 99, &value), DISK_PARAM_ERROR);
}

TEST_F(AssetVolume, ram_disk_reads_and_writes_inside_the_volume_only) {
    use(BASIC);
    uint8_t sector[512 * 2];
    EXPECT_EQ(ram_disk_read(0, sector, 0, 1), DISK_OK);
    // Offset 510 holds the first byte of the boot signature, which shows that sector 0 really was
    // copied out.
    EXPECT_EQ(sector[510], 0x55);
    EXPECT_EQ(ram_disk_read(0, sector, 5118, 1), DISK_OK);
    EXPECT_EQ(ram_disk_read(0, sector, 5119, 1), DISK_ERROR) << "the reported 5120th sector is not there";
    // A request that is only partly inside is refused: 5118 exists, 5119 does not.
    EXPECT_EQ(ram_disk_read(0, sector, 5118, 2), DISK_ERROR);
    // In 32 bits UINT32_MAX + 2 wraps round to 1, so a bounds check on the plain sum would let
    // this through.
    EXPECT_EQ(ram_disk_read(0, sector, UINT32_MAX, 2), DISK_ERROR);
    std::memset(sector, 0x3C, sizeof sector);
    EXPECT_EQ(ram_disk_write(0, sector, 5000, 2), DISK_OK);
    uint8_t back[512];
    EXPECT_EQ(ram_disk_read(0, back, 5001, 1), DISK_OK);
    // The last byte of the second sector shows that both sectors of the write arrived.
    EXPECT_EQ(back[511], 0x3C);
    EXPECT_EQ(ram_disk_write(0, sector, 5119, 1), DISK_ERROR);
}

// The interface reads its font and pictures in place while nobody has written to the volume.
TEST_F(AssetVolume, a_file_is_seen_in_place_until_the_volume_is_written) {
    use(BASIC);
    size_t size = 0;
    const uint8_t *view = asset_view("0:res/common/img_home.png", &size);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(view), size), "HOME PICTURE");
    // The view has to lie inside the registered image, which shows that the file was not copied.
    EXPECT_GE(view, image.data());
    EXPECT_LE(view + size, image.data() + image.size());
    // An empty file, a directory and a missing file all give null, so null alone does not tell a
    // caller which case it met.
    EXPECT_EQ(asset_view("0:empty.bin", &size), nullptr);
    EXPECT_EQ(asset_view("0:res", &size), nullptr);
    EXPECT_EQ(asset_view("0:missing.png", &size), nullptr);

    asset_file *f = asset_fopen("0:res/common/img_home.png", "w");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(asset_fwrite("NEW", 1, 3, f), 3u);
    asset_fclose(f);
    // After a write the working copy and the image differ, so views are refused and the content
    // has to be read through a stream. The view taken earlier still points into the registered
    // image and keeps its old text.
    EXPECT_EQ(asset_view("0:res/common/img_home.png", &size), nullptr);
    EXPECT_EQ(read_all("0:res/common/img_home.png"), "NEW");
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(view), 12),
              "HOME PICTURE"); // the image is untouched
}
