/*
 * Builds the widgets that the channel pages have in common and ties the channel strip's name and
 * events to the strip model. channel_page_build creates the parts in screen order, because a flex
 * container places its children in creation order. Names run both ways: a tap opens a text entry
 * whose id carries the strip number, name_typed stores the result, and channel_page_on_strip_name
 * draws a name from the mixer. These calls share a channel_page_namer, which points at the page's
 * current index; after changing that index, a page calls channel_page_show_strip_name to redraw
 * the name.
 */
#include "pages/channel_page_view.h"

#include "base/lang.h"
#include "model/names.h"
#include "pages/strip_meter.h"
#include "values/names.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/lvq/lvq.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"
#include "widgets/value_tile.h"

#include <QString>

#include <string>

using namespace lvq;

namespace {

constexpr color_t PAGE_BG = 0x2966;
constexpr color_t BACK_PRESSED = 0x051F;
constexpr color_t TILE_AREA_BG = 0x3186;
constexpr const char *BACK_IMAGE = "0:res/common/img_back.png";
constexpr int STEP_COLUMN_WIDTH = 100;
// Typed names use ids above the parameter words: the base plus the strip's number.
constexpr uint16_t NAME_ENTRY_ID = TEXT_ENTRY_LAST_PARAM_ID + 1;

// Gives the object the Qt name "prefix.part". The prefix is read as UTF-8 but the part as Latin-1,
// so keep parts in plain ASCII.
void name(Obj *o, const char *prefix, const char *part) {
    o->setObjectName(QString::fromUtf8(prefix) + QLatin1Char('.') + QLatin1String(part));
}

// Takes 40 % of the left column's height, and the row below grows into the rest: with 500 px
// inside the column, 200 go here, 8 to the gap and 292 to that row.
void build_top(channel_page_frame *f, eq_section *eq, Obj *left, const char *prefix) {
    Obj *top = channel_page_box(left, LV_PCT(100), LV_PCT(40), 4);
    ui_style_flex(top, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, 8);

    Obj *buttons = channel_page_box(top, 130, LV_PCT(100), 16);
    ui_style_flex(buttons, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_START,
                  LV_FLEX_ALIGN_CENTER, 24);
    obj_clear_flag(buttons, LV_OBJ_FLAG_CLICKABLE);

    // Padded well beyond its picture: a large touch area in the corner.
    f->back = img_create(buttons);
    name(f->back, prefix, "back");
    img_set_src(f->back, BACK_IMAGE);
    // IGNORE_LAYOUT takes the image out of the flex column; otherwise its padded height would push
    // the EQ buttons down and the layout would override the alignment below. LVGL images take no
    // presses by default, hence CLICKABLE.
    obj_add_flag(f->back, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_set_style_pad_top(f->back, 12, LV_PART_MAIN);
    obj_set_style_pad_bottom(f->back, 12, LV_PART_MAIN);
    obj_set_style_pad_right(f->back, 48, LV_PART_MAIN);
    obj_set_style_img_recolor(f->back, BACK_PRESSED, LV_PART_MAIN | LV_STATE_PRESSED);
    obj_set_style_img_recolor_opa(f->back, LV_OPA_COVER, LV_PART_MAIN | LV_STATE_PRESSED);
    // The offset of -16 cancels the box's padding of 16, so the touch area begins at the box's own
    // corner; change both together. The top padding then places the picture 12 px below that
    // corner.
    obj_align(f->back, LV_ALIGN_TOP_LEFT, -16, -16);

    eq_section_build_buttons(eq, buttons, prefix);

    // Grows into the width that the 130 px button box and the gap of 8 leave.
    Obj *holder = channel_page_box(top, -1, LV_PCT(100), 0);
    ui_style_flex(holder, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, 0);
    eq_section_build_graph(eq, holder, PAGE_BG, prefix);
}

// Loops over eq->card_count, so the section must know its count before the frame is built. Equal
// grow factors share the width evenly, and the minimum of 120 stops a card from shrinking further.
void build_cards(eq_section *eq, Obj *editing, const char *prefix) {
    Obj *cards = channel_page_box(editing, LV_PCT(100), LV_PCT(50), 0);
    ui_style_flex(cards, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  4);
    for (int k = 0; k < eq->card_count; ++k) {
        Obj *c = eq_section_build_card(eq, cards, k, prefix);
        obj_set_style_min_width(c, 120, LV_PART_MAIN);
        obj_set_height(c, LV_PCT(100));
        obj_set_flex_grow(c, 1);
    }
}

// Reads the pointers that step_column_build fills in, so it has to run after that call.
void name_steps(step_controls *sc, const char *prefix) {
    name(sc->plus, prefix, "plus");
    name(sc->minus, prefix, "minus");
    name(sc->drag, prefix, "drag");
    name(sc->arrow_up, prefix, "arrow_up");
    name(sc->arrow_down, prefix, "arrow_down");
}

Obj *build_strip(Obj *container, const char *prefix) {
    // 12 % of the container up to a cap of 140 px: a width of 1000 gives 120, while 1280 would
    // give 153 and is cut to 140.
    Obj *holder = channel_page_box(container, LV_PCT(12), LV_PCT(100), 0);
    obj_set_style_max_width(holder, 140, LV_PART_MAIN);
    Obj *s = channel_strip_create(holder);
    name(s, prefix, "strip");
    obj_set_size(s, LV_PCT(100), LV_PCT(100));
    obj_set_style_pad_all(s, 8, LV_PART_MAIN);
    obj_set_style_bg_color(s, STEP_BUTTON_BG, LV_PART_MAIN);
    obj_set_style_text_color(s, 0xFFFF, LV_PART_MAIN);
    fader_set_fill_color(channel_strip_get_fader(s), STRIP_FILL);
    obj_add_flag(channel_strip_get_enter_button(s), LV_OBJ_FLAG_HIDDEN);
    channel_strip_set_meter_range(s, -1, 0, STRIP_METER_RANGE);
    channel_strip_set_meter_level(s, -1, 0);
    return s;
}

// Returns a copy, so the caller does not depend on how long the result of channel_name lives.
std::string default_name(int group, int index) {
    return channel_name(group, index).c_str();
}

// An empty entry in strip_names means that the strip has no name of its own.
std::string current_name(int group, int index) {
    const char *user = strip_names[name_slot(group, index)];
    return user[0] ? std::string(user) : default_name(group, index);
}

void show_name(const channel_page_namer *n, const char *text) {
    if (n->fixed_font)
        channel_strip_set_name(n->strip, text);
    else
        channel_page_show_name(n->strip, text);
}

// Receives the typed text. The strip comes from the id and not from the page's current index,
// because the page may have moved on in the meantime: if the entry was opened for index 4 and the
// page now shows 5, the name is stored for 4 and the button stays as it is. An id below the name
// range, a number without a strip or a strip of another group is ignored.
void name_typed(Obj *, uint16_t id, uint8_t, void *user_data, const char *text) {
    const channel_page_namer *n = static_cast<const channel_page_namer *>(user_data);
    strip_ref strip{};
    if (!n || id < NAME_ENTRY_ID || !strip_of_number(id - NAME_ENTRY_ID, &strip) || strip.group != n->group)
        return;
    const std::string name = text && text[0] ? std::string(text) : default_name(strip.group, strip.index);
    const int slot = name_slot(strip.group, strip.index);
    strip_name_set(slot, name.c_str());
    // The store keeps a bounded name; the button shows what the mixer will hold.
    if (n->index && *n->index == strip.index) show_name(n, strip_names[slot]);
}

} // namespace

Obj *channel_page_box(Obj *parent, int16_t w, int16_t h, int16_t pad) {
    Obj *o = obj_create(parent);
    ui_style_box(o, w, h, pad, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(o, LV_OBJ_FLAG_SCROLLABLE);
    return o;
}

Obj *channel_page_tile_row(Obj *parent) {
    Obj *row = channel_page_box(parent, LV_PCT(100), -1, 0);
    ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, 4);
    return row;
}

Obj *channel_page_tile(Obj *parent, const char *title, const char *value) {
    Obj *t = value_tile_create(parent);
    obj_set_height(t, LV_PCT(100));
    obj_set_flex_grow(t, 1);
    obj_set_style_text_font(t, ui_font_20, LV_PART_MAIN);
    obj_set_style_text_font(t, ui_font_24, LV_PART_ITEMS);
    value_tile_set_title(t, title);
    value_tile_set_value(t, value);
    return t;
}

Obj *channel_page_columns(Obj *container) {
    ui_style_box(container, LV_PCT(100), LV_PCT(100), 0, LV_OPA_COVER, PAGE_BG, 0, 0);
    // These follow ui_style_box, which sets the padding of the whole container to 0 and would undo
    // them if it ran later.
    obj_set_style_pad_top(container, 1, LV_PART_MAIN);
    obj_set_style_pad_bottom(container, 1, LV_PART_MAIN);
    obj_set_style_pad_right(container, 3, LV_PART_MAIN);
    ui_style_flex(container, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  8);
    obj_clear_flag(container, LV_OBJ_FLAG_SCROLLABLE);

    Obj *left = channel_page_box(container, -1, LV_PCT(100), 4);
    // With no padding on this side, the gap of 8 alone separates the column from the strip.
    obj_set_style_pad_right(left, 0, LV_PART_MAIN);
    ui_style_flex(left, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  8);
    return left;
}

// The left column is made before the strip, and the editing column before the step column, to get
// that order from left to right. out must not be null; its back member is filled inside build_top.
void channel_page_build(Obj *container, eq_section *eq, step_controls *steps, const char *prefix,
                        channel_page_frame *out) {
    Obj *left = channel_page_columns(container);
    build_top(out, eq, left, prefix);

    Obj *bottom = channel_page_box(left, LV_PCT(100), -1, 0);
    ui_style_flex(bottom, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, 8);
    // The step column has a fixed width of 100, so this one takes the rest: 692 px in a row of
    // 800, after the gap of 8.
    out->editing = channel_page_box(bottom, -1, LV_PCT(100), 0);
    ui_style_flex(out->editing, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  LV_FLEX_ALIGN_START, 8);
    build_cards(eq, out->editing, prefix);
    step_column_build(steps, bottom, STEP_COLUMN_WIDTH, LV_PCT(100));
    name_steps(steps, prefix);
    out->strip = build_strip(container, prefix);
}

// The growing height is what the card row's 50 % and the gap leave: 192 px in an editing column of
// 400.
Obj *channel_page_tile_area(Obj *editing) {
    Obj *area = obj_create(editing);
    ui_style_box(area, LV_PCT(100), -1, 0, LV_OPA_TRANSP, TILE_AREA_BG, 0, 0);
    obj_clear_flag(area, LV_OBJ_FLAG_SCROLLABLE);
    ui_style_flex(area, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  4);
    return area;
}

// Indexes count from 0, so output 2 as a left member gives the number 3. A translation of the
// format must keep its one integer placeholder.
value_str channel_page_output_title(int output) {
    if (!is_stereo_left(STRIP_GROUP_OUTPUT, output)) return channel_name(STRIP_GROUP_OUTPUT, output);
    value_str out;
    value_str_builder(out).ints(lang_lookup("辅助输出%d"), output + 1);
    return out;
}

// The texts are looked up at the time of the call, so a language change needs another call.
void channel_page_strip_texts(Obj *strip) {
    ui_chip_set_text(channel_strip_get_enter_button(strip), lang_lookup("进入"));
    ui_chip_set_text(channel_strip_get_mute_button(strip), lang_lookup("静音"));
    ui_chip_set_text(channel_strip_get_solo_button(strip), lang_lookup("监听"));
}

void channel_page_show_top_text(Obj *strip, const char *text) {
    channel_strip_set_top_text(strip, text);
    obj_set_style_text_font(channel_strip_get_top_text(strip),
                            ui_text_has_newline(text) ? ui_font_16 : ui_font_20, LV_PART_MAIN);
}

// Font and padding change together to keep the button's height nearly the same: in nominal font
// sizes, two lines need 2 x 16 + 2 x 2 = 36 and one line needs 22 + 2 x 8 = 38. Both cases set all
// four sides, so a later name with another line count leaves nothing behind.
void channel_page_show_name(Obj *strip, const char *text) {
    channel_strip_set_name(strip, text);
    Obj *name = channel_strip_get_name_button(strip);
    const bool two_lines = ui_text_has_newline(text);
    obj_set_style_text_font(name, two_lines ? ui_font_16 : ui_font_22, LV_PART_MAIN);
    const coord_t pad = two_lines ? 2 : 8;
    obj_set_style_pad_top(name, pad, LV_PART_MAIN);
    obj_set_style_pad_bottom(name, pad, LV_PART_MAIN);
    obj_set_style_pad_left(name, pad, LV_PART_MAIN);
    obj_set_style_pad_right(name, pad, LV_PART_MAIN);
}

void channel_page_show_strip_name(const channel_page_namer *n) {
    if (n && n->strip && n->index) show_name(n, current_name(n->group, *n->index).c_str());
}

void channel_page_rename(channel_page_namer *n) {
    if (!n || !n->strip || !n->index) return;
    const int number = strip_number(n->group, *n->index);
    // A negative number would leave the name range: -1 would turn into TEXT_ENTRY_LAST_PARAM_ID,
    // the id of a parameter word.
    if (number < 0) return;
    // n is handed on as user data and read again in name_typed, so it must outlive the open entry.
    // The initial text is a temporary that exists only until this call returns.
    text_entry_open(name_typed, nullptr, channel_strip_get_name_button(n->strip),
                    static_cast<uint16_t>(NAME_ENTRY_ID + number),
                    static_cast<int16_t>(TEXT_ENTRY_ALLOW_EMPTY | TEXT_ENTRY_TAP_OUTSIDE_ACCEPTS), n,
                    current_name(n->group, *n->index).c_str());
}

// Draws the text it is given and stores nothing. A name for another slot is ignored here, since
// the strip on screen does not show it.
void channel_page_on_strip_name(const channel_page_namer *n, int slot, const char *text) {
    if (!n || !n->strip || !n->index || slot != name_slot(n->group, *n->index)) return;
    if (text && text[0])
        show_name(n, text);
    else
        show_name(n, default_name(n->group, *n->index).c_str());
}

// Mute, solo and level are read back from the strip widget, so it must already hold the new state
// when the event arrives. A record without an index also returns false, and nothing is written.
bool channel_page_strip_event(channel_page_namer *n, Obj *strip, int code) {
    if (!n || !n->index) return false;
    const int index = *n->index;
    switch (code) {
    case STRIP_EV_MUTE:
        strip_set_mute(n->group, index, channel_strip_get_mute(strip), true);
        return true;
    case STRIP_EV_SOLO:
        strip_set_solo(n->group, index, channel_strip_get_solo(strip), true);
        return true;
    case STRIP_EV_LEVEL:
        strip_set_level(n->group, index, fader_get_value(channel_strip_get_fader(strip)), false);
        return true;
    case STRIP_EV_NAME:
        channel_page_rename(n);
        return true;
    default:
        return false;
    }
}
