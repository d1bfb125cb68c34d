/*
 * Turns MIDI messages into writes to remote addresses by a list of bindings, and carries that list
 * to and from JSON. A binding is checked when it is parsed or learned and is stored with its
 * address already resolved, so that midi_map_translate only matches source, channel and number and
 * works out a value by mode. midi_map_apply then makes those writes. They point into the map,
 * which must therefore stay unchanged until they have been used.
 */
#include "remote/midi_map.h"

#include "remote/remote_log.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Frees the whole tree on each way out of a function. Items looked up in it are borrowed and end
// with the root.
struct json_deleter {
    void operator()(cJSON *j) const { cJSON_Delete(j); }
};
using json_ptr = std::unique_ptr<cJSON, json_deleter>;

bool writable(const remote_target &t) {
    return t.kind != REMOTE_NONE && t.kind != REMOTE_LOCK;
}

// Targets that are 0/1.
bool is_switch(const remote_target &t) {
    double lo = 0, hi = 0;
    if (t.kind == REMOTE_MUTE || t.kind == REMOTE_SOLO || t.kind == REMOTE_SWITCH) return true;
    // A word counts only when its range is exactly 0 to 1; one from 0 to 2 is not a switch.
    return t.kind == REMOTE_WORD && remote_is_integral(t) && remote_range(t, &lo, &hi) && lo == 0 && hi == 1;
}

// Used for writing and, through mode_of, for reading, so both agree on the names. A new mode needs
// a case here and a place in the list in mode_of; without the case it would be written as
// "absolute".
const char *mode_name(midi_mode m) {
    switch (m) {
    case MIDI_TOGGLE:
        return "toggle";
    case MIDI_MOMENTARY:
        return "momentary";
    case MIDI_TRIGGER:
        return "trigger";
    default:
        return "absolute";
    }
}

bool mode_of(const char *name, midi_mode *out) {
    for (midi_mode m : {MIDI_ABSOLUTE, MIDI_TOGGLE, MIDI_MOMENTARY, MIDI_TRIGGER})
        if (std::strcmp(name, mode_name(m)) == 0) {
            *out = m;
            return true;
        }
    return false;
}

