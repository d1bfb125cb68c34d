/*
 * Turns key codes and encoder steps into page switches, mute and solo toggles, scene saves and
 * recalls, and keeps the key lamps in line with the result. Keys enter through panel_key and steps
 * through panel_step; both reach the interface through panel_hooks. Lamp changes go through
 * lamp_set into a bitmap with one dirty flag per word, and a short timer sends the dirty words as
 * one frame. The flush, refresh and blink timers share one convention: a non-null pointer means
 * pending, so a finished callback deletes its timer and clears the pointer.
 */
#include "model/panel.h"

#include <cstdio>
#include <cstring>

#include "link/frame.h"
#include "model/app_state.h"
#include "model/engine_slots.h"
#include "model/media_client.h"
#include "model/param_set.h"
#include "model/strip.h"
#include "model/scene_store.h"
#include "platform/byte_order.h"
#include "platform/sched.h"
#include "values/value_step.h"
#include "values/value_type.h"

// Each slot is tested before it is called, so the panel also runs with an empty table.
panel_hooks_table panel_hooks = {};

void panel_hooks_clear() {
    panel_hooks = {};
}

namespace {

uint16_t g_lamps[LAMP_WORD_COUNT];
bool g_dirty[LAMP_WORD_COUNT];
sched_timer *g_flush = nullptr;
sched_timer *g_refresh = nullptr;
sched_timer *g_blink = nullptr;
int g_blink_left = 0;
int g_blink_slot = 0;

// How a parameter lamp reads its word.
enum lamp_kind { LAMP_NONE, LAMP_OFF_SWITCH, LAMP_SOLO };

struct lamp_source {
    lamp_kind kind;
    strip_ref strip;
};

// Keys 0-12 and 20-32, 40-52 address input strips 0-12; the thirteenth key of each row strip 24.
constexpr int row_input_strip(int i) {
    return i == 13 ? 24 : i;
}
// Keys 14-19, 34-39, 54-59: bus 8 (main) first, then buses 0-4.
constexpr int row_output_bus(int i) {
    return i == 0 ? 8 : i - 1;
}

constexpr lamp_source lamp(lamp_kind kind, int group, int index) {
    return {kind, {static_cast<uint8_t>(group), static_cast<uint8_t>(index)}};
}

// The word a lamp shows and its key toggles.
constexpr ParamId lamp_param(const lamp_source &src) {
    // Anything but LAMP_OFF_SWITCH yields the solo word, so callers have to sort out LAMP_NONE
    // first.
    return src.kind == LAMP_OFF_SWITCH ? strip_mute_word(src.strip.group, src.strip.index)
                                       : strip_solo_word(src.strip.group, src.strip.index);
}

// Subtracts the start of the row: 47 is solo of input strip 7, since 47 - 40 = 7. Numbers 60 and
// 63 reach the default because those keys open effect pages.
lamp_source lamp_source_of(int number) {
    if (number >= 20 && number <= 33)
        return lamp(LAMP_OFF_SWITCH, STRIP_GROUP_INPUT, row_input_strip(number - 20));
    if (number >= 34 && number <= 39)
        return lamp(LAMP_OFF_SWITCH, STRIP_GROUP_OUTPUT, row_output_bus(number - 34));
    if (number >= 40 && number <= 53) return lamp(LAMP_SOLO, STRIP_GROUP_INPUT, row_input_strip(number - 40));
    if (number >= 54 && number <= 59) return lamp(LAMP_SOLO, STRIP_GROUP_OUTPUT, row_output_bus(number - 54));
    switch (number) {
    case 61:
        return lamp(LAMP_OFF_SWITCH, STRIP_GROUP_EFFECT, 0);
    case 62:
        return lamp(LAMP_SOLO, STRIP_GROUP_EFFECT, 0);
    case 64:
        return lamp(LAMP_OFF_SWITCH, STRIP_GROUP_EFFECT, 1);
    case 65:
        return lamp(LAMP_SOLO, STRIP_GROUP_EFFECT, 1);
    default:
        return {LAMP_NONE, {0, 0}};
    }
}

bool lamp_state_of(const lamp_source &src) {
    const uint16_t w = param_get(lamp_param(src));
    return src.kind == LAMP_OFF_SWITCH ? w == 0 : level_word_solo_lit(w);
}

int current_page() {
    return panel_hooks.current_page_id ? panel_hooks.current_page_id() : PANEL_PAGE_NONE;
}

int shown_index(int page) {
    return panel_hooks.page_shown_index ? panel_hooks.page_shown_index(page) : -1;
}

void switch_page(int page, int32_t argument) {
    if (panel_hooks.switch_page) panel_hooks.switch_page(page, argument);
}

// The lamp of the visible page, -1 when it has none.
int page_lamp() {
    const int page = current_page();
    switch (page) {
    case PANEL_PAGE_HOME:
        return PANEL_KEY_HOME;
    case PANEL_PAGE_INPUT: {
        const int strip = shown_index(page);
        if (strip >= 0 && strip <= 12) return strip;
        return strip == 24 ? 13 : -1;
    }
    case PANEL_PAGE_OUTPUT: {
        const int bus = shown_index(page);
        if (bus >= 0 && bus <= 4) return 15 + bus;
        return bus == 8 ? 14 : -1;
    }
    case PANEL_PAGE_EFX: {
        const int unit = shown_index(page);
        return unit == 0 ? PANEL_KEY_EFX0 : unit == 1 ? PANEL_KEY_EFX1 : -1;
    }
    case PANEL_PAGE_PLAYER:
        return PANEL_KEY_PLAYER;
    case PANEL_PAGE_SETTING:
        return PANEL_KEY_SETTING;
    default:
        return -1;
    }
}

void current_scene_lamp_on() {
    const uint16_t v = param_get(PARAM_SCENE_CURRENT);
    // Scene 1 lights key 66 and scene 4 key 69; higher scenes light none. The previous scene's
    // lamp is not cleared here.
    if (v >= 1 && v <= 4) lamp_set(PANEL_KEY_SCENE_FIRST - 1 + v, true);
}

void parameter_lamps_update() {
    for (int number = 20; number <= 65; ++number) {
        const lamp_source src = lamp_source_of(number);
        if (src.kind != LAMP_NONE) lamp_set(number, lamp_state_of(src));
    }
}

void incremental_refresh() {
    // Page and scene lamps are only added here, while parameter lamps are set both ways. A page
    // change therefore needs lamps_refresh_all, which clears the old lamp first.
    const int lamp = page_lamp();
    if (lamp >= 0) lamp_set(lamp, true);
    current_scene_lamp_on();
    parameter_lamps_update();
}

void flush_cb(sched_timer *timer) {
    uint8_t payload[LAMP_FRAME_PAIRS * 4];
    size_t pairs = 0;
    // lamp_set and lamps_refresh_all mark only words 0-5 (84 / 16 = 5), so at most six pairs
    // arise, well below the limit of 62.
    for (size_t k = 0; k < LAMP_WORD_COUNT; ++k) {
        if (!g_dirty[k]) continue;
        g_dirty[k] = false;
        if (pairs < LAMP_FRAME_PAIRS) {
            // Each pair is four bytes, id then value, both big-endian. Lamp 40 sits in word 2, so
            // it travels under id 159.
            const uint16_t id = static_cast<uint16_t>(LAMP_FIRST_ID + k);
            be16_put(payload + 4 * pairs, id);
            be16_put(payload + 4 * pairs + 2, g_lamps[k]);
            ++pairs;
        }
    }
    if (pairs && local_datacenter) {
        uint8_t frame[FRAME_BUF_SIZE];
        const size_t n = frame_build(frame, sizeof frame, CMD_LAMPS, payload, 4 * pairs);
        if (n) frame_send(frame, n);
    }
    // Deleting the timer makes it fire once; clearing the pointer lets the next lamp_set schedule
    // another flush.
    sched_timer_del(timer);
    g_flush = nullptr;
}

void refresh_cb(sched_timer *timer) {
    sched_timer_del(timer);
    g_refresh = nullptr;
    incremental_refresh();
}

void scene_lamps_off() {
    for (int n = PANEL_KEY_SCENE_FIRST; n <= PANEL_KEY_SCENE_LAST; ++n)
        lamp_set(n, false);
}

void blink_cb(sched_timer *timer) {
    // The count runs down from 10, so even ticks are dark and odd ones lit: 10 off, 9 on, and so
    // on. After ten ticks of 200 ms, about two seconds, the current scene's lamp takes over.
    lamp_set(PANEL_KEY_SCENE_FIRST + g_blink_slot, (g_blink_left & 1) != 0);
    if (--g_blink_left > 0) return;
    sched_timer_del(timer);
    g_blink = nullptr;
    scene_lamps_off();
    current_scene_lamp_on();
}

void blink_start(int slot) {
    if (!g_blink) {
        g_blink_left = LAMP_BLINK_COUNT;
        g_blink_slot = slot;
        g_blink = sched_timer_create(blink_cb, LAMP_BLINK_MS, nullptr);
    }
    scene_lamps_off();
}

void pass_on(uint16_t code) {
    // The home layer gets the code whenever it has been built, even behind another page. The
    // visible page gets it too, unless it is the home layer, which would otherwise see the key
    // twice.
    const bool layer = panel_hooks.page_created && panel_hooks.page_created(PANEL_PAGE_HOME_LAYER);
    if (layer && panel_hooks.page_on_key) panel_hooks.page_on_key(PANEL_PAGE_HOME_LAYER, code);
    const int page = current_page();
    if (page != PANEL_PAGE_HOME_LAYER && page != PANEL_PAGE_NONE && panel_hooks.page_on_key)
        panel_hooks.page_on_key(page, code);
}

// A strip key: a second press on the strip already shown goes back to the fader layers.
void show_strip(int page, int index, uint16_t code) {
    if (current_page() == page && shown_index(page) == index)
        switch_page(PANEL_PAGE_HOME_LAYER, -1);
    else
        switch_page(page, index);
    lamps_refresh_all();
    pass_on(code);
}

void toggle_parameter(int number) {
    const lamp_source src = lamp_source_of(number);
    if (src.kind == LAMP_NONE) return;
    // Both branches ask for the opposite of what the lamp shows: a non-zero mute word means a dark
    // lamp, so true is passed.
    if (src.kind == LAMP_OFF_SWITCH)
        strip_set_mute(src.strip.group, src.strip.index, param_get(lamp_param(src)) != 0, true);
    else
        strip_set_solo(src.strip.group, src.strip.index, !lamp_state_of(src), true);
}

// Encoders 1-7 step a level directly.
constexpr ParamId STEP_WORDS[8] = {
    0,
    strip_level_word(STRIP_GROUP_OUTPUT, 0),
    strip_level_word(STRIP_GROUP_OUTPUT, 1),
    strip_level_word(STRIP_GROUP_OUTPUT, 3),
    strip_level_word(STRIP_GROUP_OUTPUT, 2),
    strip_level_word(STRIP_GROUP_OUTPUT, 4),
    strip_level_word(STRIP_GROUP_EFFECT, 1),
    strip_level_word(STRIP_GROUP_EFFECT, 0),
};

} // namespace

