// The FAT12 reader against volumes made by mkfs.fat and mcopy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fat_test_image.h"
#include "platform/fat.h"

using namespace fat_test;

namespace {

// 300 * 1024 + 123 is 307323 bytes, which takes 301 clusters of 1024 bytes, the last one holding
// only 123. The odd tail makes reads and size checks meet a partly used final cluster.
const std::string BIG = pattern(300 * 1024 + 123, 7); // spans ~300 clusters

// Order matters twice. make_image adds the entries one by one, so a directory has to stand before
// the files inside it, and the listing tests expect names back in this same order. A trailing
// slash marks a directory; empty.dat has none, so it becomes a file without content.
std::vector<entry> sample_entries() {
    return {
        {"zeta.txt", "last letter"},
        {"Alpha Long Name.txt", "a file with a long name"},
        {"B.TXT", "plain 8.3"},
        {"font/", ""},
        {"font/readme.txt", "not a font"},
        {"font/My Font.ttf", "font bytes"},
        {"res/", ""},
        {"res/common/", ""},
        {"res/common/img_home.png", "png"},
        {"res/big.bin", BIG},
        {"empty.dat", ""},
        {"Ünïcode naïve.txt", "latin-1 letters"},
        {"中文名字.txt", "cjk"},
    };
}

// Gives each test its own mounted copy of the sample volume. The memory disk writes straight into
// `image`, so a test can hand that vector to other tools after writing through the file system,
// while the pristine copy stays as it was for the next test.
class FatVolume : public ::testing::Test {
protected:
    // gtest calls this once per suite, and the parameterised fixtures below inherit it, so it runs
    // for them too. The image cache in make_image keeps those repeats cheap.
    static void SetUpTestSuite() { pristine() = make_image(sample_entries()); }
    static std::vector<uint8_t> &pristine() {
        static std::vector<uint8_t> img;
        return img;
    }
    void SetUp() override {
        // make_image returns an empty vector when its tools fail; stopping here gives that one
        // clear failure instead of a string of mount errors.
        ASSERT_FALSE(pristine().empty());
        image = pristine();
        // Must come before the mount: mem_init reports the drive as not ready while the pointer is
        // null.
        mem() = &image;
        ASSERT_EQ(fat_mount(&fs, &mem_disk, 0), FAT_OK);
    }
    void TearDown() override {
        fat_unmount(&fs);
        // The pointer is static and would outlive the fixture's vector, so it is cleared, but only
        // after the unmount, which may still need the disk.
        mem() = nullptr;
    }
    // The end of a directory is an FAT_OK result with an empty name, so both conditions are
    // needed. A read error ends the loop as well and shows up as a short list in the caller's
    // comparison.
    std::vector<std::string> list(const char *path) {
        std::vector<std::string> names;
        fat_dir dir;
        EXPECT_EQ(fat_opendir(&fs, &dir, path), FAT_OK);
        fat_info info;
        while (fat_readdir(&dir, &info) == FAT_OK && info.name[0])
            names.push_back(info.name);
        return names;
    }
    // Returns the bytes actually read. A failed open also gives an empty string, so callers that
    // must tell it from an empty file pass `result`; it holds the open's result first and the
    // read's result once the open has succeeded.
    std::string read_all(const char *path, fat_result *result = nullptr) {
        fat_file f;
        fat_result r = fat_open(&fs, &f, path, FAT_READ);
        if (result) *result = r;
        if (r != FAT_OK) return {};
        std::string out(fat_size(&f), '\0');
        uint32_t done = 0;
        r = fat_read(&f, out.data(), static_cast<uint32_t>(out.size()), &done);
        if (result) *result = r;
        fat_close(&f);
        // Cut to the count that fat_read reported, so a short read cannot pass as a full one
        // padded with zeros.
        out.resize(done);
        return out;
    }
    std::vector<uint8_t> image;
    fat_fs fs;
};

} // namespace

// The numbers check each other: 512 root entries of 32 bytes fill 32 sectors and 2535 clusters
// fill 5070, which leaves 17 of the 5119 sectors. Those are one reserved sector and two FATs of 8
// sectors, enough for 2537 entries of 12 bits (3806 bytes).
TEST_F(FatVolume, mount_reads_the_geometry_that_mkfs_wrote) {
    EXPECT_EQ(fs.total_sectors, 5119u);
    EXPECT_EQ(fs.sectors_per_cluster, 2u);
    EXPECT_EQ(fs.cluster_bytes, 1024u);
    EXPECT_EQ(fs.cluster_count, 2535u);
    EXPECT_EQ(fs.fat_count, 2u);
    EXPECT_EQ(fs.root_entries, 512u);
}

