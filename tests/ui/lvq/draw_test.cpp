// Drawing: exact horizontal, vertical and dashed lines, RGB565 conversions both ways, rectangles,
// text metrics, pictures, companions.
#include "lvq_fixture.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>

#include <string>

using namespace lvq;
using lvq_test::LvqTest;

TEST(Rgb565, every_value_survives_the_round_trip_through_888) {
    // The counter is wider than 16 bits because a uint16_t would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (uint32_t c = 0; c <= 0xFFFF; ++c)
        ASSERT_EQ(rgb888_to_rgb565(rgb565_to_rgb888(static_cast<color_t>(c))), c);
}

TEST(Rgb565, expansion_replicates_the_high_bits) {
    EXPECT_EQ(rgb565_to_rgb888(0xF800) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(rgb565_to_rgb888(0x07E0) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(rgb565_to_rgb888(0x001F) & 0xFFFFFF, 0x0000FFu);
    // Five bits widen by repeating their top three and six bits by repeating their top two: red 4
    // becomes 4 << 3 | 4 >> 2 = 0x21, green 8 becomes 8 << 2 | 8 >> 4 = 0x20.
    EXPECT_EQ(rgb565_to_rgb888(0x2104) & 0xFFFFFF, 0x212021u);
    EXPECT_EQ(rgb565_to_rgb888(0x0821) & 0xFFFFFF, 0x080408u);
    EXPECT_EQ(color_to_qcolor(0x24BE, 102).alpha(), 102);
    // The low bits are cut off, not rounded: 0x21 >> 3 = 4, 0x96 >> 2 = 37 and 0xF3 >> 3 = 30 pack
    // to 0x24BE.
    EXPECT_EQ(color_from_qcolor(QColor(0x21, 0x96, 0xF3)), 0x24BE);
}

// RGB16 pictures are converted by Qt and style colours by the functions here. Both have to agree
// in both directions, or the same RGB565 value would come out differently depending on its path.
TEST(Rgb565, qt_rgb16_images_expand_and_truncate_the_same_way) {
    QImage img(4, 1, QImage::Format_RGB16);
    const color_t vals[] = {0xF206, 0x9CF3, 0x0821, 0xFFFF};
    for (int i = 0; i < 4; ++i)
        reinterpret_cast<uint16_t *>(img.scanLine(0))[i] = vals[i];
    const QImage wide = img.convertToFormat(QImage::Format_RGB32);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wide.pixel(i, 0) & 0xFFFFFF, rgb565_to_rgb888(vals[i]) & 0xFFFFFF);
        EXPECT_EQ(rgb888_to_rgb565(wide.pixel(i, 0)), vals[i]);
    }
}

// The words are compared exactly. Blue is the same 0x24BE that the conversion of 0x21, 0x96, 0xF3
// gives above.
TEST(Rgb565, palette_values_match_the_table) {
    EXPECT_EQ(palette_main(LV_PALETTE_RED), 0xF206);
    EXPECT_EQ(palette_main(LV_PALETTE_PINK), 0xE8EC);
    EXPECT_EQ(palette_main(LV_PALETTE_BLUE), 0x24BE);
    EXPECT_EQ(palette_main(LV_PALETTE_LIGHT_BLUE), 0x055E);
    EXPECT_EQ(palette_main(LV_PALETTE_GREEN), 0x4D6A);
    EXPECT_EQ(palette_main(LV_PALETTE_LIGHT_GREEN), 0x8E09);
    EXPECT_EQ(palette_main(LV_PALETTE_ORANGE), 0xFCC0);
    EXPECT_EQ(palette_main(LV_PALETTE_BLUE_GREY), 0x63F1);
    EXPECT_EQ(palette_main(LV_PALETTE_GREY), 0x9CF3);
    EXPECT_EQ(palette_lighten(LV_PALETTE_GREY, 1), 0xBDF7);
    EXPECT_EQ(palette_lighten(LV_PALETTE_GREY, 2), 0xE71C);
    EXPECT_EQ(palette_lighten(LV_PALETTE_GREY, 4), 0xF7BE);
    EXPECT_EQ(palette_darken(LV_PALETTE_GREY, 4), 0x2104);
}

