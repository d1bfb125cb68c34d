/*
 * Turns address text into a remote_target and lists the addresses that exist. The constructor of
 * one table registers strips, then scene, lock and page; each path goes into a hash map for lookup
 * and a vector that keeps registration order. Parsing tries the numeric raw form first, since raw
 * words are not in the table, and then needs an exact match in the map. Listing and prefix
 * matching walk the vector, so their order is the order of the constructor's calls.
 */
#include "remote/osc_address.h"

#include "model/param.h"

#include <cstring>
#include <unordered_map>

namespace {

// The whole space is one table, built once: the parser looks an address up and the subscription
// and documentation code walk the same table, so the two can never disagree.
struct address_table {
    // The map has no useful order of its own, so this vector supplies the stable one.
    std::vector<std::string> order;
    std::unordered_map<std::string, remote_target> targets;

    // emplace inserts only a new path, so a path registered twice keeps its first target and is
    // listed once. Group and index are narrowed to a byte here.
    void add(const std::string &path, remote_kind kind, ParamId word, int group = STRIP_GROUP_NONE,
             int index = 0) {
        remote_target t;
        t.kind = kind;
        t.word = word;
        t.group = static_cast<uint8_t>(group);
        t.index = static_cast<uint8_t>(index);
        if (targets.emplace(path, t).second) order.push_back(path);
    }
    // A slot for which the strip has no word gives PARAM_INVALID, and the address is then left out
    // altogether, so looking it up fails like any unknown path.
    void add_word(const std::string &path, int group, int index, int slot) {
        const ParamId w = param_strip_word(group, index, slot);
        if (w != PARAM_INVALID) add(path, REMOTE_WORD, w, group, index);
    }
    // A level word: linear along the travel at path, in dB at path/db.
    void add_level(const std::string &path, int group, int index, int slot) {
        const ParamId w = param_strip_word(group, index, slot);
        if (w == PARAM_INVALID) return;
        // Both addresses carry the same word and differ only in kind, so a write through one shows
        // up in the other.
        add(path, REMOTE_LEVEL, w, group, index);
        add(path + "/db", REMOTE_LEVEL_DB, w, group, index);
    }
    // Bands count from 0 in the slots but from 1 in the path: k = 0 becomes "/eq/1". A group whose
    // block has no bands gets no eq address at all, not even the filters.
    void add_eq(const std::string &p, int group, int index) {
        const strip_eq_block eq = strip_eq_of(group);
        if (eq.bands == 0) return;
        add_word(p + "/eq/on", group, index, eq.on);
        add_word(p + "/eq/hpf/shape", group, index, eq.hpf_shape);
        add_word(p + "/eq/hpf/freq", group, index, eq.hpf_freq);
        add_word(p + "/eq/lpf/shape", group, index, eq.lpf_shape);
        add_word(p + "/eq/lpf/freq", group, index, eq.lpf_freq);
        for (int k = 0; k < eq.bands; ++k) {
            const std::string b = p + "/eq/" + std::to_string(k + 1);
            add_word(b + "/freq", group, index, eq_band_slot(eq.band0, k, EQ_BAND_FREQ));
            add_word(b + "/gain", group, index, eq_band_slot(eq.band0, k, EQ_BAND_GAIN));
            add_word(b + "/q", group, index, eq_band_slot(eq.band0, k, EQ_BAND_Q));
        }
    }
    // The slots come from the caller because inputs and outputs have their own constants. They are
    // six ints in a row, so the compiler will not notice two that are swapped.
    void add_comp(const std::string &p, int group, int index, int on, int ratio, int attack, int release,
                  int threshold, int gain) {
        add_word(p + "/comp/on", group, index, on);
        add_word(p + "/comp/ratio", group, index, ratio);
        add_word(p + "/comp/attack", group, index, attack);
        add_word(p + "/comp/release", group, index, release);
        add_word(p + "/comp/threshold", group, index, threshold);
        add_word(p + "/comp/gain", group, index, gain);
    }
    void add_strip_common(const std::string &p, int group, int index) {
        add_level(p + "/level", group, index, strip_level_slot(group));
        // Mute and solo call add directly, because their words come from their own lookups and
        // their kinds are mostly not REMOTE_WORD. They are therefore listed without the
        // PARAM_INVALID check that add_word makes.
        add(p + "/mute", REMOTE_MUTE, strip_mute_word(group, index), group, index);
        add(p + "/solo", group == STRIP_GROUP_DCA ? REMOTE_WORD : REMOTE_SOLO, strip_solo_word(group, index),
            group, index);
    }

