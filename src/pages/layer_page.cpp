/*
 * Shows the mixer's channel strips side by side on two scrollable layers, a mixed one with inputs,
 * outputs, effects and the main output, and one with outputs alone. Each strip carries a tag with
 * its group and index: user actions travel from the widget through strip_event to the model, and
 * changed words come back through layer_on_param, which finds the strip with strip_for. Entering
 * the page picks the layer, requests every word the strips show and starts the meter timers;
 * hiding it stops them. The callbacks that get no record use g_page, which is set on creation and
 * cleared when the container is deleted.
 */
#include "pages/layer_page.h"

#include "base/lang.h"
#include "model/commands.h"
#include "model/names.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/ui_hooks.h"
#include "pages/strip_meter.h"
#include "values/names.h"
#include "values/value_conv.h"
#include "values/value_step.h"
#include "values/value_text.h"
#include "values/value_type.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/lvq/lvq.h"
#include "widgets/ui_toolkit.h"

#include <cstdint>

using namespace lvq;

namespace {

constexpr color_t STRIP_BG = 0x3186;
constexpr color_t NAME_OUTPUT = 0x7458;
constexpr color_t NAME_EFFECT = 0xF567;
constexpr color_t NAME_MAIN = 0xE002;
constexpr const char *KNOB_BLUE = "0:res/assets/slider/normal/img_slider_blue.png";
constexpr const char *KNOB_GOLD = "0:res/assets/slider/normal/img_slider_gold.png";
constexpr const char *KNOB_RED = "0:res/assets/slider/normal/img_slider_red.png";
constexpr const char *ARROW_LEFT = "0:res/common/img_arrow_left.png";
constexpr const char *ARROW_RIGHT = "0:res/common/img_arrow_right.png";

// What make_strip needs to build one strip: which channel it stands for and how its fader knob and
// name button look.
struct strip_def {
    uint8_t group;
    uint8_t index;
    const char *knob;
    color_t name_bg;
};

// The strips pointers refer to the arrays inside this same record, so a copied record would still
// point into the old one. The widgets belong to the container, while the timers and the pan group
// are released in page_deleted.
struct layer_rec {
    Obj *container = nullptr;
    Obj *view[LAYER_COUNT] = {};
    Obj *strips0[LAYER0_STRIPS] = {};
    Obj *strips1[LAYER1_STRIPS] = {};
    Obj **strips[LAYER_COUNT] = {strips0, strips1};
    int count[LAYER_COUNT] = {LAYER0_STRIPS, LAYER1_STRIPS};
    int visible = 0;
    Obj *stack = nullptr;
    Obj *arrow_box = nullptr;
    Obj *arrow_left = nullptr;
    Obj *arrow_right = nullptr;
    strip_meter_timers meters;
    ui_radio_group *pan_group = nullptr;
};

// The timer, view and arrow callbacks read the record from here, so each of them checks it for
// null first.
layer_rec *g_page = nullptr;

// The user data pointer holds the tag number itself and not an address, so it must not be
// dereferenced or freed.
int32_t strip_tag(const Obj *strip) {
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(channel_strip_get_user_data(strip)));
}

// Layer 0, left to right: the inputs without the right members of stereo pairs (the last one is
// the PC/MP3 pair), the auxiliary outputs, the effect returns and the main output.
void layer0_defs(strip_def *out) {
    int n = 0;
    // The limit is on n, the strips placed, and not on i, the inputs looked at. If input 2 led a
    // pair, input 3 would be skipped and input 4 would take position 3.
    for (int i = 0; n < LAYER_INPUT_STRIPS; ++i) {
        if (i > 0 && is_stereo_left(STRIP_GROUP_INPUT, i - 1)) continue;
        out[n++] = {STRIP_GROUP_INPUT, static_cast<uint8_t>(i), STRIP_KNOB_GREY, STRIP_NAME_MONO};
    }
    // The last input position gets index 24 whatever input the loop put there; strip_for maps 24
    // back to this position.
    out[LAYER_INPUT_STRIPS - 1].index = 24;
    // n carries on from LAYER_INPUT_STRIPS. With 14 inputs the outputs take positions 14 to 18,
    // the effects 19 and 20, and the main output 21; strip_for has these numbers written out, so
    // both must change together.
    for (int o = 0; o < 5; ++o)
        out[n++] = {STRIP_GROUP_OUTPUT, static_cast<uint8_t>(o), KNOB_BLUE, NAME_OUTPUT};
    for (int u = 0; u < 2; ++u)
        out[n++] = {STRIP_GROUP_EFFECT, static_cast<uint8_t>(u), KNOB_GOLD, NAME_EFFECT};
    out[n] = {STRIP_GROUP_OUTPUT, OUTPUT_MAIN_L, KNOB_RED, NAME_MAIN};
}

