/*
 * Builds the strip out of child objects and passes control both ways between them and the page.
 * User input reaches the handlers here, which find the owning strip by walking up the parents,
 * refresh the text that belongs to the control and hand an event code to the single callback.
 * Setters go the other way and write straight into the children, which hold the current values
 * themselves. The functions that receive a strip as a plain Obj check its type first, so null or
 * another widget is ignored or answered with null, 0 or false. Meter and badge positions are
 * derived from the fader and the phantom button, so they are computed again when sizes change.
 */
#include "widgets/channel_strip.h"

#include "base/lang.h"
#include "values/value_str.h"
#include "widgets/card_style.h"
#include "widgets/fader.h"
#include "widgets/level_meter.h"
#include "widgets/lvq/color.h"
#include "widgets/lvq/timer.h"
#include "widgets/lvq/widgets/bar.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <QPointer>

#include <cstdio>

using namespace lvq;

namespace {

constexpr color_t LEVEL_BG = 0x422A;
constexpr color_t LEVEL_BORDER = 0x1BD0;
constexpr color_t LEVEL_TEXT = 0xFFE0;
constexpr color_t ENTER_BG = 0x738E;
constexpr color_t BUTTON_BG = 0x4A49;
constexpr color_t BUTTON_ON = 0xF800;
constexpr color_t NAME_BG = 0x7458;

// One cast serves getters and setters, hence the const_cast. Null and objects of another class
// both give null, which the callers test.
ChannelStrip *as_strip(const Obj *obj) {
    return const_cast<ChannelStrip *>(dynamic_cast<const ChannelStrip *>(obj));
}

// The strip that owns a child object (a button, the slider, the fader).
ChannelStrip *owner_of(Obj *child) {
    // The walk starts at the object itself, so the strip is found from its direct children as well
    // as from the fader, which sits two containers deeper.
    for (Obj *o = child; o; o = o->parent_obj())
        if (ChannelStrip *s = as_strip(o)) return s;
    return nullptr;
}

// The callback runs page code that may delete the strip. A caller therefore reports as its last
// step or guards the pointer, as fader_changed does.
void report(ChannelStrip *s, int code) {
    if (s->callback) s->callback(s, code, s->callback_data);
}

void update_level_text(ChannelStrip *s) {
    char text[32];
    // Reads the fader back instead of taking a number, so the text shows what the fader really
    // holds.
    channel_strip_level_text(fader_get_value(s->fader), text, sizeof text);
    label_set_text(s->level_text, text);
}

void update_pan_text(ChannelStrip *s) {
    char text[32];
    channel_strip_pan_text(slider_get_value(s->pan_slider), text, sizeof text);
    label_set_text(s->pan_text, text);
}

void button_clicked(Event *e) {
    Obj *target = event_get_current_target(e);
    ChannelStrip *s = owner_of(target);
    if (!s) return;
    // 0 is not an event code, so an object that matches none of the buttons reports nothing.
    int code = 0;
    if (target == s->enter_btn)
        code = STRIP_EV_ENTER;
    else if (target == s->mute_btn)
        code = STRIP_EV_MUTE;
    else if (target == s->solo_btn)
        code = STRIP_EV_SOLO;
    else if (target == s->phantom_btn)
        code = STRIP_EV_PHANTOM;
    else if (target == s->name_btn)
        code = STRIP_EV_NAME;
    if (code) report(s, code);
}

void pan_changed(Event *e) {
    ChannelStrip *s = owner_of(event_get_current_target(e));
    if (!s) return;
    // The text comes first: the callback sees it finished, and the strip is not touched after the
    // report.
    update_pan_text(s);
    report(s, STRIP_EV_PAN);
}

void fader_changed(Event *e) {
    ChannelStrip *s = owner_of(event_get_current_target(e));
    if (!s) return;
    // QPointer becomes null if the callback deletes the strip. The text is written after the
    // report from the fader's value at that moment, so a level the page corrects inside the
    // callback is the one shown.
    QPointer<Obj> guard(s);
    report(s, STRIP_EV_LEVEL);
    if (guard) update_level_text(s);
}

Obj *new_meter(ChannelStrip *s) {
    // A new meter does not take over a range set on the others, so the page sets ranges after the
    // mode that adds it.
    Obj *m = level_meter_create(s->meter_col);
    obj_set_size(m, LV_PCT(100), LV_PCT(100));
    level_meter_set_range(m, 0, 100);
    return m;
}

void meter_layout(ChannelStrip *s) {
    // The meters line up with the fader's travel, not with the column, and start one pixel above
    // it. Travel from 20 to 220 gives y 19 and height 202.
    const coord_t t = fader_get_travel_top(s->fader);
    const coord_t b = fader_get_travel_bottom(s->fader);
    const coord_t w = obj_get_width(s->meter_col);
    for (Obj *m : s->meters)
        if (m) {
            obj_set_y(m, t - 1);
            obj_set_height(m, b - t + 2);
        }
    if (s->meters[0]) obj_set_x(s->meters[0], 0);
    if (s->meter_mode == 2) {
        // Two pairs: 2 px inside a pair and 4 px between the pairs, 8 px of gaps in all. A width
        // of 48 gives g = 10 and x at 0, 12, 26 and 38, so the last meter ends at 48.
        const coord_t g = (w - 8) / 4;
        const coord_t xs[CHANNEL_STRIP_METERS] = {0, g + 2, 2 * g + 6, 3 * g + 8};
        for (int i = 0; i < CHANNEL_STRIP_METERS; ++i)
            if (s->meters[i]) {
                obj_set_x(s->meters[i], xs[i]);
                obj_set_width(s->meters[i], g);
            }
        // The widths above were shared out from the full column width, so no padding may remain
        // from the single meter mode.
        obj_set_style_pad_left(s->meter_col, 0, LV_PART_MAIN);
        obj_set_style_pad_right(s->meter_col, 0, LV_PART_MAIN);
    } else if (s->meter_mode == 1) {
        // Two meters with one 4 px gap: a width of 40 gives g = 18 and puts the second meter at
        // 22.
        const coord_t g = (w - 4) / 2;
        if (s->meters[0]) obj_set_width(s->meters[0], g);
        if (s->meters[1]) {
            obj_set_x(s->meters[1], g + 4);
            obj_set_width(s->meters[1], g);
        }
        obj_set_style_pad_left(s->meter_col, 0, LV_PART_MAIN);
        obj_set_style_pad_right(s->meter_col, 0, LV_PART_MAIN);
    } else {
        // A percentage width follows the space inside the padding, so the 4 px set on each side
        // narrow the single meter.
        if (s->meters[0]) obj_set_width(s->meters[0], LV_PCT(100));
        obj_set_style_pad_left(s->meter_col, 4, LV_PART_MAIN);
        obj_set_style_pad_right(s->meter_col, 4, LV_PART_MAIN);
    }
}

void fader_resized(Event *e) {
    if (ChannelStrip *s = owner_of(event_get_current_target(e))) meter_layout(s);
}

void badge_place(ChannelStrip *s) {
    if (!s->badge) return;
    // Both corners are in absolute coordinates. Their difference less the strip's padding is the
    // position inside the strip: button at 213, strip at 200 and padding 8 give x = 5.
    const Area &bc = s->phantom_btn->coords();
    const Area &sc = s->coords();
    obj_set_pos(s->badge, bc.x1 - sc.x1 - s->get_style_pad_left(), bc.y1 - sc.y1 - s->get_style_pad_top());
}

// Runs after the layout pass that resized the strip, when the phantom button has its place.
void badge_place_async(void *data) {
    Obj *obj = static_cast<Obj *>(data);
    if (!obj_is_valid(obj)) return;
    if (ChannelStrip *s = as_strip(obj)) badge_place(s);
}

void strip_resized(Event *e) {
    ChannelStrip *s = as_strip(event_get_current_target(e));
    if (!s || !s->badge) return;
    // Cancelling first leaves one pending call however many size changes arrive before it runs.
    async_call_cancel(badge_place_async, s);
    async_call(badge_place_async, s);
}

void strip_deleted(Event *e) {
    // A queued call holds the strip's bare pointer, so it has to go before the strip does.
    async_call_cancel(badge_place_async, event_get_current_target(e));
}

// A toggle button is checkable, framed and red when on; the other kind only changes colour while
// pressed. Both share button_clicked, which tells buttons apart by pointer, so a new button needs
// a branch there.
Obj *make_button(ChannelStrip *s, const char *text, bool toggle) {
    Obj *chip = ui_chip_create(s);
    obj_set_style_border_width(chip, toggle ? 1 : 0, LV_PART_MAIN);
    if (toggle) obj_set_style_border_color(chip, 0x0000, LV_PART_MAIN);
    obj_set_style_bg_color(chip, toggle ? BUTTON_BG : ENTER_BG, LV_PART_MAIN);
    if (toggle) {
        // Pressed and checked use the same red, so a button being switched on does not pass
        // through a third colour.
        obj_set_style_bg_color(chip, BUTTON_ON, LV_PART_MAIN | LV_STATE_PRESSED);
        obj_set_style_bg_color(chip, BUTTON_ON, LV_PART_MAIN | LV_STATE_CHECKED);
        obj_add_flag(chip, LV_OBJ_FLAG_CHECKABLE);
    } else {
        obj_set_style_bg_color(chip, palette_main(LV_PALETTE_LIGHT_BLUE), LV_PART_MAIN | LV_STATE_PRESSED);
    }
    obj_set_width(chip, LV_PCT(90));
    ui_chip_set_text(chip, text);
    obj_set_style_text_color(ui_chip_get_label(chip), 0xFFFF, LV_PART_MAIN);
    obj_add_event_cb(chip, button_clicked, LV_EVENT_CLICKED, nullptr);
    return chip;
}

} // namespace