    address_table() {
        for (int i = 0; i < INPUT_COUNT; ++i) {
            const std::string p = "/in/" + std::to_string(i + 1);
            const int g = STRIP_GROUP_INPUT;
            add_strip_common(p, g, i);
            add_word(p + "/pan", g, i, IN_PAN);
            add_word(p + "/gain", g, i, IN_GAIN);
            // Added directly because add_word would give it the kind REMOTE_WORD.
            add(p + "/phantom", REMOTE_SWITCH, param_strip_word(g, i, IN_PHANTOM), g, i);
            add_word(p + "/phase", g, i, IN_PHASE);
            // Relies on the eight aux send slots being consecutive: a = 2 registers "/send/aux/3"
            // with slot IN_SEND_AUX1 + 2.
            for (int a = 0; a < 8; ++a)
                add_level(p + "/send/aux/" + std::to_string(a + 1), g, i, IN_SEND_AUX1 + a);
            add_level(p + "/send/fx/1", g, i, IN_SEND_FX1);
            add_level(p + "/send/fx/2", g, i, IN_SEND_FX2);
            add_level(p + "/send/main/l", g, i, IN_MAIN_L);
            add_level(p + "/send/main/r", g, i, IN_MAIN_R);
            add_word(p + "/gate/on", g, i, IN_GATE_ON);
            add_word(p + "/gate/threshold", g, i, IN_GATE_THRESHOLD);
            add_comp(p, g, i, IN_COMP_ON, IN_COMP_RATIO, IN_COMP_ATTACK, IN_COMP_RELEASE, IN_COMP_THRESHOLD,
                     IN_COMP_LEVEL);
            add_eq(p, g, i);
        }
        for (int o = 0; o < OUTPUT_COUNT; ++o) {
            // Buses 0-7 are the auxes; the main pair is addressed by its left bus, which writes both.
            if (o == OUTPUT_MAIN_R) continue;
            // Only the path changes for the main pair; its target still holds OUTPUT_MAIN_L as
            // index. Bus 0 becomes "/aux/1".
            const std::string p = o == OUTPUT_MAIN_L ? std::string("/main") : "/aux/" + std::to_string(o + 1);
            const int g = STRIP_GROUP_OUTPUT;
            add_strip_common(p, g, o);
            add_word(p + "/phase", g, o, OUT_PHASE);
            add_word(p + "/delay", g, o, OUT_DELAY);
            add_comp(p, g, o, OUT_COMP_ON, OUT_COMP_RATIO, OUT_COMP_ATTACK, OUT_COMP_RELEASE,
                     OUT_COMP_THRESHOLD, OUT_COMP_LEVEL);
            add_eq(p, g, o);
        }
        for (int u = 0; u < EFFECT_COUNT; ++u) {
            const std::string p = "/fx/" + std::to_string(u + 1);
            const int g = STRIP_GROUP_EFFECT;
            add_strip_common(p, g, u);
            for (int a = 0; a < 8; ++a)
                add_level(p + "/send/aux/" + std::to_string(a + 1), g, u, FX_SEND_OUT1 + a);
            add_level(p + "/send/main/l", g, u, FX_MAIN_L);
            add_level(p + "/send/main/r", g, u, FX_MAIN_R);
            add(p + "/program", REMOTE_WORD, fx_program_word(u), g, u);
            add_word(p + "/type", g, u, FX_TYPE);
            // The kind sets these apart from plain words because their upper limit depends on the
            // effect type loaded in the unit.
            add(p + "/param/1", REMOTE_FX_PARAM, param_strip_word(g, u, FX_PARAM1), g, u);
            add(p + "/param/2", REMOTE_FX_PARAM, param_strip_word(g, u, FX_PARAM2), g, u);
            add_eq(p, g, u);
        }
        for (int d = 0; d < DCA_COUNT; ++d)
            add_strip_common("/dca/" + std::to_string(d + 1), STRIP_GROUP_DCA, d);
        add("/scene", REMOTE_SCENE, PARAM_SCENE_CURRENT);
        // Call, save and page have no word behind them, so code that handles a target must look at
        // its kind before using the word.
        add("/scene/call", REMOTE_SCENE_CALL, PARAM_INVALID);
        add("/scene/save", REMOTE_SCENE_SAVE, PARAM_INVALID);
        add("/lock", REMOTE_LOCK, PARAM_PANEL_LOCK);
        add("/page", REMOTE_PAGE, PARAM_INVALID);
    }
};

// Built on the first call, which C++ makes thread-safe, and constant afterwards, so references
// into it stay valid until static objects are destroyed at exit.
const address_table &table() {
    static const address_table t;
    return t;
}

// "/raw/ID", ID decimal 0-2606 without a sign or leading zeros.
bool parse_raw(const char *address, remote_target *out) {
    static constexpr char PREFIX[] = "/raw/";
    if (std::strncmp(address, PREFIX, sizeof PREFIX - 1) != 0) return false;
    const char *p = address + sizeof PREFIX - 1;
    // Gives each word a single spelling: "/raw/0" passes, while "/raw/", "/raw/00" and "/raw/07"
    // do not.
    if (*p == '\0' || (*p == '0' && p[1] != '\0')) return false;
    unsigned id = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        id = id * 10 + static_cast<unsigned>(*p - '0');
        // Checked after every digit, so id is below PARAM_COUNT before each multiplication and a
        // long run of digits cannot overflow it. "/raw/2607" gets through 2, 26 and 260 and is
        // refused at 2607.
        if (id >= PARAM_COUNT) return false;
    }
    out->kind = REMOTE_RAW;
    out->word = static_cast<ParamId>(id);
    out->group = param_strip_group(out->word);
    out->index = param_strip_index(out->word);
    return true;
}

