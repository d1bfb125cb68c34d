#pragma once
// The network page, shown inside the settings page: the mixer's wired port (automatic or fixed
// address, mask, gateway, DNS server) and its wireless module, working either as an access point
// (its own name and password) or as a station that joins a network chosen from a scanned list. The
// configuration lives in the mixer and travels as key=value messages: the page asks for it when
// shown, fills its fields from the answers and sends one message per confirmed group. The mixer
// applies new settings after a restart.
//
// Every value is checked before it is sent: addresses must be dotted IPv4, and no value may hold a
// line break or another control character (it would start another key in the message). Passwords
// are typed into the masked box, shown as one "*" per character and wiped once they are sent.
#include "system/page_manager.h"

#include <cstddef>
#include <cstdint>

extern const page_ops page_network_ops;

// The dispatcher's hooks; they do nothing while the page does not exist.
// A configuration value the mixer reports (not the device name or the firmware).
void network_on_value(const char *key, const char *value);
// A configuration write was answered: the saved notice with the restart hint.
void network_on_saved();
// The scan list: count NUL-terminated names one after another.
void network_on_scan_result(int count, const char *names);

constexpr uint32_t NETWORK_POPUP_MS = 2000;
constexpr size_t NETWORK_KEY_MIN_CHARS = 8;  // a WPA passphrase
constexpr size_t NETWORK_KEY_MAX_BYTES = 63; // a WPA passphrase
constexpr size_t NETWORK_SSID_MAX_BYTES = 32;

// Tests reach the page's parts by name, all under "network.": "eth_dhcp", "eth_ip", "eth_netmask",
// "eth_gateway", "eth_dns", "eth_ok", "ap", "station", "conn", "conn_icon", "ap_view", "sta_view",
// "ap_ssid", "ap_key", "ap_ip", "ap_url", "ap_ok", "sta_ssid", "sta_dhcp", "sta_ip", "sta_netmask",
// "sta_gateway", "sta_dns", "sta_ok", "dialog", "refresh", "list", "dialog_key", "cancel",
// "confirm"; the popup is "network.popup" with its text "network.popup.text".
