// The stock widgets: label, button, bar, slider, switch, checkbox, spinner, dropdown, list, line.
#include "lvq_fixture.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QScreen>

#include <vector>

using namespace lvq;
using lvq_test::LvqTest;

namespace {
// Counts VALUE_CHANGED for whichever widget a test adds on_changed to; SetUp resets it because it
// outlives the fixture.
int g_changed;
void on_changed(Event *) {
    ++g_changed;
}

struct WidgetTest : LvqTest {
    void SetUp() override {
        LvqTest::SetUp();
        g_changed = 0;
        // No drag can end up scrolling the screen itself, so coordinates stay where the tests put
        // them.
        obj_clear_flag(scr, LV_OBJ_FLAG_SCROLLABLE);
    }
};
} // namespace

TEST_F(WidgetTest, stock_widgets_have_the_librarys_default_sizes_and_flags) {
    Obj *o = obj_create(scr), *b = btn_create(scr), *s = slider_create(scr), *sw = switch_create(scr);
    Obj *l = label_create(scr), *im = img_create(scr), *sp = spinner_create(scr, 1000, 60),
        *ln = line_create(scr);
    pass();
    EXPECT_EQ(obj_get_width(o), 130);
    EXPECT_EQ(obj_get_width(s), 260);
    EXPECT_EQ(obj_get_height(s), 13);
    EXPECT_EQ(obj_get_width(sw), 52);
    EXPECT_EQ(obj_get_height(sw), 30);
    EXPECT_EQ(obj_get_width(sp), 130);
    EXPECT_TRUE(obj_has_flag(o, LV_OBJ_FLAG_CLICKABLE));
    EXPECT_TRUE(obj_has_flag(b, LV_OBJ_FLAG_CLICKABLE));
    EXPECT_FALSE(obj_has_flag(b, LV_OBJ_FLAG_SCROLLABLE));
    EXPECT_FALSE(obj_has_flag(s, LV_OBJ_FLAG_SCROLL_CHAIN));
    // The slider is only 13 px high; presses up to 7 px outside it still hit.
    EXPECT_EQ(s->ext_click_area, 7);
    EXPECT_TRUE(obj_has_flag(sw, LV_OBJ_FLAG_CHECKABLE));
    for (Obj *x : {l, im, sp, ln})
        EXPECT_FALSE(obj_has_flag(x, LV_OBJ_FLAG_CLICKABLE));
    EXPECT_TRUE(obj_has_flag(im, LV_OBJ_FLAG_ADV_HITTEST));
    EXPECT_STREQ(label_get_text(l), "Text");
}

TEST_F(WidgetTest, a_button_sizes_to_its_label_plus_the_theme_padding_and_darkens_when_pressed) {
    Obj *b = btn_create(scr);
    Obj *l = label_create(b);
    label_set_text(l, "OK");
    pass();
    // 40 and 22 are the theme padding on both sides, 20 each across and 11 each down, and 16 is
    // the line height of the default font.
    EXPECT_EQ(obj_get_width(b), obj_get_width(l) + 40);
    EXPECT_EQ(obj_get_height(b), 16 + 22);
    EXPECT_EQ(l->get_style_text_color(), 0xFFFF);
    DrawRectDsc d;
    obj_init_draw_rect_dsc(b, LV_PART_MAIN, &d);
    EXPECT_EQ(d.bg_color, 0x24BE);
    obj_add_state(b, LV_STATE_PRESSED);
    obj_init_draw_rect_dsc(b, LV_PART_MAIN, &d);
    EXPECT_EQ(d.bg_color, color_darken(0x24BE, 35));
    obj_add_state(b, LV_STATE_CHECKED);
    // PRESSED is still set and would outweigh CHECKED if the theme gave it a background of its
    // own. The checked colour showing fits the pressed look being a darkening, applied when the
    // draw descriptor is filled.
    EXPECT_EQ(b->get_style_bg_color(), 0xF206);
}

