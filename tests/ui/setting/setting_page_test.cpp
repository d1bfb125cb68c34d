/*
 * Drives the settings page through its menu, its header and the model hooks, and reads the outcome
 * back from widget text, state, coordinates and a screenshot. The fixture opens the page before a
 * test body runs, so the tests begin on the sub-page of entry 0. A tap on an entry switches a page
 * manager nested inside the settings page, and title and checked row have to follow that switch.
 * The MENU table is the shared expectation that ties entry index, page id and English title
 * together. Tests about leaving the page switch to the home page, advance the clock so the change
 * takes effect, and then open the settings again.
 */
#include "setting_fixture.h"

#include "find_obj.h"

#include "base/lang.h"
#include "model/param.h"
#include "model/ui_hooks.h"
#include "pages/scene_page.h"
#include "pages/setting_page.h"
#include "system/page_manager.h"
#include "widgets/lvq/widgets/image.h"
#include "widgets/lvq/widgets/label.h"

#include <QByteArray>

#include <string>

using namespace lvq;
using setting_test::SettingShell;

namespace {

struct SettingPage : SettingShell {
    void SetUp() override {
        SettingShell::SetUp();
        open_settings();
    }
    // Asks the nested manager, so the result is a sub-page id such as PAGE_NETWORK while
    // ui_current_page_id() still reports PAGE_SETTING.
    static int32_t sub_page() { return page_manager_current_id(setting_page_manager()); }
    static std::string title() { return text(ui_test::find("setting.title")); }
    static bool checked(int entry) { return obj_has_state(setting_page_entry(entry), LV_STATE_CHECKED); }
    // Counts over all entries, because looking at the tapped row alone would miss an earlier row
    // that was left checked.
    static int checked_count() {
        int n = 0;
        for (int i = 0; i < SETTING_ENTRY_COUNT; ++i)
            n += checked(i) ? 1 : 0;
        return n;
    }
};

struct menu_case {
    int entry;
    int32_t page;
    const char *title;
};

// Rows are in entry order, so MENU[i].entry is i; tests index the table directly and depend on
// that.
const menu_case MENU[] = {
    {0, PAGE_SET_MODE, "Mode"},     {1, PAGE_SET_COPY, "Copy"},  {2, PAGE_NETWORK, "Network"},
    {3, PAGE_SET_LANG, "Language"}, {4, PAGE_SET_SYS, "System"},
};

TEST_F(SettingPage, opens_on_the_scene_sub_page_with_the_first_entry_checked) {
    EXPECT_EQ(ui_current_page_id(), PAGE_SETTING);
    EXPECT_EQ(sub_page(), PAGE_SET_MODE);
    EXPECT_EQ(title(), "Mode");
    EXPECT_EQ(text(ui_test::find("setting.header_title")), "Setting");
    EXPECT_EQ(setting_page_checked_entry(), 0);
    EXPECT_EQ(checked_count(), 1);
    for (const menu_case &c : MENU)
        EXPECT_EQ(text(ui_test::find("setting.entry" + std::to_string(c.entry) + ".label")), c.title)
            << c.entry;
    EXPECT_NE(scene_cell(1), nullptr) << "the scene page is built inside the settings page";
}

TEST_F(SettingPage, tapping_an_entry_shows_its_sub_page_and_title_and_checks_only_that_entry) {
    // Begins with 2 because entry 0 is already checked on opening. The order 2, 4, 1, 3, 0 makes
    // each tap a real change, including the last one back to entry 0.
    for (const menu_case &c : {MENU[2], MENU[4], MENU[1], MENU[3], MENU[0]}) {
        tap(setting_page_entry(c.entry));
        EXPECT_EQ(sub_page(), c.page) << c.title;
        EXPECT_EQ(title(), c.title);
        EXPECT_EQ(setting_page_checked_entry(), c.entry);
        EXPECT_TRUE(checked(c.entry));
        EXPECT_EQ(checked_count(), 1) << c.title;
    }
}

TEST_F(SettingPage, the_sub_pages_live_in_the_settings_page_own_manager) {
    Obj *manager = setting_page_manager();
    for (const menu_case &c : MENU)
        EXPECT_TRUE(page_manager_has(manager, c.page)) << c.title;
    // The same id must be unknown to the main manager, otherwise a sub-page could be reached as a
    // top-level page.
    EXPECT_FALSE(page_manager_has(ui_main_manager, PAGE_SET_MODE));
    tap(setting_page_entry(2));
    Obj *network = page_manager_container(manager, PAGE_NETWORK);
    ASSERT_NE(network, nullptr);
    EXPECT_TRUE(obj_is_visible(network));
    EXPECT_FALSE(obj_is_visible(page_manager_container(manager, PAGE_SET_MODE)));
}

TEST_F(SettingPage, tapping_the_checked_entry_keeps_it_checked_and_changes_nothing) {
    tap(setting_page_entry(2));
    Obj *network = page_manager_container(setting_page_manager(), PAGE_NETWORK);
    tap(setting_page_entry(2));
    EXPECT_TRUE(checked(2));
    EXPECT_EQ(checked_count(), 1);
    EXPECT_EQ(sub_page(), PAGE_NETWORK);
    EXPECT_EQ(title(), "Network");
    // The same container pointer before and after shows that the second tap did not rebuild the
    // sub-page.
    EXPECT_EQ(page_manager_container(setting_page_manager(), PAGE_NETWORK), network);
}

TEST_F(SettingPage, a_new_visit_after_the_network_page_opens_on_the_scene_page) {
    tap(setting_page_entry(2));
    // A precondition: unless the network page was really shown, finding the scene page after the
    // return would prove nothing.
    ASSERT_EQ(sub_page(), PAGE_NETWORK);
    ui_switch_page(PAGE_HOME, 0);
    ui_test_advance(40);
    open_settings();
    EXPECT_EQ(sub_page(), PAGE_SET_MODE);
    EXPECT_EQ(setting_page_checked_entry(), 0);
    EXPECT_EQ(checked_count(), 1);
    EXPECT_EQ(title(), "Mode");
}

TEST_F(SettingPage, the_menu_rows_carry_their_icons_recoloured_white) {
    const char *icons[] = {"png_icon_mode", "png_icon_copy", "png_icon_network", "png_icon_lang",
                           "png_icon_setting"};
    for (int i = 0; i < SETTING_ENTRY_COUNT; ++i) {
        Obj *icon = obj_get_child(setting_page_entry(i), 0);
        ASSERT_NE(img_get_src(icon), nullptr);
        // For row 0 the expected source is 0:res/setting/png_icon_mode.png. The icon is child 0 of
        // the row, so the order of the row's children matters here.
        EXPECT_EQ(img_get_src(icon)->text(), "0:res/setting/" + QByteArray(icons[i]) + ".png");
        Area a;
        obj_get_coords(icon, &a);
        // Area edges are inclusive, hence the + 1: an icon from x 10 to x 41 is 32 pixels wide.
        EXPECT_EQ(a.x2 - a.x1 + 1, 32) << i;
        EXPECT_EQ(a.y2 - a.y1 + 1, 32) << i;
        // 0xFFFF has all 5, 6 and 5 colour bits set, which is white in RGB565; full opacity lets
        // nothing of the picture's own colour through.
        EXPECT_EQ(obj_get_style_img_recolor(icon, LV_PART_MAIN), 0xFFFF);
        EXPECT_EQ(obj_get_style_img_recolor_opa(icon, LV_PART_MAIN), LV_OPA_COVER);
    }
}

TEST_F(SettingPage, a_parameter_reaches_the_scene_page_only_while_it_is_visible) {
    // The hook is called directly, without a frame from the mixer. The value 6 must survive the
    // later 9, since the settings page passes a parameter on to the visible sub-page alone.
    ui_hooks.page_on_param(PARAM_SCENE_CURRENT, 6, 0);
    EXPECT_EQ(scene_page_selected(), 6);
    tap(setting_page_entry(2));
    ui_hooks.page_on_param(PARAM_SCENE_CURRENT, 9, 0);
    EXPECT_EQ(scene_page_selected(), 6) << "the network page is visible and has no on_param";
}

TEST_F(SettingPage, a_scene_name_reaches_the_visible_scene_page) {
    ui_hooks.page_on_scene_name(3, "Choir");
    EXPECT_EQ(text(scene_cell(3)), "Choir");
    tap(setting_page_entry(1));
    ui_hooks.page_on_scene_name(4, "Band");
    // The cell can still be read while its page is hidden, which is how the test sees that the
    // name was not delivered.
    EXPECT_NE(text(scene_cell(4)), "Band") << "the copy page is visible";
}

TEST_F(SettingPage, hiding_and_showing_reach_the_visible_sub_page) {
    // The import watch serves as the visible trace of the scene page's show and hide calls: it
    // runs after show and is stopped by hide.
    EXPECT_TRUE(scene_page_import_watch_running());
    ui_switch_page(PAGE_HOME, 0);
    ui_test_advance(40);
    EXPECT_FALSE(scene_page_import_watch_running()) << "the scene page's hide ran";
    open_settings();
    EXPECT_TRUE(scene_page_import_watch_running()) << "and its show";
}

TEST_F(SettingPage, leaving_the_scene_page_through_the_menu_stops_its_import_watch) {
    tap(setting_page_entry(3));
    EXPECT_FALSE(scene_page_import_watch_running());
    tap(setting_page_entry(0));
    EXPECT_TRUE(scene_page_import_watch_running());
}

TEST_F(SettingPage, tapping_the_header_goes_to_the_fader_layer_page) {
    tap(ui_test::find("setting.header"));
    EXPECT_EQ(ui_current_page_id(), PAGE_HOME_LAYER);
}

TEST_F(SettingPage, retranslation_sets_every_text_in_the_new_language) {
    // Moves off entry 0 first, so the title has to be rebuilt from the checked entry and not from
    // the first one.
    tap(setting_page_entry(2));
    lang_select("zh-cn");
    settings_retranslate();
    EXPECT_EQ(text(ui_test::find("setting.header_title")), "设置");
    const char *zh[] = {"模式", "复制", "网络", "语言", "系统"};
    for (int i = 0; i < SETTING_ENTRY_COUNT; ++i)
        EXPECT_EQ(text(ui_test::find("setting.entry" + std::to_string(i) + ".label")), zh[i]);
    EXPECT_EQ(title(), "网络") << "the title of the checked entry";
    // A title set by a later tap must also come out in the new language, not just the texts
    // rewritten by the retranslation.
    tap(setting_page_entry(4));
    EXPECT_EQ(title(), "系统");
}

TEST_F(SettingPage, the_checked_row_is_tinted_and_the_others_are_not) {
    // Samples one pixel 40 in from the row's right edge and 4 below its top. A new screenshot is
    // taken on each call, so the result shows the state after the latest tap, and it is reduced to
    // RGB565 to compare with a color_t.
    auto colour_at = [](const Obj *o) {
        Area a;
        obj_get_coords(o, &a);
        return rgb888_to_rgb565(ui_test_screenshot().pixel(a.x2 - 40, a.y1 + 4));
    };
    // In RGB565 this is red 6, green 12, blue 6, a dark grey.
    const color_t page_bg = 0x3186;
    EXPECT_EQ(colour_at(setting_page_entry(1)), page_bg);
    // The tint's exact value is left open: it must differ from the background, and the next
    // checked row must show the same one.
    const color_t tinted = colour_at(setting_page_entry(0));
    EXPECT_NE(tinted, page_bg);
    tap(setting_page_entry(1));
    EXPECT_EQ(colour_at(setting_page_entry(1)), tinted);
    EXPECT_EQ(colour_at(setting_page_entry(0)), page_bg);
}

TEST_F(SettingPage, the_sub_page_texts_are_those_of_the_menu) {
    // The lookup returns the Chinese text even though the page shows "Mode" for the same id. An id
    // that is no sub-page gives an empty string, not a null pointer.
    EXPECT_STREQ(setting_sub_page_text(PAGE_SET_MODE), "模式");
    EXPECT_STREQ(setting_sub_page_text(PAGE_SET_SYS), "系统");
    EXPECT_STREQ(setting_sub_page_text(PAGE_HOME), "");
}

TEST_F(SettingPage, the_layout_puts_the_menu_left_and_the_sub_page_right_of_it) {
    Area menu_row, title, scene;
    obj_get_coords(setting_page_entry(0), &menu_row);
    obj_get_coords(ui_test::find("setting.title"), &title);
    obj_get_coords(page_manager_container(setting_page_manager(), PAGE_SET_MODE), &scene);
    EXPECT_EQ(menu_row.x2 - menu_row.x1 + 1, SETTING_MENU_WIDTH);
    EXPECT_EQ(menu_row.y2 - menu_row.y1 + 1, SETTING_ENTRY_HEIGHT);
    EXPECT_GT(title.x1, menu_row.x2);
    EXPECT_GT(scene.x1, menu_row.x2);
    EXPECT_GE(scene.y1, title.y2);
    // The window is 1280 by 800 and edges are inclusive, so the last column is 1279 and the
    // sub-page ends at 1275; in the same way it ends at row 795.
    EXPECT_EQ(scene.x2, 1280 - 1 - 4) << "right padding 4";
    EXPECT_EQ(scene.y2, 800 - 1 - 4) << "bottom padding 4";
}

} // namespace
