/*
 * Probes for a control service on loopback and finds mixers by broadcast, in both cases by sending
 * a fixed frame over UDP and checking what comes back. The two probe functions get their socket
 * from probe_socket, bound to a set local port. discovery_run opens its own socket, sends to the
 * addresses that discovery_targets yields and hands each datagram to discovery_accept, which
 * filters it and fills the caller's table. The port overrides and target source are unlocked
 * globals read at each use, so set them before the call they should affect.
 */
#include "link/discovery.h"

#include "link/device.h"
#include "link/frame.h"
#include "platform/byte_order.h"
#include "platform/tick.h"
#include "platform/utf8.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001;
const uint8_t PROBE_FRAME[] = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};
const uint8_t IDENTITY_REQUEST[] = {0x80, 0x04, 0x00, 0x00, 0x25, 0x68};
constexpr size_t ADAPTERS_MAX = 64;
constexpr char UNNAMED[] = "unnamed";
constexpr char DEFAULT_NAME[] = "KT-M20";

uint16_t g_port = 0;
uint16_t g_probe_src_port = 0;
discovery_targets_fn g_targets_source = nullptr;

uint16_t target_port() {
    return g_port ? g_port : LINK_UDP_PORT;
}

uint16_t probe_src_port() {
    return g_probe_src_port ? g_probe_src_port : LINK_PROBE_SRC_PORT;
}

// The caller owns the returned socket and must close it; if binding fails, for example because the
// local port is taken, it is closed here.
net_socket probe_socket() {
    net_socket s = net_udp_socket();
    if (s == NET_INVALID) return NET_INVALID;
    if (net_bind(s, LOOPBACK, probe_src_port()) != 0) {
        net_close(s);
        return NET_INVALID;
    }
    return s;
}

// Waits up to ms for one datagram and tells whether it is a valid frame.
bool probe_answered(net_socket s, uint32_t ms) {
    if (net_wait_readable(s, ms) <= 0) return false;
    uint8_t buf[PROBE_DATAGRAM_MAX] = {};
    long n = net_recvfrom(s, buf, sizeof buf, nullptr, nullptr);
    return n > 0 && frame_check_datagram(buf, static_cast<size_t>(n));
}

} // namespace

bool local_service_probe() {
    net_socket s = probe_socket();
    if (s == NET_INVALID) return false;
    bool answered = false;
    // UDP may lose a datagram, so each attempt sends the probe again; the first valid answer ends
    // the loop.
    for (int attempt = 0; attempt < PROBE_ATTEMPTS && !answered; ++attempt) {
        net_sendto(s, PROBE_FRAME, sizeof PROBE_FRAME, LOOPBACK, target_port());
        answered = probe_answered(s, PROBE_ANSWER_WAIT_MS);
    }
    net_close(s);
    return answered;
}

bool local_service_wait() {
    net_socket s = probe_socket();
    if (s == NET_INVALID) return false;
    int answers = 0;
    // There is no overall time limit: silence only leads to another probe. A missed answer does
    // not reset the count, so the answers need not be consecutive.
    while (answers < WAIT_ANSWERS_NEEDED) {
        net_sendto(s, PROBE_FRAME, sizeof PROBE_FRAME, LOOPBACK, target_port());
        if (probe_answered(s, WAIT_ANSWER_WAIT_MS)) {
            ++answers;
            tick_sleep(WAIT_ANSWER_PAUSE_MS);
        }
    }
    net_close(s);
    return true;
}

bool discovery_adapter_skipped(const host_adapter &adapter) {
    if (adapter.address == 0) return true;
    return std::strstr(adapter.name, "VMware") != nullptr || std::strstr(adapter.name, "vmnet") != nullptr;
}

uint32_t discovery_broadcast_of(uint32_t address) {
    // The adapter's real netmask is not consulted; each network is treated as a /24.
    return (address & 0xFFFFFF00u) | 0xFFu;
}

