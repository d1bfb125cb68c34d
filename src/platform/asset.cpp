#include "platform/asset.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

const uint8_t *g_image = nullptr; // the registered image, read-only
size_t g_image_size = 0;
// The RAM disk serves the read-only image itself; only the first write makes the copy that it
// serves from then on, so that a volume nobody writes costs neither the copy nor its memory.
const uint8_t *g_mounted = nullptr;
size_t g_mounted_size = 0;
std::vector<uint8_t> g_volume; // the written copy, empty until a write
bool g_disk_ready = false;
fat_fs g_fs;
char g_path[ASSET_PATH_MAX] = "";

uint32_t volume_sectors() {
    return static_cast<uint32_t>(g_mounted_size / FAT_SECTOR_SIZE);
}

bool in_volume(uint32_t sector, uint32_t count) {
    return sector < volume_sectors() && count <= volume_sectors() - sector;
}

const fat_disk g_ram_disk = {ram_disk_initialize, ram_disk_read, ram_disk_write, ram_disk_control};

// Drops a drive prefix: the volume is the current drive.
const char *volume_relative(const char *path) {
    if (std::strlen(path) > 2 && path[1] == ':') return path + 2;
    return path;
}

} // namespace

struct asset_file {
    fat_file file;
};

struct asset_stream {
    asset_file *file;
    uint32_t size;
    uint32_t pos;
};

// ---------------------------------------------------------------- RAM disk

uint8_t ram_disk_initialize(uint8_t drive) {
    if (drive != 0) return DISK_STATUS_NOT_READY;
    g_disk_ready = g_mounted != nullptr && g_mounted_size > 0;
    return g_disk_ready ? 0 : DISK_STATUS_NOT_READY;
}

disk_result ram_disk_read(uint8_t drive, uint8_t *buffer, uint32_t sector, uint32_t count) {
    if (drive != 0 || !buffer) return DISK_PARAM_ERROR;
    if (!g_disk_ready) return DISK_NOT_READY;
    if (!in_volume(sector, count)) return DISK_ERROR;
    std::memcpy(buffer, g_mounted + static_cast<size_t>(sector) * FAT_SECTOR_SIZE,
                static_cast<size_t>(count) * FAT_SECTOR_SIZE);
    return DISK_OK;
}

disk_result ram_disk_write(uint8_t drive, const uint8_t *buffer, uint32_t sector, uint32_t count) {
    if (drive != 0 || !buffer) return DISK_PARAM_ERROR;
    if (!g_disk_ready) return DISK_NOT_READY;
    if (!in_volume(sector, count)) return DISK_ERROR;
    if (g_volume.empty()) {
        g_volume.assign(g_mounted, g_mounted + g_mounted_size);
        g_mounted = g_volume.data();
    }
    std::memmove(g_volume.data() + static_cast<size_t>(sector) * FAT_SECTOR_SIZE, buffer,
                 static_cast<size_t>(count) * FAT_SECTOR_SIZE);
    return DISK_OK;
}

disk_result ram_disk_control(uint8_t drive, uint8_t command, void *buffer) {
    if (drive != 0) return DISK_PARAM_ERROR;
    if (!g_disk_ready) return DISK_NOT_READY;
    switch (command) {
    case DISK_SYNC:
        return DISK_OK;
    case DISK_GET_SECTOR_COUNT:
        if (!buffer) return DISK_PARAM_ERROR;
        *static_cast<uint32_t *>(buffer) = ASSET_DISK_REPORTED_SECTORS;
        return DISK_OK;
    case DISK_GET_SECTOR_SIZE:
        if (!buffer) return DISK_PARAM_ERROR;
        *static_cast<uint32_t *>(buffer) = FAT_SECTOR_SIZE;
        return DISK_OK;
    default:
        return DISK_PARAM_ERROR;
    }
}

const fat_disk *ram_disk() {
    return &g_ram_disk;
}

// ---------------------------------------------------------------- volume

void asset_volume_set_image(const uint8_t *data, size_t size) {
    g_image = data;
    g_image_size = data ? size : 0;
}

int asset_volume_mount() {
    fat_unmount(&g_fs);
    g_disk_ready = false;
    g_volume.clear();
    g_volume.shrink_to_fit();
    g_mounted = nullptr;
    g_mounted_size = 0;
    if (!g_image || g_image_size < FAT_SECTOR_SIZE) return -1;
    g_mounted = g_image;
    g_mounted_size = g_image_size / FAT_SECTOR_SIZE * FAT_SECTOR_SIZE;
    if (fat_mount(&g_fs, &g_ram_disk, 0) != FAT_OK) {
        g_mounted = nullptr;
        g_mounted_size = 0;
        g_disk_ready = false;
        return -1;
    }
    return 0;
}

bool asset_volume_mounted() {
    return g_fs.mounted;
}

fat_fs *asset_volume_fs() {
    return g_fs.mounted ? &g_fs : nullptr;
}

const char *asset_path(const char *path) {
    std::snprintf(g_path, sizeof g_path, "%c:%s", ASSET_DRIVE, path ? path : "");
    return g_path;
}

