// The dynamics editor's widget tree: a dimming veil over the parent page holding the dialog, with
// the gate section (charts only), the compressor section, the step column and the close button.
// No handlers here: dyn_page.cpp adds them.
#include "pages/dyn_page_p.h"

#include "base/lang.h"
#include "widgets/dyn_curve.h"
#include "widgets/gate_graph.h"
#include "widgets/lvq/lvq.h"
#include "widgets/ui_toolkit.h"
#include "widgets/value_tile.h"

#include <cstdint>
#include <string>

using namespace lvq;

namespace {

// Out of 255, so the veil is 60% opaque and the parent page stays faintly visible around the
// dialog.
constexpr opa_t VEIL_OPA = 153;
constexpr color_t DIALOG_BG = 0x0000;
constexpr color_t DIALOG_SHADOW = 0x07E0;
constexpr int16_t DIALOG_SHADOW_WIDTH = 20;
constexpr color_t CLOSE_PRESSED = 0xF800;
constexpr color_t CLOSE_SYMBOL = 0xC618;
constexpr int16_t CLOSE_SIZE = 48;
constexpr color_t DIVIDER = 0x52CB;
constexpr color_t GATE_CURVE = 0x07E0;
constexpr color_t COMP_CURVE = 0xFFE0;
constexpr int16_t TILE_ROW_HEIGHT = 80;
constexpr int16_t STEP_COLUMN_MAX_WIDTH = 100;

// Gate level axis, the widget's second table; the time axis is the widget's default.
const eq_tick GATE_LEVEL_TICKS[] = {{-120, "", 0, 0},   {-100, "-100", 0, 0}, {-80, "-80", 0, 0},
                                    {-60, "-60", 0, 0}, {-40, "-40", 0, 0},   {-20, "-20", 0, 0},
                                    {0, "0", 0, 0}};
// Compressor input axis (every second value labelled) and output axis (all but the first).
const eq_tick COMP_IN_TICKS[] = {{-80, "-80", 0, 0}, {-70, "", 0, 0}, {-60, "-60", 0, 0}, {-50, "", 0, 0},
                                 {-40, "-40", 0, 0}, {-30, "", 0, 0}, {-20, "-20", 0, 0}, {-10, "", 0, 0},
                                 {0, "0", 0, 0},     {10, "10", 0, 0}};
const eq_tick COMP_OUT_TICKS[] = {
    {-80, "", 0, 0},    {-70, "-70", 0, 0}, {-60, "-60", 0, 0}, {-50, "-50", 0, 0}, {-40, "-40", 0, 0},
    {-30, "-30", 0, 0}, {-20, "-20", 0, 0}, {-10, "-10", 0, 0}, {0, "0", 0, 0},     {10, "10", 0, 0}};
constexpr int32_t GATE_LEVEL_TICK_COUNT = sizeof(GATE_LEVEL_TICKS) / sizeof(GATE_LEVEL_TICKS[0]);
// Counted from the input table but passed for the output table as well. Both have ten entries,
// from -80 to 10 in steps of 10, and must keep the same length, or the curve would be given a
// wrong count for one of them.
constexpr int32_t COMP_TICK_COUNT = sizeof(COMP_IN_TICKS) / sizeof(COMP_IN_TICKS[0]);

// Joins the variant's name and the part, for example "charts" and "ratio" to "charts.ratio". The
// tests find widgets by these names, so renaming a part breaks them.
void name(const dyn_rec *r, Obj *o, const char *part) {
    o->setObjectName(QString::fromUtf8(r->v->name) + "." + part);
}

// Leaves the box clickable. The callers here clear that flag themselves, so that a press on an
// empty part of a layout box is not caught by it.
Obj *plain_box(Obj *parent, int16_t w, int16_t h, int16_t pad) {
    Obj *o = obj_create(parent);
    ui_style_box(o, w, h, pad, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(o, LV_OBJ_FLAG_SCROLLABLE);
    return o;
}

// A centred flex row, gap apart.
Obj *centred_row(Obj *parent, int16_t w, int16_t h, int16_t gap) {
    Obj *row = plain_box(parent, w, h, 0);
    obj_clear_flag(row, LV_OBJ_FLAG_CLICKABLE);
    ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  gap);
    return row;
}

// The value given here is only a placeholder until show_word replaces it. The title is not set
// here but in dyn_view_apply_texts.
Obj *make_tile(Obj *parent, const char *value) {
    Obj *t = value_tile_create(parent);
    obj_set_style_text_font(t, ui_font_20, LV_PART_MAIN);
    obj_set_style_text_font(t, ui_font_24, LV_PART_ITEMS);
    value_tile_set_value(t, value);
    return t;
}

// A tile that shares its row with others: the row's height, an equal share of its width.
Obj *row_tile(Obj *row, const char *value) {
    Obj *t = make_tile(row, value);
    obj_set_height(t, LV_PCT(100));
    // Equal grow factors split the width left over after the gaps. With four tiles in a row, each
    // gets a quarter of what remains after three gaps of 8.
    obj_set_flex_grow(t, 1);
    return t;
}

// A section: a column of its title row (title and on switch), its graph and its tile rows.
Obj *section(Obj *dialog, int16_t width, int16_t gap, Obj **title, Obj **on_switch) {
    // Hands the title label and the switch back through the two out parameters. The title is still
    // empty at that point and the caller sets its text.
    Obj *s = plain_box(dialog, width, LV_PCT(100), 8);
    obj_clear_flag(s, LV_OBJ_FLAG_CLICKABLE);
    // Overrides only the top of the padding of 8 that plain_box has just set, so it has to come
    // after that call.
    obj_set_style_pad_top(s, 24, LV_PART_MAIN);
    ui_style_flex(s, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  gap);
    Obj *head = centred_row(s, LV_PCT(60), LV_SIZE_CONTENT, 4);
    *title = label_create(head);
    obj_set_style_text_color(*title, 0xFFFF, LV_PART_MAIN);
    obj_set_style_text_font(*title, ui_font_24, LV_PART_MAIN);
    *on_switch = switch_create(head);
    return s;
}

// The graph has no height of its own. It grows to fill what the title row and the tile rows leave
// free, so adding a row to a section makes its graph shorter.
void place_graph(Obj *graph, color_t curve) {
    obj_set_width(graph, LV_PCT(100));
    obj_set_flex_grow(graph, 1);
    obj_set_style_bg_color(graph, curve, LV_PART_INDICATOR);
}

// Called before build_compressor, because the dialog is a flex row and places its children in
// order of creation: gate, divider, compressor, step column.
void build_gate(dyn_rec *r, Obj *dialog) {
    Obj *s = section(dialog, LV_PCT(43), 4, &r->gate_title, &r->gate_switch);
    label_set_text(r->gate_title, "噪声门");
    r->gate_graph = gate_graph_create(s, nullptr, 0, GATE_LEVEL_TICKS, GATE_LEVEL_TICK_COUNT);
    place_graph(r->gate_graph, GATE_CURVE);
    // Only the threshold is a word of the mixer; the times are fixed.
    gate_graph_set_attack(r->gate_graph, 80);
    // These times repeat GATE_ATTACK, GATE_HOLD and GATE_RELEASE in dyn_page.cpp, which
    // gate_dragged applies again. Change both places together, or the curve changes shape on the
    // first drag.
    gate_graph_set_hold(r->gate_graph, 2300);
    gate_graph_set_release(r->gate_graph, 1500);
    Obj *row = centred_row(s, LV_PCT(60), LV_SIZE_CONTENT, 8);
    r->gate_threshold = make_tile(row, "0dB");
    obj_set_size(r->gate_threshold, LV_PCT(50), TILE_ROW_HEIGHT);

    // Created between the two sections so that the row layout places it there. The box has a
    // transparent background, and its border is what draws the line.
    Obj *divider = obj_create(dialog);
    ui_style_box(divider, 1, LV_PCT(80), 0, LV_OPA_TRANSP, 0x0000, 0, 1);
    obj_set_style_border_color(divider, DIVIDER, LV_PART_MAIN);
    obj_clear_flag(divider, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);

    name(r, r->gate_title, "gate_title");
    name(r, r->gate_switch, "gate_switch");
    name(r, r->gate_graph, "gate_graph");
    name(r, r->gate_threshold, "gate_threshold");
}

void build_compressor(dyn_rec *r, Obj *dialog, bool with_gate) {
    // Two sections of 43% take 86% of the dialog's width and leave the rest to the divider, the
    // gaps and the step column. Without the gate, the compressor takes 80%.
    Obj *s = section(dialog, with_gate ? LV_PCT(43) : LV_PCT(80), 8, &r->comp_title, &r->comp_switch);
    label_set_text(r->comp_title, "限幅");
    r->comp_graph = dyn_curve_create(s, COMP_IN_TICKS, COMP_TICK_COUNT, COMP_OUT_TICKS, COMP_TICK_COUNT);
    place_graph(r->comp_graph, COMP_CURVE);
    // Beside the gate two rows of two tiles; alone, one row of four.
    Obj *row = centred_row(s, LV_PCT(80), TILE_ROW_HEIGHT, 8);
    r->threshold = row_tile(row, "0dB");
    r->ratio = row_tile(row, "1:1.0");
    // Points row at a new second row, so the two tiles created next go there. Without the gate,
    // row is still the first one and they join threshold and ratio.
    if (with_gate) row = centred_row(s, LV_PCT(80), TILE_ROW_HEIGHT, 8);
    r->attack = row_tile(row, "10ms");
    r->release = row_tile(row, "100ms");

    name(r, r->comp_title, "comp_title");
    name(r, r->comp_switch, "comp_switch");
    name(r, r->comp_graph, "comp_graph");
    name(r, r->threshold, "threshold");
    name(r, r->ratio, "ratio");
    name(r, r->attack, "attack");
    name(r, r->release, "release");
}

// The column asks for the full width but is capped by its maximum width, so it stays narrow beside
// the sections.
void build_step_column(dyn_rec *r, Obj *dialog) {
    Obj *col = plain_box(dialog, LV_PCT(100), LV_PCT(100), 0);
    obj_clear_flag(col, LV_OBJ_FLAG_CLICKABLE);
    obj_set_style_max_width(col, STEP_COLUMN_MAX_WIDTH, LV_PART_MAIN);
    ui_style_flex(col, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  2);
    // Fills in plus, minus and drag in the record, so the names can only be given after this call.
    step_column_build(&r->steps, col, LV_PCT(100), LV_PCT(70));
    name(r, r->steps.plus, "plus");
    name(r, r->steps.minus, "minus");
    name(r, r->steps.drag, "drag");
}

void build_close(dyn_rec *r, Obj *dialog) {
    r->close = btn_create(dialog);
    name(r, r->close, "close");
    ui_style_box(r->close, CLOSE_SIZE, CLOSE_SIZE, 0, LV_OPA_COVER, 0x0000, LV_RADIUS_CIRCLE, 2);
    obj_set_style_bg_color(r->close, CLOSE_PRESSED, LV_PART_MAIN | LV_STATE_PRESSED);
    // Takes the button out of the dialog's flex row. Otherwise the layout would place it as one
    // more item after the step column, and the alignment to the corner would have no effect.
    obj_add_flag(r->close, LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_align(r->close, LV_ALIGN_TOP_LEFT, 0, 0);
    Obj *x = label_create(r->close);
    obj_set_style_text_font(x, font_montserrat(24), LV_PART_MAIN);
    obj_set_style_text_color(x, CLOSE_SYMBOL, LV_PART_MAIN);
    label_set_text(x, LV_SYMBOL_CLOSE);
    obj_center(x);
}

} // namespace

void dyn_view_build(dyn_rec *r, Obj *container) {
    // A gate slot of -1 means that the variant has no gate. Slot 0 would count as a real one.
    const bool with_gate = r->v->gate_on >= 0;
    container->setObjectName(r->v->name);
    ui_style_box(container, LV_PCT(100), LV_PCT(100), 0, VEIL_OPA, 0x0000, 0, 0);
    obj_clear_flag(container, LV_OBJ_FLAG_SCROLLABLE);

    Obj *d = obj_create(container);
    r->dialog = d;
    name(r, d, "dialog");
    ui_style_box(d, LV_PCT(80), LV_PCT(80), 12, LV_OPA_COVER, DIALOG_BG, 12, 0);
    obj_set_style_shadow_color(d, DIALOG_SHADOW, LV_PART_MAIN);
    obj_set_style_shadow_opa(d, LV_OPA_COVER, LV_PART_MAIN);
    obj_set_style_shadow_width(d, DIALOG_SHADOW_WIDTH, LV_PART_MAIN);
    obj_clear_flag(d, LV_OBJ_FLAG_SCROLLABLE);
    ui_style_flex(d, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, 4);
    obj_center(d);

    if (with_gate) build_gate(r, d);
    build_compressor(r, d, with_gate);
    build_step_column(r, d);
    build_close(r, d);
    // Comes last because it sets titles on the compressor's label and tiles without checking that
    // they exist.
    dyn_view_apply_texts(r);
}

// May be called again at any time after the build, as dyn_enter does. The Chinese source texts are
// the lookup keys, so changing one here also means changing its translation entry.
void dyn_view_apply_texts(dyn_rec *r) {
    // Only the gate's widgets are tested for null, since outcomp has none. The compressor's exist
    // in both dialogs.
    if (r->gate_title) label_set_text(r->gate_title, lang_lookup("噪声门"));
    if (r->gate_threshold) value_tile_set_title(r->gate_threshold, lang_lookup("阈值"));
    label_set_text(r->comp_title, lang_lookup("限幅"));
    value_tile_set_title(r->threshold, lang_lookup("阈值"));
    value_tile_set_title(r->ratio, lang_lookup("比例"));
    value_tile_set_title(r->attack, lang_lookup("启动时间"));
    value_tile_set_title(r->release, lang_lookup("释放时间"));
}
