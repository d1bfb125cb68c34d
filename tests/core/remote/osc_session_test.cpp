#include "remote/osc_session.h"

#include "platform/sched.h"
#include "remote/osc_server.h"

#include "remote/osc_codec.h"
#include "remote_fixture.h"

#include <lo/lo.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <random>

namespace {

struct received {
    osc_peer to;
    std::string path;
    char type; // 'i', 'f' or 's'
    double number;
    std::string text;
};

std::vector<received> outbox;

void record(const osc_peer &to, const std::vector<uint8_t> &d) {
    osc_decode(
        d.data(), d.size(),
        [&](const osc_message_in &m) {
            received r{to, m.path, 'f', 0, ""};
            if (m.argc > 0) {
                r.number = m.args[0].number;
                if (m.args[0].is_text) {
                    r.type = 's';
                    r.text = m.args[0].text;
                }
            }
            outbox.push_back(r);
        },
        nullptr);
    // The type tag, which the decoder folds into numbers: the byte after ",".
    const size_t tags = (std::strlen(reinterpret_cast<const char *>(d.data())) / 4 + 1) * 4;
    if (!outbox.empty() && tags + 1 < d.size()) outbox.back().type = static_cast<char>(d[tags + 1]);
}

// An OSC message built by liblo, as a client would send it.
std::vector<uint8_t> message(const char *path, const char *types = "", ...) {
    lo_message m = lo_message_new();
    va_list ap;
    va_start(ap, types);
    for (const char *t = types; *t; ++t) {
        switch (*t) {
        case 'i':
            lo_message_add_int32(m, va_arg(ap, int));
            break;
        case 'f':
            lo_message_add_float(m, static_cast<float>(va_arg(ap, double)));
            break;
        case 'd':
            lo_message_add_double(m, va_arg(ap, double));
            break;
        case 's':
            lo_message_add_string(m, va_arg(ap, const char *));
            break;
        case 'T':
            lo_message_add_true(m);
            break;
        case 'b': {
            const uint8_t bytes[4] = {1, 2, 3, 4};
            lo_blob b = lo_blob_new(4, bytes);
            lo_message_add_blob(m, b);
            lo_blob_free(b);
            break;
        }
        }
    }
    va_end(ap);
    size_t n = lo_message_length(m, path);
    std::vector<uint8_t> out(n);
    lo_message_serialise(m, path, out.data(), &n);
    lo_message_free(m);
    return out;
}

std::vector<uint8_t> bundle(const std::vector<std::vector<uint8_t>> &elements) {
    std::vector<uint8_t> out = {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 1};
    for (const auto &e : elements) {
        const uint32_t n = static_cast<uint32_t>(e.size());
        out.push_back(static_cast<uint8_t>(n >> 24));
        out.push_back(static_cast<uint8_t>(n >> 16));
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), e.begin(), e.end());
    }
    return out;
}

struct Session : RemoteModel {
    const osc_peer client{0x7F000001, 50000};
    const osc_peer other{0x7F000001, 50001};
    osc_session session{record, false};
    uint32_t now = 100000;

    void SetUp() override {
        RemoteModel::SetUp();
        outbox.clear();
    }
    void in(const std::vector<uint8_t> &d, const osc_peer *from = nullptr) {
        session.on_datagram(from ? *from : client, d.data(), d.size(), now);
    }
    bool held = false; // what the last pass reported as held back by the pace
    void pass(uint32_t ms) {
        now += ms;
        held = session.flush(now);
    }
};

TEST_F(Session, a_read_is_answered_to_the_sender_at_the_address_read) {
    param_image[72] = 1100; // -10 dB
    in(message("/in/1/level/db"));
    in(message("/in/1/level/db/get"));
    in(message("/in/1/mute/get"), &other);
    ASSERT_EQ(outbox.size(), 3u);
    EXPECT_EQ(outbox[0].path, "/in/1/level/db");
    EXPECT_EQ(outbox[0].type, 'f');
    EXPECT_FLOAT_EQ(outbox[0].number, -10.0);
    EXPECT_EQ(outbox[1].path, "/in/1/level/db");
    EXPECT_TRUE(outbox[2].to == other);
    EXPECT_EQ(outbox[2].type, 'i');
    EXPECT_EQ(outbox[2].number, 0);
}

