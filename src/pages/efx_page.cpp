/*
 * Runs the screen for one effect unit at a time. The slots in page_efx_ops carry control:
 * efx_create must come first because it builds the record the other slots look up in the
 * container, efx_enter picks the unit and loads its words, and efx_on_param draws each word that
 * arrives. Handlers for pickers and stepping mostly just write parameters; the tiles follow when
 * the notification reaches efx_on_param. Which words belong to the page depends on the record's
 * unit, read afresh at each use, so the same widgets serve either unit.
 */
#include "pages/efx_page.h"

#include "base/lang.h"
#include "model/commands.h"
#include "model/panel.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/ui_hooks.h"
#include "pages/channel_page_view.h"
#include "pages/efx_page_p.h"
#include "pages/efx_picker.h"
#include "pages/step_controls.h"
#include "pages/strip_meter.h"
#include "values/names.h"
#include "values/value_conv.h"
#include "values/value_step.h"
#include "values/value_text.h"
#include "values/value_type.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/lvq/lvq.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"
#include "widgets/value_tile.h"

#include <cstdint>
#include <vector>

using namespace lvq;

namespace {

// The slots of the send tiles, in tile order.
constexpr uint8_t SEND_SLOTS[EFX_PAGE_SENDS] = {FX_SEND_OUT1,     FX_SEND_OUT1 + 1, FX_SEND_OUT1 + 2,
                                                FX_SEND_OUT1 + 3, FX_SEND_OUT1 + 4, FX_SEND_OUT1 + 5,
                                                FX_MAIN_L,        FX_MAIN_R};
// The controls: six cards, the effect tile, two parameter tiles, eight sends.
constexpr int EFX_PAGE_CONTROLS = 17;
// Unit 0 offers the effect types 1-16, unit 1 the types 17-32.
constexpr int TYPES_PER_UNIT = EFX_PICKER_ENTRIES;

// The record that callbacks and accessors without a container work on. It is set by efx_create and
// cleared by page_deleted only if it still points at the record being deleted, so removing an
// older page does not detach a newer one.
efx_rec *g_page = nullptr;

// The unit is read at call time, so a result kept across efx_enter may belong to the unit shown
// before.
ParamId word_of(const efx_rec *r, int slot) {
    return param_strip_word(STRIP_GROUP_EFFECT, r->unit, slot);
}

// The program word is handled apart from the unit's strip block: load_words asks for it separately
// and efx_on_param tests for it before the strip words.
ParamId program_word(const efx_rec *r) {
    return fx_program_word(r->unit);
}

uint16_t program(const efx_rec *r) {
    return param_get(program_word(r));
}

// A word equal to FX_FACTORY_PROGRAMS is still a factory program; the next one up is user program
// 1.
bool user_program(const efx_rec *r) {
    return program(r) > FX_FACTORY_PROGRAMS;
}

// The picker entry of the unit's current effect type; -1 for a word that is no type.
int type_entry(const efx_rec *r) {
    // Both units' type ranges fold onto entries 0 to 15: type 1 gives 0 % 16 = 0 and type 18 gives
    // 17 % 16 = 1. Word 0 is no type and gives -1, which leaves the picker without a checked
    // entry.
    const int type = param_get(word_of(r, FX_TYPE));
    if (type < 1 || type > FX_TYPE_COUNT) return -1;
    return (type - 1) % TYPES_PER_UNIT;
}

// Callback for the step controls; the page pointer is the record handed to step_controls_bind.
ParamId control_word(void *page, const Obj *, int slot) {
    return word_of(static_cast<const efx_rec *>(page), slot);
}

bool effect_selected(const efx_rec *r) {
    return ui_radio_group_get_selected(r->steps.group) == r->effect;
}

// The edit image offers the type picker while the effect tile is selected on a user program.
void show_edit_image(efx_rec *r) {
    // Selection and program change independently, so this is called after either of them changes
    // as well as on entering and showing the page.
    if (effect_selected(r) && user_program(r))
        obj_clear_flag(r->edit, LV_OBJ_FLAG_HIDDEN);
    else
        obj_add_flag(r->edit, LV_OBJ_FLAG_HIDDEN);
}

// The effect tile has no slot: selecting it makes the unit's program word the step target.
void control_selected(void *page, Obj *member) {
    // Runs as the step controls' after_select hook. For members other than the effect tile the
    // target stays as it was and only the edit image is brought up to date.
    efx_rec *r = static_cast<efx_rec *>(page);
    if (!r) return;
    if (member == r->effect) {
        r->steps.selected = program_word(r);
        r->steps.px_per_step = param_drag_px(r->steps.selected);
    }
    show_edit_image(r);
}

// ---- pickers ----

void open_program_picker(efx_rec *r) {
    // The checked entry comes from the type word, not from the program word. On a user program
    // nothing is checked, so confirming without a tap hands -1 to program_chosen, which drops it.
    efx_picker_show(r->programs, user_program(r) ? -1 : type_entry(r));
}

void open_type_picker(efx_rec *r) {
    efx_picker_show(r->types, type_entry(r));
}

// Program words count from 1 while entries count from 0, so entry 0 stores program 1.
void program_chosen(void *user_data, int entry) {
    efx_rec *r = static_cast<efx_rec *>(user_data);
    if (!r || entry < 0 || entry >= FX_FACTORY_PROGRAMS) return;
    param_set_notify(program_word(r), static_cast<uint16_t>(entry + 1));
}

// The type and its two default parameters; the parameters are the page's own, so the type's word
// does not ask the mixer for them meanwhile.
void type_chosen(void *user_data, int entry) {
    efx_rec *r = static_cast<efx_rec *>(user_data);
    if (!r || entry < 0 || entry >= TYPES_PER_UNIT) return;
    // The reverse of type_entry: on unit 1, entry 2 gives 16 * 1 + 2 + 1 = 19; on unit 0 the same
    // entry gives 3.
    const int type = TYPES_PER_UNIT * (r->unit > 0 ? 1 : 0) + entry + 1;
    int p1 = 0, p2 = 0;
    // A type without defaults ends here, before any word is written, so type and parameters change
    // together or not at all.
    if (!fx_param_defaults(type, &p1, &p2)) return;
    r->writing_type = true;
    // The type goes first so that show_type has titled the parameter tiles for it before the two
    // defaults are written.
    param_set_notify(word_of(r, FX_TYPE), static_cast<uint16_t>(type));
    param_set_notify(word_of(r, FX_PARAM1), static_cast<uint16_t>(p1));
    param_set_notify(word_of(r, FX_PARAM2), static_cast<uint16_t>(p2));
    // Cleared only after the last write. Left set, it would keep show_type from reading the
    // parameters when a later type change comes in.
    r->writing_type = false;
}

void hide_pickers(efx_rec *r) {
    efx_picker_hide(r->programs);
    efx_picker_hide(r->types);
}

// ---- controls ----

void back_clicked(Event *) {
    ui_switch_page(PAGE_HOME_LAYER, -1);
    lamps_refresh_all();
}

void select_clicked(Event *) {
    if (g_page) open_program_picker(g_page);
}

// The edit image's click and the effect tile's long press.
void type_picker_asked(Event *) {
    // The long press can arrive while the edit image is hidden, for example on a factory program,
    // so the program is tested here and not left to the image's visibility.
    if (g_page && user_program(g_page)) open_type_picker(g_page);
}

// ---- the channel strip ----

void strip_event(Obj *strip, int code, void *cb_data) {
    efx_rec *r = static_cast<efx_rec *>(cb_data);
    // Strip events count only for the record that is the current page.
    if (r && r == g_page) channel_page_strip_event(&r->namer, strip, code);
}

// ---- meters ----

void meter_request_tick(Timer *) {
    // One timer asks for meter data and the other draws it. Both take the unit from the record on
    // each tick, so changing the unit needs no new callbacks.
    if (g_page && strip_meter_active()) strip_meter_request(STRIP_GROUP_EFFECT, g_page->unit);
}

void meter_display_tick(Timer *) {
    if (g_page && strip_meter_active()) strip_meter_show(g_page->strip_obj, STRIP_GROUP_EFFECT, g_page->unit);
}

// ---- creation ----

void bind_controls(efx_rec *r) {
    std::vector<step_control> controls;
    controls.reserve(EFX_PAGE_CONTROLS);
    eq_section_add_controls(&r->eq, controls);
    // Slot 0 is only a filler here: control_selected replaces the target with the program word
    // when this tile is selected.
    controls.push_back(step_plain(r->effect, 0, false));
    controls.push_back(step_tile(r->param1, FX_PARAM1, false));
    controls.push_back(step_tile(r->param2, FX_PARAM2, false));
    // The index k ties each tile to its slot, and show_word relies on the same pairing.
    for (int k = 0; k < EFX_PAGE_SENDS; ++k)
        controls.push_back(step_tile(r->sends[k], SEND_SLOTS[k], true));
    step_controls_bind(&r->steps, std::move(controls), control_word, r);
    r->steps.after_select = control_selected;
}

// Needs the widgets from efx_view_build, so it runs last in efx_create.
void add_handlers(efx_rec *r) {
    obj_add_event_cb(r->back, back_clicked, LV_EVENT_CLICKED, nullptr);
    eq_section_add_handlers(&r->eq);
    obj_add_event_cb(r->select, select_clicked, LV_EVENT_SHORT_CLICKED, nullptr);
    obj_add_event_cb(r->edit, type_picker_asked, LV_EVENT_SHORT_CLICKED, nullptr);
    obj_add_event_cb(r->effect, type_picker_asked, LV_EVENT_LONG_PRESSED, nullptr);
    channel_strip_set_callback(r->strip_obj, strip_event, r);
    bind_controls(r);
}

void page_deleted(Event *e) {
    efx_rec *r = static_cast<efx_rec *>(event_get_user_data(e));
    // The timers and step controls are let go while the record they use still exists. The pickers
    // live on the top layer, not under the container, so they have to be deleted explicitly. The
    // record itself goes last.
    strip_meter_stop(r->meters);
    step_controls_release(&r->steps);
    efx_picker_delete(r->programs);
    efx_picker_delete(r->types);
    if (g_page == r) g_page = nullptr;
    delete r;
}

void efx_create(Obj *container, int32_t) {
    efx_rec *r = new efx_rec;
    r->container = container;
    container->setObjectName("efx");
    container->user_data = r;
    g_page = r;
    // The EQ section and the namer keep a pointer to the record's unit, so the record must stay at
    // one address for as long as the page lives.
    eq_section_init(&r->eq, STRIP_GROUP_EFFECT, &r->unit, &r->steps);
    obj_add_event_cb(container, page_deleted, LV_EVENT_DELETE, r);
    efx_view_build(r, container);
    // The strip pointer is filled in by efx_view_build, so the namer can only be set up after it.
    r->namer = {r->strip_obj, STRIP_GROUP_EFFECT, &r->unit};
    r->programs = efx_picker_create("efx.programs", program_chosen, r);
    r->types = efx_picker_create("efx.types", type_chosen, r);
    add_handlers(r);
}

// ---- page slots ----

efx_rec *rec_of(Obj *container) {
    return container ? static_cast<efx_rec *>(container->user_data) : nullptr;
}

// A picker left open would act on a page that is no longer shown.
void efx_hide(Obj *container) {
    efx_rec *r = rec_of(container);
    if (!r) return;
    // The meter timers are started in efx_enter, not in efx_show.
    strip_meter_stop(r->meters);
    step_controls_hidden(&r->steps);
    hide_pickers(r);
}

void efx_show(Obj *container) {
    efx_rec *r = rec_of(container);
    if (!r) return;
    step_controls_shown(&r->steps);
    show_edit_image(r);
}

// Every word of the unit is asked for and shown, then both program words.
void load_words(efx_rec *r) {
    // The block's slots are consecutive ids, so one request covers them all and first + slot
    // addresses each. The notifications draw the values already held, without waiting for the
    // mixer's answers.
    const ParamId first = word_of(r, 0);
    const int words = strip_block_of(STRIP_GROUP_EFFECT).size;
    param_request_read_count(first, words);
    for (int slot = 0; slot < words; ++slot)
        ui_notify_param(static_cast<ParamId>(first + slot));
    for (int u = 0; u < strip_count(STRIP_GROUP_EFFECT); ++u)
        ui_notify_param(fx_program_word(u));
    for (int u = 0; u < strip_count(STRIP_GROUP_EFFECT); ++u)
        param_request_read(fx_program_word(u));
}

int efx_enter(Obj *container, int32_t argument) {
    efx_rec *r = rec_of(container);
    if (!r) return 0;
    // A unit outside the two keeps the unit shown before.
    if (strip_valid(STRIP_GROUP_EFFECT, argument)) r->unit = argument;
    r->entered = true;

    channel_page_show_top_text(r->strip_obj, channel_name(STRIP_GROUP_EFFECT, r->unit).c_str());
    channel_page_show_strip_name(&r->namer);
    // Runs after the unit is settled, because the picker entries are named for it, and before
    // load_words, whose notifications replace the general titles with the program number and the
    // type's parameter names.
    efx_view_apply_texts(r);
    value_tile_set_title(r->effect, lang_lookup("效果"));

    step_controls_clear(&r->steps);
    load_words(r);
    lamps_refresh_all();
    edit_icon_hide();
    show_edit_image(r);
    hide_pickers(r);
    strip_meter_start(r->meters, meter_request_tick, meter_display_tick, r);
    return 0;
}

void efx_on_step(Obj *container, int control, int16_t delta) {
    efx_rec *r = rec_of(container);
    // Only control 0 steps values on this page.
    if (!r || control != 0) return;
    if (!effect_selected(r)) {
        step_controls_step(&r->steps, delta);
        return;
    }
    // The program word is taken from the current unit again instead of trusting what was stored at
    // selection.
    const ParamId target = program_word(r);
    r->steps.selected = target;
    r->steps.px_per_step = param_drag_px(target);
    if (target == PARAM_INVALID) return;
    const uint16_t before = param_get(target);
    const uint16_t after = param_step(target, delta, r->steps.step_mode);
    // A program change takes effect on the mixer at once, ahead of the paced writes.
    if (after == before) return;
    // The write is followed by a notification so that show_program retitles the tile. A step that
    // changes nothing, as at the end of the range, has already returned.
    param_write_now(target, after);
    ui_notify_param(target);
}

// ---- what a word shows ----

void show_program(efx_rec *r, uint16_t word) {
    value_str title;
    // A word two above FX_FACTORY_PROGRAMS is titled as user program 2; words up to the limit show
    // their own number.
    if (word > FX_FACTORY_PROGRAMS)
        value_str_builder(title).ints(lang_lookup("效果(用户%d)"), word - FX_FACTORY_PROGRAMS);
    else
        value_str_builder(title).ints(lang_lookup("效果%d"), word);
    value_tile_set_title(r->effect, title.c_str());
    // A program change can cross between factory and user programs. The test reads the stored
    // program word, not the argument.
    show_edit_image(r);
}

// The type names the effect and titles and formats its two parameters.
void show_type(efx_rec *r, ParamId id, uint16_t word) {
    value_tile_set_value(r->effect, param_value_text(id).c_str());
    value_tile_set_title(r->param1, fx_param1_name(word));
    value_tile_set_title(r->param2, fx_param2_name(word));
    // The parameter texts depend on the type, so they are redrawn even though their words have not
    // changed.
    value_tile_set_value(r->param1, param_value_text(word_of(r, FX_PARAM1)).c_str());
    value_tile_set_value(r->param2, param_value_text(word_of(r, FX_PARAM2)).c_str());
    // Any other type change leaves the held parameters possibly out of date, so they are requested
    // again.
    if (r->writing_type) return;
    for (int slot = FX_PARAM1; slot <= FX_TYPE_LAST; ++slot)
        param_request_read(word_of(r, slot));
}

void show_send(Obj *tile, ParamId id, uint16_t word) {
    value_tile_set_value(tile, param_value_text(id).c_str());
    value_tile_set_marker(tile, level_word_on(word));
}

void show_word(efx_rec *r, ParamId id, uint16_t word) {
    const int slot = param_slot(id);
    Obj *s = r->strip_obj;
    switch (slot) {
    case FX_LEVEL:
        channel_strip_set_level(s, param_scaled(id));
        return;
    case FX_MUTE:
        // The word is inverted: 0 means muted.
        channel_strip_set_mute(s, word == 0);
        return;
    case FX_SOLO:
        channel_strip_set_solo(s, level_word_solo_lit(word));
        return;
    case FX_TYPE:
        show_type(r, id, word);
        return;
    case FX_PARAM1:
        value_tile_set_value(r->param1, param_value_text(id).c_str());
        return;
    case FX_PARAM2:
        value_tile_set_value(r->param2, param_value_text(id).c_str());
        return;
    default:
        break;
    }
    // Sends are found by their slot: FX_MAIN_L matches at k = 6, the main left tile. A slot that
    // matches no send goes on to the EQ section.
    for (int k = 0; k < EFX_PAGE_SENDS; ++k)
        if (SEND_SLOTS[k] == slot) {
            show_send(r->sends[k], id, word);
            return;
        }
    eq_section_show_word(&r->eq, slot, id, word);
}

void efx_on_param(Obj *container, ParamId id, uint16_t word, uint8_t) {
    efx_rec *r = rec_of(container);
    // Ids out of range are dropped before their group and index are looked up. Words of the other
    // unit are ignored too; efx_enter loads them when that unit is shown.
    if (!r || id >= PARAM_COUNT) return;
    if (id == program_word(r))
        show_program(r, word);
    else if (param_strip_group(id) == STRIP_GROUP_EFFECT && param_strip_index(id) == r->unit)
        show_word(r, id, word);
}

void efx_on_strip_name(Obj *container, int slot, const char *text) {
    efx_rec *r = rec_of(container);
    if (r) channel_page_on_strip_name(&r->namer, slot, text);
}

} // namespace

const page_ops page_efx_ops = {
    PAGE_EFX, "efx",       efx_create,   efx_hide,          efx_show, efx_enter,
    nullptr,  efx_on_step, efx_on_param, efx_on_strip_name, nullptr,
};

// Unit 0 is also a real unit, so ask efx_page_entered to tell it from a missing page.
int efx_page_current_unit() {
    return g_page ? g_page->unit : 0;
}

// Stays true while the page is hidden; only a new record starts at false.
bool efx_page_entered() {
    return g_page && g_page->entered;
}

ParamId efx_page_selected_param() {
    return g_page ? g_page->steps.selected : PARAM_INVALID;
}

int efx_page_drag_px() {
    return g_page ? g_page->steps.px_per_step : 0;
}

bool efx_page_timers_running() {
    return g_page && strip_meter_running(g_page->meters);
}

void efx_page_show_program_picker() {
    if (g_page) open_program_picker(g_page);
}

void efx_page_show_type_picker() {
    if (g_page) open_type_picker(g_page);
}
