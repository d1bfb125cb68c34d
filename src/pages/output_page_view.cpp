// The output page's widget tree: the EQ area at the top (half the height), below it the cut cards
// and the scrolling row of band cards with its arrows, the delay, phase and FBC tiles and the
// compressor button, the step column, the channel strip at the right edge and the hidden dynamics
// sub-manager; their texts and the look that follows the bus. No handlers here: output_page.cpp
// adds them.
#include "pages/output_page_p.h"

#include "base/lang.h"
#include "model/strip.h"
#include "system/page_manager.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/filter_card.h"
#include "widgets/lvq/lvq.h"
#include "widgets/ui_toolkit.h"
#include "widgets/value_tile.h"

#include <cstdint>

using namespace lvq;

namespace {

constexpr color_t PAGE_BG = 0x2966;
constexpr color_t BACK_PRESSED = 0x051F;
constexpr color_t DIVIDER = 0x52CB;
constexpr color_t NAME_MAIN = 0xE002;
constexpr color_t NAME_AUX = 0x7458;
constexpr const char *BACK_IMAGE = "0:res/common/img_back.png";
constexpr const char *KNOB_RED = "0:res/assets/slider/normal/img_slider_red.png";
constexpr const char *KNOB_BLUE = "0:res/assets/slider/normal/img_slider_blue.png";
constexpr const char *ARROW_LEFT = "0:res/common/img_arrow_left.png";
constexpr const char *ARROW_RIGHT = "0:res/common/img_arrow_right.png";
constexpr uint16_t ARROW_ZOOM = 192; // 75 % of 256
constexpr opa_t ARROW_OPA = 127;
constexpr opa_t SCROLLBAR_OPA = 127;
constexpr int STEP_COLUMN_WIDTH = 100;
// The cut cards and the tiles below have minimum widths too, but only the band cards can scroll
// when space runs short.
constexpr int16_t CUT_CARD_MIN_WIDTH = 144;
// Seven band cards need at least 7 x 136 = 952 pixels before any gaps. In a wider row they grow to
// fill it; in a narrower one the row scrolls and the arrows come into use.
constexpr int16_t BAND_CARD_MIN_WIDTH = 136;
constexpr int16_t TILE_MIN_WIDTH = 100;
constexpr int16_t TILE_ROW_MAX_HEIGHT = 101;

// The background is transparent, so the visible line is the border and takes its colour from
// there. It is made upright, one pixel wide; output_view_build resizes one to lie flat.
Obj *divider(Obj *parent) {
    Obj *d = obj_create(parent);
    ui_style_box(d, 1, LV_PCT(95), 0, LV_OPA_TRANSP, 0x0000, 0, 1);
    obj_set_style_border_color(d, DIVIDER, LV_PART_MAIN);
    obj_clear_flag(d, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_CLICKABLE);
    return d;
}

// A row of the editing column: full width, sharing the column's height.
Obj *editing_row(Obj *parent) {
    Obj *row = channel_page_box(parent, LV_PCT(100), -1, 0);
    ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, 4);
    return row;
}

// The title and value given here are only first texts: output_view_apply_texts replaces the title
// on each entry, and the value changes when the parameter's word arrives.
Obj *make_tile(Obj *parent, const char *name, const char *title, const char *value) {
    Obj *t = value_tile_create(parent);
    t->setObjectName(name);
    obj_set_style_min_width(t, TILE_MIN_WIDTH, LV_PART_MAIN);
    obj_set_height(t, LV_PCT(100));
    // All tiles grow by the same share and so divide the row evenly, down to the minimum width.
    obj_set_flex_grow(t, 1);
    obj_set_style_text_font(t, ui_font_20, LV_PART_MAIN);
    obj_set_style_text_font(t, ui_font_24, LV_PART_ITEMS);
    value_tile_set_title(t, title);
    value_tile_set_value(t, value);
    return t;
}

Obj *make_arrow(Obj *box, const char *name, const char *src) {
    Obj *a = img_create(box);
    a->setObjectName(name);
    img_set_src(a, src);
    img_set_zoom(a, ARROW_ZOOM);
    // Half transparent at rest, so the cards under the arrow stay readable, and opaque while
    // pressed as feedback.
    obj_set_style_img_opa(a, ARROW_OPA, LV_PART_MAIN);
    obj_set_style_img_opa(a, LV_OPA_COVER, LV_PART_MAIN | LV_STATE_PRESSED);
    // Images are not clickable by default, so without this flag the click handlers would never
    // run.
    obj_add_flag(a, LV_OBJ_FLAG_CLICKABLE);
    return a;
}

