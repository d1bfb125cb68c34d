/*
 * Turns a show_data into one buffer of fixed length and back, and saves or loads that buffer as a
 * file. Encoding and decoding walk the body in the same order with writer and reader, so a change
 * to one walk needs the same change in the other and in SHOW_BODY_SIZE. Decoding settles length
 * and checksum before it touches the body, because reader tests no bounds.
 */
#include "model/show_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

#include "platform/byte_order.h"
#include "platform/utf8.h"

namespace {

constexpr size_t OFF_VERSION = 8;
constexpr size_t OFF_HEADER_SIZE = 10;
constexpr size_t OFF_BODY_SIZE = 12;
constexpr size_t OFF_WORDS = 16;
constexpr size_t OFF_SCENES = 18;
constexpr size_t OFF_STRIPS = 20;
constexpr size_t OFF_NAME_FIELD = 22;
constexpr size_t OFF_DEVNAME_FIELD = 24;
constexpr size_t OFF_RESERVED = 26;

void le32_put_bytes(uint8_t *p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

struct writer {
    uint8_t *at;
    // Stopping at size - 1 leaves room for at least one NUL: a 32-byte field keeps 31 bytes.
    void text(const char *field, size_t size) {
        // Everything after the first NUL is written as NUL, whatever the struct held there.
        const size_t n = strnlen(field, size - 1);
        memcpy(at, field, n);
        memset(at + n, 0, size - n);
        at += size;
    }
    void words(const uint16_t *w) {
        for (size_t i = 0; i < PARAM_COUNT; ++i, at += 2)
            le16_put(at, w[i]);
    }
};

// A fault is noted in ok and reading goes on, so `at` stays in step with the layout and the caller
// tests ok once at the end.
struct reader {
    const uint8_t *at;
    bool ok = true;
    // max can be stricter than the field: a device name of 33 bytes fits its 48 but is refused. A
    // field without a NUL gives n == size, which is above max too.
    void text(char *field, size_t size, size_t max) {
        const size_t n = strnlen(reinterpret_cast<const char *>(at), size);
        if (n > max) ok = false;
        for (size_t i = n; i < size; ++i)
            if (at[i] != 0) ok = false;
        memcpy(field, at, size);
        if (n >= size) field[size - 1] = '\0';
        at += size;
    }
    void words(uint16_t *w) {
        for (size_t i = 0; i < PARAM_COUNT; ++i, at += 2)
            w[i] = le16_get(at);
    }
};

} // namespace

namespace {

struct crc_table {
    uint32_t entry[256];
    constexpr crc_table() : entry() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, which applies
            // the polynomial without a branch. For i = 128, seven steps shift it down to 1 and the
            // eighth gives 0xEDB88320.
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            entry[i] = c;
        }
    }
};
constexpr crc_table CRC_TABLE;

} // namespace

// No bytes at all give 0, since the start value is just inverted back.
uint32_t show_crc32(const uint8_t *bytes, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i)
        crc = CRC_TABLE.entry[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
    return ~crc;
}

void show_clear(show_data *show) {
    memset(show, 0, sizeof *show);
}

void show_defaults(show_data *show) {
    show_clear(show);
    param_defaults_init();
    memcpy(show->words, param_defaults, sizeof show->words);
    for (int s = 0; s < SHOW_SCENE_COUNT; ++s) {
        snprintf(show->scenes[s].name, SHOW_NAME_FIELD, "Mode%d", s + 1);
        memcpy(show->scenes[s].words, param_defaults, sizeof show->scenes[s].words);
    }
}

void show_name_set(char *field, size_t field_size, const char *text) {
    if (!field || field_size == 0) return;
    // Looking one byte past what fits shows whether the text is too long. In a 32-byte field, 31
    // bytes are copied whole, while 32 or more give n = 32 and are cut. A null text empties the
    // field.
    size_t n = text ? strnlen(text, field_size) : 0;
    if (n > field_size - 1) n = utf8_cut_len(text, n, field_size - 1);
    if (text) memcpy(field, text, n);
    memset(field + n, 0, field_size - n);
}

