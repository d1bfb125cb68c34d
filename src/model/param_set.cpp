/*
 * Changes a parameter word together with the words tied to it, and keeps the table that says which
 * strips are linked. set_path is the hub: it stores the word and its partner, resets the other
 * monitor words of a stereo pair, then spreads the value to the link group and the DCA members.
 * Each of these steps ends in param_store, which updates param_image and marks the word in
 * param_writes. param_write_now stands apart: it sends one frame at once and leaves the image
 * alone. group_links finds no group until the link table has been filled by strip_links_build or
 * strip_links_rebuild_from_image.
 */
#include "model/param_set.h"

#include "link/device.h"
#include "link/frame.h"
#include "model/commands.h"
#include "model/engine_slots.h"
#include "model/ui_hooks.h"
#include "model/strip.h"
#include "platform/byte_order.h"

#include <cstring>

// The word of (group, index, slot), or false when the strip or the slot does not exist.
static bool strip_word(int group, int index, int slot, ParamId *out) {
    const ParamId w = param_strip_word(group, index, slot);
    if (w == PARAM_INVALID) return false;
    *out = w;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Set path

void param_store(ParamId id, uint16_t value) {
    if (id >= PARAM_COUNT) return;
    // The second entry is only a placeholder; it is used when param_stereo_mirror fills it and n
    // becomes 2.
    ParamId ids[2] = {id, 0};
    size_t n = 1;
    if (param_stereo_mirror(id, &ids[1])) n = 2;
    for (size_t k = 0; k < n; ++k) {
        ParamId w = ids[k];
        if (w >= PARAM_COUNT) continue;
        param_image[w] = value;
        // Runs after the image is written, so a hook that reads param_image sees the new value.
        if (engine_slots.lamps_param_changed) engine_slots.lamps_param_changed(w);
        pending_set(param_writes, w);
        writes_pending = true;
        retry_mark(param_writes.retry[w]);
    }
}

bool param_partner(ParamId id, ParamId *out) {
    if (id >= PARAM_COUNT) return false;
    const uint8_t group = param_strip_group(id);
    const int index = param_strip_index(id), slot = param_slot(id);
    if (group != STRIP_GROUP_INPUT && group != STRIP_GROUP_OUTPUT && group != STRIP_GROUP_EFFECT)
        return false;
    // A stereo pair's leading strip writes its partner's word too; its monitor words cross over, and
    // the leading strip's main left send stays its own. Every strip's two monitor words go together.
    const int solo = strip_solo_slot(group), solo_r = solo + 1;
    if (is_stereo_left(group, index)) {
        if (group == STRIP_GROUP_INPUT && slot == IN_MAIN_L) return false;
        // With the first monitor word in slot s, left s maps to right s + 1 and left s + 1 maps to
        // right s; other slots keep their number.
        const int partner_slot = slot == solo ? solo_r : slot == solo_r ? solo : slot;
        return strip_word(group, index + 1, partner_slot, out);
    }
    // Outside a leading stereo strip the link is one-way: the first monitor word takes the second
    // along, but a write to the second stays alone.
    return slot == solo && strip_word(group, index, solo_r, out);
}

// The partner goes through param_store and is not asked for a partner of its own, so the crossed
// monitor words cannot bounce back and forth.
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
    const bool hit = (group == STRIP_GROUP_INPUT || group == STRIP_GROUP_OUTPUT) &&
                     is_stereo_left(group, static_cast<int>(index)) &&
                     slot == static_cast<unsigned>(strip_solo_slot(group)) &&
                     strip_word(group, index, slot + 1, &w);
    // Example with first monitor slot s: writing 1 to left s has already set right s + 1 to 1.
    // This call then writes 0 to left s + 1 and, through its partner, to right s.
    if (hit) store_with_partner(w, 0);
}

int strip_link_position(ParamId id) {
    if (id >= PARAM_COUNT) return -1;
    return strip_number(param_strip_group(id), param_strip_index(id));
}

