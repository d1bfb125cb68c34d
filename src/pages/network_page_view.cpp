/*
 * Builds the widget tree of the network page and restyles the few parts that change later.
 * network_view_build lays two columns side by side, wired on the left and wireless on the right,
 * then puts a hidden network-choice dialog over both. Each builder stores the widgets that matter
 * later in the shared network_rec, and the small helpers at the top give rows, labels and buttons
 * one common look. No event handlers are attached here; the record's pointers and the object names
 * are how other code reaches the widgets. The container must already be in the record before the
 * build starts.
 */
#include "base/lang.h"
#include "pages/network_page_p.h"
#include "platform/asset.h"
#include "system/dialog_kit.h"
#include "widgets/lvq/widgets/button.h"
#include "widgets/lvq/widgets/checkbox.h"
#include "widgets/lvq/widgets/image.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/lvq/widgets/list.h"
#include "widgets/ui_toolkit.h"

#include <QString>

using namespace lvq;

namespace {

// Colours are 16-bit words with 5 red, 6 green and 5 blue bits: 0xF800 fills just the red bits and
// 0x07E0 just the green ones.
constexpr color_t WHITE = 0xFFFF;
constexpr color_t BLACK = 0x0000;
constexpr color_t PAGE_BG = 0x3186;
constexpr color_t DISABLED_BG = 0x8410;
constexpr color_t DIVIDER = 0x9CF3; // palette grey
constexpr color_t AP_INFO_TEXT = 0xA514;
constexpr color_t GREEN = 0x07E0;
constexpr color_t RED = 0xF800;
constexpr color_t LIST_ROW_BG = 0x3186;
constexpr color_t LIST_ROW_CHECKED_BG = 0x0580;
// Opacities run from 0 to 255, so 204 is 80 % and the list border's 102 is 40 %.
constexpr opa_t DIALOG_OPA = 204;
constexpr opa_t LIST_BORDER_OPA = 102;
constexpr coord_t NAME_WIDTH = 160;
constexpr coord_t OK_MIN_WIDTH = 120;
constexpr coord_t DIALOG_BUTTON_MIN_W = 80, DIALOG_BUTTON_MIN_H = 40;
constexpr coord_t REFRESH_MIN_W = 64;
constexpr coord_t RADIO_BORDER = 8;
constexpr const char *ICON_CONNECTED = "res/setting/png_icon_wifi_conn.png";
constexpr const char *ICON_DISCONNECTED = "res/setting/png_icon_wifi_disconn.png";

// Indexed by field id, the same index as the record's fields array, so the order here must follow
// the ids. The array length is fixed by NET_FIELD_COUNT: a new id without a string here compiles
// but leaves a null pointer in its place.
const char *const FIELD_OBJECT_NAMES[NET_FIELD_COUNT] = {
    "network.eth_ip",  "network.eth_netmask", "network.eth_gateway", "network.eth_dns",
    "network.sta_ip",  "network.sta_netmask", "network.sta_gateway", "network.sta_dns",
    "network.ap_ssid", "network.ap_key",      "network.dialog_key"};
// Runs parallel to ADDRESS_AT_CREATION: entry k of both describes the same address row, for
// instance k = 3 pairs the DNS label with 8.8.8.8.
const char *const ADDRESS_NAMES[NET_ADDRESS_FIELDS] = {"IP地址:", "子网掩码:", "默认网关:", "DNS服务器:"};
const char *const ADDRESS_AT_CREATION[NET_ADDRESS_FIELDS] = {"0.0.0.0", "0.0.0.0", "0.0.0.0", "8.8.8.8"};

// The invisible building block for rows, columns and spacers. It gives up scrolling and clicks, so
// a touch on it is not caught by a box that only serves the layout.
Obj *plain_box(Obj *parent, coord_t w, coord_t h) {
    Obj *o = obj_create(parent);
    ui_style_box(o, static_cast<int16_t>(w), static_cast<int16_t>(h), 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(o, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_CLICKABLE);
    return o;
}

// The source string is the key for the translation and is looked up once, when the label is made.
// A null source gives an empty label to be filled later, and a null font leaves the inherited one
// in place.
Obj *white_label(Obj *parent, const char *source, const Font *font) {
    Obj *label = label_create(parent);
    obj_set_style_text_color(label, WHITE, LV_PART_MAIN);
    if (font) obj_set_style_text_font(label, font, LV_PART_MAIN);
    label_set_text(label, source ? lang_lookup(source) : "");
    return label;
}

void name(Obj *o, const char *object_name) {
    o->setObjectName(QString::fromUtf8(object_name));
}

// A field row: the white name label and the white value label that opens the text entry.
Obj *field_row(network_rec *r, Obj *parent, const char *source, int field, const char *text) {
    Obj *row = plain_box(parent, LV_PCT(100), LV_SIZE_CONTENT);
    obj_set_style_pad_all(row, 4, LV_PART_MAIN);
    ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, 8);
    // The fixed name width makes the values of successive rows start at the same x, whatever the
    // length of the translated name.
    obj_set_width(white_label(row, source, nullptr), NAME_WIDTH);
    Obj *value = dialog_value_label(row);
    // Only the look of the disabled state is prepared here. Adding or clearing LV_STATE_DISABLED
    // on the value later switches the grey background without restyling it.
    obj_set_style_bg_color(value, DISABLED_BG, LV_PART_MAIN | LV_STATE_DISABLED);
    label_set_text(value, text);
    name(value, FIELD_OBJECT_NAMES[field]);
    // Each id may be used for one row only, since a second row with the same id would replace the
    // pointer to the first.
    r->fields[field] = value;
    return row;
}

// Split from ok_row because the access point view puts the button in a row it shares with the
// address texts. The width is a minimum, so a longer translation can still widen the button.
Obj *ok_button(Obj *row, const char *object_name) {
    Obj *b = btn_create(row);
    obj_set_style_min_width(b, OK_MIN_WIDTH, LV_PART_MAIN);
    Obj *label = label_create(b);
    label_set_text(label, lang_lookup("OK"));
    obj_center(label);
    name(b, object_name);
    return b;
}

// Aligns the button to the right end of a full-width row and returns the button, not the row,
// since handlers and states belong to the button.
Obj *ok_row(Obj *parent, const char *object_name) {
    Obj *row = plain_box(parent, LV_PCT(100), LV_SIZE_CONTENT);
    obj_set_style_pad_all(row, 4, LV_PART_MAIN);
    ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_END, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, -1);
    return ok_button(row, object_name);
}

