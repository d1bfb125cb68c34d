/*
 * Executes one line of text against the running simulator and returns a reply that begins with OK
 * or ERR. The line is split into words, the first word selects a branch in sim_control_exec, and
 * the larger commands have their own helper. Numbers are range-checked before they are narrowed to
 * the engine's types, while free text such as names and paths is cut from the original line so
 * that its inner spaces survive. Commands act through engine and media calls or edit the store
 * directly, and direct edits of the store must also set the engine's dirty flag.
 */
#include "sim_control.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

#include "platform/tick.h"
#include "sim_server.h"
#include "sim_settings.h"
#include "sim_show.h"

namespace {

// Stored as a complete reply with its own OK, so the help command returns it without going through
// ok(). The dispatcher does not read this text, so a new command has to be added here by hand.
const char *const HELP =
    "OK commands: status | get ID... | set ID VALUE [ID VALUE]... | key CODE [held] | encoder N DELTA | "
    "panel CONTROL VALUE | lamps | lamp BIT | lock on|off | scene call|save N | scene name N [TEXT] | "
    "scene word N ID | strip N [TEXT] | devname [TEXT] | setting KEY [VALUE] | password reset | "
    "usb plug [DIR|demo|library [F N]] | usb pull | usbaudio plug|pull | bt connect|disconnect | media | "
    "media play|pause|toggle|next|prev|repeat|record|udisk|recorder|bluetooth|usbaudio|digital N|item ID | "
    "wifi | wifi set NAME|NAME... | meters live|fixed DB | fault | fault drop|drop-in|dup|corrupt PCT | "
    "fault delay MS [PCT] | fault mute on|off | fault seed N | fault clear | show save|open FILE | peers | "
    "save | "
    "reset | quit";

// Words are separated by runs of whitespace, so no word is ever empty. A blank line gives an empty
// list, which sim_control_exec refuses before it looks at the first word.
std::vector<std::string> split(const std::string &line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// The rest of the line after the first `words` words (for names with spaces).
std::string rest_after(const std::string &line, size_t words) {
    // For "scene name 3 Big Hall" and three words, i ends at the B and the result is "Big Hall".
    // On a shorter line i stops at the line's size, where substr gives an empty string and does
    // not throw.
    size_t i = 0;
    for (size_t k = 0; k < words; k++) {
        while (i < line.size() && line[i] == ' ')
            i++;
        while (i < line.size() && line[i] != ' ')
            i++;
    }
    while (i < line.size() && line[i] == ' ')
        i++;
    return line.substr(i);
}

// Base 0 lets strtol take decimal, 0x hexadecimal and leading-zero octal, so 0x10 is 16 and 010 is
// 8. The whole word must be used up, which refuses "12x", and errno catches values too large for a
// long. On failure the output keeps its old value, and callers rely on that for defaults.
bool number(const std::string &s, long min, long max, long *out) {
    if (s.empty()) return false;
    errno = 0;
    char *end = nullptr;
    long v = strtol(s.c_str(), &end, 0);
    if (errno || *end || v < min || v > max) return false;
    *out = v;
    return true;
}

// The range test is written as a negation so that "nan", which strtod accepts, is refused as well:
// every comparison with NaN is false. The empty string needs its own test because strtod leaves
// end on the terminating NUL there, as it does after a good number.
bool percent(const std::string &s, double *out) {
    char *end = nullptr;
    double v = strtod(s.c_str(), &end);
    if (s.empty() || *end || !(v >= 0 && v <= 100)) return false;
    *out = v;
    return true;
}

// Turns control characters, the backslash and the bar into \xNN, so "A|B" becomes "A\x7CB". The
// bar is included because the wifi reply uses it between names, the backslash so that an escape
// cannot be confused with literal text. The loop variable is unsigned: with a signed char, bytes
// from 0x80 up would compare below 0x20 and UTF-8 names would be escaped too.
std::string escaped(const std::string &s) {
    std::string out;
    char buf[8];
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F || c == '\\' || c == '|') {
            snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += char(c);
        }
    }
    return out;
}

// strnlen bounds the read to the name field, so a name that fills it without a terminating NUL is
// still read correctly.
std::string name_text(const char *name) {
    return escaped(std::string(name, strnlen(name, SIM_NAME_SIZE)));
}

