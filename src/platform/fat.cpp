#include "platform/fat.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>

#include "platform/byte_order.h"
#include "platform/utf8.h"

namespace {

constexpr uint32_t SECTOR = FAT_SECTOR_SIZE;
constexpr uint32_t ENTRY = 32;
constexpr uint32_t ENTRIES_PER_SECTOR = SECTOR / ENTRY;
constexpr uint32_t FAT12_MAX_CLUSTERS = 4084; // from 4085 clusters on a volume is FAT16
constexpr uint32_t END_OF_CHAIN = 0xFF8;      // 0xFF8..0xFFF end a chain
constexpr uint32_t CHAIN_END_MARK = 0xFFF;
constexpr uint32_t DIR_MAX_ENTRIES = 65536;
constexpr uint32_t LFN_CHARS = 13;
constexpr uint32_t LFN_MAX_ENTRIES = 20; // 255 units
constexpr uint32_t NAME_MAX_UNITS = 255;
constexpr uint8_t ATTR_LFN = 0x0F;
constexpr uint8_t DELETED = 0xE5;
constexpr uint8_t NT_LOWER_BASE = 0x08;
constexpr uint8_t NT_LOWER_EXT = 0x10;
// Where the 13 UTF-16 units of a long-name entry lie.
constexpr uint8_t LFN_OFFSETS[LFN_CHARS] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

uint32_t g_next_mount_id = 1;

// ---------------------------------------------------------------- sectors

fat_result read_sectors(fat_fs *fs, uint8_t *buf, uint32_t sector, uint32_t count) {
    if (sector >= fs->total_sectors || count > fs->total_sectors - sector) return FAT_ERR_CORRUPT;
    return fs->disk->read(fs->drive, buf, sector, count) == DISK_OK ? FAT_OK : FAT_ERR_DISK;
}

fat_result write_sectors(fat_fs *fs, const uint8_t *buf, uint32_t sector, uint32_t count) {
    if (sector >= fs->total_sectors || count > fs->total_sectors - sector) return FAT_ERR_CORRUPT;
    if (!fs->disk->write) return FAT_ERR_DENIED;
    if (fs->window_sector != UINT32_MAX && fs->window_sector >= sector &&
        fs->window_sector - sector < count && buf != fs->window)
        std::memcpy(fs->window, buf + (fs->window_sector - sector) * SECTOR, SECTOR);
    disk_result r = fs->disk->write(fs->drive, buf, sector, count);
    if (r == DISK_WRITE_PROTECTED) return FAT_ERR_DENIED;
    return r == DISK_OK ? FAT_OK : FAT_ERR_DISK;
}

fat_result load_window(fat_fs *fs, uint32_t sector) {
    if (fs->window_sector == sector) return FAT_OK;
    fs->window_sector = UINT32_MAX;
    fat_result r = read_sectors(fs, fs->window, sector, 1);
    if (r == FAT_OK) fs->window_sector = sector;
    return r;
}

// ---------------------------------------------------------------- the FAT

bool is_data_cluster(const fat_fs *fs, uint32_t c) {
    return c >= 2 && c - 2 < fs->cluster_count;
}

uint32_t fat_get(const fat_fs *fs, uint32_t c) {
    if (!is_data_cluster(fs, c)) return 1; // never a valid link
    uint32_t off = c + c / 2;
    uint32_t v = le16_get(&fs->fat[off]);
    return (c & 1) ? v >> 4 : v & 0xFFF;
}

fat_result fat_set(fat_fs *fs, uint32_t c, uint32_t v) {
    if (!is_data_cluster(fs, c)) return FAT_ERR_CORRUPT;
    uint32_t off = c + c / 2;
    if (c & 1) {
        fs->fat[off] = static_cast<uint8_t>((fs->fat[off] & 0x0F) | (v << 4 & 0xF0));
        fs->fat[off + 1] = static_cast<uint8_t>(v >> 4);
    } else {
        fs->fat[off] = static_cast<uint8_t>(v);
        fs->fat[off + 1] = static_cast<uint8_t>((fs->fat[off + 1] & 0xF0) | (v >> 8 & 0x0F));
    }
    // Write the changed sectors (an entry may straddle two) to every copy of the FAT.
    uint32_t first = off / SECTOR, last = (off + 1) / SECTOR;
    for (uint32_t s = first; s <= last; s++)
        for (uint32_t k = 0; k < fs->fat_count; k++) {
            fat_result r =
                write_sectors(fs, &fs->fat[s * SECTOR], fs->fat_start + k * fs->fat_sectors + s, 1);
            if (r != FAT_OK) return r;
        }
    return FAT_OK;
}

// Follows one link: FAT_OK with *next, FAT_OK with *next = 0 at the end, or FAT_ERR_CORRUPT for a
// free, reserved, bad or out-of-range link.
fat_result chain_next(const fat_fs *fs, uint32_t c, uint32_t *next) {
    uint32_t v = fat_get(fs, c);
    if (v >= END_OF_CHAIN) {
        *next = 0;
        return FAT_OK;
    }
    if (!is_data_cluster(fs, v)) return FAT_ERR_CORRUPT;
    *next = v;
    return FAT_OK;
}

// Walks a whole chain: every link a data cluster, no cluster twice. *length gets its length.
fat_result chain_check(const fat_fs *fs, uint32_t start, uint32_t *length) {
    if (!is_data_cluster(fs, start)) return FAT_ERR_CORRUPT;
    std::vector<uint8_t> seen((fs->cluster_count + 2 + 7) / 8);
    uint32_t c = start, n = 0;
    while (c) {
        if (seen[c >> 3] & (1u << (c & 7))) return FAT_ERR_CORRUPT; // a loop
        seen[c >> 3] = static_cast<uint8_t>(seen[c >> 3] | (1u << (c & 7)));
        n++;
        if (chain_next(fs, c, &c) != FAT_OK) return FAT_ERR_CORRUPT;
    }
    *length = n;
    return FAT_OK;
}

fat_result alloc_cluster(fat_fs *fs, uint32_t prev, uint32_t *out) {
    for (uint32_t i = 0; i < fs->cluster_count; i++) {
        uint32_t c = 2 + (fs->free_hint - 2 + i) % fs->cluster_count;
        if (fat_get(fs, c) != 0) continue;
        fat_result r = fat_set(fs, c, CHAIN_END_MARK);
        if (r == FAT_OK && prev) r = fat_set(fs, prev, c);
        if (r != FAT_OK) return r;
        fs->free_hint = c + 1 < fs->cluster_count + 2 ? c + 1 : 2;
        *out = c;
        return FAT_OK;
    }
    return FAT_ERR_FULL;
}

// Frees a chain; stops quietly at a broken link or a loop (what it freed stays freed).
fat_result free_chain(fat_fs *fs, uint32_t c) {
    for (uint32_t hops = 0; is_data_cluster(fs, c) && hops < fs->cluster_count; hops++) {
        uint32_t v = fat_get(fs, c);
        if (v == 0) break; // already free: a loop back into what we freed
        fat_result r = fat_set(fs, c, 0);
        if (r != FAT_OK) return r;
        if (v >= END_OF_CHAIN) break;
        c = v;
    }
    return FAT_OK;
}

uint32_t cluster_sector(const fat_fs *fs, uint32_t c) {
    return fs->data_start + (c - 2) * fs->sectors_per_cluster;
}

fat_result zero_cluster(fat_fs *fs, uint32_t c) {
    uint8_t zero[SECTOR] = {};
    for (uint32_t s = 0; s < fs->sectors_per_cluster; s++) {
        fat_result r = write_sectors(fs, zero, cluster_sector(fs, c) + s, 1);
        if (r != FAT_OK) return r;
    }
    return FAT_OK;
}

// ---------------------------------------------------------------- names

// Upper case of a code point for name matching: ASCII, Latin-1, Greek and Cyrillic letters.
uint32_t fold(uint32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c == 0xFF) return 0x178;
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

// Decodes UTF-8; false for a malformed sequence, an overlong form or a surrogate.
bool decode_name(const char *s, size_t n, std::u32string *out) {
    out->clear();
    for (size_t i = 0; i < n;) {
        uint32_t c;
        const size_t len = utf8_decode(s + i, n - i, &c);
        if (len == 0) return false;
        out->push_back(c);
        i += len;
    }
    return true;
}

// The 8.3 name of an entry as text; bytes above 0x7F are taken as Latin-1.
void short_name_text(const uint8_t *e, char *out, size_t cap, size_t *len_out = nullptr) {
    size_t len = 0;
    out[0] = 0;
    int base_end = 8, ext_end = 11;
    while (base_end > 0 && e[base_end - 1] == ' ')
        base_end--;
    while (ext_end > 8 && e[ext_end - 1] == ' ')
        ext_end--;
    for (int i = 0; i < base_end; i++) {
        uint32_t c = (i == 0 && e[0] == 0x05) ? DELETED : e[i];
        if ((e[12] & NT_LOWER_BASE) && c >= 'A' && c <= 'Z') c += 32;
        utf8_append(out, cap, &len, c);
    }
    if (ext_end > 8) {
        utf8_append(out, cap, &len, '.');
        for (int i = 8; i < ext_end; i++) {
            uint32_t c = e[i];
            if ((e[12] & NT_LOWER_EXT) && c >= 'A' && c <= 'Z') c += 32;
            utf8_append(out, cap, &len, c);
        }
    }
    if (len_out) *len_out = len;
}

bool names_equal(const std::u32string &a, const std::u32string &b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++)
        if (fold(a[i]) != fold(b[i])) return false;
    return true;
}

