// The FAT12 reader against damaged volumes: every failure is reported, nothing reads outside the
// image, nothing loops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "fat_test_image.h"
#include "platform/fat.h"

using namespace fat_test;

namespace {

// The volume has 1024-byte clusters: 3000 bytes fill two and use 952 bytes of the third.
const std::string THREE = pattern(3000, 11); // three clusters
// This takes 3000 sectors, more than the 2000 that the shortened device below keeps.
const std::string BIG = pattern(1500 * 1024, 12);

// Gives each test its own copy of one image that is built once for the suite. Tests damage the
// copy, then mount it and look at the result codes. The test disk reaches the copy through mem().
class FatDamage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        base() = make_image({{"A.TXT", THREE},
                             {"Long File Name.txt", "long"},
                             {"DIR/", ""},
                             {"DIR/INNER.TXT", "inner"},
                             {"BIG.BIN", BIG}});
    }
    // A function-local static lets the static suite setup and every test share one image. Tests
    // must treat it as read-only, since the later ones start from it.
    static std::vector<uint8_t> &base() {
        static std::vector<uint8_t> img;
        return img;
    }
    void SetUp() override {
        ASSERT_FALSE(base().empty());
        image = base();
        // mem() holds the address of the vector, not of its bytes, so a test may reassign or
        // resize image afterwards and the disk sees the new content.
        mem() = &image;
    }
    // The unmount also runs after tests whose mount failed. mem() is cleared because image is
    // destroyed with the fixture.
    void TearDown() override {
        fat_unmount(&fs);
        mem() = nullptr;
    }
    fat_result mount() { return fat_mount(&fs, &mem_disk, 0); }
    // name11 is the name as stored on disk: eight characters and three for the extension, padded
    // with spaces and without the dot. Bytes 26 and 27 of the entry hold the first cluster, low
    // byte first.
    uint32_t first_cluster(const char *name11) {
        uint8_t *e = root_entry(image, name11);
        EXPECT_NE(e, nullptr) << name11;
        return e ? (e[26] | e[27] << 8) : 0;
    }
    // Returns the first error from either the open or the read, so a test using it does not tell
    // which of the two failed. When the open fails, out is left unchanged.
    fat_result open_read(const char *path, std::string *out = nullptr) {
        fat_file f;
        fat_result r = fat_open(&fs, &f, path, FAT_READ);
        if (r != FAT_OK) return r;
        std::string buf(fat_size(&f), '\0');
        uint32_t done;
        r = fat_read(&f, buf.data(), static_cast<uint32_t>(buf.size()), &done);
        fat_close(&f);
        if (out) *out = buf.substr(0, done);
        return r;
    }
    std::vector<std::string> list(const char *path, fat_result *result = nullptr) {
        std::vector<std::string> names;
        fat_dir dir;
        fat_result r = fat_opendir(&fs, &dir, path);
        fat_info info;
        // An empty name marks the end of the directory. The loop therefore stops with FAT_OK after
        // a complete listing and with the error code after a broken one, and that is what result
        // receives.
        while (r == FAT_OK && (r = fat_readdir(&dir, &info)) == FAT_OK && info.name[0])
            names.push_back(info.name);
        if (result) *result = r;
        return names;
    }
    std::vector<uint8_t> image;
    fat_fs fs;
};

// damage edits a fresh copy of the image before it is mounted; what labels the case in a failure
// message.
struct boot_damage {
    const char *what;
    std::function<void(std::vector<uint8_t> &)> damage;
};

// FAT fields are stored low byte first.
void put16(std::vector<uint8_t> &img, size_t at, uint32_t v) {
    img[at] = static_cast<uint8_t>(v);
    img[at + 1] = static_cast<uint8_t>(v >> 8);
}

} // namespace

// The control case: it shows that the image and the helpers work, so that failures in the other
// tests come from the damage.
TEST_F(FatDamage, the_undamaged_volume_mounts_and_reads) {
    ASSERT_EQ(mount(), FAT_OK);
    std::string got;
    EXPECT_EQ(open_read("A.TXT", &got), FAT_OK);
    EXPECT_EQ(got, THREE);
    EXPECT_EQ(open_read("DIR/INNER.TXT", &got), FAT_OK);
    EXPECT_EQ(got, "inner");
}

