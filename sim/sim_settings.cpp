/*
 * Answers settings requests from the engine's store, configuration and wireless list. Request
 * bytes become key=value pairs through sim_kv_parse, and replies leave as text through
 * sim_send_text, except the network list, which is binary. Password commands share one failure
 * counter and one pause held in the engine, so wrong tries from different peers add up. Password
 * changes and configuration writes set e->dirty after altering the store.
 */
#include "sim_settings.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "sim_engine.h"
#include "sim_kv.h"
#include "sim_reports.h"

namespace {

// Lines that do not fit one frame go on in the next.
void emit_lines(sim_engine *e, int peer, uint8_t cmd, const std::vector<std::string> &lines) {
    // Lines are joined until the next one would push the text past SIM_TEXT_MAX, so a key=value
    // line is not split between frames. A single line longer than that is cut to the limit.
    std::string text;
    for (const std::string &line : lines) {
        if (!text.empty() && text.size() + line.size() > SIM_TEXT_MAX) {
            sim_send_text(e, peer, cmd, text);
            text.clear();
        }
        text += line.substr(0, SIM_TEXT_MAX);
    }
    if (!text.empty()) sim_send_text(e, peer, cmd, text);
}

bool auth_allowed(sim_engine *e, uint32_t now) {
    // The signed difference keeps the comparison right when the millisecond clock wraps: with now
    // 0xFFFFFFF0 and the end at 0x10 it gives -32, so the pause still holds.
    if (e->auth_paused && int32_t(now - e->auth_paused_until) < 0) return false;
    e->auth_paused = false;
    return true;
}

// A missing password counts as a wrong one. With auth_max_failures at 3, the third failure in a
// row starts the pause and clears the counter, so a full set of tries is available afterwards.
bool auth_check(sim_engine *e, const std::string *pwd, uint32_t now) {
    if (pwd && sim_password_check(&e->store.password, *pwd)) {
        e->auth_failures = 0;
        return true;
    }
    if (++e->auth_failures >= e->cfg.auth_max_failures) {
        e->auth_failures = 0;
        e->auth_paused = true;
        e->auth_paused_until = now + e->cfg.auth_pause_ms;
        sim_engine_log(e, "too many wrong passwords; password commands pause for %u ms",
                       e->cfg.auth_pause_ms);
    }
    return false;
}

} // namespace

std::string sim_engine_wifi_state(const sim_engine *e) {
    const sim_store &s = e->store;
    // An empty station name means down, even in "sta" mode.
    if (strcmp(s.settings[SET_WIFI_MODE], "sta") != 0 || s.settings[SET_STA_SSID][0] == '\0') return "down";
    for (const std::string &name : e->wifi)
        if (name == s.settings[SET_STA_SSID]) return "up";
    return "down";
}

void sim_settings_read(sim_engine *e, int peer, const uint8_t *p, size_t n) {
    sim_kv_list asked = sim_kv_parse(reinterpret_cast<const char *>(p), n);
    std::vector<std::string> lines;
    for (const auto &kv : asked) {
        const std::string &key = kv.first;
        std::string value;
        if (key == "DEVNAME") {
            value = e->store.devname;
        } else if (key == "FW_VER") {
            value = e->cfg.fw_ver;
        } else if (key == "FW_BUILD") {
            value = e->cfg.fw_build;
        } else if (key == "WIFI_STATE") {
            value = sim_engine_wifi_state(e);
        } else {
            int idx = sim_setting_find(key);
            if (idx < 0) continue; // not a key of this mixer
            // A known setting that is not marked as answered still gets its line, with an empty
            // value.
            if (SIM_SETTINGS[idx].answered) value = e->store.settings[idx];
        }
        lines.push_back(key + "=" + value + "\n");
    }
    // When none of the asked keys is known, no reply is sent.
    if (!lines.empty()) emit_lines(e, peer, CMD_SETTINGS, lines);
}

void sim_settings_result(sim_engine *e, int peer, const std::string &cmd, bool ok) {
    sim_send_text(e, peer, CMD_COMMAND, "CMD=" + cmd + "\nRESULT=" + (ok ? "OK" : "FAIL") + "\n");
}

