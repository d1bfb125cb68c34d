/*
 * Holds the live array of parameter words with its defaults and metadata, and a table that links
 * control objects to slots. Both constant tables are worked out at compile time: per-group slot
 * functions feed make_meta, default blocks plus exceptions feed make_defaults, and the KTM20
 * macros copy the results into plain arrays that other code can link to. The accessors check the
 * id and answer 0 beyond the table. The binding table is separate: an unordered array, searched by
 * address, that ui_bind_slot fills, ui_bound_slot reads and reorders, and ui_unbind shrinks.
 */
#include "model/param.h"

#include <cstdio>
#include <cstring>
#include <iterator>

// Starts as all zeros; the defaults do not get here by themselves, and the accessors below only
// read it.
uint16_t param_image[PARAM_COUNT];

// ---------------------------------------------------------------------------------------------
// Metadata, generated at compile time from the slot maps of the four strip kinds.

namespace {

// Lies outside the range of uint8_t, because 0 is a real value type.
constexpr int NO_META = -1;
constexpr uint8_t EQ_BAND_TYPES[4] = {0, 20, 21, 22}; // gain flag / frequency, gain, q, kind

constexpr int input_slot_type(unsigned s) {
    // The ranges are tested first, so the switch handles only the single slots left over. In the
    // bands the type repeats every four slots: slot 43 gives (43 - 38) % 4 = 1 and so type 20.
    if (s <= 1) return 0;
    if (s >= 9 && s <= 22) return 15; // sends and the monitor words 19, 20
    if (s >= 38 && s <= 53) return EQ_BAND_TYPES[(s - 38) % 4];
    switch (s) {
    case 2:
        return 1;
    case 3:
        return 4;
    case 4:
        return 3;
    case 5:
        return 33;
    case 6:
        return 0;
    case 7:
        return 2;
    case 8:
        return 14;
    case 23:
        return 0;
    case 24:
        return 0;
    case 25:
        return 1;
    case 26:
        return 11;
    case 27:
        return 10;
    case 28:
        return 12;
    case 29:
        return 9;
    case 31:
        return 13;
    case 32:
        return 1;
    case 33:
        return 1;
    case 34:
        return 16;
    case 35:
        return 18;
    case 36:
        return 17;
    case 37:
        return 19;
    default:
        return NO_META; // 30 and the unused fifth band 54-57
    }
}

constexpr int output_slot_type(unsigned s) {
    constexpr uint8_t head[20] = {14, 33, 0, 34, 0, 32, 1, 11, 10, 12, 9, 13, 15, 15, 1, 1, 16, 18, 17, 19};
    if (s < 20) return head[s];
    if (s < 48) return EQ_BAND_TYPES[(s - 20) % 4];
    return NO_META;
}

constexpr int effect_slot_type(unsigned s) {
    if (s == 0) return 14;
    if (s == 1) return 0;
    // Each test relies on the ones before it: this one is reached from slot 2 on and the next from
    // 14, so 2-13 get type 15 and 14-15 type 1.
    if (s <= 13) return 15;
    if (s <= 15) return 1;
    if (s <= 19) {
        constexpr uint8_t dyn[4] = {16, 18, 17, 19};
        return dyn[s - 16];
    }
    if (s <= 35) return EQ_BAND_TYPES[(s - 20) % 4];
    if (s == 40) return 23;
    if (s == 41) return 24;
    if (s == 42) return 25;
    return NO_META; // 36-39 (fifth band), 43, 44
}

constexpr int dca_slot_type(unsigned s) {
    constexpr uint8_t t[5] = {14, 1, 1, 0, 0};
    return s < 5 ? t[s] : NO_META;
}

// Types for words outside the strips. make_meta gives this to every id first, and the strip loop
// then overwrites its own words.
constexpr uint8_t single_type(unsigned id) {
    if (id == 2053) return 15;
    if (id == 2055) return 1;
    if (id >= 2056 && id <= 2087) return 37;
    if (id == 2257 || id == 2258) return 26;
    return 0;
}

struct group_slot_types {
    uint8_t group;
    int (*slot_type)(unsigned);
};

constexpr group_slot_types SLOT_TYPES[] = {
    {STRIP_GROUP_INPUT, input_slot_type},
    {STRIP_GROUP_EFFECT, effect_slot_type},
    {STRIP_GROUP_OUTPUT, output_slot_type},
    {STRIP_GROUP_DCA, dca_slot_type},
};

// A function cannot return a bare array, so the struct carries it out of make_meta.
struct meta_table {
    param_meta_rec rec[PARAM_COUNT];
};

constexpr meta_table make_meta() {
    meta_table m{};
    for (unsigned id = 0; id < PARAM_COUNT; ++id)
        m.rec[id] = {0, 0, single_type(id), 0};
    for (const group_slot_types &g : SLOT_TYPES) {
        const strip_block b = strip_block_of(g.group);
        for (unsigned k = 0; k < b.count; ++k) {
            for (unsigned s = 0; s < b.size; ++s) {
                const int type = g.slot_type(s);
                const unsigned id = param_strip_word(g.group, static_cast<int>(k), static_cast<int>(s));
                // A slot without metadata gets an all-zero record, so it reads as group 0.
                // Otherwise group and index share a byte: group 3, index 4 gives 3 << 5 | 4 = 100.
                // The index must stay below 32 to keep out of the group bits.
                if (type == NO_META)
                    m.rec[id] = {0, 0, 0, 0};
                else
                    m.rec[id] = {static_cast<uint8_t>(g.group << 5 | k), static_cast<uint8_t>(s),
                                 static_cast<uint8_t>(type), 0};
            }
        }
    }
    return m;
}

constexpr meta_table META = make_meta();

// ---------------------------------------------------------------------------------------------
// The default image.

constexpr uint16_t INPUT_DEFAULTS[] = {
    0,     0,     1,    80,   0,     1,     1,     100,  1200,                 // slots 0-8
    1200,  1200,  1200, 1200, 1200,  1200,  1200,  1200, 1200, 1200,           // slots 9-18
    32768, 32768, 1200, 1200,                                                  // slots 19-22
    1,     0,     1,    10,   100,   5000,  0,     0,                          // slots 23-30
    1200,  1,     1,    20,   32964, 21,    20600,                             // slots 31-37
    7,     33568, 500,  100,  7,     400,   500,   100,  7,    2500, 500, 100, // bands 1-3
    7,     12000, 500,  100,  7,     20000, 500,   100,                        // bands 4-5
};
// A missing or extra value would put later slots out of place; the length check catches it.
static_assert(std::size(INPUT_DEFAULTS) == INPUT_SIZE);

constexpr uint16_t OUTPUT_DEFAULTS[] = {
    1200, 1,     1,   0,     1, 0,    1,   10,  100, 5000,  0,   1200, 0, 0,    1,   1,
    20,   32964, 21,  20600,                                                              // slots 0-19
    7,    33398, 500, 100,   7, 150,  500, 100, 7,   400,   500, 100,  7, 1000, 500, 100, // bands 1-4
    7,    2500,  500, 100,   7, 6300, 500, 100, 7,   16000, 500, 100,                     // bands 5-7
};
static_assert(std::size(OUTPUT_DEFAULTS) == OUTPUT_SIZE);

constexpr uint16_t EFFECT_DEFAULTS[] = {
    0,     1,                                                                 // slots 0-1
    1200,  1200,  1200, 1200, 1200, 1200,  1200, 1200,  1200, 1200,           // slots 2-11
    32768, 32768, 1,    1,    20,   32964, 21,   20600,                       // slots 12-19
    7,     33568, 500,  100,  7,    400,   500,  100,   7,    2500, 500, 100, // bands 1-3
    7,     12000, 500,  100,  7,    20000, 500,  100,                         // bands 4-5
    0,     0,     78,   0,    0, // slots 40-44; 40 is set per unit
};
static_assert(std::size(EFFECT_DEFAULTS) == EFFECT_SIZE);
// make_defaults writes these over slot FX_TYPE, since the units share one default block.
constexpr uint16_t EFFECT_PROGRAM_DEFAULT[EFFECT_COUNT] = {1, 17};

constexpr uint16_t DCA_DEFAULTS[] = {1200, 1, 0, 0, 0};
static_assert(std::size(DCA_DEFAULTS) == DCA_SIZE);

struct word_value {
    ParamId id;
    uint16_t value;
};

// Words not named here or set by make_defaults in another step stay 0. The entry for 2196 makes
// scene 1 the current one.
constexpr word_value SYSTEM_DEFAULTS[] = {
    {2052, 100},   {2053, 1200}, {2179, 360}, {2181, 360},  {2183, 360}, {2185, 360}, {2180, 480},
    {2182, 480},   {2184, 480},  {2186, 480}, {2188, 1},    {2189, 1},   {2190, 1},   {2193, 18},
    {2194, 13398}, {2196, 1},    {2197, 1},   {2199, 1000}, {2200, 6},   {2201, 1},   {2202, 128},
    {2203, 1},     {2204, 40},   {2257, 1},   {2258, 1},
};

// Effect program libraries: 32 records of (program, a, b, 0, 0); records 17-32 are (1, 0, 78, 0, 0).
constexpr ParamId EFFECT_LIBRARY_BASE[EFFECT_COUNT] = {2284, 2445};
// At five words a record this is 160 words per unit: 2284-2443 and 2445-2604, which leaves 2444
// between them untouched.
constexpr size_t EFFECT_LIBRARY_RECORDS = 32;
constexpr uint16_t EFFECT_LIBRARY_AB[EFFECT_COUNT][16][2] = {
    {{0, 78},
     {0, 78},
     {8, 80},
     {0, 78},
     {0, 78},
     {30, 50},
     {30, 50},
     {30, 50},
     {30, 50},
     {30, 50},
     {78, 50},
     {35, 50},
     {25, 50},
     {35, 50},
     {35, 50},
     {35, 50}},
    {{0, 78},
     {0, 78},
     {8, 80},
     {0, 78},
     {0, 78},
     {30, 50},
     {30, 50},
     {30, 50},
     {30, 50},
     {70, 50},
     {78, 50},
     {25, 50},
     {35, 50},
     {30, 50},
     {35, 50},
     {30, 50}},
};

struct image_table {
    uint16_t word[PARAM_COUNT];
};

// Goes from general to special: the group blocks are laid down first, and later steps overwrite
// single words. Moving the block loop down would undo the stereo and effect program exceptions.
constexpr image_table make_defaults() {
    image_table img{};
    // Every strip of a group starts from its group's defaults.
    const struct {
        uint8_t group;
        const uint16_t *defaults;
    } blocks[] = {{STRIP_GROUP_INPUT, INPUT_DEFAULTS},
                  {STRIP_GROUP_OUTPUT, OUTPUT_DEFAULTS},
                  {STRIP_GROUP_EFFECT, EFFECT_DEFAULTS},
                  {STRIP_GROUP_DCA, DCA_DEFAULTS}};
    for (const auto &b : blocks)
        for (int k = 0; k < strip_count(b.group); ++k)
            for (int s = 0; s < strip_block_of(b.group).size; ++s)
                img.word[param_strip_word(b.group, k, s)] = b.defaults[s];
    // Stereo pairs: the leading strip's main right send and the second strip's main left send
    // start at 0.
    for (int lead = 0; lead < INPUT_COUNT; ++lead) {
        if (!is_stereo_left(STRIP_GROUP_INPUT, lead)) continue;
        img.word[param_strip_word(STRIP_GROUP_INPUT, lead, IN_MAIN_R)] = 0;
        img.word[param_strip_word(STRIP_GROUP_INPUT, lead + 1, IN_MAIN_L)] = 0;
    }
    for (int k = 0; k < EFFECT_COUNT; ++k)
        img.word[param_strip_word(STRIP_GROUP_EFFECT, k, FX_TYPE)] = EFFECT_PROGRAM_DEFAULT[k];
    // Type 37 runs up to 2087, but only these sixteen words get 100.
    for (unsigned id = 2056; id <= 2071; ++id)
        img.word[id] = 100;
    for (const word_value &w : SYSTEM_DEFAULTS)
        img.word[w.id] = w.value;
    for (unsigned u = 0; u < EFFECT_COUNT; ++u) {
        for (unsigned r = 0; r < EFFECT_LIBRARY_RECORDS; ++r) {
            // Unit 1, record 2, both counted from 0, starts at 2445 + 2 * 5 = 2455 and holds 3, 8,
            // 80, 0, 0.
            const unsigned id = EFFECT_LIBRARY_BASE[u] + r * 5;
            const bool listed = r < 16;
            img.word[id] = listed ? static_cast<uint16_t>(r + 1) : 1;
            img.word[id + 1] = listed ? EFFECT_LIBRARY_AB[u][r][0] : 0;
            img.word[id + 2] = listed ? EFFECT_LIBRARY_AB[u][r][1] : 78;
            img.word[id + 3] = 0;
            img.word[id + 4] = 0;
        }
    }
    return img;
}

constexpr image_table DEFAULTS = make_defaults();

} // namespace

