#include "model/owed.h"

#include "link/frame.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/names.h"
#include "platform/byte_order.h"
#include "platform/tick.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t PAUSE_STEPS = sizeof OWED_PAUSES_MS / sizeof OWED_PAUSES_MS[0];
constexpr ParamId LOCKED_READ_FIRST = 2, LOCKED_READ_LAST = 53;

struct owed_item {
    uint32_t due; // tick at which it is sent next
    uint8_t step; // pauses taken so far; the pause after the next send is OWED_PAUSES_MS[step]
    bool owed;
};

struct owed_table {
    owed_item items[PARAM_COUNT];
    size_t count;
    size_t cursor; // the scan starts here, after the last item sent, so every item gets its turn
};

owed_table g_tables[OWED_KINDS];
uint8_t g_last_kind = OWED_KINDS - 1; // the next frame starts looking at the first kind
bool g_catch_up_wanted = false;
bool g_catch_up_ran = false;
uint32_t g_catch_up_started = 0;

size_t kind_size(owed_kind kind) {
    switch (kind) {
    case OWED_WRITE:
    case OWED_READ:
        return PARAM_COUNT;
    case OWED_SCENE_NAME_READ:
    case OWED_SCENE_NAME_WRITE:
        return SCENE_NAME_COUNT;
    case OWED_STRIP_NAME_READ:
    case OWED_STRIP_NAME_WRITE:
        return STRIP_NAME_COUNT;
    default:
        return 0;
    }
}

uint32_t pause_after(uint8_t step) {
    return OWED_PAUSES_MS[std::min<size_t>(step, PAUSE_STEPS - 1)];
}

bool is_due(const owed_item &it, uint32_t now) {
    return static_cast<int32_t>(now - it.due) >= 0;
}

void mark(owed_kind kind, size_t index, uint32_t due, uint8_t step) {
    owed_table &t = g_tables[kind];
    owed_item &it = t.items[index];
    if (!it.owed) t.count++;
    it = {due, step, true};
}

void drop(owed_kind kind, size_t index) {
    owed_table &t = g_tables[kind];
    if (!t.items[index].owed) return;
    t.items[index].owed = false;
    t.count--;
}

// A fresh request for the same item is on its way: its own transmissions cover the owed one.
bool fresh_pending(owed_kind kind, size_t index) {
    switch (kind) {
    case OWED_WRITE:
        return pending_test(param_writes, static_cast<ParamId>(index));
    case OWED_READ:
        return pending_test(param_reads, static_cast<ParamId>(index));
    case OWED_SCENE_NAME_READ:
        return (scene_name_reads.mask >> index) & 1u;
    case OWED_SCENE_NAME_WRITE:
        return (scene_name_writes.mask >> index) & 1u;
    case OWED_STRIP_NAME_READ:
        return (strip_name_reads.mask >> index) & 1u;
    case OWED_STRIP_NAME_WRITE:
        return (strip_name_writes.mask >> index) & 1u;
    default:
        return false;
    }
}

// The system words are not read behind the lock screen nor during a scene call, as with fresh
// reads; the owed read is dropped then, and the scene call's full read brings them anyway.
bool read_held_back(size_t id) {
    return id >= LOCKED_READ_FIRST && id <= LOCKED_READ_LAST && (ui_locked || scene_call.number != 0);
}

// Collects up to PARAM_FRAME_ITEMS due words, from the cursor on, and sends them in one frame.
bool send_params(owed_kind kind, uint32_t now) {
    owed_table &t = g_tables[kind];
    uint8_t payload[PARAM_FRAME_ITEMS * 4];
    size_t n = 0, start = t.cursor;
    for (size_t k = 0; k < PARAM_COUNT && n < PARAM_FRAME_ITEMS && t.count; ++k) {
        size_t id = (start + k) % PARAM_COUNT;
        owed_item &it = t.items[id];
        if (!it.owed) continue;
        if (fresh_pending(kind, id) || (kind == OWED_READ && read_held_back(id))) {
            drop(kind, id);
            continue;
        }
        if (!is_due(it, now)) continue;
        it.due = now + pause_after(it.step);
        if (it.step < PAUSE_STEPS) it.step++;
        if (kind == OWED_WRITE) {
            be16_put(&payload[n * 4], static_cast<uint16_t>(id));
            be16_put(&payload[n * 4 + 2], param_image[id]);
        } else {
            be16_put(&payload[n * 2], static_cast<uint16_t>(id));
        }
        n++;
        t.cursor = (id + 1) % PARAM_COUNT;
    }
    if (n == 0) return false;
    send_frame(kind == OWED_WRITE ? CMD_PARAM_WRITE : CMD_PARAM_READ, payload,
               n * (kind == OWED_WRITE ? 4 : 2));
    return true;
}

