/*
 * Checks the language page against a settings file of its own: the stored LANG decides which
 * option is checked, and a tap writes the new value and shows a restart notice. The texts on
 * screen stay in the running language until the next start. A test writes the file first and opens
 * the page afterwards, since the page looks the setting up when it is shown; stored() then reads
 * the file back.
 */
#include "lock_fixture.h"

#include "find_obj.h"

#include "base/lang.h"
#include "pages/lang_page.h"
#include "pages/setting_page.h"
#include "platform/settings.h"
#include "system/nav_bar.h"
#include "widgets/lvq/widgets/label.h"

#include <cstdio>
#include <string>

using namespace lvq;

namespace lock_test {
namespace {

struct LangPage : DeviceShell {
    void write_file(const char *content) {
        FILE *f = std::fopen(settings_file.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(content, f);
        std::fclose(f);
    }
    static std::string stored() {
        char value[32] = "";
        // A negative result means that nothing was read; it gets a text of its own, so a missing
        // entry cannot pass for an empty one.
        return settings_read("app", "LANG", value, sizeof value) >= 0 ? value : "<missing>";
    }
};

TEST_F(LangPage, shows_both_options_in_their_own_language_whatever_the_interface_speaks) {
    open_entry(3);
    EXPECT_EQ(text(ui_test::find("lang.en")), "English");
    EXPECT_EQ(text(ui_test::find("lang.zh")), "简体中文");
    EXPECT_TRUE(hidden(ui_test::find("lang.notice")));
    EXPECT_EQ(obj_get_width(ui_test::find("lang.en")), LANG_OPTION_WIDTH);
    EXPECT_EQ(obj_get_height(ui_test::find("lang.en")), LANG_OPTION_HEIGHT);
}

// A null file means that no settings file exists, and -1 that neither option is checked.
struct StoredCase {
    const char *file;
    int checked;
};

// An unknown language such as "fr" is treated like a missing entry: no option is checked, and
// there is no fallback to English.
TEST_F(LangPage, checks_the_option_of_the_stored_setting_only) {
    const StoredCase cases[] = {
        {nullptr, -1},
        {"[app]\nLANG=en\n", LANG_OPTION_EN},
        {"[app]\nLANG=zh-cn\n", LANG_OPTION_ZH},
        {"[app]\nLANG=fr\n", -1},
        {"[app]\nOTHER=1\n", -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file ? c.file : "no file");
        if (c.file)
            write_file(c.file);
        else
            std::remove(settings_file.c_str());
        // Another entry is opened in between so that the language page is shown afresh for each
        // file.
        open_entry(0);
        open_entry(3);
        EXPECT_EQ(lang_page_checked(), c.checked);
        EXPECT_TRUE(hidden(ui_test::find("lang.notice"))) << "showing raises no selection";
    }
}

TEST_F(LangPage, choosing_english_writes_it_and_shows_the_notice_without_changing_the_texts) {
    // The shell is already built at this point, so the menu and the navigation bar are translated
    // again by hand to look as after a start in Chinese.
    lang_select("zh-cn");
    settings_retranslate();
    nav_bar_retranslate();
    write_file("[app]\nLANG=zh-cn\n");
    open_entry(3);
    ASSERT_EQ(lang_page_checked(), LANG_OPTION_ZH);
    tap(ui_test::find("lang.en"));
    ui_test_advance(40);
    EXPECT_EQ(stored(), "en");
    EXPECT_EQ(lang_page_checked(), LANG_OPTION_EN);
    ASSERT_FALSE(hidden(ui_test::find("lang.notice")));
    EXPECT_EQ(text(ui_test::find("lang.notice")),
              "\n请重启软件以使更改生效. \nPlease restart the software for the changes to take effect.\n");
    EXPECT_EQ(obj_get_style_text_color(ui_test::find("lang.notice"), LV_PART_MAIN), 0xF800);
    EXPECT_EQ(text(ui_test::find("setting.entry3.label")), "语言")
        << "the translation changes at the next start";
    EXPECT_EQ(text(ui_test::find("setting.title")), "语言");
    EXPECT_EQ(text(ui_test::find("setting.header_title")), "设置");

    Area notice, option;
    obj_get_coords(ui_test::find("lang.notice"), &notice);
    obj_get_coords(ui_test::find("lang.zh"), &option);
    EXPECT_GE(notice.y1, option.y2) << "below the Chinese option";
    // A tolerance of 1 covers the rounding when the integer sums are halved.
    EXPECT_NEAR((notice.x1 + notice.x2) / 2, (option.x1 + option.x2) / 2, 1) << "centred on it";
}

TEST_F(LangPage, choosing_chinese_writes_zh_cn_and_keeps_other_lines_of_the_file) {
    // The file holds a comment and a foreign key besides LANG. Writing it anew with LANG alone
    // would lose KEEP.
    write_file("; mine\n[app]\nLANG=en\nKEEP=1\n");
    open_entry(3);
    tap(ui_test::find("lang.zh"));
    ui_test_advance(40);
    EXPECT_EQ(stored(), "zh-cn");
    char keep[8] = "";
    EXPECT_GE(settings_read("app", "KEEP", keep, sizeof keep), 0);
    EXPECT_STREQ(keep, "1");
    EXPECT_FALSE(hidden(ui_test::find("lang.notice")));
    EXPECT_EQ(text(ui_test::find("setting.entry3.label")), "Language");
}

TEST_F(LangPage, a_setting_that_cannot_be_written_shows_no_restart_notice) {
    // The directory does not exist, so the file cannot be created. With nothing stored, the page
    // must neither check the option nor announce a change. TearDown resets the path.
    settings_set_path("/nonexistent-dir/ktm20/nativecfg.ini");
    open_entry(3);
    tap(ui_test::find("lang.en"));
    ui_test_advance(40);
    EXPECT_TRUE(hidden(ui_test::find("lang.notice")));
    EXPECT_EQ(lang_page_checked(), -1);
}

} // namespace
} // namespace lock_test