// Copies the value to the same slot of the other strips in the group. It uses param_store rather
// than set_path, so a member neither spreads the value again nor writes its own partner.
static void group_links(ParamId id, uint16_t value) {
    int position = strip_link_position(id);
    if (position < 0) return;
    uint8_t members[STRIP_LINK_POSITIONS];
    size_t n = strip_links_members(position, false, members, STRIP_LINK_POSITIONS);
    unsigned slot = param_slot(id);
    for (size_t k = 0; k < n; ++k) {
        strip_ref m;
        ParamId w;
        // A strip of another kind has no word in that slot, or a word of another meaning.
        if (!strip_of_number(members[k], &m) || m.group != param_strip_group(id) ||
            !strip_word(m.group, m.index, slot, &w))
            continue;
        param_store(w, value);
        // Members are announced whatever the notify flag of set_path was; that flag covers id
        // alone.
        ui_notify_param(w);
    }
}

static void dca_follow(ParamId id, uint16_t value) {
    if (param_strip_group(id) != STRIP_GROUP_DCA) return;
    unsigned slot = param_slot(id);
    if (slot > DCA_SOLO) return;
    // DCA level, mute and solo (slots 0-2, in role order) drive the members' level, mute and solo.
    strip_ref members[32];
    int n = dca_members(param_strip_index(id), members, 32);
    for (int k = 0; k < n; ++k) {
        const int member_slot = strip_role_slot(members[k].group, static_cast<int>(slot));
        // A negative slot means the member's group has no word for this role, so the member is
        // skipped.
        if (member_slot < 0) continue;
        ParamId w;
        if (!strip_word(members[k].group, members[k].index, member_slot, &w)) continue;
        // Unlike group_links this includes the partner, so a member that leads a stereo pair takes
        // its right strip along.
        store_with_partner(w, value);
        ui_notify_param(w);
    }
}

// One change spreads one level deep: neither group_links nor dca_follow calls back into set_path,
// so linked strips cannot recurse. The word, its partner and the stereo reset are stored before id
// is announced, so a page reading them back finds the pair up to date.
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
    // The payload is the id and then the value, high byte first: word 2208 with value 1 becomes 08
    // A0 00 01.
    be16_put(payload, id);
    be16_put(payload + 2, value);
    uint8_t frame[9];
    size_t n = frame_build(frame, sizeof frame, CMD_PARAM_WRITE, payload, sizeof payload);
    // A length of 0 from frame_build means there is no frame, and nothing is sent.
    if (n) frame_send(frame, n);
}

void device_factory_reset() {
    param_write_now(PARAM_FACTORY_RESET, FACTORY_RESET_CONFIRM_WORD);
}

// ---------------------------------------------------------------------------------------------
// Strip link table

static uint8_t g_link_bytes[STRIP_LINK_POSITIONS];

bool strip_links_build(const uint8_t *bytes, size_t n) {
    // A refused call leaves the previous table in place. n = 0 is accepted even with a null
    // pointer and clears every link.
    if (n > STRIP_LINK_POSITIONS || (n > 0 && !bytes)) return false;
    std::memset(g_link_bytes, 0, sizeof g_link_bytes);
    if (n) std::memcpy(g_link_bytes, bytes, n);
    return true;
}

size_t strip_links_members(int position, bool include_self, uint8_t *dst, size_t capacity) {
    if (position < 0 || position >= static_cast<int>(STRIP_LINK_POSITIONS)) return 0;
    uint8_t g = g_link_bytes[position];
    if (g == 0) return 0;
    // Counting comes before writing so that a lone position returns 0 even with include_self. With
    // bytes 3, 0, 3, 5, position 0 yields 2 (or 0 and 2 with itself), while position 3 yields
    // nothing.
    size_t others = 0;
    for (size_t p = 0; p < STRIP_LINK_POSITIONS; ++p)
        if (g_link_bytes[p] == g && static_cast<int>(p) != position) others++;
    if (others == 0) return 0; // a byte value that occurs once forms no group
    size_t n = 0;
    // When dst is too small the list is cut silently and keeps the lowest positions.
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
    // Only 38 bytes are passed, so positions 38-47 become unlinked. The table is a copy: a later
    // change to a link word has no effect on grouping until this function runs again.
    strip_links_build(bytes, STRIP_LINK_WORDS);
}