Obj *column(Obj *parent) {
    Obj *c = plain_box(parent, -1, LV_PCT(100));
    // The order matters: pad_all writes all four sides, so the wider left and right padding has to
    // be set after it. The result is 16 above and below and 32 at the sides.
    obj_set_style_pad_all(c, 16, LV_PART_MAIN);
    obj_set_style_pad_left(c, 32, LV_PART_MAIN);
    obj_set_style_pad_right(c, 32, LV_PART_MAIN);
    ui_style_flex(c, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, 8);
    return c;
}

// The column aligns its children to the left, so the label sits in a full-width box and is centred
// inside that.
void heading(Obj *parent, const char *source) {
    Obj *box = plain_box(parent, LV_PCT(100), LV_SIZE_CONTENT);
    obj_set_style_pad_all(box, 4, LV_PART_MAIN);
    Obj *label = white_label(box, source, ui_font_24);
    obj_center(label);
}

Obj *white_checkbox(Obj *parent, const char *text) {
    Obj *cb = checkbox_create(parent);
    checkbox_set_text(cb, text);
    obj_set_style_text_color(cb, WHITE, LV_PART_MAIN);
    return cb;
}

// A checkbox drawn as a radio button: a round indicator, a thick white ring when checked, no mark.
Obj *radio(Obj *parent, const char *text) {
    // It remains a checkbox with a state of its own and belongs to no group, so checking one radio
    // does not by itself clear the other.
    Obj *cb = white_checkbox(parent, text);
    obj_set_style_radius(cb, LV_RADIUS_CIRCLE, LV_PART_INDICATOR);
    obj_set_style_border_width(cb, RADIO_BORDER, LV_PART_INDICATOR | LV_STATE_CHECKED);
    obj_set_style_border_color(cb, WHITE, LV_PART_INDICATOR | LV_STATE_CHECKED);
    obj_set_style_text_opa(cb, LV_OPA_TRANSP, LV_PART_INDICATOR | LV_STATE_CHECKED);
    return cb;
}

