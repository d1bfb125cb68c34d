// A scene renamed with the on-screen keyboard: what the keys type is the name that is written.
#include "osk_keys.h"
#include "setting_fixture.h"

#include "link/frame.h"
#include "model/commands.h"
#include "model/names.h"
#include "model/param.h"
#include "model/scene_store.h"
#include "pages/scene_page.h"
#include "widgets/text_entry.h"

#include <QImage>
#include <QString>

#include <cstdlib>

#include <string>
#include <vector>

using namespace lvq;
using setting_test::SettingShell;

namespace {

// Runs the settings pages with the on-screen keyboard as the text entry's backend. The backend is
// shared by all tests of the program, so it is chosen before the pages open and set back at the
// end, after the entry is cancelled. Scene 0 is current at the start; the tests rename others.
struct OskScene : SettingShell {
    void SetUp() override {
        SettingShell::SetUp();
        text_entry_set_backend(TEXT_ENTRY_OSK);
        param_image[PARAM_SCENE_CURRENT] = 0;
        open_settings();
    }
    void TearDown() override {
        text_entry_cancel();
        text_entry_set_backend(TEXT_ENTRY_NATIVE);
        SettingShell::TearDown();
    }
    // Selects scene n, taps Rename and clears the old name with the backspace key.
    static void rename(int n) {
        tap(scene_cell(n));
        tap(scene_button(SCENE_BUTTON_RENAME));
        ASSERT_TRUE(text_entry_is_open());
        ASSERT_EQ(osk_test::text(), scene_name(n));
        // One backspace removes one character, so the count comes from the decoded name: "鼓" is
        // three bytes in UTF-8 but needs one press. The size is read once, before the first press.
        for (qsizetype i = QString::fromUtf8(scene_name(n)).size(); i > 0; --i)
            osk_test::press(LV_SYMBOL_BACKSPACE);
        ASSERT_EQ(osk_test::text(), "");
    }
    // Mean grey level of the screen's top 60 rows, above the text area.
    static double strip_brightness(const QImage &img) {
        // Samples every second row and every fourth column. An image 1280 pixels wide gives 30 x
        // 320 = 9600 samples; an empty one gives 0 rather than a division by zero.
        double sum = 0;
        int n = 0;
        for (int y = 0; y < 60 && y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 4, ++n)
                sum += qGray(img.pixel(x, y));
        return n ? sum / n : 0;
    }
    static std::vector<uint8_t> name_payload() {
        // Takes the first name frame and drops three bytes in front and two behind. What is left
        // is the scene number, the name in UTF-8 and a closing zero. Without a frame the result is
        // empty, so a comparison fails instead of reading past the end.
        const auto frames = sent_with(CMD_SCENE_NAME_SET);
        if (frames.empty()) return {};
        return {frames[0].begin() + 3, frames[0].end() - 2};
    }
};

TEST_F(OskScene, a_latin_name_typed_on_the_keys_is_written) {
    rename(2);
    EXPECT_EQ(keyboard_get_mode(text_entry_osk_keyboard()), LV_KEYBOARD_MODE_TEXT_LOWER);
    // Keys are found in the layout that is showing, so "K" can be tapped after the switch to
    // capitals and "ick" after the switch back.
    osk_test::press("ABC");
    osk_test::press("K");
    osk_test::press("abc");
    osk_test::press_each("ick");
    osk_test::press(LV_SYMBOL_OK);
    // The page and the stored name are checked after this first wait, the frame after a further
    // 60.
    ui_test_advance(20);
    EXPECT_FALSE(text_entry_is_open());
    EXPECT_EQ(text(scene_cell(2)), "Kick");
    EXPECT_STREQ(scene_name(2), "Kick");
    ui_test_advance(60);
    EXPECT_EQ(name_payload(), (std::vector<uint8_t>{2, 'K', 'i', 'c', 'k', 0}));
}

TEST_F(OskScene, a_pinyin_name_with_latin_letters_is_written_in_utf8) {
    rename(3);
    // The tap on the candidate replaces "gu". The letters of "kit" are never picked from, so OK
    // has to deliver them as they stand.
    osk_test::press_each("gu");
    osk_test::pick("鼓");
    osk_test::press(" ");
    osk_test::press_each("kit");
    osk_test::press(LV_SYMBOL_OK);
    ui_test_advance(80);
    EXPECT_EQ(text(scene_cell(3)), "鼓 kit");
    EXPECT_STREQ(scene_name(3), "鼓 kit");
    // The three bytes after the scene number are "鼓" in UTF-8.
    EXPECT_EQ(name_payload(), (std::vector<uint8_t>{3, 0xE9, 0xBC, 0x93, ' ', 'k', 'i', 't', 0}));
}

TEST_F(OskScene, the_keyboard_key_leaves_the_name_alone) {
    // Kept as a copy, so the comparison does not lean on the buffer scene_name returns.
    const std::string before = scene_name(2);
    rename(2);
    osk_test::press_each("x");
    osk_test::press(LV_SYMBOL_KEYBOARD);
    ui_test_advance(80);
    EXPECT_FALSE(text_entry_is_open());
    EXPECT_EQ(scene_name(2), before);
    EXPECT_TRUE(sent_with(CMD_SCENE_NAME_SET).empty());
}

TEST_F(OskScene, the_keyboard_covers_the_dimmed_page_while_open) {
    const double before = strip_brightness(ui_test_screenshot());
    rename(5);
    osk_test::press_each("gu");
    const QImage shot = ui_test_screenshot();
    // Half leaves a wide margin: a backdrop of opacity 178 out of 255 lets about 30 % of the page
    // through.
    EXPECT_LT(strip_brightness(shot), before * 0.5) << "the page above the text area is dimmed";
    EXPECT_TRUE(obj_is_visible(text_entry_osk_keyboard()));
    EXPECT_TRUE(osk_test::panel_shown());
    // With KTM20_OSK_SHOT=file.png the picture is kept for a look by eye.
    if (const char *path = std::getenv("KTM20_OSK_SHOT")) shot.save(QString::fromLocal8Bit(path));
}

} // namespace