const char *asset_font_path() {
    char dir_path[8];
    std::snprintf(dir_path, sizeof dir_path, "%c:font", ASSET_DRIVE);
    fat_dir dir;
    if (fat_opendir(&g_fs, &dir, volume_relative(dir_path)) != FAT_OK) return nullptr;
    fat_info info;
    const char *found = nullptr;
    while (fat_readdir(&dir, &info) == FAT_OK && info.name[0]) {
        if (info.is_dir()) continue;
        const char *ext = std::strrchr(info.name, '.');
        if (!ext || strcasecmp(ext, ".ttf") != 0) continue;
        char joined[ASSET_PATH_MAX];
        int n = std::snprintf(joined, sizeof joined, "%s/%s", dir_path, info.name);
        if (n < 0 || static_cast<size_t>(n) >= sizeof joined) continue; // cannot be named in full
        std::memcpy(g_path, joined, static_cast<size_t>(n) + 1);
        found = g_path;
        break;
    }
    fat_closedir(&dir);
    return found;
}

// ---------------------------------------------------------------- files

asset_file *asset_fopen(const char *path, const char *mode) {
    if (!path || !mode) return nullptr;
    uint8_t flags;
    switch (mode[0]) {
    case 'r':
        flags = FAT_READ;
        break;
    case 'w':
        flags = FAT_WRITE | FAT_CREATE_ALWAYS;
        break;
    case 'a':
        flags = FAT_WRITE | FAT_OPEN_APPEND;
        break;
    default:
        return nullptr;
    }
    if (mode[1] == '+' || (mode[1] == 'b' && mode[2] == '+')) flags |= FAT_READ | FAT_WRITE;
    if (!g_fs.mounted) return nullptr;
    asset_file *f = new asset_file;
    if (fat_open(&g_fs, &f->file, volume_relative(path), flags) != FAT_OK) {
        delete f;
        return nullptr;
    }
    return f;
}

size_t asset_fread(void *buffer, size_t size, size_t count, asset_file *file) {
    if (!file || !buffer || size == 0 || count == 0) return 0;
    if (count > UINT32_MAX / size) count = UINT32_MAX / size;
    uint32_t done = 0;
    if (fat_read(&file->file, buffer, static_cast<uint32_t>(size * count), &done) != FAT_OK) return 0;
    return done / size;
}

size_t asset_fwrite(const void *buffer, size_t size, size_t count, asset_file *file) {
    if (!file || !buffer || size == 0 || count == 0) return 0;
    if (count > UINT32_MAX / size) count = UINT32_MAX / size;
    uint32_t done = 0;
    fat_write(&file->file, buffer, static_cast<uint32_t>(size * count), &done);
    return done / size;
}

long asset_fseek(asset_file *file, long offset, int whence) {
    if (!file) return -1;
    int64_t base;
    switch (whence) {
    case 0:
        base = 0;
        break;
    case 1:
        base = file->file.pos;
        break;
    case 2:
        base = file->file.size;
        break;
    default:
        return -1;
    }
    int64_t target = base + static_cast<int64_t>(offset);
    if (target < 0 || target > static_cast<int64_t>(UINT32_MAX)) return -1;
    if (fat_seek(&file->file, static_cast<uint32_t>(target)) != FAT_OK) return -1;
    return static_cast<long>(file->file.pos);
}

long asset_ftell(asset_file *file) {
    return file ? static_cast<long>(file->file.pos) : -1;
}

int asset_fclose(asset_file *file) {
    if (!file) return -1;
    fat_result r = fat_close(&file->file);
    delete file;
    return r == FAT_OK ? 0 : -1;
}

// ---------------------------------------------------------------- font stream

asset_stream *asset_stream_open(const char *path) {
    asset_file *f = asset_fopen(path, "rb");
    if (!f) return nullptr;
    long size = asset_fseek(f, 0, 2);
    if (size <= 0 || asset_fseek(f, 0, 0) != 0) {
        asset_fclose(f);
        return nullptr;
    }
    return new asset_stream{f, static_cast<uint32_t>(size), 0};
}

uint32_t asset_stream_size(const asset_stream *stream) {
    return stream ? stream->size : 0;
}

long asset_stream_read(asset_stream *stream, uint32_t pos, uint8_t *buffer, uint32_t count) {
    if (!stream) return -1;
    if (count == 0) return pos <= stream->size ? 0 : -1;
    if (!buffer) return -1;
    if (pos != stream->pos) {
        if (asset_fseek(stream->file, static_cast<long>(pos), 0) != static_cast<long>(pos)) return -1;
        stream->pos = pos;
    }
    size_t n = asset_fread(buffer, 1, count, stream->file);
    stream->pos += static_cast<uint32_t>(n);
    if (n == 0 && pos < stream->size) return -1;
    return static_cast<long>(n);
}

void asset_stream_close(asset_stream *stream) {
    if (!stream) return;
    asset_fclose(stream->file);
    delete stream;
}

const uint8_t *asset_view(const char *path, size_t *size) {
    if (!path || !size || !g_fs.mounted || g_mounted != g_image || !g_volume.empty()) return nullptr;
    uint32_t sector = 0, bytes = 0;
    if (fat_contiguous_extent(&g_fs, volume_relative(path), &sector, &bytes) != FAT_OK || bytes == 0)
        return nullptr;
    const size_t at = static_cast<size_t>(sector) * FAT_SECTOR_SIZE;
    if (at > g_mounted_size || bytes > g_mounted_size - at) return nullptr;
    *size = bytes;
    return g_image + at;
}

int asset_read_all(const char *path, std::vector<uint8_t> &out) {
    out.clear();
    asset_stream *s = asset_stream_open(path);
    if (!s) return -1;
    out.resize(s->size);
    uint32_t at = 0;
    while (at < s->size) {
        long n = asset_stream_read(s, at, out.data() + at, s->size - at);
        if (n <= 0) break;
        at += static_cast<uint32_t>(n);
    }
    asset_stream_close(s);
    if (at != out.size()) {
        out.clear();
        return -1;
    }
    return 0;
}