// The two tables are C arrays with external linkage; their initialisers are expanded from the
// compile-time tables above.
#define KTM20_E1(t, n) t[n]
// Each macro calls the one below it ten times with a growing offset, so KTM20_E100(t, 200) names
// t[200] to t[299].
#define KTM20_E10(t, n)                                                                                      \
    KTM20_E1(t, n), KTM20_E1(t, n + 1), KTM20_E1(t, n + 2), KTM20_E1(t, n + 3), KTM20_E1(t, n + 4),          \
        KTM20_E1(t, n + 5), KTM20_E1(t, n + 6), KTM20_E1(t, n + 7), KTM20_E1(t, n + 8), KTM20_E1(t, n + 9)
#define KTM20_E100(t, n)                                                                                     \
    KTM20_E10(t, n), KTM20_E10(t, n + 10), KTM20_E10(t, n + 20), KTM20_E10(t, n + 30), KTM20_E10(t, n + 40), \
        KTM20_E10(t, n + 50), KTM20_E10(t, n + 60), KTM20_E10(t, n + 70), KTM20_E10(t, n + 80),              \
        KTM20_E10(t, n + 90)
#define KTM20_E1000(t, n)                                                                                    \
    KTM20_E100(t, n), KTM20_E100(t, n + 100), KTM20_E100(t, n + 200), KTM20_E100(t, n + 300),                \
        KTM20_E100(t, n + 400), KTM20_E100(t, n + 500), KTM20_E100(t, n + 600), KTM20_E100(t, n + 700),      \
        KTM20_E100(t, n + 800), KTM20_E100(t, n + 900)