TEST_F(FatVolume, root_lists_long_names_in_directory_order) {
    EXPECT_EQ(list(""), (std::vector<std::string>{"zeta.txt", "Alpha Long Name.txt", "B.TXT", "font", "res",
                                                  "empty.dat", "Ünïcode naïve.txt", "中文名字.txt"}));
    EXPECT_EQ(list("/"), list(""));
}

TEST_F(FatVolume, subdirectory_listing_skips_the_dot_entries) {
    // The . and .. entries that a FAT subdirectory stores must not reach the caller.
    EXPECT_EQ(list("font"), (std::vector<std::string>{"readme.txt", "My Font.ttf"}));
    EXPECT_EQ(list("res/common"), (std::vector<std::string>{"img_home.png"}));
}

TEST_F(FatVolume, readdir_reports_sizes_kinds_and_short_names) {
    fat_dir dir;
    ASSERT_EQ(fat_opendir(&fs, &dir, "res"), FAT_OK);
    fat_info info;
    ASSERT_EQ(fat_readdir(&dir, &info), FAT_OK);
    EXPECT_STREQ(info.name, "common");
    EXPECT_TRUE(info.is_dir());
    ASSERT_EQ(fat_readdir(&dir, &info), FAT_OK);
    EXPECT_STREQ(info.name, "big.bin");
    EXPECT_FALSE(info.is_dir());
    EXPECT_EQ(info.size, BIG.size());
    ASSERT_EQ(fat_readdir(&dir, &info), FAT_OK);
    EXPECT_EQ(info.name[0], 0) << "end of the directory";
    // A second call past the end must give the same answer, not an error and not the first entry
    // again.
    ASSERT_EQ(fat_readdir(&dir, &info), FAT_OK);
    EXPECT_EQ(info.name[0], 0) << "stays at the end";
}

TEST_F(FatVolume, file_contents_read_back_whole) {
    EXPECT_EQ(read_all("zeta.txt"), "last letter");
    EXPECT_EQ(read_all("Alpha Long Name.txt"), "a file with a long name");
    EXPECT_EQ(read_all("res/big.bin"), BIG);
    EXPECT_EQ(read_all("中文名字.txt"), "cjk");
    fat_result r;
    EXPECT_EQ(read_all("empty.dat", &r), "");
    EXPECT_EQ(r, FAT_OK);
}

// One round of pieces reads 8200 bytes, 8 more than eight clusters, so every round starts 8 bytes
// deeper into a cluster. Together with sizes one off from 512, 1024 and 4096, this makes reads
// start and stop on both sides of sector and cluster ends.
TEST_F(FatVolume, reads_in_odd_pieces_and_after_seeks_match_the_file) {
    fat_file f;
    ASSERT_EQ(fat_open(&fs, &f, "res/big.bin", FAT_READ), FAT_OK);
    std::string got;
    const uint32_t pieces[] = {1, 511, 513, 4097, 1023, 2048, 7};
    for (size_t k = 0; got.size() < BIG.size(); k++) {
        std::string buf(pieces[k % 7], '\0');
        uint32_t done = 0;
        ASSERT_EQ(fat_read(&f, buf.data(), static_cast<uint32_t>(buf.size()), &done), FAT_OK);
        // Without progress the loop would never finish, so a zero-byte read fails the test at
        // once.
        ASSERT_GT(done, 0u);
        got.append(buf, 0, done);
    }
    EXPECT_EQ(got, BIG);
    // Backwards, forwards, into the middle of a cluster and across cluster ends.
    for (uint32_t pos : {200000u, 5u, 1023u, 1024u, 250001u, 100u, static_cast<uint32_t>(BIG.size() - 3)}) {
        ASSERT_EQ(fat_seek(&f, pos), FAT_OK);
        char buf[3000];
        uint32_t done = 0;
        ASSERT_EQ(fat_read(&f, buf, sizeof buf, &done), FAT_OK);
        // substr clamps at the end just as the read should: from BIG.size() - 3 both sides are 3
        // bytes long, although 3000 were asked for.
        EXPECT_EQ(std::string(buf, done), BIG.substr(pos, sizeof buf)) << "at " << pos;
    }
    fat_close(&f);
}

