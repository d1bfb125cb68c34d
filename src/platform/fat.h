#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A FAT12 file system with long file names, over a sector device. It serves the asset volume
// (asset.h) but knows nothing of it: tests and the fuzzer mount their own images.
//
// Everything read from the volume is treated as untrusted: the boot sector is checked before
// use, every cluster number is range-checked, every cluster chain that is followed is checked
// for loops, and a directory ends after 65536 entries at most. A bad volume fails to mount, a
// bad file fails to open or to read (FAT_ERR_CORRUPT); nothing reads outside the sectors the
// device reports and nothing loops forever.
//
// Names are matched without regard to case (ASCII, Latin-1, Greek and Cyrillic letters), against
// both the long name and the 8.3 name of an entry. Paths use '/' or '\\'; a leading separator is
// allowed; "." and ".." work as on disk. Writes go through to the device at once (the file's
// directory entry is updated after every write call), so there is nothing to flush.

constexpr uint32_t FAT_SECTOR_SIZE = 512;
constexpr size_t FAT_NAME_MAX = 255 * 3 + 1; // a 255-unit long name as UTF-8, and the NUL

// ---- the sector device below a volume ----

enum disk_result : int {
    DISK_OK = 0,
    DISK_ERROR = 1,
    DISK_WRITE_PROTECTED = 2,
    DISK_NOT_READY = 3,
    DISK_PARAM_ERROR = 4, // e.g. a drive number the device does not have
};

constexpr uint8_t DISK_STATUS_NOT_READY = 0x01; // a flag of initialize's result

enum disk_control_command : uint8_t {
    DISK_SYNC = 0,             // buffer unused
    DISK_GET_SECTOR_COUNT = 1, // buffer: uint32_t
    DISK_GET_SECTOR_SIZE = 2,  // buffer: uint32_t
};

struct fat_disk {
    uint8_t (*initialize)(uint8_t drive); // status flags, 0 when ready
    disk_result (*read)(uint8_t drive, uint8_t *buffer, uint32_t sector, uint32_t count);
    disk_result (*write)(uint8_t drive, const uint8_t *buffer, uint32_t sector,
                         uint32_t count);                                 // may be null
    disk_result (*control)(uint8_t drive, uint8_t command, void *buffer); // may be null
};

// ---- results ----

enum fat_result : int {
    FAT_OK = 0,
    FAT_ERR_DISK,           // the device failed a read or write
    FAT_ERR_NOT_READY,      // the device is not ready, or nothing is mounted
    FAT_ERR_NO_FS,          // not a FAT12 volume that this reader accepts
    FAT_ERR_NO_FILE,        // the last path element does not exist
    FAT_ERR_NO_PATH,        // a directory on the way does not exist or is a file
    FAT_ERR_INVALID_NAME,   // a path element that no entry can have
    FAT_ERR_DENIED,         // wrong access mode, a directory opened as a file, read-only entry
    FAT_ERR_EXIST,          // create-new of an existing name
    FAT_ERR_INVALID_OBJECT, // a file or directory that is not open, or from an earlier mount
    FAT_ERR_CORRUPT,        // a cluster chain or directory that breaks the format
    FAT_ERR_FULL,           // no free cluster or directory entry left
    FAT_ERR_PARAM,          // a null argument or an unknown mode
};

const char *fat_result_text(fat_result result);

// ---- open modes (fat_open) ----

constexpr uint8_t FAT_READ = 0x01;
constexpr uint8_t FAT_WRITE = 0x02;
constexpr uint8_t FAT_OPEN_EXISTING = 0x00;
constexpr uint8_t FAT_CREATE_NEW = 0x04;    // fails with FAT_ERR_EXIST when the file exists
constexpr uint8_t FAT_CREATE_ALWAYS = 0x08; // an existing file is cut to length 0
constexpr uint8_t FAT_OPEN_ALWAYS = 0x10;   // created when missing
constexpr uint8_t FAT_OPEN_APPEND = 0x30;   // as FAT_OPEN_ALWAYS, then positioned at the end

// ---- entry attributes ----

constexpr uint8_t FAT_ATTR_READ_ONLY = 0x01;
constexpr uint8_t FAT_ATTR_HIDDEN = 0x02;
constexpr uint8_t FAT_ATTR_SYSTEM = 0x04;
constexpr uint8_t FAT_ATTR_VOLUME = 0x08;
constexpr uint8_t FAT_ATTR_DIRECTORY = 0x10;
constexpr uint8_t FAT_ATTR_ARCHIVE = 0x20;

// ---- objects ----

