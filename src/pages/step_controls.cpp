#include "pages/step_controls.h"

#include "model/param.h"
#include "model/param_set.h"
#include "system/page_manager.h"
#include "values/param_parse.h"
#include "values/value_conv.h"
#include "values/value_text.h"
#include "values/value_type.h"
#include "widgets/filter_card.h"
#include "widgets/text_entry.h"
#include "widgets/value_tile.h"

#include <cstdint>
#include <utility>

using namespace lvq;

namespace {

constexpr color_t ARROW_LIT = 0x07E0;
constexpr opa_t ARROW_OPA = 76;
constexpr const char *ARROW_UP = "0:res/assets/arrow/img_arrow_up.png";
constexpr const char *ARROW_DOWN = "0:res/assets/arrow/img_arrow_down.png";
constexpr int16_t STEP_BUTTON_HEIGHT = 48;

// ---- the column ----

// The column steps whatever page is current; a dialog's column thus reaches it through its parent.
void step_current_page(int16_t delta) {
    Obj *c = nullptr;
    const page_ops *ops = ui_current_page(&c);
    if (ops && ops->on_step) ops->on_step(c, 0, delta);
}

void step_button_event(Event *e) {
    const int16_t delta = static_cast<int16_t>(reinterpret_cast<intptr_t>(event_get_user_data(e)));
    step_current_page(delta);
}

void light_arrows(step_controls *sc, bool on) {
    for (Obj *a : {sc->arrow_up, sc->arrow_down}) {
        obj_set_style_img_opa(a, on ? LV_OPA_COVER : ARROW_OPA, LV_PART_MAIN);
        obj_set_style_img_recolor(a, ARROW_LIT, LV_PART_MAIN);
        obj_set_style_img_recolor_opa(a, on ? LV_OPA_COVER : LV_OPA_TRANSP, LV_PART_MAIN);
    }
}

void drag_event(Event *e) {
    step_controls *sc = static_cast<step_controls *>(event_get_user_data(e));
    if (!sc) return;
    const event_code_t code = event_get_code(e);
    Point pt{};
    if (code == LV_EVENT_PRESSED || code == LV_EVENT_PRESSING) indev_get_point(indev_get_act(), &pt);
    if (code == LV_EVENT_PRESSED) {
        sc->dragging = true;
        sc->last_y = pt.y;
        light_arrows(sc, true);
    } else if (code == LV_EVENT_PRESSING) {
        if (!sc->dragging) return;
        const int px = sc->px_per_step > 0 ? sc->px_per_step : 1;
        const int n = (pt.y - sc->last_y) / px;
        if (n == 0) return;
        sc->last_y = static_cast<coord_t>(sc->last_y + n * px);
        const int16_t delta = n > 0 ? -1 : 1; // upward increases
        for (int i = 0; i < (n > 0 ? n : -n); ++i)
            step_current_page(delta);
    } else if (code == LV_EVENT_RELEASED || code == LV_EVENT_PRESS_LOST) {
        sc->dragging = false;
        light_arrows(sc, false);
    }
}

// ---- the group ----

const step_control *find_control(const step_controls *sc, const Obj *obj) {
    for (const step_control &c : sc->controls)
        if (c.obj == obj) return &c;
    return nullptr;
}

bool is_card(const step_control *c) {
    return c && (c->kind == STEP_CONTROL_CUT_CARD || c->kind == STEP_CONTROL_BAND_CARD);
}

// The slot a control edits before any of its rows was chosen.
uint8_t first_slot(const step_control &c) {
    if (c.kind == STEP_CONTROL_BAND_CARD)
        return static_cast<uint8_t>(eq_band_slot(c.slot, c.other, EQ_BAND_FREQ));
    return c.slot;
}

// A card edits the slot of its selected row; without a row it keeps the slot it had.
void rebind_card(step_controls *sc, const step_control &c, int row) {
    if (row < 0) return;
    if (c.kind == STEP_CONTROL_CUT_CARD) {
        ui_bind_slot(c.obj, row == 0 ? c.slot : c.other);
        if (row == 2) sc->step_mode = STEP_SECONDARY; // the slope row walks the slopes
        return;
    }
    ui_bind_slot(c.obj, static_cast<uint32_t>(eq_band_slot(c.slot, c.other, EQ_BAND_FREQ + row)));
}

bool offers_entry(const step_control &c, int row) {
    switch (c.kind) {
    case STEP_CONTROL_CUT_CARD:
        return row == 0; // the shape rows are stepped, never typed
    case STEP_CONTROL_BAND_CARD:
        return row >= 0;
    default:
        return c.typed;
    }
}

// Where the editor opens: a card's selected row, a tile's value area, otherwise (null) the object.
const Area *entry_area(const step_control *c, const Obj *target) {
    if (is_card(c)) return filter_card_get_row_area(target, filter_card_get_selected(target));
    if (c && c->kind == STEP_CONTROL_TILE) return value_tile_get_value_area(target);
    return nullptr;
}

bool is_level_type(int type) {
    return type == VT_LEVEL20 || type == VT_FADER || type == VT_SEND;
}

bool typed_negative(const char *text) {
    while (text && (*text == ' ' || *text == '\t'))
        ++text;
    return text && *text == '-';
}

// The parser takes a bare integer as the raw word of a type without a parser of its own (an FBC
// setting, a switch), whatever the type's limits; the mixer gets no word outside them. Level words
// keep the parser's result (their flags ride along), as do types without limits.
uint16_t typed_word(ParamId id, const char *text, int mode) {
    const uint16_t w = param_parse_text(text, id, mode);
    const int type = param_type(id);
    const value_type_info &r = value_type_get(type);
    if (is_level_type(type) || r.scale <= 0 || r.max <= r.min) return w;
    const int32_t s = value_to_scaled(type, value_from_word(type, w));
    if (s >= r.min && s <= r.max) return w;
    // A negative integer arrives as its low 16 bits, far above any limit.
    const bool below = s < r.min || (text_is_integer(text) && typed_negative(text));
    return static_cast<uint16_t>(value_to_word(type, value_from_scaled(type, below ? r.min : r.max)));
}

// The editor delivers only while its target lives, and the target lives no longer than the page
// that holds the step controls.
void value_typed(Obj *, uint16_t id, uint8_t, void *user_data, const char *text) {
    const step_controls *sc = static_cast<const step_controls *>(user_data);
    if (!sc || id >= PARAM_COUNT) return;
    // Stored and sent even when it equals the current word (a text the parser refuses gives that
    // back): typing a value again repairs a mixer that missed a write.
    param_set_notify(id, typed_word(id, text, sc->step_mode));
}

void edit_icon_tapped(Obj *target, uint16_t id, int16_t flags, void *user_data) {
    const step_controls *sc = static_cast<const step_controls *>(user_data);
    if (!sc || id >= PARAM_COUNT) return;
    text_entry_open(value_typed, entry_area(find_control(sc, target), target), target, id, flags, user_data,
                    param_value_text_bare(id).c_str());
}

void apply_selection(step_controls *sc, Obj *member) {
    sc->step_mode = STEP_PRIMARY;
    const step_control *c = find_control(sc, member);
    const int row = is_card(c) ? filter_card_get_selected(member) : -1;
    if (is_card(c)) rebind_card(sc, *c, row);
    sc->selected = step_controls_word(sc, member);
    sc->px_per_step = sc->selected != PARAM_INVALID ? param_drag_px(sc->selected) : STEP_DRAG_PX_DEFAULT;

    if (sc->selected == PARAM_INVALID || !c || !offers_entry(*c, row))
        edit_icon_hide();
    else
        edit_icon_show(edit_icon_tapped, entry_area(c, member), true, member, sc->selected, 0, sc);
    if (sc->after_select) sc->after_select(sc->page, member);
}

void control_selected(ui_radio_group *group, Obj *member) {
    step_controls *sc = static_cast<step_controls *>(ui_radio_group_get_user_data(group));
    if (sc) apply_selection(sc, member);
}

} // namespace