void sim_settings_command(sim_engine *e, int peer, const uint8_t *p, size_t n, uint32_t now) {
    sim_kv_list kv = sim_kv_parse(reinterpret_cast<const char *>(p), n);
    if (kv.empty()) {
        e->stats.ignored++;
        return;
    }
    const std::string *cmd = sim_kv_find(kv, "CMD");
    if (cmd) {
        const std::string *pwd = sim_kv_find(kv, "PWD");
        if (*cmd == "CHGPWD") {
            const std::string *next = sim_kv_find(kv, "NEWPWD");
            // The order of the checks matters: during a pause, or when the new password is missing
            // or unacceptable, auth_check is not reached and the failure counter stays as it was.
            bool ok =
                auth_allowed(e, now) && next && sim_password_acceptable(*next) && auth_check(e, pwd, now);
            if (ok) {
                sim_password_set(&e->store.password, *next);
                e->dirty = true;
            }
            sim_engine_log(e, "password change %s", ok ? "accepted" : "refused");
            sim_settings_result(e, peer, *cmd, ok);
        } else if (*cmd == "CHGLOCK") {
            const std::string *lock = sim_kv_find(kv, "LOCK");
            bool valid = lock && (*lock == "ON" || *lock == "OFF");
            bool ok = valid && auth_allowed(e, now) && auth_check(e, pwd, now);
            sim_engine_log(e, "lock %s %s", valid ? lock->c_str() : "?", ok ? "accepted" : "refused");
            sim_settings_result(e, peer, *cmd, ok);
            // The requester's result is sent before the lock state changes.
            if (ok) sim_engine_lock(e, *lock == "ON", now);
        } else {
            sim_settings_result(e, peer, *cmd, false);
        }
        return;
    }

    // A configuration write: all keys are taken or none.
    for (const auto &[key, value] : kv) {
        // This first pass only validates. One bad key ends the write before the store is touched,
        // and the reply names that key.
        bool good;
        if (key == "DEVNAME") {
            good = sim_devname_acceptable(value);
        } else {
            int idx = sim_setting_find(key);
            good = idx >= 0 && SIM_SETTINGS[idx].writable && sim_setting_valid(idx, value);
        }
        if (!good) {
            sim_engine_log(e, "configuration write refused at key %s", key.c_str());
            // A CMD key keeps the interface from reading this as "saved".
            sim_send_text(e, peer, CMD_COMMAND, "CMD=SET\nRESULT=FAIL\nKEY=" + key + "\n");
            return;
        }
    }
    bool name_changed = false;
    for (const auto &[key, value] : kv) {
        if (key == "DEVNAME") {
            name_changed = value != e->store.devname;
            snprintf(e->store.devname, sizeof e->store.devname, "%s", value.c_str());
        } else {
            // The index needs no check here, because the first pass refused every unknown key.
            int idx = sim_setting_find(key);
            snprintf(e->store.settings[idx], sizeof e->store.settings[idx], "%s", value.c_str());
        }
    }
    e->dirty = true;
    // The reply depends on the first key: DEVNAME alone echoes the name, DEVNAME followed by
    // others adds RESULT=OK, and any other first key gives RESULT=OK only.
    if (kv.front().first == "DEVNAME") {
        sim_send_text(e, peer, CMD_COMMAND,
                      std::string("DEVNAME=") + e->store.devname + "\n" +
                          (kv.size() > 1 ? "RESULT=OK\n" : ""));
    } else {
        sim_send_text(e, peer, CMD_COMMAND, "RESULT=OK\n");
    }
    sim_engine_log(e, "configuration written (%zu keys)", kv.size());
    // Other listeners hear of the new name only if it differs from the old one; the writer already
    // has its reply.
    if (name_changed) {
        std::string text = std::string("DEVNAME=") + e->store.devname + "\n";
        for (int id : sim_engine_listeners(e, now))
            if (id != peer) sim_send_text(e, id, CMD_SETTINGS, text);
    }
}

void sim_settings_wifi_scan(sim_engine *e, int peer) {
    // Byte 0 counts the names and each name ends in a zero byte: "ab" and "c" give 2 'a' 'b' 0 'c'
    // 0. The list stops at 255 names, the most that byte can hold, or at the first name that would
    // exceed SIM_TEXT_MAX.
    std::vector<uint8_t> list = {0};
    for (const std::string &name : e->wifi) {
        if (list.size() + name.size() + 1 > SIM_TEXT_MAX || list[0] == 255) break;
        list.insert(list.end(), name.begin(), name.end());
        list.push_back(0);
        list[0]++;
    }
    sim_send(e, peer, CMD_WIFI_SCAN, list);
}