TEST_F(WidgetTest, a_slider_maps_every_pressing_to_a_value_and_reports_only_changes) {
    Obj *s = slider_create(scr);
    obj_set_pos(s, 100, 100);
    obj_set_size(s, 200, 10);
    slider_set_range(s, 0, 100);
    obj_add_event_cb(s, on_changed, LV_EVENT_VALUE_CHANGED, nullptr);
    pass();
    ui_test_press(QPoint(150, 105));
    ui_test_advance(40);
    // 50 px along a track of 200 on a range of 100 gives 25.
    EXPECT_EQ(slider_get_value(s), 25);
    EXPECT_EQ(g_changed, 1) << "a tap moves the slider";
    ui_test_advance(100);
    EXPECT_EQ(g_changed, 1) << "reads without movement change nothing";
    // Far past the right end at 299: the slider keeps the press it started with and clamps the
    // value to its maximum.
    ui_test_move(QPoint(400, 105));
    ui_test_advance(40);
    EXPECT_EQ(slider_get_value(s), 100);
    ui_test_release(QPoint(400, 105));
    ui_test_advance(40);
    EXPECT_EQ(g_changed, 2) << "nothing on release";
    slider_set_value(s, 40, LV_ANIM_OFF);
    EXPECT_EQ(g_changed, 2) << "setters never report";
}

TEST_F(WidgetTest, a_vertical_slider_measures_upwards_and_a_symmetrical_bar_fills_from_zero) {
    Obj *s = slider_create(scr);
    obj_set_pos(s, 100, 100);
    // Higher than wide, which makes the slider vertical, with its minimum at the bottom, row 299.
    obj_set_size(s, 10, 200);
    slider_set_range(s, -100, 100);
    slider_set_mode(s, LV_BAR_MODE_SYMMETRICAL);
    pass();
    ui_test_click(QPoint(105, 150));
    EXPECT_EQ(slider_get_value(s), 49); // -100 + (299 - 150) * 200 / 200
    const Area ind = static_cast<Bar *>(s)->indicator_area();
    EXPECT_EQ(ind.y2, 99) << "from the zero point (the middle)";
    // 200 rows for 200 units make one row per unit, so 49 fills rows 51 to 99, counted from the
    // slider's own top.
    EXPECT_EQ(ind.y1, 51);
}

namespace {
// The pixels of the paint events one widget gets.
struct PaintedArea : QObject {
    QWidget *target;
    // The rectangles of a QRegion do not overlap, so adding up their sizes gives the painted area.
    // It sums over all paint events since the filter was installed.
    int64_t pixels = 0;
    explicit PaintedArea(QWidget *w) : target(w) { w->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == target && event->type() == QEvent::Paint)
            for (const QRect &r : static_cast<QPaintEvent *>(event)->region())
                pixels += int64_t{r.width()} * r.height();
        // False passes the event on; true would keep the widget from painting.
        return false;
    }
};
} // namespace