ChannelStrip::ChannelStrip(Obj *parent) : Obj(parent) {
    // Only a starting size; channel_strip_create sets its own width and height.
    set_default_size(130, 260);
}

Res ChannelStrip::class_event(Event &e) {
    // The end of the main draw is kept from the base class; other events go through unchanged.
    if (e.code == LV_EVENT_DRAW_MAIN_END) return Res::Ok;
    return Obj::class_event(e);
}

void channel_strip_level_text(int32_t v, char *out, size_t size) {
    if (!out || size == 0) return;
    // -1199 still prints as "-119.9dB", while -1200 becomes the infinity sign. Nothing is written
    // when there is no buffer or its size is 0.
    if (v < -1199) {
        std::snprintf(out, size, "-\u221E");
        return;
    }
    // Our own formatting: the toolkit may set a locale with a decimal comma.
    value_str s;
    value_str_builder(s).fixed(static_cast<double>(static_cast<float>(v) / 10.0f), 1).str("dB");
    // snprintf cuts a text that is too long for the buffer and still terminates it.
    std::snprintf(out, size, "%s", s.c_str());
}

void channel_strip_pan_text(int32_t p, char *out, size_t size) {
    if (!out || size == 0) return;
    // The side comes from the sign and the number is printed without it: -35 gives "L 35%". The
    // range is not limited here; the slider does not take part.
    if (p < 0)
        std::snprintf(out, size, "L %d%%", static_cast<int>(-p));
    else if (p > 0)
        std::snprintf(out, size, "R %d%%", static_cast<int>(p));
    else
        std::snprintf(out, size, "L = R");
}