size_t utf16_units(const std::u32string &s) {
    size_t n = 0;
    for (uint32_t c : s)
        n += c >= 0x10000 ? 2 : 1;
    return n;
}

// A path element that a directory entry can carry.
bool valid_element(const std::u32string &s) {
    if (s.empty() || utf16_units(s) > NAME_MAX_UNITS) return false;
    for (uint32_t c : s)
        if (c < 0x20 || c == 0x7F || std::strchr("\"*:<>?|", static_cast<int>(c < 0x80 ? c : 1)))
            return false;
    return true;
}

// ---------------------------------------------------------------- directories

bool valid_handle(const fat_fs *fs, uint32_t id) {
    return fs && fs->mounted && fs->id == id;
}

fat_result dir_start(fat_fs *fs, fat_dir *dir, uint32_t start) {
    *dir = fat_dir{};
    if (start) {
        uint32_t length;
        if (chain_check(fs, start, &length) != FAT_OK) return FAT_ERR_CORRUPT;
    }
    dir->fs = fs;
    dir->id = fs->id;
    dir->start = start;
    dir->cluster = start;
    return FAT_OK;
}

// Where entry `index` of a directory lies, walking from its first cluster; *end when the
// directory is shorter.
fat_result dir_locate(fat_fs *fs, uint32_t start, uint32_t index, uint32_t *sector, uint32_t *offset,
                      bool *end) {
    *end = false;
    if (!start) {
        if (index >= fs->root_entries) {
            *end = true;
            return FAT_OK;
        }
        *sector = fs->root_start + index / ENTRIES_PER_SECTOR;
        *offset = index % ENTRIES_PER_SECTOR * ENTRY;
        return FAT_OK;
    }
    uint32_t per_cluster = fs->cluster_bytes / ENTRY;
    uint32_t c = start;
    for (uint32_t k = index / per_cluster; k > 0; k--) {
        uint32_t next;
        if (chain_next(fs, c, &next) != FAT_OK) return FAT_ERR_CORRUPT;
        if (!next) {
            *end = true;
            return FAT_OK;
        }
        c = next;
    }
    uint32_t in = index % per_cluster;
    *sector = cluster_sector(fs, c) + in / ENTRIES_PER_SECTOR;
    *offset = in % ENTRIES_PER_SECTOR * ENTRY;
    return FAT_OK;
}