TEST_F(Session, a_client_may_name_its_answer_port_but_never_another_address) {
    in(message("/in/1/mute/get", "i", 9001));
    in(message("/subscribe", "si", "/in/2/mute", 9002));
    pass(1);
    ASSERT_EQ(outbox.size(), 2u);
    EXPECT_TRUE(outbox[0].to == (osc_peer{client.ip, 9001}));
    EXPECT_TRUE(outbox[1].to == (osc_peer{client.ip, 9002}));
    EXPECT_EQ(session.subscription_count(osc_peer{client.ip, 9002}), 1u);
    in(message("/unsubscribe", "si", "/in/2", 9002));
    EXPECT_EQ(session.client_count(), 0u);
    outbox.clear();
    for (int bad : {0, 65536, -5}) {
        in(message("/in/1/mute/get", "i", bad));
        in(message("/subscribe", "si", "/in/2/mute", bad));
    }
    in(message("/in/1/mute/get", "s", "9001"));
    pass(1);
    for (const received &r : outbox)
        ADD_FAILURE() << r.path << " to port " << r.to.port;
    EXPECT_EQ(session.client_count(), 0u);
}

TEST_F(Session, writes_of_any_numeric_type_reach_the_model) {
    in(message("/in/1/level/db", "i", -10));
    EXPECT_EQ(param_get(72), 1100);
    in(message("/in/1/level/db", "d", -20.0));
    EXPECT_EQ(param_get(72), 1000);
    in(message("/in/1/mute", "T"));
    EXPECT_EQ(param_get(70), 0);
    in(message("/in/1/level", "f", 0.8));
    EXPECT_EQ(param_get(72), 1200);
    EXPECT_TRUE(outbox.empty()); // a write is not answered
    EXPECT_TRUE(log.empty());
}

TEST_F(Session, a_bundle_carries_several_writes) {
    in(bundle({message("/in/1/level/db", "f", -10.0), message("/in/2/level/db", "f", -20.0),
               bundle({message("/scene/call", "i", 4)})}));
    EXPECT_EQ(param_get(72), 1100);
    EXPECT_EQ(param_get(130), 1000);
    EXPECT_EQ(scene_call_pending(), 4);
}

TEST_F(Session, a_subscriber_gets_changes_from_anywhere_at_most_every_20_ms) {
    in(message("/subscribe", "s", "/in/1/level/db"));
    pass(1);
    ASSERT_EQ(outbox.size(), 1u); // the current value at once
    EXPECT_FLOAT_EQ(outbox[0].number, 0.0);
    outbox.clear();

    // A mixer report (straight into the image), a touch and a remote write within 20 ms: one
    // message, with the newest value, once 20 ms have passed since the last one.
    param_image[72] = 1100;
    pass(5);
    EXPECT_TRUE(held); // the loop must come back for it by itself: nothing else may wake it
    param_set(72, 1050);
    pass(5);
    in(message("/in/1/level/db", "f", -30.0));
    pass(5);
    EXPECT_TRUE(outbox.empty());
    pass(5);
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_FLOAT_EQ(outbox[0].number, -30.0);
    EXPECT_TRUE(outbox[0].to == client);
    EXPECT_FALSE(held);
    outbox.clear();

    // Nothing changes: nothing is sent and nothing held. A change after a quiet spell goes out on
    // the next pass.
    pass(100);
    EXPECT_TRUE(outbox.empty());
    EXPECT_FALSE(held);
    param_image[72] = 1200;
    pass(1);
    ASSERT_EQ(outbox.size(), 1u);
    EXPECT_FLOAT_EQ(outbox[0].number, 0.0);
}