Obj *channel_strip_create(Obj *parent) {
    ChannelStrip *s = create<ChannelStrip>(parent);
    s->group_indicator = nullptr;
    s->badge = nullptr;

    Style *st = &s->style;
    card_style_init_white(st, 8);
    obj_add_style(s, st, LV_PART_MAIN);

    ui_style_box(s, 100, LV_PCT(100), 8, LV_OPA_COVER, 0xFFFF, 0, 1);
    // The column places children in the order they are created, so the order of the blocks below
    // is the order on screen.
    ui_style_flex(s, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, 8);

    s->level_text = label_create(s);
    ui_style_box(s->level_text, LV_PCT(100), LV_SIZE_CONTENT, 8, LV_OPA_COVER, LEVEL_BG, 0, 1);
    obj_set_style_border_color(s->level_text, LEVEL_BORDER, LV_PART_MAIN);
    obj_set_style_border_opa(s->level_text, LV_OPA_COVER, LV_PART_MAIN);
    obj_set_style_text_color(s->level_text, LEVEL_TEXT, LV_PART_MAIN);
    obj_set_style_text_align(s->level_text, LV_TEXT_ALIGN_CENTER, LV_PART_MAIN);

    // Texts are looked up once, at creation. A later change of language does not reach an existing
    // strip by itself.
    s->enter_btn = make_button(s, lang_lookup("进入"), false);
    s->mute_btn = make_button(s, lang_lookup("静音"), true);
    s->solo_btn = make_button(s, lang_lookup("监听"), true);
    s->phantom_btn = make_button(s, "+48V", true);

    s->pan_text = label_create(s);
    // Written directly because update_pan_text reads the slider, which does not exist yet.
    label_set_text(s->pan_text, "L = R");
    s->pan_slider = slider_create(s);
    obj_set_width(s->pan_slider, LV_PCT(90));
    obj_set_height(s->pan_slider, 8);
    slider_set_range(s->pan_slider, -100, 100);
    // Symmetrical mode fills the bar from the zero point to the knob, so left and right pan grow
    // away from the centre.
    slider_set_mode(s->pan_slider, LV_BAR_MODE_SYMMETRICAL);
    obj_add_event_cb(s->pan_slider, pan_changed, LV_EVENT_VALUE_CHANGED, nullptr);

    // This container gets no flex flow, so the top text and the fader row share the same space
    // instead of being stacked.
    s->fader_area = obj_create(s);
    ui_style_box(s->fader_area, LV_PCT(100), -1, 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    s->top_text = label_create(s->fader_area);
    obj_set_style_text_color(s->top_text, 0xFFFF, LV_PART_MAIN);
    obj_set_width(s->top_text, LV_PCT(100));
    obj_set_style_text_align(s->top_text, LV_TEXT_ALIGN_RIGHT, LV_PART_MAIN);
    label_set_text(s->top_text, "CH");
    s->fader_row = obj_create(s->fader_area);
    ui_style_box(s->fader_row, LV_PCT(100), LV_PCT(100), 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    ui_style_flex(s->fader_row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 4);

    s->fader = fader_create(s->fader_row);
    ui_style_box(s->fader, -1, LV_PCT(100), 16, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_set_style_text_color(s->fader, 0xFFFF, LV_PART_MAIN);
    obj_add_event_cb(s->fader, fader_changed, LV_EVENT_VALUE_CHANGED, nullptr);
    s->meter_col = obj_create(s->fader_row);
    ui_style_box(s->meter_col, LV_PCT(16), LV_PCT(100), 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    // Mode 0 has only the first meter, which gets its place when the fader is sized and
    // fader_resized runs.
    s->meter_mode = 0;
    s->meters[0] = new_meter(s);

    s->name_btn = label_create(s);
    ui_style_box(s->name_btn, LV_PCT(100), LV_SIZE_CONTENT, 8, LV_OPA_COVER, NAME_BG, 0, 0);
    obj_set_style_text_align(s->name_btn, LV_TEXT_ALIGN_CENTER, LV_PART_MAIN);
    label_set_text(s->name_btn, "CH");
    // A label does not take clicks by default; without this flag the name would never report.
    obj_add_flag(s->name_btn, LV_OBJ_FLAG_CLICKABLE);
    obj_add_event_cb(s->name_btn, button_clicked, LV_EVENT_CLICKED, nullptr);

    // Attached only now because meter_layout reads the meter column and the meters, which must
    // exist by then.
    obj_add_event_cb(s->fader, fader_resized, LV_EVENT_SIZE_CHANGED, nullptr);
    obj_add_event_cb(s, strip_resized, LV_EVENT_SIZE_CHANGED, nullptr);
    obj_add_event_cb(s, strip_deleted, LV_EVENT_DELETE, nullptr);

    update_level_text(s);
    // The label was created before the fader row and would lie under it.
    obj_move_foreground(s->top_text);
    return s;
}

void channel_strip_set_callback(Obj *obj, channel_strip_cb cb, void *cb_data) {
    if (ChannelStrip *s = as_strip(obj)) {
        // Callback and data are replaced together; a null callback switches reporting off.
        s->callback = cb;
        s->callback_data = cb_data;
    }
}

void *channel_strip_get_callback_data(const Obj *obj) {
    const ChannelStrip *s = as_strip(obj);
    return s ? s->callback_data : nullptr;
}

void channel_strip_set_user_data(Obj *obj, void *data) {
    if (ChannelStrip *s = as_strip(obj)) s->page_data = data;
}

void *channel_strip_get_user_data(const Obj *obj) {
    const ChannelStrip *s = as_strip(obj);
    return s ? s->page_data : nullptr;
}

void channel_strip_set_level(Obj *obj, int32_t tenths_db) {
    ChannelStrip *s = as_strip(obj);
    if (!s) return;
    fader_set_value(s->fader, tenths_db);
    // A value set by the page does not pass through fader_changed, so the text is refreshed here.
    update_level_text(s);
}

void channel_strip_set_pan(Obj *obj, int32_t pan) {
    ChannelStrip *s = as_strip(obj);
    if (!s) return;
    slider_set_value(s->pan_slider, pan, LV_ANIM_OFF);
    update_pan_text(s);
}

int32_t channel_strip_get_pan(const Obj *obj) {
    const ChannelStrip *s = as_strip(obj);
    return s ? slider_get_value(s->pan_slider) : 0;
}

static void set_checked(ChannelStrip *s, Obj *btn, bool on) {
    if (!s) return;
    if (on)
        obj_add_state(btn, LV_STATE_CHECKED);
    else
        obj_clear_state(btn, LV_STATE_CHECKED);
    // Redraws the whole strip, not just the button. Changing the state is not a click, so
    // button_clicked does not run.
    obj_invalidate(s);
}

void channel_strip_set_mute(Obj *obj, bool on) {
    ChannelStrip *s = as_strip(obj);
    if (s) set_checked(s, s->mute_btn, on);
}
void channel_strip_set_solo(Obj *obj, bool on) {
    ChannelStrip *s = as_strip(obj);
    if (s) set_checked(s, s->solo_btn, on);
}
void channel_strip_set_phantom(Obj *obj, bool on) {
    ChannelStrip *s = as_strip(obj);
    if (s) set_checked(s, s->phantom_btn, on);
}

bool channel_strip_get_mute(const Obj *obj) {
    const ChannelStrip *s = as_strip(obj);
    // The button's checked state is the only record of mute; there is no separate field to keep in
    // step. Solo and phantom work the same way.
    return s && obj_has_state(s->mute_btn, LV_STATE_CHECKED);
}
bool channel_strip_get_solo(const Obj *obj) {
    const ChannelStrip *s = as_strip(obj);
    return s && obj_has_state(s->solo_btn, LV_STATE_CHECKED);
}
bool channel_strip_get_phantom(const Obj *obj) {
    const ChannelStrip *s = as_strip(obj);
    return s && obj_has_state(s->phantom_btn, LV_STATE_CHECKED);
}

void channel_strip_hide_phantom(Obj *obj) {
    ChannelStrip *s = as_strip(obj);
    if (!s) return;
    // Made transparent rather than hidden, so the button keeps its slot and the controls below do
    // not move. Clicks are turned off separately, since an invisible button would still take them.
    obj_set_style_opa(s->phantom_btn, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_clear_flag(s->phantom_btn, LV_OBJ_FLAG_CLICKABLE);
}

void channel_strip_show_phantom(Obj *obj) {
    ChannelStrip *s = as_strip(obj);
    if (!s) return;
    obj_set_style_opa(s->phantom_btn, LV_OPA_COVER, LV_PART_MAIN);
    obj_add_flag(s->phantom_btn, LV_OBJ_FLAG_CLICKABLE);
}

void channel_strip_hide_pan(Obj *obj) {
    ChannelStrip *s = as_strip(obj);
    if (!s) return;
    // As with the phantom button, the text and slider keep their space in the column.
    obj_set_style_opa(s->pan_text, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_set_style_opa(s->pan_slider, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_clear_flag(s->pan_slider, LV_OBJ_FLAG_CLICKABLE);
}

void channel_strip_set_meter_mode(Obj *obj, int32_t mode) {
    ChannelStrip *s = as_strip(obj);
    if (!s) return;
    // Any value other than 1 and 2 behaves as mode 0. The first meter survives every change of
    // mode.
    s->meter_mode = mode;
    auto drop = [s](int i) {
        if (s->meters[i]) obj_del(s->meters[i]);
        // The pointer is cleared at once, since the other functions take a non-null entry as an
        // existing meter.
        s->meters[i] = nullptr;
    };
    if (mode == 2) {
        // Meters that already exist keep their range and level; only the missing ones are created.
        for (int i = 1; i < CHANNEL_STRIP_METERS; ++i)
            if (!s->meters[i]) s->meters[i] = new_meter(s);
        obj_set_width(s->meter_col, LV_PCT(24));
    } else if (mode == 1) {
        if (!s->meters[1]) s->meters[1] = new_meter(s);
        drop(2);
        drop(3);
        obj_set_width(s->meter_col, LV_PCT(16));
    } else {
        drop(1);
        drop(2);
        drop(3);
        obj_set_width(s->meter_col, LV_PCT(16));
    }
    // Needed even without a resize: going from mode 0 to 1 keeps the column at 16 percent, so no
    // fader size event has to follow.
    meter_layout(s);
}

void channel_strip_set_meter_range(Obj *obj, int32_t index, int32_t min, int32_t max) {
    ChannelStrip *s = as_strip(obj);
    if (!s || index < -1 || index >= CHANNEL_STRIP_METERS) return;
    // With index 2 in mode 1 the entry is null and nothing happens.
    for (int i = 0; i < CHANNEL_STRIP_METERS; ++i)
        if ((index == -1 || index == i) && s->meters[i]) level_meter_set_range(s->meters[i], min, max);
}

void channel_strip_set_meter_level(Obj *obj, int32_t index, int32_t level) {
    ChannelStrip *s = as_strip(obj);
    if (!s || index < -1 || index >= CHANNEL_STRIP_METERS) return;
    for (int i = 0; i < CHANNEL_STRIP_METERS; ++i)
        if ((index == -1 || index == i) && s->meters[i]) level_meter_set_value(s->meters[i], level);
}

int32_t channel_strip_get_meter_level(const Obj *obj, int32_t index) {
    const ChannelStrip *s = as_strip(obj);
    // Unlike the setters this refuses -1, because several meters have no single level.
    if (!s || index < 0 || index >= CHANNEL_STRIP_METERS || !s->meters[index]) return 0;
    return level_meter_get_value(s->meters[index]);
}

void channel_strip_set_top_text(Obj *obj, const char *text) {
    if (ChannelStrip *s = as_strip(obj)) label_set_text(s->top_text, text ? text : "");
}

void channel_strip_set_name(Obj *obj, const char *text) {
    if (ChannelStrip *s = as_strip(obj)) label_set_text(s->name_btn, text ? text : "");
}

void channel_strip_show_badge(Obj *obj) {
    ChannelStrip *s = as_strip(obj);
    if (!s) return;
    if (!s->badge) {
        s->badge = label_create(s);
        ui_style_box(s->badge, LV_PCT(90), LV_SIZE_CONTENT, 2, LV_OPA_COVER,
                     palette_main(LV_PALETTE_LIGHT_GREEN), 4, 0);
        obj_set_style_text_color(s->badge, 0x0000, LV_PART_MAIN);
        obj_set_style_text_align(s->badge, LV_TEXT_ALIGN_CENTER, LV_PART_MAIN);
    }
    // Without this flag the column would give the badge a slot of its own and push the other
    // controls.
    obj_add_flag(s->badge, LV_OBJ_FLAG_IGNORE_LAYOUT);
    // Uses the button's present place; strip_resized follows later changes.
    badge_place(s);
    obj_move_foreground(s->badge);
}

void channel_strip_set_badge_text(Obj *obj, const char *text) {
    ChannelStrip *s = as_strip(obj);
    // A text given before the badge is shown is dropped, not stored.
    if (s && s->badge) label_set_text(s->badge, text ? text : "");
}

// Each use defines one getter that gives null for anything but a strip. The badge getter also
// gives null until the badge is first shown.
#define STRIP_GETTER(fn, field)                                                                              \
    Obj *fn(const Obj *obj) {                                                                                \
        const ChannelStrip *s = as_strip(obj);                                                               \
        return s ? s->field : nullptr;                                                                       \
    }
STRIP_GETTER(channel_strip_get_fader, fader)
STRIP_GETTER(channel_strip_get_enter_button, enter_btn)
STRIP_GETTER(channel_strip_get_mute_button, mute_btn)
STRIP_GETTER(channel_strip_get_solo_button, solo_btn)
STRIP_GETTER(channel_strip_get_phantom_button, phantom_btn)
STRIP_GETTER(channel_strip_get_pan_slider, pan_slider)
STRIP_GETTER(channel_strip_get_name_button, name_btn)
STRIP_GETTER(channel_strip_get_level_text, level_text)
STRIP_GETTER(channel_strip_get_pan_text, pan_text)
STRIP_GETTER(channel_strip_get_top_text, top_text)
STRIP_GETTER(channel_strip_get_badge, badge)
#undef STRIP_GETTER

Obj *channel_strip_get_meter(const Obj *obj, int32_t index) {
    const ChannelStrip *s = as_strip(obj);
    if (!s || index < 0 || index >= CHANNEL_STRIP_METERS) return nullptr;
    return s->meters[index];
}