// Reads the next raw entry. *end at the end of the directory's space.
fat_result dir_raw_next(fat_dir *dir, uint8_t *e, uint32_t *sector, uint32_t *offset, bool *end) {
    fat_fs *fs = dir->fs;
    *end = false;
    if (dir->broken) return FAT_ERR_CORRUPT;
    if (dir->done) {
        *end = true;
        return FAT_OK;
    }
    if (!dir->start) {
        if (dir->index >= fs->root_entries) {
            dir->done = true;
            *end = true;
            return FAT_OK;
        }
        *sector = fs->root_start + dir->index / ENTRIES_PER_SECTOR;
    } else {
        if (dir->index >= DIR_MAX_ENTRIES) {
            dir->done = true;
            *end = true;
            return FAT_OK;
        }
        uint32_t in = dir->index % (fs->cluster_bytes / ENTRY);
        *sector = cluster_sector(fs, dir->cluster) + in / ENTRIES_PER_SECTOR;
    }
    *offset = dir->index % ENTRIES_PER_SECTOR * ENTRY;
    fat_result r = load_window(fs, *sector);
    if (r != FAT_OK) return r;
    std::memcpy(e, fs->window + *offset, ENTRY);
    dir->index++;
    if (dir->start && dir->index % (fs->cluster_bytes / ENTRY) == 0) {
        uint32_t next;
        if (chain_next(fs, dir->cluster, &next) != FAT_OK)
            dir->broken = true;
        else if (!next)
            dir->done = true;
        else
            dir->cluster = next;
    }
    return FAT_OK;
}

struct entry_ref {
    fat_info info;
    uint32_t sector;
    uint32_t offset;
};

// The next entry with its name put together; skips deleted entries, the volume label and,
// when asked, the dot entries. info.name[0] == 0 at the end.
fat_result dir_next(fat_dir *dir, entry_ref *out, bool skip_dots) {
    uint8_t lfn[LFN_MAX_ENTRIES * LFN_CHARS * 2]; // UTF-16LE, as the entries hold it
    uint32_t expect = 0; // ordinal of the long-name entry expected next, 0: none in progress
    uint32_t total = 0;  // entries of the long name in progress
    uint8_t sum = 0;
    uint8_t e[ENTRY];
    out->info.name[0] = 0;
    out->info.short_name[0] = 0;
    for (;;) {
        uint32_t sector, offset;
        bool end;
        fat_result r = dir_raw_next(dir, e, &sector, &offset, &end);
        if (r != FAT_OK) return r;
        if (end || e[0] == 0) {
            dir->done = true;
            out->info.name[0] = 0;
            return FAT_OK;
        }
        if (e[0] == DELETED) {
            expect = 0;
            continue;
        }
        if ((e[11] & 0x3F) == ATTR_LFN) {
            uint32_t ord = e[0] & 0x1F;
            bool first = (e[0] & 0x40) != 0;
            if (le16_get(e + 26) != 0 || ord == 0 || ord > LFN_MAX_ENTRIES) {
                expect = 0;
                continue;
            }
            if (first) {
                total = ord;
                sum = e[13];
                std::memset(lfn, 0, sizeof lfn);
            } else if (!(expect > 1 && ord == expect - 1 && e[13] == sum)) {
                expect = 0;
                continue;
            }
            for (uint32_t k = 0; k < LFN_CHARS; k++)
                std::memcpy(lfn + 2 * ((ord - 1) * LFN_CHARS + k), e + LFN_OFFSETS[k], 2);
            expect = ord;
            continue;
        }
        if (e[11] & FAT_ATTR_VOLUME) {
            expect = 0;
            continue;
        }
        bool dot = e[0] == '.' && (e[1] == ' ' || e[1] == '.');
        if (dot && skip_dots) {
            expect = 0;
            continue;
        }
        fat_info &info = out->info;
        short_name_text(e, info.short_name, sizeof info.short_name);
        if (!info.short_name[0]) { // a blank name: no entry can be named so, skip it
            expect = 0;
            continue;
        }
        info.attr = e[11];
        info.size = le32_get(e + 28);
        info.cluster = le16_get(e + 26); // FAT12 has no high cluster word
        info.time = le16_get(e + 22);
        info.date = le16_get(e + 24);
        size_t len = 0;
        info.name[0] = 0;
        if (expect == 1 && fat_short_name_checksum(e) == sum) {
            // The long name: UTF-16 up to a 0 unit; unpaired surrogates become U+FFFD. A name
            // too long for the buffer is not cut: the 8.3 name stands in for it.
            bool whole = false;
            len = utf16le_to_utf8(lfn, total * LFN_CHARS * 2, info.name, sizeof info.name, &whole);
            if (!whole) len = 0;
        }
        if (len == 0) std::memcpy(info.name, info.short_name, sizeof info.short_name);
        out->sector = sector;
        out->offset = offset;
        return FAT_OK;
    }
}

// ---------------------------------------------------------------- paths

struct lookup_result {
    fat_result status;    // FAT_OK: found; FAT_ERR_NO_FILE: the parent exists, the name does not
    uint32_t parent;      // first cluster of the parent directory (0: root)
    std::u32string name;  // the last element
    bool is_root = false; // the path names the root directory
    entry_ref entry;      // when found
};

