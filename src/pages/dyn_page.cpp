/*
 * Keeps the widgets of a dynamics dialog in step with the parameter words of one strip. The same
 * code runs both dialogs, and a dyn_variant tells it which strip group and slots to use. Entering
 * the page picks the strip, requests its words and announces each one, and dyn_on_param passes the
 * words of that strip to show_word. In the other direction, the switch and graph handlers turn
 * what the user did into words and write them, while the tiles go through the shared step
 * controls. The record must be built and its handlers added before any of this, which dyn_create
 * does in order.
 */
#include "pages/dyn_page.h"

#include "model/commands.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/strip.h"
#include "model/ui_hooks.h"
#include "pages/dyn_page_p.h"
#include "pages/step_controls.h"
#include "values/value_conv.h"
#include "values/value_step.h"
#include "values/value_text.h"
#include "values/value_type.h"
#include "widgets/dyn_curve.h"
#include "widgets/gate_graph.h"
#include "widgets/lvq/lvq.h"
#include "widgets/text_entry.h"
#include "widgets/value_tile.h"

#include <cstdint>
#include <utility>
#include <vector>

using namespace lvq;

namespace {

// Charts reads slots 2, 3 and 25..31, outcomp 6..11; slot 31 (and 11) is read but shown nowhere.
const dyn_variant CHARTS = {
    .name = "charts",
    .group = STRIP_GROUP_INPUT,
    .gate_on = IN_GATE_ON,
    .gate_threshold = IN_GATE_THRESHOLD,
    .comp_on = IN_COMP_ON,
    .ratio = IN_COMP_RATIO,
    .attack = IN_COMP_ATTACK,
    .release = IN_COMP_RELEASE,
    .threshold = IN_COMP_THRESHOLD,
    .reads = {{IN_GATE_ON, IN_GATE_THRESHOLD}, {IN_COMP_ON, IN_COMP_LEVEL}},
};
// The gate slots of -1 make dyn_view_build leave out the gate section, so the gate pointers in the
// record stay null. The second range, 1 to 0, makes the loop in dyn_enter run zero times.
const dyn_variant OUTCOMP = {
    .name = "outcomp",
    .group = STRIP_GROUP_OUTPUT,
    .gate_on = -1,
    .gate_threshold = -1,
    .comp_on = OUT_COMP_ON,
    .ratio = OUT_COMP_RATIO,
    .attack = OUT_COMP_ATTACK,
    .release = OUT_COMP_RELEASE,
    .threshold = OUT_COMP_THRESHOLD,
    .reads = {{OUT_COMP_ON, OUT_COMP_LEVEL}, {1, 0}},
};
// The gate's envelope times are no words of the mixer: the graph keeps these.
constexpr int32_t GATE_ATTACK = 80, GATE_HOLD = 2300, GATE_RELEASE = 1500;

// Returns null for a null container, and also once page_deleted has cleared user_data. The page
// slots treat that as nothing to do.
dyn_rec *rec_of(Obj *container) {
    return container ? static_cast<dyn_rec *>(container->user_data) : nullptr;
}

// Uses the strip stored at the time of the call, so handlers follow the latest dyn_enter without
// being bound again. The result can be PARAM_INVALID, which callers check before writing.
ParamId word_of(const dyn_rec *r, int slot) {
    return param_strip_word(r->v->group, r->strip, slot);
}

// The lookup given to the step controls. The page argument is the record passed in bind_controls,
// so stepping and typed entry also reach the strip currently edited.
ParamId control_word(void *page, const Obj *, int slot) {
    return word_of(static_cast<const dyn_rec *>(page), slot);
}

void set_checked(Obj *o, bool on) {
    if (on)
        obj_add_state(o, LV_STATE_CHECKED);
    else
        obj_clear_state(o, LV_STATE_CHECKED);
}

// ---- controls ----

// The dialog goes with its parent's page manager; nothing stays selected or open for editing.
void close_clicked(Event *e) {
    dyn_rec *r = static_cast<dyn_rec *>(event_get_user_data(e));
    if (!r) return;
    step_controls_clear(&r->steps);
    step_controls_hidden(&r->steps);
    edit_icon_hide();
    text_entry_cancel();
    // Hides the parent, not the container, because the parent page opens the dialog again by
    // showing that manager.
    if (Obj *manager = obj_get_parent(r->container)) obj_add_flag(manager, LV_OBJ_FLAG_HIDDEN);
}

// A switch writes its word without telling the page: the switch already shows it.
void switch_changed(Event *e) {
    dyn_rec *r = static_cast<dyn_rec *>(event_get_user_data(e));
    if (!r) return;
    Obj *sw = event_get_current_target(e);
    const bool on = obj_has_state(sw, LV_STATE_CHECKED);
    // Tells the two switches apart by pointer. In outcomp gate_switch is null and can never equal
    // the sender, so the compressor's slot is used.
    const bool gate = sw == r->gate_switch;
    const ParamId id = word_of(r, gate ? r->v->gate_on : r->v->comp_on);
    if (id != PARAM_INVALID) param_set(id, on ? 1 : 0);
    dyn_curve_set_enabled(gate ? r->gate_graph : r->comp_graph, on);
}

void gate_dragged(Event *e) {
    dyn_rec *r = static_cast<dyn_rec *>(event_get_user_data(e));
    if (!r || !r->gate_graph) return;
    // Puts the fixed times back first, so that whatever the drag did to the graph, only the
    // threshold stays changed and gets written.
    gate_graph_set_attack(r->gate_graph, GATE_ATTACK);
    gate_graph_set_hold(r->gate_graph, GATE_HOLD);
    gate_graph_set_release(r->gate_graph, GATE_RELEASE);
    const ParamId id = word_of(r, r->v->gate_threshold);
    if (id == PARAM_INVALID) return;
    param_set_notify(
        id, static_cast<uint16_t>(value_to_word(VT_GATE_THRESHOLD, gate_graph_get_threshold(r->gate_graph))));
}

// The threshold goes first: the ratio's word follows the knee.
void curve_dragged(Event *e) {
    dyn_rec *r = static_cast<dyn_rec *>(event_get_user_data(e));
    if (!r) return;
    // Both values are read before either is written. Writing the threshold notifies the page,
    // which sets it on this same graph, and a ratio read after that might no longer be the one the
    // user dragged to.
    const double threshold = dyn_curve_get_threshold(r->comp_graph);
    const double ratio = dyn_curve_get_ratio(r->comp_graph);
    const ParamId t = word_of(r, r->v->threshold), q = word_of(r, r->v->ratio);
    if (t != PARAM_INVALID)
        param_set_notify(t, static_cast<uint16_t>(value_to_word(VT_THRESHOLD, threshold)));
    if (q != PARAM_INVALID) param_set_notify(q, static_cast<uint16_t>(value_to_word(VT_RATIO, ratio)));
}

// ---- creation ----

// The group, in this order: the gate threshold (charts), then threshold, ratio, attack, release.
// Every tile offers typed entry.
void bind_controls(dyn_rec *r) {
    // The gate slot is an int so that it can hold -1. Narrowing it to uint8_t below is sound
    // because the gate tile exists only in a variant whose gate slots are real.
    std::vector<step_control> controls;
    if (r->gate_threshold)
        controls.push_back(step_tile(r->gate_threshold, static_cast<uint8_t>(r->v->gate_threshold), true));
    controls.push_back(step_tile(r->threshold, r->v->threshold, true));
    controls.push_back(step_tile(r->ratio, r->v->ratio, true));
    controls.push_back(step_tile(r->attack, r->v->attack, true));
    controls.push_back(step_tile(r->release, r->v->release, true));
    // The step controls keep the record as their page argument, which is why page_deleted releases
    // them before freeing it.
    step_controls_bind(&r->steps, std::move(controls), control_word, r);
}

void add_handlers(dyn_rec *r) {
    obj_add_event_cb(r->close, close_clicked, LV_EVENT_CLICKED, r);
    obj_add_event_cb(r->comp_switch, switch_changed, LV_EVENT_VALUE_CHANGED, r);
    obj_add_event_cb(r->comp_graph, curve_dragged, LV_EVENT_VALUE_CHANGED, r);
    // The gate widgets are null in outcomp, so their handlers are added only where the section was
    // built.
    if (r->gate_switch) obj_add_event_cb(r->gate_switch, switch_changed, LV_EVENT_VALUE_CHANGED, r);
    if (r->gate_graph) obj_add_event_cb(r->gate_graph, gate_dragged, LV_EVENT_VALUE_CHANGED, r);
    bind_controls(r);
}

void page_deleted(Event *e) {
    dyn_rec *r = static_cast<dyn_rec *>(event_get_user_data(e));
    // Has to come before the delete, because the step controls are a member of the record and
    // would be gone afterwards.
    step_controls_release(&r->steps);
    r->container->user_data = nullptr;
    delete r;
}

// The order matters: the view needs r->v to know its sections and object names, and add_handlers
// needs the widgets the view creates. The tiles show placeholder values until dyn_enter brings the
// strip's words.
void dyn_create(Obj *container, const dyn_variant *v) {
    dyn_rec *r = new dyn_rec;
    r->v = v;
    r->container = container;
    container->user_data = r;
    obj_add_event_cb(container, page_deleted, LV_EVENT_DELETE, r);
    dyn_view_build(r, container);
    add_handlers(r);
}

void charts_create(Obj *container, int32_t) {
    dyn_create(container, &CHARTS);
}

void outcomp_create(Obj *container, int32_t) {
    dyn_create(container, &OUTCOMP);
}

// ---- page slots ----

void dyn_hide(Obj *container) {
    dyn_rec *r = rec_of(container);
    if (!r) return;
    // Does the same clearing as the close button but leaves the manager's visibility alone, since
    // here the parent is the one hiding the page.
    step_controls_clear(&r->steps);
    step_controls_hidden(&r->steps);
}

void dyn_show(Obj *container) {
    dyn_rec *r = rec_of(container);
    if (!r) return;
    step_controls_clear(&r->steps);
    // The close button overlaps the corner of the first section, so it must be the topmost child
    // to be drawn over it and receive the press.
    obj_move_foreground(r->close);
}

// What a word of the edited strip shows; the mixer's words move the controls without a write.
void show_word(dyn_rec *r, ParamId id, uint16_t word) {
    // Picks the widget by slot. The gate branches also test their widget, which is null in
    // outcomp. Tiles and graphs take their value from the parameter's id, not from word, so the
    // stored parameter must already be up to date when this is called.
    const int slot = param_slot(id);
    const dyn_variant *v = r->v;
    if (slot == v->gate_on && r->gate_switch) {
        set_checked(r->gate_switch, word != 0);
        dyn_curve_set_enabled(r->gate_graph, word != 0);
    } else if (slot == v->gate_threshold && r->gate_threshold) {
        value_tile_set_value(r->gate_threshold, param_value_text(id).c_str());
        gate_graph_set_threshold(r->gate_graph, static_cast<float>(param_value(id)));
    } else if (slot == v->comp_on) {
        set_checked(r->comp_switch, word != 0);
        dyn_curve_set_enabled(r->comp_graph, word != 0);
    } else if (slot == v->ratio) {
        value_tile_set_value(r->ratio, param_value_text(id).c_str());
        dyn_curve_set_ratio(r->comp_graph, param_value(id));
    } else if (slot == v->attack) {
        // Attack and release change only their tiles, as the curve shows just threshold and ratio.
        value_tile_set_value(r->attack, param_value_text(id).c_str());
    } else if (slot == v->release) {
        value_tile_set_value(r->release, param_value_text(id).c_str());
    } else if (slot == v->threshold) {
        value_tile_set_value(r->threshold, param_value_text(id).c_str());
        dyn_curve_set_threshold(r->comp_graph, param_value(id));
    }
}

int dyn_enter(Obj *container, int32_t argument) {
    dyn_rec *r = rec_of(container);
    if (!r) return 0;
    // An index outside the group keeps the strip edited before.
    if (strip_valid(r->v->group, argument)) r->strip = argument;
    // Repeated on every enter, so that the titles follow a change of language made since the
    // dialog was built.
    dyn_view_apply_texts(r);
    for (const auto &range : r->v->reads)
        for (int slot = range[0]; slot <= range[1]; ++slot) {
            // For charts this loop covers nine words, slots 2 and 3 and then 25 to 31. For outcomp
            // it covers six, slots 6 to 11.
            const ParamId id = word_of(r, slot);
            if (id == PARAM_INVALID) continue;
            // The read asks the mixer for a fresh value, while the notification shows the one
            // already held, so the dialog need not wait for the answer.
            param_request_read(id);
            ui_notify_param(id);
        }
    return 0;
}

// The column steps the parent, which passes control 0 on. The ratio tile steps the other way
// round: plus lowers the ratio.
void dyn_on_step(Obj *container, int control, int16_t delta) {
    dyn_rec *r = rec_of(container);
    if (!r || control != 0) return;
    // With the ratio tile selected, a delta of 2 becomes -2. The selection is checked on every
    // step, so the other tiles keep the normal direction.
    if (ui_radio_group_get_selected(r->steps.group) == r->ratio) delta = static_cast<int16_t>(-delta);
    step_controls_step(&r->steps, delta);
}

void dyn_on_param(Obj *container, ParamId id, uint16_t word, uint8_t) {
    dyn_rec *r = rec_of(container);
    // The range check comes first, so the group and index lookups below only see ids of real
    // parameters.
    if (!r || id >= PARAM_COUNT) return;
    // The parent forwards words of other strips too. Without this test they would overwrite the
    // values shown for the strip being edited.
    if (param_strip_group(id) != r->v->group || param_strip_index(id) != r->strip) return;
    show_word(r, id, word);
}

} // namespace

const page_ops page_charts_ops = {
    PAGE_CHARTS, "charts",    charts_create, dyn_hide, dyn_show, dyn_enter,
    nullptr,     dyn_on_step, dyn_on_param,  nullptr,  nullptr,
};

// Differs from the charts table only in its id, name and create function. The other slots find
// their variant through the record.
const page_ops page_outcomp_ops = {
    PAGE_OUTCOMP, "outcomp",   outcomp_create, dyn_hide, dyn_show, dyn_enter,
    nullptr,      dyn_on_step, dyn_on_param,   nullptr,  nullptr,
};