namespace {

// Row of a picture as 1 (colour c) and 0 (anything else).
std::string row_bits(const QImage &img, int y, int x1, int x2, color_t c) {
    // Both ends are included, so the string has x2 - x1 + 1 digits. Pixels are compared after
    // conversion to RGB565, and a blended edge pixel that gives another word counts as 0.
    std::string s;
    for (int x = x1; x <= x2; ++x)
        s += rgb888_to_rgb565(img.pixel(x, y)) == c ? '1' : '0';
    return s;
}
// The same for one column, from top to bottom.
std::string col_bits(const QImage &img, int x, int y1, int y2, color_t c) {
    std::string s;
    for (int y = y1; y <= y2; ++y)
        s += rgb888_to_rgb565(img.pixel(x, y)) == c ? '1' : '0';
    return s;
}

struct DrawTest : LvqTest {
    Obj *canvas = nullptr;
    // A white 100 x 60 object at Display (13, 7) drawing with f in DRAW_MAIN.
    void make_canvas(event_cb_t f) {
        // The callbacks draw in coordinates of this object while a screenshot uses those of the
        // Display. The checks therefore add 13 to x and 7 to y, and an offset that got lost would
        // show.
        canvas = bare(scr, 100, 60);
        obj_set_pos(canvas, 13, 7);
        obj_set_style_bg_opa(canvas, LV_OPA_COVER, 0);
        obj_set_style_bg_color(canvas, 0xFFFF, 0);
        obj_add_event_cb(canvas, f, LV_EVENT_DRAW_MAIN, nullptr);
        pass();
    }
};

} // namespace

TEST_F(DrawTest, a_horizontal_line_excludes_its_end_point_and_grows_around_its_row) {
    make_canvas([](Event *e) {
        DrawLineDsc d;
        d.color = 0xF800;
        d.width = 1;
        Point a{10, 5}, b{20, 5};
        draw_line(event_get_draw_ctx(e), &d, &a, &b);
        d.width = 4;
        a = {10, 20};
        b = {14, 20};
        draw_line(event_get_draw_ctx(e), &d, &a, &b);
    });
    const QImage img = ui_test_screenshot();
    // The string begins one pixel before the line: 0 for x 9, ten ones for 10 to 19, and 0 for the
    // end point 20.
    EXPECT_EQ(row_bits(img, 7 + 5, 13 + 9, 13 + 20, 0xF800), "011111111110");
    EXPECT_EQ(row_bits(img, 7 + 4, 13 + 10, 13 + 19, 0xF800), "0000000000");
    // width 4: rows y - 2 .. y + 1
    EXPECT_EQ(col_bits(img, 13 + 12, 7 + 17, 7 + 22, 0xF800), "011110");
}

TEST_F(DrawTest, a_vertical_line_excludes_its_end_point) {
    make_canvas([](Event *e) {
        DrawLineDsc d;
        d.color = 0x001F;
        Point a{30, 10}, b{30, 15};
        draw_line(event_get_draw_ctx(e), &d, &a, &b);
    });
    const QImage img = ui_test_screenshot();
    // Rows 10 to 14 are drawn; the zeros are row 9 before the start and row 15, the end point.
    EXPECT_EQ(col_bits(img, 13 + 30, 7 + 9, 7 + 15, 0x001F), "0111110");
}

TEST_F(DrawTest, horizontal_dashes_are_anchored_to_display_x_five_on_four_off) {
    make_canvas([](Event *e) {
        DrawLineDsc d;
        d.color = 0x0000;
        d.dash_width = 4;
        d.dash_gap = 5;
        Point a{0, 30}, b{40, 30};
        draw_line(event_get_draw_ctx(e), &d, &a, &b);
    });
    const QImage img = ui_test_screenshot();
    std::string expect;
    // The phase comes from the Display column and not from the start of the line. A dash width of
    // 4 lights five pixels and a gap of 5 leaves four: x 13 is 4 mod 9 and still lit, 14 to 17 are
    // off, and 18 starts the next dash.
    for (int x = 13; x < 53; ++x)
        expect += (x % 9) <= 4 ? '1' : '0';
    EXPECT_EQ(row_bits(img, 37, 13, 52, 0x0000), expect);
}