// ---------------------------------------------------------------------------------------------

bool panel_lamp_word(int number, ParamId *id) {
    const lamp_source src = lamp_source_of(number);
    if (src.kind == LAMP_NONE) return false;
    if (id) *id = lamp_param(src);
    return true;
}

void lamp_set(int bit, bool on) {
    if (bit < 0 || bit > LAMP_BIT_LAST) return;
    const size_t k = static_cast<size_t>(bit) / 16;
    // Bit 40 gives word 2 and mask 0x0100, since 40 % 16 = 8.
    const uint16_t mask = static_cast<uint16_t>(1u << (bit % 16));
    if (((g_lamps[k] & mask) != 0) == on) return;
    g_lamps[k] = static_cast<uint16_t>(on ? g_lamps[k] | mask : g_lamps[k] & ~mask);
    g_dirty[k] = true;
    // One pending timer serves every change made before it fires, so a burst goes out together.
    if (!g_flush) {
        g_flush = sched_timer_create(flush_cb, LAMP_FLUSH_MS, nullptr);
    }
}

bool lamp_get(int bit) {
    if (bit < 0 || bit > LAMP_BIT_LAST) return false;
    return (g_lamps[bit / 16] >> (bit % 16)) & 1;
}

void lamps_param_changed(ParamId id) {
    const uint8_t group = param_strip_group(id);
    // The range test relies on the numeric order of the groups. A pending refresh already covers
    // this change, because it reads the words again when it fires.
    if (group < STRIP_GROUP_INPUT || group > STRIP_GROUP_OUTPUT || !local_datacenter || g_refresh) return;
    g_refresh = sched_timer_create(refresh_cb, LAMP_REFRESH_MS, nullptr);
}