// 2607 = 2 × 1000 + 6 × 100 + 7.
#define KTM20_E2607(t)                                                                                       \
    KTM20_E1000(t, 0), KTM20_E1000(t, 1000), KTM20_E100(t, 2000), KTM20_E100(t, 2100), KTM20_E100(t, 2200),  \
        KTM20_E100(t, 2300), KTM20_E100(t, 2400), KTM20_E100(t, 2500), KTM20_E1(t, 2600), KTM20_E1(t, 2601), \
        KTM20_E1(t, 2602), KTM20_E1(t, 2603), KTM20_E1(t, 2604), KTM20_E1(t, 2605), KTM20_E1(t, 2606)

namespace {
// A table in which entry i holds i. Run through the same macro, it shows which index each place in
// the expansion refers to.
struct index_table {
    unsigned v[PARAM_COUNT];
};
constexpr index_table make_index_table() {
    index_table t{};
    for (unsigned i = 0; i < PARAM_COUNT; ++i)
        t.v[i] = i;
    return t;
}
constexpr index_table INDEXES = make_index_table();
// The expansion must name every index once, in order.
constexpr unsigned EXPANDED_INDEXES[] = {KTM20_E2607(INDEXES.v)};
// A lost term changes the size, and a repeated or swapped one breaks the match with i. Both real
// tables use the same macro, so the check covers them too; changing PARAM_COUNT alone stops the
// build.
constexpr bool expansion_is_complete() {
    if (std::size(EXPANDED_INDEXES) != PARAM_COUNT) return false;
    for (unsigned i = 0; i < PARAM_COUNT; ++i)
        if (EXPANDED_INDEXES[i] != i) return false;
    return true;
}
static_assert(expansion_is_complete());
} // namespace