// Adds k to the first id, so the four ids of a block must be consecutive and in the order address,
// mask, gateway, DNS. Starting at NET_STA_IP, k = 2 makes the gateway row with the id NET_STA_IP +
// 2.
void address_rows(network_rec *r, Obj *parent, int first) {
    for (int k = 0; k < NET_ADDRESS_FIELDS; ++k)
        field_row(r, parent, ADDRESS_NAMES[k], first + k, ADDRESS_AT_CREATION[k]);
}

void build_wired(network_rec *r, Obj *parent) {
    Obj *c = column(parent);
    heading(c, "有线网线");
    r->eth_dhcp = white_checkbox(c, lang_lookup("自动获得IP地址"));
    // The box starts checked to give the page a defined state before any real settings are shown;
    // the addresses below it are placeholders in the same way.
    obj_add_state(r->eth_dhcp, LV_STATE_CHECKED);
    name(r->eth_dhcp, "network.eth_dhcp");
    address_rows(r, c, NET_ETH_IP);
    r->eth_ok = ok_row(c, "network.eth_ok");
}

void build_access_point_view(network_rec *r) {
    r->ap_view = plain_box(r->stack, LV_PCT(100), LV_PCT(100));
    ui_style_flex(r->ap_view, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  LV_FLEX_ALIGN_START, 8);
    name(r->ap_view, "network.ap_view");
    field_row(r, r->ap_view, "WIFI名称:", NET_AP_SSID, "");
    field_row(r, r->ap_view, "WIFI密码:", NET_AP_KEY, "");
    Obj *row = plain_box(r->ap_view, LV_PCT(100), LV_SIZE_CONTENT);
    obj_set_style_pad_all(row, 4, LV_PART_MAIN);
    // The row runs from right to left: the OK button is created first and so stands at the right
    // edge, with the address texts to its left.
    ui_style_flex(row, LV_FLEX_FLOW_ROW_REVERSE, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, -1);
    r->ap_ok = ok_button(row, "network.ap_ok");
    Obj *info = plain_box(row, -1, LV_SIZE_CONTENT);
    ui_style_flex(info, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  -1);
    // The colour is set once on the box, and both labels inherit it because text colour passes
    // down to children.
    obj_set_style_text_color(info, AP_INFO_TEXT, LV_PART_MAIN);
    r->ap_ip = label_create(info);
    label_set_text(r->ap_ip, "IP: ");
    name(r->ap_ip, "network.ap_ip");
    r->ap_url = label_create(info);
    label_set_text(r->ap_url, "URL: ");
    name(r->ap_url, "network.ap_url");
    // The view has to be handed to the stack as well as being created inside it, so that
    // ui_stack_show can choose it.
    ui_stack_add(r->stack, r->ap_view);
}

void build_station_view(network_rec *r) {
    r->sta_view = plain_box(r->stack, LV_PCT(100), LV_PCT(100));
    obj_set_style_pad_all(r->sta_view, 3, LV_PART_MAIN);
    ui_style_flex(r->sta_view, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  LV_FLEX_ALIGN_START, 8);
    name(r->sta_view, "network.sta_view");
    Obj *row = plain_box(r->sta_view, LV_PCT(100), LV_SIZE_CONTENT);
    obj_set_style_pad_all(row, 4, LV_PART_MAIN);
    ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, 8);
    obj_set_width(white_label(row, "WIFI名称:", nullptr), NAME_WIDTH);
    // The network name is a plain label and is not entered in the record's fields, unlike the
    // access point's name, which is a value that opens the text entry. It starts empty because its
    // source is null.
    r->sta_ssid = white_label(row, nullptr, nullptr);
    // Growing gives the label the rest of the row, so its width does not depend on the text, which
    // is empty at first.
    obj_set_flex_grow(r->sta_ssid, 1);
    name(r->sta_ssid, "network.sta_ssid");
    r->sta_dhcp = white_checkbox(r->sta_view, lang_lookup("自动获得IP地址"));
    obj_add_state(r->sta_dhcp, LV_STATE_CHECKED);
    name(r->sta_dhcp, "network.sta_dhcp");
    address_rows(r, r->sta_view, NET_STA_IP);
    r->sta_ok = ok_row(r->sta_view, "network.sta_ok");
    ui_stack_add(r->stack, r->sta_view);
}

