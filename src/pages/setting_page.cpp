/*
 * Builds a page out of a menu column and a content column, and runs a second page manager inside
 * the content column. setting_create allocates one setting_rec, hangs it on the container's
 * user_data and fills it; the page slots get it back through rec_of, while the free functions at
 * the end, which are given no container, use g_setting. A tapped row goes through the radio group
 * to entry_selected, which sets the title and switches the inner manager. The other page slots
 * look up the manager's current sub-page and pass the call on if it has a handler. The container's
 * delete event frees the record.
 */
#include "pages/setting_page.h"

#include "base/lang.h"
#include "model/panel.h"
#include "platform/asset.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/widgets/image.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <cstdint>

using namespace lvq;

// Index i ties this table to SUB_PAGE_TEXTS, ENTRY_ICONS and the record's entries, labels and
// titles, so an entry is added or moved in all three tables together. setting_show opens index 0.
const int32_t SETTING_SUB_PAGES[SETTING_ENTRY_COUNT] = {PAGE_SET_MODE, PAGE_SET_COPY, PAGE_NETWORK,
                                                        PAGE_SET_LANG, PAGE_SET_SYS};

namespace {

constexpr color_t WHITE = 0xFFFF;
constexpr color_t PAGE_BG = 0x3186;
constexpr color_t ENTRY_BG = 0x763E;
// On LVGL's opacity scale of 0 to 255 this is about 30 %, and DIVIDER_OPA about 40 %.
constexpr opa_t ENTRY_CHECKED_OPA = 76;
constexpr color_t DIVIDER = 0x9CF3; // palette grey
constexpr opa_t DIVIDER_OPA = 102;
// With the shift by ENTRY_PAD_LEFT a line spans 12 to 192 of the 200 wide menu, which leaves
// ENTRY_PAD_RIGHT (8) free on the right, so it lines up with the row contents.
constexpr coord_t DIVIDER_WIDTH = 180;
constexpr coord_t ENTRY_PAD_LEFT = 12, ENTRY_PAD_RIGHT = 8;

// These are the keys handed to lang_lookup as well as source texts; changing one changes what is
// looked up.
const char *const SUB_PAGE_TEXTS[SETTING_ENTRY_COUNT] = {"模式", "复制", "网络", "语言", "系统"};
const char *const ENTRY_ICONS[SETTING_ENTRY_COUNT] = {
    "res/setting/png_icon_mode.png", "res/setting/png_icon_copy.png", "res/setting/png_icon_network.png",
    "res/setting/png_icon_lang.png", "res/setting/png_icon_setting.png"};

// One per page instance, created in setting_create and deleted in page_deleted. The Obj pointers
// are plain references into the container's widget tree.
struct setting_rec {
    Obj *container = nullptr;
    Obj *menu = nullptr;
    Obj *header = nullptr;
    Obj *header_title = nullptr;
    Obj *list = nullptr;
    Obj *entries[SETTING_ENTRY_COUNT] = {};
    Obj *labels[SETTING_ENTRY_COUNT] = {};
    // The translated label and title of each entry (the same text), kept so that a selection
    // needs no lookup.
    const char *titles[SETTING_ENTRY_COUNT] = {};
    // Not a widget of the tree, so page_deleted has to delete it explicitly.
    ui_radio_group *group = nullptr;
    Obj *content = nullptr;
    Obj *title_bar = nullptr;
    Obj *title = nullptr;
    Obj *area = nullptr;
    Obj *manager = nullptr;
};

// The language page reaches the page through this.
setting_rec *g_setting = nullptr;

// Gives null for a null container and after page_deleted has cleared user_data. The cast is valid
// only for a container that setting_create has filled.
setting_rec *rec_of(const Obj *container) {
    return container ? static_cast<setting_rec *>(container->user_data) : nullptr;
}

// Gives -1 for a null row as well, which is how callers recognise that nothing is selected.
int entry_index(const setting_rec *r, const Obj *row) {
    for (int i = 0; i < SETTING_ENTRY_COUNT; ++i)
        if (row && r->entries[i] == row) return i;
    return -1;
}

// The visible sub-page and its container, null before the first switch.
const page_ops *visible_sub_page(const setting_rec *r, Obj **page) {
    *page = nullptr;
    // Accepts a null record, so the slots can pass the result of rec_of straight in and test only
    // the returned ops.
    return r && r->manager ? page_manager_current(r->manager, page) : nullptr;
}

// Refreshes the cached titles along with the labels, because entry_selected and setting_show read
// the cache and would otherwise bring back the previous language.
void retranslate(setting_rec *r) {
    label_set_text(r->header_title, lang_lookup("设置"));
    for (int i = 0; i < SETTING_ENTRY_COUNT; ++i) {
        r->titles[i] = lang_lookup(setting_sub_page_text(SETTING_SUB_PAGES[i]));
        label_set_text(r->labels[i], r->titles[i]);
    }
    // With no row checked the title keeps its present text.
    const int checked = entry_index(r, ui_radio_group_get_selected(r->group));
    if (checked >= 0) label_set_text(r->title, r->titles[checked]);
}

void entry_selected(ui_radio_group *group, Obj *row) {
    setting_rec *r = static_cast<setting_rec *>(ui_radio_group_get_user_data(group));
    const int i = r ? entry_index(r, row) : -1;
    if (i < 0) return;
    label_set_text(r->title, r->titles[i]);
    page_manager_switch(r->manager, SETTING_SUB_PAGES[i], 0);
}

void header_clicked(Event *) {
    ui_switch_page(PAGE_HOME_LAYER, -1);
    lamps_refresh_all();
}

// Runs when the container is deleted. g_setting is cleared only if it still points at this record,
// since a page created later may have taken it over. The record goes last, as every step before it
// reads from it.
void page_deleted(Event *e) {
    setting_rec *r = static_cast<setting_rec *>(event_get_user_data(e));
    ui_radio_group_delete(r->group);
    if (g_setting == r) g_setting = nullptr;
    r->container->user_data = nullptr;
    delete r;
}

// ---- building ----

Obj *plain_box(Obj *parent, coord_t w, coord_t h) {
    Obj *o = obj_create(parent);
    ui_style_box(o, w, h, 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    // The clickable flag is left alone: the header and the menu rows need it, while the title bar
    // and the area clear it themselves.
    obj_clear_flag(o, LV_OBJ_FLAG_SCROLLABLE);
    return o;
}

Obj *white_label(Obj *parent, const Font *font) {
    Obj *label = label_create(parent);
    obj_set_style_text_color(label, WHITE, LV_PART_MAIN);
    obj_set_style_text_font(label, font, LV_PART_MAIN);
    return label;
}

Obj *divider(Obj *parent, coord_t w, coord_t h) {
    Obj *d = obj_create(parent);
    ui_style_box(d, w, h, 0, DIVIDER_OPA, DIVIDER, 0, 0);
    obj_clear_flag(d, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);
    return d;
}

void make_header(setting_rec *r) {
    r->header = plain_box(r->menu, LV_PCT(100), SETTING_HEADER_HEIGHT);
    r->header->setObjectName("setting.header");
    ui_style_flex(r->header, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 8);
    obj_set_style_pad_left(r->header, 12, LV_PART_MAIN);
    obj_add_event_cb(r->header, header_clicked, LV_EVENT_CLICKED, nullptr);
    // The arrow is an LVGL symbol character, which the Montserrat fonts contain, hence a different
    // font from the title beside it.
    label_set_text(white_label(r->header, font_montserrat(16)), LV_SYMBOL_LEFT);
    r->header_title = white_label(r->header, ui_font_32);
    r->header_title->setObjectName("setting.header_title");
}

void make_entry(setting_rec *r, int i) {
    Obj *row = plain_box(r->list, LV_PCT(100), SETTING_ENTRY_HEIGHT);
    obj_set_style_pad_left(row, ENTRY_PAD_LEFT, LV_PART_MAIN);
    obj_set_style_pad_right(row, ENTRY_PAD_RIGHT, LV_PART_MAIN);
    ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, 8);
    obj_set_style_bg_color(row, ENTRY_BG, LV_PART_MAIN);
    // The opacity is set for the checked state only. Otherwise the row keeps the transparent
    // background from plain_box, so the colour above shows on the selected row alone.
    obj_set_style_bg_opa(row, ENTRY_CHECKED_OPA, LV_PART_MAIN | LV_STATE_CHECKED);

    Obj *icon = img_create(row);
    img_set_src(icon, asset_path(ENTRY_ICONS[i]));
    obj_set_style_img_recolor(icon, WHITE, LV_PART_MAIN);
    // Full recolour paints the icon's visible pixels plain white, whatever colours the image file
    // has.
    obj_set_style_img_recolor_opa(icon, LV_OPA_COVER, LV_PART_MAIN);

    r->labels[i] = white_label(row, ui_font_24);
    r->labels[i]->setObjectName(QStringLiteral("setting.entry%1.label").arg(i));

    Obj *arrow = white_label(row, font_montserrat(16));
    label_set_text(arrow, LV_SYMBOL_RIGHT);
    // Takes the arrow out of the row's flex layout, which would otherwise place it right after the
    // label; the alignment below then pins it to the right edge.
    obj_add_flag(arrow, LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_align(arrow, LV_ALIGN_RIGHT_MID, 0, 0);
    row->setObjectName(QStringLiteral("setting.entry%1").arg(i));
    r->entries[i] = row;
}

// Builds the widgets but opens no sub-page; that is left to setting_show. The record is attached
// and its delete callback registered before any child is made.
void setting_create(Obj *container, int32_t) {
    setting_rec *r = new setting_rec;
    r->container = container;
    container->user_data = r;
    g_setting = r;
    obj_add_event_cb(container, page_deleted, LV_EVENT_DELETE, r);

    ui_style_box(container, LV_PCT(100), LV_PCT(100), 4, LV_OPA_COVER, PAGE_BG, 0, 0);
    obj_set_style_pad_left(container, 0, LV_PART_MAIN);
    ui_style_flex(container, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  0);
    obj_clear_flag(container, LV_OBJ_FLAG_SCROLLABLE);

    r->menu = plain_box(container, SETTING_MENU_WIDTH, LV_PCT(100));
    ui_style_flex(r->menu, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  4);
    make_header(r);
    r->list = plain_box(r->menu, LV_PCT(100), -1);
    ui_style_flex(r->list, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  0);
    for (int i = 0; i < SETTING_ENTRY_COUNT; ++i) {
        make_entry(r, i);
        // Lines go between rows only: five entries get four, with none below the last. The shift
        // is a translation, so it does not alter the column layout.
        if (i < SETTING_ENTRY_COUNT - 1)
            obj_set_style_translate_x(divider(r->list, DIVIDER_WIDTH, 1), ENTRY_PAD_LEFT, LV_PART_MAIN);
    }
    // The group is built from r->entries, so it has to come after the loop that fills them. Its
    // user data is set before the callback that reads it.
    r->group = ui_radio_group_create(r->entries, SETTING_ENTRY_COUNT);
    ui_radio_group_set_user_data(r->group, r);
    ui_radio_group_set_cb(r->group, entry_selected);

    divider(container, 1, LV_PCT(100));

    r->content = plain_box(container, -1, LV_PCT(100));
    ui_style_flex(r->content, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  LV_FLEX_ALIGN_START, 0);
    obj_set_style_pad_left(r->content, 4, LV_PART_MAIN);
    r->title_bar = plain_box(r->content, LV_PCT(100), SETTING_TITLE_HEIGHT);
    obj_clear_flag(r->title_bar, LV_OBJ_FLAG_CLICKABLE);
    r->title = white_label(r->title_bar, ui_font_22);
    r->title->setObjectName("setting.title");
    // Placeholder that stays until a row is checked or setting_show writes the first title.
    label_set_text(r->title, "Title");
    obj_center(r->title);
    r->area = plain_box(r->content, LV_PCT(100), -1);
    obj_clear_flag(r->area, LV_OBJ_FLAG_CLICKABLE);
    r->manager = page_manager_create(r->area, SETTING_SUB_PAGES, SETTING_ENTRY_COUNT);

    // Has to come last, since it writes to the header, every label and the title and asks the
    // group for its selection.
    retranslate(r);
}

// ---- page slots: the visible sub-page gets what the page gets ----

void setting_hide(Obj *container) {
    Obj *page = nullptr;
    // The sub-page stays current in the inner manager while the settings page is hidden, so the
    // next setting_show finds it there.
    const page_ops *ops = visible_sub_page(rec_of(container), &page);
    if (ops && ops->hide) ops->hide(page);
}

void setting_show(Obj *container) {
    setting_rec *r = rec_of(container);
    if (!r) return;
    Obj *page = nullptr;
    const page_ops *ops = visible_sub_page(r, &page);
    // Goes to the sub-page left over from the previous visit, before the switch below moves to the
    // first one. On the first visit there is none and the call is skipped.
    if (ops && ops->show) ops->show(page);
    retranslate(r);
    ui_radio_group_select(r->group, r->entries[0]);
    // Title and sub-page are set here directly, so the result does not depend on whether selecting
    // from code runs entry_selected.
    label_set_text(r->title, r->titles[0]);
    page_manager_switch(r->manager, SETTING_SUB_PAGES[0], 0);
}

void setting_on_step(Obj *container, int control, int16_t delta) {
    Obj *page = nullptr;
    const page_ops *ops = visible_sub_page(rec_of(container), &page);
    if (ops && ops->on_step) ops->on_step(page, control, delta);
}

void setting_on_param(Obj *container, ParamId id, uint16_t value, uint8_t origin) {
    Obj *page = nullptr;
    // Only the visible sub-page hears of the change; the other four get nothing from here.
    const page_ops *ops = visible_sub_page(rec_of(container), &page);
    if (ops && ops->on_param) ops->on_param(page, id, value, origin);
}

void setting_on_scene_name(Obj *container, int n, const char *text) {
    Obj *page = nullptr;
    const page_ops *ops = visible_sub_page(rec_of(container), &page);
    if (ops && ops->on_scene_name) ops->on_scene_name(page, n, text);
}

} // namespace

// The initialisers are positional, so their order must follow the fields of page_ops. A slot given
// as nullptr passes nothing on to the sub-pages.
const page_ops page_setting_ops = {
    PAGE_SETTING, "setting",       setting_create,   setting_hide, setting_show,          nullptr,
    nullptr,      setting_on_step, setting_on_param, nullptr,      setting_on_scene_name,
};

const char *setting_sub_page_text(int32_t id) {
    // Searches by page id, not by menu index: PAGE_NETWORK is found at index 2 and gives "网络".
    for (int i = 0; i < SETTING_ENTRY_COUNT; ++i)
        if (SETTING_SUB_PAGES[i] == id) return SUB_PAGE_TEXTS[i];
    return "";
}

void settings_retranslate() {
    if (g_setting) retranslate(g_setting);
}

Obj *setting_page_entry(int index) {
    // Valid indexes are 0 to 4; -1 or 5 gives null, just as a missing page does.
    return g_setting && index >= 0 && index < SETTING_ENTRY_COUNT ? g_setting->entries[index] : nullptr;
}

int setting_page_checked_entry() {
    // Also -1 when the page exists but no row is checked.
    return g_setting ? entry_index(g_setting, ui_radio_group_get_selected(g_setting->group)) : -1;
}

Obj *setting_page_manager() {
    return g_setting ? g_setting->manager : nullptr;
}
