// Stand-ins for the pages that are not built yet: each shows its name, so that navigation, the
// control surface's page keys and the tour work. The pages that host a page manager of their own
// (input, output, settings) hold their sub-pages in it.
#include "pages/efx_page.h"
#include "pages/input_page.h"
#include "pages/output_page.h"
#include "pages/pages.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

using namespace lvq;

namespace {

constexpr color_t PAGE_BG = 0x2945;
constexpr color_t NAME_COLOR = 0xFFFF;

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

} // namespace

int pages_shown_index(int32_t page_id) {
    if (page_id == PAGE_INPUT) return input_page_entered() ? input_page_current_strip() : -1;
    if (page_id == PAGE_OUTPUT) return output_page_entered() ? output_page_current_bus() : -1;
    if (page_id == PAGE_EFX) return efx_page_entered() ? efx_page_current_unit() : -1;
    return -1;
}

// A page whose module defines its record leaves this list (home: pages/home_page.cpp,
// home_layer: pages/layer_page.cpp, setting: pages/setting_page.cpp, set_mode: pages/scene_page.cpp,
// set_lang: pages/lang_page.cpp, set_sys: pages/devinfo_page.cpp, input: pages/input_page.cpp,
// charts and outcomp: pages/dyn_page.cpp, output: pages/output_page.cpp, efx: pages/efx_page.cpp).
#define PLACEHOLDER(var, ID, NAME, CREATE)                                                                   \
    const page_ops var = {ID,      NAME,    CREATE,  nullptr, nullptr, nullptr,                              \
                          nullptr, nullptr, nullptr, nullptr, nullptr}

PLACEHOLDER(page_player_ops, PAGE_PLAYER, "player", placeholder_create);
