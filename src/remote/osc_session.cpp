/*
 * Carries out OSC messages and keeps the list of subscribed clients. A datagram enters through
 * on_datagram, which passes each decoded message to on_message; there it edits the client list, is
 * answered through reply, or goes on to remote_write. flush later walks the same list, rereads
 * each subscribed address and sends what differs from the value last sent. Time comes from the
 * caller as a uint32_t tick, and ages are taken as unsigned differences, so they stay right when
 * the counter wraps.
 */
#include "remote/osc_session.h"

#include "remote/osc_codec.h"
#include "remote/remote_log.h"

#include <algorithm>
#include <cstring>

namespace {

// Exact comparison of the numbers is enough: an unchanged word passes through the same conversion
// and gives the same double.
bool same_value(const remote_value &a, const remote_value &b) {
    return a.is_text == b.is_text && a.integral == b.integral && a.number == b.number && a.text == b.text;
}

// The answer port a client may name after the other arguments (for senders that cannot listen on
// the port they send from, such as oscsend): answers still go to the sender's own address only.
bool reply_port(const osc_message_in &m, int at, const osc_peer &from, osc_peer *to) {
    *to = from;
    // Without that argument the answer goes back to the port the message came from.
    if (m.argc <= at) return true;
    const remote_arg &a = m.args[at];
    // The cast test refuses fractions: 9000.5 casts to 9000 and no longer compares equal.
    if (a.is_text || a.number < 1 || a.number > 65535 || a.number != static_cast<int>(a.number)) return false;
    to->port = static_cast<uint16_t>(a.number);
    return true;
}

std::string quoted(const char *text) {
    return "'" + remote_log_quote(text, text ? std::strlen(text) : 0) + "'";
}

} // namespace

std::string osc_peer_text(const osc_peer &p) {
    return std::to_string(p.ip >> 24) + "." + std::to_string(p.ip >> 16 & 255) + "." +
           std::to_string(p.ip >> 8 & 255) + "." + std::to_string(p.ip & 255) + ":" + std::to_string(p.port);
}

osc_session::osc_session(osc_send_fn send, bool raw_enabled)
    : send_(std::move(send)), raw_enabled_(raw_enabled) {}

// The pointer leads into clients_, so it must not be used after a client is added or erased.
osc_session::client *osc_session::find(const osc_peer &peer) {
    for (client &c : clients_)
        if (c.peer == peer) return &c;
    return nullptr;
}

size_t osc_session::subscription_count(const osc_peer &peer) const {
    for (const client &c : clients_)
        if (c.peer == peer) return c.subs.size();
    return 0;
}

void osc_session::reply(const osc_peer &to, const char *path, const remote_value &v) {
    const std::vector<uint8_t> d = osc_encode_value(path, v);
    if (!d.empty() && send_) send_(to, d);
}

void osc_session::on_datagram(const osc_peer &from, const uint8_t *data, size_t size, uint32_t now) {
    std::string error;
    const int bad = osc_decode(
        data, size, [&](const osc_message_in &m) { on_message(from, m, now); }, &error);
    if (bad) remote_log_bad("osc: " + error + " from " + osc_peer_text(from) + ", dropped");
}

void osc_session::on_message(const osc_peer &from, const osc_message_in &m, uint32_t now) {
    const std::string who = " from " + osc_peer_text(from);
    // Done before the checks, so a message dropped further down still counts as hearing from the
    // client.
    if (client *c = find(from)) c->heard_at = now;
    if (m.bad_type) {
        remote_log_bad("osc: " + quoted(m.path) + ": " + remote_status_text(REMOTE_WRONG_TYPE) + who +
                       ", dropped");
        return;
    }
    if (std::strcmp(m.path, "/subscribe") == 0 || std::strcmp(m.path, "/unsubscribe") == 0) {
        // The two paths already matched, so the letter after the slash tells them apart.
        const bool sub = m.path[1] == 's';
        osc_peer to;
        // The port is the second argument here, after the prefix. The client is kept under the
        // resulting address, so an unsubscribe has to name the same port as the subscribe did.
        if ((m.argc > 0 && !m.args[0].is_text) || !reply_port(m, 1, from, &to)) {
            remote_log_bad("osc: " + quoted(m.path) + ": " + remote_status_text(REMOTE_WRONG_TYPE) + who +
                           ", dropped");
            return;
        }
        // No argument means an empty prefix, which for unsubscribe removes every subscription of
        // the client.
        const char *prefix = m.argc > 0 ? m.args[0].text : "";
        if (sub)
            subscribe(to, prefix, now);
        else
            unsubscribe(to, prefix);
        return;
    }
    std::string base = m.path;
    const bool get = remote_address_is_get(m.path, &base);
    remote_target t;
    if (!remote_address_parse(base.c_str(), &t)) {
        remote_log_bad("osc: unknown address " + quoted(m.path) + who + ", dropped");
        return;
    }
    // An address without arguments is a read too. In the get form the first argument is the answer
    // port, not a value, and the answer goes out under base rather than under the path received.
    if (get || m.argc == 0) {
        osc_peer to;
        if (!reply_port(m, 0, from, &to)) {
            remote_log_bad("osc: " + quoted(m.path) + ": " + remote_status_text(REMOTE_WRONG_TYPE) + who +
                           ", dropped");
            return;
        }
        remote_value v;
        const remote_status s = remote_read(t, &v);
        if (s == REMOTE_OK)
            reply(to, base.c_str(), v);
        else
            remote_log_bad("osc: " + quoted(m.path) + ": " + remote_status_text(s) + who);
        return;
    }
    const remote_status s = remote_write(t, m.args, m.argc, raw_enabled_);
    if (s != REMOTE_OK)
        remote_log_bad("osc: " + quoted(m.path) + ": " + remote_status_text(s) + who + ", dropped");
}

