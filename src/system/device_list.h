#pragma once
// The device list: the mixers that answered discovery, to connect to one or go on without a mixer
// (demo). Opens at every start and from the navigation bar's connection indicator.
#include "widgets/lvq/lvq.h"

#include <cstdint>

constexpr uint32_t DEVICE_LIST_DISCOVERY_DELAY_MS = 100;

// Disconnects (no peer, offline, no pending request), then builds the page or brings it to the front.
void device_list_open();
bool device_list_is_open();

// For tests and the tour: the page (null while closed), and the entries. Tests reach its list and
// buttons by name: "device_list.list", "device_list.refresh", "device_list.connect",
// "device_list.demo".
lvq::Obj *device_list_page();
// Runs discovery now and fills the list (what the refresh button does).
void device_list_refresh();
// Entry i's address (its user data) and its two labels.
uint32_t device_list_entry_address(lvq::Obj *entry);
