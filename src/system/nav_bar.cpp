/*
 * Builds the navigation bar once and keeps its widgets in a single heap record, g_nav, which the
 * update functions look up. nav_bar_create fills that record cell by cell, and deleting the bar
 * widget frees it, after which a new bar can be made. Taps become page switches through
 * ui_switch_page; levels come in through nav_bar_set_meter, which picks the meter of a strip and
 * turns decibels into a slider position. The connection look depends on the stored online flag and
 * the global link_kind, so it has to be redrawn when either changes.
 */
#include "system/nav_bar.h"

#include "link/link_kind.h"

#include "base/lang.h"
#include "model/strip.h"
#include "platform/asset.h"
#include "system/device_list.h"
#include "system/page_manager.h"
#include "values/value_ladder.h"
#include "values/value_type.h"
#include "widgets/lvq/widgets/bar.h"
#include "widgets/lvq/widgets/image.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <string>

using namespace lvq;

namespace {

constexpr color_t BAR_BG = 0x4208;
constexpr color_t CELL_BORDER = 0xA514;
constexpr color_t CHECKED_BG = 0xE8EC; // palette pink
constexpr color_t DIVIDER = 0x630C;
constexpr color_t WHITE = 0xFFFF;
constexpr color_t OFFLINE_RED = 0xF800;
constexpr color_t ONLINE_GREEN = 0x07E0;
// Level at which a meter is full. Its index on the VT_FADER ladder becomes the slider range, and
// louder levels are held there.
constexpr double METER_TOP_DB = 10.0;

// Keys for lang_lookup, used when a cell is made and again by nav_bar_retranslate. This table,
// ITEM_WIDTHS and ITEM_ACTIONS share one index, so an item is added or moved in all three
// together.
const char *const ITEM_TEXTS[NAV_ITEM_COUNT] = {"主页", "推子层", "辅助输出", "多媒体", "系统设置"};
const int16_t ITEM_WIDTHS[NAV_ITEM_COUNT] = {112, 160, 120, 112, 112};

struct nav_item_action {
    int32_t page;
    int32_t argument;
};
// Items 1 and 2 open the same page and differ only in the argument passed on to its enter
// function, 0 or 1.
const nav_item_action ITEM_ACTIONS[NAV_ITEM_COUNT] = {
    {PAGE_HOME, 0}, {PAGE_HOME_LAYER, 0}, {PAGE_HOME_LAYER, 1}, {PAGE_PLAYER, 0}, {PAGE_SETTING, 0}};

struct nav_bar_state {
    Obj *bar = nullptr;
    Obj *items[NAV_ITEM_COUNT] = {};
    Obj *labels[NAV_ITEM_COUNT] = {};
    Obj *layer_meters[NAV_LAYER_METERS] = {};
    Obj *aux_meters[NAV_AUX_METERS] = {};
    Obj *indicator = nullptr;
    Obj *demo_label = nullptr; // beside the indicator while the link is the in-process demo mixer
    bool online = false;
    ui_radio_group *group = nullptr;
};

nav_bar_state *g_nav = nullptr;

// The item number travels inside the user data pointer, packed there by item_cell, and is
// range-checked before it indexes ITEM_ACTIONS.
void item_tapped(Event *e) {
    intptr_t i = reinterpret_cast<intptr_t>(event_get_user_data(e));
    if (i < 0 || i >= NAV_ITEM_COUNT) return;
    ui_switch_page(ITEM_ACTIONS[i].page, ITEM_ACTIONS[i].argument);
}

void indicator_tapped(Event *) {
    ui_switch_page(PAGE_HOME_LAYER, 0);
    device_list_open();
}

// Releases the radio group and the record on the bar's delete event. Clearing g_nav makes later
// update calls return early and lets nav_bar_create build again.
void bar_deleted(Event *e) {
    nav_bar_state *s = static_cast<nav_bar_state *>(event_get_user_data(e));
    if (!s) return;
    ui_radio_group_delete(s->group);
    if (g_nav == s) g_nav = nullptr;
    delete s;
}

Obj *item_cell(Obj *bar, int i, nav_bar_state *s) {
    Obj *cell = obj_create(bar);
    ui_style_box(cell, ITEM_WIDTHS[i], LV_PCT(100), 0, LV_OPA_TRANSP, 0x0000, 4, 1);
    obj_set_style_border_color(cell, CELL_BORDER, LV_PART_MAIN);
    obj_set_style_bg_color(cell, CHECKED_BG, LV_PART_MAIN | LV_STATE_CHECKED);
    obj_set_style_bg_opa(cell, LV_OPA_50, LV_PART_MAIN | LV_STATE_CHECKED);
    // Cells 1 and 2 hold a meter row under their label instead of an icon, and drop the gap
    // between the two.
    bool meters = i == 1 || i == 2;
    ui_style_flex(cell, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  meters ? 0 : 2);
    obj_add_flag(cell, LV_OBJ_FLAG_CHECKABLE);
    obj_clear_flag(cell, LV_OBJ_FLAG_SCROLLABLE);
    obj_add_event_cb(cell, item_tapped, LV_EVENT_SHORT_CLICKED,
                     reinterpret_cast<void *>(static_cast<intptr_t>(i)));

    Obj *label = label_create(cell);
    obj_set_style_text_font(label, ui_font_16, LV_PART_MAIN);
    obj_set_style_text_color(label, WHITE, LV_PART_MAIN);
    label_set_text(label, lang_lookup(ITEM_TEXTS[i]));
    cell->setObjectName(QStringLiteral("nav_bar.item%1").arg(i));
    s->items[i] = cell;
    s->labels[i] = label;
    return cell;
}

void item_icon(Obj *cell, const char *path) {
    Obj *img = img_create(cell);
    img_set_src(img, asset_path(path));
    // Recolouring at full opacity paints the whole picture white, so only its shape matters, not
    // its own colours.
    obj_set_style_img_recolor(img, WHITE, LV_PART_MAIN);
    obj_set_style_img_recolor_opa(img, LV_OPA_COVER, LV_PART_MAIN);
}

void meter_row(Obj *cell, Obj **meters, int count) {
    Obj *row = obj_create(cell);
    ui_style_box(row, LV_PCT(100), -1, 4, LV_OPA_TRANSP, 0x0000, 0, 0);
    ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_SPACE_AROUND, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 4);
    obj_clear_flag(row, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);
    for (int k = 0; k < count; ++k) {
        Obj *m = slider_create(row);
        obj_set_size(m, 4, LV_PCT(100));
        // The sliders serve purely as displays: without the clickable flag a tap falls through to
        // the cell and still selects the item.
        obj_clear_flag(m, LV_OBJ_FLAG_CLICKABLE);
        obj_set_style_pad_all(m, 1, LV_PART_KNOB);
        // The range comes from the same maximum that nav_bar_meter_position clamps to, so a
        // computed position fits it.
        slider_set_range(m, 0, nav_bar_meter_max());
        slider_set_value(m, 0, LV_ANIM_OFF);
        meters[k] = m;
    }
}