// The next due name of the kind from the cursor on, alone in its frame.
bool send_names(owed_kind kind, uint32_t now) {
    owed_table &t = g_tables[kind];
    size_t size = kind_size(kind), start = t.cursor;
    for (size_t j = 0; j < size && t.count; ++j) {
        size_t k = (start + j) % size;
        owed_item &it = t.items[k];
        if (!it.owed) continue;
        if (fresh_pending(kind, k)) {
            drop(kind, k);
            continue;
        }
        if (!is_due(it, now)) continue;
        it.due = now + pause_after(it.step);
        if (it.step < PAUSE_STEPS) it.step++;
        t.cursor = (k + 1) % size;
        auto number = static_cast<uint8_t>(k);
        switch (kind) {
        case OWED_SCENE_NAME_READ:
            send_name_frame(CMD_SCENE_NAME_READ, static_cast<uint8_t>(number + 1), nullptr);
            break;
        case OWED_SCENE_NAME_WRITE:
            send_name_frame(CMD_SCENE_NAME_SET, static_cast<uint8_t>(number + 1), scene_names[k]);
            break;
        case OWED_STRIP_NAME_READ:
            send_name_frame(CMD_STRIP_NAME_READ, number, nullptr);
            break;
        default:
            send_name_frame(CMD_STRIP_NAME_SET, number, strip_names[k]);
            break;
        }
        return true;
    }
    return false;
}

// Reports of the mixer lost with the rest cannot be asked for one by one: read the whole image
// again once the owed items are settled.
void maybe_start_catch_up(uint32_t now) {
    if (!g_catch_up_wanted || owed_any()) return;
    if (g_catch_up_ran && now - g_catch_up_started < OWED_CATCH_UP_GAP_MS) return;
    g_catch_up_wanted = false;
    g_catch_up_ran = true;
    g_catch_up_started = now;
    for (size_t id = 0; id < PARAM_COUNT; ++id)
        if (!read_held_back(id)) mark(OWED_READ, id, now, 0);
}

} // namespace

void owed_given_up(owed_kind kind, size_t index) {
    if (kind >= OWED_KINDS || index >= kind_size(kind) || !link_online) return;
    uint32_t now = tick_get();
    mark(kind, index, now + OWED_PAUSES_MS[0], 1);
    g_catch_up_wanted = true;
}

bool owed_test(owed_kind kind, size_t index) {
    return kind < OWED_KINDS && index < kind_size(kind) && g_tables[kind].items[index].owed;
}

void owed_clear(owed_kind kind, size_t index) {
    if (kind < OWED_KINDS && index < kind_size(kind)) drop(kind, index);
}

void owed_clear_kind(owed_kind kind) {
    if (kind >= OWED_KINDS) return;
    owed_table &t = g_tables[kind];
    if (t.count == 0) return;
    size_t size = kind_size(kind);
    for (size_t k = 0; k < size; ++k)
        t.items[k].owed = false;
    t.count = 0;
    t.cursor = 0;
}

void owed_clear_all() {
    for (int k = 0; k < OWED_KINDS; ++k)
        owed_clear_kind(static_cast<owed_kind>(k));
    g_catch_up_wanted = false;
}

size_t owed_count(owed_kind kind) {
    return kind < OWED_KINDS ? g_tables[kind].count : 0;
}

bool owed_any() {
    for (const owed_table &t : g_tables)
        if (t.count) return true;
    return false;
}

void owed_catch_up_cancel() {
    g_catch_up_wanted = false;
}

bool owed_catch_up_wanted() {
    return g_catch_up_wanted;
}

uint32_t owed_due_in(owed_kind kind, size_t index) {
    if (!owed_test(kind, index)) return UINT32_MAX;
    int32_t d = static_cast<int32_t>(g_tables[kind].items[index].due - tick_get());
    return d < 0 ? 0 : static_cast<uint32_t>(d);
}

void send_owed() {
    if (!link_online) return; // nobody answers now; the re-read on the rising edge clears them
    uint32_t now = tick_get();
    maybe_start_catch_up(now);
    for (int k = 1; k <= OWED_KINDS; ++k) {
        auto kind = static_cast<owed_kind>((g_last_kind + k) % OWED_KINDS);
        if (g_tables[kind].count == 0) continue;
        bool sent =
            (kind == OWED_WRITE || kind == OWED_READ) ? send_params(kind, now) : send_names(kind, now);
        if (sent) {
            g_last_kind = kind;
            return;
        }
    }
}

void owed_reset() {
    for (owed_table &t : g_tables) {
        std::memset(t.items, 0, sizeof t.items);
        t.count = 0;
        t.cursor = 0;
    }
    g_last_kind = OWED_KINDS - 1;
    g_catch_up_wanted = false;
    g_catch_up_ran = false;
    g_catch_up_started = 0;
}