TEST_F(DrawTest, vertical_dashes_draw_rows_one_to_four_of_each_period_and_a_first_row_at_zero) {
    make_canvas([](Event *e) {
        DrawLineDsc d;
        d.color = 0x0000;
        d.dash_width = 4;
        d.dash_gap = 5;
        Point a{50, 2}, b{50, 50}; // Display rows 9 .. 56; row 9 is 0 mod 9
        draw_line(event_get_draw_ctx(e), &d, &a, &b);
    });
    const QImage img = ui_test_screenshot();
    std::string expect;
    // Unlike the horizontal case, remainder 0 is lit only in the first row of the line. The first
    // dash therefore covers rows 9 to 13, row 18 is off, and the next dash covers 19 to 22.
    for (int y = 9; y < 57; ++y) {
        const int m = y % 9;
        expect += ((m >= 1 && m <= 4) || y == 9) ? '1' : '0';
    }
    EXPECT_EQ(col_bits(img, 63, 9, 56, 0x0000), expect);
}

TEST(DrawRgb16, exact_lines_into_an_rgb16_picture_use_the_same_rules) {
    QImage img(20, 12, QImage::Format_RGB16);
    img.fill(0);
    DrawLineDsc d;
    d.color = 0x738E;
    draw_line_rgb16(&img, Point{4, 0}, &d, Point{0, 2}, Point{20, 2});
    d.color = 0x4A49;
    d.dash_width = 4;
    d.dash_gap = 5;
    // The first point places the picture on the Display, so its column 0 counts as x 4 for the
    // dashes. Column 0 is lit, 1 to 4 are off, and 5 to 9 are lit, as 5 + 4 is 0 mod 9.
    draw_line_rgb16(&img, Point{4, 0}, &d, Point{0, 6}, Point{20, 6});
    const uint16_t *solid = reinterpret_cast<const uint16_t *>(img.constScanLine(2));
    const uint16_t *dash = reinterpret_cast<const uint16_t *>(img.constScanLine(6));
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(solid[x], 0x738E);
        EXPECT_EQ(dash[x], ((x + 4) % 9) <= 4 ? 0x4A49 : 0) << "x " << x;
    }
}

TEST_F(DrawTest, a_square_rectangle_and_its_border_are_exact) {
    make_canvas([](Event *e) {
        DrawRectDsc d;
        d.bg_opa = LV_OPA_COVER;
        d.bg_color = 0x07E0;
        d.border_width = 2;
        d.border_color = 0xF800;
        const Area a{10, 10, 29, 19};
        draw_rect(event_get_draw_ctx(e), &d, &a);
    });
    const QImage img = ui_test_screenshot();
    // The corners are inclusive, so the rectangle is 20 by 10 pixels, and the border lies inside
    // it: two red pixels on each side leave 16 green ones in the row and six in the column.
    EXPECT_EQ(row_bits(img, 7 + 15, 13 + 9, 13 + 30, 0xF800), "0110000000000000000110");
    EXPECT_EQ(row_bits(img, 7 + 15, 13 + 9, 13 + 30, 0x07E0), "0001111111111111111000");
    EXPECT_EQ(col_bits(img, 13 + 20, 7 + 9, 7 + 20, 0xF800), "011000000110");
}

TEST_F(DrawTest, a_screenshot_pixel_converts_back_to_the_rgb565_colour) {
    Obj *o = bare(scr, 40, 40);
    obj_set_pos(o, 200, 200);
    obj_set_style_bg_opa(o, LV_OPA_COVER, 0);
    obj_set_style_bg_color(o, 0xF206, 0);
    pass();
    const QImage img = ui_test_screenshot();
    EXPECT_EQ(rgb888_to_rgb565(img.pixel(220, 220)), 0xF206);
    // This point lies outside the object, which covers 200 to 239 in both directions.
    EXPECT_EQ(rgb888_to_rgb565(img.pixel(100, 100)), 0xF7BE) << "the screen background";
}