// Splits off path elements, skipping empty ones and ".".
bool next_element(const char **p, std::string *out) {
    out->clear();
    for (;;) {
        while (**p == '/' || **p == '\\')
            (*p)++;
        if (!**p) return false;
        const char *s = *p;
        while (**p && **p != '/' && **p != '\\')
            (*p)++;
        out->assign(s, static_cast<size_t>(*p - s));
        if (*out != ".") return true;
    }
}

fat_result find_in_dir(fat_fs *fs, uint32_t start, const std::u32string &name, entry_ref *out) {
    fat_dir dir;
    fat_result r = dir_start(fs, &dir, start);
    if (r != FAT_OK) return r;
    std::u32string have;
    for (;;) {
        r = dir_next(&dir, out, false);
        if (r != FAT_OK) return r;
        if (!out->info.name[0]) return FAT_ERR_NO_FILE;
        if (decode_name(out->info.name, std::strlen(out->info.name), &have) && names_equal(have, name))
            return FAT_OK;
        if (std::strcmp(out->info.name, out->info.short_name) != 0 &&
            decode_name(out->info.short_name, std::strlen(out->info.short_name), &have) &&
            names_equal(have, name))
            return FAT_OK;
    }
}

void lookup(fat_fs *fs, const char *path, lookup_result *res) {
    res->status = FAT_OK;
    res->parent = 0;
    res->is_root = true;
    uint32_t dir = 0; // the directory the next element is looked up in
    std::string elem;
    const char *p = path;
    bool more = next_element(&p, &elem);
    while (more) {
        if (!decode_name(elem.data(), elem.size(), &res->name) || !valid_element(res->name)) {
            res->status = FAT_ERR_INVALID_NAME;
            return;
        }
        std::string rest_elem;
        const char *q = p;
        bool last = !next_element(&q, &rest_elem);
        res->parent = dir;
        res->is_root = false;
        fat_result r = find_in_dir(fs, dir, res->name, &res->entry);
        if (r != FAT_OK) {
            res->status = (r == FAT_ERR_NO_FILE && !last) ? FAT_ERR_NO_PATH : r;
            return;
        }
        if (last) return;
        if (!res->entry.info.is_dir()) {
            res->status = FAT_ERR_NO_PATH;
            return;
        }
        dir = res->entry.info.cluster; // a ".." entry to the root holds 0
        if (dir && !is_data_cluster(fs, dir)) {
            res->status = FAT_ERR_CORRUPT;
            return;
        }
        p = q;
        elem = rest_elem;
        more = true;
    }
}

// ---------------------------------------------------------------- creating entries

void fat_now(uint16_t *date, uint16_t *time_of_day) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    int year = tm.tm_year + 1900;
    if (year < 1980) year = 1980;
    if (year > 2107) year = 2107;
    *date = static_cast<uint16_t>((year - 1980) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
    *time_of_day = static_cast<uint16_t>(tm.tm_hour << 11 | tm.tm_min << 5 | tm.tm_sec / 2);
}

bool sfn_char(uint32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           (c < 0x80 && std::strchr("$%'-_@~`!(){}^#&", c));
}

// The 11-byte form when the name is already an upper-case 8.3 name.
bool exact_short_name(const std::u32string &name, uint8_t out[11]) {
    std::memset(out, ' ', 11);
    size_t dot = name.find(U'.');
    size_t base_len = dot == std::u32string::npos ? name.size() : dot;
    if (base_len == 0 || base_len > 8) return false;
    if (dot != std::u32string::npos && (name.size() - dot - 1 == 0 || name.size() - dot - 1 > 3))
        return false;
    for (size_t i = 0; i < name.size(); i++) {
        if (i == dot) continue;
        if (!sfn_char(name[i])) return false;
        if (i < dot)
            out[i] = static_cast<uint8_t>(name[i]);
        else
            out[8 + i - dot - 1] = static_cast<uint8_t>(name[i]);
    }
    return true;
}

// The short name that goes with a long name: upper case, invalid characters as '_', with a
// "~N" tail that makes it unique in the directory.
fat_result make_short_name(fat_fs *fs, uint32_t start, const std::u32string &name, uint8_t out[11]) {
    std::u32string base, ext;
    size_t dot = name.rfind(U'.');
    for (size_t i = 0; i < name.size(); i++) {
        uint32_t c = fold(name[i]);
        if (c == ' ' || c == '.') continue;
        uint32_t s = sfn_char(c) ? c : '_';
        if (dot != std::u32string::npos && i > dot) {
            if (ext.size() < 3) ext.push_back(s);
        } else if (dot == std::u32string::npos || i < dot) {
            base.push_back(s);
        }
    }
    if (base.empty()) base.push_back(U'_');
    std::set<std::array<uint8_t, 11>> existing;
    fat_dir dir;
    fat_result r = dir_start(fs, &dir, start);
    if (r != FAT_OK) return r;
    for (;;) {
        uint8_t e[ENTRY];
        uint32_t sector, offset;
        bool end;
        r = dir_raw_next(&dir, e, &sector, &offset, &end);
        if (r != FAT_OK) return r;
        if (end || e[0] == 0) break;
        if (e[0] == DELETED || (e[11] & 0x3F) == ATTR_LFN) continue;
        std::array<uint8_t, 11> n;
        std::memcpy(n.data(), e, 11);
        existing.insert(n);
    }
    for (uint32_t k = 1; k < 1000000; k++) {
        char tail[9];
        int tl = std::snprintf(tail, sizeof tail, "~%u", k);
        std::array<uint8_t, 11> cand;
        cand.fill(' ');
        size_t keep = std::min(base.size(), static_cast<size_t>(8 - tl));
        for (size_t i = 0; i < keep; i++)
            cand[i] = static_cast<uint8_t>(base[i]);
        std::memcpy(&cand[keep], tail, static_cast<size_t>(tl));
        for (size_t i = 0; i < ext.size(); i++)
            cand[8 + i] = static_cast<uint8_t>(ext[i]);
        bool taken = false;
        for (auto &x : existing)
            taken = taken || x == cand;
        if (!taken) {
            std::memcpy(out, cand.data(), 11);
            return FAT_OK;
        }
    }
    return FAT_ERR_EXIST;
}

