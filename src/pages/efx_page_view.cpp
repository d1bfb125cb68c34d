// The effects page's widget tree: the channel-page frame (EQ area, cards, step column, strip) with
// the effect and parameter tiles and the sends in its tile area, the gold return strip, and the two
// pickers; their texts. No handlers here: efx_page.cpp adds them.
#include "pages/channel_page_view.h"
#include "pages/efx_page_p.h"

#include "base/lang.h"
#include "values/names.h"
#include "values/value_str.h"
#include "values/value_text.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/lvq/lvq.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"
#include "widgets/value_tile.h"

#include <QString>

using namespace lvq;

namespace {

constexpr color_t DIVIDER_BORDER = 0x52CB;
constexpr int SENDS_PER_ROW = 4;
// Unit 0 offers the effect types 1-16, unit 1 the types 17-32.
constexpr int TYPES_PER_UNIT = EFX_PICKER_ENTRIES;

Obj *efx_tile(Obj *row, const char *title, const char *value, const char *name) {
    Obj *t = channel_page_tile(row, title, value);
    obj_set_style_min_width(t, 100, LV_PART_MAIN);
    t->setObjectName(QString::fromUtf8(name));
    return t;
}

// The select label at the effect tile's top left and the edit image at its top right, both over
// the tile and outside its layout.
void build_effect_marks(efx_rec *r) {
    r->select = label_create(r->effect);
    r->select->setObjectName("efx.select");
    obj_set_style_text_font(r->select, ui_font_20, LV_PART_MAIN);
    obj_set_style_text_color(r->select, palette_main(LV_PALETTE_LIGHT_BLUE), LV_PART_MAIN);
    obj_add_flag(r->select, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_align(r->select, LV_ALIGN_TOP_LEFT, 4, 2);
    label_set_text(r->select, "选择效果");

    r->edit = img_create(r->effect);
    r->edit->setObjectName("efx.edit");
    img_set_src(r->edit, EDIT_ICON_IMAGE);
    obj_add_flag(r->edit, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_HIDDEN);
    obj_set_style_img_recolor(r->edit, 0xFFFF, LV_PART_MAIN);
    obj_set_style_img_recolor_opa(r->edit, LV_OPA_COVER, LV_PART_MAIN);
    obj_align(r->edit, LV_ALIGN_TOP_RIGHT, 0, 0);
}

void build_tiles(efx_rec *r, Obj *editing) {
    Obj *area = channel_page_tile_area(editing);

    Obj *left = channel_page_box(area, LV_PCT(35), LV_PCT(100), 0);
    ui_style_flex(left, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  4);
    r->effect = efx_tile(channel_page_tile_row(left), "效果", "-", "efx.effect_tile");
    build_effect_marks(r);
    Obj *params = channel_page_tile_row(left);
    r->param1 = efx_tile(params, "参数1", "-", "efx.param1_tile");
    r->param2 = efx_tile(params, "参数2", "-", "efx.param2_tile");

    Obj *divider = obj_create(area);
    ui_style_box(divider, 1, LV_PCT(95), 0, LV_OPA_TRANSP, 0x0000, 0, 1);
    obj_set_style_border_color(divider, DIVIDER_BORDER, LV_PART_MAIN);

    Obj *right = channel_page_box(area, -1, LV_PCT(100), 0);
    ui_style_flex(right, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  4);
    for (int row = 0; row < EFX_PAGE_SENDS / SENDS_PER_ROW; ++row) {
        Obj *line = channel_page_tile_row(right);
        for (int k = row * SENDS_PER_ROW; k < (row + 1) * SENDS_PER_ROW; ++k)
            r->sends[k] =
                efx_tile(line, "", "0.0dB", QStringLiteral("efx.send%1").arg(k).toUtf8().constData());
    }
}

void style_strip(Obj *s) {
    obj_set_style_bg_color(channel_strip_get_name_button(s), STRIP_NAME_EFFECT, LV_PART_MAIN);
    fader_set_knob_image(channel_strip_get_fader(s), STRIP_KNOB_GOLD);
    channel_strip_hide_phantom(s);
    channel_strip_hide_pan(s);
}

// The program picker's entry k reads "k + 1. <type name>"; the type picker's only the name.
void name_picker_entries(efx_rec *r) {
    for (int k = 0; k < EFX_PICKER_ENTRIES; ++k) {
        const char *type_name = fx_type_name(TYPES_PER_UNIT * (r->unit > 0 ? 1 : 0) + k + 1);
        value_str numbered;
        value_str_builder(numbered).integer(k + 1).str(". ").str(type_name);
        efx_picker_set_entry_text(r->programs, k, numbered.c_str());
        efx_picker_set_entry_text(r->types, k, type_name);
    }
}

} // namespace

void efx_view_build(efx_rec *r, Obj *container) {
    channel_page_frame frame;
    channel_page_build(container, &r->eq, &r->steps, "efx", &frame);
    r->back = frame.back;
    r->strip_obj = frame.strip;
    build_tiles(r, frame.editing);
    style_strip(r->strip_obj);
}

void efx_view_apply_texts(efx_rec *r) {
    eq_section_apply_texts(&r->eq);
    label_set_text(r->select, lang_lookup("选择效果"));
    value_tile_set_title(r->param1, lang_lookup("参数1"));
    value_tile_set_title(r->param2, lang_lookup("参数2"));
    for (int o = 0; o < EFX_OUTPUT_SENDS; ++o)
        value_tile_set_title(r->sends[o], channel_page_output_title(o).c_str());
    value_tile_set_title(r->sends[EFX_MAIN_LEFT_TILE], lang_lookup("主输出(左)"));
    value_tile_set_title(r->sends[EFX_MAIN_RIGHT_TILE], lang_lookup("主输出(右)"));
    channel_page_strip_texts(r->strip_obj);
    efx_picker_apply_texts(r->programs);
    efx_picker_apply_texts(r->types);
    name_picker_entries(r);
}
