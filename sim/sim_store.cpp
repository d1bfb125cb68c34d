/*
 * Builds, checks and persists the simulated mixer's state. sim_store_save encodes a store into a
 * byte buffer and writes it out; sim_store_load reads a file and hands it to sim_store_decode,
 * which checks the frame, then the fields. The layout is 8 bytes of magic, a 4-byte version, a
 * 4-byte body size, the body and a CRC-32 of the body, with numbers in little-endian order. The
 * encoder and the decoder must walk the body's fields in the same order. Settings are tied
 * together by their index in SIM_SETTINGS, which the validator, the defaults and the file code
 * share.
 */
#include "sim_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/byte_order.h"
#include "platform/utf8.h"
#include "sim_sha256.h"

// Indexed by sim_setting, so the rows must stay in the order of that enum: the index found here
// also selects the slot in the store's settings. The AP_KEY fallback is overwritten with random
// characters in sim_store_defaults.
const sim_setting_info SIM_SETTINGS[SET_COUNT] = {
    {"ETH_DHCP", SETK_ONOFF, true, false, true, "on"},
    {"ETH_IP", SETK_IPV4, true, false, true, "192.168.1.100"},
    {"ETH_NETMASK", SETK_IPV4, true, false, true, "255.255.255.0"},
    {"ETH_GATEWAY", SETK_IPV4, true, false, true, "192.168.1.1"},
    {"ETH_DNS", SETK_IPV4, true, false, true, "8.8.8.8"},
    {"WIFI_MODE", SETK_MODE, true, false, true, "ap"},
    {"AP_SSID", SETK_SSID, true, false, true, "KT-M20"},
    {"AP_KEY", SETK_WPAKEY, true, true, true, ""}, // random per new state
    {"STA_SSID", SETK_OPTSSID, true, false, true, ""},
    {"STA_KEY", SETK_OPTKEY, true, true, false, ""},
    {"WIFI_DHCP", SETK_ONOFF, true, false, true, "on"},
    {"WIFI_IP", SETK_IPV4, true, false, true, "0.0.0.0"},
    {"WIFI_NETMASK", SETK_IPV4, true, false, true, "0.0.0.0"},
    {"WIFI_GATEWAY", SETK_IPV4, true, false, true, "0.0.0.0"},
    {"WIFI_DNS", SETK_IPV4, true, false, true, "8.8.8.8"},
    {"APIP", SETK_IPV4, false, false, true, "192.168.4.1"},
    {"DOMAIN", SETK_HOST, false, false, true, "ktm20.local"},
};