TEST_F(FatDamage, a_damaged_boot_sector_fails_the_mount) {
    // Each case changes one property of the boot sector. Some values depend on the geometry: 16
    // entries of 32 bytes fill a sector, so 17 do not end on a sector boundary. One FAT sector
    // holds only 341 entries of 12 bits, too few for this volume. For the 32-bit size the 16-bit
    // field at 19 has to be zero, as otherwise that field is the one that counts. One sector per
    // cluster doubles the number of clusters, past what FAT12 can number.
    const boot_damage cases[] = {
        {"no signature", [](auto &img) { img[510] = 0; }},
        {"no jump", [](auto &img) { img[0] = 0; }},
        {"1024-byte sectors", [](auto &img) { put16(img, 11, 1024); }},
        {"3 sectors per cluster", [](auto &img) { img[13] = 3; }},
        {"0 sectors per cluster", [](auto &img) { img[13] = 0; }},
        {"no reserved sector", [](auto &img) { put16(img, 14, 0); }},
        {"no FAT", [](auto &img) { img[16] = 0; }},
        {"three FATs", [](auto &img) { img[16] = 3; }},
        {"no root entries", [](auto &img) { put16(img, 17, 0); }},
        {"17 root entries", [](auto &img) { put16(img, 17, 17); }},
        {"FAT of 0 sectors", [](auto &img) { put16(img, 22, 0); }},
        {"FAT too small", [](auto &img) { put16(img, 22, 1); }},
        {"larger than the disk", [](auto &img) { put16(img, 19, 5200); }},
        {"32-bit size beyond the disk",
         [](auto &img) { put16(img, 19, 0), put16(img, 32, 0xFFFF), put16(img, 34, 0xFF); }},
        {"no data area", [](auto &img) { put16(img, 19, 40); }},
        {"too many clusters for FAT12", [](auto &img) { img[13] = 1; }},
    };
    for (const boot_damage &c : cases) {
        image = base();
        c.damage(image);
        EXPECT_NE(mount(), FAT_OK) << c.what;
        // A failed mount must also leave the volume unusable: the flag stays false, and opening a
        // file is refused before any lookup.
        EXPECT_FALSE(fs.mounted) << c.what;
        fat_file f;
        EXPECT_EQ(fat_open(&fs, &f, "A.TXT", FAT_READ), FAT_ERR_NOT_READY) << c.what;
    }
}

TEST_F(FatDamage, an_empty_or_short_device_fails_the_mount) {
    image.clear();
    EXPECT_NE(mount(), FAT_OK);
    // One byte less than a sector, so not even the boot sector can be read whole.
    image.assign(511, 0);
    EXPECT_NE(mount(), FAT_OK);
    image = base();
    image.resize(4 * 512); // the boot sector alone, the FAT cut off
    EXPECT_NE(mount(), FAT_OK);
}

TEST_F(FatDamage, a_device_shorter_than_the_volume_fails_the_reads_beyond_its_end) {
    image.resize(2000 * 512);
    // The blind disk does not report its size, so the mount succeeds and the shortage only appears
    // on reading. A.TXT lies within the 2000 sectors that are left, while BIG.BIN needs 3000 and
    // must run past them.
    ASSERT_EQ(fat_mount(&fs, &mem_disk_blind, 0), FAT_OK); // no size report: cannot tell at mount
    EXPECT_EQ(open_read("A.TXT"), FAT_OK);
    EXPECT_EQ(open_read("BIG.BIN"), FAT_ERR_DISK);
}

// Describes one overwritten FAT link. For example, link 2 with target 0 makes the last cluster
// point back to the first; link 1 with target -1 and value 0xFFF ends the chain after two
// clusters.
struct chain_damage {
    const char *what;
    int link;       // which link of A.TXT's three-cluster chain to change (0: the first cluster's)
    int target;     // -1: absolute value below; else the chain's cluster with this index
    uint32_t value; // when target is -1
};

TEST_F(FatDamage, a_broken_cluster_chain_fails_the_open) {
    const chain_damage cases[] = {
        {"last cluster loops to the first", 2, 0, 0},
        {"a cluster points to itself", 1, 1, 0},
        {"a link to a free cluster", 0, -1, 0},
        {"a link to reserved cluster 1", 0, -1, 1},
        {"a link beyond the last cluster", 1, -1, 0xF00},
        {"a bad-cluster mark", 1, -1, 0xFF7},
        {"a reserved value", 1, -1, 0xFF0},
        {"the chain ends too early", 1, -1, 0xFFF},
    };
    for (const chain_damage &c : cases) {
        image = base();
        uint32_t first = first_cluster("A       TXT");
        uint32_t chain[3] = {first, get_fat(image, first), 0};
        chain[2] = get_fat(image, chain[1]);
        // The third link must be the end mark. This confirms that the chain has exactly three
        // clusters, which the indexes in the table rely on.
        ASSERT_EQ(get_fat(image, chain[2]), 0xFFFu);
        // A target picks a cluster number from the chain at run time, so the table does not depend
        // on where the image builder placed the file. Ending the chain at its second cluster
        // leaves 2048 bytes for a file of 3000.
        set_fat(image, chain[c.link], c.target < 0 ? c.value : chain[c.target]);
        // The mount still succeeds, because damage to a single chain only comes to light when that
        // file is used.
        ASSERT_EQ(mount(), FAT_OK) << c.what;
        EXPECT_EQ(open_read("A.TXT"), FAT_ERR_CORRUPT) << c.what;
        EXPECT_EQ(open_read("Long File Name.txt"), FAT_OK) << c.what << ": other files still read";
    }
}