// A value set at once repaints the band around the moving end and the knob rather than the whole
// bar; what the window shows after every step is still exactly what a full repaint draws.
TEST_F(WidgetTest, bars_set_at_once_repaint_around_the_moving_end_and_leave_no_stale_pixels) {
    obj_set_style_bg_color(scr, color_hex(0x202020), LV_PART_MAIN);
    Obj *meter = slider_create(scr); // as the navigation bar's meters: thin, vertical, knob padded
    obj_set_size(meter, 4, 120);
    obj_set_pos(meter, 40, 20);
    // Makes the knob reach 1 px beyond the thin bar, so pixels outside the widget's own rectangle
    // have to be repainted too.
    obj_set_style_pad_all(meter, 1, LV_PART_KNOB);
    slider_set_range(meter, 0, 100);
    Obj *wide = slider_create(scr);
    obj_set_size(wide, 300, 14);
    obj_set_pos(wide, 80, 200);
    Obj *bar = bar_create(scr);
    obj_set_size(bar, 10, 160);
    obj_set_pos(bar, 420, 10);
    pass();
    QScreen *screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // What has built up on the screen from partial repaints: the pending paint events run first,
    // then the window's pixels are read back.
    auto window = [&] {
        QCoreApplication::processEvents();
        return screen->grabWindow(display->winId()).toImage().convertToFormat(QImage::Format_RGB32);
    };
    // The reference: the same state painted anew. Both are converted to RGB32, as images of
    // different formats would not compare equal.
    auto full = [] { return ui_test_screenshot().convertToFormat(QImage::Format_RGB32); };
    window();
    // Rising, falling by little and by much, near the bottom (the whole bar), to the top, and down.
    const int32_t values[] = {60, 55, 20, 3, 100, 97, 40, 0, 70};
    for (int32_t v : values) {
        for (Obj *o : {meter, wide, bar})
            bar_set_value(o, v, LV_ANIM_OFF);
        // A strip missed by a partial repaint keeps the previous step's pixels and makes the two
        // images differ.
        EXPECT_EQ(window(), full()) << "value " << v;
    }
    // A small step repaints a few rows of the tall bar, not all of it.
    PaintedArea painted(bar);
    // 70 to 65 on 160 rows moves the end by about 8 rows, some 80 px of 1600; the limit of a
    // quarter is 400.
    bar_set_value(bar, 65, LV_ANIM_OFF);
    window();
    EXPECT_GT(painted.pixels, 0);
    EXPECT_LT(painted.pixels, int64_t{bar->width()} * bar->height() / 4);
}

TEST_F(WidgetTest, a_checkable_slider_toggles_on_a_tap_and_does_not_scroll_its_page) {
    Obj *page = bare(scr, 400, 200);
    // 1000 px in a page of 400, so the page could scroll sideways; otherwise the last expectation
    // would hold without proving anything.
    Obj *wide = bare(page, 1000, 100);
    obj_clear_flag(wide, LV_OBJ_FLAG_CLICKABLE);
    Obj *s = slider_create(page);
    obj_set_pos(s, 50, 120);
    obj_add_flag(s, LV_OBJ_FLAG_CHECKABLE);
    pass();
    ui_test_click(QPoint(60, 126));
    EXPECT_TRUE(obj_has_state(s, LV_STATE_CHECKED));
    ui_test_press(QPoint(200, 126));
    ui_test_advance(40);
    // Leftwards, the direction in which the page has hidden content to show. The slider lacks
    // SCROLL_CHAIN, so the drag does not pass on to the page.
    for (int x = 190; x > 50; x -= 20) {
        ui_test_move(QPoint(x, 126));
        ui_test_advance(30);
    }
    ui_test_release(QPoint(50, 126));
    ui_test_advance(500);
    EXPECT_EQ(obj_get_scroll_x(page), 0);
    (void)wide;
}

TEST_F(WidgetTest, a_bar_animates_to_a_new_value_when_asked) {
    Obj *b = bar_create(scr);
    obj_set_size(b, 200, 10);
    pass();
    bar_set_value(b, 50, LV_ANIM_ON);
    EXPECT_EQ(bar_get_value(b), 50);
    // The value is the new one at once; only the drawn indicator lags behind, and it reaches half
    // of the 200 px when the animation is over.
    EXPECT_EQ(static_cast<Bar *>(b)->indicator_area().width(), 0);
    ui_test_advance(300);
    EXPECT_EQ(static_cast<Bar *>(b)->indicator_area().width(), 100);
    // Above the default maximum of 100, so the value is clamped.
    bar_set_value(b, 500, LV_ANIM_OFF);
    EXPECT_EQ(bar_get_value(b), 100);
}

