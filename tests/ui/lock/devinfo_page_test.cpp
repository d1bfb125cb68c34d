/*
 * Plays the mixer and the user against the device information page: injected settings texts must
 * appear in its labels, and a typed name must go out as one DEVNAME command. The fixture opens the
 * page with an empty record of sent frames, rename() goes through the text entry, and the tests
 * then compare labels with texts_sent(). A name that is too long or holds a line break changes
 * neither the label nor the mixer.
 */
#include "lock_fixture.h"

#include "find_obj.h"

#include "base/version.h"
#include "link/frame.h"
#include "pages/devinfo_page.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/text_entry.h"

#include <QTest>

#include <string>

using namespace lvq;

namespace lock_test {
namespace {

struct DevinfoPage : DeviceShell {
    void SetUp() override {
        DeviceShell::SetUp();
        // Cleared before the page opens, not after, so that the request the page sends on being
        // shown is still in the record.
        sent.clear();
        open_entry(4);
    }
    // A failed ASSERT here leaves this helper only; the calling test goes on.
    static void rename(const std::string &name) {
        tap(ui_test::find("devinfo.name"));
        ASSERT_TRUE(text_entry_is_open());
        // The name is typed into the plain text box, not the one for secrets.
        ASSERT_FALSE(secret_box_open());
        disp_get_default()->text_box()->setPlainText(QString::fromUtf8(name.c_str()));
        QTest::keyClick(disp_get_default()->text_box(), Qt::Key_Return);
        ui_test_advance(20);
    }
};

TEST_F(DevinfoPage, shows_its_rows_and_asks_the_mixer_for_name_and_firmware) {
    EXPECT_EQ(text(ui_test::find("devinfo.name")), "KT-M20");
    EXPECT_EQ(text(ui_test::find("devinfo.ui_version")), app_version_string());
    EXPECT_EQ(text(ui_test::find("devinfo.firmware")), "");
    EXPECT_EQ(text(obj_get_child(ui_test::find("devinfo.password"), 0)), "Password...");
    EXPECT_EQ(text(obj_get_child(ui_test::find("devinfo.lock"), 0)), "Lock");
    EXPECT_EQ(text(obj_get_child(ui_test::find("devinfo.reset"), 0)), "Reset");
    ASSERT_EQ(texts_sent(CMD_SETTINGS).size(), 1u);
    // One text asks for all three values; a key with nothing after the equals sign is a question.
    EXPECT_EQ(texts_sent(CMD_SETTINGS)[0], "DEVNAME=\nFW_VER=\nFW_BUILD=");
}

TEST_F(DevinfoPage, the_mixers_answer_fills_name_and_firmware) {
    mixer_settings("DEVNAME=Stage Left\nFW_VER=2.1.0\nFW_BUILD=77");
    EXPECT_EQ(text(ui_test::find("devinfo.name")), "Stage Left");
    EXPECT_EQ(text(ui_test::find("devinfo.firmware")), "2.1.0");
}

TEST_F(DevinfoPage, an_unnamed_mixer_is_named_and_shown_as_the_default) {
    // Another name comes first, so that KT-M20 below must come from the answer "unnamed" and not
    // from the start.
    mixer_settings("DEVNAME=Other");
    sent.clear();
    mixer_settings("DEVNAME=unnamed");
    EXPECT_EQ(text(ui_test::find("devinfo.name")), "KT-M20");
    ASSERT_EQ(texts_sent(CMD_COMMAND).size(), 1u);
    EXPECT_EQ(texts_sent(CMD_COMMAND)[0], "DEVNAME=KT-M20");
}

TEST_F(DevinfoPage, a_32_byte_name_is_applied_and_sent) {
    // 32 bytes is the longest name accepted; the next test takes one more.
    const std::string name(32, 'n');
    rename(name);
    EXPECT_EQ(text(ui_test::find("devinfo.name")), name);
    ASSERT_EQ(texts_sent(CMD_COMMAND).size(), 1u);
    EXPECT_EQ(texts_sent(CMD_COMMAND)[0], "DEVNAME=" + name);
}

TEST_F(DevinfoPage, a_33_byte_name_is_ignored) {
    rename(std::string(33, 'n'));
    EXPECT_EQ(text(ui_test::find("devinfo.name")), "KT-M20");
    EXPECT_TRUE(texts_sent(CMD_COMMAND).empty());
    // Bytes count, not characters: eleven three-byte characters are 33 bytes.
    rename("一二三四五六七八九十百");
    EXPECT_EQ(text(ui_test::find("devinfo.name")), "KT-M20");
    EXPECT_TRUE(texts_sent(CMD_COMMAND).empty());
}

TEST_F(DevinfoPage, the_editor_starts_with_the_current_name) {
    mixer_settings("DEVNAME=FOH");
    tap(ui_test::find("devinfo.name"));
    ASSERT_TRUE(text_entry_is_open());
    EXPECT_EQ(disp_get_default()->text_box()->toPlainText().toStdString(), "FOH");
    QTest::keyClick(disp_get_default()->text_box(), Qt::Key_Escape);
    ui_test_advance(20);
    EXPECT_TRUE(texts_sent(CMD_COMMAND).empty());
}

TEST_F(DevinfoPage, a_name_with_a_line_break_is_not_sent) {
    tap(ui_test::find("devinfo.name"));
    ASSERT_TRUE(text_entry_is_open());
    // Commands are lines of KEY=value, so this name would add a second line, CMD=RESET, to the
    // text. Return accepts the entry, hence the break is set directly.
    disp_get_default()->text_box()->setPlainText(QString::fromUtf8("a\nCMD=RESET"));
    text_entry_accept();
    ui_test_advance(20);
    EXPECT_EQ(text(ui_test::find("devinfo.name")), "KT-M20");
    EXPECT_TRUE(texts_sent(CMD_COMMAND).empty());
}

} // namespace
} // namespace lock_test