TEST_F(FatVolume, a_read_only_file_stops_seeking_at_its_end) {
    fat_file f;
    ASSERT_EQ(fat_open(&fs, &f, "zeta.txt", FAT_READ), FAT_OK);
    // The seek succeeds but is clamped: the file has 11 bytes, so position 1000 becomes 11. A file
    // open for writing behaves differently, as the gap test further down shows.
    EXPECT_EQ(fat_seek(&f, 1000), FAT_OK);
    EXPECT_EQ(fat_tell(&f), 11u);
    char c;
    // Starts at 1 so that the zero below has to come from fat_read itself.
    uint32_t done = 1;
    EXPECT_EQ(fat_read(&f, &c, 1, &done), FAT_OK);
    EXPECT_EQ(done, 0u);
}

struct name_case {
    const char *path;
    const char *content;
};

// FatVolume already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class FatNames : public FatVolume, public ::testing::WithParamInterface<name_case> {};

TEST_P(FatNames, paths_open_without_regard_to_case_or_separator) {
    fat_result r;
    EXPECT_EQ(read_all(GetParam().path, &r), GetParam().content) << GetParam().path;
    EXPECT_EQ(r, FAT_OK);
}

// Beyond letter case, the paths cover a leading slash, backslashes, doubled separators, "." and
// ".." steps, and case folding outside ASCII. "res/common/../../zeta.txt" climbs two levels and
// ends in the root.
INSTANTIATE_TEST_SUITE_P(Variants, FatNames,
                         ::testing::Values(name_case{"FONT/MY FONT.TTF", "font bytes"},
                                           name_case{"font/my font.ttf", "font bytes"},
                                           name_case{"/font/My Font.ttf", "font bytes"},
                                           name_case{"\\FONT\\my font.TTF", "font bytes"},
                                           name_case{"font//./My Font.ttf", "font bytes"},
                                           name_case{"font/../font/My Font.ttf", "font bytes"},
                                           name_case{"res/common/../../zeta.txt", "last letter"},
                                           name_case{"b.txt", "plain 8.3"},
                                           name_case{"ÜNÏCODE NAÏVE.TXT", "latin-1 letters"},
                                           name_case{"alpha long name.TXT", "a file with a long name"}),
                         [](const ::testing::TestParamInfo<name_case> &info) {
                             // gtest allows only letters, digits and underscores in these names,
                             // so the index is used rather than the path.
                             return std::to_string(info.index);
                         });

TEST_F(FatVolume, short_names_of_long_named_files_open_too) {
    fat_dir dir;
    ASSERT_EQ(fat_opendir(&fs, &dir, "font"), FAT_OK);
    fat_info info;
    ASSERT_EQ(fat_readdir(&dir, &info), FAT_OK);
    // The second call replaces readme.txt, the first entry in font, with the long-named file that
    // the test is about.
    ASSERT_EQ(fat_readdir(&dir, &info), FAT_OK);
    ASSERT_STREQ(info.name, "My Font.ttf");
    std::string path = std::string("font/") + info.short_name;
    EXPECT_NE(std::string(info.short_name), info.name);
    EXPECT_EQ(read_all(path.c_str()), "font bytes");
}

struct failure_case {
    const char *path;
    uint8_t mode;
    fat_result expected;
};

class FatOpenFailures : public FatVolume, public ::testing::WithParamInterface<failure_case> {};

TEST_P(FatOpenFailures, open_reports_why_it_fails) {
    fat_file f;
    EXPECT_EQ(fat_open(&fs, &f, GetParam().path, GetParam().mode), GetParam().expected) << GetParam().path;
    // The handle starts uninitialised, so the null must be written by the failing open; it leaves
    // no handle that looks attached to a volume.
    EXPECT_EQ(f.fs, nullptr);
}

// A missing last component gives NO_FILE, while a missing directory on the way, or a file used as
// one, gives NO_PATH. Directories, the root included, are DENIED as files. Mode 0 asks for neither
// reading nor writing and is a parameter error even though the file exists.
INSTANTIATE_TEST_SUITE_P(
    Cases, FatOpenFailures,
    ::testing::Values(failure_case{"missing.txt", FAT_READ, FAT_ERR_NO_FILE},
                      failure_case{"nodir/zeta.txt", FAT_READ, FAT_ERR_NO_PATH},
                      failure_case{"zeta.txt/x", FAT_READ, FAT_ERR_NO_PATH},
                      failure_case{"font", FAT_READ, FAT_ERR_DENIED},
                      failure_case{"", FAT_READ, FAT_ERR_DENIED},
                      failure_case{"0:zeta.txt", FAT_READ, FAT_ERR_INVALID_NAME},
                      failure_case{"a*b", FAT_READ, FAT_ERR_INVALID_NAME},
                      failure_case{"..", FAT_READ, FAT_ERR_NO_FILE},
                      failure_case{"zeta.txt", FAT_WRITE | FAT_CREATE_NEW, FAT_ERR_EXIST},
                      failure_case{"zeta.txt", 0, FAT_ERR_PARAM}),
    [](const ::testing::TestParamInfo<failure_case> &info) { return std::to_string(info.index); });

