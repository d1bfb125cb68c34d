// widget-gallery [out.png]: the mixer's own widgets with plausible values on one 1280 x 800 screen
// on the dark page background, saved as a screenshot (default widget_gallery.png). Runs offscreen.
// Pictures and the interface font come from the built-in asset volume.
#include "asset_builtin.h"
#include "base/lang.h"
#include "platform/asset.h"
#include "platform/tick.h"
#include "widgets/channel_strip.h"
#include "widgets/dyn_curve.h"
#include "widgets/eq_graph.h"
#include "widgets/fader.h"
#include "widgets/filter_card.h"
#include "widgets/gate_graph.h"
#include "widgets/item_list.h"
#include "widgets/level_meter.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"
#include "widgets/native_edit.h"
#include "widgets/text_entry.h"
#include "widgets/turntable.h"
#include "widgets/ui_toolkit.h"
#include "widgets/value_tile.h"

#include <QApplication>

#include <cstdio>

using namespace lvq;

namespace {

// Places the mixer's widgets at fixed coordinates on one screen, gives them sample values and
// saves the picture. The six builder functions each fill an area of their own and rely on place()
// for position and size. main() first prepares the assets, language and fonts that the widgets
// draw with, and only then creates the display. The fake clock is advanced twice: once to settle
// the layout before the edit icon is shown, and once to let the animations finish. Colours are 16
// bit RGB 5-6-5 values.
constexpr color_t PANEL_BG = 0x3186;
// Set by tiles() and read by main() for the edit icon, so tiles() must run first.
Obj *g_checked_tile = nullptr;

// Returns its argument, so that a create call can be wrapped and its result kept in one
// expression.
Obj *place(Obj *o, coord_t x, coord_t y, coord_t w, coord_t h) {
    obj_set_pos(o, x, y);
    obj_set_size(o, w, h);
    return o;
}

void eq(Obj *scr) {
    Obj *g = place(eq_graph_create(scr, EQ_DEFAULT_X_TICKS, EQ_DEFAULT_X_TICK_COUNT, EQ_DEFAULT_Y_TICKS,
                                   EQ_DEFAULT_Y_TICK_COUNT),
                   10, 10, 600, 260);
    eq_graph_add_low_cut(g, 80, 8);
    eq_graph_add_high_cut(g, 12000, 9);
    eq_graph_add_band(g, 120, 3.0, 0.9);
    eq_graph_add_band(g, 450, -5.5, 2.0);
    eq_graph_add_band(g, 3200, 4.5, 1.4);
    eq_graph_add_band(g, 8000, -2.0, 3.0);
    // The selected band is highlighted as while a finger rests on its handle.
    auto *eg = static_cast<EqGraph *>(g);
    eg->selected = eq_graph_get_band(g, 1);
    // The selection above is written straight into the graph's data, so the graph must be told to
    // draw itself again.
    obj_invalidate(g);
}

void cards(Obj *scr) {
    struct card_text {
        const char *title, *rows[3];
    };
    static const card_text texts[] = {
        {"Low cut", {"80 Hz", "Butterworth", "12 dB/oct"}},
        {"Band 2", {"450 Hz", "-5.5 dB", "Q 2.0"}},
        {"High cut", {"12.0 kHz", "Butterworth", "12 dB/oct"}},
    };
    for (int i = 0; i < 3; ++i) {
        // A step of 205 puts the cards at x = 10, 215 and 420 with gaps of 15 px. The last one
        // ends at 610, level with the right edge of the equaliser graph above.
        Obj *c = place(filter_card_create(scr), 10 + i * 205, 282, 190, 130);
        filter_card_set_title(c, texts[i].title);
        for (int r = 0; r < 3; ++r)
            filter_card_set_row(c, r, texts[i].rows[r]);
        // Only the middle card is checked and has a selected row, so both looks can be compared
        // side by side.
        if (i == 1) {
            obj_add_state(c, LV_STATE_CHECKED);
            filter_card_set_selected(c, 1);
        }
    }
}

void tiles(Obj *scr) {
    static const char *const texts[][2] = {
        {"Gain", "+24.0 dB"}, {"Threshold", "-20.0 dB"}, {"Aux 1", "-6.5 dB"}};
    for (int i = 0; i < 3; ++i) {
        // Uses the same columns as the cards above; a change of width or step has to be made in
        // both places to keep them aligned.
        Obj *t = place(value_tile_create(scr), 10 + i * 205, 424, 190, 100);
        value_tile_set_title(t, texts[i][0]);
        value_tile_set_value(t, texts[i][1]);
        if (i == 2) value_tile_set_marker(t, true);
        if (i == 1) {
            obj_add_state(t, LV_STATE_CHECKED);
            g_checked_tile = t;
        }
    }
}

void graphs(Obj *scr) {
    // Null with a count of 0 is passed where eq() hands over its tick tables.
    Obj *d = place(dyn_curve_create(scr, nullptr, 0, nullptr, 0), 625, 10, 235, 235);
    dyn_curve_set_threshold(d, -24);
    // With threshold -24 and ratio 4, an input of 0 is 24 over the threshold and comes out at -24
    // + 24/4 = -18, which is where the curve should meet the right edge if the scale ends at 0.
    dyn_curve_set_ratio(d, 4);
    Obj *g = place(gate_graph_create(scr, nullptr, 0, nullptr, 0), 870, 10, 235, 235);
    gate_graph_set_threshold(g, -50);
    gate_graph_set_attack(g, 60);
    gate_graph_set_hold(g, 1200);
    gate_graph_set_release(g, 1800);
    // a switched-off compressor is drawn dim
    Obj *off = place(dyn_curve_create(scr, nullptr, 0, nullptr, 0), 640, 528, 262, 262);
    dyn_curve_set_threshold(off, -36);
    dyn_curve_set_ratio(off, 8);
    dyn_curve_set_enabled(off, false);
}

// A dark panel as the pages put around their controls.
Obj *panel(Obj *scr, coord_t x, coord_t y, coord_t w, coord_t h) {
    Obj *p = place(obj_create(scr), x, y, w, h);
    obj_set_style_bg_color(p, PANEL_BG, LV_PART_MAIN);
    obj_set_style_border_width(p, 0, LV_PART_MAIN);
    obj_set_style_text_color(p, 0xFFFF, LV_PART_MAIN);
    // Without padding, the positions of children count from the panel's own edge, which faders()
    // relies on.
    obj_set_style_pad_all(p, 0, LV_PART_MAIN);
    // Keeps a child that fills the full height from making the panel scrollable.
    obj_clear_flag(p, LV_OBJ_FLAG_SCROLLABLE);
    return p;
}

void media(Obj *scr) {
    // Starts the movement now; it runs on during the two time steps in main(), 1600 ms in total.
    turntable_play(place(turntable_create(scr), 625, 258, 288, 256));
    Obj *l = place(item_list_create(scr), 10, 536, 600, 254);
    obj_set_style_bg_color(l, PANEL_BG, LV_PART_MAIN);
    obj_set_style_border_width(l, 0, LV_PART_MAIN);
    obj_set_style_text_color(l, 0xFFFF, LV_PART_MAIN);
    obj_set_style_pad_ver(l, 6, LV_PART_MAIN);
    // Ten rows of 24 px need 240 px, and the list has 254 less twice 6 px of padding, 242. The
    // rows just fit; an eleventh name would not.
    item_list_set_row_height(l, 24);
    static const char *const names[] = {"01 Soundcheck.wav", "02 Opening.mp3",     "03 Interval music.mp3",
                                        "04 Walk-in.wav",    "05 Keynote bed.mp3", "06 Applause.wav",
                                        "07 Band intro.mp3", "08 Encore.wav",      "09 Closing.mp3",
                                        "10 Walk-out.mp3"};
    for (const char *n : names)
        item_list_add(l, -1, n, nullptr);
    item_list_select(l, 3);
}

void faders(Obj *scr) {
    Obj *p = panel(scr, 925, 258, 180, 532);
    Obj *f = place(fader_create(p), 0, 0, 120, 532);
    // Lets the panel's colour show through instead of the fader's own background.
    obj_set_style_bg_opa(f, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_set_style_border_width(f, 0, LV_PART_MAIN);
    obj_set_style_text_color(f, 0xFFFF, LV_PART_MAIN);
    fader_set_value(f, -50);
    for (int i = 0; i < 2; ++i) {
        // The meters start at x = 128 and 152, right of the 120 px fader and 8 px apart. With y =
        // 20 and a height of 492 they leave 20 px free above and below in the 532 px panel.
        Obj *m = place(level_meter_create(p), 128 + i * 24, 20, 16, 492);
        level_meter_set_value(m, i ? 88 : 97);
    }
    // styled as on the layer page
    Obj *s = place(channel_strip_create(scr), 1115, 10, 155, 780);
    obj_set_style_bg_color(s, PANEL_BG, LV_PART_MAIN);
    obj_set_style_text_color(s, 0xFFFF, LV_PART_MAIN);
    obj_set_style_border_width(s, 0, LV_PART_MAIN);
    obj_set_style_text_font(channel_strip_get_top_text(s), ui_font_16, LV_PART_MAIN);
    obj_set_style_bg_color(channel_strip_get_name_button(s), 0x8410, LV_PART_MAIN);
    // The picture is read from the asset volume, so main() must have mounted it before this runs.
    fader_set_knob_image(channel_strip_get_fader(s), "0:res/assets/slider/normal/img_slider_grey.png");
    fader_set_fill_color(channel_strip_get_fader(s), 0xF568);
    channel_strip_set_top_text(s, "CH 1");
    channel_strip_set_name(s, "Vocal");
    channel_strip_set_level(s, -35);
    channel_strip_set_pan(s, -30);
    channel_strip_set_solo(s, true);
    channel_strip_set_phantom(s, true);
    // The mode is set before the levels, which are then given for index 0 and index 1.
    channel_strip_set_meter_mode(s, 1);
    channel_strip_set_meter_level(s, 0, 80);
    channel_strip_set_meter_level(s, 1, 72);
}

} // namespace

int main(int argc, char **argv) {
    // Has to be set before QApplication is constructed, as the platform is chosen there; a value
    // from the user's environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Replaces real time before a widget exists, so that their animations start from a known
    // moment and each run gives the same picture.
    tick_fake_enable(1000);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("widget_gallery.png");
    // The order counts: choose the built-in volume, mount it, and only then load pictures from it.
    // The fonts come last, but still before the first widget that uses them.
    asset_volume_use_builtin();
    asset_volume_mount();
    ui_images_from_volume();
    lang_init(lang_table);
    lang_select("en");
    ui_fonts_init();

    lvq::Display display;
    display.show();
    native_edit_create(); // the edit icon is only offered with a host text box
    Obj *scr = display.screen();
    // Text style passes down to children, so this is the font of widgets that do not set their
    // own.
    obj_set_style_text_font(scr, ui_font_20, LV_PART_MAIN);
    obj_set_style_bg_color(scr, 0x0000, LV_PART_MAIN);
    obj_set_style_bg_opa(scr, LV_OPA_COVER, LV_PART_MAIN);
    obj_clear_flag(scr, LV_OBJ_FLAG_SCROLLABLE);

    eq(scr);
    cards(scr);
    tiles(scr);
    graphs(scr);
    media(scr);
    faders(scr);
    // Gives the tiles their final places before the edit icon is put over one of them.
    ui_test_advance(100);
    // The edit icon over the checked tile's value, as a page offers typed entry.
    edit_icon_show(nullptr, value_tile_get_value_area(g_checked_tile), false, g_checked_tile, 1, 0, nullptr);
    ui_test_advance(1500); // the arm has swung onto the record and the graphs have recalculated
    const QImage shot = ui_test_screenshot();
    // The extension of the name decides the image format. A failed save gives exit code 1, so a
    // script can notice it.
    if (!shot.save(out)) {
        std::fprintf(stderr, "widget-gallery: cannot write %s\n", qPrintable(out));
        return 1;
    }
    std::printf("widget-gallery: %s (%dx%d)\n", qPrintable(out), shot.width(), shot.height());
    return 0;
}