void strip_event(Obj *strip, int code, void *cb_data);

// Builds one strip of either layer, with its default name and its tag. The look follows the
// definition, and the parts shown depend on the group.
Obj *make_strip(Obj *layer, const strip_def &d) {
    Obj *s = channel_strip_create(layer);
    // Strips grow equally between 142 and 180 pixels. Once the minimum widths no longer fit, the
    // view scrolls: 22 strips need at least 22 * 142 = 3124 pixels.
    obj_set_style_min_width(s, 142, LV_PART_MAIN);
    obj_set_style_max_width(s, 180, LV_PART_MAIN);
    obj_set_flex_grow(s, 1);
    obj_set_height(s, LV_PCT(100));
    obj_set_style_bg_color(s, STRIP_BG, LV_PART_MAIN);
    obj_set_style_text_color(s, 0xFFFF, LV_PART_MAIN);
    obj_set_style_border_width(s, 0, LV_PART_MAIN);
    obj_set_style_text_font(channel_strip_get_top_text(s), ui_font_16, LV_PART_MAIN);
    Obj *name = channel_strip_get_name_button(s);
    obj_set_style_pad_left(name, 1, LV_PART_MAIN);
    obj_set_style_pad_right(name, 1, LV_PART_MAIN);
    obj_set_style_bg_color(name, d.name_bg, LV_PART_MAIN);
    Obj *fader = channel_strip_get_fader(s);
    fader_set_knob_image(fader, d.knob);
    fader_set_fill_color(fader, STRIP_FILL);

    strip_pan_selectable(s);

    switch (d.group) {
    case STRIP_GROUP_INPUT:
        obj_set_style_text_font(fader, ui_font_16, LV_PART_MAIN);
        // A pair's left member stands for both channels, so it gets the meter mode with a second
        // meter, which meter_display_tick feeds from the second byte.
        if (is_stereo_left(d.group, d.index)) channel_strip_set_meter_mode(s, 1);
        break;
    case STRIP_GROUP_OUTPUT:
        // Outputs and effects have no phantom power or pan here, and strip_event ignores both
        // codes for any group but the inputs.
        channel_strip_hide_phantom(s);
        channel_strip_hide_pan(s);
        if (is_stereo_left(d.group, d.index)) channel_strip_set_meter_mode(s, 1);
        break;
    case STRIP_GROUP_EFFECT:
        channel_strip_hide_phantom(s);
        channel_strip_hide_pan(s);
        channel_strip_show_badge(s);
        break;
    default:
        break;
    }
    channel_strip_set_meter_range(s, -1, 0, STRIP_METER_RANGE);
    channel_strip_set_meter_level(s, -1, 0);
    const value_str name_text = channel_name(d.group, d.index);
    // The top text keeps the default name, while the name button may later change to the user's
    // own name.
    channel_strip_set_top_text(s, name_text.c_str());
    channel_strip_set_name(s, name_text.c_str());

    const int32_t tag = strip_make_tag(d.group, d.index);
    void *data = reinterpret_cast<void *>(static_cast<intptr_t>(tag));
    // The tag is stored twice: as user data, where strip_tag reads it from a strip, and as
    // callback data, where strip_event gets it directly.
    channel_strip_set_user_data(s, data);
    channel_strip_set_callback(s, strip_event, data);
    return s;
}

// ---- arrows ----

Obj *visible_view(const layer_rec *r) {
    // Gives null when the stack's active page is neither layer, and update_arrows then hides both
    // arrows.
    Obj *active = ui_stack_get_active(r->stack);
    return active == r->view[0] || active == r->view[1] ? active : nullptr;
}