// The extern declarations in param.h give these const arrays external linkage; without them they
// would be private to this file. They also fix the length at PARAM_COUNT.
const param_meta_rec param_meta[] = {KTM20_E2607(META.rec)};
const uint16_t param_defaults[] = {KTM20_E2607(DEFAULTS.word)};

#undef KTM20_E2607
#undef KTM20_E1000
#undef KTM20_E100
#undef KTM20_E10
#undef KTM20_E1

// ---------------------------------------------------------------------------------------------
// Access

uint16_t param_get(ParamId id) {
    return id < PARAM_COUNT ? param_image[id] : 0;
}

uint16_t param_default(ParamId id) {
    return id < PARAM_COUNT ? param_defaults[id] : 0;
}

void param_defaults_build(uint16_t *dst, size_t count) {
    if (!dst) return;
    // count is in words. A short buffer gets the first part of the image; a longer one is
    // zero-filled, so 2610 copies 2607 words and clears 3.
    const size_t n = count < PARAM_COUNT ? count : PARAM_COUNT;
    std::memcpy(dst, param_defaults, n * sizeof(uint16_t));
    if (count > n) std::memset(dst + n, 0, (count - n) * sizeof(uint16_t));
}

// The defaults are laid out at compile time; nothing is left to do at start-up.
void param_defaults_init() {}

