// lvq-gallery [out.png]: lays out every stock lvq widget and the main layout cases on one
// 1280 x 800 screen and saves a screenshot (default lvq_gallery.png). Runs offscreen.
#include "platform/tick.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"

#include <QApplication>
#include <QPainter>

#include <cstdio>

using namespace lvq;

namespace {

// Fills a wrapping flex row with nine titled cards, one per builder function, and saves what the
// display shows as an image. The builders get their frame from card() and share row() and box()
// for plain containers and colour blocks. Time comes from a fake clock that moves only when main()
// advances it, so animated widgets stand at a repeatable point in the picture. The order in main()
// matters: build the cards, let time pass, open the dropdown that lists() handed back, let time
// pass again, then grab the screen.
ImgDsc g_pic;

// The title label is the first child of a column flex, so whatever the caller adds to the returned
// card stacks below it. The 10 px padding applies on both sides: a 300 px card has at most 280 px
// for its content.
Obj *card(Obj *parent, const char *title, coord_t w, coord_t h) {
    Obj *c = obj_create(parent);
    obj_set_size(c, w, h);
    obj_set_style_pad_all(c, 10, 0);
    obj_set_flex_flow(c, LV_FLEX_FLOW_COLUMN);
    obj_set_style_pad_row(c, 6, 0);
    Obj *t = label_create(c);
    label_set_text(t, title);
    obj_set_style_text_color(t, palette_main(LV_PALETTE_BLUE_GREY), 0);
    return c;
}

// An invisible helper line: as wide as its parent and as high as its tallest child. The styles are
// stripped before the size and flex settings, because stripping afterwards would take those away
// too.
Obj *row(Obj *parent) {
    Obj *r = obj_create(parent);
    obj_remove_style_all(r);
    obj_set_size(r, LV_PCT(100), LV_SIZE_CONTENT);
    obj_set_flex_flow(r, LV_FLEX_FLOW_ROW);
    obj_set_flex_align(r, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
    obj_set_style_pad_column(r, 8, 0);
    return r;
}

Obj *box(Obj *parent, coord_t w, coord_t h, color_t c) {
    Obj *b = obj_create(parent);
    obj_remove_style_all(b);
    obj_set_size(b, w, h);
    // With the theme styles gone the background is transparent, so the colour shows only once the
    // opacity is set.
    obj_set_style_bg_opa(b, LV_OPA_COVER, 0);
    obj_set_style_bg_color(b, c, 0);
    return b;
}

void buttons(Obj *scr) {
    Obj *c = card(scr, "Buttons", 300, 150);
    Obj *r = row(c);
    Obj *b = btn_create(r);
    label_set_text(label_create(b), "Button");
    b = btn_create(r);
    obj_add_state(b, LV_STATE_CHECKED);
    label_set_text(label_create(b), "Checked");
    b = btn_create(r);
    // There is no pointer in this run, so the pressed look is forced by setting the state by hand.
    obj_add_state(b, LV_STATE_PRESSED);
    label_set_text(label_create(b), LV_SYMBOL_OK " Pressed");
}

void labels(Obj *scr) {
    Obj *c = card(scr, "Labels", 300, 150);
    Obj *w = label_create(c);
    obj_set_width(w, LV_PCT(100));
    label_set_text(w, "A fixed width label wraps after a space, or inside a long word.");
    Obj *circ = label_create(c);
    // The width has to stay smaller than the text, otherwise there is nothing to scroll.
    obj_set_width(circ, 150);
    label_set_long_mode(circ, LV_LABEL_LONG_SCROLL_CIRCULAR);
    label_set_text(circ, "Circular scrolling text, longer than its label");
}

void bars(Obj *scr) {
    Obj *c = card(scr, "Bar and sliders", 300, 150);
    Obj *b = bar_create(c);
    obj_set_width(b, LV_PCT(100));
    bar_set_value(b, 60, LV_ANIM_OFF);
    Obj *r = row(c);
    Obj *s = slider_create(r);
    obj_set_width(s, 150);
    slider_set_value(s, 30, LV_ANIM_OFF);
    Obj *v = slider_create(r);
    // Being higher than wide is what makes this slider stand upright; no separate orientation is
    // set.
    obj_set_size(v, 8, 70);
    slider_set_value(v, 70, LV_ANIM_OFF);
    Obj *sym = slider_create(c);
    obj_set_size(sym, LV_PCT(90), 8);
    // The range goes first because the value is limited to the range in force, and -40 lies below
    // the usual 0 to 100. In symmetrical mode the fill starts at zero: on a track from -100 to
    // 100, -40 sits at 60/200 = 30 % and zero at 50 %, so the part between them is filled.
    slider_set_range(sym, -100, 100);
    slider_set_mode(sym, LV_BAR_MODE_SYMMETRICAL);
    slider_set_value(sym, -40, LV_ANIM_OFF);
}

void toggles(Obj *scr) {
    Obj *c = card(scr, "Switch, checkbox, spinner", 330, 150);
    Obj *r = row(c);
    switch_create(r);
    Obj *on = switch_create(r);
    obj_add_state(on, LV_STATE_CHECKED);
    // One turn takes 1000 ms and the arc spans 60 degrees. The angle in the picture follows from
    // the fake clock.
    Obj *sp = spinner_create(r, 1000, 60);
    obj_set_size(sp, 60, 60);
    Obj *r2 = row(c);
    checkbox_set_text(checkbox_create(r2), "Off");
    Obj *cb = checkbox_create(r2);
    checkbox_set_text(cb, "On");
    obj_add_state(cb, LV_STATE_CHECKED);
    Obj *radio = checkbox_create(r2);
    checkbox_set_text(radio, "Radio");
    // A radio button is a checkbox with a round indicator. The selectors below join a part and a
    // state, so the thick white border applies only while checked and leaves a dot of the
    // indicator colour in the middle.
    obj_set_style_radius(radio, LV_RADIUS_CIRCLE, LV_PART_INDICATOR);
    obj_set_style_border_width(radio, 8, LV_PART_INDICATOR | LV_STATE_CHECKED);
    obj_set_style_border_color(radio, 0xFFFF, LV_PART_INDICATOR | LV_STATE_CHECKED);
    obj_add_state(radio, LV_STATE_CHECKED);
}

// The dropdown is handed back through dd_out rather than opened here, because main() opens it only
// after the cards have been laid out.
void lists(Obj *scr, Obj **dd_out) {
    Obj *c = card(scr, "List and dropdown", 300, 300);
    Obj *dd = dropdown_create(c);
    dropdown_set_options(dd, "First\nSecond\nThird");
    obj_set_width(dd, LV_PCT(100));
    *dd_out = dd;
    Obj *l = list_create(c);
    obj_set_width(l, LV_PCT(100));
    // The list takes the height that the title and the dropdown leave free in the card's column.
    obj_set_flex_grow(l, 1);
    list_add_text(l, "Mixers");
    list_add_btn(l, LV_SYMBOL_RIGHT, "KT-M20 (192.168.1.20)");
    Obj *chk = list_add_btn(l, LV_SYMBOL_OK, "A name far too long for the row scrolls around");
    obj_add_state(chk, LV_STATE_CHECKED);
    // A default constructed source stands where the other rows pass a symbol, which covers a row
    // without an icon.
    list_add_btn(l, ImgSrc(), "Demo mode");
}

void flex_demo(Obj *scr) {
    Obj *c = card(scr, "Flex: start, center, end, evenly, around, between", 330, 300);
    const int32_t aligns[] = {LV_FLEX_ALIGN_START,        LV_FLEX_ALIGN_CENTER,
                              LV_FLEX_ALIGN_END,          LV_FLEX_ALIGN_SPACE_EVENLY,
                              LV_FLEX_ALIGN_SPACE_AROUND, LV_FLEX_ALIGN_SPACE_BETWEEN};
    // One strip per alignment, in the order the card's title names them. The three boxes need 120
    // px of a much wider strip, so the spare space shows how the alignment shares it out.
    for (int32_t a : aligns) {
        Obj *r = obj_create(c);
        obj_remove_style_all(r);
        obj_set_size(r, LV_PCT(100), 26);
        obj_set_style_bg_opa(r, LV_OPA_COVER, 0);
        obj_set_style_bg_color(r, 0xE71C, 0);
        obj_set_flex_flow(r, LV_FLEX_FLOW_ROW);
        obj_set_flex_align(r, a, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER);
        // The heights are 16, 20 and 24 px in a 26 px strip, so centring across the row can be
        // seen too.
        for (int i = 0; i < 3; ++i)
            box(r, 40, 16 + 4 * i, palette_main(static_cast<palette_t>(LV_PALETTE_RED + 3 * i)));
    }
    Obj *grow = row(c);
    obj_set_style_pad_column(grow, 4, 0);
    Obj *g1 = box(grow, 10, 20, 0x4D6A);
    obj_set_flex_grow(g1, 1);
    Obj *g2 = box(grow, 10, 20, 0xFCC0);
    obj_set_flex_grow(g2, 2);
    // The cap tests how growing items share space. In a row 300 px wide, the 50 px box and two 4
    // px gaps leave 242 px; shares of 1:2 would give this box 161, so it stops at 80 and the other
    // growing box gets the remaining 162.
    obj_set_style_max_width(g2, 80, 0);
    box(grow, 50, 20, 0x63F1);
}

void grid_demo(Obj *scr) {
    // Both templates end with LV_GRID_TEMPLATE_LAST, which is how their length is found. They are
    // static so that they outlive this function, as the grid goes on being laid out after it
    // returns.
    static const coord_t cols[] = {LV_GRID_FR(1), LV_GRID_FR(1), LV_GRID_FR(1), LV_GRID_FR(1),
                                   LV_GRID_TEMPLATE_LAST};
    static const coord_t rows[] = {LV_GRID_CONTENT, LV_GRID_CONTENT, LV_GRID_CONTENT, LV_GRID_TEMPLATE_LAST};
    Obj *c = card(scr, "Grid: FR columns, content rows, hidden row", 300, 300);
    Obj *g = obj_create(c);
    obj_remove_style_all(g);
    obj_set_size(g, LV_PCT(100), LV_SIZE_CONTENT);
    obj_set_style_pad_gap(g, 8, 0);
    obj_set_grid_dsc_array(g, cols, rows);
    for (int i = 0; i < 12; ++i) {
        Obj *cell = label_create(g);
        label_set_text_fmt(cell, "%d", i + 1);
        obj_set_style_bg_opa(cell, LV_OPA_COVER, 0);
        obj_set_style_bg_color(cell, i % 2 ? 0x24BE : 0x055E, 0);
        obj_set_style_text_color(cell, 0xFFFF, 0);
        obj_set_style_text_align(cell, LV_TEXT_ALIGN_CENTER, 0);
        obj_set_style_pad_ver(cell, 14, 0);
        // Cells fill row by row: i = 6 goes to column 2, row 1 and shows "7".
        obj_set_grid_cell(cell, LV_GRID_ALIGN_STRETCH, i % 4, 1, LV_GRID_ALIGN_STRETCH, i / 4, 1);
        // This hides the cells numbered 5 to 8, the whole middle row, so that a content sized row
        // is left with nothing visible to give it a height.
        if (i / 4 == 1) obj_add_flag(cell, LV_OBJ_FLAG_HIDDEN);
    }
}

// The picture is painted in memory, so the tool needs no image file. It lives in a global because
// the image widgets receive its address and are drawn long after this function has returned.
void pictures(Obj *scr) {
    g_pic.image = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before painting on it.
    g_pic.image.fill(Qt::transparent);
    QPainter p(&g_pic.image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 152, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(2, 2, 28, 28);
    p.setBrush(Qt::white);
    p.drawRect(14, 6, 4, 20);
    // The painter has to let go of the image before the widgets use it.
    p.end();
    Obj *c = card(scr, "Images, lines, shadows", 330, 300);
    Obj *r = row(c);
    Obj *tiled = img_create(r);
    img_set_src(tiled, &g_pic);
    // The object is larger than the 32 x 32 picture, so the picture repeats: 80/32 = 2.5 times
    // across and 40/32 = 1.25 times down.
    obj_set_size(tiled, 80, 40);
    Obj *zoom = img_create(r);
    img_set_src(zoom, &g_pic);
    // Zoom counts in 1/256, so 384 is 1.5 times; the angle counts in tenths of a degree, so 450 is
    // 45 degrees.
    img_set_zoom(zoom, 384);
    img_set_angle(zoom, 450);
    Obj *rec = img_create(r);
    img_set_src(rec, &g_pic);
    obj_set_style_img_recolor(rec, 0x24BE, 0);
    // At full cover the recolour replaces the picture's own colours and only its shape remains.
    obj_set_style_img_recolor_opa(rec, LV_OPA_COVER, 0);
    static const Point pts[] = {{0, 0}, {60, 0}, {60, 30}, {120, 10}};
    Obj *ln = line_create(c);
    line_set_points(ln, pts, 4);
    obj_set_style_line_width(ln, 2, 0);
    Obj *dash = obj_create(c);
    obj_remove_style_all(dash);
    obj_set_size(dash, LV_PCT(100), 20);
    // Dashes are drawn from a draw event on a bare object, once across and once down. A dash of 4
    // and a gap of 5 repeat every 9 px, so the 280 px line holds 31 full repeats. The lambda
    // captures nothing, so it can be passed as a plain callback.
    obj_add_event_cb(
        dash,
        [](Event *e) {
            DrawLineDsc d;
            d.color = 0x4A49;
            d.dash_width = 4;
            d.dash_gap = 5;
            const Point a{0, 5}, b{280, 5};
            draw_line(event_get_draw_ctx(e), &d, &a, &b);
            const Point c1{0, 0}, c2{0, 20};
            draw_line(event_get_draw_ctx(e), &d, &c1, &c2);
        },
        LV_EVENT_DRAW_MAIN, nullptr);
    Obj *sr = row(c);
    // The padding leaves room around the boxes for shadows that reach beyond their edges.
    obj_set_style_pad_all(sr, 12, 0);
    Obj *glow = box(sr, 80, 30, 0x3186);
    obj_set_style_radius(glow, 8, 0);
    obj_set_style_shadow_width(glow, 12, 0);
    obj_set_style_shadow_spread(glow, 5, 0);
    obj_set_style_shadow_color(glow, 0x24BE, 0);
    // 153 of 255 is 60 % opacity.
    obj_set_style_shadow_opa(glow, 153, 0);
    Obj *green = box(sr, 80, 30, 0xFFFF);
    obj_set_style_shadow_width(green, 20, 0);
    obj_set_style_shadow_color(green, 0x07E0, 0);
}

void scrolling(Obj *scr) {
    Obj *c = card(scr, "Scrolled container with scrollbar", 300, 150);
    Obj *inner = obj_create(c);
    obj_set_size(inner, LV_PCT(100), LV_PCT(100));
    obj_set_flex_grow(inner, 1);
    obj_set_style_pad_all(inner, 4, 0);
    obj_set_flex_flow(inner, LV_FLEX_FLOW_ROW);
    for (int i = 0; i < 12; ++i) {
        Obj *b = box(inner, 60, 40, palette_main(static_cast<palette_t>(i % LV_PALETTE_LAST)));
        label_set_text_fmt(label_create(b), "%d", i);
    }
    // The scroll below depends on the width of the content, and that is known only after the
    // layout has run. Twelve boxes of 60 px make at least 720 px, so an offset of 120 is within
    // reach.
    obj_update_layout(inner);
    obj_scroll_to_x(inner, 120, LV_ANIM_OFF);
}

} // namespace

int main(int argc, char **argv) {
    // This must come before QApplication, which picks its platform plugin when constructed. A
    // value already set by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tick_fake_enable(1000);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("lvq_gallery.png");
    lvq::Display display;
    display.show();
    Obj *scr = display.screen();
    // Wrapping sets the arrangement: 1280 less the padding is 1260 px, and the first four cards
    // take 300 + 300 + 300 + 330 plus three gaps of 10, exactly 1260. Widening one of them, or
    // raising the gap, pushes a card down and shifts the cards after it.
    obj_set_flex_flow(scr, LV_FLEX_FLOW_ROW_WRAP);
    obj_set_style_pad_all(scr, 10, 0);
    obj_set_style_pad_gap(scr, 10, 0);
    Obj *dd = nullptr;
    buttons(scr);
    labels(scr);
    bars(scr);
    toggles(scr);
    lists(scr, &dd);
    flex_demo(scr);
    grid_demo(scr);
    pictures(scr);
    scrolling(scr);
    // Lets layout and animations run before the dropdown opens, so that its list can be placed
    // against a settled position.
    ui_test_advance(400);
    dropdown_open(dd);
    ui_test_advance(100);
    const QImage shot = ui_test_screenshot();
    // QImage picks the format from the extension of the file name, so an unknown extension fails
    // here just as an unwritable path does.
    if (!shot.save(out)) {
        std::fprintf(stderr, "lvq-gallery: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("lvq-gallery: %s (%dx%d)\n", qPrintable(out), shot.width(), shot.height());
    return 0;
}