fat_result write_entry_bytes(fat_fs *fs, uint32_t sector, uint32_t offset, const uint8_t *e) {
    fat_result r = load_window(fs, sector);
    if (r != FAT_OK) return r;
    uint8_t buf[SECTOR];
    std::memcpy(buf, fs->window, SECTOR);
    std::memcpy(buf + offset, e, ENTRY);
    return write_sectors(fs, buf, sector, 1);
}

// Adds an entry (with long-name entries when the name needs them) to a directory.
fat_result create_entry(fat_fs *fs, uint32_t start, const std::u32string &name, uint8_t attr,
                        uint32_t cluster, uint32_t *sector_out, uint32_t *offset_out) {
    uint8_t sfn[11];
    std::u16string units;
    for (uint32_t c : name) {
        if (c >= 0x10000) {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    uint32_t lfn_entries = 0;
    if (!exact_short_name(name, sfn)) {
        fat_result r = make_short_name(fs, start, name, sfn);
        if (r != FAT_OK) return r;
        lfn_entries = static_cast<uint32_t>((units.size() + LFN_CHARS - 1) / LFN_CHARS);
    }
    uint32_t need = lfn_entries + 1;

    // Find `need` free entries in a row, growing a subdirectory by clusters when it is full.
    fat_dir dir;
    fat_result r = dir_start(fs, &dir, start);
    if (r != FAT_OK) return r;
    uint32_t run_start = 0, run = 0;
    for (;;) {
        uint8_t e[ENTRY];
        uint32_t sector, offset;
        bool end;
        r = dir_raw_next(&dir, e, &sector, &offset, &end);
        if (r != FAT_OK) return r;
        if (end) break;
        if (e[0] == 0 || e[0] == DELETED) {
            if (run == 0) run_start = dir.index - 1;
            if (++run == need) break;
        } else {
            run = 0;
        }
    }
    if (run < need) {
        if (!start) return FAT_ERR_FULL;
        if (run == 0) run_start = dir.index;
        uint32_t per_cluster = fs->cluster_bytes / ENTRY;
        for (uint32_t size = dir.index, last = dir.cluster; run < need;
             size += per_cluster, run += per_cluster) {
            if (size >= DIR_MAX_ENTRIES) return FAT_ERR_FULL;
            uint32_t c;
            r = alloc_cluster(fs, last, &c);
            if (r == FAT_OK) r = zero_cluster(fs, c);
            if (r != FAT_OK) return r;
            last = c;
        }
    }

    uint8_t sum = fat_short_name_checksum(sfn);
    for (uint32_t i = 0; i < need; i++) {
        uint32_t sector, offset;
        bool end;
        r = dir_locate(fs, start, run_start + i, &sector, &offset, &end);
        if (r != FAT_OK) return r;
        if (end) return FAT_ERR_CORRUPT;
        uint8_t e[ENTRY] = {};
        if (i < lfn_entries) {
            uint32_t ord = lfn_entries - i;
            e[0] = static_cast<uint8_t>(ord | (i == 0 ? 0x40 : 0));
            e[11] = ATTR_LFN;
            e[13] = sum;
            for (uint32_t k = 0; k < LFN_CHARS; k++) {
                size_t at = (ord - 1) * LFN_CHARS + k;
                uint32_t u = at < units.size() ? units[at] : at == units.size() ? 0x0000 : 0xFFFF;
                le16_put(e + LFN_OFFSETS[k], u);
            }
        } else {
            uint16_t date, tod;
            fat_now(&date, &tod);
            std::memcpy(e, sfn, 11);
            e[11] = attr;
            le16_put(e + 14, tod);
            le16_put(e + 16, date);
            le16_put(e + 18, date);
            le16_put(e + 22, tod);
            le16_put(e + 24, date);
            le16_put(e + 26, cluster);
            *sector_out = sector;
            *offset_out = offset;
        }
        r = write_entry_bytes(fs, sector, offset, e);
        if (r != FAT_OK) return r;
    }
    return FAT_OK;
}

// ---------------------------------------------------------------- files

bool valid_file(const fat_file *f) {
    return f && valid_handle(f->fs, f->id);
}

// The cluster at place `index` of the file's chain; with `grow`, missing clusters are added.
fat_result file_cluster(fat_file *f, uint32_t index, bool grow, uint32_t *out) {
    fat_fs *fs = f->fs;
    if (!f->first_cluster) {
        if (!grow) return FAT_ERR_CORRUPT;
        uint32_t c;
        fat_result r = alloc_cluster(fs, 0, &c);
        if (r != FAT_OK) return r;
        f->first_cluster = c;
        f->cluster = 0;
    }
    uint32_t c = f->first_cluster, at = 0;
    if (f->cluster && f->cluster_index <= index) {
        c = f->cluster;
        at = f->cluster_index;
    }
    // No file has more clusters than the volume: stop there (a loop, or a write far beyond the end).
    if (index - at > fs->cluster_count) return grow ? FAT_ERR_FULL : FAT_ERR_CORRUPT;
    while (at < index) {
        uint32_t next;
        if (chain_next(fs, c, &next) != FAT_OK) return FAT_ERR_CORRUPT;
        if (!next) {
            if (!grow) return FAT_ERR_CORRUPT;
            fat_result r = alloc_cluster(fs, c, &next);
            if (r != FAT_OK) return r;
        }
        c = next;
        at++;
    }
    f->cluster = c;
    f->cluster_index = index;
    *out = c;
    return FAT_OK;
}

fat_result update_entry(fat_file *f) {
    fat_fs *fs = f->fs;
    fat_result r = load_window(fs, f->entry_sector);
    if (r != FAT_OK) return r;
    uint8_t e[ENTRY];
    std::memcpy(e, fs->window + f->entry_offset, ENTRY);
    uint16_t date, tod;
    fat_now(&date, &tod);
    le16_put(e + 26, f->first_cluster);
    le32_put(e + 28, f->size);
    le16_put(e + 22, tod);
    le16_put(e + 24, date);
    le16_put(e + 18, date);
    e[11] = static_cast<uint8_t>(e[11] | FAT_ATTR_ARCHIVE);
    return write_entry_bytes(fs, f->entry_sector, f->entry_offset, e);
}

// Writes `count` bytes at the position (zeros when buffer is null).
fat_result write_bytes(fat_file *f, const uint8_t *buffer, uint32_t count, uint32_t *done) {
    fat_fs *fs = f->fs;
    *done = 0;
    while (count) {
        uint32_t c;
        fat_result r = file_cluster(f, f->pos / fs->cluster_bytes, true, &c);
        if (r != FAT_OK) return r;
        uint32_t in_cluster = f->pos % fs->cluster_bytes;
        uint32_t sector = cluster_sector(fs, c) + in_cluster / SECTOR;
        uint32_t in_sector = f->pos % SECTOR;
        uint32_t n = std::min(count, SECTOR - in_sector);
        uint8_t buf[SECTOR];
        if (n < SECTOR) {
            r = load_window(fs, sector);
            if (r != FAT_OK) return r;
            std::memcpy(buf, fs->window, SECTOR);
        }
        if (buffer)
            std::memcpy(buf + in_sector, buffer + *done, n);
        else
            std::memset(buf + in_sector, 0, n);
        r = write_sectors(fs, buf, sector, 1);
        if (r != FAT_OK) return r;
        f->pos += n;
        *done += n;
        count -= n;
        if (f->pos > f->size) f->size = f->pos;
    }
    return FAT_OK;
}

} // namespace

const char *fat_result_text(fat_result result) {
    switch (result) {
    case FAT_OK:
        return "ok";
    case FAT_ERR_DISK:
        return "disk error";
    case FAT_ERR_NOT_READY:
        return "not ready";
    case FAT_ERR_NO_FS:
        return "no FAT12 volume";
    case FAT_ERR_NO_FILE:
        return "no such file";
    case FAT_ERR_NO_PATH:
        return "no such path";
    case FAT_ERR_INVALID_NAME:
        return "invalid name";
    case FAT_ERR_DENIED:
        return "access denied";
    case FAT_ERR_EXIST:
        return "exists";
    case FAT_ERR_INVALID_OBJECT:
        return "invalid object";
    case FAT_ERR_CORRUPT:
        return "corrupt volume";
    case FAT_ERR_FULL:
        return "volume full";
    case FAT_ERR_PARAM:
        return "invalid parameter";
    }
    return "unknown";
}

uint8_t fat_short_name_checksum(const uint8_t name[11]) {
    uint8_t sum = 0;
    for (int i = 0; i < 11; i++)
        sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + name[i]);
    return sum;
}

