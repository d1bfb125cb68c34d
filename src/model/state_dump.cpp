/*
 * Renders the interface's parameter image and names as text lines and saves them to a file. Strip
 * and scene names share one escaping helper, and the writer builds the complete text in memory
 * before it replaces the target.
 */
#include "model/state_dump.h"

#include "model/names.h"
#include "model/param.h"

#include <cstdio>
#include <cstring>

namespace {

void append_name(std::string &out, const char *name) {
    // Bounded, so a name that fills its store needs no terminator.
    size_t n = strnlen(name, NAME_STORE_SIZE);
    for (size_t k = 0; k < n; ++k) {
        // As a signed char, bytes from 0x80 up would be negative and be escaped as if below 0x20.
        auto c = static_cast<unsigned char>(name[k]);
        if (c < 0x20 || c == 0x7F || c == '\\') {
            // Four characters and the terminator: a tab becomes \x09.
            char esc[5];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
}

} // namespace

std::string state_dump_text() {
    std::string out;
    out.reserve(PARAM_COUNT * 10 + 2048);
    char line[32];
    for (size_t id = 0; id < PARAM_COUNT; ++id) {
        std::snprintf(line, sizeof line, "%zu %u\n", id, static_cast<unsigned>(param_image[id]));
        out += line;
    }
    for (int k = 0; k < STRIP_NAME_COUNT; ++k) {
        std::snprintf(line, sizeof line, "strip %d ", k);
        out += line;
        append_name(out, strip_names[k]);
        out += '\n';
    }
    for (int n = 1; n <= SCENE_NAME_COUNT; ++n) {
        std::snprintf(line, sizeof line, "scene %d ", n);
        out += line;
        append_name(out, scene_names[n - 1]);
        out += '\n';
    }
    return out;
}

bool state_dump_write(const char *path) {
    if (!path || !*path) return false;
    std::string tmp = std::string(path) + ".tmp";
    std::FILE *f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    std::string text = state_dump_text();
    bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // Closes even after a short write, and counts a failed close as failure because buffered data
    // may only be written then.
    ok = std::fclose(f) == 0 && ok;
    if (ok) ok = std::rename(tmp.c_str(), path) == 0;
    if (!ok) std::remove(tmp.c_str());
    return ok;
}