// Changes demo_label and indicator, so both must exist before the call. It takes the record as a
// parameter because g_nav is not set yet when nav_bar_create first calls it.
void set_indicator_look(nav_bar_state *s) {
    img_set_src(s->indicator,
                asset_path(s->online ? "res/common/img_online.png" : "res/common/img_offline.png"));
    obj_set_style_img_recolor(s->indicator, s->online ? ONLINE_GREEN : OFFLINE_RED, LV_PART_MAIN);
    obj_set_style_img_recolor_opa(s->indicator, LV_OPA_COVER, LV_PART_MAIN);
    if (link_kind == LINK_KIND_DEMO)
        obj_clear_flag(s->demo_label, LV_OBJ_FLAG_HIDDEN);
    else
        obj_add_flag(s->demo_label, LV_OBJ_FLAG_HIDDEN);
}

} // namespace

// A negative ladder index becomes 0, so the slider range is never reversed.
int32_t nav_bar_meter_max() {
    int top = ladder_index(VT_FADER, METER_TOP_DB);
    return top > 0 ? top : 0;
}

// Clamps at both ends: with a maximum of 60, an index of 65 would give 60 and an index of -1 would
// give 0.
int32_t nav_bar_meter_position(double level_db) {
    int pos = ladder_index(VT_FADER, level_db);
    int32_t top = nav_bar_meter_max();
    if (pos < 0) return 0;
    return pos > top ? top : pos;
}