void build_wireless(network_rec *r, Obj *parent) {
    Obj *c = column(parent);
    heading(c, "无线网络");
    Obj *mode = plain_box(c, LV_PCT(100), LV_SIZE_CONTENT);
    obj_set_style_pad_all(mode, 4, LV_PART_MAIN);
    ui_style_flex(mode, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  24);
    r->ap_check = radio(mode, "AP");
    name(r->ap_check, "network.ap");
    r->sta_check = radio(mode, "Station");
    name(r->sta_check, "network.station");
    // An empty box that takes all the spare width and so pushes the connection indicator to the
    // right end of the row.
    obj_set_flex_grow(plain_box(mode, 0, 1), 1);
    r->conn = obj_create(mode);
    ui_style_box(r->conn, LV_SIZE_CONTENT, LV_SIZE_CONTENT, 4, LV_OPA_TRANSP, 0x0000, -1, 0);
    obj_set_style_pad_left(r->conn, 24, LV_PART_MAIN);
    obj_set_style_pad_right(r->conn, 24, LV_PART_MAIN);
    // Made with obj_create and not plain_box, so it keeps its clickable flag and can be used as a
    // button.
    obj_clear_flag(r->conn, LV_OBJ_FLAG_SCROLLABLE);
    ui_style_flex(r->conn, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 4);
    name(r->conn, "network.conn");
    r->conn_icon = img_create(r->conn);
    // At full recolour opacity the icon is drawn entirely in the recolour, which is what lets
    // network_view_set_connected turn it green or red.
    obj_set_style_img_recolor_opa(r->conn_icon, LV_OPA_COVER, LV_PART_MAIN);
    name(r->conn_icon, "network.conn_icon");
    // Needs conn_icon to exist already. It gives the icon its first image and colour, so the
    // indicator is never left without a source.
    network_view_set_connected(r, false);

    r->stack = ui_stack_create(c);
    obj_set_width(r->stack, LV_PCT(100));
    obj_set_flex_grow(r->stack, 1);
    build_access_point_view(r);
    build_station_view(r);
    // The checked radio and the view on show must agree, so both are set to the access point here.
    // The stack can show the view only after the builders above have added it.
    obj_add_state(r->ap_check, LV_STATE_CHECKED);
    ui_stack_show(r->stack, r->ap_view);
}

Obj *dialog_row_button(Obj *parent, const char *source, const char *object_name) {
    Obj *b = btn_create(parent);
    // A quarter of the row's width, but not below the minimum, so the buttons remain large enough
    // to touch on a narrow panel.
    obj_set_width(b, LV_PCT(25));
    obj_set_style_min_width(b, DIALOG_BUTTON_MIN_W, LV_PART_MAIN);
    obj_set_style_min_height(b, DIALOG_BUTTON_MIN_H, LV_PART_MAIN);
    obj_set_style_radius(b, 6, LV_PART_MAIN);
    obj_set_style_pad_all(b, 0, LV_PART_MAIN);
    Obj *label = label_create(b);
    obj_set_style_text_font(label, ui_font_16, LV_PART_MAIN);
    label_set_text(label, lang_lookup(source));
    obj_center(label);
    name(b, object_name);
    return b;
}