// An arrow shows only while there is content beyond that edge. At the left end the left scroll
// distance is 0, so just the right arrow can show.
void update_arrows(layer_rec *r) {
    Obj *view = visible_view(r);
    const bool left = view && obj_get_scroll_left(view) > 0;
    const bool right = view && obj_get_scroll_right(view) > 0;
    if (left)
        obj_clear_flag(r->arrow_left, LV_OBJ_FLAG_HIDDEN);
    else
        obj_add_flag(r->arrow_left, LV_OBJ_FLAG_HIDDEN);
    if (right)
        obj_clear_flag(r->arrow_right, LV_OBJ_FLAG_HIDDEN);
    else
        obj_add_flag(r->arrow_right, LV_OBJ_FLAG_HIDDEN);
}

void layer_view_event(Event *) {
    if (g_page) update_arrows(g_page);
}

// Serves both arrows and tells them apart by the event's target. It scrolls straight to the first
// or last strip of the visible layer, not one screen at a time.
void arrow_clicked(Event *e) {
    layer_rec *r = g_page;
    if (!r) return;
    const int layer = r->visible;
    Obj *target = event_get_current_target(e) == r->arrow_left ? r->strips[layer][0]
                                                               : r->strips[layer][r->count[layer] - 1];
    obj_scroll_to_view(target, LV_ANIM_ON);
}

