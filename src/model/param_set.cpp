#include "model/param_set.h"

#include "link/frame.h"
#include "model/commands.h"
#include "model/device.h"
#include "model/engine_slots.h"
#include "model/ui_hooks.h"
#include "platform/byte_order.h"
#include "values/names.h"

#include <cstring>

// ---------------------------------------------------------------------------------------------
// Strip geometry

struct strip_block {
    ParamId base;
    ParamId size;
    uint8_t count;
};

static strip_block block_of(uint8_t group) {
    switch (group) {
    case STRIP_GROUP_INPUT:
        return {INPUT_BASE, INPUT_SIZE, INPUT_COUNT};
    case STRIP_GROUP_EFFECT:
        return {EFFECT_BASE, EFFECT_SIZE, EFFECT_COUNT};
    case STRIP_GROUP_OUTPUT:
        return {OUTPUT_BASE, OUTPUT_SIZE, OUTPUT_COUNT};
    case STRIP_GROUP_DCA:
        return {DCA_BASE, DCA_SIZE, DCA_COUNT};
    default:
        return {0, 0, 0};
    }
}

// The word of (group, index, slot), or false when the strip or the slot does not exist.
static bool strip_word(uint8_t group, unsigned index, unsigned slot, ParamId *out) {
    strip_block b = block_of(group);
    if (b.size == 0 || index >= b.count || slot >= b.size) return false;
    *out = static_cast<ParamId>(b.base + index * b.size + slot);
    return true;
}

static bool is_leading_input(unsigned index) {
    return index == 12 || index == 14 || index == 24;
}
static bool is_leading_output(unsigned index) {
    return index == 4 || index == 8;
}

// ---------------------------------------------------------------------------------------------
// Set path

void param_store(ParamId id, uint16_t value) {
    if (id >= PARAM_COUNT) return;
    ParamId ids[2] = {id, 0};
    size_t n = 1;
    if (param_stereo_mirror(id, &ids[1])) n = 2;
    for (size_t k = 0; k < n; ++k) {
        ParamId w = ids[k];
        if (w >= PARAM_COUNT) continue;
        param_image[w] = value;
        if (engine_slots.lamps_param_changed) engine_slots.lamps_param_changed(w);
        pending_set(param_writes, w);
        writes_pending = true;
        retry_mark(param_writes.retry[w]);
    }
}

bool param_partner(ParamId id, ParamId *out) {
    if (id >= PARAM_COUNT) return false;
    uint8_t group = param_strip_group(id);
    unsigned index = param_strip_index(id);
    unsigned slot = param_slot(id);
    switch (group) {
    case STRIP_GROUP_INPUT:
        if (is_leading_input(index)) {
            if (slot == 17) return false;
            if (slot == 19) return strip_word(group, index + 1, 20, out);
            if (slot == 20) return strip_word(group, index + 1, 19, out);
            return strip_word(group, index + 1, slot, out);
        }
        if (slot == 19) return strip_word(group, index, 20, out);
        return false;
    case STRIP_GROUP_OUTPUT:
        if (is_leading_output(index)) {
            if (slot == 12) return strip_word(group, index + 1, 13, out);
            if (slot == 13) return strip_word(group, index + 1, 12, out);
            return strip_word(group, index + 1, slot, out);
        }
        if (slot == 12) return strip_word(group, index, 13, out);
        return false;
    case STRIP_GROUP_EFFECT:
        if (slot == 12) return strip_word(group, index, 13, out);
        return false;
    default:
        return false;
    }
}

static void store_with_partner(ParamId id, uint16_t value) {
    param_store(id, value);
    ParamId partner;
    if (param_partner(id, &partner)) param_store(partner, value);
}

// A stereo pair has one monitor: switching the left word's monitor resets the other monitor word.
static void stereo_reset(ParamId id) {
    uint8_t group = param_strip_group(id);
    unsigned index = param_strip_index(id);
    unsigned slot = param_slot(id);
    ParamId w;
    bool hit = (group == STRIP_GROUP_INPUT && is_leading_input(index) && slot == 19 &&
                strip_word(group, index, 20, &w)) ||
               (group == STRIP_GROUP_OUTPUT && is_leading_output(index) && slot == 12 &&
                strip_word(group, index, 13, &w));
    if (hit) store_with_partner(w, 0);
}

static const struct {
    uint8_t group;
    uint8_t slot;
} STRIP_POSITION_BASE[] = {{STRIP_GROUP_INPUT, 0}, {STRIP_GROUP_OUTPUT, 26}, {STRIP_GROUP_EFFECT, 36}};

int strip_link_position(ParamId id) {
    if (id >= PARAM_COUNT) return -1;
    uint8_t group = param_strip_group(id);
    for (const auto &b : STRIP_POSITION_BASE)
        if (b.group == group) return b.slot + param_strip_index(id);
    return -1;
}