// A whole number in [lo, hi] from a JSON item.
bool json_int(const cJSON *item, int lo, int hi, int *out) {
    if (!cJSON_IsNumber(item)) return false;
    const double v = item->valuedouble;
    // All checked before the cast, which is undefined for a NaN or a value outside int. For 0 to
    // 127, both 64.5 and 128 are refused.
    if (!std::isfinite(v) || v != std::floor(v) || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

// Stops at the first problem: the comma expressions store the reason and return false. The binding
// is built in m and moved out at the end, so a refused one leaves *out untouched.
bool parse_binding(const cJSON *b, midi_binding *out, std::string *why) {
    if (!cJSON_IsObject(b)) return *why = "not an object", false;
    const cJSON *cc = cJSON_GetObjectItemCaseSensitive(b, "cc");
    const cJSON *note = cJSON_GetObjectItemCaseSensitive(b, "note");
    // Equal when both keys are there or both are missing, so one test refuses either case.
    if ((cc != nullptr) == (note != nullptr)) return *why = "needs exactly one of \"cc\" and \"note\"", false;
    midi_binding m;
    m.source = cc ? MIDI_CC : MIDI_NOTE;
    int n = 0;
    if (!json_int(cc ? cc : note, 0, 127, &n)) return *why = "controller or note outside 0-127", false;
    m.number = static_cast<uint8_t>(n);
    // Without the key the default channel stays. A written 0 is refused, although matches takes
    // channel 0 as any channel.
    if (const cJSON *ch = cJSON_GetObjectItemCaseSensitive(b, "channel")) {
        if (!json_int(ch, 1, 16, &n)) return *why = "\"channel\" outside 1-16", false;
        m.channel = static_cast<uint8_t>(n);
    }
    const cJSON *address = cJSON_GetObjectItemCaseSensitive(b, "address");
    if (!cJSON_IsString(address)) return *why = "no \"address\"", false;
    m.address = address->valuestring;
    if (!remote_address_parse(m.address.c_str(), &m.target))
        return *why = "unknown address '" + remote_log_quote(m.address.c_str(), m.address.size()) + "'",
               false;
    if (!writable(m.target)) return *why = "address '" + m.address + "' cannot be written", false;

    const cJSON *value = cJSON_GetObjectItemCaseSensitive(b, "value");
    if (value && !cJSON_IsNumber(value) && !cJSON_IsString(value))
        return *why = "\"value\" is no number or text", false;
    // Without a mode, a value makes a trigger and a note without one a toggle; a controller keeps
    // the default mode, which the switch below then checks like a written one.
    if (const cJSON *mode = cJSON_GetObjectItemCaseSensitive(b, "mode")) {
        if (!cJSON_IsString(mode) || !mode_of(mode->valuestring, &m.mode))
            return *why = "\"mode\" is none of absolute, toggle, momentary, trigger", false;
    } else if (value) {
        m.mode = MIDI_TRIGGER;
    } else if (m.source == MIDI_NOTE) {
        m.mode = MIDI_TOGGLE;
    }
    switch (m.mode) {
    case MIDI_ABSOLUTE:
        if (m.source == MIDI_NOTE) return *why = "a note cannot be absolute", false;
        // remote_range also fills lo and hi, the span used when the file gives no min or max. An
        // effect parameter may have no range yet, as midi_map_translate asks for it again with
        // each message.
        if (!remote_range(m.target, &m.lo, &m.hi) && m.target.kind != REMOTE_FX_PARAM)
            return *why = "address '" + m.address + "' has no range for a controller", false;
        break;
    case MIDI_TOGGLE:
    case MIDI_MOMENTARY:
        if (!is_switch(m.target)) return *why = "only a 0/1 address can be a toggle or momentary", false;
        break;
    case MIDI_TRIGGER:
        if (!value) return *why = "a trigger needs a \"value\"", false;
        break;
    }
    if (value && cJSON_IsNumber(value)) m.value = value->valuedouble;
    if (value && cJSON_IsString(value)) m.value_text = value->valuestring;
    const cJSON *lo = cJSON_GetObjectItemCaseSensitive(b, "min");
    const cJSON *hi = cJSON_GetObjectItemCaseSensitive(b, "max");
    if (lo || hi) {
        if (m.mode != MIDI_ABSOLUTE)
            return *why = "\"min\" and \"max\" belong to absolute controllers", false;
        if ((lo && !cJSON_IsNumber(lo)) || (hi && !cJSON_IsNumber(hi)))
            return *why = "\"min\" and \"max\" must be numbers", false;
        // Each end is replaced on its own, and their order is not checked: a stored range with min
        // 1 and max 0 runs backwards, data 0 giving 1 and data 127 giving 0.
        if (lo) m.lo = lo->valuedouble;
        if (hi) m.hi = hi->valuedouble;
        // A number such as 1e999 is read as infinity, which would spoil the scaling in
        // midi_map_translate.
        if (!std::isfinite(m.lo) || !std::isfinite(m.hi))
            return *why = "\"min\" and \"max\" must be finite", false;
    }
    *out = std::move(m);
    return true;
}

bool matches(const midi_binding &b, midi_source source, int channel, int number) {
    return b.source == source && b.number == number && (b.channel == 0 || b.channel == channel);
}

remote_arg number_arg(double v) {
    remote_arg a;
    a.number = v;
    return a;
}

} // namespace

bool midi_map_parse(const char *text, size_t size, midi_map *out, std::string *error) {
    auto fail = [&](const std::string &why) {
        if (error) *error = why;
        return false;
    };
    if (!text || size > MIDI_MAP_FILE_MAX) return fail("the file is larger than 256 KiB");
    // The length is passed along, so the text needs no NUL at its end.
    json_ptr root(cJSON_ParseWithLength(text, size));
    if (!root) return fail("not JSON");
    const cJSON *list = cJSON_GetObjectItemCaseSensitive(root.get(), "bindings");
    if (!cJSON_IsArray(list)) return fail("no \"bindings\" list");
    midi_map map;
    int k = 0;
    const cJSON *b = nullptr;
    cJSON_ArrayForEach(b, list) {
        ++k;
        // Tested before adding, so a list of exactly MIDI_BINDINGS_MAX is still accepted.
        if (map.bindings.size() >= MIDI_BINDINGS_MAX)
            return fail("more than " + std::to_string(MIDI_BINDINGS_MAX) + " bindings");
        midi_binding m;
        std::string why;
        if (!parse_binding(b, &m, &why)) return fail("binding " + std::to_string(k) + ": " + why);
        map.bindings.push_back(std::move(m));
    }
    // Reached only when each binding was good; a failed parse leaves the caller's map as it was. A
    // null out merely checks the text.
    if (out) *out = std::move(map);
    return true;
}

bool midi_map_load(const char *path, midi_map *out, std::string *error) {
    std::FILE *f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        if (error) *error = std::string("cannot open '") + (path ? path : "") + "'";
        return false;
    }
    std::string text;
    char buf[4096];
    size_t n = 0;
    // Reading stops only once the text is over the limit, not at it. A file that is too large thus
    // arrives too large and is refused by midi_map_parse, rather than being cut and parsed as if
    // whole.
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= MIDI_MAP_FILE_MAX)
        text.append(buf, n);
    std::fclose(f);
    return midi_map_parse(text.data(), text.size(), out, error);
}

