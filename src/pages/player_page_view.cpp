// The media player page's widget tree: header with the back button and the source dropdown, and
// the view stack with the disk browser, the recorder, Bluetooth and optical views. No handlers
// here: player_page.cpp adds them.
#include "pages/player_page_p.h"

#include "base/lang.h"
#include "widgets/item_list.h"
#include "widgets/lvq/lvq.h"
#include "widgets/turntable.h"
#include "widgets/ui_toolkit.h"

#include <QPainter>
#include <QPolygonF>

#include <string>

using namespace lvq;

namespace {

constexpr color_t PAGE_BG = 0x52F4;
constexpr color_t BUSY_BG = 0x3186;
constexpr color_t WHITE = 0xFFFF;
constexpr color_t BACK_PRESSED = 0x051F;
constexpr color_t DROPDOWN_BG = 0x4A49;
constexpr color_t BUTTON_BG = 0x3186;
constexpr color_t BUTTON_PRESSED = 0x0396;
constexpr color_t PATH_BG = 0x5BD7;
constexpr color_t BADGE_BG = 0x4208;
constexpr color_t TRANSPORT_PRESSED = 0x2DBE;

constexpr const char *BACK_IMAGE = "0:res/common/img_back.png";
constexpr const char *LEAVE_IMAGE = "0:res/media/png_icon_leave_folder.png";
constexpr const char *PGUP_IMAGE = "0:res/media/png_icon_pageup.png";
constexpr const char *PGDN_IMAGE = "0:res/media/png_icon_pagedown.png";
constexpr const char *REPEAT_ALL_IMAGE = "0:res/media/png_icon_repeat_all.png";
constexpr const char *REFRESH_IMAGE = "0:res/media/png_icon_refresh.png";
constexpr const char *PREV_IMAGE = "0:res/media/png_icon_prev_song.png";
constexpr const char *PLAY_IMAGE = "0:res/media/png_icon_play.png";
constexpr const char *NEXT_IMAGE = "0:res/media/png_icon_next_song.png";
constexpr const char *BLUETOOTH_IMAGE = "0:res/media/img_bluetooth.png";
constexpr const char *OPTICAL_IMAGE = "0:res/media/img_optical.png";

// The bitmap size and the triangle's corners in make_arrow both derive from these two, so the
// shape follows when they change.
constexpr coord_t ARROW_W = 13;
constexpr coord_t ARROW_H = 8;

// Gives an invisible layout container. The clickable flag is left as obj_create set it, so a
// caller whose box must not take presses clears that flag itself, as build_header does.
Obj *plain_box(Obj *parent, int16_t w, int16_t h, int16_t pad) {
    Obj *o = obj_create(parent);
    ui_style_box(o, w, h, pad, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(o, LV_OBJ_FLAG_SCROLLABLE);
    return o;
}

// The object name is how tests find a label; callers pass an empty name for labels that nothing
// looks up. The colour and font are set for the main part without a state, so they also hold while
// the label is pressed or checked unless a state style is added.
Obj *text_label(Obj *parent, const Font *font, const char *text, const char *name) {
    Obj *l = label_create(parent);
    obj_set_style_text_color(l, WHITE, LV_PART_MAIN);
    obj_set_style_text_font(l, font, LV_PART_MAIN);
    label_set_text(l, text);
    l->setObjectName(name);
    return l;
}

Obj *image(Obj *parent, const char *src, const char *name) {
    Obj *img = img_create(parent);
    img_set_src(img, src);
    img->setObjectName(name);
    return img;
}

// One pixel high, drawn as the fraction bar between two stacked numbers. It is not clickable, so
// it does not take a press meant for what lies under it.
Obj *white_line(Obj *parent, coord_t w) {
    Obj *line = obj_create(parent);
    ui_style_box(line, w, 1, 0, LV_OPA_COVER, WHITE, 0, 0);
    obj_clear_flag(line, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_CLICKABLE);
    return line;
}

// A transparent button that turns BUTTON_PRESSED while pressed.
Obj *flat_button(Obj *parent, int16_t w, int16_t h, const char *name) {
    Obj *b = btn_create(parent);
    ui_style_box(b, w, h, 0, LV_OPA_TRANSP, BUTTON_BG, 0, 0);
    obj_set_style_bg_color(b, BUTTON_PRESSED, LV_PART_MAIN | LV_STATE_PRESSED);
    // The resting background is transparent, so the pressed colour alone would stay invisible; the
    // pressed state has to raise the opacity as well.
    obj_set_style_bg_opa(b, LV_OPA_COVER, LV_PART_MAIN | LV_STATE_PRESSED);
    obj_set_style_shadow_width(b, 0, LV_PART_MAIN);
    obj_clear_flag(b, LV_OBJ_FLAG_SCROLLABLE);
    b->setObjectName(name);
    return b;
}

// A browser button of the left column: an icon above a 24 px label.
Obj *icon_button(Obj *column, const char *src, const char *name, Obj **label) {
    // The label starts empty and is handed back through the last parameter, because
    // player_view_texts fills it and does so again whenever the language texts are refreshed.
    Obj *b = flat_button(column, LV_PCT(100), -1, name);
    ui_style_flex(b, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  2);
    image(b, src, "");
    *label = text_label(b, ui_font_24, "", "");
    return b;
}

// The picture of a button shows the button's pressed state, so that its recolour follows a press.
void press_follows(Obj *button, Obj *img) {
    // Without this the picture could take the press itself, and the button under it would not get
    // the events that the handler below relies on.
    obj_clear_flag(img, LV_OBJ_FLAG_CLICKABLE);
    // The lambda captures nothing, since it is passed as a plain callback; the picture travels as
    // the event's user data. It is registered for all events and picks out the three it needs, so
    // other events leave the picture's state alone. The picture must live as long as the button,
    // which holds here because it is the button's child.
    obj_add_event_cb(
        button,
        [](Event *e) {
            // A press ends either with a release or by being lost, for example when the finger
            // slides off. Both must clear the state, or the picture would stay tinted after a lost
            // press.
            Obj *pic = static_cast<Obj *>(event_get_user_data(e));
            const event_code_t code = event_get_code(e);
            if (code == LV_EVENT_PRESSED)
                obj_add_state(pic, LV_STATE_PRESSED);
            else if (code == LV_EVENT_RELEASED || code == LV_EVENT_PRESS_LOST)
                obj_clear_state(pic, LV_STATE_PRESSED);
        },
        LV_EVENT_ALL, img);
}

// Only sets styles for the pressed state; something else must put the image into that state. For
// transport buttons press_follows copies it from the button, while the images made by
// clickable_image are pressed directly. Full recolour opacity replaces the picture's own colours
// and keeps its transparency.
void pressed_recolor(Obj *img) {
    obj_set_style_img_recolor(img, TRANSPORT_PRESSED, LV_PART_MAIN | LV_STATE_PRESSED);
    obj_set_style_img_recolor_opa(img, LV_OPA_COVER, LV_PART_MAIN | LV_STATE_PRESSED);
}

// A transport button: the picture centred, recoloured while the button is pressed.
Obj *transport_button(Obj *row, const char *src, const char *name, Obj **img_out) {
    Obj *b = btn_create(row);
    ui_style_box(b, -1, LV_PCT(100), 0, LV_OPA_TRANSP, BUTTON_BG, 0, 0);
    obj_set_style_shadow_width(b, 0, LV_PART_MAIN);
    obj_clear_flag(b, LV_OBJ_FLAG_SCROLLABLE);
    b->setObjectName(name);
    Obj *img = image(b, src, "");
    obj_center(img);
    press_follows(b, img);
    pressed_recolor(img);
    // Callers that never need the picture again pass null, as the previous and next buttons do;
    // only the play button's picture is kept in the record.
    if (img_out) *img_out = img;
    return b;
}

// The header is as high as its content. The back button is aligned to the top left and the
// dropdown to the centre, so they are placed independently and neither moves when the other
// changes its width.
void build_header(player_rec *r, Obj *page) {
    Obj *header = plain_box(page, LV_PCT(100), LV_SIZE_CONTENT, 0);
    obj_clear_flag(header, LV_OBJ_FLAG_CLICKABLE);

    r->back = btn_create(header);
    r->back->setObjectName("player.back");
    ui_style_box(r->back, 160, 64, 16, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_set_style_shadow_width(r->back, 0, LV_PART_MAIN);
    obj_align(r->back, LV_ALIGN_TOP_LEFT, 0, 0);
    Obj *arrow = image(r->back, BACK_IMAGE, "");
    obj_align(arrow, LV_ALIGN_LEFT_MID, 0, 0);
    obj_clear_flag(arrow, LV_OBJ_FLAG_CLICKABLE);
    obj_set_style_img_recolor(arrow, BACK_PRESSED, LV_PART_MAIN | LV_STATE_PRESSED);
    obj_set_style_img_recolor_opa(arrow, LV_OPA_COVER, LV_PART_MAIN | LV_STATE_PRESSED);
    // The recolour above is bound to the arrow's own pressed state, which only this link sets,
    // because the touch lands on the button and not on the arrow.
    press_follows(r->back, arrow);

    r->source = dropdown_create(header);
    r->source->setObjectName("player.source");
    obj_set_width(r->source, 200);
    obj_set_style_pad_all(r->source, 6, LV_PART_MAIN);
    obj_set_style_radius(r->source, 4, LV_PART_MAIN);
    obj_set_style_border_width(r->source, 0, LV_PART_MAIN);
    obj_set_style_bg_color(r->source, DROPDOWN_BG, LV_PART_MAIN);
    obj_set_style_bg_opa(r->source, LV_OPA_COVER, LV_PART_MAIN);
    obj_set_style_text_color(r->source, WHITE, LV_PART_MAIN);
    obj_set_style_text_font(r->source, ui_font_32, LV_PART_MAIN);
    obj_set_style_img_recolor(r->source, WHITE, LV_PART_INDICATOR);
    obj_set_style_img_recolor_opa(r->source, LV_OPA_COVER, LV_PART_INDICATOR);
    // The symbol is an image descriptor and not text, which is why the recolour above is set on
    // the indicator part. The descriptor is a function-local static, so the pointer stays valid
    // for as long as the dropdown uses it.
    dropdown_set_symbol(r->source, player_dropdown_arrow());
    obj_center(r->source);
}

// The column holds four buttons spread over the full height. The first three are built by
// icon_button and carry a label; the repeat button has a picture only.
void build_left_column(player_rec *r, Obj *browser) {
    Obj *left = plain_box(browser, LV_PCT(12), LV_PCT(100), 0);
    ui_style_flex(left, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 2);
    r->leave = icon_button(left, LEAVE_IMAGE, "player.leave", &r->leave_label);
    r->pgup = icon_button(left, PGUP_IMAGE, "player.pgup", &r->pgup_label);
    r->pgdn = icon_button(left, PGDN_IMAGE, "player.pgdn", &r->pgdn_label);
    r->repeat = flat_button(left, LV_PCT(100), -1, "player.repeat");
    // Overrides the opaque pressed background that flat_button has just set, so this button shows
    // no fill while pressed. It has to come after the flat_button call, because the later value
    // for the same part and state wins.
    obj_set_style_bg_opa(r->repeat, LV_OPA_TRANSP, LV_PART_MAIN | LV_STATE_PRESSED);
    r->repeat_img = image(r->repeat, REPEAT_ALL_IMAGE, "player.repeat_img");
    obj_center(r->repeat_img);
}

// Builds one of the two lists that share a row. Both get the same look, so switching from one to
// the other changes only the content.
Obj *make_list(Obj *row, const char *name) {
    Obj *list = item_list_create(row);
    list->setObjectName(name);
    // Zero width with a grow factor of 1 makes the list take whatever the row has left. A hidden
    // object takes no part in the layout, so a single visible list fills the row, and two visible
    // ones would get half each.
    obj_set_size(list, 0, LV_PCT(100));
    obj_set_flex_grow(list, 1);
    obj_set_style_pad_left(list, 2, LV_PART_MAIN);
    obj_set_style_pad_right(list, 2, LV_PART_MAIN);
    obj_set_style_pad_top(list, 0, LV_PART_MAIN);
    obj_set_style_pad_bottom(list, 0, LV_PART_MAIN);
    obj_set_style_bg_opa(list, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_set_style_border_width(list, 0, LV_PART_MAIN);
    obj_set_style_radius(list, 0, LV_PART_MAIN);
    obj_set_style_text_color(list, WHITE, LV_PART_MAIN);
    obj_set_style_text_font(list, ui_font_24, LV_PART_MAIN);
    item_list_set_row_height(list, PLAYER_ROW_HEIGHT);
    return list;
}

// Stacks the path bar above the lists. The bar has a fixed height of 58, and the scan counters and
// the refresh button sit at its right end.
void build_middle_column(player_rec *r, Obj *browser) {
    Obj *middle = plain_box(browser, -1, LV_PCT(100), 0);
    ui_style_flex(middle, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, -1);

    Obj *bar = obj_create(middle);
    ui_style_box(bar, LV_PCT(100), 58, 2, LV_OPA_COVER, PATH_BG, 6, 0);
    obj_clear_flag(bar, LV_OBJ_FLAG_SCROLLABLE);
    ui_style_flex(bar, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 4);
    r->path = text_label(bar, ui_font_24, "/", "player.path");
    // The path takes the width that the scan box and the refresh button leave over. With the dot
    // mode below, a long path is cut with dots and does not push them out of the bar.
    obj_set_flex_grow(r->path, 1);
    label_set_long_mode(r->path, LV_LABEL_LONG_DOT);

    // Shows two counters as a fraction, the found number above the line and the scan number below
    // it. It starts hidden and then takes no room, so the path label grows into its place until
    // the box is shown.
    r->scan_box = plain_box(bar, LV_SIZE_CONTENT, LV_PCT(100), 0);
    r->scan_box->setObjectName("player.scanbox");
    ui_style_flex(r->scan_box, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, -1);
    obj_set_scrollbar_mode(r->scan_box, LV_SCROLLBAR_MODE_OFF);
    r->found = text_label(r->scan_box, ui_font_14, "0", "player.found");
    white_line(r->scan_box, 32);
    r->scan_count = text_label(r->scan_box, ui_font_14, "0", "player.scan_count");
    obj_add_flag(r->scan_box, LV_OBJ_FLAG_HIDDEN);

    r->refresh = flat_button(bar, 54, LV_PCT(100), "player.refresh");
    r->refresh_img = image(r->refresh, REFRESH_IMAGE, "player.refresh_img");
    obj_center(r->refresh_img);
    // Angles are in tenths of a degree, so this is 0.1 degree, the same start value that rotation
    // has in the player record.
    img_set_angle(r->refresh_img, 1);

    Obj *lists = plain_box(middle, LV_PCT(100), -1, 0);
    ui_style_flex(lists, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 2);
    r->folders = make_list(lists, "player.folders");
    r->files = make_list(lists, "player.files");
    // The page opens on the folder list; of the two lists only the folders are visible after
    // building.
    obj_add_flag(r->files, LV_OBJ_FLAG_HIDDEN);
}

// From top to bottom: the turntable with the song numbers beside it, the times with the progress
// bar, and the transport buttons.
void build_right_column(player_rec *r, Obj *browser) {
    Obj *right = plain_box(browser, LV_PCT(37), LV_PCT(100), 0);
    ui_style_flex(right, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, -1);

    Obj *upper = plain_box(right, LV_PCT(100), -1, 0);
    ui_style_flex(upper, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_SPACE_AROUND, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 2);
    r->turntable = turntable_create(upper);
    r->turntable->setObjectName("player.turntable");
    // The widget is larger than the record it draws, by 48 in width and 16 in height, and follows
    // TURNTABLE_RECORD_SIZE if that changes.
    obj_set_size(r->turntable, TURNTABLE_RECORD_SIZE + 48, TURNTABLE_RECORD_SIZE + 16);
    Obj *numbers = plain_box(upper, LV_SIZE_CONTENT, LV_SIZE_CONTENT, 0);
    ui_style_flex(numbers, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 4);
    r->number = text_label(numbers, ui_font_20, "0", "player.number");
    white_line(numbers, 44);
    r->count = text_label(numbers, ui_font_20, "0", "player.count");
    r->badge = text_label(numbers, font_montserrat(24), "MP3", "player.badge");
    obj_set_style_pad_top(r->badge, 4, LV_PART_MAIN);
    obj_set_style_pad_bottom(r->badge, 4, LV_PART_MAIN);
    obj_set_style_pad_left(r->badge, 8, LV_PART_MAIN);
    obj_set_style_pad_right(r->badge, 8, LV_PART_MAIN);
    // The circle radius rounds the ends fully, so with the padding above the badge becomes a pill
    // that grows with its text.
    obj_set_style_radius(r->badge, LV_RADIUS_CIRCLE, LV_PART_MAIN);
    obj_set_style_bg_color(r->badge, BADGE_BG, LV_PART_MAIN);
    obj_set_style_bg_opa(r->badge, LV_OPA_COVER, LV_PART_MAIN);

    Obj *times = plain_box(right, LV_PCT(100), LV_SIZE_CONTENT, 8);
    // no column gap: the two halves fill the first line and the bar wraps to the second
    ui_style_flex(times, LV_FLEX_FLOW_ROW_WRAP, LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_START,
                  LV_FLEX_ALIGN_START, 0);
    // Sets the gap between the lines only. A column gap would break the first line: in a content
    // width of 300 the halves take 150 each, and with a gap of 8 they would need 308, so the total
    // time would wrap.
    obj_set_style_pad_row(times, 8, LV_PART_MAIN);
    r->elapsed = text_label(times, ui_font_20, "00:00", "player.elapsed");
    obj_set_width(r->elapsed, LV_PCT(50));
    obj_set_style_text_align(r->elapsed, LV_TEXT_ALIGN_LEFT, LV_PART_MAIN);
    r->total = text_label(times, ui_font_20, "00:00", "player.total");
    obj_set_width(r->total, LV_PCT(50));
    obj_set_style_text_align(r->total, LV_TEXT_ALIGN_RIGHT, LV_PART_MAIN);
    r->progress = bar_create(times);
    r->progress->setObjectName("player.progress");
    // At full width the bar cannot share a line with the times, and that is what moves it to the
    // second line.
    obj_set_size(r->progress, LV_PCT(100), 8);
    // The value is a percentage of the song, so whoever sets it has to scale the elapsed time to 0
    // to 100 first.
    bar_set_range(r->progress, 0, 100);
    bar_set_value(r->progress, 0, LV_ANIM_OFF);

    Obj *transport = plain_box(right, LV_PCT(100), LV_PCT(30), 0);
    ui_style_flex(transport, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, -1);
    r->prev = transport_button(transport, PREV_IMAGE, "player.prev", nullptr);
    r->play = transport_button(transport, PLAY_IMAGE, "player.play", &r->play_img);
    // transport_button leaves its picture unnamed, so the name is added here. The line above must
    // have run first, because it fills play_img.
    r->play_img->setObjectName("player.play_img");
    r->next = transport_button(transport, NEXT_IMAGE, "player.next", nullptr);
}

Obj *build_browser(player_rec *r, Obj *stack) {
    Obj *browser = plain_box(stack, LV_PCT(100), LV_PCT(100), 0);
    browser->setObjectName("player.browser");
    ui_style_flex(browser, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  2);
    // The columns appear from left to right in the order they are created, so swapping these calls
    // would swap them on screen.
    build_left_column(r, browser);
    build_middle_column(r, browser);
    build_right_column(r, browser);
    return browser;
}

// The common frame of the recorder and Bluetooth views: a full-size column whose children are
// centred both ways, with the given padding and gap.
Obj *centred_column(Obj *stack, int16_t pad, int16_t gap, const char *name) {
    Obj *v = plain_box(stack, LV_PCT(100), LV_PCT(100), pad);
    v->setObjectName(name);
    ui_style_flex(v, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  gap);
    return v;
}

// The record label is created empty; player_view_build gives it its first text once all views
// exist.
Obj *build_recorder(player_rec *r, Obj *stack) {
    Obj *v = centred_column(stack, 16, 16, "player.recorder");
    r->rec_time = text_label(v, ui_font_32, "00:00", "player.rec_time");
    r->rec_btn = btn_create(v);
    r->rec_btn->setObjectName("player.rec_btn");
    r->rec_label = text_label(r->rec_btn, ui_font_32, "", "player.rec_label");
    obj_center(r->rec_label);
    return v;
}

Obj *clickable_image(Obj *row, const char *src, const char *name) {
    Obj *img = image(row, src, name);
    // Images do not take clicks by default, so without the flag these would be mere pictures. No
    // press_follows is needed here, because the image itself goes into the pressed state.
    obj_add_flag(img, LV_OBJ_FLAG_CLICKABLE);
    pressed_recolor(img);
    return img;
}

Obj *build_bluetooth(player_rec *r, Obj *stack) {
    Obj *v = centred_column(stack, 0, 16, "player.bluetooth");
    r->bt_status = text_label(v, ui_font_24, "", "player.bt_status");
    image(v, BLUETOOTH_IMAGE, "");
    Obj *row = plain_box(v, LV_SIZE_CONTENT, LV_SIZE_CONTENT, 0);
    ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  24);
    r->bt_prev = clickable_image(row, PREV_IMAGE, "player.bt_prev");
    r->bt_play = clickable_image(row, PLAY_IMAGE, "player.bt_play");
    r->bt_next = clickable_image(row, NEXT_IMAGE, "player.bt_next");
    return v;
}

// A still picture without controls, so nothing but the view itself goes into the record, and that
// is stored by the caller.
Obj *build_optical(Obj *stack) {
    Obj *v = plain_box(stack, LV_PCT(100), LV_PCT(100), 0);
    v->setObjectName("player.optical");
    obj_center(image(v, OPTICAL_IMAGE, "player.optical_img"));
    return v;
}

void build_busy(player_rec *r, Obj *page) {
    r->busy = obj_create(page);
    r->busy->setObjectName("player.busy");
    ui_style_box(r->busy, LV_PCT(100), LV_PCT(100), 0, LV_OPA_COVER, BUSY_BG, 0, 0);
    obj_clear_flag(r->busy, LV_OBJ_FLAG_SCROLLABLE);
    // The page lays out its children as a column. Ignoring the layout keeps the notice from taking
    // a slot there, so at full size it can lie over the page without pushing the header and the
    // stack down. It starts hidden.
    obj_add_flag(r->busy, LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_HIDDEN);
    Obj *text = text_label(r->busy, ui_font_24, lang_lookup("多媒体播放器正在被其他客户端使用中."), "");
    obj_center(text);
}

ImgDsc make_arrow() {
    ImgDsc d;
    d.image = QImage(ARROW_W, ARROW_H, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so without this fill the area around the triangle would
    // show random content.
    d.image.fill(Qt::transparent);
    QPainter p(&d.image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // With 13 by 8 the corners are (0.5, 0.5), (12.5, 0.5) and (6.5, 8): a triangle pointing down
    // whose tip is centred. The half-pixel inset and the antialiasing keep its edges even.
    p.drawPolygon(
        QPolygonF({QPointF(0.5, 0.5), QPointF(ARROW_W - 0.5, 0.5), QPointF(ARROW_W / 2.0, ARROW_H)}));
    return d;
}

} // namespace

// The picture is drawn on the first call only; later calls return the same descriptor, which
// callers must not free.
const ImgDsc *player_dropdown_arrow() {
    static const ImgDsc arrow = make_arrow();
    return &arrow;
}

// A null object is ignored, so callers may pass a part that has not been built.
void player_set_hidden(Obj *obj, bool hidden) {
    if (!obj) return;
    if (hidden)
        obj_add_flag(obj, LV_OBJ_FLAG_HIDDEN);
    else
        obj_clear_flag(obj, LV_OBJ_FLAG_HIDDEN);
}

// The returned texts are the keys for lang_lookup, so a changed text here also needs its entry in
// the translations. The switch knows more types than PLAYER_SOURCE_TYPES offers: 9 and 10 have
// names but are not in the dropdown.
const char *player_source_text(int32_t type) {
    switch (type) {
    case 2:
        return "U盘播放";
    case 5:
        return "录音";
    case 6:
        return "蓝牙";
    case 9:
        return "USB声卡";
    case 10:
        return "同轴";
    // This is 522, a type of its own with its own name, and not a variant that falls back to plain
    // 10.
    case 2 * 256 + 10:
        return "光纤";
    default:
        return "undef";
    }
}

// Can be called again after a language change, but only once the header and the left column exist,
// because it writes to their widgets without checking them.
void player_view_texts(player_rec *r) {
    label_set_text(r->leave_label, lang_lookup("后退"));
    label_set_text(r->pgup_label, lang_lookup("上一页"));
    label_set_text(r->pgdn_label, lang_lookup("下一页"));
    // Setting new options puts the dropdown back on its first entry, so the index is saved here
    // and restored at the end. The index stays meaningful because only the texts change, never the
    // order.
    const uint16_t selected = dropdown_get_selected(r->source);
    std::string options;
    for (int i = 0; i < PLAYER_SOURCE_COUNT; ++i) {
        // The separator goes before each entry except the first; a trailing one would add an empty
        // fifth option. The entries follow PLAYER_SOURCE_TYPES, so a dropdown index is also an
        // index into that table.
        if (i) options += '\n';
        options += lang_lookup(player_source_text(PLAYER_SOURCE_TYPES[i]));
    }
    dropdown_set_options(r->source, options.c_str());
    dropdown_set_selected(r->source, selected);
}

// Expects an empty container and a fresh record, and fills in the record's widget pointers. The
// page is a column: the header keeps its own height and the stack grows into the rest.
void player_view_build(player_rec *r, Obj *page) {
    ui_style_box(page, LV_PCT(100), LV_PCT(100), 0, LV_OPA_COVER, PAGE_BG, 0, 0);
    obj_clear_flag(page, LV_OBJ_FLAG_SCROLLABLE);
    ui_style_flex(page, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  0);
    build_busy(r, page);
    build_header(r, page);

    r->stack = ui_stack_create(page);
    r->stack->setObjectName("player.stack");
    obj_set_width(r->stack, LV_PCT(100));
    obj_set_flex_grow(r->stack, 1);
    // The slots follow player_view, which lists the views in the order of PLAYER_SOURCE_TYPES:
    // entry 0, the disk, goes with the browser, and entry 3, optical, with the optical view. A new
    // source needs its place in both.
    r->views[PLAYER_VIEW_BROWSER] = build_browser(r, r->stack);
    r->views[PLAYER_VIEW_RECORDER] = build_recorder(r, r->stack);
    r->views[PLAYER_VIEW_BLUETOOTH] = build_bluetooth(r, r->stack);
    r->views[PLAYER_VIEW_OPTICAL] = build_optical(r->stack);
    for (Obj *v : r->views)
        ui_stack_add(r->stack, v);
    // player_view_texts does not touch these two, so a later refresh of the language texts leaves
    // whatever they show by then.
    label_set_text(r->rec_label, lang_lookup("开始录音"));
    label_set_text(r->bt_status, lang_lookup("未连接"));
    // Has to come last, since it needs the dropdown and the three button labels.
    player_view_texts(r);
}