void ipv4_format(uint32_t address, char *out, size_t size) {
    std::snprintf(out, size, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF,
                  address & 0xFF);
}

size_t discovery_targets(uint32_t *out, size_t max) {
    // A replacement source bypasses both the adapter listing and the skip filter.
    if (g_targets_source) return g_targets_source(out, max);
    host_adapter adapters[ADAPTERS_MAX];
    size_t n = host_ipv4_adapters(adapters, ADAPTERS_MAX);
    size_t count = 0;
    for (size_t i = 0; i < n && count < max; ++i)
        if (!discovery_adapter_skipped(adapters[i]))
            out[count++] = discovery_broadcast_of(adapters[i].address);
    return count;
}

bool discovery_accept(discovery_table *table, const uint8_t *d, size_t n, uint32_t from) {
    if (!table || !d || table->count >= DISCOVERY_TABLE_MAX) return false;
    // Bytes 4-6 carry the code and model, then at least the checksum follows.
    if (n < 9 || !frame_check_datagram(d, n) || d[2] != CMD_IDENTITY) return false;
    if (be16_get(d + 4) != DEVICE_CODE || d[6] != DEVICE_MODEL) return false;
    // Two adapters in one /24 give the same target twice, so a mixer may answer more than once;
    // its address keeps it to one entry.
    for (size_t i = 0; i < table->count; ++i)
        if (table->entries[i].address == from) return false;

    // The name runs from byte 8 to the first NUL or the checksum.
    const char *text = reinterpret_cast<const char *>(d + 8);
    // Leaves out 8 leading bytes and the 2 checksum bytes: a 17-byte datagram has room for 7, just
    // enough for "unnamed". Testing n first keeps the unsigned subtraction from wrapping at n = 9.
    size_t room = n - 2 > 8 ? n - 2 - 8 : 0;
    size_t len = strnlen(text, room);
    discovery_entry &e = table->entries[table->count++];
    e.address = from;
    if (len == sizeof UNNAMED - 1 && std::memcmp(text, UNNAMED, len) == 0) {
        std::snprintf(e.name, sizeof e.name, "%s", DEFAULT_NAME);
    } else {
        len = utf8_cut_len(text, len, DISCOVERY_NAME_SIZE - 1);
        std::memcpy(e.name, text, len);
        e.name[len] = '\0';
    }
    return true;
}

void discovery_run(discovery_table *table) {
    if (!table) return;
    // Emptied before the socket is opened, so a failure there leaves no stale entries.
    table->count = 0;
    uint32_t targets[ADAPTERS_MAX];
    size_t n = discovery_targets(targets, ADAPTERS_MAX);

    net_socket s = net_udp_socket();
    if (s == NET_INVALID) return;
    net_allow_broadcast(s);
    for (size_t i = 0; i < n; ++i) {
        net_sendto(s, IDENTITY_REQUEST, sizeof IDENTITY_REQUEST, targets[i], target_port());
        char text[16];
        ipv4_format(targets[i], text, sizeof text);
        std::printf("discover %s\n", text);
    }
    std::fflush(stdout);
    tick_sleep(DISCOVERY_SETTLE_MS);

    uint8_t buf[DISCOVERY_DATAGRAM_MAX];
    // Each datagram, accepted or not, restarts the wait, so collection ends only after a full
    // quiet interval or a failed wait.
    while (net_wait_readable(s, DISCOVERY_ANSWER_WAIT_MS) > 0) {
        uint32_t from = 0;
        long got = net_recvfrom(s, buf, sizeof buf, &from, nullptr);
        if (got > 0) discovery_accept(table, buf, static_cast<size_t>(got), from);
    }
    net_close(s);
}

void discovery_set_port(uint16_t port) {
    g_port = port;
}

void discovery_set_probe_src_port(uint16_t port) {
    g_probe_src_port = port;
}

void discovery_set_targets_source(discovery_targets_fn fn) {
    g_targets_source = fn;
}
