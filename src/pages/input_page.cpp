#include "pages/input_page.h"

#include "base/lang.h"
#include "model/commands.h"
#include "model/names.h"
#include "model/panel.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/ui_hooks.h"
#include "pages/strip_meter.h"
#include "values/names.h"
#include "values/param_parse.h"
#include "values/value_conv.h"
#include "values/value_step.h"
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
#include <cstdio>
#include <string>

using namespace lvq;

namespace {

constexpr color_t PAGE_BG = 0x2966;
constexpr color_t BUTTON_BG = 0x39E8;
constexpr color_t BUTTON_BORDER = 0x52CB;
constexpr color_t BUTTON_ON = 0xFA08;
constexpr color_t BACK_PRESSED = 0x051F;
constexpr color_t TILE_AREA_BG = 0x3186;
constexpr color_t DIVIDER = 0x630C;
constexpr color_t ARROW_LIT = 0x07E0;
constexpr opa_t ARROW_OPA = 76;
constexpr const char *BACK_IMAGE = "0:res/common/img_back.png";
constexpr const char *ARROW_UP = "0:res/assets/arrow/img_arrow_up.png";
constexpr const char *ARROW_DOWN = "0:res/assets/arrow/img_arrow_down.png";
constexpr const char *KNOB_GREEN = "0:res/assets/slider/normal/img_slider_green.png";

// Strip slots.
constexpr uint8_t S_PHANTOM = 1, S_GAIN = 4, S_PHASE = 5, S_MUTE = 6, S_PAN = 7, S_FADER = 8;
constexpr uint8_t S_MAIN_L = 17, S_MAIN_R = 18, S_SOLO = 19, S_EQ_ON = 32;
constexpr uint8_t S_HPF_SHAPE = 34, S_HPF_FREQ = 35, S_LPF_SHAPE = 36, S_LPF_FREQ = 37, S_BAND0 = 39;
constexpr uint8_t S_EQ_FIRST = 32, S_EQ_LAST = 57;
constexpr uint8_t SEND_SLOTS[INPUT_PAGE_SENDS] = {9, 10, 11, 12, 13, 14, 21, 22, S_MAIN_L, S_MAIN_R};
constexpr int MAIN_RIGHT_TILE = 9;
constexpr int TOGGLING_SENDS = 8; // the main tiles ignore long presses
constexpr int STRIP_LAST = INPUT_COUNT - 1;
// Typed names use ids above the parameter words.
constexpr uint16_t NAME_ENTRY_ID = TEXT_ENTRY_LAST_PARAM_ID + 1;
constexpr int DEFAULT_DRAG_PX = 10;

const char *const CARD_TITLES[INPUT_PAGE_CARDS] = {"高通", "低通", "1", "2", "3", "4"};

struct input_rec {
    Obj *container = nullptr;
    int group = STRIP_GROUP_INPUT;
    int strip = 0;
    bool entered = false;
    Obj *graph = nullptr;
    Obj *strip_obj = nullptr;
    Obj *reset_btn = nullptr, *reset_label = nullptr;
    Obj *bypass_btn = nullptr, *bypass_label = nullptr;
    Obj *cards[INPUT_PAGE_CARDS] = {};
    Obj *back = nullptr;
    Obj *gain = nullptr, *pan = nullptr, *phase = nullptr;
    Obj *gate_btn = nullptr, *gate_label = nullptr;
    Obj *sends[INPUT_PAGE_SENDS] = {};
    Obj *drag = nullptr, *arrow_up = nullptr, *arrow_down = nullptr;
    Obj *plus = nullptr, *minus = nullptr;
    bool dragging = false;
    coord_t last_y = 0;
    int px_per_step = DEFAULT_DRAG_PX;
    Obj *sub = nullptr;
    ui_radio_group *controls = nullptr;
    Obj *members[INPUT_PAGE_CONTROLS] = {};
    ParamId selected = PARAM_INVALID;
    int step_mode = STEP_PRIMARY;
    strip_meter_timers meters;
};

input_rec *g_page = nullptr;

ParamId word_of(int strip, uint8_t slot) {
    if (strip < 0 || strip > STRIP_LAST) return PARAM_INVALID;
    return param_strip_word(STRIP_GROUP_INPUT, static_cast<uint8_t>(strip), slot);
}

bool stereo_left(const input_rec *r) {
    return is_stereo_left(STRIP_GROUP_INPUT, r->strip);
}

// The word a control edits: its bound slot of the strip; the main right send of a stereo pair's
// left member lives on the right member.
ParamId control_word(const input_rec *r, const Obj *control) {
    const uint32_t slot = ui_bound_slot(control);
    if (slot == 0 || slot >= INPUT_SIZE) return PARAM_INVALID;
    if (control == r->sends[MAIN_RIGHT_TILE] && stereo_left(r)) return word_of(r->strip + 1, S_MAIN_R);
    return word_of(r->strip, static_cast<uint8_t>(slot));
}

int card_index(const input_rec *r, const Obj *obj) {
    for (int k = 0; k < INPUT_PAGE_CARDS; ++k)
        if (r->cards[k] == obj) return k;
    return -1;
}

int send_index(const input_rec *r, const Obj *obj) {
    for (int k = 0; k < INPUT_PAGE_SENDS; ++k)
        if (r->sends[k] == obj) return k;
    return -1;
}

void set_hidden(Obj *obj, bool hidden) {
    if (hidden)
        obj_add_flag(obj, LV_OBJ_FLAG_HIDDEN);
    else
        obj_clear_flag(obj, LV_OBJ_FLAG_HIDDEN);
}

// ---- the dynamics sub-page ----

const page_ops *sub_page(const input_rec *r, Obj **container) {
    return r->sub ? page_manager_current(r->sub, container) : nullptr;
}

bool sub_visible(const input_rec *r) {
    return r->sub && !obj_has_flag(r->sub, LV_OBJ_FLAG_HIDDEN);
}

void clear_selection(input_rec *r) {
    ui_radio_group_select(r->controls, nullptr);
    r->selected = PARAM_INVALID;
    r->step_mode = STEP_PRIMARY;
}

// ---- typed entry ----

void value_typed(Obj *, uint16_t id, uint8_t, void *, const char *text) {
    if (!g_page || id >= PARAM_COUNT) return;
    const uint16_t current = param_get(id);
    const uint16_t word = param_parse_text(text, id, g_page->step_mode);
    // A text the parser rejects gives back the current word: nothing to store, the shown value
    // stays what the mixer has.
    if (word == current) {
        ui_notify_param(id);
        return;
    }
    param_set_notify(id, word);
}

const Area *entry_area(const input_rec *r, const Obj *target) {
    const int k = card_index(r, target);
    if (k >= 0) return filter_card_get_row_area(target, filter_card_get_selected(target));
    if (send_index(r, target) >= 0 || target == r->gain || target == r->pan || target == r->phase)
        return value_tile_get_value_area(target);
    return nullptr; // the pan slider: its own area
}

void edit_icon_tapped(Obj *target, uint16_t id, int16_t flags, void *user_data) {
    if (!g_page || id >= PARAM_COUNT) return;
    text_entry_open(value_typed, entry_area(g_page, target), target, id, flags, user_data,
                    param_value_text_bare(id).c_str());
}

// ---- selection ----

void rebind_card(input_rec *r, int k, int part) {
    Obj *card = r->cards[k];
    if (part < 0) return;
    if (k == 0 || k == 1) {
        const uint8_t shape = k == 0 ? S_HPF_SHAPE : S_LPF_SHAPE;
        const uint8_t freq = k == 0 ? S_HPF_FREQ : S_LPF_FREQ;
        ui_bind_slot(card, part == 0 ? freq : shape);
        if (part == 2) r->step_mode = STEP_SECONDARY;
        return;
    }
    ui_bind_slot(card, static_cast<uint32_t>(S_BAND0 + 4 * (k - 2) + part));
}

void select_control(input_rec *r, Obj *member) {
    r->step_mode = STEP_PRIMARY;
    const int k = card_index(r, member);
    const int part = k >= 0 ? filter_card_get_selected(member) : -1;
    if (k >= 0) rebind_card(r, k, part);
    r->selected = control_word(r, member);
    r->px_per_step = r->selected != PARAM_INVALID ? param_drag_px(r->selected) : DEFAULT_DRAG_PX;

    bool icon = r->selected != PARAM_INVALID && member != r->phase;
    if (k >= 0 && part < 0) icon = false;
    if ((k == 0 || k == 1) && part != 0) icon = false;
    if (!icon) {
        edit_icon_hide();
        return;
    }
    edit_icon_show(edit_icon_tapped, entry_area(r, member), true, member, r->selected, 0, r);
}

void control_selected(ui_radio_group *group, Obj *member) {
    input_rec *r = static_cast<input_rec *>(ui_radio_group_get_user_data(group));
    if (r) select_control(r, member);
}

// ---- stepping ----

void step_current_page(int16_t delta) {
    Obj *c = nullptr;
    const page_ops *ops = ui_current_page(&c);
    if (ops && ops->on_step) ops->on_step(c, 0, delta);
}

void step_button_event(Event *e) {
    const int16_t delta = static_cast<int16_t>(reinterpret_cast<intptr_t>(event_get_user_data(e)));
    step_current_page(delta);
}

void light_arrows(input_rec *r, bool on) {
    for (Obj *a : {r->arrow_up, r->arrow_down}) {
        obj_set_style_img_opa(a, on ? LV_OPA_COVER : ARROW_OPA, LV_PART_MAIN);
        obj_set_style_img_recolor(a, ARROW_LIT, LV_PART_MAIN);
        obj_set_style_img_recolor_opa(a, on ? LV_OPA_COVER : LV_OPA_TRANSP, LV_PART_MAIN);
    }
}

void drag_event(Event *e) {
    input_rec *r = g_page;
    if (!r) return;
    const event_code_t code = event_get_code(e);
    Point pt{};
    if (code == LV_EVENT_PRESSED || code == LV_EVENT_PRESSING) indev_get_point(indev_get_act(), &pt);
    if (code == LV_EVENT_PRESSED) {
        r->dragging = true;
        r->last_y = pt.y;
        light_arrows(r, true);
    } else if (code == LV_EVENT_PRESSING) {
        if (!r->dragging) return;
        const int px = r->px_per_step > 0 ? r->px_per_step : 1;
        const int n = (pt.y - r->last_y) / px;
        if (n == 0) return;
        r->last_y = static_cast<coord_t>(r->last_y + n * px);
        const int16_t delta = n > 0 ? -1 : 1; // upward increases
        for (int i = 0; i < (n > 0 ? n : -n); ++i)
            step_current_page(delta);
    } else if (code == LV_EVENT_RELEASED || code == LV_EVENT_PRESS_LOST) {
        r->dragging = false;
        light_arrows(r, false);
    }
}

// ---- other controls ----

void back_clicked(Event *) {
    ui_switch_page(PAGE_HOME_LAYER, -1);
    lamps_refresh_all();
}

void reset_clicked(Event *) {
    input_rec *r = g_page;
    if (!r) return;
    for (uint8_t slot = S_EQ_FIRST; slot <= S_EQ_LAST; ++slot) {
        const ParamId id = word_of(r->strip, slot);
        if (id != PARAM_INVALID) param_set_notify(id, param_default(id));
    }
}

void bypass_clicked(Event *e) {
    input_rec *r = g_page;
    if (!r) return;
    const bool bypassed = obj_has_state(event_get_current_target(e), LV_STATE_CHECKED);
    const ParamId id = word_of(r->strip, S_EQ_ON);
    if (id != PARAM_INVALID) param_set(id, bypassed ? 0 : 1);
}

void open_dynamics(input_rec *r) {
    if (!r->sub) return;
    obj_clear_flag(r->sub, LV_OBJ_FLAG_HIDDEN);
    obj_move_foreground(r->sub);
    page_manager_switch(r->sub, PAGE_CHARTS, r->strip);
    clear_selection(r);
}

void gate_clicked(Event *) {
    if (g_page) open_dynamics(g_page);
}

void send_long_pressed(Event *e) {
    input_rec *r = g_page;
    if (!r) return;
    const int k = send_index(r, event_get_current_target(e));
    if (k < 0 || k >= TOGGLING_SENDS) return;
    const ParamId id = control_word(r, r->sends[k]);
    if (id == PARAM_INVALID) return;
    param_set_notify(id, static_cast<uint16_t>(param_get(id) ^ LEVEL_FLAG_ON));
}

void band_dragged(Obj *graph, eq_band *band, void *user_data) {
    input_rec *r = static_cast<input_rec *>(user_data);
    if (!r || !band) return;
    int card = -1;
    if (band == eq_graph_get_low_cut(graph)) {
        const ParamId id = word_of(r->strip, S_HPF_FREQ);
        param_set_notify(id, static_cast<uint16_t>(value_to_word(VT_HPF_FREQ, eq_band_get_freq(band))));
        card = 0;
    } else if (band == eq_graph_get_high_cut(graph)) {
        const ParamId id = word_of(r->strip, S_LPF_FREQ);
        param_set_notify(id, static_cast<uint16_t>(value_to_word(VT_LPF_FREQ, eq_band_get_freq(band))));
        card = 1;
    } else {
        for (int k = 0; k < eq_graph_band_count(graph); ++k) {
            if (eq_graph_get_band(graph, k) != band) continue;
            const uint8_t base = static_cast<uint8_t>(S_BAND0 + 4 * k);
            param_set_notify(word_of(r->strip, base),
                             static_cast<uint16_t>(value_to_word(VT_EQ_FREQ, eq_band_get_freq(band))));
            param_set_notify(word_of(r->strip, static_cast<uint8_t>(base + 1)),
                             static_cast<uint16_t>(value_to_word(VT_EQ_GAIN, eq_band_get_gain(band))));
            card = k < INPUT_PAGE_CARDS - 2 ? k + 2 : -1;
            break;
        }
    }
    if (card < 0) return;
    Obj *c = r->cards[card];
    if (obj_has_state(c, LV_STATE_CHECKED)) return;
    ui_radio_group_select(r->controls, c);
    filter_card_set_selected(c, 0);
    select_control(r, c);
}

// ---- names ----

void show_name(input_rec *r, const char *text) {
    channel_strip_set_name(r->strip_obj, text);
    Obj *name = channel_strip_get_name_button(r->strip_obj);
    const bool two_lines = ui_text_has_newline(text);
    obj_set_style_text_font(name, two_lines ? ui_font_16 : ui_font_22, LV_PART_MAIN);
    const coord_t pad = two_lines ? 2 : 8;
    obj_set_style_pad_top(name, pad, LV_PART_MAIN);
    obj_set_style_pad_bottom(name, pad, LV_PART_MAIN);
    obj_set_style_pad_left(name, pad, LV_PART_MAIN);
    obj_set_style_pad_right(name, pad, LV_PART_MAIN);
}

void show_user_name(input_rec *r) {
    const char *user = strip_names[name_slot(STRIP_GROUP_INPUT, r->strip)];
    if (user[0])
        show_name(r, user);
    else
        show_name(r, channel_name(STRIP_GROUP_INPUT, r->strip).c_str());
}

void name_typed(Obj *, uint16_t id, uint8_t, void *, const char *text) {
    input_rec *r = g_page;
    if (!r || id < NAME_ENTRY_ID || id > NAME_ENTRY_ID + STRIP_LAST) return;
    const int strip = id - NAME_ENTRY_ID;
    const std::string name =
        text && text[0] ? std::string(text) : channel_name(STRIP_GROUP_INPUT, strip).c_str();
    if (strip == r->strip) show_name(r, name.c_str());
    strip_name_set(name_slot(STRIP_GROUP_INPUT, strip), name.c_str());
}

void open_name_entry(input_rec *r) {
    Obj *name = channel_strip_get_name_button(r->strip_obj);
    const char *user = strip_names[name_slot(STRIP_GROUP_INPUT, r->strip)];
    const std::string current =
        user[0] ? std::string(user) : channel_name(STRIP_GROUP_INPUT, r->strip).c_str();
    text_entry_open(name_typed, nullptr, name, static_cast<uint16_t>(NAME_ENTRY_ID + r->strip),
                    static_cast<int16_t>(TEXT_ENTRY_ALLOW_EMPTY | TEXT_ENTRY_TAP_OUTSIDE_ACCEPTS), r,
                    current.c_str());
}

// ---- the channel strip ----

void strip_event(Obj *strip, int code, void *cb_data) {
    input_rec *r = static_cast<input_rec *>(cb_data);
    if (!r || r != g_page) return;
    switch (code) {
    case STRIP_EV_MUTE:
        param_set_notify(word_of(r->strip, S_MUTE), channel_strip_get_mute(strip) ? 0 : 1);
        break;
    case STRIP_EV_SOLO: {
        const ParamId id = word_of(r->strip, S_SOLO);
        param_set_notify(id, channel_strip_get_solo(strip) ? SOLO_ON_WORD : solo_off_word(param_get(id)));
        break;
    }
    case STRIP_EV_PHANTOM:
        param_set_notify(word_of(r->strip, S_PHANTOM), channel_strip_get_phantom(strip) ? 1 : 0);
        break;
    case STRIP_EV_PAN: {
        const int32_t w = value_to_word(VT_PAN, value_from_scaled(VT_PAN, channel_strip_get_pan(strip)));
        param_set_notify(word_of(r->strip, S_PAN), static_cast<uint16_t>(w));
        break;
    }
    case STRIP_EV_LEVEL: {
        const ParamId id = word_of(r->strip, S_FADER);
        const double db = fader_get_value(channel_strip_get_fader(strip)) / 10.0;
        const uint16_t level = static_cast<uint16_t>(value_to_word(VT_FADER, db)) & LEVEL_CODE_MASK;
        param_set(id, static_cast<uint16_t>((param_get(id) & LEVEL_FLAG_MASK) | level));
        ui_notify_meter(id);
        break;
    }
    case STRIP_EV_NAME:
        open_name_entry(r);
        break;
    default:
        break;
    }
}

// ---- meters ----

void meter_request_tick(Timer *) {
    input_rec *r = g_page;
    if (!r || !strip_meter_active()) return;
    const meter_ref m = meter_word(STRIP_GROUP_INPUT, r->strip);
    if (m.word >= 0) param_request_read(static_cast<ParamId>(m.word));
    if (r->strip == 12) {
        const meter_ref pair = meter_word(STRIP_GROUP_INPUT, 14);
        if (pair.word >= 0 && pair.word != m.word) param_request_read(static_cast<ParamId>(pair.word));
    }
}

void meter_display_tick(Timer *) {
    input_rec *r = g_page;
    if (!r || !strip_meter_active()) return;
    int8_t bytes[2];
    if (!strip_meter_bytes(STRIP_GROUP_INPUT, r->strip, bytes)) return;
    Obj *s = r->strip_obj;
    channel_strip_set_meter_level(s, 0, strip_meter_next(channel_strip_get_meter_level(s, 0), bytes[0]));
    if (stereo_left(r))
        channel_strip_set_meter_level(s, 1, strip_meter_next(channel_strip_get_meter_level(s, 1), bytes[1]));
}

// ---- building ----

Obj *plain_box(Obj *parent, int16_t w, int16_t h, int16_t pad) {
    Obj *o = obj_create(parent);
    ui_style_box(o, w, h, pad, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(o, LV_OBJ_FLAG_SCROLLABLE);
    return o;
}

Obj *centred_label(Obj *parent, const Font *font) {
    Obj *l = label_create(parent);
    obj_set_style_text_color(l, 0xFFFF, LV_PART_MAIN);
    if (font) obj_set_style_text_font(l, font, LV_PART_MAIN);
    obj_center(l);
    return l;
}

Obj *framed_button(Obj *parent, Obj **label, const char *text, const Font *font) {
    Obj *b = btn_create(parent);
    ui_style_box(b, LV_PCT(100), 48, 0, LV_OPA_COVER, BUTTON_BG, -1, 2);
    obj_set_style_border_color(b, BUTTON_BORDER, LV_PART_MAIN);
    obj_set_style_bg_color(b, BUTTON_ON, LV_PART_MAIN | LV_STATE_PRESSED);
    obj_set_style_shadow_width(b, 0, LV_PART_MAIN);
    Obj *l = centred_label(b, font);
    label_set_text(l, text);
    if (label) *label = l;
    return b;
}

Obj *make_tile(Obj *parent, const char *title, const char *value) {
    Obj *t = value_tile_create(parent);
    obj_set_height(t, LV_PCT(100));
    obj_set_flex_grow(t, 1);
    obj_set_style_text_font(t, ui_font_20, LV_PART_MAIN);
    obj_set_style_text_font(t, ui_font_24, LV_PART_ITEMS);
    value_tile_set_title(t, title);
    value_tile_set_value(t, value);
    return t;
}

void build_top(input_rec *r, Obj *left) {
    Obj *top = plain_box(left, LV_PCT(100), LV_PCT(40), 4);
    ui_style_flex(top, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, 8);

    Obj *buttons = plain_box(top, 130, LV_PCT(100), 16);
    ui_style_flex(buttons, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_START,
                  LV_FLEX_ALIGN_CENTER, 24);
    obj_clear_flag(buttons, LV_OBJ_FLAG_CLICKABLE);

    r->back = img_create(buttons);
    img_set_src(r->back, BACK_IMAGE);
    obj_add_flag(r->back, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_set_style_pad_top(r->back, 12, LV_PART_MAIN);
    obj_set_style_pad_bottom(r->back, 12, LV_PART_MAIN);
    obj_set_style_pad_right(r->back, 48, LV_PART_MAIN);
    obj_set_style_img_recolor(r->back, BACK_PRESSED, LV_PART_MAIN | LV_STATE_PRESSED);
    obj_set_style_img_recolor_opa(r->back, LV_OPA_COVER, LV_PART_MAIN | LV_STATE_PRESSED);
    obj_align(r->back, LV_ALIGN_TOP_LEFT, -16, -16);
    obj_add_event_cb(r->back, back_clicked, LV_EVENT_CLICKED, nullptr);

    r->reset_btn = framed_button(buttons, &r->reset_label, "复位", nullptr);
    obj_add_event_cb(r->reset_btn, reset_clicked, LV_EVENT_CLICKED, nullptr);
    r->bypass_btn = framed_button(buttons, &r->bypass_label, "直通", nullptr);
    obj_add_flag(r->bypass_btn, LV_OBJ_FLAG_CHECKABLE);
    obj_set_style_bg_color(r->bypass_btn, BUTTON_ON, LV_PART_MAIN | LV_STATE_CHECKED);
    obj_add_event_cb(r->bypass_btn, bypass_clicked, LV_EVENT_CLICKED, nullptr);

    Obj *holder = plain_box(top, -1, LV_PCT(100), 0);
    ui_style_flex(holder, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, 0);
    r->graph = eq_graph_create(holder, EQ_DEFAULT_X_TICKS, EQ_DEFAULT_X_TICK_COUNT, EQ_DEFAULT_Y_TICKS,
                               EQ_DEFAULT_Y_TICK_COUNT);
    obj_set_size(r->graph, LV_PCT(100), LV_PCT(100));
    obj_set_flex_grow(r->graph, 1);
    obj_set_style_bg_color(r->graph, PAGE_BG, LV_PART_MAIN);
    eq_graph_set_curve_color(r->graph, palette_main(LV_PALETTE_RED));
    obj_set_style_text_font(r->graph, font_montserrat(14), LV_PART_MAIN);
    for (int k = 0; k < 4; ++k)
        eq_graph_add_band(r->graph, 1000, 0, 1);
    eq_graph_add_low_cut(r->graph, 23, 8);
    eq_graph_add_high_cut(r->graph, 16000, 9);
    eq_graph_set_change_cb(r->graph, band_dragged, r);
}

void build_tiles(input_rec *r, Obj *editing) {
    Obj *area = obj_create(editing);
    ui_style_box(area, LV_PCT(100), -1, 0, LV_OPA_TRANSP, TILE_AREA_BG, 0, 0);
    obj_clear_flag(area, LV_OBJ_FLAG_SCROLLABLE);
    ui_style_flex(area, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  4);

    Obj *left = plain_box(area, LV_PCT(36), LV_PCT(100), 0);
    ui_style_flex(left, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  4);
    Obj *gate_row = plain_box(left, LV_PCT(100), -1, 0);
    ui_style_flex(gate_row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 4);
    r->gate_btn = btn_create(gate_row);
    ui_style_box(r->gate_btn, LV_PCT(50), LV_PCT(100), 0, LV_OPA_COVER, BUTTON_BG, 6, -1);
    obj_set_style_border_color(r->gate_btn, BUTTON_BORDER, LV_PART_MAIN);
    obj_set_style_bg_color(r->gate_btn, palette_main(LV_PALETTE_BLUE), LV_PART_MAIN | LV_STATE_PRESSED);
    obj_set_style_shadow_width(r->gate_btn, 0, LV_PART_MAIN);
    r->gate_label = centred_label(r->gate_btn, nullptr);
    label_set_text(r->gate_label, "噪声门／限幅");
    obj_add_event_cb(r->gate_btn, gate_clicked, LV_EVENT_CLICKED, nullptr);

    Obj *tile_row = plain_box(left, LV_PCT(100), -1, 0);
    ui_style_flex(tile_row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 4);
    r->gain = make_tile(tile_row, "前置增益", "0dB");
    r->pan = make_tile(tile_row, "平衡", "L = R");
    r->phase = make_tile(tile_row, "相位", "0");

    Obj *divider = obj_create(area);
    ui_style_box(divider, 1, LV_PCT(100), 0, LV_OPA_COVER, DIVIDER, 0, 0);

    Obj *right = plain_box(area, -1, LV_PCT(100), 0);
    ui_style_flex(right, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  4);
    for (int row = 0; row < 2; ++row) {
        Obj *line = plain_box(right, LV_PCT(100), -1, 0);
        ui_style_flex(line, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                      LV_FLEX_ALIGN_CENTER, 4);
        for (int k = row * 5; k < row * 5 + 5; ++k) {
            r->sends[k] = make_tile(line, "", "0.0dB");
            obj_set_style_min_width(r->sends[k], 100, LV_PART_MAIN);
            obj_add_event_cb(r->sends[k], send_long_pressed, LV_EVENT_LONG_PRESSED, nullptr);
        }
    }
}

void build_steps(input_rec *r, Obj *bottom) {
    Obj *col = plain_box(bottom, 100, LV_PCT(100), 0);
    ui_style_flex(col, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_START,
                  LV_FLEX_ALIGN_START, 2);
    r->plus = framed_button(col, nullptr, "+", font_montserrat(36));
    r->drag = obj_create(col);
    ui_style_box(r->drag, LV_PCT(100), -1, 0, LV_OPA_COVER, BUTTON_BG, 0, 0);
    obj_clear_flag(r->drag, LV_OBJ_FLAG_SCROLLABLE);
    ui_style_flex(r->drag, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_SPACE_AROUND, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 2);
    r->arrow_up = img_create(r->drag);
    img_set_src(r->arrow_up, ARROW_UP);
    r->arrow_down = img_create(r->drag);
    img_set_src(r->arrow_down, ARROW_DOWN);
    for (Obj *a : {r->arrow_up, r->arrow_down})
        obj_clear_flag(a, LV_OBJ_FLAG_CLICKABLE);
    light_arrows(r, false);
    r->minus = framed_button(col, nullptr, "-", font_montserrat(36));

    void *up = reinterpret_cast<void *>(static_cast<intptr_t>(1));
    void *down = reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    obj_add_event_cb(r->plus, step_button_event, LV_EVENT_SHORT_CLICKED, up);
    obj_add_event_cb(r->plus, step_button_event, LV_EVENT_LONG_PRESSED_REPEAT, up);
    obj_add_event_cb(r->minus, step_button_event, LV_EVENT_SHORT_CLICKED, down);
    obj_add_event_cb(r->minus, step_button_event, LV_EVENT_LONG_PRESSED_REPEAT, down);
    for (event_code_t code : {LV_EVENT_PRESSED, LV_EVENT_PRESSING, LV_EVENT_RELEASED, LV_EVENT_PRESS_LOST})
        obj_add_event_cb(r->drag, drag_event, code, nullptr);
}

void build_strip(input_rec *r, Obj *container) {
    Obj *holder = plain_box(container, LV_PCT(12), LV_PCT(100), 0);
    obj_set_style_max_width(holder, 140, LV_PART_MAIN);
    Obj *s = channel_strip_create(holder);
    r->strip_obj = s;
    obj_set_size(s, LV_PCT(100), LV_PCT(100));
    obj_set_style_pad_all(s, 8, LV_PART_MAIN);
    obj_set_style_bg_color(s, BUTTON_BG, LV_PART_MAIN);
    obj_set_style_text_color(s, 0xFFFF, LV_PART_MAIN);
    obj_set_style_bg_color(channel_strip_get_name_button(s), STRIP_NAME_MONO, LV_PART_MAIN);
    Obj *fader = channel_strip_get_fader(s);
    fader_set_knob_image(fader, STRIP_KNOB_GREY);
    fader_set_fill_color(fader, STRIP_FILL);
    obj_add_flag(channel_strip_get_enter_button(s), LV_OBJ_FLAG_HIDDEN);
    strip_pan_selectable(s);
    channel_strip_set_meter_range(s, -1, 0, STRIP_METER_RANGE);
    channel_strip_set_meter_level(s, -1, 0);
    channel_strip_set_callback(s, strip_event, r);
}

void bind_controls(input_rec *r) {
    ui_bind_slot(r->cards[0], S_HPF_FREQ);
    ui_bind_slot(r->cards[1], S_LPF_FREQ);
    for (int k = 0; k < 4; ++k)
        ui_bind_slot(r->cards[k + 2], static_cast<uint32_t>(S_BAND0 + 4 * k));
    ui_bind_slot(r->gain, S_GAIN);
    ui_bind_slot(r->pan, S_PAN);
    ui_bind_slot(r->phase, S_PHASE);
    for (int k = 0; k < INPUT_PAGE_SENDS; ++k)
        ui_bind_slot(r->sends[k], SEND_SLOTS[k]);
    Obj *pan_slider = channel_strip_get_pan_slider(r->strip_obj);
    ui_bind_slot(pan_slider, S_PAN);

    int n = 0;
    for (Obj *c : r->cards)
        r->members[n++] = c;
    r->members[n++] = r->gain;
    r->members[n++] = r->pan;
    r->members[n++] = r->phase;
    for (Obj *s : r->sends)
        r->members[n++] = s;
    r->members[n++] = pan_slider;
    r->controls = ui_radio_group_create(r->members, INPUT_PAGE_CONTROLS);
    ui_radio_group_set_user_data(r->controls, r);
    ui_radio_group_set_cb(r->controls, control_selected);
}

void page_deleted(Event *e) {
    input_rec *r = static_cast<input_rec *>(event_get_user_data(e));
    strip_meter_stop(r->meters);
    ui_radio_group_delete(r->controls);
    for (Obj *m : r->members)
        if (m) ui_unbind(m);
    if (g_page == r) g_page = nullptr;
    delete r;
}

void input_create(Obj *container, int32_t) {
    input_rec *r = new input_rec;
    r->container = container;
    container->user_data = r;
    g_page = r;
    obj_add_event_cb(container, page_deleted, LV_EVENT_DELETE, r);

    ui_style_box(container, LV_PCT(100), LV_PCT(100), 0, LV_OPA_COVER, PAGE_BG, 0, 0);
    obj_set_style_pad_top(container, 1, LV_PART_MAIN);
    obj_set_style_pad_bottom(container, 1, LV_PART_MAIN);
    obj_set_style_pad_right(container, 3, LV_PART_MAIN);
    ui_style_flex(container, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  8);
    obj_clear_flag(container, LV_OBJ_FLAG_SCROLLABLE);

    Obj *left = plain_box(container, -1, LV_PCT(100), 4);
    obj_set_style_pad_right(left, 0, LV_PART_MAIN);
    ui_style_flex(left, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  8);
    build_top(r, left);

    Obj *bottom = plain_box(left, LV_PCT(100), -1, 0);
    ui_style_flex(bottom, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, 8);
    Obj *editing = plain_box(bottom, -1, LV_PCT(100), 0);
    ui_style_flex(editing, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  8);
    Obj *cards = plain_box(editing, LV_PCT(100), LV_PCT(50), 0);
    ui_style_flex(cards, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  4);
    for (int k = 0; k < INPUT_PAGE_CARDS; ++k) {
        Obj *c = filter_card_create(cards);
        obj_set_style_min_width(c, 120, LV_PART_MAIN);
        obj_set_height(c, LV_PCT(100));
        obj_set_flex_grow(c, 1);
        obj_set_style_text_font(c, ui_font_20, LV_PART_MAIN);
        obj_set_style_text_font(c, ui_font_24, LV_PART_ITEMS);
        filter_card_set_title(c, CARD_TITLES[k]);
        r->cards[k] = c;
    }
    build_tiles(r, editing);
    build_steps(r, bottom);
    build_strip(r, container);

    static const int32_t SUB_IDS[] = {PAGE_CHARTS};
    r->sub = page_manager_create(container, SUB_IDS, 1);
    obj_add_flag(r->sub, LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_set_size(r->sub, LV_PCT(100), LV_PCT(100));
    obj_align(r->sub, LV_ALIGN_TOP_LEFT, 0, 0);
    // The sub-manager is a child of the container: it goes only with the page, after the page's
    // record has been freed, so it must not point back into that record.

    bind_controls(r);
}

void input_hide(Obj *container) {
    input_rec *r = static_cast<input_rec *>(container->user_data);
    if (!r) return;
    strip_meter_stop(r->meters);
    r->dragging = false;
    Obj *c = nullptr;
    const page_ops *ops = sub_page(r, &c);
    if (ops && ops->hide) ops->hide(c);
}

void input_show(Obj *container) {
    input_rec *r = static_cast<input_rec *>(container->user_data);
    if (!r) return;
    clear_selection(r);
    r->px_per_step = 0;
    Obj *c = nullptr;
    const page_ops *ops = sub_page(r, &c);
    if (ops && ops->show) ops->show(c);
}

void apply_texts(input_rec *r) {
    label_set_text(r->reset_label, lang_lookup("复位"));
    label_set_text(r->bypass_label, lang_lookup("直通"));
    filter_card_set_title(r->cards[0], lang_lookup("高通"));
    filter_card_set_title(r->cards[1], lang_lookup("低通"));
    label_set_text(r->gate_label, lang_lookup("噪声门／限幅"));
    value_tile_set_title(r->gain, lang_lookup("前置增益"));
    value_tile_set_title(r->pan, lang_lookup("平衡"));
    value_tile_set_title(r->phase, lang_lookup("相位"));
    ui_chip_set_text(channel_strip_get_enter_button(r->strip_obj), lang_lookup("进入"));
    ui_chip_set_text(channel_strip_get_mute_button(r->strip_obj), lang_lookup("静音"));
    ui_chip_set_text(channel_strip_get_solo_button(r->strip_obj), lang_lookup("监听"));

    for (int o = 0; o < 6; ++o) {
        if (is_stereo_left(STRIP_GROUP_OUTPUT, o)) {
            // The translated pattern carries one %d; it is filled in by hand, never used as a format.
            const std::string pattern = lang_lookup("辅助输出%d");
            const size_t at = pattern.find("%d");
            const std::string t = at == std::string::npos ? pattern
                                                          : pattern.substr(0, at) + std::to_string(o + 1) +
                                                                pattern.substr(at + 2);
            value_tile_set_title(r->sends[o], t.c_str());
        } else {
            value_tile_set_title(r->sends[o], channel_name(STRIP_GROUP_OUTPUT, o).c_str());
        }
    }
    value_tile_set_title(r->sends[6], channel_name(STRIP_GROUP_EFFECT, 0).c_str());
    value_tile_set_title(r->sends[7], channel_name(STRIP_GROUP_EFFECT, 1).c_str());
    value_tile_set_title(r->sends[8], lang_lookup("主输出(左)"));
    value_tile_set_title(r->sends[9], lang_lookup("主输出(右)"));
}

void load_words(input_rec *r, bool stereo) {
    const ParamId first = word_of(r->strip, 0);
    param_request_read_count(first, INPUT_SIZE);
    for (uint8_t slot = 0; slot < INPUT_SIZE; ++slot) {
        if (slot == S_MAIN_R && stereo) {
            const ParamId pair = word_of(r->strip + 1, S_MAIN_R);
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
    if (argument >= 0 && argument <= STRIP_LAST) r->strip = argument;
    r->entered = true;
    const bool stereo = stereo_left(r);

    const value_str top = channel_name(STRIP_GROUP_INPUT, r->strip);
    channel_strip_set_top_text(r->strip_obj, top.c_str());
    obj_set_style_text_font(channel_strip_get_top_text(r->strip_obj),
                            ui_text_has_newline(top.c_str()) ? ui_font_16 : ui_font_20, LV_PART_MAIN);
    show_user_name(r);
    apply_texts(r);

    // The look follows the strip before its words arrive, so that they land on the right meters.
    Obj *s = r->strip_obj;
    obj_set_style_bg_color(channel_strip_get_name_button(s),
                           stereo ? palette_main(LV_PALETTE_GREEN) : STRIP_NAME_MONO, LV_PART_MAIN);
    fader_set_knob_image(channel_strip_get_fader(s), stereo ? KNOB_GREEN : STRIP_KNOB_GREY);
    if (stereo)
        channel_strip_hide_phantom(s);
    else
        channel_strip_show_phantom(s);
    channel_strip_set_meter_mode(s, stereo ? 1 : 0);
    channel_strip_set_meter_range(s, -1, 0, STRIP_METER_RANGE);
    channel_strip_set_meter_level(s, -1, 0);
    set_hidden(r->gain, stereo);

    load_words(r, stereo);
    lamps_refresh_all();
    edit_icon_hide();
    strip_meter_start(r->meters, meter_request_tick, meter_display_tick, r);

    if (r->sub) {
        obj_add_flag(r->sub, LV_OBJ_FLAG_HIDDEN);
        page_manager_switch(r->sub, PAGE_CHARTS, r->strip);
    }
    clear_selection(r);
    return 0;
}

void input_on_step(Obj *container, int control, int16_t delta) {
    input_rec *r = container ? static_cast<input_rec *>(container->user_data) : nullptr;
    if (!r) return;
    if (control == 0 && ui_radio_group_get_selected(r->controls) && r->selected < PARAM_COUNT)
        param_step(r->selected, delta, r->step_mode);
    if (!sub_visible(r)) return;
    Obj *c = nullptr;
    const page_ops *ops = sub_page(r, &c);
    if (ops && ops->on_step) ops->on_step(c, control, delta);
}

void show_send(Obj *tile, ParamId id, uint16_t word) {
    value_tile_set_value(tile, param_value_text(id).c_str());
    value_tile_set_marker(tile, level_word_on(word));
}

void show_card_shape(Obj *card, eq_band *band, uint16_t word) {
    const filter_shape_texts t = filter_shape_text(word);
    filter_card_set_row(card, 1, t.family);
    filter_card_set_row(card, 2, t.slope);
    if (band) eq_band_set_shape(band, word);
}

void show_word(input_rec *r, ParamId id, uint16_t word) {
    const int slot = param_slot(id);
    Obj *s = r->strip_obj;
    switch (slot) {
    case S_PHANTOM:
        channel_strip_set_phantom(s, word != 0);
        return;
    case S_GAIN:
        value_tile_set_value(r->gain, param_value_text(id).c_str());
        return;
    case S_PHASE:
        value_tile_set_value(r->phase, param_value_text(id).c_str());
        return;
    case S_MUTE:
        channel_strip_set_mute(s, word == 0);
        return;
    case S_PAN:
        value_tile_set_value(r->pan, param_value_text(id).c_str());
        channel_strip_set_pan(s, value_round(param_value(id)));
        return;
    case S_FADER:
        channel_strip_set_level(s, param_scaled(id));
        return;
    case S_MAIN_R:
        if (!stereo_left(r)) show_send(r->sends[MAIN_RIGHT_TILE], id, word);
        return;
    case S_SOLO:
        channel_strip_set_solo(s, level_word_solo_lit(word));
        return;
    case S_EQ_ON:
        if (word == 0)
            obj_add_state(r->bypass_btn, LV_STATE_CHECKED);
        else
            obj_clear_state(r->bypass_btn, LV_STATE_CHECKED);
        return;
    case S_HPF_SHAPE:
        show_card_shape(r->cards[0], eq_graph_get_low_cut(r->graph), word);
        return;
    case S_LPF_SHAPE:
        show_card_shape(r->cards[1], eq_graph_get_high_cut(r->graph), word);
        return;
    case S_HPF_FREQ:
    case S_LPF_FREQ: {
        filter_card_set_row(r->cards[slot == S_HPF_FREQ ? 0 : 1], 0, param_value_text(id).c_str());
        eq_band *b = slot == S_HPF_FREQ ? eq_graph_get_low_cut(r->graph) : eq_graph_get_high_cut(r->graph);
        if (b) eq_band_set_freq(b, param_value(id));
        return;
    }
    default:
        break;
    }
    for (int k = 0; k < TOGGLING_SENDS + 1; ++k)
        if (SEND_SLOTS[k] == slot) {
            show_send(r->sends[k], id, word);
            return;
        }
    if (slot >= S_BAND0 && slot <= S_BAND0 + 14) {
        const int type = param_value_type(id);
        const int k = (slot - 38) / 4;
        int row = -1;
        if (type == VT_EQ_FREQ) row = 0;
        if (type == VT_EQ_GAIN) row = 1;
        if (type == VT_EQ_Q) row = 2;
        if (row < 0 || k < 0 || k > 3) return;
        filter_card_set_row(r->cards[k + 2], row, param_value_text(id).c_str());
        eq_band *b = eq_graph_get_band(r->graph, k);
        if (!b) return;
        const double v = param_value(id);
        if (row == 0) eq_band_set_freq(b, v);
        if (row == 1) eq_band_set_gain(b, v);
        if (row == 2) eq_band_set_q(b, v);
    }
}

void input_on_param(Obj *container, ParamId id, uint16_t word, uint8_t origin) {
    input_rec *r = container ? static_cast<input_rec *>(container->user_data) : nullptr;
    if (!r || id >= PARAM_COUNT) return;
    const bool strip_word = param_strip_group(id) == STRIP_GROUP_INPUT;
    if (strip_word && stereo_left(r) && id == word_of(r->strip + 1, S_MAIN_R))
        show_send(r->sends[MAIN_RIGHT_TILE], id, word);
    else if (strip_word && param_strip_index(id) == r->strip)
        show_word(r, id, word);
    Obj *c = nullptr;
    const page_ops *ops = sub_page(r, &c);
    if (ops && ops->on_param) ops->on_param(c, id, word, origin);
}

void input_on_strip_name(Obj *container, int slot, const char *text) {
    input_rec *r = container ? static_cast<input_rec *>(container->user_data) : nullptr;
    if (!r || slot != name_slot(STRIP_GROUP_INPUT, r->strip)) return;
    if (text && text[0])
        show_name(r, text);
    else
        show_name(r, channel_name(STRIP_GROUP_INPUT, r->strip).c_str());
}

} // namespace

const page_ops page_input_ops = {
    PAGE_INPUT, "input",       input_create,   input_hide,          input_show, input_enter,
    nullptr,    input_on_step, input_on_param, input_on_strip_name, nullptr,
};

int input_page_current_strip() {
    return g_page ? g_page->strip : 0;
}

bool input_page_entered() {
    return g_page && g_page->entered;
}

#define INPUT_GETTER(name, expr)                                                                             \
    Obj *name() {                                                                                            \
        return g_page ? (expr) : nullptr;                                                                    \
    }
INPUT_GETTER(input_page_container, g_page->container)
INPUT_GETTER(input_page_graph, g_page->graph)
INPUT_GETTER(input_page_strip, g_page->strip_obj)
INPUT_GETTER(input_page_gain_tile, g_page->gain)
INPUT_GETTER(input_page_pan_tile, g_page->pan)
INPUT_GETTER(input_page_phase_tile, g_page->phase)
INPUT_GETTER(input_page_reset_button, g_page->reset_btn)
INPUT_GETTER(input_page_bypass_button, g_page->bypass_btn)
INPUT_GETTER(input_page_gate_button, g_page->gate_btn)
INPUT_GETTER(input_page_back_image, g_page->back)
INPUT_GETTER(input_page_plus_button, g_page->plus)
INPUT_GETTER(input_page_minus_button, g_page->minus)
INPUT_GETTER(input_page_drag_area, g_page->drag)
INPUT_GETTER(input_page_sub_manager, g_page->sub)
#undef INPUT_GETTER

Obj *input_page_card(int index) {
    return g_page && index >= 0 && index < INPUT_PAGE_CARDS ? g_page->cards[index] : nullptr;
}

Obj *input_page_send_tile(int index) {
    return g_page && index >= 0 && index < INPUT_PAGE_SENDS ? g_page->sends[index] : nullptr;
}

Obj *input_page_arrow(int down) {
    if (!g_page) return nullptr;
    return down ? g_page->arrow_down : g_page->arrow_up;
}

ParamId input_page_selected_param() {
    return g_page ? g_page->selected : PARAM_INVALID;
}

int input_page_step_mode() {
    return g_page ? g_page->step_mode : 0;
}

int input_page_drag_px() {
    return g_page ? g_page->px_per_step : 0;
}

bool input_page_timers_running() {
    return g_page && strip_meter_running(g_page->meters);
}