uint8_t param_strip_group(ParamId id) {
    // 0 comes back both for an id out of range and for a word that belongs to no strip.
    return id < PARAM_COUNT ? param_meta[id].group_index >> 5 : 0;
}
uint8_t param_strip_index(ParamId id) {
    return id < PARAM_COUNT ? param_meta[id].group_index & 0x1F : 0;
}
uint8_t param_slot(ParamId id) {
    return id < PARAM_COUNT ? param_meta[id].slot : 0;
}
uint8_t param_value_type(ParamId id) {
    return id < PARAM_COUNT ? param_meta[id].value_type : 0;
}

bool param_stereo_mirror(ParamId id, ParamId *out) {
    constexpr ParamId from = param_strip_word(STRIP_GROUP_INPUT, STEREO_MIRROR_FROM, 0);
    constexpr ParamId to = param_strip_word(STRIP_GROUP_INPUT, STEREO_MIRROR_TO, 0);
    // Two whole strips form the source range. The fixed offset keeps strip and slot: slot 2 of the
    // second source strip lands on slot 2 of the second target strip. Words of the target strips
    // give false, so the mapping runs one way.
    if (id < from || id >= from + 2 * INPUT_SIZE) return false;
    if (out) *out = static_cast<ParamId>(id - from + to);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Widget binding table

namespace {

struct bind_entry {
    // Compared as an address and not read through. An object has to be unbound before it goes
    // away, or a new one at the same address would take over its slot.
    const void *object;
    uint32_t slot;
};

bind_entry g_binds[UI_BIND_CAPACITY];
size_t g_bind_count = 0;

} // namespace

void ui_bind_slot(const void *object, uint32_t slot) {
    if (!object) return;
    // Binding again replaces the slot, so an object has at most one entry and the loops can stop
    // at the first match.
    for (size_t i = 0; i < g_bind_count; ++i) {
        if (g_binds[i].object == object) {
            g_binds[i].slot = slot;
            return;
        }
    }
    if (g_bind_count == UI_BIND_CAPACITY) {
        // A programming error, but a live mixer surface must keep running: the control stays unbound.
        std::printf("bug: not enough space!\n");
        std::fflush(stdout);
        return;
    }
    g_binds[g_bind_count++] = {object, slot};
}

uint32_t ui_bound_slot(const void *object) {
    // A 0 result can mean null, not bound, or bound to slot 0.
    if (!object) return 0;
    for (size_t i = 0; i < g_bind_count; ++i) {
        if (g_binds[i].object != object) continue;
        const uint32_t slot = g_binds[i].slot;
        // Swaps the entry found to the front, so an object asked for repeatedly is found at once.
        // A lookup therefore changes the order of the table, and indexes into it must not be kept.
        if (i > 0) {
            const bind_entry first = g_binds[0];
            g_binds[0] = g_binds[i];
            g_binds[i] = first;
        }
        return slot;
    }
    return 0;
}

void ui_unbind(const void *object) {
    if (!object) {
        g_bind_count = 0;
        return;
    }
    for (size_t i = 0; i < g_bind_count; ++i) {
        if (g_binds[i].object == object) {
            // The last entry fills the gap: with three entries, removing the first moves index 2
            // to index 0. The order changes, but no lookup depends on it.
            g_binds[i] = g_binds[--g_bind_count];
            return;
        }
    }
}
