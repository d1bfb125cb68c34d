#pragma once
// The network page's record, shared by its view (network_page_view.cpp builds the widgets) and its
// behaviour (network_page.cpp).
#include "pages/network_page.h"
#include "widgets/lvq/lvq.h"
#include "widgets/text_entry.h"

#include <cstddef>

// The value labels that open the text entry; the index travels in the entry's caller flags.
enum net_field : int {
    NET_ETH_IP,
    NET_ETH_NETMASK,
    NET_ETH_GATEWAY,
    NET_ETH_DNS,
    NET_STA_IP,
    NET_STA_NETMASK,
    NET_STA_GATEWAY,
    NET_STA_DNS,
    NET_AP_SSID,
    NET_AP_KEY,
    NET_DIALOG_KEY,
    NET_FIELD_COUNT
};
constexpr int NET_ADDRESS_FIELDS = 4; // per port: address, mask, gateway, DNS server

// Room for any typed text and any value the mixer reports.
constexpr size_t NET_KEY_BUFFER_SIZE = TEXT_ENTRY_MAX_BYTES + 1;

struct network_rec {
    lvq::Obj *container = nullptr;
    lvq::Obj *columns = nullptr;
    lvq::Obj *fields[NET_FIELD_COUNT] = {};
    lvq::Obj *eth_dhcp = nullptr;
    lvq::Obj *eth_ok = nullptr;
    lvq::Obj *ap_check = nullptr;
    lvq::Obj *sta_check = nullptr;
    lvq::Obj *conn = nullptr;
    lvq::Obj *conn_icon = nullptr;
    lvq::Obj *stack = nullptr;
    lvq::Obj *ap_view = nullptr;
    lvq::Obj *sta_view = nullptr;
    lvq::Obj *ap_ip = nullptr;
    lvq::Obj *ap_url = nullptr;
    lvq::Obj *ap_ok = nullptr;
    lvq::Obj *sta_ssid = nullptr;
    lvq::Obj *sta_dhcp = nullptr;
    lvq::Obj *sta_ok = nullptr;
    lvq::Obj *dialog = nullptr;
    lvq::Obj *refresh = nullptr;
    lvq::Obj *list = nullptr;
    lvq::Obj *cancel = nullptr;
    lvq::Obj *confirm = nullptr;
    // The passwords as they are sent; their labels show only stars.
    char ap_key[NET_KEY_BUFFER_SIZE] = {};
    char sta_key[NET_KEY_BUFFER_SIZE] = {};
};

// Builds every widget of the page into r->container and names them; the behaviour connects the
// events afterwards.
void network_view_build(network_rec *r);
// Appends a network name to the scan list (a checkable text row).
lvq::Obj *network_view_add_network(network_rec *r, const char *name);
// Shows the connection icon for a connected (green) or disconnected (red) station.
void network_view_set_connected(network_rec *r, bool up);