struct fat_fs {
    const fat_disk *disk = nullptr;
    uint8_t drive = 0;
    bool mounted = false;
    uint32_t id = 0; // changes at every mount; files and directories of earlier mounts go stale
    uint32_t total_sectors = 0;
    uint32_t fat_start = 0;   // first sector of the first FAT
    uint32_t fat_sectors = 0; // sectors per FAT
    uint32_t fat_count = 0;
    uint32_t root_start = 0;
    uint32_t root_entries = 0;
    uint32_t data_start = 0;
    uint32_t cluster_count = 0; // data clusters, numbered 2 .. cluster_count + 1
    uint32_t sectors_per_cluster = 0;
    uint32_t cluster_bytes = 0;
    uint32_t free_hint = 2;
    std::vector<uint8_t> fat; // the first FAT's used part, whole sectors
    uint8_t window[FAT_SECTOR_SIZE] = {};
    uint32_t window_sector = UINT32_MAX; // UINT32_MAX: the window holds nothing
};

struct fat_file {
    fat_fs *fs = nullptr; // null: not open
    uint32_t id = 0;
    uint8_t mode = 0;
    uint8_t attr = 0;
    uint32_t size = 0;
    uint32_t pos = 0;
    uint32_t first_cluster = 0; // 0: no cluster yet
    uint32_t cluster = 0;       // a cluster of the chain, 0: none remembered
    uint32_t cluster_index = 0; // its place in the chain
    uint32_t entry_sector = 0;  // where the short directory entry lies
    uint32_t entry_offset = 0;
};

struct fat_dir {
    fat_fs *fs = nullptr; // null: not open
    uint32_t id = 0;
    uint32_t start = 0;   // first cluster, 0 for the root directory
    uint32_t cluster = 0; // the cluster that holds entry `index` (subdirectories)
    uint32_t index = 0;   // the next entry to read
    bool done = false;
    bool broken = false; // the chain broke after the last entry read
};

struct fat_info {
    char name[FAT_NAME_MAX]; // the long name when there is a valid one, else the 8.3 name; UTF-8
    char short_name[24];     // the 8.3 name, "NAME.EXT" (lower case where the entry says so); UTF-8
    uint8_t attr;
    uint32_t size;
    uint32_t cluster; // first cluster, 0 for none
    uint16_t date;    // FAT date and time of the last change
    uint16_t time;
    bool is_dir() const { return (attr & FAT_ATTR_DIRECTORY) != 0; }
};

// ---- volume ----

// Reads and checks the boot sector and loads the FAT. Fails with FAT_ERR_NO_FS for anything
// but a FAT12 volume with 512-byte sectors.
fat_result fat_mount(fat_fs *fs, const fat_disk *disk, uint8_t drive);
void fat_unmount(fat_fs *fs);
// Free clusters of a mounted volume (0 otherwise).
uint32_t fat_free_clusters(const fat_fs *fs);

// ---- files ----

fat_result fat_open(fat_fs *fs, fat_file *file, const char *path, uint8_t mode);
// Reads up to `count` bytes at the file's position; *done gets the number read (less at the end).
fat_result fat_read(fat_file *file, void *buffer, uint32_t count, uint32_t *done);
// Writes at the file's position, growing the file as needed; a gap left by a seek beyond the end
// reads back as zeros. *done gets the number written (less when the volume is full).
fat_result fat_write(fat_file *file, const void *buffer, uint32_t count, uint32_t *done);
// Moves the position. A read-only file stops at its end; a writable one may go beyond it.
fat_result fat_seek(fat_file *file, uint32_t pos);
fat_result fat_close(fat_file *file);
inline uint32_t fat_tell(const fat_file *file) {
    return file->pos;
}
inline uint32_t fat_size(const fat_file *file) {
    return file->size;
}

// ---- directories ----

fat_result fat_opendir(fat_fs *fs, fat_dir *dir, const char *path);
// Next entry in directory order, skipping deleted entries, the volume label and "." and "..".
// At the end: FAT_OK with info->name[0] == 0.
fat_result fat_readdir(fat_dir *dir, fat_info *info);
fat_result fat_closedir(fat_dir *dir);
// The entry at a path. The root directory itself has no entry: FAT_ERR_INVALID_NAME.
fat_result fat_stat(fat_fs *fs, const char *path, fat_info *info);

// Where a file's bytes lie when its clusters follow each other on the volume: the first sector of
// its data and its size. FAT_ERR_DENIED for a directory or a file whose chain jumps (it must then be
// read), FAT_ERR_CORRUPT for a chain shorter than the size or running on past it.
fat_result fat_contiguous_extent(fat_fs *fs, const char *path, uint32_t *first_sector, uint32_t *size);

// Checksum of an 8.3 name as stored in a directory entry, which its long-name entries repeat.
uint8_t fat_short_name_checksum(const uint8_t name[11]);