void lamps_refresh_all() {
    for (int bit = 0; bit <= LAMP_BIT_LAST; ++bit)
        lamp_set(bit, false);
    // Marks words 0-5 even where nothing changed, so the whole lamp state is sent again.
    for (int k = 0; k <= LAMP_BIT_LAST / 16; ++k)
        g_dirty[k] = true;
    // lamp_set starts the timer only on a change; with all lamps already off there would be none.
    if (!g_flush) g_flush = sched_timer_create(flush_cb, LAMP_FLUSH_MS, nullptr);
    // Runs before the flush timer fires, so the cleared state in between is not sent.
    incremental_refresh();
}

void panel_key(uint16_t code) {
    // Keys are dropped while a blink runs, so a second scene action cannot start during it.
    if (g_blink || ui_locked) return;
    if (code & PANEL_KEY_HELD) {
        // 0x8043 is key 67 held: 67 - 66 selects slot 1, and the message prints it as scene 2.
        // Other held keys do nothing.
        const int held = code & 0x7FFF;
        if (held < PANEL_KEY_SCENE_FIRST || held > PANEL_KEY_SCENE_LAST) return;
        if (scene_save_slot(held - PANEL_KEY_SCENE_FIRST)) blink_start(held - PANEL_KEY_SCENE_FIRST);
        printf("save scene %d\n", held - 65);
        fflush(stdout);
        return;
    }
    const int c = code;
    if (c >= PANEL_KEY_SCENE_FIRST && c <= PANEL_KEY_SCENE_LAST) {
        if (scene_call_slot(c - PANEL_KEY_SCENE_FIRST)) blink_start(c - PANEL_KEY_SCENE_FIRST);
        return;
    }
    if (c <= PANEL_KEY_INPUT_LAST) {
        show_strip(PANEL_PAGE_INPUT, c == 13 ? 24 : c, code);
        return;
    }
    // Keys up to 13 have returned by now, so c is at least 14: key 14 opens bus 8, key 17 bus 2.
    if (c <= PANEL_KEY_OUTPUT_LAST) {
        show_strip(PANEL_PAGE_OUTPUT, c == 14 ? 8 : c - 15, code);
        return;
    }
    if (c == PANEL_KEY_EFX0 || c == PANEL_KEY_EFX1) {
        show_strip(PANEL_PAGE_EFX, c == PANEL_KEY_EFX0 ? 0 : 1, code);
        return;
    }
    if (lamp_source_of(c).kind != LAMP_NONE) {
        toggle_parameter(c);
        return;
    }
    switch (c) {
    case PANEL_KEY_PLAYER:
        switch_page(PANEL_PAGE_PLAYER, media_player_state() == MEDIA_PLAYER_RECORDING ? 5 : 2);
        lamps_refresh_all();
        return;
    case PANEL_KEY_SETTING:
        switch_page(PANEL_PAGE_SETTING, 0);
        lamps_refresh_all();
        return;
    case PANEL_KEY_HOME:
    case PANEL_KEY_HOME2:
        switch_page(PANEL_PAGE_HOME, 0);
        lamps_refresh_all();
        return;
    default:
        pass_on(code);
        return;
    }
}