// Searched in both directions, by id and by name, so both must be unique. Ids may have gaps, as at
// 5, so an id is not a position in the array.
struct page_entry {
    int id;
    const char *name;
};
// The panel's page ids (model/panel.h) under the names a remote user types.
constexpr page_entry PAGES[] = {
    {0, "home"}, {1, "layer"}, {2, "input"}, {3, "output"}, {4, "fx"}, {6, "player"}, {7, "setting"},
};

} // namespace

bool remote_address_parse(const char *address, remote_target *out) {
    if (!address || !out) return false;
    // Reads at most one byte past the limit: an overlong address yields 97 and is refused without
    // scanning the rest.
    const size_t n = strnlen(address, REMOTE_ADDRESS_MAX + 1);
    if (n == 0 || n > REMOTE_ADDRESS_MAX) return false;
    remote_target t;
    // A malformed raw address falls through to the table, which holds no "/raw" path, and fails
    // there. *out is written only on success.
    if (parse_raw(address, &t)) {
        *out = t;
        return true;
    }
    const auto &targets = table().targets;
    const auto it = targets.find(std::string(address, n));
    if (it == targets.end()) return false;
    *out = it->second;
    return true;
}

bool remote_address_is_get(const char *address, std::string *base) {
    static constexpr char SUFFIX[] = "/get";
    constexpr size_t k = sizeof SUFFIX - 1;
    if (!address) return false;
    // The bound leaves room for the suffix, so a base of the full 96 bytes still works with "/get"
    // behind it. "/in/1/level/get" has 15 bytes and gives a base of 11. The base is not looked up
    // here, so true does not mean that the address exists.
    const size_t n = strnlen(address, REMOTE_ADDRESS_MAX + k + 1);
    // A bare "/get" is refused, since its base would be empty.
    if (n <= k || std::strcmp(address + n - k, SUFFIX) != 0) return false;
    if (base) base->assign(address, n - k);
    return true;
}

const std::vector<std::string> &remote_address_list() {
    return table().order;
}

std::vector<std::string> remote_address_matching(const char *prefix) {
    std::vector<std::string> out;
    std::string p = prefix ? prefix : "";
    // "/in/3/" is treated as "/in/3", and "/" shrinks to the empty prefix, which matches
    // everything, as null does.
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    // The character after the prefix must be a slash, so that whole segments match: "/in/1" covers
    // "/in/1/level" but not "/in/10/level", where a 0 follows.
    for (const std::string &a : table().order)
        if (p.empty() || a == p ||
            (a.size() > p.size() && a.compare(0, p.size(), p) == 0 && a[p.size()] == '/'))
            out.push_back(a);
    return out;
}

const char *remote_page_name(int page_id) {
    for (const page_entry &e : PAGES)
        if (e.id == page_id) return e.name;
    return nullptr;
}

// Names match exactly, including case. A miss is -1 because 0 is a valid page id.
int remote_page_id(const char *name) {
    if (!name) return -1;
    for (const page_entry &e : PAGES)
        if (std::strcmp(e.name, name) == 0) return e.id;
    return -1;
}