TEST_F(Session, a_busy_address_is_sent_once_per_interval_whatever_the_rate) {
    in(message("/subscribe", "s", "/in/1/level/db"));
    pass(1);
    outbox.clear();
    // 1000 changes in one second, one every millisecond: 50 messages at most.
    for (int k = 0; k < 1000; ++k) {
        param_image[72] = static_cast<uint16_t>(200 + k);
        pass(1);
    }
    EXPECT_LE(outbox.size(), 50u);
    EXPECT_GE(outbox.size(), 45u);
}

TEST_F(Session, a_prefix_subscribes_to_everything_below_it_and_unsubscribe_ends_it) {
    in(message("/subscribe", "s", "/in/3"));
    const size_t n = session.subscription_count(client);
    EXPECT_GT(n, 40u);
    pass(1);
    EXPECT_EQ(outbox.size(), n); // every address once, with its current value
    outbox.clear();
    in(message("/unsubscribe", "s", "/in/3/eq"));
    EXPECT_LT(session.subscription_count(client), n);
    in(message("/unsubscribe"));
    EXPECT_EQ(session.client_count(), 0u);
    param_image[64 + 58 * 2 + 8] = 900;
    pass(50);
    EXPECT_TRUE(outbox.empty());
}

TEST_F(Session, subscribers_are_kept_apart_and_bounded) {
    in(message("/subscribe", "s", "/in/1/mute"));
    in(message("/subscribe", "s", "/in/2/mute"), &other);
    pass(1);
    ASSERT_EQ(outbox.size(), 2u);
    EXPECT_TRUE(outbox[0].to == client);
    EXPECT_EQ(outbox[0].path, "/in/1/mute");
    EXPECT_TRUE(outbox[1].to == other);
    EXPECT_EQ(outbox[1].path, "/in/2/mute");
    // Twice the number of clients allowed: the table never grows past its bound.
    for (uint16_t p = 0; p < 2 * OSC_CLIENTS_MAX; ++p) {
        const osc_peer peer{0x7F000001, static_cast<uint16_t>(40000 + p)};
        in(message("/subscribe", "s", "/"), &peer);
        EXPECT_LE(session.client_count(), OSC_CLIENTS_MAX);
        EXPECT_LE(session.subscription_count(peer), OSC_SUBSCRIPTIONS_MAX);
    }
    // The page and the scene-call addresses have nothing to read: they are never sent.
    outbox.clear();
    pass(1);
    for (const received &r : outbox)
        EXPECT_NE(r.path, "/scene/call");
}

TEST_F(Session, bad_input_is_dropped_logged_once_a_second_and_changes_nothing) {
    std::mt19937 rng(19);
    std::vector<std::vector<uint8_t>> bad = {
        {},
        {'/'},
        {'/', 'i', 'n', 0},                         // no type tag string
        {'/', 'a', 0, 0, ',', 'i', 0, 0},           // an int32 promised, none there
        {'#', 'b', 'u', 'n', 'd', 'l', 'e', 0},     // a bundle without its time tag
        bundle({message("/in/1/level", "f", 0.1)}), // cut short below
        message("/in/1/level", "s", "loud"),        // wrong type
        message("/in/1/level", "b"),                // a blob
        message("/in/1/level", "f", 3.0),           // out of range
        message("/no/such/address", "f", 0.5),
        message("/lock", "i", 0),
        message("/raw/72", "i", 1), // raw writes are off
        message("/subscribe", "i", 3),
        message("/subscribe", "s", "/nowhere"),
    };
    bad[5].resize(bad[5].size() - 3);
    for (int k = 0; k < 200; ++k) {
        std::vector<uint8_t> junk(rng() % 64);
        for (uint8_t &b : junk)
            b = static_cast<uint8_t>(rng());
        if (!junk.empty() && k % 2) junk[0] = '/';
        bad.push_back(junk);
    }
    // Deeply nested bundles stop at the depth limit.
    std::vector<uint8_t> deep = message("/in/1/level", "f", 0.1);
    for (int k = 0; k < 10; ++k)
        deep = bundle({deep});
    bad.push_back(deep);

    for (const auto &d : bad)
        in(d);
    for (ParamId id = 0; id < PARAM_COUNT; ++id)
        ASSERT_EQ(param_image[id], param_default(id)) << id;
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(scene_call_pending(), 0);
    ASSERT_EQ(log.size(), 1u); // everything above arrived within one second
    EXPECT_NE(log[0].find("remote: osc: "), std::string::npos);

    tick_fake_advance(1000);
    in(message("/no/such/address"));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_NE(log[1].find("'/no/such/address'"), std::string::npos);
    EXPECT_NE(log[1].find("more dropped"), std::string::npos);

    // Still answering.
    in(message("/in/1/level/db"));
    EXPECT_FALSE(outbox.empty());
}

