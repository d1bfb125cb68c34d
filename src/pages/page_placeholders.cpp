// Stand-ins for the pages that are not built yet: each shows its name, so that navigation, the
// control surface's page keys and the tour work. The pages that host a page manager of their own
// (output) holds it below its name, with the sub-page's stand-in in it; the settings
// page (pages/setting_page.cpp) holds the stand-ins of its sub-pages the same way.
#include "pages/input_page.h"
#include "pages/pages.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

using namespace lvq;

namespace {

constexpr color_t PAGE_BG = 0x2945;
constexpr color_t NAME_COLOR = 0xFFFF;
constexpr color_t SUB_BG = 0x3186;

const int32_t OUTPUT_SUB_IDS[] = {PAGE_OUTCOMP};

Obj *g_sub_manager[PAGE_COUNT] = {};
// The argument each channel page was last entered with.
int32_t g_shown[PAGE_COUNT] = {};
bool g_entered[PAGE_COUNT] = {};

const char *page_name(int32_t id) {
    const page_ops *ops = id >= 0 && id < PAGE_COUNT ? page_table[id] : nullptr;
    return ops && ops->name ? ops->name : "";
}

Obj *name_label(Obj *parent, int32_t id, const Font *font) {
    Obj *label = label_create(parent);
    obj_set_style_text_color(label, NAME_COLOR, LV_PART_MAIN);
    obj_set_style_text_font(label, font, LV_PART_MAIN);
    label_set_text(label, page_name(id));
    return label;
}

void placeholder_create(Obj *container, int32_t id) {
    ui_style_box(container, LV_PCT(100), LV_PCT(100), 0, LV_OPA_COVER, PAGE_BG, 0, 0);
    obj_center(name_label(container, id, ui_font_32));
}

void sub_placeholder_create(Obj *container, int32_t id) {
    ui_style_box(container, LV_PCT(100), LV_PCT(100), 0, LV_OPA_COVER, SUB_BG, 0, 0);
    obj_center(name_label(container, id, ui_font_24));
}

void host_create(Obj *container, int32_t id, const int32_t *sub_ids, int32_t count) {
    ui_style_box(container, LV_PCT(100), LV_PCT(100), 8, LV_OPA_COVER, PAGE_BG, 0, 0);
    ui_style_flex(container, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 8);
    name_label(container, id, ui_font_32);
    Obj *area = obj_create(container);
    ui_style_box(area, LV_PCT(100), -1, 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(area, LV_OBJ_FLAG_SCROLLABLE);
    g_sub_manager[id] = page_manager_create(area, sub_ids, count);
    obj_add_event_cb(
        g_sub_manager[id], [](Event *e) { *static_cast<Obj **>(event_get_user_data(e)) = nullptr; },
        LV_EVENT_DELETE, &g_sub_manager[id]);
}

void output_create(Obj *c, int32_t id) {
    host_create(c, id, OUTPUT_SUB_IDS, 1);
}
void output_show(Obj *) {
    page_manager_switch(g_sub_manager[PAGE_OUTPUT], PAGE_OUTCOMP, 0);
}

// A channel page entered with a negative argument keeps the strip it showed.
int channel_enter(Obj *, int32_t id, int32_t argument) {
    if (argument >= 0) {
        g_shown[id] = argument;
        g_entered[id] = true;
    }
    return 0;
}
int output_enter(Obj *c, int32_t argument) {
    return channel_enter(c, PAGE_OUTPUT, argument);
}
int efx_enter(Obj *c, int32_t argument) {
    return channel_enter(c, PAGE_EFX, argument);
}

} // namespace

int pages_shown_index(int32_t page_id) {
    if (page_id == PAGE_INPUT) return input_page_entered() ? input_page_current_strip() : -1;
    if (page_id != PAGE_INPUT && page_id != PAGE_OUTPUT && page_id != PAGE_EFX) return -1;
    return g_entered[page_id] ? g_shown[page_id] : -1;
}

// A page whose module defines its record leaves this list (home: pages/home_page.cpp,
// home_layer: pages/layer_page.cpp, setting: pages/setting_page.cpp, set_mode: pages/scene_page.cpp,
// set_lang: pages/lang_page.cpp, set_sys: pages/devinfo_page.cpp, input: pages/input_page.cpp,
// charts and outcomp: pages/dyn_page.cpp).
#define PLACEHOLDER(var, ID, NAME, CREATE)                                                                   \
    const page_ops var = {ID,      NAME,    CREATE,  nullptr, nullptr, nullptr,                              \
                          nullptr, nullptr, nullptr, nullptr, nullptr}

const page_ops page_efx_ops = {
    PAGE_EFX, "efx",  placeholder_create, nullptr, nullptr, efx_enter, nullptr, nullptr, nullptr,
    nullptr,  nullptr};
PLACEHOLDER(page_set_copy_ops, PAGE_SET_COPY, "set_copy", sub_placeholder_create);
PLACEHOLDER(page_network_ops, PAGE_NETWORK, "network", sub_placeholder_create);

const page_ops page_output_ops = {PAGE_OUTPUT, "output", output_create, nullptr, output_show, output_enter,
                                  nullptr,     nullptr,  nullptr,       nullptr, nullptr};