TEST_F(FatDamage, a_damaged_directory_entry_fails_the_open) {
    struct entry_damage {
        const char *what;
        uint32_t cluster;
        uint32_t size;
    } cases[] = {
        {"first cluster beyond the volume", 0xFF0, 3000},
        {"first cluster 1", 1, 3000},
        {"no cluster for 3000 bytes", 0, 3000},
        {"a size the chain cannot hold", UINT32_MAX, 5000},
        {"a size larger than the volume", UINT32_MAX, 0xFFFFFFFF},
    };
    for (const entry_damage &c : cases) {
        image = base();
        uint8_t *e = root_entry(image, "A       TXT");
        ASSERT_NE(e, nullptr);
        // UINT32_MAX means that the first cluster stays as it is and only the size changes. The
        // three clusters hold 3072 bytes, so a size of 5000 does not fit them.
        if (c.cluster != UINT32_MAX)
            e[26] = static_cast<uint8_t>(c.cluster), e[27] = static_cast<uint8_t>(c.cluster >> 8);
        // The file size is a 32-bit value at bytes 28 to 31, low byte first.
        for (int k = 0; k < 4; k++)
            e[28 + k] = static_cast<uint8_t>(c.size >> (8 * k));
        ASSERT_EQ(mount(), FAT_OK) << c.what;
        EXPECT_EQ(open_read("A.TXT"), FAT_ERR_CORRUPT) << c.what;
    }
}

TEST_F(FatDamage, a_looping_subdirectory_fails_to_open_and_lookups_through_it_fail) {
    uint32_t dir = first_cluster("DIR        ");
    // The directory's first cluster now points to itself, so following the chain without a check
    // would never end.
    set_fat(image, dir, dir);
    ASSERT_EQ(mount(), FAT_OK);
    fat_result r;
    list("DIR", &r);
    EXPECT_EQ(r, FAT_ERR_CORRUPT);
    EXPECT_EQ(open_read("DIR/INNER.TXT"), FAT_ERR_CORRUPT);
    // The root directory of a FAT12 volume has its own fixed area and no cluster chain, so files
    // in it are still found.
    EXPECT_EQ(open_read("A.TXT"), FAT_OK);
}

TEST_F(FatDamage, a_subdirectory_beyond_the_volume_fails_to_open) {
    uint8_t *e = root_entry(image, "DIR        ");
    ASSERT_NE(e, nullptr);
    // The two bytes form cluster 0xFF0, which lies beyond the last cluster of this volume.
    e[26] = 0xF0;
    e[27] = 0x0F;
    ASSERT_EQ(mount(), FAT_OK);
    fat_result r;
    list("DIR", &r);
    EXPECT_EQ(r, FAT_ERR_CORRUPT);
    EXPECT_EQ(open_read("DIR/INNER.TXT"), FAT_ERR_CORRUPT);
}

// The long-name entries of "Long File Name.txt": the two entries before its short entry.
static uint8_t *long_name_entries(std::vector<uint8_t> &img, int *count) {
    layout l = layout_of(img);
    uint8_t *root = img.data() + size_t(l.root_start) * 512;
    for (uint32_t i = 0; i < l.root_entries; i++) {
        uint8_t *e = root + i * 32;
        // Attribute 0x0F marks a long-name entry, so this looks for the short entry that carries
        // the generated name.
        if (e[11] != 0x0F && std::memcmp(e, "LONGFI~1TXT", 11) == 0) {
            int n = 0;
            // Counts back over the long-name entries in front of it. The check against i keeps the
            // walk from leaving the start of the root directory.
            while (n < static_cast<int>(i) && (e - 32 * (n + 1))[11] == 0x0F)
                n++;
            *count = n;
            // Points at the entry stored first, which holds the last part of the name and has the
            // highest ordinal.
            return e - 32 * n;
        }
    }
    return nullptr;
}