void osc_session::subscribe(const osc_peer &from, const char *prefix, uint32_t now) {
    std::vector<std::string> addresses = remote_address_matching(prefix);
    remote_target raw;
    // A raw address that the matching list does not contain is still accepted, as a single exact
    // address.
    if (addresses.empty() && remote_address_parse(prefix, &raw) && raw.kind == REMOTE_RAW)
        addresses.emplace_back(prefix);
    if (addresses.empty()) {
        remote_log_bad("osc: /subscribe: unknown address " + quoted(prefix) + " from " + osc_peer_text(from));
        return;
    }
    client *c = find(from);
    if (!c) {
        // Only a new client can push another out; one already listed may add addresses while the
        // list is full.
        if (clients_.size() >= OSC_CLIENTS_MAX) {
            auto oldest =
                std::min_element(clients_.begin(), clients_.end(), [now](const client &a, const client &b) {
                    // The greater age sorts first, so min_element finds the client silent the
                    // longest: at 100, one heard at 10 (age 90) goes before one heard at 90 (age
                    // 10).
                    return now - a.heard_at > now - b.heard_at;
                });
            clients_.erase(oldest);
        }
        clients_.push_back(client{from, now, {}});
        c = &clients_.back();
    }
    for (const std::string &a : addresses) {
        if (c->subs.size() >= OSC_SUBSCRIPTIONS_MAX) {
            remote_log_bad("osc: /subscribe: more than " + std::to_string(OSC_SUBSCRIPTIONS_MAX) +
                           " addresses for " + osc_peer_text(from));
            break;
        }
        // A known address keeps its sent state, so subscribing again does not send an unchanged
        // value again.
        const bool known = std::any_of(c->subs.begin(), c->subs.end(),
                                       [&](const subscription &s) { return s.address == a; });
        if (known) continue;
        subscription s;
        s.address = a;
        remote_address_parse(a.c_str(), &s.target);
        // sent is still false here, so the next flush sends the current value whether or not it
        // changes.
        c->subs.push_back(std::move(s));
    }
}

void osc_session::unsubscribe(const osc_peer &from, const char *prefix) {
    client *c = find(from);
    if (!c) return;
    std::string p = prefix ? prefix : "";
    // "/" becomes empty this way and removes everything, as no prefix does.
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    std::erase_if(c->subs, [&](const subscription &s) {
        // A longer address matches only where a slash follows the prefix: "/a/1" removes "/a/1/b"
        // but leaves "/a/10/b".
        return p.empty() || s.address == p ||
               (s.address.size() > p.size() && s.address.compare(0, p.size(), p) == 0 &&
                s.address[p.size()] == '/');
    });
    // A client without subscriptions gives its place back. c points into the list, so it must not
    // be used after this.
    if (c->subs.empty()) std::erase_if(clients_, [&](const client &k) { return k.peer == from; });
}

bool osc_session::flush(uint32_t now) {
    bool held = false;
    for (client &c : clients_) {
        for (subscription &s : c.subs) {
            // Sent at 100, an address is paced until 119 and may go out again at 120. The first
            // value is not paced.
            const bool paced = s.sent && now - s.last_at < OSC_SUBSCRIPTION_INTERVAL_MS;
            remote_value v;
            if (remote_read(s.target, &v) != REMOTE_OK) continue;
            // Compared before the pace is applied, so held becomes true only when a changed value
            // is really waiting.
            if (s.sent && same_value(v, s.last)) continue;
            if (paced) {
                held = true;
                continue;
            }
            reply(c.peer, s.address.c_str(), v);
            s.sent = true;
            s.last = std::move(v);
            s.last_at = now;
        }
    }
    return held;
}
