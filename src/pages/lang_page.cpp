/*
 * Lets the user choose between two languages with checkable labels joined in a radio group.
 * lang_create builds the labels and a hidden notice, and lang_show checks the label that matches
 * the stored setting. A choice comes back through the group's callback, which stores the language
 * code first and, only if that worked, retranslates the surroundings and reveals the notice. The
 * page's record hangs on the container and is freed with it; g_lang points to the same record for
 * the query that gets no container.
 */
#include "pages/lang_page.h"

#include "pages/setting_page.h"
#include "platform/settings.h"
#include "system/dialog_kit.h"
#include "system/nav_bar.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <cstring>

using namespace lvq;

namespace {

constexpr color_t OPTION_BG = 0x4A49;
// Fixed texts: each option names its language in that language, and the notice speaks both.
const char *const OPTION_TEXTS[LANG_OPTION_COUNT] = {"English", "简体中文"};
// Indexed by lang_option like the two arrays beside it, so all three must keep the enum's order.
// These codes are both written to the setting and compared exactly when it is read back; the
// longest must fit the 16-byte buffer in check_stored.
const char *const OPTION_VALUES[LANG_OPTION_COUNT] = {"en", "zh-cn"};
const char *const OPTION_OBJECT_NAMES[LANG_OPTION_COUNT] = {"lang.en", "lang.zh"};
constexpr const char *RESTART_NOTICE =
    "\n请重启软件以使更改生效. \nPlease restart the software for the changes to take effect.\n";

struct lang_page_rec {
    Obj *container = nullptr;
    Obj *options[LANG_OPTION_COUNT] = {};
    ui_radio_group *group = nullptr;
    Obj *notice = nullptr;
};

lang_page_rec *g_lang = nullptr;

lang_page_rec *rec_of(const Obj *container) {
    return container ? static_cast<lang_page_rec *>(container->user_data) : nullptr;
}

// Returns -1 for a null member, which could otherwise match an option slot that is still null.
int option_of(const lang_page_rec *r, const Obj *member) {
    for (int k = 0; k < LANG_OPTION_COUNT; ++k)
        if (member && r->options[k] == member) return k;
    return -1;
}

// Frees the group before the record that holds its pointer. g_lang is cleared only if it still
// points here, so a page created later keeps its own record.
void page_deleted(Event *e) {
    lang_page_rec *r = static_cast<lang_page_rec *>(event_get_user_data(e));
    ui_radio_group_delete(r->group);
    if (g_lang == r) g_lang = nullptr;
    r->container->user_data = nullptr;
    delete r;
}

// Checks the option of the stored setting (none when it is missing or another value).
void check_stored(lang_page_rec *r) {
    char value[16] = "";
    Obj *checked = nullptr;
    // A negative result counts as no setting and leaves nothing checked. A stored "zh-cn" matches
    // at k = 1 and checks the Chinese option.
    if (settings_read("app", "LANG", value, sizeof value) >= 0)
        for (int k = 0; k < LANG_OPTION_COUNT; ++k)
            if (std::strcmp(value, OPTION_VALUES[k]) == 0) checked = r->options[k];
    ui_radio_group_select(r->group, checked);
}

void option_selected(ui_radio_group *group, Obj *member) {
    lang_page_rec *r = static_cast<lang_page_rec *>(ui_radio_group_get_user_data(group));
    if (!r) return;
    const int k = option_of(r, member);
    if (k < 0) return;
    // Storing comes first because everything after it assumes success. On failure check_stored
    // moves the check mark back to the language still in the setting.
    if (settings_write_lang(OPTION_VALUES[k]) != 0) {
        // Not stored: the restart would not bring the choice, so the notice stays hidden.
        check_stored(r);
        return;
    }
    settings_retranslate();
    nav_bar_retranslate();
    // Brings the coordinates up to date before the notice is placed against the Chinese option.
    obj_update_layout(r->container);
    obj_clear_flag(r->notice, LV_OBJ_FLAG_HIDDEN);
    // The alignment is worked out once from the current coordinates and does not follow later
    // moves, so it is repeated at each choice.
    obj_align_to(r->notice, r->options[LANG_OPTION_ZH], LV_ALIGN_OUT_BOTTOM_MID, 0, 0);
}

void lang_create(Obj *container, int32_t) {
    lang_page_rec *r = new lang_page_rec;
    r->container = container;
    container->user_data = r;
    g_lang = r;
    obj_add_event_cb(container, page_deleted, LV_EVENT_DELETE, r);
    ui_style_box(container, LV_PCT(100), LV_PCT(100), -1, LV_OPA_TRANSP, 0x0000, -1, 0);
    obj_clear_flag(container, LV_OBJ_FLAG_SCROLLABLE);

    Obj *column = dialog_box(container, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    obj_center(column);
    ui_style_flex(column, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 16);
    for (int k = 0; k < LANG_OPTION_COUNT; ++k) {
        Obj *o = label_create(column);
        ui_style_box(o, LANG_OPTION_WIDTH, LANG_OPTION_HEIGHT, 0, LV_OPA_COVER, OPTION_BG, 4, 0);
        obj_set_style_bg_color(o, palette_main(LV_PALETTE_LIGHT_BLUE), LV_PART_MAIN | LV_STATE_CHECKED);
        obj_set_style_bg_opa(o, LV_OPA_COVER, LV_PART_MAIN | LV_STATE_CHECKED);
        obj_set_style_text_color(o, DIALOG_TEXT, LV_PART_MAIN);
        ui_label_center_text(o);
        // Labels take no presses by default, and the checked colour set above needs the checkable
        // state.
        obj_add_flag(o, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_CHECKABLE);
        label_set_text(o, OPTION_TEXTS[k]);
        o->setObjectName(OPTION_OBJECT_NAMES[k]);
        r->options[k] = o;
    }
    // The group is made after the loop, when every option pointer is filled.
    r->group = ui_radio_group_create(r->options, LANG_OPTION_COUNT);
    ui_radio_group_set_user_data(r->group, r);
    ui_radio_group_set_cb(r->group, option_selected);

    r->notice = label_create(container);
    r->notice->setObjectName("lang.notice");
    obj_set_style_text_color(r->notice, DIALOG_RED, LV_PART_MAIN);
    obj_set_style_text_font(r->notice, ui_font_24, LV_PART_MAIN);
    obj_set_style_text_align(r->notice, LV_TEXT_ALIGN_CENTER, LV_PART_MAIN);
    obj_add_flag(r->notice, LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_HIDDEN);
    label_set_text(r->notice, RESTART_NOTICE);
}

void lang_show(Obj *container) {
    lang_page_rec *r = rec_of(container);
    if (!r) return;
    for (int k = 0; k < LANG_OPTION_COUNT; ++k)
        label_set_text(r->options[k], OPTION_TEXTS[k]);
    // Reads the setting at each showing, so the check mark follows the stored value and not the
    // last press.
    check_stored(r);
}

} // namespace

// The entries go by position in page_ops; this page fills the create and show slots.
const page_ops page_set_lang_ops = {
    PAGE_SET_LANG, "set_lang", lang_create, nullptr, lang_show, nullptr,
    nullptr,       nullptr,    nullptr,     nullptr, nullptr,
};

int lang_page_checked() {
    return g_lang ? option_of(g_lang, ui_radio_group_get_selected(g_lang->group)) : -1;
}