TEST_F(WidgetTest, a_switch_toggles_reports_and_slides_its_knob_in_120_ms) {
    Obj *sw = switch_create(scr);
    obj_set_pos(sw, 100, 100);
    obj_add_event_cb(sw, on_changed, LV_EVENT_VALUE_CHANGED, nullptr);
    pass();
    ui_test_press(center(sw));
    ui_test_advance(10);
    ui_test_release(center(sw));
    // 15 ms after the press the switch has toggled and reported, but the knob is still on its way
    // to 1000, the end of its travel.
    ui_test_advance(5);
    EXPECT_TRUE(obj_has_state(sw, LV_STATE_CHECKED));
    EXPECT_EQ(g_changed, 1);
    EXPECT_LT(static_cast<Switch *>(sw)->knob_pos(), 1000);
    ui_test_advance(150);
    EXPECT_EQ(static_cast<Switch *>(sw)->knob_pos(), 1000);
    const Area k = static_cast<Switch *>(sw)->knob_area();
    EXPECT_EQ(k.width(), 24) << "the knob padding of -3 shrinks the 30 px knob";
    // Counted from the switch's own left edge: 51 is its last column, less the 3 px of padding.
    EXPECT_EQ(k.x2, 52 - 1 - 3);
}

TEST_F(WidgetTest, a_checkbox_is_a_box_of_line_height_plus_padding_and_its_text) {
    Obj *cb = checkbox_create(scr);
    checkbox_set_text(cb, "Wi-Fi");
    obj_add_event_cb(cb, on_changed, LV_EVENT_VALUE_CHANGED, nullptr);
    pass();
    const Area box = static_cast<Checkbox *>(cb)->box_area();
    EXPECT_EQ(box.width(), 16 + 4);
    EXPECT_EQ(obj_get_width(cb), 20 + 8 + txt_get_width(QStringLiteral("Wi-Fi"), font_default(), 0));
    ui_test_click(center(cb));
    EXPECT_TRUE(obj_has_state(cb, LV_STATE_CHECKED));
    EXPECT_EQ(g_changed, 1);
    EXPECT_STREQ(checkbox_get_text(cb), "Wi-Fi");
}

TEST_F(WidgetTest, the_spinner_end_runs_linearly_and_its_start_eases) {
    Obj *sp = spinner_create(scr, 1000, 60);
    auto *s = static_cast<Spinner *>(sp);
    EXPECT_EQ(s->end_angle(), 60);
    EXPECT_EQ(s->start_angle(), 0);
    ui_test_advance(250);
    const int32_t end_q = s->end_angle(), start_q = s->start_angle();
    ui_test_advance(500);
    const int32_t end_3q = s->end_angle(), start_3q = s->start_angle();
    // 360 degrees in 1000 ms are 180 in 500; the 12 allow for about 33 ms of timer steps.
    EXPECT_NEAR(end_3q - end_q, 180, 12) << "linear: half a turn in half the period";
    // A linear start would stand at 90 after a quarter of the period and at 270 after three
    // quarters.
    EXPECT_LT(start_q, 90) << "ease-in-out starts slowly";
    EXPECT_GT(start_3q, 270) << "and is ahead in the second half";
}

TEST_F(WidgetTest, a_dropdown_opens_below_selects_an_option_and_closes) {
    Obj *dd = dropdown_create(scr);
    obj_set_pos(dd, 100, 100);
    dropdown_set_options(dd, "One\nTwo\nThree");
    obj_add_event_cb(dd, on_changed, LV_EVENT_VALUE_CHANGED, nullptr);
    pass();
    ui_test_click(center(dd));
    ASSERT_TRUE(dropdown_is_open(dd));
    EXPECT_TRUE(obj_has_state(dd, LV_STATE_CHECKED));
    auto *list = static_cast<DropdownList *>(dropdown_get_list(dd));
    EXPECT_EQ(list->coords().y1, dd->coords().y2 + 1);
    EXPECT_EQ(list->coords().width(), dd->coords().width());
    EXPECT_EQ(obj_get_index(list), static_cast<int32_t>(obj_get_child_cnt(scr)) - 1)
        << "raised on the screen";
    const Area row = list->option_area(2);
    // option_area is relative to the list, so the list's y1 is added; the click lands halfway down
    // the third row.
    ui_test_click(QPoint(list->coords().x1 + 20, list->coords().y1 + (row.y1 + row.y2) / 2));
    EXPECT_EQ(dropdown_get_selected(dd), 2);
    EXPECT_FALSE(dropdown_is_open(dd));
    EXPECT_EQ(g_changed, 1);
    char buf[8];
    dropdown_get_selected_str(dd, buf, sizeof buf);
    EXPECT_STREQ(buf, "Three");
}