// ---- the column ----

Obj *step_framed_button(Obj *parent, Obj **label, const char *text, const Font *font) {
    Obj *b = btn_create(parent);
    ui_style_box(b, LV_PCT(100), STEP_BUTTON_HEIGHT, 0, LV_OPA_COVER, STEP_BUTTON_BG, -1, 2);
    obj_set_style_border_color(b, STEP_BUTTON_BORDER, LV_PART_MAIN);
    obj_set_style_bg_color(b, STEP_BUTTON_PRESSED, LV_PART_MAIN | LV_STATE_PRESSED);
    obj_set_style_shadow_width(b, 0, LV_PART_MAIN);
    Obj *l = label_create(b);
    obj_set_style_text_color(l, 0xFFFF, LV_PART_MAIN);
    if (font) obj_set_style_text_font(l, font, LV_PART_MAIN);
    obj_center(l);
    label_set_text(l, text);
    if (label) *label = l;
    return b;
}

void step_column_build(step_controls *sc, Obj *parent, int16_t width, int16_t height) {
    Obj *col = obj_create(parent);
    ui_style_box(col, width, height, 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(col, LV_OBJ_FLAG_SCROLLABLE);
    ui_style_flex(col, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_START,
                  LV_FLEX_ALIGN_START, 2);
    sc->plus = step_framed_button(col, nullptr, "+", font_montserrat(36));
    sc->drag = obj_create(col);
    ui_style_box(sc->drag, LV_PCT(100), -1, 0, LV_OPA_COVER, STEP_BUTTON_BG, 0, 0);
    obj_clear_flag(sc->drag, LV_OBJ_FLAG_SCROLLABLE);
    ui_style_flex(sc->drag, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_SPACE_AROUND, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 2);
    sc->arrow_up = img_create(sc->drag);
    img_set_src(sc->arrow_up, ARROW_UP);
    sc->arrow_down = img_create(sc->drag);
    img_set_src(sc->arrow_down, ARROW_DOWN);
    for (Obj *a : {sc->arrow_up, sc->arrow_down})
        obj_clear_flag(a, LV_OBJ_FLAG_CLICKABLE);
    light_arrows(sc, false);
    sc->minus = step_framed_button(col, nullptr, "-", font_montserrat(36));

    // Repeated while held: one step per long-press repeat.
    void *up = reinterpret_cast<void *>(static_cast<intptr_t>(1));
    void *down = reinterpret_cast<void *>(static_cast<intptr_t>(-1));
    obj_add_event_cb(sc->plus, step_button_event, LV_EVENT_SHORT_CLICKED, up);
    obj_add_event_cb(sc->plus, step_button_event, LV_EVENT_LONG_PRESSED_REPEAT, up);
    obj_add_event_cb(sc->minus, step_button_event, LV_EVENT_SHORT_CLICKED, down);
    obj_add_event_cb(sc->minus, step_button_event, LV_EVENT_LONG_PRESSED_REPEAT, down);
    for (event_code_t code : {LV_EVENT_PRESSED, LV_EVENT_PRESSING, LV_EVENT_RELEASED, LV_EVENT_PRESS_LOST})
        obj_add_event_cb(sc->drag, drag_event, code, sc);
}

// ---- the group ----

void step_controls_bind(step_controls *sc, std::vector<step_control> controls, step_word_fn word_of,
                        void *page) {
    sc->controls = std::move(controls);
    sc->word_of = word_of;
    sc->page = page;
    std::vector<Obj *> members;
    members.reserve(sc->controls.size());
    for (const step_control &c : sc->controls) {
        ui_bind_slot(c.obj, first_slot(c));
        members.push_back(c.obj);
    }
    sc->group = ui_radio_group_create(members.data(), static_cast<int32_t>(members.size()));
    ui_radio_group_set_user_data(sc->group, sc);
    ui_radio_group_set_cb(sc->group, control_selected);
}

void step_controls_release(step_controls *sc) {
    ui_radio_group_delete(sc->group);
    sc->group = nullptr;
    for (const step_control &c : sc->controls)
        if (c.obj) ui_unbind(c.obj);
}

void step_controls_clear(step_controls *sc) {
    ui_radio_group_select(sc->group, nullptr);
    sc->selected = PARAM_INVALID;
    sc->step_mode = STEP_PRIMARY;
}

void step_controls_shown(step_controls *sc) {
    step_controls_clear(sc);
    sc->px_per_step = 0;
}

void step_controls_hidden(step_controls *sc) {
    sc->dragging = false;
}

void step_controls_select(step_controls *sc, Obj *member) {
    ui_radio_group_select(sc->group, member);
    apply_selection(sc, member);
}

ParamId step_controls_word(const step_controls *sc, const Obj *control) {
    const uint32_t slot = ui_bound_slot(control);
    if (slot == 0 || !sc->word_of) return PARAM_INVALID;
    return sc->word_of(sc->page, control, static_cast<int>(slot));
}

void step_controls_step(step_controls *sc, int16_t delta) {
    if (ui_radio_group_get_selected(sc->group) && sc->selected < PARAM_COUNT)
        param_step(sc->selected, delta, sc->step_mode);
}
