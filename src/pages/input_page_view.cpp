// The input page's widget tree: the EQ area at the top, the cards, tiles and step column below, the
// channel strip at the right edge and the hidden dynamics sub-manager; their texts and the look that
// follows the strip. No handlers here: input_page.cpp adds them.
#include "pages/input_page_p.h"

#include "pages/channel_page_view.h"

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

constexpr color_t DIVIDER = 0x630C;
constexpr const char *KNOB_GREEN = "0:res/assets/slider/normal/img_slider_green.png";
// Has to divide INPUT_PAGE_SENDS evenly, because the row count is an integer division: 10 / 5
// gives 2 full rows, while 12 sends would still give 2 rows and leave tiles 10 and 11 null.
constexpr int SENDS_PER_ROW = 5;

void set_hidden(Obj *obj, bool hidden) {
    if (hidden)
        obj_add_flag(obj, LV_OBJ_FLAG_HIDDEN);
    else
        obj_clear_flag(obj, LV_OBJ_FLAG_HIDDEN);
}

// Splits the tile area into two columns with a thin divider between them: the dynamics button
// above gain, pan and polarity in the left 36 percent, the sends in the right one. Every tile
// pointer goes into the record, since the text and stereo functions below reach the tiles through
// it.
void build_tiles(input_rec *r, Obj *editing) {
    Obj *area = channel_page_tile_area(editing);

    Obj *left = channel_page_box(area, LV_PCT(36), LV_PCT(100), 0);
    ui_style_flex(left, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  4);
    Obj *gate_row = channel_page_tile_row(left);
    r->gate_btn = btn_create(gate_row);
    ui_style_box(r->gate_btn, LV_PCT(50), LV_PCT(100), 0, LV_OPA_COVER, STEP_BUTTON_BG, 6, -1);
    obj_set_style_border_color(r->gate_btn, STEP_BUTTON_BORDER, LV_PART_MAIN);
    obj_set_style_bg_color(r->gate_btn, palette_main(LV_PALETTE_BLUE), LV_PART_MAIN | LV_STATE_PRESSED);
    obj_set_style_shadow_width(r->gate_btn, 0, LV_PART_MAIN);
    r->gate_label = label_create(r->gate_btn);
    obj_set_style_text_color(r->gate_label, 0xFFFF, LV_PART_MAIN);
    obj_center(r->gate_label);
    label_set_text(r->gate_label, "噪声门／限幅");

    Obj *tile_row = channel_page_tile_row(left);
    r->gain = channel_page_tile(tile_row, "前置增益", "0dB");
    r->pan = channel_page_tile(tile_row, "平衡", "L = R");
    r->phase = channel_page_tile(tile_row, "相位", "0");
    r->gain->setObjectName("input.gain_tile");
    r->pan->setObjectName("input.pan_tile");
    r->phase->setObjectName("input.phase_tile");

    Obj *divider = obj_create(area);
    ui_style_box(divider, 1, LV_PCT(100), 0, LV_OPA_COVER, DIVIDER, 0, 0);

    Obj *right = channel_page_box(area, -1, LV_PCT(100), 0);
    ui_style_flex(right, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  4);
    for (int row = 0; row < INPUT_PAGE_SENDS / SENDS_PER_ROW; ++row) {
        Obj *line = channel_page_tile_row(right);
        // The index runs on across the rows: row 0 makes tiles 0 to 4 and row 1 tiles 5 to 9, so
        // aux 6 (tile 5) opens the second row with the effect and main tiles after it.
        for (int k = row * SENDS_PER_ROW; k < (row + 1) * SENDS_PER_ROW; ++k) {
            // The title stays empty until input_view_apply_texts fills it, as it depends on the
            // language and the channel names.
            r->sends[k] = channel_page_tile(line, "", "0.0dB");
            r->sends[k]->setObjectName(QStringLiteral("input.send%1").arg(k));
            obj_set_style_min_width(r->sends[k], 100, LV_PART_MAIN);
        }
    }
}

} // namespace

void input_view_build(input_rec *r, Obj *container) {
    channel_page_frame frame;
    // The frame is a local that only carries pointers out of the shared builder; the parts needed
    // later are copied into the record.
    channel_page_build(container, &r->eq, &r->steps, "input", &frame);
    r->back = frame.back;
    r->strip_obj = frame.strip;
    build_tiles(r, frame.editing);
    // The strip starts with the same name colour and knob that input_view_show_stereo sets for a
    // mono strip.
    obj_set_style_bg_color(channel_strip_get_name_button(r->strip_obj), STRIP_NAME_MONO, LV_PART_MAIN);
    fader_set_knob_image(channel_strip_get_fader(r->strip_obj), STRIP_KNOB_GREY);
    strip_pan_selectable(r->strip_obj);

    // Static, so the list outlives this call even if the manager keeps the pointer.
    static const int32_t SUB_IDS[] = {PAGE_CHARTS};
    r->sub = page_manager_create(container, SUB_IDS, 1);
    // Hidden and outside the layout, the sub-manager takes no room from the page; at full size
    // from the top left corner it covers the whole page once shown.
    obj_add_flag(r->sub, LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_set_size(r->sub, LV_PCT(100), LV_PCT(100));
    obj_align(r->sub, LV_ALIGN_TOP_LEFT, 0, 0);
    // The sub-manager is a child of the container: it goes only with the page, after the page's
    // record has been freed, so it must not point back into that record.
}

// Needs a finished input_view_build, because it uses the tile pointers unchecked. It can run again
// after a language change, since each text is looked up afresh from its Chinese source text.
void input_view_apply_texts(input_rec *r) {
    eq_section_apply_texts(&r->eq);
    label_set_text(r->gate_label, lang_lookup("噪声门／限幅"));
    value_tile_set_title(r->gain, lang_lookup("前置增益"));
    value_tile_set_title(r->pan, lang_lookup("平衡"));
    value_tile_set_title(r->phase, lang_lookup("相位"));
    channel_page_strip_texts(r->strip_obj);
    for (int o = 0; o < SEND_AUX_TILES; ++o)
        value_tile_set_title(r->sends[o], channel_page_output_title(o).c_str());
    // The effect tiles take the names of effect units 0 and 1, so tile 6 maps to unit 0 and tile 7
    // to unit 1.
    value_tile_set_title(r->sends[SEND_FX1_TILE], channel_name(STRIP_GROUP_EFFECT, 0).c_str());
    value_tile_set_title(r->sends[SEND_FX2_TILE], channel_name(STRIP_GROUP_EFFECT, 1).c_str());
    value_tile_set_title(r->sends[MAIN_LEFT_TILE], lang_lookup("主输出(左)"));
    value_tile_set_title(r->sends[MAIN_RIGHT_TILE], lang_lookup("主输出(右)"));
}

// Sets every property in both directions, so a page moved from a stereo pair to a mono strip gets
// its phantom button and gain tile back.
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
    // Range and level follow the mode change, so the meters start again from 0 in the new mode.
    channel_strip_set_meter_range(s, -1, 0, STRIP_METER_RANGE);
    channel_strip_set_meter_level(s, -1, 0);
    set_hidden(r->gain, stereo);
}