Obj *nav_bar_create(Obj *parent) {
    // A second call returns the existing bar and ignores its parent argument.
    if (g_nav) return g_nav->bar;
    nav_bar_state *s = new nav_bar_state;
    Obj *bar = obj_create(parent);
    bar->setObjectName("nav_bar");
    ui_style_box(bar, LV_PCT(100), NAV_BAR_HEIGHT, 2, LV_OPA_COVER, BAR_BG, 0, 0);
    obj_set_style_pad_left(bar, 4, LV_PART_MAIN);
    ui_style_flex(bar, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, 4);
    obj_clear_flag(bar, LV_OBJ_FLAG_SCROLLABLE);
    s->bar = bar;

    // The row places its children in creation order, so the calls from here on fix the order from
    // left to right: three items, the divider, two items, the spacer, then the holder with the
    // demo label and the indicator.
    item_icon(item_cell(bar, 0, s), "res/common/img_home.png");
    meter_row(item_cell(bar, 1, s), s->layer_meters, NAV_LAYER_METERS);
    meter_row(item_cell(bar, 2, s), s->aux_meters, NAV_AUX_METERS);

    Obj *divider = obj_create(bar);
    ui_style_box(divider, 1, LV_PCT(100), 0, LV_OPA_COVER, DIVIDER, 0, 0);
    obj_clear_flag(divider, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);

    item_icon(item_cell(bar, 3, s), "res/media/img_usb_music.png");
    item_icon(item_cell(bar, 4, s), "res/setting/png_icon_setting.png");

    Obj *spacer = obj_create(bar);
    ui_style_box(spacer, -1, LV_PCT(100), 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(spacer, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);

    Obj *holder = obj_create(bar);
    ui_style_box(holder, LV_SIZE_CONTENT, LV_SIZE_CONTENT, 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(holder, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);
    ui_style_flex(holder, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  8);
    s->demo_label = label_create(holder);
    s->demo_label->setObjectName("nav_bar.demo");
    label_set_text(s->demo_label, lang_lookup("Demo (no mixer)"));
    obj_set_style_text_color(s->demo_label, ONLINE_GREEN, LV_PART_MAIN);
    obj_set_style_text_font(s->demo_label, ui_font_16, LV_PART_MAIN);
    s->indicator = img_create(holder);
    s->indicator->setObjectName("nav_bar.indicator");
    obj_add_flag(s->indicator, LV_OBJ_FLAG_CLICKABLE);
    obj_add_event_cb(s->indicator, indicator_tapped, LV_EVENT_SHORT_CLICKED, nullptr);
    set_indicator_look(s);

    s->group = ui_radio_group_create(s->items, NAV_ITEM_COUNT);
    // From here the delete event owns the record. g_nav is set last, when the widget pointers used
    // by the update functions are filled in.
    obj_add_event_cb(bar, bar_deleted, LV_EVENT_DELETE, s);
    g_nav = s;
    return bar;
}

// The bar pointer is only compared with the live bar, not followed, so a call with an outdated one
// has no effect.
void nav_bar_set_online(Obj *bar, bool online) {
    if (!g_nav || !bar || g_nav->bar != bar) return;
    g_nav->online = online;
    set_indicator_look(g_nav);
}

// Nothing here watches link_kind, so a change of link shows only after this call or
// nav_bar_set_online.
void nav_bar_refresh_indicator() {
    if (g_nav) set_indicator_look(g_nav);
}

// Layer slots 0 to 12 take the inputs of the same index, slot 13 takes input 24, effects start at
// slot 14 and OUTPUT_MAIN_L takes slot 16; effect 1, for example, goes to slot 15. EFFECT_COUNT
// must therefore stay at 2 or below, or effects would run into slot 16. Aux slots 0 to 4 take the
// outputs of the same index.
void nav_bar_set_meter(Obj *bar, uint8_t group, uint8_t index, double level_db) {
    if (!g_nav || !bar || g_nav->bar != bar) return;
    Obj *meter = nullptr;
    if (group == STRIP_GROUP_INPUT && index <= 12)
        meter = g_nav->layer_meters[index];
    else if (group == STRIP_GROUP_INPUT && index == 24)
        meter = g_nav->layer_meters[13];
    else if (group == STRIP_GROUP_EFFECT && index < EFFECT_COUNT)
        meter = g_nav->layer_meters[14 + index];
    else if (group == STRIP_GROUP_OUTPUT && index <= 4)
        meter = g_nav->aux_meters[index];
    else if (group == STRIP_GROUP_OUTPUT && index == OUTPUT_MAIN_L)
        meter = g_nav->layer_meters[16];
    // A strip without a meter, such as input 13, leaves the pointer null and its level is dropped.
    if (meter) slider_set_value(meter, nav_bar_meter_position(level_db), LV_ANIM_OFF);
}

void nav_bar_retranslate() {
    if (!g_nav) return;
    for (int i = 0; i < NAV_ITEM_COUNT; ++i)
        label_set_text(g_nav->labels[i], lang_lookup(ITEM_TEXTS[i]));
}

Obj *nav_bar_get() {
    return g_nav ? g_nav->bar : nullptr;
}

Obj *nav_bar_layer_meter(int index) {
    return g_nav && index >= 0 && index < NAV_LAYER_METERS ? g_nav->layer_meters[index] : nullptr;
}

Obj *nav_bar_aux_meter(int index) {
    return g_nav && index >= 0 && index < NAV_AUX_METERS ? g_nav->aux_meters[index] : nullptr;
}

bool nav_bar_is_online() {
    return g_nav && g_nav->online;
}
