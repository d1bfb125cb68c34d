/*
 * Connects behaviour to the widgets that network_view_build creates, checks what the user enters
 * and turns each confirmed group into one key=value message for config_write. The shared g_net is
 * set when the page is created and cleared when it is deleted; handlers and hooks test it first,
 * so late calls end quietly. Showing the page requests the configuration, whose answers arrive one
 * key at a time in network_on_value and pass through apply_value. refresh_states then derives
 * enabled fields and the visible wireless view from the check boxes, so it has to run after every
 * change to them. Address and name labels hold the values that are sent, while passwords live in
 * the record.
 */
#include "pages/network_page.h"

#include "base/lang.h"
#include "model/commands.h"
#include "pages/network_page_p.h"
#include "system/dialog_kit.h"
#include "values/param_parse.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

using namespace lvq;

namespace {

constexpr color_t GREEN = 0x07E0;
constexpr color_t RED = 0xF800;
constexpr color_t POPUP_BG = 0x4208;
constexpr uint16_t FREE_TEXT_ID = 0xFFFF;
constexpr int16_t ENTRY_FLAGS = static_cast<int16_t>(TEXT_ENTRY_ALLOW_EMPTY | TEXT_ENTRY_TAP_OUTSIDE_ACCEPTS);
// Room for the longest message; config_write refuses what the mixer cannot take.
constexpr size_t MESSAGE_SIZE = 512;
// The refusals below have no entry in the translation table: their texts are shown in English in
// both languages, like the table's own English-only texts ("SSID List:").

network_rec *g_net = nullptr;

// ---- popup: a message in the middle of the screen that blocks input for two seconds ----

Obj *g_popup = nullptr;
// Non-null only while a timer is pending that still has a popup to remove.
Timer *g_popup_timer = nullptr;

// The comparison keeps the end of an older timer from clearing the pointer to a newer one.
void popup_timer_gone(Timer *t) {
    if (g_popup_timer == t) g_popup_timer = nullptr;
}

// Runs however the popup goes: by timeout, by replacement or together with its screen. Deleting
// the pending timer here keeps it from firing later on a popup that is gone or on its successor.
void popup_deleted(Event *) {
    g_popup = nullptr;
    if (g_popup_timer) timer_del(g_popup_timer);
}

void popup_expired(Timer *) {
    // Cleared before obj_del, because that call leads to popup_deleted, which would otherwise
    // delete the timer whose callback is still running.
    g_popup_timer = nullptr; // the one-shot timer goes by itself
    if (g_popup) obj_del(g_popup);
}

void popup_show(const char *source, color_t color) {
    // One popup at a time: deleting the old one also cancels its timer through popup_deleted, so
    // the new message gets its full display time.
    if (g_popup) obj_del(g_popup);
    Obj *scr = scr_act();
    if (!scr) return;
    g_popup = obj_create(scr);
    ui_style_box(g_popup, LV_PCT(100), LV_PCT(100), 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(g_popup, LV_OBJ_FLAG_SCROLLABLE);
    // The popup is a child of the active screen, so it must stay out of that screen's layout to
    // cover it from 0,0 without shifting the other children.
    obj_add_flag(g_popup, LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_set_pos(g_popup, 0, 0);
    g_popup->setObjectName("network.popup");
    obj_add_event_cb(g_popup, popup_deleted, LV_EVENT_DELETE, nullptr);

    Obj *panel = obj_create(g_popup);
    ui_style_box(panel, LV_SIZE_CONTENT, LV_SIZE_CONTENT, 16, LV_OPA_COVER, POPUP_BG, 8, 1);
    obj_set_style_shadow_width(panel, 20, LV_PART_MAIN);
    obj_set_style_shadow_color(panel, color, LV_PART_MAIN);
    obj_clear_flag(panel, LV_OBJ_FLAG_SCROLLABLE);
    obj_center(panel);
    Obj *label = label_create(panel);
    obj_set_style_text_font(label, ui_font_24, LV_PART_MAIN);
    obj_set_style_text_color(label, color, LV_PART_MAIN);
    obj_set_style_text_align(label, LV_TEXT_ALIGN_CENTER, LV_PART_MAIN);
    label_set_text(label, lang_lookup(source));
    label->setObjectName("network.popup.text");

    g_popup_timer = timer_create(popup_expired, NETWORK_POPUP_MS, nullptr);
    g_popup_timer->on_delete = popup_timer_gone;
    timer_set_repeat_count(g_popup_timer, 1);
}

// ---- values ----

bool is_address_field(int field) {
    // Relies on the order of net_field: the four wired fields are directly followed by the four
    // station fields, each group as address, mask, gateway, DNS. Reordering the enum breaks this
    // test and the loops that add k to a first field.
    return field >= NET_ETH_IP && field <= NET_STA_DNS;
}

bool is_password_field(int field) {
    return field == NET_AP_KEY || field == NET_DIALOG_KEY;
}

// Call only with a field that passes is_password_field, since everything except NET_AP_KEY yields
// the station key.
char *password_of(network_rec *r, int field) {
    return field == NET_AP_KEY ? r->ap_key : r->sta_key;
}

// Counts each byte that is not a UTF-8 continuation byte (binary 10xxxxxx). "aé" is the bytes 61
// C3 A9: A9 is skipped, so the result is 2.
size_t utf8_chars(const char *text) {
    size_t n = 0;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p)
        if ((*p & 0xC0) != 0x80) ++n;
    return n;
}

// Stores a password and shows it as stars.
void set_password(network_rec *r, int field, const char *text) {
    char *buffer = password_of(r, field);
    // Text beyond the buffer is cut, and the buffer always ends in NUL. The real text stays here
    // because the label receives only the stars and cannot give it back.
    std::snprintf(buffer, NET_KEY_BUFFER_SIZE, "%s", text);
    char stars[NET_KEY_BUFFER_SIZE];
    password_stars(buffer, stars, sizeof stars);
    label_set_text(r->fields[field], stars);
}

// Buffer and label are emptied together, so stars never remain on screen for a password that is no
// longer held.
void clear_password(network_rec *r, int field) {
    password_wipe(password_of(r, field), NET_KEY_BUFFER_SIZE);
    label_set_text(r->fields[field], "");
}

// The refuse_ functions return true when the value must not be used, and have then already shown
// the reason. Callers join them with ||, so the first refusal ends the checks and only one popup
// appears.
bool refuse_unclean(const char *text) {
    if (config_value_clean(text)) return false;
    popup_show("Line breaks and control characters are not allowed!", RED);
    return true;
}

// A password the mixer's wireless module can take: 8 to 63 bytes (empty too, where allowed).
bool refuse_wifi_key(const char *key, bool empty_allowed) {
    if (refuse_unclean(key)) return true;
    if (empty_allowed && key[0] == '\0') return false;
    // The minimum counts characters but the maximum below counts bytes. Eight Chinese characters
    // of three bytes each pass both tests (8 characters, 24 bytes), while 22 of them are refused
    // at 66 bytes.
    if (utf8_chars(key) < NETWORK_KEY_MIN_CHARS) {
        popup_show("密码至少要8个字符!", RED);
        return true;
    }
    if (std::strlen(key) > NETWORK_KEY_MAX_BYTES) {
        popup_show("Password must not exceed 63 characters!", RED);
        return true;
    }
    return false;
}

bool refuse_ssid(const char *ssid) {
    if (refuse_unclean(ssid)) return true;
    const size_t n = std::strlen(ssid);
    // Measured in bytes, so a name of 11 three-byte characters (33 bytes) is already too long.
    if (n == 0 || n > NETWORK_SSID_MAX_BYTES) {
        popup_show("SSID must be 1 to 32 bytes!", RED);
        return true;
    }
    return false;
}

// The four address labels of a port, each a dotted IPv4 address; false (with the notice) otherwise.
bool addresses_valid(const network_rec *r, int first) {
    // The first bad address ends the loop, so one popup appears even if several are wrong. The
    // check does not look at the automatic-address box, so the labels must hold valid text in that
    // mode too.
    for (int k = 0; k < NET_ADDRESS_FIELDS; ++k) {
        if (!ipv4_text_valid(label_get_text(r->fields[first + k]))) {
            popup_show("Invalid IP address!", RED);
            return false;
        }
    }
    return true;
}

// Sends the message and overwrites it, since it may carry a password.
void send_message(char *message, size_t size) {
    config_write(message);
    // Wipes the whole buffer given by size, so the caller's array holds no copy of a key after
    // sending.
    password_wipe(message, size);
}

// ---- field states ----

void set_enabled(Obj *label, bool enabled) {
    // State and clickability change together: a disabled label can't be clicked, so field_clicked
    // does not open the text entry for an address that is assigned automatically.
    if (enabled) {
        obj_clear_state(label, LV_STATE_DISABLED);
        obj_add_flag(label, LV_OBJ_FLAG_CLICKABLE);
    } else {
        obj_add_state(label, LV_STATE_DISABLED);
        obj_clear_flag(label, LV_OBJ_FLAG_CLICKABLE);
    }
}

bool checked(const Obj *o) {
    return obj_has_state(o, LV_STATE_CHECKED);
}

// Only reads the check boxes and adjusts the other widgets, so repeating it is harmless. With
// neither mode checked, the visible view and the connection button stay as they are.
void refresh_states(network_rec *r) {
    const bool eth_auto = checked(r->eth_dhcp), sta_auto = checked(r->sta_dhcp);
    for (int k = 0; k < NET_ADDRESS_FIELDS; ++k) {
        set_enabled(r->fields[NET_ETH_IP + k], !eth_auto);
        set_enabled(r->fields[NET_STA_IP + k], !sta_auto);
    }
    if (checked(r->ap_check)) {
        ui_stack_show(r->stack, r->ap_view);
        obj_add_flag(r->conn, LV_OBJ_FLAG_HIDDEN);
    } else if (checked(r->sta_check)) {
        ui_stack_show(r->stack, r->sta_view);
        obj_clear_flag(r->conn, LV_OBJ_FLAG_HIDDEN);
    }
    for (int f : {NET_AP_SSID, NET_AP_KEY, NET_DIALOG_KEY})
        obj_add_flag(r->fields[f], LV_OBJ_FLAG_CLICKABLE);
}

void set_checked(Obj *o, bool on) {
    if (on)
        obj_add_state(o, LV_STATE_CHECKED);
    else
        obj_clear_state(o, LV_STATE_CHECKED);
}

// ---- user actions ----

void dhcp_changed(Event *e) {
    network_rec *r = g_net;
    Obj *box = event_get_target(e);
    if (!r) return;
    const int first = box == r->eth_dhcp ? NET_ETH_IP : NET_STA_IP;
    // Switching to automatic drops the fixed addresses from the labels. Switching back does not
    // restore them: the fields become editable and still show 0.0.0.0.
    if (checked(box))
        for (int k = 0; k < NET_ADDRESS_FIELDS; ++k)
            label_set_text(r->fields[first + k], "0.0.0.0");
    refresh_states(r);
}

void mode_clicked(Event *e) {
    network_rec *r = g_net;
    if (!r) return;
    // Both boxes are set from the one that was tapped, so exactly one is checked afterwards, even
    // when the active mode is tapped again. Only the view changes here; the mode reaches the mixer
    // with the next confirmed wireless message.
    const bool ap = event_get_target(e) == r->ap_check;
    set_checked(r->ap_check, ap);
    set_checked(r->sta_check, !ap);
    refresh_states(r);
}

void field_accepted(Obj *target, uint16_t, uint8_t flags, void *user_data, const char *text) {
    network_rec *r = static_cast<network_rec *>(user_data);
    const int field = flags;
    // The entry answers later, when the page may have been deleted or created anew. r is compared
    // with g_net before it is dereferenced, and the index must still lead to the label the entry
    // was opened for.
    if (r != g_net || field >= NET_FIELD_COUNT || r->fields[field] != target || !text) return;
    // A refused text leaves the old value in place.
    if (refuse_unclean(text)) return;
    if (is_address_field(field)) {
        if (ipv4_text_valid(text))
            label_set_text(target, text);
        else
            popup_show("Invalid IP address!", RED);
    } else if (is_password_field(field)) {
        set_password(r, field, text);
    } else {
        label_set_text(target, text);
    }
}

void field_clicked(Event *e) {
    network_rec *r = g_net;
    Obj *target = event_get_target(e);
    if (!r) return;
    for (int f = 0; f < NET_FIELD_COUNT; ++f) {
        if (r->fields[f] != target) continue;
        const bool secret = is_password_field(f);
        // The field index is merged into the flags and comes back in field_accepted; the highest
        // index is 10, so it needs the low four bits. A password entry starts empty because its
        // label holds only stars, which would otherwise be taken as the new password.
        text_entry_open(field_accepted, nullptr, target, FREE_TEXT_ID,
                        static_cast<int16_t>(ENTRY_FLAGS | (secret ? TEXT_ENTRY_SECRET : 0) | f), r,
                        secret ? "" : label_get_text(target));
    }
}

void wired_ok(Event *) {
    network_rec *r = g_net;
    if (!r || !addresses_valid(r, NET_ETH_IP)) return;
    char message[MESSAGE_SIZE];
    std::snprintf(message, sizeof message,
                  "ETH_DHCP=%s\nETH_IP=%s\nETH_NETMASK=%s\nETH_GATEWAY=%s\nETH_DNS=%s\n",
                  checked(r->eth_dhcp) ? "on" : "off", label_get_text(r->fields[NET_ETH_IP]),
                  label_get_text(r->fields[NET_ETH_NETMASK]), label_get_text(r->fields[NET_ETH_GATEWAY]),
                  label_get_text(r->fields[NET_ETH_DNS]));
    send_message(message, sizeof message);
}

void access_point_ok(Event *) {
    network_rec *r = g_net;
    if (!r) return;
    const char *ssid = label_get_text(r->fields[NET_AP_SSID]);
    // The key is checked before the name and may not be empty. It is wiped after each sending, so
    // pressing the button again is refused as too short until a key is typed or reported by the
    // mixer.
    if (refuse_wifi_key(r->ap_key, false) || refuse_ssid(ssid)) return;
    char message[MESSAGE_SIZE];
    std::snprintf(message, sizeof message, "WIFI_MODE=ap\nAP_SSID=%s\nAP_KEY=%s\n", ssid, r->ap_key);
    send_message(message, sizeof message);
    clear_password(r, NET_AP_KEY);
}

// Sends the station's address settings without its network name or key; those go out separately
// from confirm_clicked.
void station_ok(Event *) {
    network_rec *r = g_net;
    if (!r || !addresses_valid(r, NET_STA_IP)) return;
    char message[MESSAGE_SIZE];
    std::snprintf(message, sizeof message,
                  "WIFI_MODE=sta\nWIFI_DHCP=%s\nWIFI_IP=%s\nWIFI_NETMASK=%s\nWIFI_GATEWAY=%s\nWIFI_DNS=%s\n",
                  checked(r->sta_dhcp) ? "on" : "off", label_get_text(r->fields[NET_STA_IP]),
                  label_get_text(r->fields[NET_STA_NETMASK]), label_get_text(r->fields[NET_STA_GATEWAY]),
                  label_get_text(r->fields[NET_STA_DNS]));
    send_message(message, sizeof message);
}

// Every way of closing the dialog comes through here, so a typed key does not survive into the
// next opening.
void dialog_hide(network_rec *r) {
    obj_add_flag(r->dialog, LV_OBJ_FLAG_HIDDEN);
    clear_password(r, NET_DIALOG_KEY);
}

void conn_clicked(Event *) {
    if (!g_net) return;
    obj_clear_flag(g_net->dialog, LV_OBJ_FLAG_HIDDEN);
    obj_move_foreground(g_net->dialog);
}

void dialog_closed(Event *e) {
    network_rec *r = g_net;
    // Taps on the panel and its rows land on them, not on the dark background.
    if (r && (event_get_target(e) == r->dialog || event_get_target(e) == r->cancel)) dialog_hide(r);
}

void refresh_clicked(Event *) {
    if (!g_net) return;
    // Scan results are appended, so the old rows have to go before a new scan is requested.
    obj_clean(g_net->list);
    wifi_scan_request();
}

void network_row_clicked(Event *e) {
    network_rec *r = g_net;
    Obj *row = event_get_target(e);
    if (!r) return;
    for (uint32_t i = 0; i < obj_get_child_cnt(r->list); ++i) {
        Obj *other = obj_get_child(r->list, static_cast<int32_t>(i));
        // Makes the list behave like radio buttons: the tapped row ends up checked even if it was
        // checked before, and the others are cleared.
        set_checked(other, other == row);
    }
}

// Returns null for an empty list or when no row has been chosen.
Obj *checked_network(const network_rec *r) {
    for (uint32_t i = 0; i < obj_get_child_cnt(r->list); ++i) {
        Obj *row = obj_get_child(r->list, static_cast<int32_t>(i));
        if (checked(row)) return row;
    }
    return nullptr;
}

void confirm_clicked(Event *) {
    network_rec *r = g_net;
    if (!r) return;
    // With no network chosen nothing is sent and the dialog simply closes.
    if (Obj *row = checked_network(r)) {
        // The pointer belongs to the row's label, so the list must not be emptied before the
        // message has been built.
        const char *ssid = label_get_text(row);
        // A refused name or password keeps the dialog open, so that it can be corrected.
        if (refuse_ssid(ssid) || refuse_wifi_key(r->sta_key, true)) return;
        label_set_text(r->sta_ssid, ssid);
        char message[MESSAGE_SIZE];
        std::snprintf(message, sizeof message, "WIFI_MODE=sta\nSTA_SSID=%s\nSTA_KEY=%s\n", ssid, r->sta_key);
        send_message(message, sizeof message);
    }
    dialog_hide(r);
}

// Owns the end of the record: keys are wiped before the memory is released, and g_net is cleared
// only if it still points to this record, so a newer page would keep its own.
void page_deleted(Event *e) {
    network_rec *r = static_cast<network_rec *>(event_get_user_data(e));
    password_wipe(r->ap_key, sizeof r->ap_key);
    password_wipe(r->sta_key, sizeof r->sta_key);
    if (g_net == r) g_net = nullptr;
    r->container->user_data = nullptr;
    delete r;
}

void connect_events(network_rec *r) {
    obj_add_event_cb(r->eth_dhcp, dhcp_changed, LV_EVENT_VALUE_CHANGED, nullptr);
    obj_add_event_cb(r->sta_dhcp, dhcp_changed, LV_EVENT_VALUE_CHANGED, nullptr);
    obj_add_event_cb(r->ap_check, mode_clicked, LV_EVENT_CLICKED, nullptr);
    obj_add_event_cb(r->sta_check, mode_clicked, LV_EVENT_CLICKED, nullptr);
    // Every field gets the same handler, which finds the field by comparing the event target with
    // the record's labels.
    for (Obj *field : r->fields)
        obj_add_event_cb(field, field_clicked, LV_EVENT_SHORT_CLICKED, nullptr);
    obj_add_event_cb(r->eth_ok, wired_ok, LV_EVENT_SHORT_CLICKED, nullptr);
    obj_add_event_cb(r->ap_ok, access_point_ok, LV_EVENT_SHORT_CLICKED, nullptr);
    obj_add_event_cb(r->sta_ok, station_ok, LV_EVENT_SHORT_CLICKED, nullptr);
    obj_add_event_cb(r->conn, conn_clicked, LV_EVENT_SHORT_CLICKED, nullptr);
    obj_add_event_cb(r->dialog, dialog_closed, LV_EVENT_SHORT_CLICKED, nullptr);
    obj_add_event_cb(r->cancel, dialog_closed, LV_EVENT_SHORT_CLICKED, nullptr);
    obj_add_event_cb(r->refresh, refresh_clicked, LV_EVENT_SHORT_CLICKED, nullptr);
    obj_add_event_cb(r->confirm, confirm_clicked, LV_EVENT_SHORT_CLICKED, nullptr);
}

void network_create(Obj *container, int32_t) {
    network_rec *r = new network_rec;
    r->container = container;
    container->user_data = r;
    g_net = r;
    // The record is passed as user data, so page_deleted frees the right one without relying on
    // g_net.
    obj_add_event_cb(container, page_deleted, LV_EVENT_DELETE, r);
    // The order matters: connect_events and refresh_states use widget pointers that are null until
    // the view has been built.
    network_view_build(r);
    connect_events(r);
    refresh_states(r);
}

void network_show(Obj *) {
    network_rec *r = g_net;
    if (!r) return;
    // A dialog left open on an earlier visit is closed and its key wiped before the page appears
    // again.
    dialog_hide(r);
    network_info_request();
    refresh_states(r);
}

// The value labels the mixer fills as they come, by key.
struct key_field {
    const char *key;
    int field;
};
// Keys whose value is shown unchanged. The WIFI_ address keys belong to the station fields. AP_KEY
// is absent because it must go through set_password to be masked.
const key_field LABEL_KEYS[] = {
    {"ETH_IP", NET_ETH_IP},
    {"ETH_NETMASK", NET_ETH_NETMASK},
    {"ETH_GATEWAY", NET_ETH_GATEWAY},
    {"ETH_DNS", NET_ETH_DNS},
    {"WIFI_IP", NET_STA_IP},
    {"WIFI_NETMASK", NET_STA_NETMASK},
    {"WIFI_GATEWAY", NET_STA_GATEWAY},
    {"WIFI_DNS", NET_STA_DNS},
    {"AP_SSID", NET_AP_SSID},
};

void apply_value(network_rec *r, const char *key, const char *value) {
    for (const key_field &k : LABEL_KEYS) {
        if (std::strcmp(key, k.key) == 0) {
            label_set_text(r->fields[k.field], value);
            return;
        }
    }
    char text[NET_KEY_BUFFER_SIZE + 32];
    if (std::strcmp(key, "ETH_DHCP") == 0) {
        // Anything except exactly "off" counts as automatic, including an empty value.
        set_checked(r->eth_dhcp, std::strcmp(value, "off") != 0);
    } else if (std::strcmp(key, "WIFI_DHCP") == 0) {
        set_checked(r->sta_dhcp, std::strcmp(value, "off") != 0);
    } else if (std::strcmp(key, "WIFI_MODE") == 0) {
        // Any mode other than "sta" selects the access point, so one of the two boxes is always
        // checked after this key.
        const bool station = std::strcmp(value, "sta") == 0;
        set_checked(r->sta_check, station);
        set_checked(r->ap_check, !station);
    } else if (std::strcmp(key, "AP_KEY") == 0) {
        set_password(r, NET_AP_KEY, value);
    } else if (std::strcmp(key, "STA_SSID") == 0) {
        label_set_text(r->sta_ssid, value);
    } else if (std::strcmp(key, "WIFI_STATE") == 0) {
        network_view_set_connected(r, std::strcmp(value, "up") == 0);
    } else if (std::strcmp(key, "APIP") == 0) {
        std::snprintf(text, sizeof text, "IP: %s", value);
        label_set_text(r->ap_ip, text);
    } else if (std::strcmp(key, "DOMAIN") == 0) {
        if (value[0])
            std::snprintf(text, sizeof text, "URL: http://%s/", value);
        else
            std::snprintf(text, sizeof text, "URL: ");
        label_set_text(r->ap_url, text);
    }
    // STA_KEY and unknown keys change nothing.
}

} // namespace

const page_ops page_network_ops = {
    PAGE_NETWORK, "network", network_create, nullptr, network_show, nullptr,
    nullptr,      nullptr,   nullptr,        nullptr, nullptr,
};

void network_on_value(const char *key, const char *value) {
    network_rec *r = g_net;
    if (!r || !key) return;
    // A null value is treated as empty, so apply_value can compare and print it without further
    // tests.
    apply_value(r, key, value ? value : "");
    // Refreshing after each key makes the order of arrival unimportant: addresses may come before
    // or after the DHCP key that locks their fields.
    refresh_states(r);
}

void network_on_saved() {
    if (g_net) popup_show("保存成功!\n重启设备后生效!", GREEN);
}

void network_on_scan_result(int count, const char *names) {
    network_rec *r = g_net;
    if (!r || !names) return;
    const char *p = names;
    // The buffer must really hold count strings, since nothing else ends the walk. For
    // "Home\0Lab\0" with count 2, p starts at "Home", moves on by 4 + 1 bytes to "Lab", and the
    // loop ends. A count of zero adds nothing.
    for (int i = 0; i < count; ++i) {
        Obj *row = network_view_add_network(r, p);
        obj_add_event_cb(row, network_row_clicked, LV_EVENT_CLICKED, nullptr);
        p += std::strlen(p) + 1;
    }
}
