/*
 * Merges the settings file into the configuration and brings the OSC server and the MIDI input up
 * and down. remote_config_from_settings has to run before remote_start, which only looks at the
 * configuration it is given. The mapping path chosen at start is kept in g_midi_map_path for
 * remote_midi_map_path to return later.
 */
#include "remote/remote_control.h"

#include "platform/settings.h"
#include "remote/midi_in.h"
#include "remote/midi_map.h"
#include "remote/osc_server.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *SECTION = "remote";
constexpr const char *DEFAULT_MIDI_MAP = "midi_map.json";

std::string g_midi_map_path = DEFAULT_MIDI_MAP;

bool setting(const char *key, std::string *out) {
    char buffer[256];
    const int n = settings_read(SECTION, key, buffer, sizeof buffer);
    // A length that does not fit the buffer counts as unset, so a cut-off value is never used.
    // *out is left alone on failure.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return false;
    *out = buffer;
    return true;
}

void skip(const char *key, const std::string &value) {
    std::fprintf(stderr, "settings: [remote] %s = '%s' is not usable, ignored\n", key, value.c_str());
}

std::string ipv4_text(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string(a >> 16 & 255) + "." +
           std::to_string(a >> 8 & 255) + "." + std::to_string(a & 255);
}

} // namespace

void remote_config_from_settings(remote_config *c, bool bind_given) {
    if (!c) return;
    std::string v;
    if (c->osc_port < 0 && setting("osc_port", &v)) {
        char *end = nullptr;
        const long port = std::strtol(v.c_str(), &end, 10);
        // The whole text must be a number, so "9000x" is refused. 0 is refused as well, although
        // osc_server_start takes it as any free port.
        if (end && *end == '\0' && port >= 1 && port <= 65535)
            c->osc_port = static_cast<int>(port);
        else
            skip("osc_port", v);
    }
    if (!bind_given && setting("osc_bind", &v)) {
        in_addr a{};
        // inet_pton gives network order while osc_bind is in host order, hence the ntohl.
        if (inet_pton(AF_INET, v.c_str(), &a) == 1)
            c->osc_bind = ntohl(a.s_addr);
        else
            skip("osc_bind", v);
    }
    // Any other text leaves raw writes off, without a line on stderr.
    if (!c->osc_raw && setting("osc_raw", &v)) c->osc_raw = v == "1" || v == "true" || v == "yes";
    if (c->midi_port.empty() && setting("midi", &v)) c->midi_port = v;
    if (c->midi_map.empty() && setting("midi_map", &v)) c->midi_map = v;
}

void remote_start(const remote_config &c) {
    if (c.osc_port >= 0) {
        osc_server_options o;
        o.port = c.osc_port;
        o.bind = c.osc_bind;
        o.raw_enabled = c.osc_raw;
        std::string error;
        // The success line asks the server for its port, because with port 0 the configuration
        // does not hold the real one.
        if (osc_server_start(o, &error))
            std::printf("osc: listening on udp %s:%d%s\n", ipv4_text(c.osc_bind).c_str(), osc_server_port(),
                        c.osc_raw ? " (raw writes allowed)" : "");
        else
            std::printf("osc: cannot listen on udp %s:%d: %s\n", ipv4_text(c.osc_bind).c_str(), c.osc_port,
                        error.c_str());
        std::fflush(stdout);
    }
    // Set even when MIDI is off or the mapping fails to load, so there is always a path to save
    // to.
    g_midi_map_path = c.midi_map.empty() ? DEFAULT_MIDI_MAP : c.midi_map;
    if (!c.midi_port.empty()) {
        midi_map map;
        std::string error;
        // Only a mapping named in the configuration is loaded. Without one the input starts with a
        // default-constructed map, even if the default file exists.
        if (!c.midi_map.empty() && !midi_map_load(c.midi_map.c_str(), &map, &error)) {
            // A broken mapping must not half-work: MIDI stays off until the file is right.
            std::printf("midi: mapping '%s' not used: %s\n", c.midi_map.c_str(), error.c_str());
        } else {
            std::string opened;
            if (midi_in_start(c.midi_port, map, &opened, &error))
                std::printf("midi: listening on '%s' with %zu bindings\n", opened.c_str(),
                            map.bindings.size());
            else
                std::printf("midi: cannot open '%s': %s\n", c.midi_port.c_str(), error.c_str());
        }
        std::fflush(stdout);
    }
}

const std::string &remote_midi_map_path() {
    return g_midi_map_path;
}

void remote_stop() {
    midi_in_stop();
    osc_server_stop();
}
