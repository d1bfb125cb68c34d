/*
 * Runs the page of a single input strip. input_enter chooses the strip, loads its words and starts
 * the meters; from then on input_on_param sends each arriving word to the tile, channel strip
 * control or EQ card that shows it. Edits go the other way through step_controls, which asks
 * control_word for the word behind a control, so that the controls are bound once and follow
 * r->strip. A nested page manager holds the dynamics sub-page, and hide, show, steps and words are
 * passed on to it. The record lives in the container's user data and in g_page until page_deleted
 * frees it.
 */
#include "pages/input_page.h"

#include "model/commands.h"
#include "model/names.h"
#include "model/panel.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/ui_hooks.h"
#include "pages/channel_page_view.h"
#include "pages/input_page_p.h"
#include "pages/step_controls.h"
#include "pages/strip_meter.h"
#include "values/names.h"
#include "values/value_conv.h"
#include "values/value_text.h"
#include "values/value_type.h"
#include "widgets/channel_strip.h"
#include "widgets/eq_graph.h"
#include "widgets/fader.h"
#include "widgets/filter_card.h"
#include "widgets/lvq/lvq.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"
#include "widgets/value_tile.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace lvq;

namespace {

// The slots of the send tiles, in tile order.
constexpr uint8_t SEND_SLOTS[INPUT_PAGE_SENDS] = {
    IN_SEND_AUX1,     IN_SEND_AUX1 + 1, IN_SEND_AUX1 + 2, IN_SEND_AUX1 + 3, IN_SEND_AUX1 + 4,
    IN_SEND_AUX1 + 5, IN_SEND_FX1,      IN_SEND_FX2,      IN_MAIN_L,        IN_MAIN_R};
constexpr int TOGGLING_SENDS = MAIN_LEFT_TILE; // the main tiles ignore long presses

// Set in input_create and cleared in page_deleted. Handlers and timers that get no record use it
// and must allow for null.
input_rec *g_page = nullptr;

ParamId word_of(int strip, int slot) {
    return param_strip_word(STRIP_GROUP_INPUT, strip, slot);
}

// True when the strip shown is the left member of a pair; its partner is then r->strip + 1.
bool stereo_left(const input_rec *r) {
    return is_stereo_left(STRIP_GROUP_INPUT, r->strip);
}

// The word a control edits: its bound slot of the strip; the main right send of a stereo pair's
// left member lives on the right member.
ParamId control_word(void *page, const Obj *control, int slot) {
    const input_rec *r = static_cast<const input_rec *>(page);
    // With strip 4 shown as a left member, the main right tile edits IN_MAIN_R of strip 5, while
    // the other controls stay on strip 4. input_on_param makes the same exception when it shows
    // the word.
    if (control == r->sends[MAIN_RIGHT_TILE] && stereo_left(r)) return word_of(r->strip + 1, IN_MAIN_R);
    return word_of(r->strip, slot);
}

// Returns -1 for an object that is not a send tile.
int send_index(const input_rec *r, const Obj *obj) {
    for (int k = 0; k < INPUT_PAGE_SENDS; ++k)
        if (r->sends[k] == obj) return k;
    return -1;
}

// ---- the dynamics sub-page ----

const page_ops *sub_page(const input_rec *r, Obj **container) {
    // Without a nested manager the result is null and *container is left untouched, so callers set
    // it to null beforehand.
    return r->sub ? page_manager_current(r->sub, container) : nullptr;
}

// Decides only whether steps reach the sub-page; hide, show and incoming words are passed on even
// while it is hidden.
bool sub_visible(const input_rec *r) {
    return r->sub && !obj_has_flag(r->sub, LV_OBJ_FLAG_HIDDEN);
}

// ---- controls ----

void back_clicked(Event *) {
    ui_switch_page(PAGE_HOME_LAYER, -1);
    // Comes after the switch, so that the lamps are worked out with the new page in place.
    lamps_refresh_all();
}

void open_dynamics(input_rec *r) {
    if (!r->sub) return;
    obj_clear_flag(r->sub, LV_OBJ_FLAG_HIDDEN);
    obj_move_foreground(r->sub);
    page_manager_switch(r->sub, PAGE_CHARTS, r->strip);
    // Drops the selection on the page underneath. input_on_step still offers control 0 to this
    // page's own controls while the sub-page is open, and a card or tile left selected would be
    // changed out of sight.
    step_controls_clear(&r->steps);
}

void gate_clicked(Event *) {
    if (g_page) open_dynamics(g_page);
}

void send_long_pressed(Event *e) {
    input_rec *r = g_page;
    if (!r) return;
    const int k = send_index(r, event_get_current_target(e));
    // Rejects objects that are not sends and also the two main tiles, which come last in the tile
    // order.
    if (k < 0 || k >= TOGGLING_SENDS) return;
    const ParamId id = step_controls_word(&r->steps, r->sends[k]);
    if (id == PARAM_INVALID) return;
    // The XOR flips the on flag alone and leaves the level bits as they were, so switching a send
    // off and on again restores its level.
    param_set_notify(id, static_cast<uint16_t>(param_get(id) ^ LEVEL_FLAG_ON));
}

// ---- the channel strip ----

void strip_event(Obj *strip, int code, void *cb_data) {
    input_rec *r = static_cast<input_rec *>(cb_data);
    if (!r || r != g_page) return;
    // Events shared by the channel pages are dealt with there first; only what it declines, here
    // phantom and pan, is handled below.
    if (channel_page_strip_event(&r->namer, strip, code)) return;
    switch (code) {
    case STRIP_EV_PHANTOM:
        param_set_notify(word_of(r->strip, IN_PHANTOM), channel_strip_get_phantom(strip) ? 1 : 0);
        break;
    case STRIP_EV_PAN: {
        // The slider's scaled position is turned back into a value and then into the coded word;
        // the slider position itself is not what is stored.
        const int32_t w = value_to_word(VT_PAN, value_from_scaled(VT_PAN, channel_strip_get_pan(strip)));
        param_set_notify(word_of(r->strip, IN_PAN), static_cast<uint16_t>(w));
        break;
    }
    default:
        break;
    }
}

// ---- meters ----

void meter_request_tick(Timer *) {
    // The strip number is read at each tick, so running timers follow a change of strip.
    if (g_page && strip_meter_active()) strip_meter_request(STRIP_GROUP_INPUT, g_page->strip);
}

void meter_display_tick(Timer *) {
    if (g_page && strip_meter_active()) strip_meter_show(g_page->strip_obj, STRIP_GROUP_INPUT, g_page->strip);
}

// ---- creation ----

// The control group, in this order: the cards, the gain, pan and phase tiles, the sends and the
// strip's pan slider. Only the phase tile offers no typed entry.
void bind_controls(input_rec *r) {
    std::vector<step_control> controls;
    controls.reserve(INPUT_PAGE_CONTROLS);
    eq_section_add_controls(&r->eq, controls);
    controls.push_back(step_tile(r->gain, IN_GAIN, true));
    controls.push_back(step_tile(r->pan, IN_PAN, true));
    controls.push_back(step_tile(r->phase, IN_PHASE, false));
    for (int k = 0; k < INPUT_PAGE_SENDS; ++k)
        controls.push_back(step_tile(r->sends[k], SEND_SLOTS[k], true));
    // The slider edits the same IN_PAN word as the pan tile, and show_word updates both of them.
    controls.push_back(step_plain(channel_strip_get_pan_slider(r->strip_obj), IN_PAN, true));
    // control_word is stored with r and called when a word is needed, not here, so a new strip
    // requires no new binding.
    step_controls_bind(&r->steps, std::move(controls), control_word, r);
}

// Needs the finished view: it reads the buttons, sends and channel strip that input_view_build
// stored in the record.
void add_handlers(input_rec *r) {
    obj_add_event_cb(r->back, back_clicked, LV_EVENT_CLICKED, nullptr);
    eq_section_add_handlers(&r->eq);
    obj_add_event_cb(r->gate_btn, gate_clicked, LV_EVENT_CLICKED, nullptr);
    for (Obj *send : r->sends)
        obj_add_event_cb(send, send_long_pressed, LV_EVENT_LONG_PRESSED, nullptr);
    channel_strip_set_callback(r->strip_obj, strip_event, r);
    bind_controls(r);
}

// Timers and step controls are released while the record still exists, since both live inside it;
// the memory is freed last.
void page_deleted(Event *e) {
    input_rec *r = static_cast<input_rec *>(event_get_user_data(e));
    strip_meter_stop(r->meters);
    step_controls_release(&r->steps);
    if (g_page == r) g_page = nullptr;
    delete r;
}

void input_create(Obj *container, int32_t) {
    input_rec *r = new input_rec;
    r->container = container;
    container->setObjectName("input");
    container->user_data = r;
    g_page = r;
    // The section and the namer receive the address of r->strip, not its value. The record stays
    // at one place on the heap until deletion, so that address remains good and both see each
    // change of strip.
    eq_section_init(&r->eq, STRIP_GROUP_INPUT, &r->strip, &r->steps);
    obj_add_event_cb(container, page_deleted, LV_EVENT_DELETE, r);
    input_view_build(r, container);
    // Comes after the view is built, because strip_obj is set there.
    r->namer = {r->strip_obj, STRIP_GROUP_INPUT, &r->strip};
    add_handlers(r);
}

// ---- page slots ----

void input_hide(Obj *container) {
    input_rec *r = static_cast<input_rec *>(container->user_data);
    if (!r) return;
    strip_meter_stop(r->meters);
    step_controls_hidden(&r->steps);
    Obj *c = nullptr;
    // The sub-page is told as well, whether it is in front or not, so that it can stop its own
    // work.
    const page_ops *ops = sub_page(r, &c);
    if (ops && ops->hide) ops->hide(c);
}

// The meter timers are not started here but in input_enter, once the strip is known.
void input_show(Obj *container) {
    input_rec *r = static_cast<input_rec *>(container->user_data);
    if (!r) return;
    step_controls_shown(&r->steps);
    Obj *c = nullptr;
    const page_ops *ops = sub_page(r, &c);
    if (ops && ops->show) ops->show(c);
}

// Every word of the strip is asked for and shown; a stereo pair's left member shows its partner's
// main right send just before its own.
void load_words(input_rec *r, bool stereo) {
    const ParamId first = word_of(r->strip, 0);
    const int words = strip_block_of(STRIP_GROUP_INPUT).size;
    // One request covers the whole block from slot 0; the loop then has each word shown from the
    // value held now.
    param_request_read_count(first, words);
    for (int slot = 0; slot < words; ++slot) {
        // The partner's word lies outside this strip's block and has to be asked for separately.
        // input_on_param puts it on the main right tile, and when the strip's own IN_MAIN_R
        // follows, show_word ignores it because the strip is a left member.
        if (slot == IN_MAIN_R && stereo) {
            const ParamId pair = word_of(r->strip + 1, IN_MAIN_R);
            param_request_read(pair);
            ui_notify_param(pair);
        }
        ui_notify_param(static_cast<ParamId>(first + slot));
    }
}

int input_enter(Obj *container, int32_t argument) {
    input_rec *r = static_cast<input_rec *>(container->user_data);
    if (!r) return 0;
    // A strip outside the inputs keeps the strip shown before.
    if (strip_valid(STRIP_GROUP_INPUT, argument)) r->strip = argument;
    r->entered = true;
    // Taken after r->strip is settled, since it depends on the strip being entered.
    const bool stereo = stereo_left(r);

    channel_page_show_top_text(r->strip_obj, channel_name(STRIP_GROUP_INPUT, r->strip).c_str());
    channel_page_show_strip_name(&r->namer);
    input_view_apply_texts(r);
    // The look follows the strip before its words arrive, so that they land on the right meters.
    input_view_show_stereo(r, stereo);

    load_words(r, stereo);
    lamps_refresh_all();
    edit_icon_hide();
    strip_meter_start(r->meters, meter_request_tick, meter_display_tick, r);

    // Each entry starts with the sub-page hidden but already switched to the strip shown, so it
    // does not keep following the strip before.
    if (r->sub) {
        obj_add_flag(r->sub, LV_OBJ_FLAG_HIDDEN);
        page_manager_switch(r->sub, PAGE_CHARTS, r->strip);
    }
    // A selection made for the previous strip would otherwise receive steps on the new one.
    step_controls_clear(&r->steps);
    return 0;
}

void input_on_step(Obj *container, int control, int16_t delta) {
    input_rec *r = container ? static_cast<input_rec *>(container->user_data) : nullptr;
    if (!r) return;
    // Control 0 drives this page's selected control; the sub-page, when visible, is given the
    // steps of every control, 0 included.
    if (control == 0) step_controls_step(&r->steps, delta);
    if (!sub_visible(r)) return;
    Obj *c = nullptr;
    const page_ops *ops = sub_page(r, &c);
    if (ops && ops->on_step) ops->on_step(c, control, delta);
}

// ---- what a word shows ----

void show_send(Obj *tile, ParamId id, uint16_t word) {
    // The marker shows the on flag that a long press on the tile toggles.
    value_tile_set_value(tile, param_value_text(id).c_str());
    value_tile_set_marker(tile, level_word_on(word));
}

// id must belong to the strip shown, because only its slot is looked at here; input_on_param
// checks that first.
void show_word(input_rec *r, ParamId id, uint16_t word) {
    const int slot = param_slot(id);
    Obj *s = r->strip_obj;
    switch (slot) {
    case IN_PHANTOM:
        channel_strip_set_phantom(s, word != 0);
        return;
    case IN_GAIN:
        value_tile_set_value(r->gain, param_value_text(id).c_str());
        return;
    case IN_PHASE:
        value_tile_set_value(r->phase, param_value_text(id).c_str());
        return;
    case IN_MUTE:
        // The word is 0 when the strip is muted, so the test is inverted.
        channel_strip_set_mute(s, word == 0);
        return;
    case IN_PAN:
        value_tile_set_value(r->pan, param_value_text(id).c_str());
        // Tile and slider show the same word, so both are set to stay together.
        channel_strip_set_pan(s, value_round(param_value(id)));
        return;
    case IN_LEVEL:
        channel_strip_set_level(s, param_scaled(id));
        return;
    case IN_MAIN_R:
        // For a left member this tile belongs to the partner's word, and the strip's own value
        // must not overwrite it.
        if (!stereo_left(r)) show_send(r->sends[MAIN_RIGHT_TILE], id, word);
        return;
    case IN_SOLO:
        channel_strip_set_solo(s, level_word_solo_lit(word));
        return;
    default:
        break;
    }
    for (int k = 0; k < MAIN_RIGHT_TILE; ++k) // the main right send has its own case above
        if (SEND_SLOTS[k] == slot) {
            show_send(r->sends[k], id, word);
            return;
        }
    // What is left is offered to the EQ section. Its answer is not needed: a word it does not take
    // has no place on this page.
    eq_section_show_word(&r->eq, slot, id, word);
}

void input_on_param(Obj *container, ParamId id, uint16_t word, uint8_t origin) {
    input_rec *r = container ? static_cast<input_rec *>(container->user_data) : nullptr;
    if (!r || id >= PARAM_COUNT) return;
    const bool strip_word = param_strip_group(id) == STRIP_GROUP_INPUT;
    // The partner's word carries the index r->strip + 1 and would fail the test for the current
    // strip, so it is looked for first. No other word of the partner is shown.
    if (strip_word && stereo_left(r) && id == word_of(r->strip + 1, IN_MAIN_R))
        show_send(r->sends[MAIN_RIGHT_TILE], id, word);
    else if (strip_word && param_strip_index(id) == r->strip)
        show_word(r, id, word);
    // The sub-page gets each valid word, also those of other strips and groups, and sorts them out
    // itself.
    Obj *c = nullptr;
    const page_ops *ops = sub_page(r, &c);
    if (ops && ops->on_param) ops->on_param(c, id, word, origin);
}

void input_on_strip_name(Obj *container, int slot, const char *text) {
    input_rec *r = container ? static_cast<input_rec *>(container->user_data) : nullptr;
    if (r) channel_page_on_strip_name(&r->namer, slot, text);
}

} // namespace