TEST_F(FatDamage, a_long_name_that_does_not_check_out_gives_way_to_the_short_name) {
    // In a long-name entry byte 0 is the ordinal, with 0x40 added on the entry stored first; byte
    // 13 is a checksum of the short name, and the cluster field at 26 must be zero. Here the two
    // ordinals are 0x42 and 0x01, so writing 0x03 into the second breaks the countdown. Ordinal 21
    // is too high because 20 entries of 13 characters already cover the longest name of 255.
    const struct {
        const char *what;
        std::function<void(uint8_t *lfn, int n)> damage;
    } cases[] = {
        {"checksum of one entry", [](uint8_t *lfn, int) { lfn[13] ^= 0x5A; }},
        {"checksum of every entry",
         [](uint8_t *lfn, int n) {
             for (int k = 0; k < n; k++)
                 lfn[32 * k + 13] ^= 0x5A;
         }},
        {"first entry without its flag", [](uint8_t *lfn, int) { lfn[0] &= 0x3F; }},
        {"an entry deleted",
         [](uint8_t *lfn, int n) {
             // 0xE5 in the first byte marks an entry as deleted. Removing the second entry leaves
             // the first without the rest of its name.
             if (n > 1)
                 lfn[32] = 0xE5;
             else
                 lfn[0] = 0xE5;
         }},
        {"ordinal out of sequence", [](uint8_t *lfn, int n) { lfn[32 * (n - 1)] = 0x03; }},
        {"a cluster in a long-name entry", [](uint8_t *lfn, int) { lfn[26] = 1; }},
        {"ordinal 0", [](uint8_t *lfn, int) { lfn[0] = 0x40; }},
        {"ordinal 21", [](uint8_t *lfn, int) { lfn[0] = 0x40 | 21; }},
    };
    for (const auto &c : cases) {
        image = base();
        int n = 0;
        uint8_t *lfn = long_name_entries(image, &n);
        ASSERT_NE(lfn, nullptr);
        // An entry holds 13 characters and the name has 18, so it needs two. The damage at offset
        // 32 relies on this, as with one entry it would hit the short entry.
        ASSERT_EQ(n, 2);
        c.damage(lfn, n);
        ASSERT_EQ(mount(), FAT_OK) << c.what;
        std::vector<std::string> names = list("");
        EXPECT_NE(std::find(names.begin(), names.end(), "LONGFI~1.TXT"), names.end()) << c.what;
        EXPECT_EQ(std::find(names.begin(), names.end(), "Long File Name.txt"), names.end()) << c.what;
        // The long name must be gone for lookups as well as for listings, while the file stays
        // reachable by its short name in any case.
        EXPECT_EQ(open_read("Long File Name.txt"), FAT_ERR_NO_FILE) << c.what;
        EXPECT_EQ(open_read("longfi~1.txt"), FAT_OK) << c.what;
    }
}

TEST_F(FatDamage, a_root_directory_without_an_end_mark_ends_at_its_last_entry) {
    layout l = layout_of(image);
    uint8_t *root = image.data() + size_t(l.root_start) * 512;
    // Fills every slot so that no entry starts with 0, which would mark the end. Letters 4 and 5
    // count in base 26: entry 27 becomes JUNKBB, so names stay distinct up to 676 entries.
    for (uint32_t i = 0; i < l.root_entries; i++) {
        uint8_t *e = root + i * 32;
        std::memset(e, 0, 32);
        std::memcpy(e, "JUNK       ", 11);
        e[4] = static_cast<uint8_t>('A' + i % 26);
        e[5] = static_cast<uint8_t>('A' + i / 26);
        e[11] = 0x20;
    }
    ASSERT_EQ(mount(), FAT_OK);
    fat_result r;
    EXPECT_EQ(list("", &r).size(), l.root_entries);
    EXPECT_EQ(r, FAT_OK);
    fat_file f;
    // The root directory of a FAT12 volume cannot grow, so with every slot taken there is no room
    // for a new name.
    EXPECT_EQ(fat_open(&fs, &f, "NEWFILE.TXT", FAT_WRITE | FAT_CREATE_NEW), FAT_ERR_FULL);
}

