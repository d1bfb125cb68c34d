#pragma once
// The OSC conversation, without a socket: what each incoming datagram does (reads answered to the
// sender, writes through remote_write, subscriptions) and what subscribed clients are sent. A
// subscribed client gets an address's value when it differs from what it was last sent, at most
// once every OSC_SUBSCRIPTION_INTERVAL_MS per address; changes in between collapse into the newest
// value, so nothing queues up however fast the mixer, the screen or the remote side moves.
#include "remote/remote_value.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct osc_peer {
    uint32_t ip = 0; // host order
    uint16_t port = 0;
    bool operator==(const osc_peer &o) const { return ip == o.ip && port == o.port; }
};
std::string osc_peer_text(const osc_peer &p);

constexpr uint32_t OSC_SUBSCRIPTION_INTERVAL_MS = 20;
constexpr size_t OSC_CLIENTS_MAX = 16;         // the least recently heard client makes room for a new one
constexpr size_t OSC_SUBSCRIPTIONS_MAX = 4096; // per client; the whole address space fits

using osc_send_fn = std::function<void(const osc_peer &to, const std::vector<uint8_t> &datagram)>;

class osc_session {
public:
    osc_session(osc_send_fn send, bool raw_enabled);

    // One datagram from a peer, at time now.
    void on_datagram(const osc_peer &from, const uint8_t *data, size_t size, uint32_t now);
    // Sends subscribed clients what changed; called every loop pass. True when a change is held
    // back by the 20 ms pace, so the caller must come back for it without waiting for other input.
    bool flush(uint32_t now);

    size_t client_count() const { return clients_.size(); }
    size_t subscription_count(const osc_peer &peer) const;

private:
    struct subscription {
        std::string address;
        remote_target target;
        bool sent = false;
        remote_value last;
        uint32_t last_at = 0;
    };
    struct client {
        osc_peer peer;
        uint32_t heard_at = 0;
        std::vector<subscription> subs;
    };

    void on_message(const osc_peer &from, const struct osc_message_in &m, uint32_t now);
    void subscribe(const osc_peer &from, const char *prefix, uint32_t now);
    void unsubscribe(const osc_peer &from, const char *prefix);
    client *find(const osc_peer &peer);
    void reply(const osc_peer &to, const char *path, const remote_value &v);

    osc_send_fn send_;
    bool raw_enabled_;
    std::vector<client> clients_;
};