Obj *make_arrow(Obj *box, const char *src, align_t align) {
    Obj *a = img_create(box);
    img_set_src(a, src);
    obj_set_style_img_opa(a, LV_OPA_50, LV_PART_MAIN);
    obj_set_style_img_opa(a, LV_OPA_COVER, LV_PART_MAIN | LV_STATE_PRESSED);
    // Images take no presses by default, so the flag is needed; outside the box's flex layout,
    // each arrow keeps the alignment set on the next line.
    obj_add_flag(a, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_align(a, align, 0, 0);
    obj_add_event_cb(a, arrow_clicked, LV_EVENT_CLICKED, nullptr);
    return a;
}

// ---- strips and words ----

Obj *strip_for(const layer_rec *r, int group, int index) {
    // Maps a channel to its strip, or to null when the page has none for it. The fixed positions
    // mirror layer0_defs and hold for 14 input strips.
    switch (group) {
    case STRIP_GROUP_INPUT:
        // Index and position are the same up to 12, which relies on no right member of a pair
        // being skipped among those inputs. Indexes 13 to 23 have no strip.
        if (index >= 0 && index <= 12) return r->strips0[index];
        if (index == 24) return r->strips0[LAYER_INPUT_STRIPS - 1];
        return nullptr;
    case STRIP_GROUP_EFFECT:
        return index == 0 || index == 1 ? r->strips0[19 + index] : nullptr;
    case STRIP_GROUP_OUTPUT:
        // These five outputs have a strip on each layer, and only the visible layer's copy is
        // returned. The other copy catches up when layer_enter switches to it and announces every
        // word again.
        if (index >= 0 && index <= 4) return r->visible == 1 ? r->strips1[index] : r->strips0[14 + index];
        if (index == OUTPUT_MAIN_L) return r->strips0[21];
        return nullptr;
    default:
        return nullptr;
    }
}

// Drops the write when a channel has no word for the slot.
void write_word(ParamId id, uint16_t value) {
    if (id != PARAM_INVALID) param_set(id, value);
}

// Handles an action on any strip. The widget already holds the new state when this runs, so each
// case reads it from the strip and passes it on to the model.
void strip_event(Obj *strip, int code, void *cb_data) {
    const int32_t tag = static_cast<int32_t>(reinterpret_cast<intptr_t>(cb_data));
    const int group = strip_tag_group(tag), index = strip_tag_index(tag);
    const bool input = group == STRIP_GROUP_INPUT, effect = group == STRIP_GROUP_EFFECT;
    switch (code) {
    case STRIP_EV_ENTER:
        // Opens the page that matches the group and passes the strip's index as its argument.
        ui_switch_page(input ? PAGE_INPUT : effect ? PAGE_EFX : PAGE_OUTPUT, index);
        break;
    case STRIP_EV_MUTE:
        strip_set_mute(group, index, channel_strip_get_mute(strip), false);
        break;
    case STRIP_EV_SOLO:
        strip_set_solo(group, index, channel_strip_get_solo(strip), false);
        break;
    case STRIP_EV_PHANTOM:
        if (input)
            write_word(param_strip_word(group, index, IN_PHANTOM), channel_strip_get_phantom(strip) ? 1 : 0);
        break;
    case STRIP_EV_PAN:
        if (input) {
            // The slider works in scaled units, so its position becomes a value first and then the
            // word that the parameter stores.
            const int32_t w = value_to_word(VT_PAN, value_from_scaled(VT_PAN, channel_strip_get_pan(strip)));
            write_word(param_strip_word(group, index, IN_PAN), static_cast<uint16_t>(w));
        }
        break;
    case STRIP_EV_LEVEL:
        strip_set_level(group, index, fader_get_value(channel_strip_get_fader(strip)), false);
        break;
    default:
        break;
    }
}

void show_strip_name(Obj *strip) {
    const int32_t tag = strip_tag(strip);
    const int group = strip_tag_group(tag), index = strip_tag_index(tag);
    // A name given by the user wins; an empty one falls back to the channel's default name.
    const char *user = strip_names[name_slot(group, index)];
    if (user[0]) {
        channel_strip_set_name(strip, user);
        return;
    }
    channel_strip_set_name(strip, channel_name(group, index).c_str());
}

// ---- meters ----

void meter_request_tick(Timer *) {
    layer_rec *r = g_page;
    if (!r || !strip_meter_active()) return;
    // Layer 1 has only output strips and gets by with one request, while layer 0 needs three.
    if (r->visible == 1) {
        param_request_read_range(43, 45);
        return;
    }
    param_request_read_range(2, 9);
    param_request_read(14);
    param_request_read_range(41, 47);
}

// Moves the visible layer's meters one step. It works with the bytes at hand and does not wait for
// the requests made by the other timer.
void meter_display_tick(Timer *) {
    layer_rec *r = g_page;
    if (!r || !strip_meter_active()) return;
    const int layer = r->visible;
    for (int p = 0; p < r->count[layer]; ++p) {
        Obj *s = r->strips[layer][p];
        const int32_t tag = strip_tag(s);
        const int group = strip_tag_group(tag), index = strip_tag_index(tag);
        int8_t bytes[2];
        // A strip without meter bytes keeps its present level.
        if (!strip_meter_bytes(group, index, bytes)) continue;
        // The next level depends on the one shown now as well as on the new byte, so the widget
        // itself keeps the meter's state between ticks.
        channel_strip_set_meter_level(s, 0, strip_meter_next(channel_strip_get_meter_level(s, 0), bytes[0]));
        if (is_stereo_left(group, index))
            channel_strip_set_meter_level(s, 1,
                                          strip_meter_next(channel_strip_get_meter_level(s, 1), bytes[1]));
    }
}

// Stops the timers before the record goes, because they were started with it. The shared pointer
// and the hook are cleared only if they still hold this page's values.
void page_deleted(Event *e) {
    layer_rec *r = static_cast<layer_rec *>(event_get_user_data(e));
    strip_meter_stop(r->meters);
    ui_radio_group_delete(r->pan_group);
    if (g_page == r) g_page = nullptr;
    if (ui_hooks.layer_refresh_names == layer_refresh_names) ui_hooks.layer_refresh_names = nullptr;
    delete r;
}

// ---- page slots ----

void layer_create(Obj *container, int32_t) {
    layer_rec *r = new layer_rec;
    r->container = container;
    container->user_data = r;
    g_page = r;
    obj_add_event_cb(container, page_deleted, LV_EVENT_DELETE, r);

    ui_style_box(container, LV_PCT(100), LV_PCT(100), 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    ui_style_flex(container, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 0);
    obj_clear_flag(container, LV_OBJ_FLAG_SCROLL_ELASTIC);

    r->stack = ui_stack_create(container);
    obj_set_size(r->stack, LV_PCT(100), LV_PCT(100));
    for (int l = 0; l < LAYER_COUNT; ++l) {
        Obj *v = obj_create(r->stack);
        ui_stack_add(r->stack, v);
        ui_style_box(v, LV_PCT(100), LV_PCT(100), 0, LV_OPA_TRANSP, 0x0000, 0, 0);
        ui_style_flex(v, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                      1);
        obj_clear_flag(v, LV_OBJ_FLAG_SCROLL_ELASTIC);
        // Scrolling and resizing both change what lies beyond the edges, so either event updates
        // the arrows.
        obj_add_event_cb(v, layer_view_event, LV_EVENT_SIZE_CHANGED, nullptr);
        obj_add_event_cb(v, layer_view_event, LV_EVENT_SCROLL_END, nullptr);
        r->view[l] = v;
    }
    r->view[0]->setObjectName("layer.view0");
    r->view[1]->setObjectName("layer.view1");

    strip_def defs[LAYER0_STRIPS];
    layer0_defs(defs);
    for (int p = 0; p < LAYER0_STRIPS; ++p)
        r->strips0[p] = make_strip(r->view[0], defs[p]);
    // Position p is output p on this layer, which strip_for relies on when it indexes strips1
    // directly.
    for (int p = 0; p < LAYER1_STRIPS; ++p)
        r->strips1[p] =
            make_strip(r->view[1], {STRIP_GROUP_OUTPUT, static_cast<uint8_t>(p), KNOB_BLUE, NAME_OUTPUT});
    Obj *filler = obj_create(r->view[1]);
    ui_style_box(filler, -1, LV_PCT(100), -1, LV_OPA_COVER, STRIP_BG, 0, 0);

    // One group spans the pan sliders of all input strips, so at most one is selected and
    // layer_on_step knows which pan to change.
    Obj *pans[LAYER_INPUT_STRIPS];
    for (int p = 0; p < LAYER_INPUT_STRIPS; ++p)
        pans[p] = channel_strip_get_pan_slider(r->strips0[p]);
    r->pan_group = ui_radio_group_create(pans, LAYER_INPUT_STRIPS);

    // A child of the stack but not added as one of its pages, so the arrows stay over whichever
    // layer is shown.
    r->arrow_box = obj_create(r->stack);
    ui_style_box(r->arrow_box, LV_PCT(100), LV_SIZE_CONTENT, 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    ui_style_flex(r->arrow_box, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, -1);
    // The box spans the full width over the strips; without this it would take presses meant for
    // those beneath it. The arrows inside remain clickable.
    obj_clear_flag(r->arrow_box, LV_OBJ_FLAG_CLICKABLE);
    obj_center(r->arrow_box);
    r->arrow_left = make_arrow(r->arrow_box, ARROW_LEFT, LV_ALIGN_LEFT_MID);
    r->arrow_right = make_arrow(r->arrow_box, ARROW_RIGHT, LV_ALIGN_RIGHT_MID);
    r->arrow_box->setObjectName("layer.arrows");
    r->arrow_left->setObjectName("layer.arrow_left");
    r->arrow_right->setObjectName("layer.arrow_right");

    r->visible = 0;
    ui_stack_show(r->stack, r->view[0]);
    // Lets code outside the page have the names redrawn without knowing the page; page_deleted
    // takes the hook back.
    ui_hooks.layer_refresh_names = layer_refresh_names;
}

// Stops the meter traffic and drops the pan selection. The record and the strips stay for the next
// layer_enter.
void layer_hide(Obj *container) {
    layer_rec *r = static_cast<layer_rec *>(container->user_data);
    if (!r) return;
    strip_meter_stop(r->meters);
    ui_radio_group_select(r->pan_group, nullptr);
}

// Notifies right after the request without waiting for an answer, so a word is shown from what the
// model holds now.
void request_and_show(ParamId id) {
    param_request_read(id);
    ui_notify_param(id);
}

// Argument 0 or 1 chooses the layer, and any other value keeps the present one. The layer must be
// settled before the words are announced, because strip_for picks the output strips by r->visible.
int layer_enter(Obj *container, int32_t argument) {
    layer_rec *r = static_cast<layer_rec *>(container->user_data);
    if (!r) return 0;
    if (argument == 0 || argument == 1) {
        ui_stack_show(r->stack, r->view[argument]);
        r->visible = argument;
    }
    // The arrows depend on scroll distances, which are right only after the layout has been worked
    // out.
    obj_update_layout(container);
    update_arrows(r);
    ui_radio_group_select(r->pan_group, nullptr);
    layer_refresh_names();

    static const uint8_t INPUT_SLOTS[] = {IN_MUTE, IN_SOLO, IN_PHANTOM, IN_PAN, IN_LEVEL};
    for (int p = 0; p < LAYER_INPUT_STRIPS; ++p) {
        // The index comes from the tag because position and index differ for the last input strip,
        // which is input 24.
        const int index = strip_tag_index(strip_tag(r->strips0[p]));
        for (uint8_t slot : INPUT_SLOTS)
            request_and_show(param_strip_word(STRIP_GROUP_INPUT, index, slot));
    }
    static const uint8_t OUTPUT_SLOTS[] = {OUT_MUTE, OUT_SOLO, OUT_LEVEL};
    // Covers all outputs, including those without a strip here; strip_for returns null for them
    // and layer_on_param then does nothing.
    for (int o = 0; o < OUTPUT_COUNT; ++o)
        for (uint8_t slot : OUTPUT_SLOTS)
            request_and_show(param_strip_word(STRIP_GROUP_OUTPUT, o, slot));
    static const uint8_t EFFECT_SLOTS[] = {FX_MUTE, FX_SOLO, FX_LEVEL, FX_TYPE};
    for (int u = 0; u < EFFECT_COUNT; ++u)
        for (uint8_t slot : EFFECT_SLOTS)
            request_and_show(param_strip_word(STRIP_GROUP_EFFECT, u, slot));
    // No strip here stands for a DCA, so layer_on_param ignores these words. The inner loop relies
    // on the slots from DCA_LEVEL to DCA_MASK_LOW having consecutive numbers.
    for (int d = 0; d < DCA_COUNT; ++d)
        for (uint8_t slot = DCA_LEVEL; slot <= DCA_MASK_LOW; ++slot)
            request_and_show(param_strip_word(STRIP_GROUP_DCA, d, slot));

    // Puts the arrows last in the drawing order, above the strips.
    obj_move_foreground(r->arrow_box);
    strip_meter_start(r->meters, meter_request_tick, meter_display_tick, r);
    return 0;
}

// Turns a step of control 0 into a change of the selected pan. It does nothing unless layer 0 is
// visible, this is the current page and a pan slider is selected.
void layer_on_step(Obj *container, int control, int16_t delta) {
    layer_rec *r = container ? static_cast<layer_rec *>(container->user_data) : nullptr;
    if (!r || control != 0 || r->visible != 0) return;
    if (ui_current_page_id() != PAGE_HOME_LAYER) return;
    Obj *selected = ui_radio_group_get_selected(r->pan_group);
    if (!selected) return;
    for (int p = 0; p < LAYER_INPUT_STRIPS; ++p)
        if (channel_strip_get_pan_slider(r->strips0[p]) == selected) {
            // The selection is a slider, so the loop finds the strip that owns it and the tag
            // gives the input. For the last strip this yields index 24 and not its position.
            const ParamId id =
                param_strip_word(STRIP_GROUP_INPUT, strip_tag_index(strip_tag(r->strips0[p])), IN_PAN);
            if (id != PARAM_INVALID) param_step(id, delta, STEP_PRIMARY);
            return;
        }
}

void show_level(Obj *s, ParamId id) {
    channel_strip_set_level(s, param_scaled(id));
}

// Shows one changed word on its strip. Words of channels without a strip end at the null check, so
// callers can pass any parameter.
void layer_on_param(Obj *container, ParamId id, uint16_t word, uint8_t) {
    layer_rec *r = container ? static_cast<layer_rec *>(container->user_data) : nullptr;
    if (!r || id >= PARAM_COUNT) return;
    const int group = param_strip_group(id), index = param_strip_index(id), slot = param_slot(id);
    Obj *s = strip_for(r, group, index);
    if (!s) return;
    if (group == STRIP_GROUP_INPUT) {
        switch (slot) {
        case IN_PHANTOM:
            channel_strip_set_phantom(s, word != 0);
            break;
        case IN_MUTE:
            // The mute word is inverted: 0 lights the mute button and any other value clears it.
            channel_strip_set_mute(s, word == 0);
            break;
        case IN_PAN:
            // Pan is read back from the model by its id and rounded to the slider's units; the
            // word passed in is not used.
            channel_strip_set_pan(s, value_round(param_value(id)));
            break;
        case IN_LEVEL:
            show_level(s, id);
            break;
        case IN_SOLO:
            // The solo word is not a plain flag, so level_word_solo_lit decides whether the button
            // is lit.
            channel_strip_set_solo(s, level_word_solo_lit(word));
            break;
        default:
            break;
        }
        return;
    }
    // Slot numbers depend on the group, so they are looked up instead of switched on. The effect
    // type is tested together with its group, as the same number may mean something else for an
    // output.
    if (slot == strip_level_slot(group))
        show_level(s, id);
    else if (slot == strip_mute_slot(group))
        channel_strip_set_mute(s, word == 0);
    else if (slot == strip_solo_slot(group))
        channel_strip_set_solo(s, level_word_solo_lit(word));
    else if (group == STRIP_GROUP_EFFECT && slot == FX_TYPE)
        channel_strip_set_badge_text(s, param_value_text(id).c_str());
}

// A strip name arrived from the mixer: shown on the strips of that slot, nothing is written back.
void layer_on_strip_name(Obj *container, int slot, const char *text) {
    layer_rec *r = container ? static_cast<layer_rec *>(container->user_data) : nullptr;
    if (!r || slot < 0 || slot >= STRIP_NAME_COUNT) return;
    // Goes through both layers without stopping at the first match, since an output can have a
    // strip on each.
    for (int l = 0; l < LAYER_COUNT; ++l)
        for (int p = 0; p < r->count[l]; ++p) {
            Obj *s = r->strips[l][p];
            const int32_t tag = strip_tag(s);
            if (name_slot(strip_tag_group(tag), strip_tag_index(tag)) != slot) continue;
            // The text passed in is shown directly, and a null or empty one brings back the
            // default name.
            if (text && text[0])
                channel_strip_set_name(s, text);
            else
                channel_strip_set_name(s, channel_name(strip_tag_group(tag), strip_tag_index(tag)).c_str());
        }
}

} // namespace

// The entries go by position in page_ops, so a handler in the wrong place would run for the wrong
// event or not compile.
const page_ops page_home_layer_ops = {
    PAGE_HOME_LAYER, "home_layer",  layer_create,   layer_hide,          nullptr, layer_enter,
    nullptr,         layer_on_step, layer_on_param, layer_on_strip_name, nullptr,
};

// Gives the handlers and the container together. Without a page both are null, and the container
// argument may itself be null.
const page_ops *layer_page_ops(Obj **container) {
    if (container) *container = g_page ? g_page->container : nullptr;
    return g_page ? &page_home_layer_ops : nullptr;
}

// Redraws the names on both layers, hidden one included, and the button texts in the current
// language. Runs at each layer_enter and through the hook, and does nothing without a page.
void layer_refresh_names() {
    layer_rec *r = g_page;
    if (!r) return;
    for (int l = 0; l < LAYER_COUNT; ++l)
        for (int p = 0; p < r->count[l]; ++p) {
            Obj *s = r->strips[l][p];
            show_strip_name(s);
            ui_chip_set_text(channel_strip_get_enter_button(s), lang_lookup("进入"));
            ui_chip_set_text(channel_strip_get_mute_button(s), lang_lookup("静音"));
            ui_chip_set_text(channel_strip_get_solo_button(s), lang_lookup("监听"));
        }
}

Obj *layer_page_strip(int layer, int position) {
    // The page is tested first because the position limit, which differs between the layers, is
    // read from its record.
    if (!g_page || layer < 0 || layer >= LAYER_COUNT || position < 0 || position >= g_page->count[layer])
        return nullptr;
    return g_page->strips[layer][position];
}

int layer_page_visible_layer() {
    return g_page ? g_page->visible : -1;
}

Obj *layer_page_layer(int layer) {
    return g_page && layer >= 0 && layer < LAYER_COUNT ? g_page->view[layer] : nullptr;
}

bool layer_page_timers_running() {
    return g_page && strip_meter_running(g_page->meters);
}