TEST_F(FatVolume, access_modes_are_enforced) {
    fat_file f;
    ASSERT_EQ(fat_open(&fs, &f, "zeta.txt", FAT_READ), FAT_OK);
    // Preset to 9 so that the check for 0 proves a refused write still sets the count.
    uint32_t done = 9;
    EXPECT_EQ(fat_write(&f, "x", 1, &done), FAT_ERR_DENIED);
    EXPECT_EQ(done, 0u);
    fat_close(&f);
    ASSERT_EQ(fat_open(&fs, &f, "zeta.txt", FAT_WRITE), FAT_OK);
    char c;
    EXPECT_EQ(fat_read(&f, &c, 1, &done), FAT_ERR_DENIED);
    fat_close(&f);
}

TEST_F(FatVolume, handles_of_an_earlier_mount_are_refused) {
    fat_file f;
    fat_dir dir;
    ASSERT_EQ(fat_open(&fs, &f, "zeta.txt", FAT_READ), FAT_OK);
    ASSERT_EQ(fat_opendir(&fs, &dir, "font"), FAT_OK);
    // Mounting again into the same fat_fs has to invalidate old handles, even though the
    // structure's address and the disk contents have not changed.
    ASSERT_EQ(fat_mount(&fs, &mem_disk, 0), FAT_OK);
    char c;
    uint32_t done;
    EXPECT_EQ(fat_read(&f, &c, 1, &done), FAT_ERR_INVALID_OBJECT);
    fat_info info;
    EXPECT_EQ(fat_readdir(&dir, &info), FAT_ERR_INVALID_OBJECT);
    EXPECT_EQ(fat_close(&f), FAT_ERR_INVALID_OBJECT);
    fat_unmount(&fs);
    EXPECT_EQ(fat_open(&fs, &f, "zeta.txt", FAT_READ), FAT_ERR_NOT_READY);
}

// ---------------------------------------------------------------- writing

// What fsck.fat and mtools think of the volume after our writes.
static void expect_volume_consistent(const std::vector<uint8_t> &image) {
    std::string out;
    // on_image_file checks a scratch copy, so the test's image is not touched, and -n keeps
    // fsck.fat from repairing anything. A nonzero status fails the test and prints the tool's
    // output.
    EXPECT_EQ(on_image_file(image, "fsck.fat -n {}", &out), 0) << out;
}

// Reads a file through mtools, so an error made alike in our writer and our reader cannot hide.
// The path goes into a single-quoted shell word and must not contain a single quote itself.
static std::string mtype(const std::vector<uint8_t> &image, const std::string &path) {
    std::string out;
    EXPECT_EQ(on_image_file(image, "mtype -i {} '::/" + path + "'", &out), 0) << out;
    return out;
}

TEST_F(FatVolume, overwriting_inside_a_file_changes_only_those_bytes) {
    fat_file f;
    ASSERT_EQ(fat_open(&fs, &f, "res/big.bin", FAT_READ | FAT_WRITE), FAT_OK);
    // Clusters are 1024 bytes, so bytes 1020 to 1023 go at the end of the first cluster and 1024
    // to 1027 at the start of the second.
    ASSERT_EQ(fat_seek(&f, 1020), FAT_OK);
    uint32_t done;
    ASSERT_EQ(fat_write(&f, "ABCDEFGH", 8, &done), FAT_OK); // across a cluster end
    EXPECT_EQ(done, 8u);
    EXPECT_EQ(fat_size(&f), BIG.size());
    fat_close(&f);
    std::string expected = BIG;
    expected.replace(1020, 8, "ABCDEFGH");
    EXPECT_EQ(read_all("res/big.bin"), expected);
    EXPECT_EQ(mtype(image, "res/big.bin"), expected);
    expect_volume_consistent(image);
}