void fat_unmount(fat_fs *fs) {
    if (!fs) return;
    fs->mounted = false;
    fs->id = 0;
    fs->fat.clear();
    fs->window_sector = UINT32_MAX;
}

fat_result fat_mount(fat_fs *fs, const fat_disk *disk, uint8_t drive) {
    if (!fs || !disk || !disk->read) return FAT_ERR_PARAM;
    fat_unmount(fs);
    fs->disk = disk;
    fs->drive = drive;
    if (disk->initialize && (disk->initialize(drive) & DISK_STATUS_NOT_READY)) return FAT_ERR_NOT_READY;

    uint8_t bs[SECTOR];
    if (disk->read(drive, bs, 0, 1) != DISK_OK) return FAT_ERR_DISK;
    if (bs[510] != 0x55 || bs[511] != 0xAA) return FAT_ERR_NO_FS;
    if (bs[0] != 0xEB && bs[0] != 0xE9) return FAT_ERR_NO_FS;
    uint32_t bytes_per_sector = le16_get(bs + 11);
    uint32_t spc = bs[13];
    uint32_t reserved = le16_get(bs + 14);
    uint32_t fats = bs[16];
    uint32_t root_entries = le16_get(bs + 17);
    uint32_t total = le16_get(bs + 19);
    if (total == 0) total = le32_get(bs + 32);
    uint32_t fat_sectors = le16_get(bs + 22);
    if (bytes_per_sector != SECTOR || spc == 0 || (spc & (spc - 1)) || reserved == 0 || fats == 0 ||
        fats > 2 || root_entries == 0 || root_entries % ENTRIES_PER_SECTOR || fat_sectors == 0)
        return FAT_ERR_NO_FS;
    uint64_t data_start = static_cast<uint64_t>(reserved) + static_cast<uint64_t>(fats) * fat_sectors +
                          root_entries / ENTRIES_PER_SECTOR;
    if (data_start >= total) return FAT_ERR_NO_FS;
    uint32_t clusters = static_cast<uint32_t>((total - data_start) / spc);
    if (clusters == 0 || clusters > FAT12_MAX_CLUSTERS) return FAT_ERR_NO_FS;
    // Bytes of the FAT that the entries 0 .. clusters + 1 occupy.
    uint32_t fat_bytes = (clusters + 1) + (clusters + 1) / 2 + 2;
    if (fat_bytes > fat_sectors * SECTOR) return FAT_ERR_NO_FS;
    if (disk->control) {
        uint32_t count = 0;
        if (disk->control(drive, DISK_GET_SECTOR_COUNT, &count) == DISK_OK && count && total > count)
            return FAT_ERR_NO_FS;
    }

    fs->total_sectors = total;
    fs->fat_start = reserved;
    fs->fat_sectors = fat_sectors;
    fs->fat_count = fats;
    fs->root_start = reserved + fats * fat_sectors;
    fs->root_entries = root_entries;
    fs->data_start = static_cast<uint32_t>(data_start);
    fs->cluster_count = clusters;
    fs->sectors_per_cluster = spc;
    fs->cluster_bytes = spc * SECTOR;
    fs->free_hint = 2;
    uint32_t load = (fat_bytes + SECTOR - 1) / SECTOR;
    fs->fat.assign(static_cast<size_t>(load) * SECTOR, 0);
    if (read_sectors(fs, fs->fat.data(), fs->fat_start, load) != FAT_OK) {
        fs->fat.clear();
        return FAT_ERR_DISK;
    }
    fs->id = g_next_mount_id++;
    if (fs->id == 0) fs->id = g_next_mount_id++;
    fs->mounted = true;
    return FAT_OK;
}