TEST_F(WidgetTest, pressing_another_object_closes_an_open_dropdown_without_a_change) {
    Obj *dd = dropdown_create(scr);
    obj_set_pos(dd, 100, 100);
    obj_add_event_cb(dd, on_changed, LV_EVENT_VALUE_CHANGED, nullptr);
    Obj *other = obj_create(scr);
    obj_set_pos(other, 600, 500);
    pass();
    ui_test_click(center(dd));
    ASSERT_TRUE(dropdown_is_open(dd));
    ui_test_click(center(other));
    EXPECT_FALSE(dropdown_is_open(dd));
    EXPECT_EQ(g_changed, 0);
}

TEST_F(WidgetTest, a_dropdown_near_the_bottom_opens_above) {
    Obj *dd = dropdown_create(scr);
    // Leaves no room for the list below the dropdown.
    obj_align(dd, LV_ALIGN_BOTTOM_LEFT, 0, 0);
    pass();
    dropdown_open(dd);
    pass();
    EXPECT_EQ(dropdown_get_list(dd)->coords().y2, dd->coords().y1 - 1);
}

TEST_F(WidgetTest, a_list_stacks_buttons_and_texts_and_long_names_scroll_circularly) {
    Obj *list = list_create(scr);
    obj_set_size(list, 200, 300);
    list_add_text(list, "Devices");
    Obj *b1 = list_add_btn(list, ImgSrc(), "Mixer A");
    Obj *b2 = list_add_btn(list, ImgSrc(), "A very long mixer name that will never fit in the row");
    pass();
    EXPECT_STREQ(list_get_btn_text(list, b1), "Mixer A");
    EXPECT_EQ(b2->coords().y1, b1->coords().y2 + 1);
    // The list's border of 2 and padding of 20 come off on both sides, which leaves 156.
    EXPECT_EQ(obj_get_width(b1), 200 - 2 * 2 - 2 * 20);
    // With an empty ImgSrc the button has no image in front, so its label is child 0.
    Label *name = static_cast<Label *>(obj_get_child(b2, 0));
    ui_test_advance(600);
    // Negative means the text has moved left; the short name fits its row and stays at 0.
    EXPECT_LT(name->scroll_offset_x(), -10);
    Label *short_name = static_cast<Label *>(obj_get_child(b1, 0));
    EXPECT_EQ(short_name->scroll_offset_x(), 0);
}

TEST_F(WidgetTest, a_line_sizes_to_its_points_and_draws_them) {
    static const Point pts[] = {{0, 0}, {31, 0}};
    Obj *ln = line_create(scr);
    line_set_points(ln, pts, 2);
    obj_set_style_line_color(ln, 0xF800, 0);
    obj_set_pos(ln, 300, 300);
    pass();
    // The largest coordinate plus one: columns 0 to 31 make 32, and row 0 alone makes a height of
    // 1.
    EXPECT_EQ(obj_get_width(ln), 32);
    EXPECT_EQ(obj_get_height(ln), 1);
    const QImage shot = ui_test_screenshot();
    EXPECT_EQ(rgb888_to_rgb565(shot.pixel(300, 300)), 0xF800);
    EXPECT_EQ(rgb888_to_rgb565(shot.pixel(330, 300)), 0xF800);
}