const page_ops page_input_ops = {
    PAGE_INPUT, "input",       input_create,   input_hide,          input_show, input_enter,
    nullptr,    input_on_step, input_on_param, input_on_strip_name, nullptr,
};

// Gives 0 without a page, which is also the index of the first strip; input_page_entered tells the
// two apart.
int input_page_current_strip() {
    return g_page ? g_page->strip : 0;
}

bool input_page_entered() {
    return g_page && g_page->entered;
}

// Each getter evaluates its expression only when g_page is set, so the expression may dereference
// it freely.
#define INPUT_GETTER(name, expr)                                                                             \
    Obj *name() {                                                                                            \
        return g_page ? (expr) : nullptr;                                                                    \
    }
INPUT_GETTER(input_page_gate_button, g_page->gate_btn)
INPUT_GETTER(input_page_sub_manager, g_page->sub)
#undef INPUT_GETTER

ParamId input_page_selected_param() {
    // Without a page the answer is PARAM_INVALID, not 0, since 0 could be taken for a parameter
    // id.
    return g_page ? g_page->steps.selected : PARAM_INVALID;
}

int input_page_step_mode() {
    return g_page ? g_page->steps.step_mode : 0;
}

int input_page_drag_px() {
    return g_page ? g_page->steps.px_per_step : 0;
}

bool input_page_timers_running() {
    return g_page && strip_meter_running(g_page->meters);
}
