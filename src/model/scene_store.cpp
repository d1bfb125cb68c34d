#include "model/scene_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "link/frame.h"
#include "model/param.h"

// ---------------------------------------------------------------------------------------------
// Preset file

void scene_factory_record(uint8_t *out) {
    memset(out, 0, SCENE_RECORD_SIZE);
    uint16_t image[PARAM_COUNT];
    param_defaults_build(image, PARAM_COUNT);
    for (size_t i = 0; i < PARAM_COUNT; ++i) {
        out[2 * i] = static_cast<uint8_t>(image[i] & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(image[i] >> 8);
    }
    static const char name[] = "Factory";
    memcpy(out + SCENE_RECORD_NAME_OFFSET, name, sizeof name);
    uint16_t crc = frame_crc16(out, SCENE_RECORD_CRC_OFFSET);
    out[SCENE_RECORD_CRC_OFFSET] = static_cast<uint8_t>(crc & 0xFF);
    out[SCENE_RECORD_CRC_OFFSET + 1] = static_cast<uint8_t>(crc >> 8);
}

// The system's temporary directory with its trailing separator.
static std::string temp_directory() {
    const char *dir = getenv("TMPDIR");
    std::string path = dir && dir[0] ? dir : "/tmp";
    if (path.back() != '/') path += '/';
    return path;
}

static bool file_holds(const std::string &path, const uint8_t *expected, size_t size) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes(size + 1);
    size_t got = fread(bytes.data(), 1, size + 1, f);
    fclose(f);
    return got == size && memcmp(bytes.data(), expected, size) == 0;
}

static bool write_whole(const std::string &path, const uint8_t *bytes, size_t size) {
    // Written to a fresh file beside the target (mkstemp: never through someone's symlink) and
    // renamed over it, so a crash never leaves half a file.
    std::string tmp = path + ".XXXXXX";
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    bool ok = fchmod(fd, 0644) == 0;
    size_t done = 0;
    while (ok && done < size) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
    unlink(tmp.c_str());
    return false;
}

int preset_store_ensure(const char *file_name) {
    if (!file_name || !file_name[0]) return PRESET_STORE_FAILED;
    const std::string path = temp_directory() + file_name;
    std::vector<uint8_t> expected(PRESET_STORE_SIZE);
    scene_factory_record(expected.data());
    for (int k = 1; k < SCENE_COUNT; ++k)
        memcpy(expected.data() + k * SCENE_RECORD_SIZE, expected.data(), SCENE_RECORD_SIZE);
    if (file_holds(path, expected.data(), expected.size())) return PRESET_STORE_KEPT;
    return write_whole(path, expected.data(), expected.size()) ? PRESET_STORE_WRITTEN : PRESET_STORE_FAILED;
}