TEST_F(FatVolume, appending_grows_the_file_over_new_clusters) {
    uint32_t free_before = fat_free_clusters(&fs);
    fat_file f;
    ASSERT_EQ(fat_open(&fs, &f, "zeta.txt", FAT_WRITE | FAT_OPEN_APPEND), FAT_OK);
    // Append mode starts at the end of the 11 existing bytes. The first 1013 bytes written fill
    // the rest of the old cluster before new ones are needed.
    EXPECT_EQ(fat_tell(&f), 11u);
    std::string more = pattern(5000, 3);
    uint32_t done;
    ASSERT_EQ(fat_write(&f, more.data(), static_cast<uint32_t>(more.size()), &done), FAT_OK);
    EXPECT_EQ(done, more.size());
    fat_close(&f);
    EXPECT_EQ(read_all("zeta.txt"), "last letter" + more);
    EXPECT_EQ(fat_free_clusters(&fs), free_before - 4); // 5011 bytes: 5 clusters instead of 1
    EXPECT_EQ(mtype(image, "zeta.txt"), "last letter" + more);
    expect_volume_consistent(image);
}

TEST_F(FatVolume, create_always_empties_an_existing_file_and_frees_its_clusters) {
    uint32_t free_before = fat_free_clusters(&fs);
    fat_file f;
    ASSERT_EQ(fat_open(&fs, &f, "res/BIG.BIN", FAT_WRITE | FAT_CREATE_ALWAYS), FAT_OK);
    EXPECT_EQ(fat_size(&f), 0u);
    uint32_t done;
    ASSERT_EQ(fat_write(&f, "tiny", 4, &done), FAT_OK);
    fat_close(&f);
    EXPECT_EQ(read_all("res/big.bin"), "tiny");
    // BIG held (307323 + 1023) / 1024 = 301 clusters and "tiny" takes one back, so the free count
    // rises by 300.
    EXPECT_EQ(fat_free_clusters(&fs), free_before + (BIG.size() + 1023) / 1024 - 1);
    expect_volume_consistent(image);
}

// The names cover a long one, one that fits 8.3 in capitals, a lower-case one and one in Cyrillic.
// The final listing also shows that new entries come after the existing ones, in order of
// creation.
TEST_F(FatVolume, new_files_get_long_names_that_other_tools_read) {
    const char *names[] = {"A new file with a long name.txt", "NEW.TXT", "lower.txt", "Данные.bin"};
    for (const char *name : names) {
        fat_file f;
        std::string path = std::string("font/") + name;
        ASSERT_EQ(fat_open(&fs, &f, path.c_str(), FAT_WRITE | FAT_CREATE_NEW), FAT_OK) << name;
        std::string text = std::string("contents of ") + name;
        uint32_t done;
        ASSERT_EQ(fat_write(&f, text.data(), static_cast<uint32_t>(text.size()), &done), FAT_OK);
        fat_close(&f);
        EXPECT_EQ(read_all(path.c_str()), text);
        EXPECT_EQ(mtype(image, path), text) << name;
    }
    EXPECT_EQ(list("font"), (std::vector<std::string>{"readme.txt", "My Font.ttf", names[0], names[1],
                                                      names[2], names[3]}));
    expect_volume_consistent(image);
}

TEST_F(FatVolume, a_full_subdirectory_grows_by_a_cluster) {
    // 1024-byte clusters hold 32 entries; each of these names takes 3 (two long-name entries).
    for (int i = 0; i < 40; i++) {
        std::string path = "res/common/generated file number " + std::to_string(i) + ".txt";
        fat_file f;
        ASSERT_EQ(fat_open(&fs, &f, path.c_str(), FAT_WRITE | FAT_CREATE_NEW), FAT_OK) << i;
        uint32_t done;
        ASSERT_EQ(fat_write(&f, path.data(), static_cast<uint32_t>(path.size()), &done), FAT_OK);
        fat_close(&f);
    }
    std::vector<std::string> names = list("res/common");
    // The 40 new files join img_home.png, which keeps index 0, so file number 39 sits at index 40.
    // Even at a single entry each, 40 files could not fit in the 32 entries of one cluster.
    ASSERT_EQ(names.size(), 41u);
    EXPECT_EQ(names[40], "generated file number 39.txt");
    // Each file contains its own path, so an entry that pointed at another file's clusters would
    // show here.
    EXPECT_EQ(read_all("res/common/GENERATED FILE NUMBER 17.TXT"), "res/common/generated file number 17.txt");
    expect_volume_consistent(image);
}

