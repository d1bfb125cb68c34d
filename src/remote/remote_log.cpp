/*
 * Writes lines about bad remote input through one shared limiter. remote_log_bad asks
 * remote_log_admit first and builds the line only when it may go out, adding the count of those
 * held back; remote_log_quote prepares outside text for such lines.
 */
#include "remote/remote_log.h"

#include "platform/tick.h"

#include <cstdio>

namespace {

remote_log_limiter g_limiter;
remote_log_sink g_sink = nullptr;

} // namespace

bool remote_log_admit(remote_log_limiter &l, uint32_t now, uint32_t *held_back) {
    // started lets the first line out whatever the tick is. After a line at 5000, one at 5999 is
    // held back and one at 6000 goes out.
    if (l.started && now - l.last < REMOTE_LOG_INTERVAL_MS) {
        ++l.held_back;
        return false;
    }
    if (held_back) *held_back = l.held_back;
    l.started = true;
    l.last = now;
    l.held_back = 0;
    return true;
}

void remote_log_set_sink(remote_log_sink sink) {
    g_sink = sink;
}

void remote_log_reset() {
    g_limiter = {};
}

void remote_log_bad(const std::string &text) {
    uint32_t held = 0;
    if (!remote_log_admit(g_limiter, tick_get(), &held)) return;
    std::string line = "remote: " + text;
    if (held) line += " (" + std::to_string(held) + " more dropped since the last line)";
    if (g_sink) {
        g_sink(line.c_str());
    } else {
        line += "\n";
        std::fputs(line.c_str(), stderr);
    }
}

std::string remote_log_quote(const char *text, size_t length, size_t max) {
    std::string out;
    if (!text) return out;
    for (size_t i = 0; i < length && out.size() < max; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The backslash is escaped too, so a literal \x41 in the input cannot be mistaken for an
        // escape made here.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    if (out.size() >= max) out += "...";
    return out;
}