// An empty text gives a bare OK with no trailing space, so reading an empty strip name looks the
// same as a plain success.
std::string ok(const std::string &text = "") {
    return text.empty() ? "OK" : "OK " + text;
}
std::string err(const std::string &text) {
    return "ERR " + text;
}

// Without an argument this reports the player's state. Otherwise it translates the words into a
// command payload made of groups of three bytes, two of data followed by an operation byte, and
// runs it through sim_media_command. An empty payload afterwards means that no form matched.
std::string media_cmd(sim_server *s, const std::vector<std::string> &a) {
    sim_engine *e = s->engine.get();
    if (a.size() == 1) {
        const sim_media &m = e->media;
        char buf[256];
        // The song number is printed counting from 1, so song=0 means that no song is selected or
        // no disk is present. Both conditions are tested before song_pos is indexed. Elapsed time
        // is cut to whole seconds: 61999 ms prints as 61.
        snprintf(buf, sizeof buf,
                 "device=%u source=%u state=%u songs=%zu song=%u id=%u elapsed=%u total=%u "
                 "repeat=%u bt=%d/%d recording=%d",
                 sim_media_device_state(&m), m.source, sim_media_player_state(&m),
                 m.disk_present ? m.disk.songs.size() : size_t(0),
                 m.song >= 0 && m.disk_present ? unsigned(m.disk.song_pos[size_t(m.song)] + 1) : 0u,
                 sim_media_song_id(&m), m.elapsed_ms / 1000, sim_media_song_duration(&m), m.repeat,
                 m.bt_connected, m.bt_playing, m.recording);
        return ok(buf);
    }
    static const struct {
        const char *word;
        uint8_t op;
    } ops[] = {{"play", 0xA0},      {"pause", 0xA1},    {"toggle", 0xA2}, {"prev", 0xA4},
               {"next", 0xA6},      {"udisk", 0xA8},    {"repeat", 0xAA}, {"usbaudio", 0xB5},
               {"bluetooth", 0xC7}, {"recorder", 0xC8}, {"record", 0xE0}};
    std::vector<uint8_t> payload;
    long n = 0;
    if (a[1] == "digital" && a.size() == 3 && number(a[2], 0, 2, &n)) {
        payload = {uint8_t(n + 1), 0, 0xC3};
    } else if (a[1] == "item" && a.size() == 3 && number(a[2], 0, 0xFFFFFFFFl, &n)) {
        // The id travels as two halves, high half first, each with its low byte first. Id
        // 0x12345678 gives 34 12 D1, then 78 56 D2, then the closing group 01 00 D0.
        uint32_t id = uint32_t(n);
        payload = {
            uint8_t(id >> 16), uint8_t(id >> 24), 0xD1, uint8_t(id), uint8_t(id >> 8), 0xD2, 1, 0, 0xD0};
    } else {
        for (const auto &o : ops)
            if (a.size() == 2 && a[1] == o.word) payload = {0, 0, o.op};
    }
    if (payload.empty()) return err("unknown media command");
    // The command needs a peer and a place for reply bytes, so it gets temporary ones that are
    // dropped on return. The engine is then told separately that the media state may have changed.
    sim_media_peer panel;
    std::vector<uint8_t> ignored;
    sim_media_command(&e->media, &panel, payload.data(), payload.size(), &ignored);
    sim_engine_media_changed(e);
    return ok();
}