namespace {

constexpr char MAGIC[8] = {'K', 'T', 'M', '2', '0', 'S', 'I', 'M'};
// The decoder accepts exactly this version, so raising it makes existing files unreadable.
constexpr uint32_t VERSION = 1;
constexpr size_t MAX_FILE = 4u << 20;
// The count is not written to the file, so changing it makes every saved digest stop matching its
// password.
constexpr int STRETCH_ROUNDS = 4096;

// The unsigned type matters: bytes from 0x80 up, as in UTF-8 text, pass, while as negative chars
// they would fail the test against 0x20.
bool printable(const std::string &s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

bool host_valid(const std::string &s) {
    if (s.empty() || s.size() > SIM_KV_MAX) return false;
    for (char c : s)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-'))
            return false;
    return true;
}

// Round one hashes salt and password; the other 4095 hash the previous digest, the salt and the
// password. out is both input and result of those rounds, so it must be fed in before final
// overwrites it.
void digest_password(const uint8_t salt[SIM_SALT_SIZE], const std::string &pwd, uint8_t out[32]) {
    sim_sha256_ctx ctx;
    sim_sha256_init(&ctx);
    sim_sha256_update(&ctx, salt, SIM_SALT_SIZE);
    sim_sha256_update(&ctx, pwd.data(), pwd.size());
    sim_sha256_final(&ctx, out);
    for (int i = 1; i < STRETCH_ROUNDS; i++) {
        sim_sha256_init(&ctx);
        sim_sha256_update(&ctx, out, 32);
        sim_sha256_update(&ctx, salt, SIM_SALT_SIZE);
        sim_sha256_update(&ctx, pwd.data(), pwd.size());
        sim_sha256_final(&ctx, out);
    }
}

// Little-endian writer into a buffer that is reused from save to save (a fresh 110 KB buffer each
// time costs page faults that dominate the write), and a bounds-checked reader.
struct writer {
    std::vector<uint8_t> &buf;
    size_t pos = 0;
    explicit writer(std::vector<uint8_t> &b) : buf(b) {}
    // Makes space for n bytes at pos and steps past them. The buffer grows but never shrinks here,
    // so it may end up longer than what was written. A returned pointer holds only until the next
    // call, since resize may move the data.
    uint8_t *room(size_t n) {
        if (buf.size() < pos + n) buf.resize(pos + n);
        uint8_t *p = buf.data() + pos;
        pos += n;
        return p;
    }
    void u8(uint8_t v) { *room(1) = v; }
    void u16(uint16_t v) { le16_put(room(2), v); }
    void u32(uint32_t v) { le32_put(room(4), v); }
    void words(const uint16_t *w, size_t n) {
        uint8_t *p = room(2 * n);
        for (size_t i = 0; i < n; i++)
            le16_put(p + 2 * i, w[i]);
    }
    void bytes(const void *src, size_t n) { memcpy(room(n), src, n); }
};

// Once a read fails, ok stays false and later reads yield zeros without moving pos. The decoder
// can therefore read a run of fields and test ok once after it.
struct reader {
    const uint8_t *p;
    size_t n;
    size_t pos = 0;
    bool ok = true;
    bool take(void *dst, size_t k) {
        // pos never exceeds n, so the subtraction cannot wrap, whereas pos + k could. With n 10,
        // pos 8 and k 4, only 2 bytes remain and the read fails with pos still 8.
        if (!ok || n - pos < k) return ok = false;
        memcpy(dst, p + pos, k);
        pos += k;
        return true;
    }
    uint8_t u8() {
        uint8_t v = 0;
        take(&v, 1);
        return v;
    }
    uint16_t u16() {
        uint8_t b[2] = {0, 0};
        take(b, 2);
        return le16_get(b);
    }
    uint32_t u32() {
        uint8_t b[4] = {0, 0, 0, 0};
        take(b, 4);
        return le32_get(b);
    }
};

bool name_terminated(const char *name, size_t size) {
    return memchr(name, '\0', size) != nullptr;
}

} // namespace

int sim_setting_find(const std::string &key) {
    for (int i = 0; i < SET_COUNT; i++)
        if (key == SIM_SETTINGS[i].key) return i;
    return -1;
}

// Reads four decimal parts split by single dots. Leading zeros are allowed and do not mean octal:
// "010" counts as 10.
bool sim_ipv4_valid(const std::string &text) {
    if (text.empty() || text.size() > 15) return false;
    int parts = 0;
    size_t i = 0;
    while (true) {
        size_t start = i;
        unsigned value = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            value = value * 10 + unsigned(text[i] - '0');
            i++;
        }
        // An empty part, as in "1..2" or after a final dot, leaves i at start. A long run of
        // digits may wrap value, but its length already rejects it.
        if (i == start || i - start > 3 || value > 255) return false;
        parts++;
        if (i == text.size()) break;
        // A fourth part must end the text, so "1.2.3.4.5" stops here at the dot after the 4.
        if (text[i] != '.' || parts == 4) return false;
        i++;
    }
    return parts == 4;
}

// Lengths are in bytes. The SIM_KV_MAX test applies to every kind and is the only upper limit for
// the two key kinds, which check just their minimum below.
bool sim_setting_valid(int index, const std::string &v) {
    if (index < 0 || index >= SET_COUNT || v.size() > SIM_KV_MAX || !printable(v)) return false;
    switch (SIM_SETTINGS[index].kind) {
    case SETK_ONOFF:
        return v == "on" || v == "off";
    case SETK_IPV4:
        return sim_ipv4_valid(v);
    case SETK_MODE:
        return v == "ap" || v == "sta";
    case SETK_SSID:
        return !v.empty() && v.size() <= 32;
    case SETK_OPTSSID:
        return v.size() <= 32;
    case SETK_WPAKEY:
        return v.size() >= 8;
    case SETK_OPTKEY:
        return v.empty() || v.size() >= 8;
    case SETK_HOST:
        return host_valid(v);
    }
    return false;
}

// src needs no NUL if n bytes are readable. The rest of dst is zeroed, so nothing of a longer old
// name survives into the saved file: "Kick" copies 4 bytes and clears 28.
void sim_name_set(char dst[SIM_NAME_SIZE], const void *src, size_t n) {
    const char *s = static_cast<const char *>(src);
    size_t len = 0;
    while (len < n && len < SIM_NAME_SIZE - 1 && s[len] != '\0')
        len++;
    memcpy(dst, s, len);
    memset(dst + len, 0, SIM_NAME_SIZE - len);
}