uint32_t fat_free_clusters(const fat_fs *fs) {
    if (!fs || !fs->mounted) return 0;
    uint32_t n = 0;
    for (uint32_t c = 2; c < fs->cluster_count + 2; c++)
        n += fat_get(fs, c) == 0;
    return n;
}

fat_result fat_open(fat_fs *fs, fat_file *file, const char *path, uint8_t mode) {
    if (!file) return FAT_ERR_PARAM;
    *file = fat_file{};
    if (!fs || !path) return FAT_ERR_PARAM;
    if (!fs->mounted) return FAT_ERR_NOT_READY;
    if (!(mode & FAT_WRITE)) mode &= FAT_READ; // creating needs write access
    if (!(mode & (FAT_READ | FAT_WRITE))) return FAT_ERR_PARAM;

    lookup_result res;
    lookup(fs, path, &res);
    if (res.is_root && res.status == FAT_OK) return FAT_ERR_DENIED;
    fat_info &info = res.entry.info;
    uint32_t sector = 0, offset = 0;
    if (res.status == FAT_OK) {
        if (info.is_dir()) return FAT_ERR_DENIED;
        if ((mode & FAT_CREATE_NEW) && !(mode & FAT_OPEN_ALWAYS)) return FAT_ERR_EXIST;
        if ((mode & FAT_WRITE) && (info.attr & FAT_ATTR_READ_ONLY)) return FAT_ERR_DENIED;
        // A file must have the clusters its size needs, in a chain without loops.
        uint64_t need = (static_cast<uint64_t>(info.size) + fs->cluster_bytes - 1) / fs->cluster_bytes;
        if (need > fs->cluster_count) return FAT_ERR_CORRUPT;
        if (info.cluster) {
            uint32_t length;
            if (chain_check(fs, info.cluster, &length) != FAT_OK || length < need) return FAT_ERR_CORRUPT;
        } else if (need) {
            return FAT_ERR_CORRUPT;
        }
        sector = res.entry.sector;
        offset = res.entry.offset;
        if (mode & FAT_CREATE_ALWAYS) {
            fat_result r = info.cluster ? free_chain(fs, info.cluster) : FAT_OK;
            if (r != FAT_OK) return r;
            info.cluster = 0;
            info.size = 0;
        }
    } else if (res.status == FAT_ERR_NO_FILE &&
               (mode & (FAT_CREATE_NEW | FAT_CREATE_ALWAYS | FAT_OPEN_ALWAYS))) {
        fat_result r = create_entry(fs, res.parent, res.name, FAT_ATTR_ARCHIVE, 0, &sector, &offset);
        if (r != FAT_OK) return r;
        info = fat_info{};
        info.attr = FAT_ATTR_ARCHIVE;
    } else {
        return res.status;
    }

    file->fs = fs;
    file->id = fs->id;
    file->mode = mode;
    file->attr = info.attr;
    file->size = info.size;
    file->first_cluster = info.cluster;
    file->entry_sector = sector;
    file->entry_offset = offset;
    if (mode & FAT_CREATE_ALWAYS) {
        fat_result r = update_entry(file);
        if (r != FAT_OK) {
            *file = fat_file{};
            return r;
        }
    }
    if ((mode & FAT_OPEN_APPEND) == FAT_OPEN_APPEND) file->pos = file->size;
    return FAT_OK;
}

fat_result fat_read(fat_file *file, void *buffer, uint32_t count, uint32_t *done) {
    uint32_t dummy;
    if (!done) done = &dummy;
    *done = 0;
    if (!valid_file(file)) return FAT_ERR_INVALID_OBJECT;
    if (!(file->mode & FAT_READ)) return FAT_ERR_DENIED;
    if (count && !buffer) return FAT_ERR_PARAM;
    fat_fs *fs = file->fs;
    uint8_t *out = static_cast<uint8_t *>(buffer);
    uint32_t left = file->pos < file->size ? file->size - file->pos : 0;
    if (count > left) count = left;
    while (count) {
        uint32_t c;
        fat_result r = file_cluster(file, file->pos / fs->cluster_bytes, false, &c);
        if (r != FAT_OK) return r;
        uint32_t in_cluster = file->pos % fs->cluster_bytes;
        uint32_t sector = cluster_sector(fs, c) + in_cluster / SECTOR;
        uint32_t in_sector = file->pos % SECTOR;
        uint32_t n;
        if (in_sector == 0 && count >= SECTOR) {
            // Whole sectors straight into the caller's buffer, up to the end of the cluster.
            uint32_t sectors = std::min(count / SECTOR, fs->sectors_per_cluster - in_cluster / SECTOR);
            r = read_sectors(fs, out + *done, sector, sectors);
            if (r != FAT_OK) return r;
            n = sectors * SECTOR;
        } else {
            r = load_window(fs, sector);
            if (r != FAT_OK) return r;
            n = std::min(count, SECTOR - in_sector);
            std::memcpy(out + *done, fs->window + in_sector, n);
        }
        file->pos += n;
        *done += n;
        count -= n;
    }
    return FAT_OK;
}