TEST_F(FatDamage, blank_and_label_entries_are_skipped) {
    int n = 0;
    uint8_t *lfn = long_name_entries(image, &n);
    ASSERT_NE(lfn, nullptr);
    uint8_t *label = lfn + 32 * n + 32 * 5; // unused entries after the last file
    std::memcpy(label, "VOLUMELABEL", 11);
    // Attribute 0x08 marks a volume label, which is not a file.
    label[11] = 0x08;
    std::memset(label + 32, ' ', 11); // a blank name
    label[32 + 11] = 0x20;
    std::memcpy(label + 64, "AFTER   TXT", 11);
    label[64 + 11] = 0x20;
    // Fill the holes before them so the directory does not end early.
    for (uint8_t *e = lfn + 32 * (n + 1); e < label; e += 32)
        if (e[0] == 0) e[0] = 0xE5;
    ASSERT_EQ(mount(), FAT_OK);
    std::vector<std::string> names = list("");
    // list() stops at an empty name, so a blank entry that was not skipped would end the listing
    // early. Finding AFTER.TXT last shows that the reader went past both the label and the blank.
    EXPECT_EQ(names.back(), "AFTER.TXT");
    EXPECT_EQ(std::find(names.begin(), names.end(), "VOLUMELABEL"), names.end());
    EXPECT_EQ(std::count(names.begin(), names.end(), ""), 0);
}

// Random damage to the structures of a small volume: whatever happens, nothing crashes, hangs or
// reads out of bounds (run under AddressSanitizer in the sanitizer build).
TEST(FatRandomDamage, survives_random_damage_to_the_boot_sector_fat_and_directories) {
    std::vector<uint8_t> small = make_image({{"one.txt", pattern(5000, 1)},
                                             {"sub/", ""},
                                             {"sub/a long name indeed.bin", pattern(20000, 2)},
                                             {"sub/deeper/", ""},
                                             {"sub/deeper/x.txt", "x"}},
                                            400, 1);
    ASSERT_FALSE(small.empty());
    layout l = layout_of(small);
    size_t meta = size_t(l.data_start + 8) * 512; // boot sector, FATs, root and the first clusters
    // The fixed seed gives the same damage on every run, so a failing round can be repeated.
    std::mt19937 rng(1234);
    std::vector<uint8_t> img;
    mem() = &img;
    int mounted = 0;
    for (int round = 0; round < 600; round++) {
        img = small;
        // Each round overwrites one to eight bytes at random places within the metadata.
        int flips = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < flips; k++)
            img[rng() % meta] = static_cast<uint8_t>(rng());
        // The rounds that cut the image short are all even, so they always use the blind disk
        // below. The mount is then not told that the device is too small, and the missing sectors
        // are met during later reads.
        if (round % 50 == 0) img.resize(rng() % img.size());
        fat_fs fs;
        if (fat_mount(&fs, round % 2 ? &mem_disk : &mem_disk_blind, 0) != FAT_OK) continue;
        mounted++;
        // The paths with ".." follow links stored in the directories themselves, which may be
        // damaged too.
        for (const char *d : {"", "sub", "sub/deeper", "SUB/..", "sub/deeper/../.."}) {
            fat_dir dir;
            if (fat_opendir(&fs, &dir, d) != FAT_OK) continue;
            fat_info info;
            // The guard limits how many entries one listing may return, so a damaged directory
            // cannot keep this loop going without end.
            for (int guard = 0; guard < 70000 && fat_readdir(&dir, &info) == FAT_OK && info.name[0];
                 guard++) {
                if (info.is_dir()) continue;
                std::string path = std::string(d) + "/" + info.name;
                fat_file f;
                // Opening for writing as well takes the damaged chains through the write path.
                // Changes land in img, which is copied afresh from small at the start of the next
                // round.
                if (fat_open(&fs, &f, path.c_str(), FAT_READ | FAT_WRITE) != FAT_OK) continue;
                char buf[4096];
                uint32_t done;
                while (fat_read(&f, buf, sizeof buf, &done) == FAT_OK && done) {}
                // The one-byte x.txt is shorter than 100 bytes, so this also tries a position past
                // the end of a file. Results are ignored here, since any of these calls may
                // rightly fail on a damaged volume.
                fat_seek(&f, 100);
                fat_write(&f, "damage", 6, &done);
                fat_close(&f);
            }
        }
        fat_file f;
        // Creating a file makes the code search the damaged FAT for free clusters and the damaged
        // directory for a free slot.
        if (fat_open(&fs, &f, "sub/new file.txt", FAT_WRITE | FAT_CREATE_ALWAYS) == FAT_OK) {
            uint32_t done;
            std::string text(3000, 'n');
            fat_write(&f, text.data(), 3000, &done);
            fat_close(&f);
        }
        fat_unmount(&fs);
    }
    // img is local to this test, so the shared pointer must not outlive it.
    mem() = nullptr;
    EXPECT_GT(mounted, 100) << "most damage leaves a mountable volume, so the deeper paths run";
}