void sim_random_bytes(void *dst, size_t n) {
    uint8_t *p = static_cast<uint8_t *>(dst);
    size_t got = 0;
    while (got < n) {
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // goes on from got until all are there or a real error comes.
        ssize_t r = getrandom(p + got, n - got, 0);
        if (r > 0) {
            got += size_t(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        break;
    }
    if (got < n) {
        // No kernel randomness (very old kernel or seccomp): better a weak salt than none.
        uint64_t x = uint64_t(getpid()) * 0x9E3779B97F4A7C15ull ^ uint64_t(time(nullptr));
        // Starts at got, so bytes the kernel did deliver are kept.
        for (; got < n; got++) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            p[got] = uint8_t(x);
        }
    }
}

// Each call draws a new salt, so setting the same password twice gives different records. The salt
// must be in place before the digest is made from it.
void sim_password_set(sim_password *record, const std::string &password) {
    sim_random_bytes(record->salt, SIM_SALT_SIZE);
    digest_password(record->salt, password, record->digest);
}

bool sim_password_check(const sim_password *record, const std::string &password) {
    uint8_t d[32];
    digest_password(record->salt, password, d);
    // All 32 differences are gathered before the verdict, so the time taken does not tell how many
    // leading bytes matched.
    uint8_t diff = 0;
    for (int i = 0; i < 32; i++)
        diff |= uint8_t(d[i] ^ record->digest[i]);
    return diff == 0;
}

bool sim_devname_acceptable(const std::string &name) {
    return name.size() <= SIM_DEVNAME_MAX && printable(name);
}

bool sim_password_acceptable(const std::string &password) {
    size_t chars = 0;
    for (unsigned char c : password) {
        if (c <= 0x20 || c == 0x7F) return false;
        // Counts only the bytes that begin a character: a two-byte "é" adds one, not two. An empty
        // password is acceptable.
        if (!utf8_is_continuation(c)) chars++;
    }
    return chars <= SIM_PASSWORD_MAX_CHARS;
}

void sim_store_defaults(sim_store *store, const char *devname, const char *password) {
    // Must come first, because every scene below starts as a copy of this image.
    param_defaults_build(store->image, PARAM_COUNT);
    memset(store->strip_names, 0, sizeof store->strip_names);
    for (int s = 0; s < SIM_SCENE_COUNT; s++) {
        sim_scene &scene = store->scenes[s];
        memcpy(scene.words, store->image, sizeof scene.words);
        // Each scene records its own number, counted from 1: index 0 holds 1 and is named "Mode1",
        // index 15 holds 16.
        scene.words[PARAM_SCENE_CURRENT] = uint16_t(s + 1);
        memset(scene.name, 0, sizeof scene.name);
        snprintf(scene.name, sizeof scene.name, "Mode%d", s + 1);
        memset(scene.strip_names, 0, sizeof scene.strip_names);
    }
    memset(store->devname, 0, sizeof store->devname);
    snprintf(store->devname, sizeof store->devname, "%s", devname ? devname : "");
    memset(store->settings, 0, sizeof store->settings);
    for (int i = 0; i < SET_COUNT; i++)
        snprintf(store->settings[i], sizeof store->settings[i], "%s", SIM_SETTINGS[i].fallback);
    static const char alphabet[] = "abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRTUVWXY34679";
    uint8_t rnd[12];
    sim_random_bytes(rnd, sizeof rnd);
    // sizeof counts the closing NUL, hence the minus one: with 50 characters, a random byte of 54
    // picks index 4, "e". The 12 characters satisfy the minimum of 8 for this kind of key.
    for (size_t i = 0; i < sizeof rnd; i++)
        store->settings[SET_AP_KEY][i] = alphabet[rnd[i] % (sizeof alphabet - 1)];
    store->settings[SET_AP_KEY][sizeof rnd] = '\0';
    sim_password_set(&store->password, password ? password : "");
}

// The common reflected CRC-32, as used by zip and Ethernet, with its table built on the first
// call. The text "123456789" gives 0xCBF43926, and no bytes give 0.
uint32_t sim_crc32(const uint8_t *bytes, size_t n) {
    static uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++)
        crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Overwrites out from its start and reuses its storage. A change in field order or width here
// needs the same change in sim_store_decode.
void sim_store_encode_into(const sim_store *store, std::vector<uint8_t> *out) {
    writer w(*out);
    w.bytes(MAGIC, sizeof MAGIC);
    w.u32(VERSION);
    w.u32(0); // body size, filled in below
    size_t body = w.pos;
    w.u16(uint16_t(PARAM_COUNT));
    w.words(store->image, PARAM_COUNT);
    w.bytes(store->strip_names, sizeof store->strip_names);
    w.u8(SIM_SCENE_COUNT);
    for (const sim_scene &scene : store->scenes) {
        w.bytes(scene.name, sizeof scene.name);
        w.bytes(scene.strip_names, sizeof scene.strip_names);
        w.words(scene.words, PARAM_COUNT);
    }
    w.bytes(store->devname, sizeof store->devname);
    w.u8(SET_COUNT);
    // Settings are stored as length-prefixed key and value pairs, not by index, so the enum can be
    // reordered without breaking saved files. Each length must fit one byte.
    for (int i = 0; i < SET_COUNT; i++) {
        size_t klen = strlen(SIM_SETTINGS[i].key);
        size_t vlen = strnlen(store->settings[i], SIM_KV_MAX);
        w.u8(uint8_t(klen));
        w.bytes(SIM_SETTINGS[i].key, klen);
        w.u8(uint8_t(vlen));
        w.bytes(store->settings[i], vlen);
    }
    w.bytes(store->password.salt, sizeof store->password.salt);
    w.bytes(store->password.digest, sizeof store->password.digest);
    // Taken before the checksum is appended, so neither the size nor the checksum covers those
    // last four bytes or the header.
    size_t size = w.pos - body;
    w.u32(sim_crc32(out->data() + body, size));
    // Cuts off what a longer earlier save left behind; otherwise the decoder would refuse the file
    // as too long.
    out->resize(w.pos);
    // Fills the placeholder at offsets 12 to 15, low byte first: a size of 0x1B000 is stored as 00
    // B0 01 00.
    for (int i = 0; i < 4; i++)
        (*out)[body - 4 + size_t(i)] = uint8_t(size >> (8 * i));
}

std::vector<uint8_t> sim_store_encode(const sim_store *store) {
    std::vector<uint8_t> out;
    sim_store_encode_into(store, &out);
    return out;
}

bool sim_store_decode(sim_store *store, const uint8_t *bytes, size_t n, std::string *why) {
    auto fail = [why](const char *reason) {
        if (why) *why = reason;
        return false;
    };
    // The 12 bytes are the version, the body size and the checksum, so the shortest input that
    // passes has 20 bytes and an empty body.
    if (n < sizeof MAGIC + 12) return fail("file too short");
    if (memcmp(bytes, MAGIC, sizeof MAGIC) != 0) return fail("not a simulator state file");
    reader head{bytes + sizeof MAGIC, n - sizeof MAGIC};
    uint32_t version = head.u32();
    uint32_t size = head.u32();
    if (version != VERSION) return fail("unknown state file version");
    // The size must account for the input exactly: a 100-byte body means 120 bytes in all. This
    // also guarantees that the checksum read and the body stay inside the buffer.
    if (size_t(size) + 4 != head.n - head.pos) return fail("file truncated or too long");
    const uint8_t *body = head.p + head.pos;
    uint32_t crc = le32_get(body + size);
    if (sim_crc32(body, size) != crc) return fail("checksum mismatch");

    // Decode into a scratch copy so that a bad file leaves the caller's state untouched.
    auto tmp = std::make_unique<sim_store>(*store);
    reader r{body, size};
    if (r.u16() != PARAM_COUNT) return fail("wrong parameter count");
    for (size_t i = 0; i < PARAM_COUNT; i++)
        tmp->image[i] = r.u16();
    r.take(tmp->strip_names, sizeof tmp->strip_names);
    if (r.u8() != SIM_SCENE_COUNT) return fail("wrong scene count");
    for (sim_scene &scene : tmp->scenes) {
        r.take(scene.name, sizeof scene.name);
        r.take(scene.strip_names, sizeof scene.strip_names);
        for (size_t i = 0; i < PARAM_COUNT; i++)
            scene.words[i] = r.u16();
    }
    r.take(tmp->devname, sizeof tmp->devname);
    if (!r.ok) return fail("file truncated");
    // Names are stored as fixed fields and later used as C strings, so one without a NUL would be
    // read past its end.
    for (int i = 0; i < SIM_STRIP_NAME_COUNT; i++)
        if (!name_terminated(tmp->strip_names[i], SIM_NAME_SIZE)) return fail("bad strip name");
    for (const sim_scene &scene : tmp->scenes) {
        if (!name_terminated(scene.name, SIM_NAME_SIZE)) return fail("bad scene name");
        for (int i = 0; i < SIM_STRIP_NAME_COUNT; i++)
            if (!name_terminated(scene.strip_names[i], SIM_NAME_SIZE)) return fail("bad strip name");
    }
    if (!name_terminated(tmp->devname, sizeof tmp->devname)) return fail("bad device name");
    int count = r.u8();
    // The scratch copy began as the caller's store, so a setting absent from the file keeps the
    // caller's value. If a key occurs twice, the last one wins.
    for (int k = 0; k < count && r.ok; k++) {
        // A one-byte length is at most 255, so the zeroed 256-byte arrays always keep a closing
        // NUL.
        char key[256] = {0}, value[256] = {0};
        r.take(key, r.u8());
        size_t vlen = r.u8();
        r.take(value, vlen);
        if (!r.ok) break;
        int idx = sim_setting_find(key);
        if (idx < 0) continue; // a key of a later version
        // An access point key of length zero is let through although its kind demands 8 bytes.
        if (!sim_setting_valid(idx, value) && !(idx == SET_AP_KEY && vlen == 0))
            return fail("bad network setting");
        // The check above sees the value only up to its first NUL, so the full length needs its
        // own limit before the copy.
        if (vlen > SIM_KV_MAX) return fail("bad network setting");
        memcpy(tmp->settings[idx], value, vlen);
        tmp->settings[idx][vlen] = '\0';
    }
    r.take(tmp->password.salt, sizeof tmp->password.salt);
    r.take(tmp->password.digest, sizeof tmp->password.digest);
    if (!r.ok) return fail("file truncated");
    // The body must be used up exactly; leftovers mean that its layout is not the one read here.
    if (r.pos != r.n) return fail("trailing bytes");
    *store = *tmp;
    return true;
}

// SIM_LOAD_MISSING is returned only when the path does not exist, and why is then left alone.
// Every other failure, such as a refused open, counts as damaged and gives a reason.
sim_load_result sim_store_load(sim_store *store, const char *path, std::string *why) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return SIM_LOAD_MISSING;
        if (why) *why = strerror(errno);
        return SIM_LOAD_DAMAGED;
    }
    std::vector<uint8_t> buf;
    uint8_t chunk[65536];
    bool too_big = false, io_error = false;
    while (true) {
        ssize_t r = read(fd, chunk, sizeof chunk);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            io_error = true;
            break;
        }
        if (r == 0) break;
        // Tested before the chunk is added, so the buffer never holds more than 4 MiB, whatever
        // the path leads to.
        if (buf.size() + size_t(r) > MAX_FILE) {
            too_big = true;
            break;
        }
        buf.insert(buf.end(), chunk, chunk + r);
    }
    close(fd);
    if (io_error || too_big) {
        if (why) *why = io_error ? "read error" : "file too large";
        return SIM_LOAD_DAMAGED;
    }
    return sim_store_decode(store, buf.data(), buf.size(), why) ? SIM_LOAD_OK : SIM_LOAD_DAMAGED;
}