TEST_F(WidgetTest, a_label_center_offset_set_in_draw_main_begin_is_used_by_the_same_draw) {
    Obj *l = label_create(scr);
    obj_set_size(l, 100, 60);
    obj_set_style_text_align(l, LV_TEXT_ALIGN_CENTER, 0);
    label_set_text(l, "X");
    obj_add_event_cb(
        l, [](Event *e) { static_cast<Label *>(event_get_target(e))->set_text_offset_y((60 - 16) / 2); },
        LV_EVENT_DRAW_MAIN_BEGIN, nullptr);
    pass();
    (void)ui_test_screenshot();
    // The space above one 16 px line centred in 60. The callback sets it during the paint, before
    // the text is drawn, so no second paint is needed.
    EXPECT_EQ(static_cast<Label *>(l)->text_offset_y(), 22);
}

TEST_F(WidgetTest, find_returns_objects_by_name) {
    Obj *o = obj_create(scr);
    o->setObjectName(QStringLiteral("input.gain_tile"));
    EXPECT_EQ(find(display.get(), QStringLiteral("input.gain_tile")), o);
    EXPECT_EQ(find(display.get(), QStringLiteral("nothing")), nullptr);
}

TEST_F(WidgetTest, the_slider_knob_is_drawn_past_the_bar_while_layout_and_hits_keep_the_bar) {
    Obj *s = slider_create(scr);
    obj_set_pos(s, 100, 100);
    obj_set_size(s, 200, 10);
    slider_set_value(s, 50, LV_ANIM_OFF);
    pass();
    EXPECT_EQ(obj_get_height(s), 10);
    const QImage shot = ui_test_screenshot();
    // knob: 10 px plus 5 px padding on each side, centred on x = 200
    EXPECT_EQ(rgb888_to_rgb565(shot.pixel(200, 96)), 0x24BE);
    // The bar covers rows 100 to 109 and the knob 95 to 114, so rows 96 and 113 can only be knob.
    EXPECT_EQ(rgb888_to_rgb565(shot.pixel(200, 113)), 0x24BE);
    EXPECT_EQ(indev_search_obj(scr, Point{200, 90}), scr)
        << "ext click area is 7 px, the knob drawing 5 px more";
}

// A label of content width that a flex row grows is measured wrapped to its grown width, so it
// must be drawn wrapped too: the second line holds ink, and nothing is drawn right of the label.
TEST_F(WidgetTest, a_label_grown_by_flex_wraps_its_text_to_the_grown_width) {
    Obj *row = obj_create(scr);
    // Without the theme's border and padding the row's content starts at 0, 0 and is the full 120
    // px wide, which the pixel checks below take for granted.
    obj_remove_style_all(row);
    obj_set_size(row, 120, 200);
    obj_set_pos(row, 0, 0);
    obj_set_flex_flow(row, LV_FLEX_FLOW_ROW);
    Obj *l = label_create(row);
    obj_set_flex_grow(l, 1);
    label_set_text(l, "aaaa bbbb cccc dddd eeee ffff");
    // Black on opaque white, so that a grey below 128 can only be text.
    obj_set_style_text_color(l, 0x0000, 0);
    obj_set_style_bg_color(scr, 0xFFFF, 0);
    obj_set_style_bg_opa(scr, LV_OPA_COVER, 0);
    pass();
    const coord_t line = font_get_line_height(l->get_style_text_font());
    ASSERT_EQ(obj_get_width(l), 120);
    ASSERT_GT(obj_get_height(l), line);
    const QImage img = ui_test_screenshot();
    // Counts dark pixels; x2 and y2 are excluded, so rows line to 2 * line - 1 are the second
    // line.
    auto ink = [&](int x1, int y1, int x2, int y2) {
        int n = 0;
        for (int y = y1; y < y2; ++y)
            for (int x = x1; x < x2; ++x)
                n += qGray(img.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_GT(ink(0, line, 120, 2 * line), 0) << "second line drawn";
    // Unwrapped text would run on in the first line beyond x = 119.
    EXPECT_EQ(ink(120, 0, 400, line), 0) << "nothing past the label's right edge";
}