TEST_F(FatVolume, a_write_after_a_seek_beyond_the_end_fills_the_gap_with_zeros) {
    fat_file f;
    ASSERT_EQ(fat_open(&fs, &f, "empty.dat", FAT_READ | FAT_WRITE), FAT_OK);
    ASSERT_EQ(fat_seek(&f, 3000), FAT_OK);
    uint32_t done;
    ASSERT_EQ(fat_write(&f, "end", 3, &done), FAT_OK);
    fat_close(&f);
    EXPECT_EQ(read_all("empty.dat"), std::string(3000, '\0') + "end");
    expect_volume_consistent(image);
}

TEST_F(FatVolume, filling_the_volume_ends_with_full_and_keeps_what_fit) {
    fat_file f;
    ASSERT_EQ(fat_open(&fs, &f, "filler.bin", FAT_WRITE | FAT_CREATE_NEW), FAT_OK);
    // Taken after the create, so it counts exactly the clusters the data can still use.
    uint32_t room = fat_free_clusters(&fs) * 1024;
    std::string chunk(64 * 1024, 'x');
    uint32_t total = 0, done = 0;
    fat_result r = FAT_OK;
    while (r == FAT_OK) {
        r = fat_write(&f, chunk.data(), static_cast<uint32_t>(chunk.size()), &done);
        // The failing write counts too, because it stores what fits before it reports full. The
        // sample files and directories use 312 of the 2535 clusters; with 2223 left, 34 chunks of
        // 64 clusters fit and the 35th write stores only 47 clusters.
        total += done;
    }
    EXPECT_EQ(r, FAT_ERR_FULL);
    EXPECT_EQ(total, room);
    EXPECT_EQ(fat_size(&f), room);
    fat_close(&f);
    EXPECT_EQ(fat_free_clusters(&fs), 0u);
    EXPECT_EQ(read_all("zeta.txt"), "last letter");
    expect_volume_consistent(image);
}

// A file whose clusters follow each other can be used where it lies; one whose chain jumps cannot.
TEST_F(FatVolume, a_file_in_consecutive_clusters_is_found_in_place_and_one_that_jumps_is_not) {
    // An ASSERT inside this lambda returns from the lambda only; the test itself goes on and
    // records the failure.
    auto put = [&](const char *path, const std::string &bytes, uint8_t mode) {
        fat_file f;
        ASSERT_EQ(fat_open(&fs, &f, path, FAT_WRITE | mode), FAT_OK);
        uint32_t done = 0;
        ASSERT_EQ(fat_write(&f, bytes.data(), static_cast<uint32_t>(bytes.size()), &done), FAT_OK);
        fat_close(&f);
    };
    // a takes one cluster and b takes three. Of the 2500 appended bytes, 324 fill a's first
    // cluster and the other 2176 need three more, which have to lie elsewhere because b was
    // written in between.
    const std::string a = pattern(700, 1), b = pattern(3000, 2), more = pattern(2500, 3);
    put("a.bin", a, FAT_CREATE_ALWAYS);
    put("b.bin", b, FAT_CREATE_ALWAYS);
    put("a.bin", more, FAT_OPEN_APPEND); // a's chain now jumps over b's clusters

    uint32_t sector = 0, size = 0;
    ASSERT_EQ(fat_contiguous_extent(&fs, "b.bin", &sector, &size), FAT_OK);
    EXPECT_EQ(size, 3000u);
    // The sector counts from the start of the volume, so times 512 it indexes the image directly,
    // without walking the FAT.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&image[size_t{sector} * 512]), size), b);
    ASSERT_EQ(fat_contiguous_extent(&fs, "res/big.bin", &sector, &size), FAT_OK); // ~300 clusters in a row
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(&image[size_t{sector} * 512]), size), BIG);

    // A chain with a jump gets the same code as a directory, DENIED, while reading it the normal
    // way still works.
    EXPECT_EQ(fat_contiguous_extent(&fs, "a.bin", &sector, &size), FAT_ERR_DENIED);
    EXPECT_EQ(read_all("a.bin"), a + more);
    EXPECT_EQ(fat_contiguous_extent(&fs, "res/common", &sector, &size), FAT_ERR_DENIED);
    EXPECT_EQ(fat_contiguous_extent(&fs, "missing.bin", &sector, &size), FAT_ERR_NO_FILE);
}