static bool position_strip(int position, uint8_t *group, unsigned *index) {
    if (position < 0) return false;
    if (position < 26)
        *group = STRIP_GROUP_INPUT, *index = static_cast<unsigned>(position);
    else if (position < 36)
        *group = STRIP_GROUP_OUTPUT, *index = static_cast<unsigned>(position - 26);
    else if (position < 38)
        *group = STRIP_GROUP_EFFECT, *index = static_cast<unsigned>(position - 36);
    else
        return false;
    return true;
}

static void group_links(ParamId id, uint16_t value) {
    int position = strip_link_position(id);
    if (position < 0) return;
    uint8_t members[STRIP_LINK_POSITIONS];
    size_t n = strip_links_members(position, false, members, STRIP_LINK_POSITIONS);
    unsigned slot = param_slot(id);
    for (size_t k = 0; k < n; ++k) {
        uint8_t group;
        unsigned index;
        ParamId w;
        // A strip of another kind has no word in that slot, or a word of another meaning.
        if (!position_strip(members[k], &group, &index) || group != param_strip_group(id) ||
            !strip_word(group, index, slot, &w))
            continue;
        param_store(w, value);
        ui_notify_param(w);
    }
}

static void dca_follow(ParamId id, uint16_t value) {
    if (param_strip_group(id) != STRIP_GROUP_DCA) return;
    unsigned slot = param_slot(id);
    if (slot > 2) return;
    static const uint8_t INPUT_SLOT[] = {8, 6, 19}, OUTPUT_SLOT[] = {0, 2, 12}, EFFECT_SLOT[] = {0, 1, 12};
    strip_ref members[32];
    int n = dca_members(param_strip_index(id), members, 32);
    for (int k = 0; k < n; ++k) {
        uint8_t member_slot;
        switch (members[k].group) {
        case STRIP_GROUP_INPUT:
            member_slot = INPUT_SLOT[slot];
            break;
        case STRIP_GROUP_OUTPUT:
            member_slot = OUTPUT_SLOT[slot];
            break;
        case STRIP_GROUP_EFFECT:
            member_slot = EFFECT_SLOT[slot];
            break;
        default:
            continue;
        }
        ParamId w;
        if (!strip_word(members[k].group, members[k].index, member_slot, &w)) continue;
        store_with_partner(w, value);
        ui_notify_param(w);
    }
}

static void set_path(ParamId id, uint16_t value, bool notify) {
    if (id >= PARAM_COUNT) return;
    store_with_partner(id, value);
    stereo_reset(id);
    if (notify) ui_notify_param(id);
    group_links(id, value);
    dca_follow(id, value);
}

void param_set(ParamId id, uint16_t value) {
    set_path(id, value, false);
}
void param_set_notify(ParamId id, uint16_t value) {
    set_path(id, value, true);
}

void param_write_now(ParamId id, uint16_t value) {
    uint8_t payload[4];
    be16_put(payload, id);
    be16_put(payload + 2, value);
    uint8_t frame[9];
    size_t n = frame_build(frame, sizeof frame, CMD_PARAM_WRITE, payload, sizeof payload);
    if (n) frame_send(frame, n);
}

void device_factory_reset() {
    param_write_now(PARAM_FACTORY_RESET, FACTORY_RESET_CONFIRM_WORD);
}

// ---------------------------------------------------------------------------------------------
// Strip link table

static uint8_t g_link_bytes[STRIP_LINK_POSITIONS];

bool strip_links_build(const uint8_t *bytes, size_t n) {
    if (n > STRIP_LINK_POSITIONS || (n > 0 && !bytes)) return false;
    std::memset(g_link_bytes, 0, sizeof g_link_bytes);
    if (n) std::memcpy(g_link_bytes, bytes, n);
    return true;
}

size_t strip_links_members(int position, bool include_self, uint8_t *dst, size_t capacity) {
    if (position < 0 || position >= static_cast<int>(STRIP_LINK_POSITIONS)) return 0;
    uint8_t g = g_link_bytes[position];
    if (g == 0) return 0;
    size_t others = 0;
    for (size_t p = 0; p < STRIP_LINK_POSITIONS; ++p)
        if (g_link_bytes[p] == g && static_cast<int>(p) != position) others++;
    if (others == 0) return 0; // a byte value that occurs once forms no group
    size_t n = 0;
    for (size_t p = 0; p < STRIP_LINK_POSITIONS && n < capacity; ++p) {
        if (g_link_bytes[p] != g) continue;
        if (static_cast<int>(p) == position && !include_self) continue;
        dst[n++] = static_cast<uint8_t>(p);
    }
    return n;
}

void strip_links_rebuild_from_image() {
    uint8_t bytes[STRIP_LINK_WORDS];
    for (size_t k = 0; k < STRIP_LINK_WORDS; ++k)
        bytes[k] = static_cast<uint8_t>(param_get(static_cast<ParamId>(STRIP_LINK_FIRST_WORD + k)) & 0xFF);
    strip_links_build(bytes, STRIP_LINK_WORDS);
}
