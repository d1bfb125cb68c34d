/*
 * Tests the text box of the host that lies over the drawn interface for typing, and the vertical
 * centring of labels. The fixture creates the native edit and hooks counters to its accept and
 * cancel keys; the tests show the box, send Qt key events to it and read the text back through the
 * same call the program uses. The box itself exists only after the first native_edit_show, so
 * box() is null until then.
 */
#include "app_fixture.h"

#include "system/page_manager.h"
#include "widgets/native_edit.h"
#include "widgets/ui_toolkit.h"

#include <QImage>
#include <QPainter>
#include <QTest>

#include <cstring>
#include <string>

using namespace lvq;

namespace {

struct HostText : app_test::Screen {
    // Static because the key hooks are plain functions and cannot carry the fixture; SetUp sets
    // them to 0 for each test.
    static int accepts, cancels;
    void SetUp() override {
        Screen::SetUp();
        accepts = cancels = 0;
        ASSERT_TRUE(native_edit_create());
        native_edit_set_keys([] { ++accepts; }, [] { ++cancels; });
    }
    QPlainTextEdit *box() { return display->open_text_box(); }
    // Reads the text through a buffer of size bytes. The buffer is filled with 'x' first, so a
    // missing terminator would show up as extra characters in the result.
    std::string text(size_t size) {
        std::string buf(size, 'x');
        native_edit_get_text(buf.data(), size);
        return std::string(buf.c_str());
    }
};
int HostText::accepts = 0;
int HostText::cancels = 0;

TEST_F(HostText, shows_over_the_rectangle_with_the_text_selected_and_focused) {
    EXPECT_FALSE(native_edit_visible());
    native_edit_show(100, 200, 240, 40, "-12.5");
    pass();
    ASSERT_TRUE(native_edit_visible());
    EXPECT_EQ(box()->geometry(), QRect(100, 200, 240, 40));
    EXPECT_EQ(box()->toPlainText(), "-12.5");
    EXPECT_EQ(box()->textCursor().selectedText(), "-12.5");
    EXPECT_TRUE(box()->hasFocus());
    EXPECT_EQ(text(64), "-12.5");
    native_edit_hide();
    EXPECT_FALSE(native_edit_visible());
}

TEST_F(HostText, enter_accepts_and_inserts_nothing_and_escape_cancels) {
    native_edit_show(10, 10, 200, 40, "");
    QTest::keyClicks(box(), "3.5");
    QTest::keyClick(box(), Qt::Key_Return);
    EXPECT_EQ(accepts, 1);
    // The key must not leave a line break in the box, as a plain text edit would do by itself.
    EXPECT_EQ(box()->toPlainText(), "3.5");
    QTest::keyClick(box(), Qt::Key_Enter);
    EXPECT_EQ(accepts, 2);
    EXPECT_EQ(box()->toPlainText(), "3.5");
    QTest::keyClick(box(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
}

TEST_F(HostText, typed_text_is_read_back_whole_characters_only) {
    native_edit_show(10, 10, 200, 40, "你好");
    // Each of the two characters takes 3 bytes and the terminator one more, so 4 bytes hold one
    // and 7 hold both. With 6 bytes the second would need bytes 4 to 6 and leave no room for the
    // terminator.
    EXPECT_EQ(text(4), "你"); // 3 bytes fit, the fourth would split 好
    EXPECT_EQ(text(7), "你好");
    EXPECT_EQ(text(6), "你");
    EXPECT_EQ(text(1), "");
    char untouched = 'z';
    // A size of 0 leaves no room even for the terminator, so nothing may be written.
    native_edit_get_text(&untouched, 0);
    EXPECT_EQ(untouched, 'z');
}

TEST_F(HostText, the_box_is_made_when_typing_first_needs_it) {
    EXPECT_EQ(box(), nullptr);
    EXPECT_FALSE(native_edit_visible());
    // Hiding before the first show must be harmless and must not create the box.
    native_edit_hide();
    EXPECT_EQ(box(), nullptr);
    native_edit_show(100, 200, 240, 40, "");
    EXPECT_NE(box(), nullptr);
}

TEST_F(HostText, the_box_uses_the_interface_font_within_a_24_pixel_cell) {
    native_edit_show(100, 200, 240, 40, "");
    ASSERT_NE(box(), nullptr);
    QFontMetrics m(box()->font());
    EXPECT_LE(m.height(), 24);
    EXPECT_EQ(box()->font().family().toStdString(), std::string(ui_font_family()));
}

TEST_F(HostText, vcenter_draws_the_line_box_in_the_middle_of_the_area) {
    QImage img(200, 100, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    DrawCtx ctx;
    ctx.painter = &p;
    ctx.clip = {0, 0, 199, 99};
    DrawLabelDsc d;
    draw_label_dsc_init(&d);
    d.font = ui_font_24;
    d.color = 0xFFFF;
    Area area{0, 0, 199, 99};
    ui_draw_label_vcenter(&ctx, &d, &area, "HH", nullptr);
    p.end();
    // Finds the first and last row with a bright pixel; the threshold of 128 skips the faint edges
    // of the glyphs.
    int top = -1, bottom = -1;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (qRed(img.pixel(x, y)) > 128) {
                if (top < 0) top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    // The line box starts at (100 - line height) / 2; the capitals sit inside it.
    const coord_t lh = ui_font_24->line_height;
    // With a line height of 30, for example, the box would run from 35 to 65.
    const int box_top = (100 - lh) / 2;
    EXPECT_GE(top, box_top);
    EXPECT_LE(bottom, box_top + lh);
}

} // namespace