TEST_F(DrawTest, opa_zero_on_a_parent_hides_its_subtree_but_not_its_input) {
    Obj *p = bare(scr, 100, 100);
    obj_set_pos(p, 300, 300);
    Obj *c = bare(p, 50, 50);
    obj_set_style_bg_opa(c, LV_OPA_COVER, 0);
    obj_set_style_bg_color(c, 0x0000, 0);
    obj_set_style_opa(p, 0, 0);
    pass();
    const QImage img = ui_test_screenshot();
    // The point is inside the opaque black child, so seeing the screen background means that the
    // parent's opacity also applies to its children.
    EXPECT_EQ(rgb888_to_rgb565(img.pixel(310, 310)), 0xF7BE);
    EXPECT_TRUE(obj_has_flag(p, LV_OBJ_FLAG_CLICKABLE));
}

TEST_F(DrawTest, text_lines_use_the_librarys_line_height_and_wrap_at_a_fixed_width) {
    Obj *l = label_create(scr);
    label_set_text(l, "A\nB\n");
    obj_set_style_text_line_space(l, 3, 0);
    pass();
    // Three lines of 16 and two gaps of 3 give 54; the space is added between lines and not after
    // the last.
    EXPECT_EQ(obj_get_height(l), 3 * 16 + 2 * 3) << "a trailing line feed adds a line";
    label_set_text(l, "");
    pass();
    // An empty text still takes the height of one line, though no width.
    EXPECT_EQ(obj_get_height(l), 16);
    EXPECT_EQ(obj_get_width(l), 0);
    label_set_text(l, "one two three four five six");
    const coord_t one_line = txt_get_width(QStringLiteral("one two three four five six"), font_default(), 0);
    pass();
    EXPECT_EQ(obj_get_width(l), one_line);
    obj_set_width(l, one_line / 2);
    pass();
    // At least two lines, not exactly two: breaking at spaces can leave room unused and push words
    // into a third line.
    EXPECT_GE(obj_get_height(l), 2 * 16 + 3);
    const auto lines =
        txt_layout(QStringLiteral("one two three four five six"), font_default(), 0, one_line / 2, 0);
    // The space at a break stays at the end of the upper line and does not start the next one.
    EXPECT_TRUE(lines.front().text.endsWith(QLatin1Char(' '))) << "breaks after a space";
}

TEST(Txt, long_words_break_after_the_last_glyph_that_fits_and_all_line_endings_split) {
    const Font *f = font_default();
    const coord_t w = txt_get_width(QStringLiteral("MMM"), f, 0);
    const auto lines = txt_layout(QStringLiteral("MMMMMMM"), f, 0, w, 0);
    // The width holds exactly three letters, so seven split into 3, 3 and 1.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, QStringLiteral("MMM"));
    EXPECT_EQ(lines[2].text, QStringLiteral("M"));
    // The pair \r\n counts as one line ending; counted as two it would give five lines.
    EXPECT_EQ(txt_layout(QStringLiteral("a\r\nb\rc\nd"), f, 0, 1000, 0).size(), 4u);
    EXPECT_EQ(txt_layout(QStringLiteral("x"), f, 0, 0, 0).size(), 1u) << "a zero width still makes progress";
}

TEST(Font, builtin_sizes_carry_the_librarys_metrics) {
    EXPECT_EQ(font_montserrat(14)->line_height, 16);
    EXPECT_EQ(font_montserrat(14)->base_line, 3);
    EXPECT_EQ(font_montserrat(16)->line_height, 18);
    EXPECT_EQ(font_montserrat(18)->line_height, 21);
    EXPECT_EQ(font_montserrat(24)->line_height, 27);
    EXPECT_EQ(font_montserrat(36)->line_height, 40);
    EXPECT_EQ(font_default(), font_montserrat(14));
    // A width above 0 shows that the symbol is measured as a glyph next to the Montserrat letters.
    EXPECT_GT(txt_get_width(QString::fromUtf8(LV_SYMBOL_CLOSE), font_montserrat(24), 0), 0);
}