void build_dialog(network_rec *r) {
    // Created after both columns, so it is drawn above them. IGNORE_LAYOUT keeps it from becoming
    // one more column in the row, and the full size lets its translucent black dim the whole page.
    // It remains clickable, so touches beside the panel do not reach the controls underneath.
    r->dialog = obj_create(r->columns);
    ui_style_box(r->dialog, LV_PCT(100), LV_PCT(100), -1, DIALOG_OPA, BLACK, 0, 0);
    obj_add_flag(r->dialog, LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_HIDDEN);
    obj_clear_flag(r->dialog, LV_OBJ_FLAG_SCROLLABLE);
    obj_set_pos(r->dialog, 0, 0);
    ui_style_flex(r->dialog, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 16);
    name(r->dialog, "network.dialog");

    Obj *panel = obj_create(r->dialog);
    ui_style_box(panel, LV_PCT(50), LV_PCT(80), 16, LV_OPA_COVER, BLACK, 8, 0);
    obj_set_style_shadow_color(panel, GREEN, LV_PART_MAIN);
    obj_set_style_shadow_width(panel, 20, LV_PART_MAIN);
    obj_set_style_shadow_opa(panel, LV_OPA_COVER, LV_PART_MAIN);
    obj_clear_flag(panel, LV_OBJ_FLAG_SCROLLABLE);
    ui_style_flex(panel, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  8);

    Obj *header = plain_box(panel, LV_PCT(100), LV_SIZE_CONTENT);
    obj_set_style_pad_all(header, 8, LV_PART_MAIN);
    ui_style_flex(header, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 16);
    white_label(header, "SSID List:", nullptr);
    r->refresh = dialog_row_button(header, "刷新", "network.refresh");
    // Replaces the minimum of 80 that dialog_row_button has just set, since the last value written
    // for a style property wins; the header button may shrink to 64.
    obj_set_style_min_width(r->refresh, REFRESH_MIN_W, LV_PART_MAIN);

    r->list = list_create(panel);
    ui_style_box(r->list, LV_PCT(100), -1, 0, LV_OPA_TRANSP, 0x0000, -1, 1);
    obj_set_style_border_opa(r->list, LIST_BORDER_OPA, LV_PART_MAIN);
    name(r->list, "network.list");

    // The password row uses the same helper as the page's address rows, so its value is found in
    // the record's fields under NET_DIALOG_KEY.
    field_row(r, panel, "密码:", NET_DIALOG_KEY, "");

    Obj *buttons = plain_box(panel, LV_PCT(100), LV_SIZE_CONTENT);
    obj_set_style_pad_all(buttons, 8, LV_PART_MAIN);
    ui_style_flex(buttons, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_SPACE_AROUND, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 16);
    r->cancel = dialog_row_button(buttons, "取消", "network.cancel");
    r->confirm = dialog_row_button(buttons, "确认", "network.confirm");
}

} // namespace

// The parts are built in drawing and layout order: wired column, divider, wireless column, dialog.
// The columns box has to come first because it is the parent of all four.
void network_view_build(network_rec *r) {
    Obj *c = r->container;
    ui_style_box(c, LV_PCT(100), LV_PCT(100), 4, LV_OPA_COVER, PAGE_BG, -1, 0);
    obj_clear_flag(c, LV_OBJ_FLAG_SCROLLABLE);
    ui_style_flex(c, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, 2);

    r->columns = plain_box(c, LV_PCT(100), -1);
    ui_style_flex(r->columns, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  -1);
    build_wired(r, r->columns);
    Obj *divider = plain_box(r->columns, 1, LV_PCT(100));
    obj_set_style_bg_color(divider, DIVIDER, LV_PART_MAIN);
    // plain_box makes its background transparent, so without this opacity the divider's colour
    // would not be seen.
    obj_set_style_bg_opa(divider, LV_OPA_COVER, LV_PART_MAIN);
    build_wireless(r, r->columns);
    build_dialog(r);
}

// Appends one network to the dialog's list and returns its row, to which the caller can attach a
// handler.
Obj *network_view_add_network(network_rec *r, const char *text) {
    Obj *row = list_add_text(r->list, text);
    obj_set_style_pad_top(row, 8, LV_PART_MAIN);
    obj_set_style_pad_bottom(row, 8, LV_PART_MAIN);
    obj_set_style_bg_opa(row, LV_OPA_COVER, LV_PART_MAIN);
    obj_set_style_bg_color(row, LIST_ROW_BG, LV_PART_MAIN);
    // A colour for the checked state alone, so the highlight follows the state and needs no redraw
    // code.
    obj_set_style_bg_color(row, LIST_ROW_CHECKED_BG, LV_PART_MAIN | LV_STATE_CHECKED);
    obj_set_style_text_color(row, WHITE, LV_PART_MAIN);
    // A list text is not clickable by default. With both flags a tap toggles the checked state of
    // this row and leaves the other rows as they are.
    obj_add_flag(row, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_CHECKABLE);
    return row;
}

// Image and tint change together. It is called once during the build and can be called again
// whenever the link changes, as it depends on nothing but conn_icon.
void network_view_set_connected(network_rec *r, bool up) {
    img_set_src(r->conn_icon, asset_path(up ? ICON_CONNECTED : ICON_DISCONNECTED));
    obj_set_style_img_recolor(r->conn_icon, up ? GREEN : RED, LV_PART_MAIN);
}
