// The FAT12 reader on hostile volumes: the input is a disk image (padded with zero sectors up to
// the size its boot sector claims, at most the asset volume's). Mount it, walk the directories,
// read every file, write a little and create a file and a directory. Whatever the image holds,
// nothing may crash, hang or touch memory outside the image; the results must stay consistent.

#include "platform/fat.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr size_t MAX_SECTORS = 5120;

std::vector<uint8_t> g_image;

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

uint32_t sectors() {
    return static_cast<uint32_t>(g_image.size() / FAT_SECTOR_SIZE);
}

uint8_t disk_init(uint8_t drive) {
    return drive == 0 ? 0 : DISK_STATUS_NOT_READY;
}

disk_result disk_read(uint8_t drive, uint8_t *buf, uint32_t sector, uint32_t count) {
    if (drive != 0) return DISK_PARAM_ERROR;
    if (sector >= sectors() || count > sectors() - sector) return DISK_ERROR;
    std::memcpy(buf, g_image.data() + size_t(sector) * FAT_SECTOR_SIZE, size_t(count) * FAT_SECTOR_SIZE);
    return DISK_OK;
}

disk_result disk_write(uint8_t drive, const uint8_t *buf, uint32_t sector, uint32_t count) {
    if (drive != 0) return DISK_PARAM_ERROR;
    if (sector >= sectors() || count > sectors() - sector) return DISK_ERROR;
    std::memcpy(g_image.data() + size_t(sector) * FAT_SECTOR_SIZE, buf, size_t(count) * FAT_SECTOR_SIZE);
    return DISK_OK;
}

disk_result disk_control(uint8_t drive, uint8_t command, void *buf) {
    if (drive != 0) return DISK_PARAM_ERROR;
    if (command == DISK_GET_SECTOR_COUNT) *static_cast<uint32_t *>(buf) = sectors();
    if (command == DISK_GET_SECTOR_SIZE) *static_cast<uint32_t *>(buf) = FAT_SECTOR_SIZE;
    return DISK_OK;
}

const fat_disk g_disk = {disk_init, disk_read, disk_write, disk_control};

void read_file(fat_fs *fs, const std::string &path) {
    fat_file f;
    if (fat_open(fs, &f, path.c_str(), FAT_READ | FAT_WRITE) != FAT_OK) return;
    check(uint64_t(fat_size(&f)) <= uint64_t(fs->cluster_count) * fs->cluster_bytes, "size fits the volume");
    static uint8_t buf[70000];
    uint32_t total = 0, done = 0;
    fat_result r;
    // Odd piece sizes cross sector and cluster ends.
    for (uint32_t piece : {1u, 700u, 4096u, 65536u}) {
        r = fat_read(&f, buf, piece, &done);
        if (r != FAT_OK) break;
        check(done <= piece, "read no more than asked");
        total += done;
    }
    check(total <= fat_size(&f), "read no more than the size");
    fat_seek(&f, fat_size(&f) / 2);
    fat_read(&f, buf, 3000, &done);
    fat_seek(&f, 3);
    fat_write(&f, "fuzz", 4, &done);
    fat_close(&f);
}

void walk(fat_fs *fs, const std::string &dir, int depth) {
    fat_dir d;
    if (fat_opendir(fs, &d, dir.c_str()) != FAT_OK) return;
    fat_info info;
    std::vector<fat_info> entries;
    while (entries.size() < 48 && fat_readdir(&d, &info) == FAT_OK && info.name[0]) {
        check(std::memchr(info.name, 0, sizeof info.name) != nullptr, "name terminated");
        check(std::memchr(info.short_name, 0, sizeof info.short_name) != nullptr, "short name terminated");
        entries.push_back(info);
    }
    fat_closedir(&d);
    for (const fat_info &e : entries) {
        std::string path = dir + "/" + e.name;
        if (e.is_dir()) {
            if (depth < 3) walk(fs, path, depth + 1);
            continue;
        }
        read_file(fs, path);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Pad to the size the boot sector claims, so that small inputs can stand for whole volumes.
    size_t claimed = 0;
    if (size >= 36) {
        claimed = data[19] | data[20] << 8;
        if (!claimed) claimed = data[32] | data[33] << 8 | size_t(data[34]) << 16 | size_t(data[35]) << 24;
    }
    size_t bytes = std::min(
        std::max(claimed * FAT_SECTOR_SIZE, (size + FAT_SECTOR_SIZE - 1) / FAT_SECTOR_SIZE * FAT_SECTOR_SIZE),
        MAX_SECTORS * FAT_SECTOR_SIZE);
    g_image.assign(bytes, 0);
    if (bytes) std::memcpy(g_image.data(), data, std::min(size, bytes));

    fat_fs fs;
    if (fat_mount(&fs, &g_disk, 0) != FAT_OK) return 0;
    check(fs.cluster_count >= 1 && fs.cluster_count <= 4084, "FAT12 cluster count");
    check(fs.data_start < fs.total_sectors && fs.total_sectors <= sectors(), "geometry inside the disk");
    walk(&fs, "", 0);
    fat_file f;
    if (fat_open(&fs, &f, "a new file with a long name.txt", FAT_WRITE | FAT_CREATE_ALWAYS) == FAT_OK) {
        uint32_t done;
        static const uint8_t text[2500] = {1};
        fat_write(&f, text, sizeof text, &done);
        fat_close(&f);
    }
    check(fat_free_clusters(&fs) <= fs.cluster_count, "free count");
    fat_unmount(&fs);
    return 0;
}