TEST_F(Session, raw_writes_pass_only_when_enabled) {
    osc_session raw(record, true);
    const auto d = message("/raw/300", "i", 7);
    raw.on_datagram(client, d.data(), d.size(), now);
    EXPECT_EQ(param_get(300), 7);
}

TEST(RemoteLog, one_line_a_second_and_the_count_of_the_rest) {
    remote_log_limiter l;
    uint32_t held = 99;
    EXPECT_TRUE(remote_log_admit(l, 5000, &held));
    EXPECT_EQ(held, 0u);
    EXPECT_FALSE(remote_log_admit(l, 5001, &held));
    EXPECT_FALSE(remote_log_admit(l, 5999, &held));
    EXPECT_TRUE(remote_log_admit(l, 6000, &held));
    EXPECT_EQ(held, 2u);
    // Across the wrap of the 32-bit tick.
    remote_log_limiter w;
    EXPECT_TRUE(remote_log_admit(w, 0xFFFFFF00u, &held));
    EXPECT_FALSE(remote_log_admit(w, 0x00000010u, &held));
    EXPECT_TRUE(remote_log_admit(w, 0x00000400u, &held));
}

TEST(RemoteLog, outside_text_is_quoted_and_cut) {
    EXPECT_EQ(remote_log_quote("/in/1", 5), "/in/1");
    EXPECT_EQ(remote_log_quote("a\nb\\\x01", 5), "a\\x0Ab\\x5C\\x01");
    EXPECT_EQ(remote_log_quote(std::string(100, 'x').c_str(), 100, 8), "xxxxxxxx...");
}

// The server's poll runs on every pass but must not keep the loop awake by itself: an idle
// program sleeps until its next real deadline. Only a change held back by the 20 ms pace asks for
// a pass of its own.
TEST_F(RemoteModel, the_osc_server_wakes_the_loop_only_for_a_change_held_back_by_the_pace) {
    sched_reset_all();
    std::string error;
    osc_server_options o;
    ASSERT_TRUE(osc_server_start(o, &error)) << error;
    EXPECT_EQ(sched_next_due_ms(1000), 1000u);

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(0x7F000001);
    to.sin_port = htons(static_cast<uint16_t>(osc_server_port()));
    const auto send = [&](const std::vector<uint8_t> &d) {
        ASSERT_EQ(sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to),
                  static_cast<ssize_t>(d.size()));
    };
    const auto poll_until_read = [&] {
        for (int k = 0; k < 200; ++k) { // the datagram is on loopback: a few ms at most
            sched_handler();
            char b[512];
            if (recv(fd, b, sizeof b, MSG_DONTWAIT) > 0) return true;
            usleep(1000);
        }
        return false;
    };
    send(message("/subscribe", "s", "/in/1/level/db"));
    ASSERT_TRUE(poll_until_read()); // the current value
    EXPECT_EQ(sched_next_due_ms(1000), 1000u);

    param_image[72] = 1100; // a change within the pace: held back
    tick_fake_advance(5);
    sched_handler();
    EXPECT_LE(sched_next_due_ms(1000), 20u);
    tick_fake_advance(20);
    ASSERT_TRUE(poll_until_read());
    sched_handler(); // the one-shot wake is spent
    EXPECT_EQ(sched_next_due_ms(1000), 1000u);

    close(fd);
    osc_server_stop();
    sched_reset_all();
}

} // namespace