// The order of the tests matters. The named forms come first because "fault seed 5" also has three
// words and a valid percentage, and the general percentage branch would answer it with "unknown
// fault".
std::string fault_cmd(sim_server *s, const std::vector<std::string> &a) {
    sim_faults *f = &s->faults;
    if (a.size() == 1) {
        char buf[320];
        snprintf(buf, sizeof buf,
                 "drop=%g drop-in=%g dup=%g corrupt=%g delay=%ums/%g mute=%d dropped=%llu dropped-in=%llu "
                 "duplicated=%llu corrupted=%llu delayed=%llu",
                 f->drop_out, f->drop_in, f->duplicate, f->corrupt, f->delay_ms, f->delay, f->mute,
                 (unsigned long long)f->dropped_out, (unsigned long long)f->dropped_in,
                 (unsigned long long)f->duplicated, (unsigned long long)f->corrupted,
                 (unsigned long long)f->delayed);
        return ok(buf);
    }
    const std::string &w = a[1];
    double pct = 0;
    long n = 0;
    if (w == "clear" && a.size() == 2) {
        sim_faults_clear(f);
        return ok();
    }
    if (w == "mute" && a.size() == 3 && (a[2] == "on" || a[2] == "off")) {
        f->mute = a[2] == "on";
        return ok();
    }
    if (w == "seed" && a.size() == 3 && number(a[2], 0, 0x7FFFFFFF, &n)) {
        sim_faults_seed(f, uint64_t(n));
        return ok();
    }
    if (w == "delay" && (a.size() == 3 || a.size() == 4) && number(a[2], 0, 60000, &n) &&
        (a.size() == 3 || percent(a[3], &pct))) {
        f->delay_ms = uint32_t(n);
        // Without a percentage a delay applies to everything, and a delay of 0 ms switches it off:
        // "fault delay 200" stores 100, "fault delay 200 25" stores 25 and "fault delay 0" stores
        // 0.
        f->delay = a.size() == 3 ? (n > 0 ? 100 : 0) : pct;
        return ok();
    }
    if (a.size() == 3 && percent(a[2], &pct)) {
        if (w == "drop")
            f->drop_out = pct;
        else if (w == "drop-in")
            f->drop_in = pct;
        else if (w == "dup")
            f->duplicate = pct;
        else if (w == "corrupt")
            f->corrupt = pct;
        else
            return err("unknown fault");
        return ok();
    }
    return err("usage: fault drop|drop-in|dup|corrupt PCT | fault delay MS [PCT] | fault mute on|off | "
               "fault seed N | fault clear");
}

// Combines the engine's counters, the server's link counters and two words read straight from the
// stored image. The casts are needed because a variadic call does not convert its arguments to the
// type that %llu expects.
std::string status(sim_server *s, uint32_t now) {
    sim_engine *e = s->engine.get();
    char buf[512];
    snprintf(buf, sizeof buf,
             "clients=%zu listeners=%zu frames-in=%llu frames-out=%llu ignored=%llu reports=%llu echoes=%llu "
             "resent=%llu expired=%llu pending=%zu datagrams-in=%llu datagrams-out=%llu unreadable=%llu "
             "saves=%llu save-errors=%llu scene=%u lock=%u",
             e->peers.size(), sim_engine_listeners(e, now).size(), (unsigned long long)e->stats.frames_in,
             (unsigned long long)e->stats.frames_out, (unsigned long long)e->stats.ignored,
             (unsigned long long)e->stats.reports, (unsigned long long)e->stats.echoes,
             (unsigned long long)e->stats.resent, (unsigned long long)e->stats.expired,
             sim_engine_pending_reports(e), (unsigned long long)s->link.datagrams_in,
             (unsigned long long)s->link.datagrams_out, (unsigned long long)s->link.unreadable,
             (unsigned long long)s->link.saves, (unsigned long long)s->link.save_errors,
             e->store.image[PARAM_SCENE_CURRENT], e->store.image[PARAM_PANEL_LOCK]);
    return ok(buf);
}

std::string setting_cmd(sim_server *s, const std::vector<std::string> &a, const std::string &line) {
    sim_engine *e = s->engine.get();
    if (a.size() < 2) return err("usage: setting KEY [VALUE]");
    const std::string &key = a[1];
    // These three keys are answered from the engine and its configuration, ahead of the table
    // lookup, and only when no value is given. With a value they go on to the lookup like any
    // other key.
    if (key == "WIFI_STATE" && a.size() == 2) return ok("WIFI_STATE=" + sim_engine_wifi_state(e));
    if (key == "FW_VER" && a.size() == 2) return ok("FW_VER=" + escaped(e->cfg.fw_ver));
    if (key == "FW_BUILD" && a.size() == 2) return ok("FW_BUILD=" + escaped(e->cfg.fw_build));
    int idx = sim_setting_find(key);
    if (idx < 0) return err("unknown key " + escaped(key));
    if (a.size() == 2) {
        std::string v = e->store.settings[idx];
        // A secret setting only reveals whether it is set: the reply ends after the equals sign
        // when it is empty and shows <hidden> otherwise.
        if (SIM_SETTINGS[idx].secret) return ok(key + (v.empty() ? "=" : "=<hidden>"));
        return ok(key + "=" + escaped(v));
    }
    std::string value = rest_after(line, 2);
    // Validation comes before the store is touched, so a refused value leaves the old one in
    // place. The error names the key and does not repeat the value, which may be a secret.
    if (!sim_setting_valid(idx, value)) return err("invalid value for " + key);
    snprintf(e->store.settings[idx], sizeof e->store.settings[idx], "%s", value.c_str());
    e->dirty = true;
    return ok();
}

} // namespace

