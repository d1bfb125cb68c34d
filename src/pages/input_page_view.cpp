// The input page's widget tree: the EQ area at the top, the cards, tiles and step column below, the
// channel strip at the right edge and the hidden dynamics sub-manager; their texts and the look that
// follows the strip. No handlers here: input_page.cpp adds them.
#include "pages/input_page_p.h"

#include "base/lang.h"
#include "system/page_manager.h"
#include "values/names.h"
#include "widgets/channel_strip.h"
#include "widgets/eq_graph.h"
#include "widgets/fader.h"
#include "widgets/filter_card.h"
#include "widgets/lvq/lvq.h"
#include "widgets/ui_toolkit.h"
#include "widgets/value_tile.h"

#include <cstdint>
#include <string>

using namespace lvq;

namespace {

constexpr color_t PAGE_BG = 0x2966;
constexpr color_t BACK_PRESSED = 0x051F;
constexpr color_t TILE_AREA_BG = 0x3186;
constexpr color_t DIVIDER = 0x630C;
constexpr const char *BACK_IMAGE = "0:res/common/img_back.png";
constexpr const char *KNOB_GREEN = "0:res/assets/slider/normal/img_slider_green.png";
constexpr int STEP_COLUMN_WIDTH = 100;
constexpr int SENDS_PER_ROW = 5;

Obj *plain_box(Obj *parent, int16_t w, int16_t h, int16_t pad) {
    Obj *o = obj_create(parent);
    ui_style_box(o, w, h, pad, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(o, LV_OBJ_FLAG_SCROLLABLE);
    return o;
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

void set_hidden(Obj *obj, bool hidden) {
    if (hidden)
        obj_add_flag(obj, LV_OBJ_FLAG_HIDDEN);
    else
        obj_clear_flag(obj, LV_OBJ_FLAG_HIDDEN);
}

void build_top(input_rec *r, Obj *left) {
    Obj *top = plain_box(left, LV_PCT(100), LV_PCT(40), 4);
    ui_style_flex(top, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, 8);

    Obj *buttons = plain_box(top, 130, LV_PCT(100), 16);
    ui_style_flex(buttons, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_START,
                  LV_FLEX_ALIGN_CENTER, 24);
    obj_clear_flag(buttons, LV_OBJ_FLAG_CLICKABLE);

    r->back = img_create(buttons);
    r->back->setObjectName("input.back");
    img_set_src(r->back, BACK_IMAGE);
    obj_add_flag(r->back, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_set_style_pad_top(r->back, 12, LV_PART_MAIN);
    obj_set_style_pad_bottom(r->back, 12, LV_PART_MAIN);
    obj_set_style_pad_right(r->back, 48, LV_PART_MAIN);
    obj_set_style_img_recolor(r->back, BACK_PRESSED, LV_PART_MAIN | LV_STATE_PRESSED);
    obj_set_style_img_recolor_opa(r->back, LV_OPA_COVER, LV_PART_MAIN | LV_STATE_PRESSED);
    obj_align(r->back, LV_ALIGN_TOP_LEFT, -16, -16);

    eq_section_build_buttons(&r->eq, buttons, "input");

    Obj *holder = plain_box(top, -1, LV_PCT(100), 0);
    ui_style_flex(holder, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, 0);
    eq_section_build_graph(&r->eq, holder, PAGE_BG, "input");
}

void build_cards(input_rec *r, Obj *editing) {
    Obj *cards = plain_box(editing, LV_PCT(100), LV_PCT(50), 0);
    ui_style_flex(cards, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  4);
    for (int k = 0; k < INPUT_PAGE_CARDS; ++k) {
        Obj *c = eq_section_build_card(&r->eq, cards, k, "input");
        obj_set_style_min_width(c, 120, LV_PART_MAIN);
        obj_set_height(c, LV_PCT(100));
        obj_set_flex_grow(c, 1);
    }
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
    ui_style_box(r->gate_btn, LV_PCT(50), LV_PCT(100), 0, LV_OPA_COVER, STEP_BUTTON_BG, 6, -1);
    obj_set_style_border_color(r->gate_btn, STEP_BUTTON_BORDER, LV_PART_MAIN);
    obj_set_style_bg_color(r->gate_btn, palette_main(LV_PALETTE_BLUE), LV_PART_MAIN | LV_STATE_PRESSED);
    obj_set_style_shadow_width(r->gate_btn, 0, LV_PART_MAIN);
    r->gate_label = label_create(r->gate_btn);
    obj_set_style_text_color(r->gate_label, 0xFFFF, LV_PART_MAIN);
    obj_center(r->gate_label);
    label_set_text(r->gate_label, "噪声门／限幅");

    Obj *tile_row = plain_box(left, LV_PCT(100), -1, 0);
    ui_style_flex(tile_row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 4);
    r->gain = make_tile(tile_row, "前置增益", "0dB");
    r->pan = make_tile(tile_row, "平衡", "L = R");
    r->phase = make_tile(tile_row, "相位", "0");
    r->gain->setObjectName("input.gain_tile");
    r->pan->setObjectName("input.pan_tile");
    r->phase->setObjectName("input.phase_tile");

    Obj *divider = obj_create(area);
    ui_style_box(divider, 1, LV_PCT(100), 0, LV_OPA_COVER, DIVIDER, 0, 0);

    Obj *right = plain_box(area, -1, LV_PCT(100), 0);
    ui_style_flex(right, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  4);
    for (int row = 0; row < INPUT_PAGE_SENDS / SENDS_PER_ROW; ++row) {
        Obj *line = plain_box(right, LV_PCT(100), -1, 0);
        ui_style_flex(line, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                      LV_FLEX_ALIGN_CENTER, 4);
        for (int k = row * SENDS_PER_ROW; k < (row + 1) * SENDS_PER_ROW; ++k) {
            r->sends[k] = make_tile(line, "", "0.0dB");
            r->sends[k]->setObjectName(QStringLiteral("input.send%1").arg(k));
            obj_set_style_min_width(r->sends[k], 100, LV_PART_MAIN);
        }
    }
}

void build_strip(input_rec *r, Obj *container) {
    Obj *holder = plain_box(container, LV_PCT(12), LV_PCT(100), 0);
    obj_set_style_max_width(holder, 140, LV_PART_MAIN);
    Obj *s = channel_strip_create(holder);
    r->strip_obj = s;
    s->setObjectName("input.strip");
    obj_set_size(s, LV_PCT(100), LV_PCT(100));
    obj_set_style_pad_all(s, 8, LV_PART_MAIN);
    obj_set_style_bg_color(s, STEP_BUTTON_BG, LV_PART_MAIN);
    obj_set_style_text_color(s, 0xFFFF, LV_PART_MAIN);
    obj_set_style_bg_color(channel_strip_get_name_button(s), STRIP_NAME_MONO, LV_PART_MAIN);
    Obj *fader = channel_strip_get_fader(s);
    fader_set_knob_image(fader, STRIP_KNOB_GREY);
    fader_set_fill_color(fader, STRIP_FILL);
    obj_add_flag(channel_strip_get_enter_button(s), LV_OBJ_FLAG_HIDDEN);
    strip_pan_selectable(s);
    channel_strip_set_meter_range(s, -1, 0, STRIP_METER_RANGE);
    channel_strip_set_meter_level(s, -1, 0);
}

std::string numbered(const char *key, int number) {
    return ui_text_fill(lang_lookup(key), "%d", std::to_string(number).c_str());
}

} // namespace

void input_view_build(input_rec *r, Obj *container) {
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
    build_cards(r, editing);
    build_tiles(r, editing);
    step_column_build(&r->steps, bottom, STEP_COLUMN_WIDTH, LV_PCT(100));
    r->steps.plus->setObjectName("input.plus");
    r->steps.minus->setObjectName("input.minus");
    r->steps.drag->setObjectName("input.drag");
    r->steps.arrow_up->setObjectName("input.arrow_up");
    r->steps.arrow_down->setObjectName("input.arrow_down");
    build_strip(r, container);

    static const int32_t SUB_IDS[] = {PAGE_CHARTS};
    r->sub = page_manager_create(container, SUB_IDS, 1);
    obj_add_flag(r->sub, LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_set_size(r->sub, LV_PCT(100), LV_PCT(100));
    obj_align(r->sub, LV_ALIGN_TOP_LEFT, 0, 0);
    // The sub-manager is a child of the container: it goes only with the page, after the page's
    // record has been freed, so it must not point back into that record.
}

void input_view_apply_texts(input_rec *r) {
    eq_section_apply_texts(&r->eq);
    label_set_text(r->gate_label, lang_lookup("噪声门／限幅"));
    value_tile_set_title(r->gain, lang_lookup("前置增益"));
    value_tile_set_title(r->pan, lang_lookup("平衡"));
    value_tile_set_title(r->phase, lang_lookup("相位"));
    ui_chip_set_text(channel_strip_get_enter_button(r->strip_obj), lang_lookup("进入"));
    ui_chip_set_text(channel_strip_get_mute_button(r->strip_obj), lang_lookup("静音"));
    ui_chip_set_text(channel_strip_get_solo_button(r->strip_obj), lang_lookup("监听"));

    // A stereo pair's left output is named by its own number.
    for (int o = 0; o < SEND_AUX_TILES; ++o) {
        const std::string t = is_stereo_left(STRIP_GROUP_OUTPUT, o)
                                  ? numbered("辅助输出%d", o + 1)
                                  : channel_name(STRIP_GROUP_OUTPUT, o).c_str();
        value_tile_set_title(r->sends[o], t.c_str());
    }
    value_tile_set_title(r->sends[SEND_FX1_TILE], channel_name(STRIP_GROUP_EFFECT, 0).c_str());
    value_tile_set_title(r->sends[SEND_FX2_TILE], channel_name(STRIP_GROUP_EFFECT, 1).c_str());
    value_tile_set_title(r->sends[MAIN_LEFT_TILE], lang_lookup("主输出(左)"));
    value_tile_set_title(r->sends[MAIN_RIGHT_TILE], lang_lookup("主输出(右)"));
}

void input_view_show_top_text(input_rec *r, const char *text) {
    channel_strip_set_top_text(r->strip_obj, text);
    obj_set_style_text_font(channel_strip_get_top_text(r->strip_obj),
                            ui_text_has_newline(text) ? ui_font_16 : ui_font_20, LV_PART_MAIN);
}

void input_view_show_name(input_rec *r, const char *text) {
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

void input_view_show_stereo(input_rec *r, bool stereo) {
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
}
