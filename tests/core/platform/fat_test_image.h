#pragma once
// Test volumes made the way the build makes the asset volume: mkfs.fat, then mmd and mcopy,
// which write long file names. Also a memory disk to mount them on.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/fat.h"

namespace fat_test {

struct entry {
    std::string path;    // below the root; a path ending in '/' is a directory
    std::string content; // for files
};

class scratch_dir {
public:
    scratch_dir() {
        const char *t = std::getenv("TMPDIR");
        std::string tmpl = std::string(t && t[0] ? t : "/tmp") + "/ktm20_fat_XXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        if (mkdtemp(buf.data())) path_ = buf.data();
    }
    ~scratch_dir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

inline int run(const std::string &cmd) {
    return std::system(("MTOOLS_SKIP_CHECK=1 " + cmd + " >/dev/null 2>&1").c_str());
}

inline std::vector<uint8_t> read_file(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> build_image(const std::vector<entry> &entries, uint32_t sectors,
                                        uint32_t sectors_per_cluster);

// A FAT12 image of `sectors` sectors with these entries, added in this order. Empty (and a
// test failure) when the tools fail. Each test runs in a process of its own, so images are kept
// in the temporary directory by a hash of what they hold, to make them once per run.
inline std::vector<uint8_t> make_image(const std::vector<entry> &entries, uint32_t sectors = 5119,
                                       uint32_t sectors_per_cluster = 2) {
    uint64_t h = 1469598103934665603ull; // FNV-1a over everything that shapes the image
    auto mix = [&h](const std::string &s) {
        for (unsigned char c : s + '\x1f')
            h = (h ^ c) * 1099511628211ull;
    };
    mix("v1 " + std::to_string(sectors) + " " + std::to_string(sectors_per_cluster));
    for (const entry &e : entries)
        mix(e.path), mix(e.content);
    const char *t = std::getenv("TMPDIR");
    std::string cache_dir =
        std::string(t && t[0] ? t : "/tmp") + "/ktm20_fat_images_" + std::to_string(getuid());
    char name[40];
    std::snprintf(name, sizeof name, "/%016llx.img", static_cast<unsigned long long>(h));
    std::string cached = cache_dir + name;
    std::vector<uint8_t> img = read_file(cached);
    if (img.size() == size_t(sectors) * 512) return img;
    img = build_image(entries, sectors, sectors_per_cluster);
    if (!img.empty()) {
        mkdir(cache_dir.c_str(), 0700);
        std::string tmp = cached + "." + std::to_string(getpid());
        write_file(tmp, img);
        std::rename(tmp.c_str(), cached.c_str()); // whole or not at all, also with tests in parallel
    }
    return img;
}

inline std::vector<uint8_t> build_image(const std::vector<entry> &entries, uint32_t sectors,
                                        uint32_t sectors_per_cluster) {
    scratch_dir dir;
    if (dir.path().empty()) {
        ADD_FAILURE() << "no scratch directory";
        return {};
    }
    std::string img = dir.path() + "/volume.img";
    if (std::FILE *f = std::fopen(img.c_str(), "wb")) std::fclose(f);
    if (truncate(img.c_str(), static_cast<off_t>(sectors) * 512) != 0 ||
        run("mkfs.fat -F 12 -s " + std::to_string(sectors_per_cluster) + " -S 512 -a --invariant '" + img +
            "'") != 0) {
        ADD_FAILURE() << "mkfs.fat failed (dosfstools installed?)";
        return {};
    }
    int n = 0;
    for (const entry &e : entries) {
        if (!e.path.empty() && e.path.back() == '/') {
            if (run("mmd -i '" + img + "' '::/" + e.path.substr(0, e.path.size() - 1) + "'") != 0) {
                ADD_FAILURE() << "mmd " << e.path << " failed (mtools installed?)";
                return {};
            }
            continue;
        }
        std::string host = dir.path() + "/f" + std::to_string(n++);
        write_file(host, std::vector<uint8_t>(e.content.begin(), e.content.end()));
        if (run("mcopy -i '" + img + "' -m '" + host + "' '::/" + e.path + "'") != 0) {
            ADD_FAILURE() << "mcopy " << e.path << " failed (mtools installed?)";
            return {};
        }
    }
    return read_file(img);
}

// Runs a command on an image written to a scratch file; "{}" in cmd stands for its path.
inline int on_image_file(const std::vector<uint8_t> &image, const std::string &cmd,
                         std::string *output = nullptr) {
    scratch_dir dir;
    std::string img = dir.path() + "/check.img";
    write_file(img, image);
    std::string c = cmd;
    for (size_t at; (at = c.find("{}")) != std::string::npos;)
        c.replace(at, 2, "'" + img + "'");
    std::string out = dir.path() + "/out.txt";
    int rc = std::system(("MTOOLS_SKIP_CHECK=1 " + c + " >'" + out + "' 2>&1").c_str());
    if (output) {
        std::vector<uint8_t> bytes = read_file(out);
        output->assign(bytes.begin(), bytes.end());
    }
    return rc;
}

// Deterministic bytes for file contents.
inline std::string pattern(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        s[i] = static_cast<char>(x);
    }
    return s;
}

// ---- a memory disk (drive 0) over a vector the test owns ----

inline std::vector<uint8_t> *&mem() {
    static std::vector<uint8_t> *image = nullptr;
    return image;
}
inline uint32_t mem_sectors() {
    return mem() ? static_cast<uint32_t>(mem()->size() / 512) : 0;
}
inline uint8_t mem_init(uint8_t drive) {
    return drive == 0 && mem() ? 0 : DISK_STATUS_NOT_READY;
}
inline disk_result mem_read(uint8_t drive, uint8_t *buf, uint32_t sector, uint32_t count) {
    if (drive != 0) return DISK_PARAM_ERROR;
    if (sector >= mem_sectors() || count > mem_sectors() - sector) return DISK_ERROR;
    std::memcpy(buf, mem()->data() + size_t(sector) * 512, size_t(count) * 512);
    return DISK_OK;
}
inline disk_result mem_write(uint8_t drive, const uint8_t *buf, uint32_t sector, uint32_t count) {
    if (drive != 0) return DISK_PARAM_ERROR;
    if (sector >= mem_sectors() || count > mem_sectors() - sector) return DISK_ERROR;
    std::memcpy(mem()->data() + size_t(sector) * 512, buf, size_t(count) * 512);
    return DISK_OK;
}
inline disk_result mem_control(uint8_t drive, uint8_t cmd, void *buf) {
    if (drive != 0) return DISK_PARAM_ERROR;
    if (cmd == DISK_GET_SECTOR_COUNT) *static_cast<uint32_t *>(buf) = mem_sectors();
    if (cmd == DISK_GET_SECTOR_SIZE) *static_cast<uint32_t *>(buf) = 512;
    return DISK_OK;
}
inline const fat_disk mem_disk = {mem_init, mem_read, mem_write, mem_control};
// The same without a size report: the file system learns the size only from failing reads.
inline const fat_disk mem_disk_blind = {mem_init, mem_read, mem_write, nullptr};

// ---- reading the image's structures, for tests that damage them ----

struct layout {
    uint32_t fat_start, fat_sectors, fats, root_start, root_entries, data_start, spc;
};

inline layout layout_of(const std::vector<uint8_t> &img) {
    layout l{};
    l.spc = img[13];
    l.fat_start = img[14] | img[15] << 8;
    l.fats = img[16];
    l.root_entries = img[17] | img[18] << 8;
    l.fat_sectors = img[22] | img[23] << 8;
    l.root_start = l.fat_start + l.fats * l.fat_sectors;
    l.data_start = l.root_start + l.root_entries * 32 / 512;
    return l;
}

// Sets a FAT12 entry in every copy of the FAT.
inline void set_fat(std::vector<uint8_t> &img, uint32_t cluster, uint32_t value) {
    layout l = layout_of(img);
    for (uint32_t k = 0; k < l.fats; k++) {
        uint8_t *fat = img.data() + size_t(l.fat_start + k * l.fat_sectors) * 512;
        uint32_t off = cluster + cluster / 2;
        if (cluster & 1) {
            fat[off] = static_cast<uint8_t>((fat[off] & 0x0F) | (value << 4 & 0xF0));
            fat[off + 1] = static_cast<uint8_t>(value >> 4);
        } else {
            fat[off] = static_cast<uint8_t>(value);
            fat[off + 1] = static_cast<uint8_t>((fat[off + 1] & 0xF0) | (value >> 8 & 0x0F));
        }
    }
}

inline uint32_t get_fat(const std::vector<uint8_t> &img, uint32_t cluster) {
    layout l = layout_of(img);
    const uint8_t *fat = img.data() + size_t(l.fat_start) * 512;
    uint32_t off = cluster + cluster / 2;
    uint32_t v = fat[off] | fat[off + 1] << 8;
    return (cluster & 1) ? v >> 4 : v & 0xFFF;
}

// The raw 32-byte short entry of a root-directory file by its 11-byte name ("NAME    EXT").
inline uint8_t *root_entry(std::vector<uint8_t> &img, const char *name11) {
    layout l = layout_of(img);
    for (uint32_t i = 0; i < l.root_entries; i++) {
        uint8_t *e = img.data() + size_t(l.root_start) * 512 + i * 32;
        if (e[0] == 0) break;
        if (e[11] != 0x0F && std::memcmp(e, name11, 11) == 0) return e;
    }
    return nullptr;
}

} // namespace fat_test