void panel_step(int control, int16_t delta) {
    if (ui_locked) return;
    if (control >= 1 && control <= 7) {
        // Only the sign of delta counts: 5 steps once up, zero or less once down. Entry 0 of
        // STEP_WORDS is a filler, so the control number is the index; controls 3 and 4 step output
        // strips 3 and 2.
        param_step(STEP_WORDS[control], delta > 0 ? 1 : -1, STEP_PRIMARY);
        return;
    }
    const bool layer = panel_hooks.page_created && panel_hooks.page_created(PANEL_PAGE_HOME_LAYER);
    if (layer && panel_hooks.page_on_step) panel_hooks.page_on_step(PANEL_PAGE_HOME_LAYER, control, delta);
    const int page = current_page();
    if (page != PANEL_PAGE_HOME_LAYER && page != PANEL_PAGE_NONE && panel_hooks.page_on_step)
        panel_hooks.page_on_step(page, control, delta);
}

uint16_t lamp_word(size_t k) {
    return k < LAMP_WORD_COUNT ? g_lamps[k] : 0;
}
bool lamp_blink_running() {
    return g_blink != nullptr;
}

void panel_reset() {
    // Timers go first, so that no callback can later run on the cleared state. Going through the
    // addresses clears the globals themselves. panel_hooks is left as it is.
    for (sched_timer **t : {&g_flush, &g_refresh, &g_blink}) {
        if (*t) sched_timer_del(*t);
        *t = nullptr;
    }
    memset(g_lamps, 0, sizeof g_lamps);
    memset(g_dirty, 0, sizeof g_dirty);
    g_blink_left = 0;
    g_blink_slot = 0;
}

void panel_init() {
    panel_reset();
    engine_slots.lamps_param_changed = lamps_param_changed;
    engine_slots.lamps_refresh_all = lamps_refresh_all;
    engine_slots.panel_key = panel_key;
    engine_slots.panel_step = panel_step;
}