bool sim_store_save(const sim_store *store, const char *path, bool sync, std::string *why) {
    // Keeps its storage between saves, one buffer per thread, so concurrent saves do not share it.
    static thread_local std::vector<uint8_t> bytes;
    sim_store_encode_into(store, &bytes);
    // Same directory as path, since rename cannot cross file systems; the process id keeps two
    // processes from writing the same temporary file.
    std::string tmp = std::string(path) + ".tmp." + std::to_string(getpid());
    // Mode 0600 because the file holds network keys in plain form.
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (why) *why = std::string("cannot create ") + tmp + ": " + strerror(errno);
        return false;
    }
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) break;
        done += size_t(w);
    }
    // EIO stands in when a write stopped short with errno at zero, so that an incomplete file
    // never passes as success.
    int err = done == bytes.size() ? 0 : errno ? errno : EIO;
    // The data must reach the disk before the rename, or a power cut could leave path naming an
    // incomplete file.
    if (!err && sync && fsync(fd) != 0) err = errno;
    // Closes even after an error, so the descriptor is not leaked, and keeps the first error as
    // the one reported.
    if (close(fd) != 0 && !err) err = errno;
    if (!err && rename(tmp.c_str(), path) != 0) err = errno;
    if (err) {
        unlink(tmp.c_str());
        if (why) *why = std::string("cannot write ") + path + ": " + strerror(err);
        return false;
    }
    // The rename is a change to the directory, so that is flushed too. Failures here are ignored:
    // the new file is already in place.
    if (sync) {
        std::string dir = path;
        size_t slash = dir.rfind('/');
        // "state.bin" gives ".", "/state.bin" gives "/", and "/var/sim/state.bin" gives
        // "/var/sim".
        dir = slash == std::string::npos ? "." : slash == 0 ? "/" : dir.substr(0, slash);
        int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            fsync(dfd);
            close(dfd);
        }
    }
    return true;
}