TEST(Font, an_interface_font_from_bytes_uses_its_own_line_spacing_and_bad_bytes_fail) {
    QFile f(QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"));
    // The font file need not be installed; without it this part is skipped, while the checks for
    // bad bytes below still run.
    if (f.open(QIODevice::ReadOnly)) {
        const QString fam = font_register_data(f.readAll());
        ASSERT_FALSE(fam.isEmpty());
        Font *font = font_create(fam, 20, false);
        // The metrics come from Qt for this font, unlike the fixed numbers of the built-in sizes
        // above.
        EXPECT_EQ(font->line_height, QFontMetrics(font->qfont).lineSpacing());
        EXPECT_EQ(font->base_line, QFontMetrics(font->qfont).descent());
        font_free(font);
    }
    EXPECT_TRUE(font_register_data(QByteArray("not a font")).isEmpty());
    EXPECT_TRUE(font_register_data(QByteArray()).isEmpty());
}

namespace {
// The picture served by mem_loader; a test sets it before it installs the loader. Any other path
// is refused, which is how the missing file below fails.
QImage g_pic;
bool mem_loader(const char *path, QByteArray *out) {
    if (std::string(path) != "0:res/test.png") return false;
    QBuffer b(out);
    b.open(QIODevice::WriteOnly);
    return g_pic.save(&b, "PNG");
}
} // namespace

TEST_F(DrawTest, an_image_larger_than_its_picture_repeats_it_and_recolour_mixes_channels) {
    g_pic = QImage(10, 10, QImage::Format_ARGB32);
    g_pic.fill(QColor(0, 0, 255));
    // One red pixel in the corner marks where each copy begins. At a width of 25 the copies start
    // at x 400, 410 and 420, the last one cut in half.
    g_pic.setPixel(0, 0, qRgb(255, 0, 0));
    img_set_loader(mem_loader);
    Obj *im = img_create(scr);
    img_set_src(im, "0:res/test.png");
    obj_set_pos(im, 400, 100);
    pass();
    EXPECT_EQ(obj_get_width(im), 10);
    obj_set_size(im, 25, 10);
    pass();
    QImage shot = ui_test_screenshot();
    EXPECT_EQ(rgb888_to_rgb565(shot.pixel(400, 100)), 0xF800);
    EXPECT_EQ(rgb888_to_rgb565(shot.pixel(410, 100)), 0xF800);
    EXPECT_EQ(rgb888_to_rgb565(shot.pixel(420, 100)), 0xF800);
    EXPECT_EQ(rgb888_to_rgb565(shot.pixel(411, 101)), 0x001F);
    obj_set_style_img_recolor(im, 0xFFFF, 0);
    obj_set_style_img_recolor_opa(im, LV_OPA_COVER, 0);
    pass();
    shot = ui_test_screenshot();
    EXPECT_EQ(rgb888_to_rgb565(shot.pixel(405, 105)), 0xFFFF);
    // White at 127 of 255 over blue: the blue channel is 255 in both colours and stays, while red
    // rises from 0 to 127.
    const QImage &half = img_recolored(ImgSrc("0:res/test.png"), 0xFFFF, 127);
    EXPECT_EQ(qBlue(half.pixel(5, 5)), 255);
    EXPECT_EQ(qRed(half.pixel(5, 5)), (255 * 127) / 255);
    coord_t w = 0, h = 0;
    EXPECT_TRUE(img_decoder_get_info(ImgSrc("0:res/test.png"), &w, &h));
    EXPECT_EQ(w, 10);
    EXPECT_FALSE(img_decoder_get_info(ImgSrc("0:res/missing.png"), &w, &h));
    // The loader is global, so it is taken out again to keep later tests from reading g_pic.
    img_set_loader(nullptr);
}

TEST_F(DrawTest, a_zoomed_image_keeps_its_layout_box_and_hits_only_the_drawn_picture) {
    g_pic = QImage(56, 56, QImage::Format_ARGB32);
    g_pic.fill(Qt::black);
    img_set_loader(mem_loader);
    Obj *im = img_create(scr);
    img_set_src(im, "0:res/test.png");
    obj_add_flag(im, LV_OBJ_FLAG_CLICKABLE);
    obj_set_pos(im, 500, 500);
    // 256 is full size, so 192 is three quarters: 56 * 192 / 256 = 42. The picture is centred in
    // its box with 7 pixels free on each side, so 502 falls in that margin and 528 in the middle.
    img_set_zoom(im, 192);
    pass();
    EXPECT_EQ(obj_get_width(im), 56);
    EXPECT_TRUE(im->hit_test(Point{528, 528}));
    EXPECT_FALSE(im->hit_test(Point{502, 502})) << "inside the box, outside the 42 px picture";
    // A touch in the margin goes through to the screen behind.
    EXPECT_EQ(indev_search_obj(scr, Point{502, 502}), scr);
    img_set_loader(nullptr);
}

TEST_F(DrawTest, a_shadow_companion_sits_right_below_its_object_and_follows_it) {
    Obj *b = btn_create(scr);
    Obj *after = obj_create(scr);
    pass();
    QWidget *shadow = nullptr;
    const QObjectList &kids = scr->children();
    const qsizetype ib = kids.indexOf(b);
    // The companion is looked up at ib - 1, so the button must not be the first child.
    ASSERT_GT(ib, 0);
    shadow = qobject_cast<QWidget *>(kids.at(ib - 1));
    ASSERT_NE(shadow, nullptr);
    // The companion is a plain widget and not an Obj.
    EXPECT_EQ(dynamic_cast<Obj *>(shadow), nullptr);
    EXPECT_TRUE(shadow->geometry().contains(b->geometry()));
    obj_move_foreground(b);
    pass();
    // Raising the button moves it to the end of the child list; the same shadow must have moved
    // along to the place right before it.
    const QObjectList &k2 = scr->children();
    EXPECT_EQ(k2.at(k2.indexOf(b) - 1), shadow);
    EXPECT_EQ(obj_get_index(after), 0) << "companions are not children in the library's sense";
    obj_add_flag(b, LV_OBJ_FLAG_HIDDEN);
    EXPECT_TRUE(shadow->isHidden());
    // A QPointer turns null when its widget is destroyed, so it can show after the deletion that
    // the shadow went with its button.
    QPointer<QWidget> guard(shadow);
    obj_del(b);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(DrawTest, a_card_with_children_paints_its_border_after_them) {
    Obj *card = obj_create(scr);
    obj_set_pos(card, 600, 300);
    obj_set_size(card, 100, 100);
    Obj *child = bare(card, LV_PCT(100), LV_PCT(100));
    obj_set_style_bg_opa(child, LV_OPA_COVER, 0);
    obj_set_style_bg_color(child, 0x0000, 0);
    obj_add_flag(child, LV_OBJ_FLAG_IGNORE_LAYOUT);
    // The negative offset pushes the child over the card's top edge, so its black would hide the
    // border if the border were painted first.
    obj_set_pos(child, -20, -20);
    obj_set_size(child, 100, 100);
    pass();
    const QImage shot = ui_test_screenshot();
    EXPECT_EQ(rgb888_to_rgb565(shot.pixel(650, 300)), 0xE71C) << "the border covers the child";
    // Three rows further down the border has ended and the child shows.
    EXPECT_EQ(rgb888_to_rgb565(shot.pixel(650, 303)), 0x0000);
}

TEST(Trigo, integer_sine_and_point_rotation) {
    EXPECT_EQ(trigo_sin(0), 0);
    // Sine values are scaled so that 1.0 is 32767.
    EXPECT_EQ(trigo_sin(90), 32767);
    EXPECT_EQ(trigo_sin(-90), -32767);
    EXPECT_EQ(trigo_cos(0), 32767);
    EXPECT_NEAR(trigo_sin(30), 16384, 1);
    Point p{20, 10};
    const Point pivot{10, 10};
    // The angle is in tenths of a degree and 256 means no scaling. The offset (10, 0) from the
    // pivot turns into (0, 10), which points down because y grows downwards.
    point_transform(&p, 900, 256, &pivot); // 90 degrees clockwise on screen
    EXPECT_EQ(p, (Point{10, 20}));
    Point q{20, 10};
    // 512 doubles the distance from the pivot from 10 to 20, hence x 30.
    point_transform(&q, 0, 512, &pivot);
    EXPECT_EQ(q, (Point{30, 10}));
}