fat_result fat_write(fat_file *file, const void *buffer, uint32_t count, uint32_t *done) {
    uint32_t dummy;
    if (!done) done = &dummy;
    *done = 0;
    if (!valid_file(file)) return FAT_ERR_INVALID_OBJECT;
    if (!(file->mode & FAT_WRITE)) return FAT_ERR_DENIED;
    if (count && !buffer) return FAT_ERR_PARAM;
    if (count > UINT32_MAX - file->pos) count = UINT32_MAX - file->pos;
    uint32_t before = file->size;
    fat_result r = FAT_OK;
    if (file->pos > file->size) {
        // Fill the gap a seek beyond the end left.
        uint32_t target = file->pos, filled;
        file->pos = file->size;
        r = write_bytes(file, nullptr, target - file->size, &filled);
        if (r != FAT_OK) file->pos = target;
    }
    if (r == FAT_OK) r = write_bytes(file, static_cast<const uint8_t *>(buffer), count, done);
    if (*done || file->size != before) {
        fat_result u = update_entry(file);
        if (r == FAT_OK) r = u;
    }
    return r;
}

fat_result fat_seek(fat_file *file, uint32_t pos) {
    if (!valid_file(file)) return FAT_ERR_INVALID_OBJECT;
    if (!(file->mode & FAT_WRITE) && pos > file->size) pos = file->size;
    file->pos = pos;
    return FAT_OK;
}

fat_result fat_close(fat_file *file) {
    if (!valid_file(file)) {
        if (file) *file = fat_file{};
        return FAT_ERR_INVALID_OBJECT;
    }
    *file = fat_file{};
    return FAT_OK;
}

fat_result fat_opendir(fat_fs *fs, fat_dir *dir, const char *path) {
    if (!dir) return FAT_ERR_PARAM;
    *dir = fat_dir{};
    if (!fs || !path) return FAT_ERR_PARAM;
    if (!fs->mounted) return FAT_ERR_NOT_READY;
    lookup_result res;
    lookup(fs, path, &res);
    if (res.status != FAT_OK) return res.status == FAT_ERR_NO_FILE ? FAT_ERR_NO_PATH : res.status;
    uint32_t start = 0;
    if (!res.is_root) {
        if (!res.entry.info.is_dir()) return FAT_ERR_NO_PATH;
        start = res.entry.info.cluster;
    }
    return dir_start(fs, dir, start);
}

fat_result fat_readdir(fat_dir *dir, fat_info *info) {
    if (!info) return FAT_ERR_PARAM;
    info->name[0] = 0;
    if (!dir || !valid_handle(dir->fs, dir->id)) return FAT_ERR_INVALID_OBJECT;
    entry_ref ref;
    fat_result r = dir_next(dir, &ref, true);
    if (r != FAT_OK) return r;
    *info = ref.info;
    return FAT_OK;
}

fat_result fat_closedir(fat_dir *dir) {
    if (!dir) return FAT_ERR_PARAM;
    bool ok = valid_handle(dir->fs, dir->id);
    *dir = fat_dir{};
    return ok ? FAT_OK : FAT_ERR_INVALID_OBJECT;
}

fat_result fat_stat(fat_fs *fs, const char *path, fat_info *info) {
    if (!fs || !path || !info) return FAT_ERR_PARAM;
    if (!fs->mounted) return FAT_ERR_NOT_READY;
    lookup_result res;
    lookup(fs, path, &res);
    if (res.status != FAT_OK) return res.status;
    if (res.is_root) return FAT_ERR_INVALID_NAME;
    *info = res.entry.info;
    return FAT_OK;
}

fat_result fat_contiguous_extent(fat_fs *fs, const char *path, uint32_t *first_sector, uint32_t *size) {
    if (!first_sector || !size) return FAT_ERR_PARAM;
    fat_info info;
    fat_result r = fat_stat(fs, path, &info);
    if (r != FAT_OK) return r;
    if (info.is_dir()) return FAT_ERR_DENIED;
    if (info.size == 0) {
        *first_sector = 0;
        *size = 0;
        return FAT_OK;
    }
    const uint32_t clusters = (info.size - 1) / fs->cluster_bytes + 1;
    if (!is_data_cluster(fs, info.cluster) || info.cluster - 2 + clusters > fs->cluster_count)
        return FAT_ERR_CORRUPT;
    uint32_t c = info.cluster;
    for (uint32_t k = 1; k <= clusters; k++) {
        uint32_t next = 0;
        if (chain_next(fs, c, &next) != FAT_OK) return FAT_ERR_CORRUPT;
        if (k == clusters) {
            if (next != 0) return FAT_ERR_CORRUPT; // the chain runs on past the size
            break;
        }
        if (next == 0) return FAT_ERR_CORRUPT; // shorter than the size
        if (next != c + 1) return FAT_ERR_DENIED;
        c = next;
    }
    *first_sector = cluster_sector(fs, info.cluster);
    *size = info.size;
    return FAT_OK;
}