// Needs the EQ section to be initialised already, since both its buttons and its graph are built
// from here; output_create sees to that order.
void build_top(output_rec *r, Obj *left) {
    Obj *top = channel_page_box(left, LV_PCT(100), LV_PCT(50), 4);
    ui_style_flex(top, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, 8);

    Obj *buttons = channel_page_box(top, 130, LV_PCT(100), 16);
    ui_style_flex(buttons, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_START,
                  LV_FLEX_ALIGN_CENTER, 24);
    // This box only holds buttons, so touches between them should not stop at it.
    obj_clear_flag(buttons, LV_OBJ_FLAG_CLICKABLE);

    r->back = img_create(buttons);
    r->back->setObjectName("output.back");
    img_set_src(r->back, BACK_IMAGE);
    // Taken out of the column's flow so that it can sit in the corner, while the EQ buttons remain
    // centred as a group without it.
    obj_add_flag(r->back, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_IGNORE_LAYOUT);
    // Padding enlarges the area that reacts to touch without scaling the picture, most of all on
    // the right with 48 pixels.
    obj_set_style_pad_top(r->back, 12, LV_PART_MAIN);
    obj_set_style_pad_bottom(r->back, 12, LV_PART_MAIN);
    obj_set_style_pad_right(r->back, 48, LV_PART_MAIN);
    obj_set_style_img_recolor(r->back, BACK_PRESSED, LV_PART_MAIN | LV_STATE_PRESSED);
    // The tint exists only for the pressed state, and a recolour shows only when its opacity is
    // raised as well.
    obj_set_style_img_recolor_opa(r->back, LV_OPA_COVER, LV_PART_MAIN | LV_STATE_PRESSED);
    // The alignment is measured from the parent's content area, so the negative offsets move the
    // button 16 pixels further up and left.
    obj_align(r->back, LV_ALIGN_TOP_LEFT, -16, -16);

    eq_section_build_buttons(&r->eq, buttons, "output");

    Obj *holder = channel_page_box(top, -1, LV_PCT(100), 0);
    ui_style_flex(holder, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, 0);
    eq_section_build_graph(&r->eq, holder, PAGE_BG, "output");
}

// Sets only a lower limit for the width; the band cards get their actual width from the flex
// growth added in build_cards.
void style_card(Obj *card, int16_t min_width) {
    obj_set_style_min_width(card, min_width, LV_PART_MAIN);
    obj_set_height(card, LV_PCT(100));
}