std::vector<uint8_t> show_file_encode(const show_data &show) {
    // The zero fill is needed: header bytes 26 to 31 are not written below, and show_file_decode
    // refuses other values there.
    std::vector<uint8_t> out(SHOW_FILE_SIZE, 0);
    uint8_t *p = out.data();
    memcpy(p, SHOW_FILE_MAGIC, SHOW_MAGIC_SIZE);
    le16_put(p + OFF_VERSION, SHOW_FILE_VERSION);
    le16_put(p + OFF_HEADER_SIZE, SHOW_HEADER_SIZE);
    le32_put_bytes(p + OFF_BODY_SIZE, static_cast<uint32_t>(SHOW_BODY_SIZE));
    le16_put(p + OFF_WORDS, PARAM_COUNT);
    le16_put(p + OFF_SCENES, SHOW_SCENE_COUNT);
    le16_put(p + OFF_STRIPS, SHOW_STRIP_NAME_COUNT);
    le16_put(p + OFF_NAME_FIELD, SHOW_NAME_FIELD);
    le16_put(p + OFF_DEVNAME_FIELD, SHOW_DEVNAME_FIELD);

    writer w{p + SHOW_HEADER_SIZE};
    w.text(show.device_name, SHOW_DEVNAME_FIELD);
    w.words(show.words);
    for (const auto &name : show.strip_names)
        w.text(name, SHOW_NAME_FIELD);
    for (const show_scene &scene : show.scenes) {
        w.text(scene.name, SHOW_NAME_FIELD);
        for (const auto &name : scene.strip_names)
            w.text(name, SHOW_NAME_FIELD);
        w.words(scene.words);
    }
    // By now w.at stands at 32 + 110958 = 110990, the checksum's place. This comes last because it
    // covers header and body.
    le32_put_bytes(w.at, show_crc32(p, SHOW_HEADER_SIZE + SHOW_BODY_SIZE));
    return out;
}

show_read_status show_file_decode(const uint8_t *bytes, size_t n, show_data *out) {
    if (!bytes || !out) return SHOW_READ_TRUNCATED;
    // A file that does not start as a show file is another kind of file, however short it is.
    const size_t magic_seen = n < SHOW_MAGIC_SIZE ? n : SHOW_MAGIC_SIZE;
    // A file holding just "KTM" matches as far as it goes and is then reported as truncated, and
    // so is an empty one.
    if (memcmp(bytes, SHOW_FILE_MAGIC, magic_seen) != 0) return SHOW_READ_NOT_SHOW;
    if (n < OFF_HEADER_SIZE) return SHOW_READ_TRUNCATED;
    if (le16_get(bytes + OFF_VERSION) != SHOW_FILE_VERSION) return SHOW_READ_WRONG_VERSION;
    if (n < SHOW_HEADER_SIZE) return SHOW_READ_TRUNCATED;

    const uint32_t body = le32_get(bytes + OFF_BODY_SIZE);
    if (le16_get(bytes + OFF_HEADER_SIZE) != SHOW_HEADER_SIZE || body != SHOW_BODY_SIZE)
        return SHOW_READ_WRONG_LAYOUT;
    if (n < SHOW_FILE_SIZE) return SHOW_READ_TRUNCATED;
    if (n > SHOW_FILE_SIZE) return SHOW_READ_WRONG_LAYOUT;
    // Tested before the counts, so that a count altered after writing is reported as damage and
    // not as another mixer's layout.
    if (show_crc32(bytes, SHOW_HEADER_SIZE + SHOW_BODY_SIZE) !=
        le32_get(bytes + SHOW_HEADER_SIZE + SHOW_BODY_SIZE))
        return SHOW_READ_DAMAGED;
    if (le16_get(bytes + OFF_WORDS) != PARAM_COUNT || le16_get(bytes + OFF_SCENES) != SHOW_SCENE_COUNT ||
        le16_get(bytes + OFF_STRIPS) != SHOW_STRIP_NAME_COUNT ||
        le16_get(bytes + OFF_NAME_FIELD) != SHOW_NAME_FIELD ||
        le16_get(bytes + OFF_DEVNAME_FIELD) != SHOW_DEVNAME_FIELD)
        return SHOW_READ_WRONG_LAYOUT;
    for (size_t i = OFF_RESERVED; i < SHOW_HEADER_SIZE; ++i)
        if (bytes[i] != 0) return SHOW_READ_WRONG_LAYOUT;

    // Read into a scratch copy first: a refusal found late must leave *out as it was.
    auto show = std::make_unique<show_data>();
    reader r{bytes + SHOW_HEADER_SIZE};
    r.text(show->device_name, SHOW_DEVNAME_FIELD, SHOW_DEVNAME_MAX);
    r.words(show->words);
    for (auto &name : show->strip_names)
        r.text(name, SHOW_NAME_FIELD, SHOW_NAME_FIELD - 1);
    for (show_scene &scene : show->scenes) {
        r.text(scene.name, SHOW_NAME_FIELD, SHOW_NAME_FIELD - 1);
        for (auto &name : scene.strip_names)
            r.text(name, SHOW_NAME_FIELD, SHOW_NAME_FIELD - 1);
        r.words(scene.words);
    }
    if (!r.ok) return SHOW_READ_BAD_TEXT;
    memcpy(out, show.get(), sizeof *out);
    return SHOW_READ_OK;
}