std::string midi_map_to_json(const midi_map &map) {
    json_ptr root(cJSON_CreateObject());
    // The list belongs to root, and so does each object once it is added, so freeing root frees
    // them all.
    cJSON *list = cJSON_AddArrayToObject(root.get(), "bindings");
    for (const midi_binding &b : map.bindings) {
        cJSON *o = cJSON_CreateObject();
        cJSON_AddNumberToObject(o, b.source == MIDI_CC ? "cc" : "note", b.number);
        // Channel 0 is left out, since the parser accepts only 1 to 16.
        if (b.channel) cJSON_AddNumberToObject(o, "channel", b.channel);
        cJSON_AddStringToObject(o, "address", b.address.c_str());
        cJSON_AddStringToObject(o, "mode", mode_name(b.mode));
        if (b.mode == MIDI_TRIGGER) {
            // A text that is not empty marks a text value; midi_map_translate makes the same
            // choice.
            if (b.value_text.empty())
                cJSON_AddNumberToObject(o, "value", b.value);
            else
                cJSON_AddStringToObject(o, "value", b.value_text.c_str());
        }
        cJSON_AddItemToArray(list, o);
    }
    char *text = cJSON_Print(root.get());
    std::string out = text ? text : "";
    // cJSON_Print hands over its buffer, which is released here after the copy.
    cJSON_free(text);
    return out + "\n";
}

bool midi_map_save(const char *path, const midi_map &map, std::string *error) {
    const std::string text = midi_map_to_json(map);
    const std::string tmp = std::string(path ? path : "") + ".tmp";
    std::FILE *f = path ? std::fopen(tmp.c_str(), "wb") : nullptr;
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail to reach the disk only now.
    if (f) ok = std::fclose(f) == 0 && ok;
    // Replaced in one step, so a crash never leaves half a mapping.
    ok = ok && std::rename(tmp.c_str(), path) == 0;
    if (!ok) {
        // Removed only if this call opened it.
        if (f) std::remove(tmp.c_str());
        if (error) *error = std::string("cannot write '") + (path ? path : "") + "'";
    }
    return ok;
}

