/*
 * Runs the output page's behaviour through the function table page_output_ops. Creation allocates
 * one output_rec, has the view build the widgets and attaches the handlers; entering then picks
 * the bus, restyles the page and asks for that bus's words. Incoming words go to the strip, a tile
 * or the EQ section, and are also passed to the dynamics page held by the sub-manager. The page
 * slots find the record through the container's user_data, while most event callbacks use g_page,
 * and the container's delete event frees it. The headphone popup at the end is independent of the
 * page and keeps its own box and timer.
 */
#include "pages/output_page.h"

#include "base/lang.h"
#include "model/commands.h"
#include "model/panel.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/ui_hooks.h"
#include "pages/output_page_p.h"
#include "pages/step_controls.h"
#include "pages/strip_meter.h"
#include "values/names.h"
#include "values/value_conv.h"
#include "values/value_text.h"
#include "values/value_type.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/lvq/lvq.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"
#include "widgets/value_tile.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace lvq;

namespace {

// The record of the page created last, or null when none exists. Callbacks and getters that
// receive no record test it before use.
output_rec *g_page = nullptr;

ParamId word_of(int bus, int slot) {
    return param_strip_word(STRIP_GROUP_OUTPUT, bus, slot);
}

// The page pointer is the record given to step_controls_bind. The bus is read at the time of the
// call, so the controls bound once at creation follow every later change of bus.
ParamId control_word(void *page, const Obj *, int slot) {
    return word_of(static_cast<const output_rec *>(page)->bus, slot);
}

// ---- the dynamics sub-page ----

const page_ops *sub_page(const output_rec *r, Obj **container) {
    // Returns the sub-manager's current page and writes its container through the pointer. Without
    // a sub-manager the pointer is left untouched, so callers start with null and test the result
    // first. A hidden sub-manager still counts here; sub_visible makes that distinction.
    return r->sub ? page_manager_current(r->sub, container) : nullptr;
}

bool sub_visible(const output_rec *r) {
    return r->sub && !obj_has_flag(r->sub, LV_OBJ_FLAG_HIDDEN);
}

// ---- controls ----

void back_clicked(Event *) {
    ui_switch_page(PAGE_HOME_LAYER, -1);
    lamps_refresh_all();
}

void comp_clicked(Event *) {
    output_rec *r = g_page;
    if (!r || !r->sub) return;
    // The sub-manager is only hidden between uses, so opening the editor means revealing it,
    // raising it above its siblings and switching it to the bus now shown.
    obj_clear_flag(r->sub, LV_OBJ_FLAG_HIDDEN);
    obj_move_foreground(r->sub);
    page_manager_switch(r->sub, PAGE_OUTCOMP, r->bus);
    // Drops the page's own selection, because output_on_step keeps sending control 0 to these step
    // controls even while the editor covers them.
    step_controls_clear(&r->steps);
}

// ---- the band row ----

void set_shown(Obj *obj, bool shown) {
    if (shown)
        obj_clear_flag(obj, LV_OBJ_FLAG_HIDDEN);
    else
        obj_add_flag(obj, LV_OBJ_FLAG_HIDDEN);
}

// Each arrow shows while the row can scroll further its way.
void update_arrows(output_rec *r) {
    // The scroll distances are the pixels hidden on each side. At the far left the left one is 0
    // and its arrow disappears; if all cards fit, both are 0 and neither arrow shows.
    set_shown(r->arrow_left, obj_get_scroll_left(r->band_row) > 0);
    set_shown(r->arrow_right, obj_get_scroll_right(r->band_row) > 0);
}

void band_row_event(Event *) {
    if (g_page) update_arrows(g_page);
}

void arrow_clicked(Event *e) {
    output_rec *r = g_page;
    if (!r) return;
    // Both arrows share this handler, so the current target tells them apart. An arrow goes
    // straight to the end of the row, not one card on: with nine cards the right one scrolls to
    // index 8, and the left one to the first band card.
    const bool left = event_get_current_target(e) == r->arrow_left;
    Obj *card = r->eq.cards[left ? EQ_FIRST_BAND_CARD : r->eq.card_count - 1];
    if (card) obj_scroll_to_view(card, LV_ANIM_ON);
}

// ---- the channel strip ----

void strip_event(Obj *strip, int code, void *cb_data) {
    output_rec *r = static_cast<output_rec *>(cb_data);
    // Ignores an event whose record is no longer the current page.
    if (r && r == g_page) channel_page_strip_event(&r->namer, strip, code);
}

// ---- meters ----

void meter_request_tick(Timer *) {
    // The two ticks divide the metering: this one asks for new readings and the next one draws
    // them. Both take the bus from g_page at each tick, so they follow a change of bus without
    // being restarted.
    if (g_page && strip_meter_active()) strip_meter_request(STRIP_GROUP_OUTPUT, g_page->bus);
}

void meter_display_tick(Timer *) {
    if (g_page && strip_meter_active()) strip_meter_show(g_page->strip_obj, STRIP_GROUP_OUTPUT, g_page->bus);
}

// ---- creation ----

// The control group, in this order: the cards, the delay, phase and FBC tiles. Only the phase tile
// offers no typed entry.
void bind_controls(output_rec *r) {
    std::vector<step_control> controls;
    // Room for nine cards and three tiles, so the vector does not reallocate while it is filled.
    controls.reserve(OUTPUT_PAGE_CONTROLS);
    eq_section_add_controls(&r->eq, controls);
    controls.push_back(step_tile(r->delay, OUT_DELAY, true));
    controls.push_back(step_tile(r->phase, OUT_PHASE, false));
    controls.push_back(step_tile(r->fbc, OUT_FBC, true));
    // The list is moved into the step controls, and the record goes along as the page pointer that
    // control_word receives.
    step_controls_bind(&r->steps, std::move(controls), control_word, r);
}

// Reads widget pointers from the record, so it can run only after output_view_build has filled
// them.
void add_handlers(output_rec *r) {
    obj_add_event_cb(r->back, back_clicked, LV_EVENT_CLICKED, nullptr);
    eq_section_add_handlers(&r->eq);
    obj_add_event_cb(r->comp_btn, comp_clicked, LV_EVENT_CLICKED, nullptr);
    // A new size and the end of a scroll are the two events that can change what is hidden at
    // either side. Waiting for the end keeps the arrows steady while the row moves.
    obj_add_event_cb(r->band_row, band_row_event, LV_EVENT_SIZE_CHANGED, nullptr);
    obj_add_event_cb(r->band_row, band_row_event, LV_EVENT_SCROLL_END, nullptr);
    obj_add_event_cb(r->arrow_left, arrow_clicked, LV_EVENT_CLICKED, nullptr);
    obj_add_event_cb(r->arrow_right, arrow_clicked, LV_EVENT_CLICKED, nullptr);
    channel_strip_set_callback(r->strip_obj, strip_event, r);
    bind_controls(r);
}

void page_deleted(Event *e) {
    output_rec *r = static_cast<output_rec *>(event_get_user_data(e));
    // The timers and step controls refer to the record, so they are stopped and released before it
    // is deleted.
    strip_meter_stop(r->meters);
    step_controls_release(&r->steps);
    // Cleared only if it still points to this record; a page created in the meantime keeps its
    // own.
    if (g_page == r) g_page = nullptr;
    delete r;
}

// The creation argument is ignored: the bus arrives with output_enter.
void output_create(Obj *container, int32_t) {
    output_rec *r = new output_rec;
    r->container = container;
    container->setObjectName("output");
    container->user_data = r;
    g_page = r;
    // Comes before the view is built, because the builders already work with the EQ section. It
    // receives the addresses of the bus and the step controls, so the record has to stay where it
    // was allocated.
    eq_section_init(&r->eq, STRIP_GROUP_OUTPUT, &r->bus, &r->steps);
    obj_add_event_cb(container, page_deleted, LV_EVENT_DELETE, r);
    output_view_build(r, container);
    // Set after the build, since strip_obj is null until then. It takes the address of the bus,
    // not its value, and so follows the page from bus to bus.
    r->namer = {r->strip_obj, STRIP_GROUP_OUTPUT, &r->bus, true};
    add_handlers(r);
}

// ---- page slots ----

void output_hide(Obj *container) {
    output_rec *r = static_cast<output_rec *>(container->user_data);
    if (!r) return;
    // Stops the metering while the page is hidden. output_enter starts it again; output_show does
    // not.
    strip_meter_stop(r->meters);
    step_controls_hidden(&r->steps);
    Obj *c = nullptr;
    const page_ops *ops = sub_page(r, &c);
    if (ops && ops->hide) ops->hide(c);
}

void output_show(Obj *container) {
    output_rec *r = static_cast<output_rec *>(container->user_data);
    if (!r) return;
    step_controls_shown(&r->steps);
    Obj *c = nullptr;
    const page_ops *ops = sub_page(r, &c);
    if (ops && ops->show) ops->show(c);
}

int output_enter(Obj *container, int32_t argument) {
    output_rec *r = static_cast<output_rec *>(container->user_data);
    if (!r) return 0;
    // An argument outside the buses (the fader layer's back key passes -1) keeps the bus shown before.
    if (strip_valid(STRIP_GROUP_OUTPUT, argument)) r->bus = argument;
    r->entered = true;

    // The look follows the bus before its words arrive, so that they land on the right meters.
    output_view_show_bus(r, r->bus);
    channel_strip_set_top_text(r->strip_obj, channel_name(STRIP_GROUP_OUTPUT, r->bus).c_str());
    channel_page_show_strip_name(&r->namer);
    output_view_apply_texts(r);

    const ParamId first = word_of(r->bus, 0);
    const int words = strip_block_of(STRIP_GROUP_OUTPUT).size;
    // The words of a bus have consecutive ids, so one request covers the block. The loop then
    // raises a notification for each of the same ids: for a block of three words, first, first + 1
    // and first + 2.
    param_request_read_count(first, words);
    for (int slot = 0; slot < words; ++slot)
        ui_notify_param(static_cast<ParamId>(first + slot));
    lamps_refresh_all();
    edit_icon_hide();
    strip_meter_start(r->meters, meter_request_tick, meter_display_tick, r);

    // Layout is normally computed later, so it is forced here: the scroll distances that
    // update_arrows reads depend on the final card widths.
    obj_update_layout(r->band_row);
    update_arrows(r);
    if (r->sub) {
        // Each entry closes the dynamics editor, yet still switches it to the new bus, so that
        // what it holds matches the page.
        obj_add_flag(r->sub, LV_OBJ_FLAG_HIDDEN);
        page_manager_switch(r->sub, PAGE_OUTCOMP, r->bus);
    }
    // A selection made on the bus shown before does not carry over to this one.
    step_controls_clear(&r->steps);
    return 0;
}

void output_on_step(Obj *container, int control, int16_t delta) {
    output_rec *r = container ? static_cast<output_rec *>(container->user_data) : nullptr;
    if (!r) return;
    // Control 0 edits the page's selected parameter. Every control, 0 included, is then offered to
    // the dynamics page, but only while that is visible.
    if (control == 0) step_controls_step(&r->steps, delta);
    if (!sub_visible(r)) return;
    Obj *c = nullptr;
    const page_ops *ops = sub_page(r, &c);
    if (ops && ops->on_step) ops->on_step(c, control, delta);
}

// ---- what a word shows ----

void show_word(output_rec *r, ParamId id, uint16_t word) {
    // The slot is the word's position within the bus's block and decides which widget shows it.
    // The level and the tiles fetch their value by id and do not use the word argument.
    const int slot = param_slot(id);
    Obj *s = r->strip_obj;
    switch (slot) {
    case OUT_LEVEL:
        channel_strip_set_level(s, param_scaled(id));
        return;
    case OUT_PHASE:
        value_tile_set_value(r->phase, param_value_text(id).c_str());
        return;
    case OUT_MUTE:
        // The word is inverted for the button: 0 lights mute and any other value clears it.
        channel_strip_set_mute(s, word == 0);
        return;
    case OUT_FBC:
        value_tile_set_value(r->fbc, param_value_text(id).c_str());
        return;
    case OUT_DELAY:
        value_tile_set_value(r->delay, param_value_text(id).c_str());
        return;
    case OUT_SOLO:
        channel_strip_set_solo(s, level_word_solo_lit(word));
        return;
    default:
        eq_section_show_word(&r->eq, slot, id, word);
        return;
    }
}

void output_on_param(Obj *container, ParamId id, uint16_t word, uint8_t origin) {
    output_rec *r = container ? static_cast<output_rec *>(container->user_data) : nullptr;
    if (!r || id >= PARAM_COUNT) return;
    // The page itself shows only words of the bus it is on, while the dynamics page below receives
    // every valid id, even when hidden, and sorts them for itself.
    if (param_strip_group(id) == STRIP_GROUP_OUTPUT && param_strip_index(id) == r->bus)
        show_word(r, id, word);
    Obj *c = nullptr;
    const page_ops *ops = sub_page(r, &c);
    if (ops && ops->on_param) ops->on_param(c, id, word, origin);
}

void output_on_strip_name(Obj *container, int slot, const char *text) {
    output_rec *r = container ? static_cast<output_rec *>(container->user_data) : nullptr;
    if (r) channel_page_on_strip_name(&r->namer, slot, text);
}

// ---- the headphone popup ----

constexpr ParamId HEADPHONE_LEVEL = 2053;
constexpr color_t POPUP_BG = 0x2104;

// The popup belongs to the screen: it lives with ui_root, whatever page is shown.
Obj *g_popup = nullptr;
Obj *g_popup_label = nullptr;
// Not null exactly while the popup is counting down, which is what headphone_popup_timer_running
// reports.
Timer *g_popup_timer = nullptr;

void popup_expired(Timer *t) {
    // Timers repeat by default, so this one deletes itself to fire once. The box is only hidden
    // and is used again by the next call.
    timer_del(t);
    g_popup_timer = nullptr;
    if (g_popup) obj_add_flag(g_popup, LV_OBJ_FLAG_HIDDEN);
}

void popup_deleted(Event *) {
    // Runs when the box is deleted, for example together with ui_root. A timer left running would
    // later hide a newly made popup too early, and the cleared pointers make the next call build a
    // new box.
    if (g_popup_timer) timer_del(g_popup_timer);
    g_popup_timer = nullptr;
    g_popup = g_popup_label = nullptr;
}

// Relies on ui_root being set, which headphone_popup_show checks first. The box takes its size
// from the label, so it fits translations of differing length.
void popup_create() {
    g_popup = obj_create(ui_root);
    g_popup->setObjectName("headphone_popup");
    ui_style_box(g_popup, LV_SIZE_CONTENT, LV_SIZE_CONTENT, 16, LV_OPA_COVER, POPUP_BG, 12, 1);
    obj_add_flag(g_popup, LV_OBJ_FLAG_IGNORE_LAYOUT);
    // A notice only: touches reach the controls under it.
    obj_clear_flag(g_popup, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);
    obj_center(g_popup);
    g_popup_label = label_create(g_popup);
    g_popup_label->setObjectName("headphone_popup.label");
    obj_set_style_text_font(g_popup_label, ui_font_32, LV_PART_MAIN);
    obj_set_style_text_color(g_popup_label, palette_main(LV_PALETTE_ORANGE), LV_PART_MAIN);
    obj_center(g_popup_label);
    obj_add_event_cb(g_popup, popup_deleted, LV_EVENT_DELETE, nullptr);
}

} // namespace