// The cut cards, then the band row with the arrow box over its top edge.
void build_cards(output_rec *r, Obj *editing) {
    Obj *row = editing_row(editing);
    // Both ends are included, so this makes cards 0 and 1. They are placed outside the scrolling
    // row and so stay visible however far the bands are scrolled.
    for (int k = EQ_HPF_CARD; k <= EQ_LPF_CARD; ++k)
        style_card(eq_section_build_card(&r->eq, row, k, "output"), CUT_CARD_MIN_WIDTH);
    divider(row);

    // The holder is there so that two children can share one area: the scrolling row, and the
    // arrows that must not scroll with it.
    Obj *holder = channel_page_box(row, -1, LV_PCT(100), 0);
    r->band_row = obj_create(holder);
    r->band_row->setObjectName("output.band_row");
    ui_style_box(r->band_row, LV_PCT(100), LV_PCT(100), 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    ui_style_flex(r->band_row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 4);
    // Limits dragging to the horizontal, so a vertical movement on a card does not shift the row.
    obj_set_scroll_dir(r->band_row, LV_DIR_HOR);
    // The scrollbar shows only while the row moves.
    obj_set_style_bg_opa(r->band_row, LV_OPA_TRANSP, LV_PART_SCROLLBAR);
    obj_set_style_bg_opa(r->band_row, SCROLLBAR_OPA, LV_PART_SCROLLBAR | LV_STATE_SCROLLED);
    // Continues the numbering after the cut cards and runs to the section's own card count: with
    // nine cards it builds indices 2 to 8.
    for (int k = EQ_FIRST_BAND_CARD; k < r->eq.card_count; ++k) {
        Obj *c = eq_section_build_card(&r->eq, r->band_row, k, "output");
        style_card(c, BAND_CARD_MIN_WIDTH);
        obj_set_flex_grow(c, 1);
    }

    // Created after the band row and so drawn over it. It takes no part in the holder's layout,
    // and being unclickable it lets touches between the arrows reach the cards below.
    r->arrow_box = channel_page_box(holder, LV_PCT(100), LV_SIZE_CONTENT, 0);
    ui_style_flex(r->arrow_box, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 0);
    obj_add_flag(r->arrow_box, LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_clear_flag(r->arrow_box, LV_OBJ_FLAG_CLICKABLE);
    obj_align(r->arrow_box, LV_ALIGN_TOP_MID, 0, 0);
    r->arrow_left = make_arrow(r->arrow_box, "output.arrow_left", ARROW_LEFT);
    // Takes the free width between the arrows. A hidden arrow drops out of the layout, and without
    // this spacer the right arrow, left alone, would move to the left edge.
    Obj *spacer = channel_page_box(r->arrow_box, 1, 1, 0);
    obj_set_flex_grow(spacer, 1);
    obj_clear_flag(spacer, LV_OBJ_FLAG_CLICKABLE);
    r->arrow_right = make_arrow(r->arrow_box, "output.arrow_right", ARROW_RIGHT);
}

void build_tiles(output_rec *r, Obj *editing) {
    Obj *row = editing_row(editing);
    // A cap on the tiles' height; without it the row would take a full share of the column on a
    // tall screen.
    obj_set_style_max_height(row, TILE_ROW_MAX_HEIGHT, LV_PART_MAIN);
    r->delay = make_tile(row, "output.delay_tile", "延时", "0mS");
    r->phase = make_tile(row, "output.phase_tile", "相位", "0");
    // The value is translated here, unlike the titles, because output_view_apply_texts refreshes
    // titles but not values.
    r->fbc = make_tile(row, "output.fbc_tile", "移频", lang_lookup("关"));

    Obj *holder = channel_page_box(row, -3, LV_PCT(100), 8);
    ui_style_flex(holder, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  0);
    r->comp_btn = btn_create(holder);
    r->comp_btn->setObjectName("output.comp");
    ui_style_box(r->comp_btn, LV_PCT(50), LV_PCT(100), 0, LV_OPA_COVER, STEP_BUTTON_BG, 6, 1);
    obj_set_style_border_color(r->comp_btn, STEP_BUTTON_BORDER, LV_PART_MAIN);
    obj_set_style_bg_color(r->comp_btn, palette_main(LV_PALETTE_BLUE), LV_PART_MAIN | LV_STATE_PRESSED);
    obj_set_style_shadow_width(r->comp_btn, 0, LV_PART_MAIN);
    r->comp_label = label_create(r->comp_btn);
    obj_set_style_text_color(r->comp_label, 0xFFFF, LV_PART_MAIN);
    obj_center(r->comp_label);
    // Untranslated until the first entry, when output_view_apply_texts puts the looked-up text in
    // its place.
    label_set_text(r->comp_label, "限幅");
}

void build_strip(output_rec *r, Obj *container) {
    Obj *holder = channel_page_box(container, LV_PCT(12), LV_PCT(100), 0);
    // Twelve per cent of the width up to 140 pixels. A container 1000 wide gives 120, while at
    // 1280 the share would be about 153 and the cap takes over.
    obj_set_style_max_width(holder, 140, LV_PART_MAIN);
    Obj *s = channel_strip_create(holder);
    r->strip_obj = s;
    s->setObjectName("output.strip");
    obj_set_size(s, LV_PCT(100), LV_PCT(100));
    obj_set_style_pad_all(s, 8, LV_PART_MAIN);
    obj_set_style_bg_color(s, STEP_BUTTON_BG, LV_PART_MAIN);
    obj_set_style_text_color(s, 0xFFFF, LV_PART_MAIN);
    fader_set_fill_color(channel_strip_get_fader(s), STRIP_FILL);
    // Phantom power, pan and the enter button are part of the shared strip widget, but this page
    // does not offer them, so they are hidden after creation.
    channel_strip_hide_phantom(s);
    channel_strip_hide_pan(s);
    obj_add_flag(channel_strip_get_enter_button(s), LV_OBJ_FLAG_HIDDEN);
    // Gives the strip a complete look for bus 0, the record's initial value, until output_enter
    // applies the real one. It reads strip_obj, so it must follow the assignment above.
    output_view_show_bus(r, 0);
}

} // namespace

// Fills every widget pointer in the record, so handlers, texts and the bus look can be applied
// only after it returns.
void output_view_build(output_rec *r, Obj *container) {
    Obj *left = channel_page_columns(container);
    build_top(r, left);

    Obj *bottom = channel_page_box(left, LV_PCT(100), -1, 0);
    ui_style_flex(bottom, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, 8);
    Obj *editing = channel_page_box(bottom, -1, LV_PCT(100), 0);
    ui_style_flex(editing, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 8);
    build_cards(r, editing);
    // Between the two rows the divider lies across the column.
    Obj *line = divider(editing);
    obj_set_size(line, LV_PCT(95), 1);
    build_tiles(r, editing);
    // Creates the buttons, arrows and drag area inside r->steps, so it has to run before the lines
    // below that name them. Those names belong to this page, as the column itself is shared code.
    step_column_build(&r->steps, bottom, STEP_COLUMN_WIDTH, LV_PCT(100));
    r->steps.plus->setObjectName("output.plus");
    r->steps.minus->setObjectName("output.minus");
    r->steps.drag->setObjectName("output.drag");
    r->steps.arrow_up->setObjectName("output.arrow_up");
    r->steps.arrow_down->setObjectName("output.arrow_down");
    build_strip(r, container);

    // Static, so the list remains valid after this function returns. The count passed with it has
    // to grow along with the list.
    static const int32_t SUB_IDS[] = {PAGE_OUTCOMP};
    r->sub = page_manager_create(container, SUB_IDS, 1);
    // Left out of the layout, the manager can cover the whole page, the channel strip included. It
    // stays hidden until the compressor button reveals it.
    obj_add_flag(r->sub, LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_set_size(r->sub, LV_PCT(100), LV_PCT(100));
    obj_align(r->sub, LV_ALIGN_TOP_LEFT, 0, 0);
    // The sub-manager is a child of the container: it goes only with the page, after the page's
    // record has been freed, so it must not point back into that record.
}

// Called on every entry, not just once, so the page picks up a changed language the next time it
// is entered.
void output_view_apply_texts(output_rec *r) {
    eq_section_apply_texts(&r->eq);
    value_tile_set_title(r->delay, lang_lookup("延时"));
    value_tile_set_title(r->phase, lang_lookup("相位"));
    value_tile_set_title(r->fbc, lang_lookup("移频"));
    label_set_text(r->comp_label, lang_lookup("限幅"));
    ui_chip_set_text(channel_strip_get_enter_button(r->strip_obj), lang_lookup("进入"));
    ui_chip_set_text(channel_strip_get_mute_button(r->strip_obj), lang_lookup("静音"));
    ui_chip_set_text(channel_strip_get_solo_button(r->strip_obj), lang_lookup("监听"));
}

void output_view_show_bus(output_rec *r, int bus) {
    Obj *s = r->strip_obj;
    // Buses 8 and 9 are the main pair and get the red name box and knob; bus 3, for example, gets
    // the blue ones.
    const bool main = bus == OUTPUT_MAIN_L || bus == OUTPUT_MAIN_R;
    obj_set_style_bg_color(channel_strip_get_name_button(s), main ? NAME_MAIN : NAME_AUX, LV_PART_MAIN);
    fader_set_knob_image(channel_strip_get_fader(s), main ? KNOB_RED : KNOB_BLUE);
    // Mode 1 shows two meters and mode 0 one. The mode is chosen before range and level are set,
    // so that these apply to the meters now in use.
    channel_strip_set_meter_mode(s, is_stereo_left(STRIP_GROUP_OUTPUT, bus) ? 1 : 0);
    channel_strip_set_meter_range(s, -1, 0, STRIP_METER_RANGE);
    // Sets the level back to zero so that the last reading of the previous bus does not remain
    // until new ones arrive.
    channel_strip_set_meter_level(s, -1, 0);
}
