#pragma once
#include <cstddef>
#include <cstdint>

#include "link/net.h"

// Finding mixers: the probe for a control service on this computer, and discovery, which sends
// the identity request to every local IPv4 network and collects the mixers of our kind that
// answer. Blocking calls of the main thread (discovery takes about 400 ms).

constexpr size_t DISCOVERY_TABLE_MAX = 256; // further answers are ignored
constexpr size_t DISCOVERY_NAME_SIZE = 32;  // at most 31 bytes and the NUL
constexpr uint32_t PROBE_ANSWER_WAIT_MS = 100;
constexpr uint32_t WAIT_ANSWER_WAIT_MS = 200;
constexpr uint32_t WAIT_ANSWER_PAUSE_MS = 200;
constexpr int PROBE_ATTEMPTS = 3;
constexpr int WAIT_ANSWERS_NEEDED = 3;
constexpr uint32_t DISCOVERY_SETTLE_MS = 200;
constexpr uint32_t DISCOVERY_ANSWER_WAIT_MS = 200;
constexpr size_t DISCOVERY_DATAGRAM_MAX = 256;
constexpr size_t PROBE_DATAGRAM_MAX = 16;

struct discovery_entry {
    uint32_t address; // IPv4, host order
    char name[DISCOVERY_NAME_SIZE];
};

struct discovery_table {
    discovery_entry entries[DISCOVERY_TABLE_MAX];
    size_t count;
};

// Whether a control service answers the probe on 127.0.0.1 (three tries of 100 ms each).
bool local_service_probe();
// Blocks until the local control service has answered three probes; false only when the probe
// socket cannot be created or bound.
bool local_service_wait();

// A local network as the host lists it: the adapter's name and its first IPv4 address.
struct host_adapter {
    char name[64];
    uint32_t address; // host order
};
// The host's adapters with an IPv4 address that are up (at most max); platform code.
size_t host_ipv4_adapters(host_adapter *out, size_t max);

// Adapters that discovery leaves alone: a name containing "VMware" (or VMware's "vmnet" on this
// platform), or the address 0.0.0.0.
bool discovery_adapter_skipped(const host_adapter &adapter);
// The address with its last byte replaced by 255 (10.0.5.7 -> 10.0.5.255).
uint32_t discovery_broadcast_of(uint32_t address);
// Dotted form, first byte first, into out (at least 16 bytes).
void ipv4_format(uint32_t address, char *out, size_t size);

// The broadcast addresses discovery sends to (at most max).
size_t discovery_targets(uint32_t *out, size_t max);

// Step 5 of discovery for one datagram: a valid cmd 0 frame with our device code and model from
// an address not yet listed is appended (name from byte 8, "unnamed" becomes "KT-M20", at most 31
// bytes). Returns whether an entry was added.
bool discovery_accept(discovery_table *table, const uint8_t *datagram, size_t n, uint32_t from);

// The whole discovery: the table is emptied, the identity request goes to every target, then the
// answers are collected. Prints "discover %s\n" per target.
void discovery_run(discovery_table *table);

// For tests: the port that probes and identity requests go to (LINK_UDP_PORT unless set; 0
// restores it), the probe's local port (LINK_PROBE_SRC_PORT unless set), and a replacement for
// the host's target list (null restores it).
void discovery_set_port(uint16_t port);
void discovery_set_probe_src_port(uint16_t port);
using discovery_targets_fn = size_t (*)(uint32_t *out, size_t max);
void discovery_set_targets_source(discovery_targets_fn fn);

// The socket option discovery needs on top of net.h; platform code.
bool net_allow_broadcast(net_socket s);