std::vector<midi_write> midi_map_translate(const midi_map &map, const uint8_t *msg, size_t size) {
    std::vector<midi_write> out;
    if (!msg || size < 3) return out;
    // 90 3C 40 reads as kind 0x90, channel 1, number 60 and data 64. The 1 is added because
    // bindings count channels from 1 to 16.
    const int kind = msg[0] & 0xF0, channel = (msg[0] & 0x0F) + 1, number = msg[1] & 0x7F,
              data = msg[2] & 0x7F;
    midi_source source;
    bool press;
    if (kind == 0xB0) {
        source = MIDI_CC;
        // A controller has no press of its own, so the upper half of its range counts as one.
        press = data >= 64;
    } else if (kind == 0x90 || kind == 0x80) {
        source = MIDI_NOTE;
        press = kind == 0x90 && data > 0; // a note on of velocity 0 is a note off
    } else {
        return out;
    }
    for (const midi_binding &b : map.bindings) {
        if (!matches(b, source, channel, number)) continue;
        switch (b.mode) {
        case MIDI_ABSOLUTE: {
            double lo = b.lo, hi = b.hi;
            // The range of an effect parameter is looked up now, not taken from the binding; while
            // there is none, the message does nothing for this binding.
            if (b.target.kind == REMOTE_FX_PARAM && !remote_range(b.target, &lo, &hi)) continue;
            // Data 0 gives lo and 127 gives hi. On a range of 0 to 10, data 64 gives about 5.04,
            // which an integral target rounds to 5.
            double v = lo + (hi - lo) * data / 127.0;
            if (remote_is_integral(b.target)) v = std::round(v);
            out.push_back({&b, number_arg(v)});
            break;
        }
        case MIDI_TOGGLE: {
            // A CC button sends a press and a release; only the press flips.
            if (!press) continue;
            // The present value is read from the target, so the toggle stays right when something
            // else changed it in between.
            remote_value now;
            if (remote_read(b.target, &now) != REMOTE_OK) continue;
            out.push_back({&b, number_arg(now.number != 0 ? 0 : 1)});
            break;
        }
        case MIDI_MOMENTARY:
            // Both edges are written, so the target is 1 only while the control is held.
            out.push_back({&b, number_arg(press ? 1 : 0)});
            break;
        case MIDI_TRIGGER:
            if (!press) continue;
            if (b.value_text.empty()) {
                out.push_back({&b, number_arg(b.value)});
            } else {
                remote_arg a;
                a.is_text = true;
                // Borrowed from the binding's string, not copied.
                a.text = b.value_text.c_str();
                out.push_back({&b, a});
            }
            break;
        }
    }
    return out;
}

int midi_map_apply(const midi_map &map, const uint8_t *msg, size_t size) {
    int made = 0;
    // All values are worked out before the first write, so two toggles of one address on the same
    // control both see the old state. A refused write is logged and does not stop the others.
    for (const midi_write &w : midi_map_translate(map, msg, size)) {
        const remote_status s = remote_write(w.binding->target, &w.arg, 1, false);
        if (s == REMOTE_OK)
            ++made;
        else
            remote_log_bad("midi: " + w.binding->address + ": " + remote_status_text(s) + ", dropped");
    }
    return made;
}

bool midi_map_learn(midi_map *map, const uint8_t *msg, size_t size, const char *address, double value,
                    std::string *error) {
    auto fail = [&](const std::string &why) {
        if (error) *error = why;
        return false;
    };
    if (!map || !msg || size < 3) return fail("no control moved");
    const int kind = msg[0] & 0xF0;
    // Key releases are turned down, including a note on of velocity 0, but a controller is taken
    // at any position.
    if (kind != 0xB0 && !(kind == 0x90 && (msg[2] & 0x7F) > 0))
        return fail("only a controller or a key can be learned");
    midi_binding b;
    b.source = kind == 0xB0 ? MIDI_CC : MIDI_NOTE;
    b.number = msg[1] & 0x7F;
    // A learned binding answers only on the channel the control was moved on.
    b.channel = static_cast<uint8_t>((msg[0] & 0x0F) + 1);
    b.address = address ? address : "";
    if (!remote_address_parse(b.address.c_str(), &b.target) || !writable(b.target))
        return fail("address '" + b.address + "' cannot be written");
    // A controller on a scene address is made a trigger with the given value, so that turning it
    // does not sweep through the scenes.
    const bool scene = b.target.kind == REMOTE_SCENE || b.target.kind == REMOTE_SCENE_CALL ||
                       b.target.kind == REMOTE_SCENE_SAVE;
    if (b.target.kind == REMOTE_PAGE) return fail("a page is bound in the mapping file, with its name");
    // The range test comes first and fills lo and hi: a controller on a 0/1 address that has a
    // range becomes absolute, while a key there becomes a toggle.
    if (b.source == MIDI_CC && !scene && remote_range(b.target, &b.lo, &b.hi)) {
        b.mode = MIDI_ABSOLUTE;
    } else if (is_switch(b.target)) {
        b.mode = MIDI_TOGGLE;
    } else {
        b.mode = MIDI_TRIGGER;
        b.value = value;
    }
    // Learning a control again replaces its binding. This comes before the size test, so a control
    // that is already bound can be learned again even when the mapping is full.
    std::erase_if(map->bindings, [&](const midi_binding &o) {
        return o.source == b.source && o.number == b.number && o.channel == b.channel;
    });
    if (map->bindings.size() >= MIDI_BINDINGS_MAX) return fail("the mapping is full");
    map->bindings.push_back(std::move(b));
    return true;
}