// The entries are matched by position, so they must stay in the order of the members of page_ops.
// A null marks a slot this page does not fill.
const page_ops page_output_ops = {
    PAGE_OUTPUT, "output",       output_create,   output_hide,          output_show, output_enter,
    nullptr,     output_on_step, output_on_param, output_on_strip_name, nullptr,
};

// The 0 returned without a page is also a real bus, the first auxiliary output;
// output_page_entered tells the two cases apart.
int output_page_current_bus() {
    return g_page ? g_page->bus : 0;
}

bool output_page_entered() {
    return g_page && g_page->entered;
}

void headphone_popup_show() {
    if (!g_popup) {
        if (!ui_root) return;
        popup_create();
    }
    obj_clear_flag(g_popup, LV_OBJ_FLAG_HIDDEN);
    // Raised on every call, since something created after the box would otherwise cover it.
    obj_move_foreground(g_popup);
    const std::string text =
        ui_text_fill(lang_lookup("耳机音量: %s"), "%s", param_value_text(HEADPHONE_LEVEL).c_str());
    label_set_text(g_popup_label, text.c_str());
    // A repeated call restarts the countdown and does not add a second timer: with calls at 0 and
    // 1500 ms the box disappears at 3500 ms.
    if (g_popup_timer)
        timer_reset(g_popup_timer);
    else
        g_popup_timer = timer_create(popup_expired, HEADPHONE_POPUP_MS, nullptr);
}

Obj *headphone_popup_box() {
    return g_popup;
}

bool headphone_popup_timer_running() {
    return g_popup_timer != nullptr;
}

// The expression is placed in the branch behind the null test, so it may dereference g_page
// directly.
#define OUTPUT_GETTER(name, expr)                                                                            \
    Obj *name() {                                                                                            \
        return g_page ? (expr) : nullptr;                                                                    \
    }
OUTPUT_GETTER(output_page_comp_button, g_page->comp_btn)
OUTPUT_GETTER(output_page_sub_manager, g_page->sub)
#undef OUTPUT_GETTER

ParamId output_page_selected_param() {
    return g_page ? g_page->steps.selected : PARAM_INVALID;
}

int output_page_step_mode() {
    return g_page ? g_page->steps.step_mode : 0;
}

int output_page_drag_px() {
    return g_page ? g_page->steps.px_per_step : 0;
}

bool output_page_timers_running() {
    return g_page && strip_meter_running(g_page->meters);
}