const char *show_read_message(show_read_status status) {
    // Without a default here, a compiler can warn when a new status has no case.
    switch (status) {
    case SHOW_READ_OK:
        return nullptr;
    case SHOW_READ_NOT_SHOW:
        return "Not a show file!";
    case SHOW_READ_WRONG_VERSION:
        return "Show file of another version!";
    case SHOW_READ_TRUNCATED:
        return "Show file incomplete!";
    case SHOW_READ_WRONG_LAYOUT:
        return "Show file of another mixer!";
    case SHOW_READ_DAMAGED:
    case SHOW_READ_BAD_TEXT:
        return "Show file damaged!";
    case SHOW_READ_UNREADABLE:
        return "Cannot read the show file!";
    }
    return "Show file damaged!";
}

show_read_status show_file_load(const char *path, show_data *out) {
    FILE *f = path ? fopen(path, "rb") : nullptr;
    if (!f) return SHOW_READ_UNREADABLE;
    // The spare byte exposes a longer file: n becomes 110995, and show_file_decode refuses
    // anything above SHOW_FILE_SIZE.
    std::vector<uint8_t> bytes(SHOW_FILE_SIZE + 1);
    const size_t n = fread(bytes.data(), 1, bytes.size(), f);
    const bool failed = ferror(f) != 0;
    fclose(f);
    if (failed) return SHOW_READ_UNREADABLE;
    return show_file_decode(bytes.data(), n, out);
}

bool show_file_save(const char *path, const show_data &show, std::string *why) {
    if (!path || !*path) {
        if (why) *why = "no file name";
        return false;
    }
    const std::vector<uint8_t> bytes = show_file_encode(show);
    // The process id keeps two processes off the same temporary file, and the shared directory
    // lets rename replace path in one step.
    const std::string tmp = std::string(path) + ".tmp." + std::to_string(getpid());
    FILE *f = fopen(tmp.c_str(), "wb");
    if (!f) {
        if (why) *why = std::string("cannot create ") + tmp + ": " + strerror(errno);
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Kept at once, because the fclose below may change errno.
    int err = ok ? 0 : errno;
    // Buffered bytes may reach the disk no earlier than here, so a full disk can first show up in
    // fclose.
    if (fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(tmp.c_str(), path) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        remove(tmp.c_str());
        // EIO fills in when a call failed without setting errno.
        if (why) *why = std::string("cannot write ") + path + ": " + strerror(err ? err : EIO);
    }
    return ok;
}