std::string sim_control_exec(sim_server *s, const std::string &line) {
    sim_engine *e = s->engine.get();
    // The time is read once, so everything a single command does, such as setting several words,
    // carries the same tick.
    uint32_t now = tick_get();
    std::vector<std::string> a = split(line);
    if (a.empty()) return err("empty command");
    const std::string &c = a[0];
    // Scratch values shared by the branches below. They are meaningful only after number() has
    // returned true, since a failed parse does not write them.
    long n = 0, v = 0;

    if (c == "help") return HELP;
    if (c == "status") return status(s, now);
    if (c == "get") {
        if (a.size() < 2) return err("usage: get ID...");
        std::string out;
        // Ids are echoed in decimal even if typed in hexadecimal, so "get 0x10" answers with
        // "16=". One bad id turns the whole reply into an error and the values already gathered
        // are dropped.
        for (size_t i = 1; i < a.size(); i++) {
            if (!number(a[i], 0, PARAM_LAST, &n)) return err("bad id " + escaped(a[i]));
            out += (i > 1 ? " " : "") + std::to_string(n) + "=" +
                   std::to_string(sim_engine_word(e, uint16_t(n), now));
        }
        return ok(out);
    }
    if (c == "set") {
        // The command word plus complete pairs is always an odd count: "set 5 1" has three words,
        // while "set 5 1 6" has four and is refused.
        if (a.size() < 3 || a.size() % 2 == 0) return err("usage: set ID VALUE [ID VALUE]...");
        // All pairs are parsed before the engine sees any of them, so a bad pair at the end of the
        // line does not leave the earlier ones applied.
        std::vector<std::pair<uint16_t, uint16_t>> pairs;
        for (size_t i = 1; i + 1 < a.size(); i += 2) {
            if (!number(a[i], 0, PARAM_LAST, &n) || !number(a[i + 1], 0, 0xFFFF, &v))
                return err("bad pair " + escaped(a[i]) + " " + escaped(a[i + 1]));
            pairs.emplace_back(uint16_t(n), uint16_t(v));
        }
        return sim_engine_set(e, pairs, now) ? ok() : err("meter words 2-47 are measured, not set");
    }
    if (c == "key") {
        bool held = a.size() == 3 && a[2] == "held";
        if ((a.size() != 2 && !held) || !number(a[1], 0, 0x7FFF, &n)) return err("usage: key CODE [held]");
        // Bit 15 carries the held mark, which is why codes stop at 0x7FFF: "key 5 held" sends
        // 0x8005.
        sim_engine_panel(e, SIM_PANEL_KEY, uint16_t(n | (held ? 0x8000 : 0)), now);
        return ok();
    }
    if (c == "encoder") {
        if (a.size() != 3 || !number(a[1], 0, SIM_PANEL_ENCODERS - 1, &n) || !number(a[2], -32768, 32767, &v))
            return err("usage: encoder N(0-50) DELTA");
        // The signed delta is passed as its 16-bit two's complement pattern, so -1 goes out as
        // 0xFFFF.
        sim_engine_panel(e, uint16_t(SIM_PANEL_ENCODER_BASE + n), uint16_t(int16_t(v)), now);
        return ok();
    }
    if (c == "panel") {
        // The value may be typed as signed or unsigned. Both -1 and 65535 reach the engine as
        // 0xFFFF.
        if (a.size() != 3 || !number(a[1], 0, 0xFFFF, &n) || !number(a[2], -32768, 0xFFFF, &v))
            return err("usage: panel CONTROL VALUE");
        sim_engine_panel(e, uint16_t(n), uint16_t(v), now);
        return ok();
    }
    if (c == "lamps") {
        std::string out;
        char buf[8];
        for (int k = 0; k < 6; k++) {
            snprintf(buf, sizeof buf, "%04X", e->lamps[k]);
            out += (k ? " " : "") + std::string(buf);
        }
        return ok(out);
    }
    if (c == "lamp") {
        if (a.size() != 2 || !number(a[1], 0, SIM_LAMP_WORDS * 16 - 1, &n)) return err("usage: lamp BIT");
        // Bits are numbered through all lamp words, 16 to a word: lamp 37 is bit 5 of word 2.
        return ok((e->lamps[n / 16] >> (n % 16)) & 1 ? "1" : "0");
    }
    if (c == "lock") {
        if (a.size() != 2 || (a[1] != "on" && a[1] != "off")) return err("usage: lock on|off");
        sim_engine_lock(e, a[1] == "on", now);
        return ok();
    }
    if (c == "scene") {
        // Scenes are numbered from 1 on the command line and from 0 in the store, hence the n - 1
        // below. This check guards every one of those accesses.
        if (a.size() < 3 || !number(a[2], 1, SIM_SCENE_COUNT, &n))
            return err("usage: scene call|save|name|word N ...");
        if (a[1] == "call" && a.size() == 3)
            return sim_engine_scene_call(e, int(n), now, SIM_BROADCAST) ? ok() : err("?");
        if (a[1] == "save" && a.size() == 3) return sim_engine_scene_save(e, int(n)) ? ok() : err("?");
        if (a[1] == "name") {
            sim_scene &sc = e->store.scenes[n - 1];
            if (a.size() == 3) return ok(name_text(sc.name));
            std::string text = rest_after(line, 3);
            sim_name_set(sc.name, text.data(), text.size());
            e->dirty = true;
            return ok();
        }
        // Reads the word saved in the scene, whereas "get" asks the engine for the current one.
        if (a[1] == "word" && a.size() == 4 && number(a[3], 0, PARAM_LAST, &v))
            return ok(std::to_string(e->store.scenes[n - 1].words[v]));
        return err("usage: scene call|save N | scene name N [TEXT] | scene word N ID");
    }
    if (c == "strip") {
        // Strip numbers start at 0, unlike scene numbers, and index the array directly.
        if (a.size() < 2 || !number(a[1], 0, SIM_STRIP_NAME_COUNT - 1, &n))
            return err("usage: strip N(0-39) [TEXT]");
        if (a.size() == 2) return ok(name_text(e->store.strip_names[n]));
        std::string text = rest_after(line, 2);
        sim_name_set(e->store.strip_names[n], text.data(), text.size());
        e->dirty = true;
        return ok();
    }
    if (c == "devname") {
        if (a.size() == 1) return ok(escaped(e->store.devname));
        std::string text = rest_after(line, 1);
        if (!sim_devname_acceptable(text)) return err("at most 32 bytes, no control characters");
        snprintf(e->store.devname, sizeof e->store.devname, "%s", text.c_str());
        e->dirty = true;
        return ok();
    }
    if (c == "setting") return setting_cmd(s, a, line);
    if (c == "password") {
        if (a.size() != 2 || a[1] != "reset") return err("usage: password reset");
        sim_password_set(&e->store.password, e->cfg.default_password);
        e->dirty = true;
        return ok();
    }
    if (c == "usb") {
        if (a.size() >= 2 && a[1] == "pull" && a.size() == 2) {
            sim_media_pull(&e->media);
            return ok();
        }
        if (a.size() >= 2 && a[1] == "plug") {
            std::string what = a.size() == 2 ? "demo" : rest_after(line, 2);
            sim_disk disk;
            std::string why;
            long folders = SIM_LIBRARY_FOLDERS, songs = SIM_LIBRARY_SONGS;
            // A bare "usb plug" has already become "demo" here, so a[2] in the next test always
            // exists. Any other text, spaces included, is taken as a directory; one that is itself
            // called demo can be given as "./demo".
            if (what == "demo") {
                sim_disk_demo(&disk);
            } else if (a[2] == "library" && (a.size() == 3 || a.size() == 5)) {
                // With counts given both must be in range; without them the defaults set above
                // stay.
                if (a.size() == 5 && (!number(a[3], 1, SIM_LIBRARY_MAX_FOLDERS, &folders) ||
                                      !number(a[4], 0, SIM_LIBRARY_MAX_SONGS, &songs)))
                    return err("usage: usb plug library [FOLDERS SONGS]");
                sim_disk_library(&disk, int(folders), int(songs));
            } else if (!sim_disk_from_dir(&disk, what, &why))
                return err(escaped(why));
            // The disk is moved into the media state, so the song count has to be read from there
            // and no longer from the local variable.
            sim_media_plug(&e->media, std::move(disk));
            return ok(std::to_string(e->media.disk.songs.size()) + " songs");
        }
        return err("usage: usb plug [DIR|demo|library [FOLDERS SONGS]] | usb pull");
    }
    if (c == "usbaudio") {
        if (a.size() != 2 || (a[1] != "plug" && a[1] != "pull")) return err("usage: usbaudio plug|pull");
        sim_media_usbaudio(&e->media, a[1] == "plug");
        return ok();
    }
    if (c == "bt") {
        if (a.size() != 2 || (a[1] != "connect" && a[1] != "disconnect"))
            return err("usage: bt connect|disconnect");
        sim_media_bluetooth(&e->media, a[1] == "connect");
        return ok();
    }
    if (c == "media") return media_cmd(s, a);
    if (c == "wifi") {
        if (a.size() == 1) {
            std::string out;
            for (size_t i = 0; i < e->wifi.size(); i++)
                out += (i ? "|" : "") + escaped(e->wifi[i]);
            return ok(out);
        }
        if (a[1] != "set") return err("usage: wifi | wifi set NAME|NAME...");
        std::string list = rest_after(line, 2);
        // The old list goes first, so "wifi set" without names leaves none and answers 0. Empty
        // names and names over 32 bytes, the longest a Wi-Fi network can have, are skipped without
        // an error. The reply counts what was kept: "A||B" gives 2.
        e->wifi.clear();
        size_t at = 0;
        while (at <= list.size() && !list.empty()) {
            size_t bar = list.find('|', at);
            std::string name = list.substr(at, bar == std::string::npos ? std::string::npos : bar - at);
            if (!name.empty() && name.size() <= 32) e->wifi.push_back(name);
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        return ok(std::to_string(e->wifi.size()));
    }
    if (c == "meters") {
        if (a.size() == 2 && a[1] == "live") {
            e->meters_live = true;
            return ok();
        }
        if (a.size() == 3 && a[1] == "fixed" && number(a[2], -128, 127, &n)) {
            e->meters_live = false;
            e->meter_fixed_db = int8_t(n);
            return ok();
        }
        return err("usage: meters live | meters fixed DB");
    }
    if (c == "fault") return fault_cmd(s, a);
    if (c == "peers") {
        std::string out;
        for (const auto &[id, p] : e->peers) {
            // A peer known to the engine may have no endpoint entry; it is then listed with a
            // question mark.
            auto it = s->endpoints.find(id);
            std::string where = "?";
            if (it != s->endpoints.end() && it->second.kind == SIM_EP_UDP) {
                char ip[32];
                // s_addr is in network byte order, so reading it byte by byte prints the address
                // correctly on any host. The port is a 16-bit number and needs ntohs.
                const uint8_t *b = reinterpret_cast<const uint8_t *>(&it->second.addr.sin_addr.s_addr);
                snprintf(ip, sizeof ip, "udp:%u.%u.%u.%u:%u", b[0], b[1], b[2], b[3],
                         ntohs(it->second.addr.sin_port));
                where = ip;
            } else if (it != s->endpoints.end()) {
                where = "stream";
            }
            out +=
                (out.empty() ? "" : " ") + std::to_string(id) + "=" + where + (p.subscribed ? "" : "(quiet)");
        }
        return ok(out);
    }
    if (c == "show") {
        if (a.size() < 3 || (a[1] != "save" && a[1] != "open")) return err("usage: show save|open FILE");
        const std::string path = rest_after(line, 2);
        auto show = std::make_unique<show_data>();
        if (a[1] == "save") {
            sim_show_from_store(&e->store, show.get());
            std::string why;
            return show_file_save(path.c_str(), *show, &why) ? ok() : err(escaped(why));
        }
        // The file is read into a separate object and reaches the engine only after a successful
        // load, so a refused file leaves the running state as it was.
        const show_read_status status = show_file_load(path.c_str(), show.get());
        if (status != SHOW_READ_OK) return err(show_read_message(status));
        sim_engine_apply_show(e, *show, now);
        return ok();
    }
    if (c == "save") {
        // The flag is set first so that an explicit save also counts as having something to write.
        // The result comes back through save_error, where empty text means success.
        e->dirty = true;
        sim_server_persist(s);
        return s->save_error.empty() ? ok() : err(escaped(s->save_error));
    }
    if (c == "reset") {
        sim_engine_factory_reset(e, now);
        return ok();
    }
    if (c == "quit") {
        // Makes the same stop request as the signal handler in sim/main.cpp and then returns
        // normally, so the caller still receives the OK reply.
        sim_server_request_stop(s);
        return ok();
    }
    return err("unknown command " + escaped(c) + " (try help)");
}
