// OSC control of the interface built in this process, against the real simulator over loopback:
// an OSC client on its own UDP socket talks to the interface's OSC server, and both the simulator
// and the screen are checked. The interface runs on the fake clock (5 ms per pass).
#include "connected_fixture.h"

#include "link/frame.h"
#include "model/commands.h"
#include "model/param.h"
#include "model/strip.h"
#include "pages/layer_page.h"
#include "remote/osc_codec.h"
#include "remote/osc_server.h"
#include "system/page_manager.h"
#include "values/value_type.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/lvq/widgets/label.h"

#include <lo/lo.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <random>
#include <string>
#include <vector>

using namespace lvq;

namespace {

// A remote OSC client: its own loopback UDP socket, messages built by liblo.
class osc_client {
public:
    explicit osc_client(int server_port) {
        fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        server_.sin_family = AF_INET;
        server_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server_.sin_port = htons(static_cast<uint16_t>(server_port));
    }
    ~osc_client() { close(fd_); }

    void send_bytes(const std::vector<uint8_t> &d) {
        sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<const sockaddr *>(&server_), sizeof server_);
    }
    // types: 'i' int, 'f' float, 's' string; nothing for a read.
    void send(const char *path, const char *types = "", ...) {
        lo_message m = lo_message_new();
        va_list ap;
        va_start(ap, types);
        for (const char *t = types; *t; ++t) {
            if (*t == 'i') lo_message_add_int32(m, va_arg(ap, int));
            if (*t == 'f') lo_message_add_float(m, static_cast<float>(va_arg(ap, double)));
            if (*t == 's') lo_message_add_string(m, va_arg(ap, const char *));
        }
        va_end(ap);
        size_t n = lo_message_length(m, path);
        std::vector<uint8_t> d(n);
        lo_message_serialise(m, path, d.data(), &n);
        lo_message_free(m);
        send_bytes(d);
    }
    struct message {
        std::string path;
        double number;
        std::string text;
    };
    // Everything that arrived so far.
    std::vector<message> &receive() {
        uint8_t buf[2048];
        for (;;) {
            const ssize_t n = recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) break;
            osc_decode(
                buf, static_cast<size_t>(n),
                [&](const osc_message_in &m) {
                    message r{m.path, 0, ""};
                    if (m.argc > 0) {
                        r.number = m.args[0].number;
                        if (m.args[0].is_text) r.text = m.args[0].text;
                    }
                    inbox_.push_back(r);
                },
                nullptr);
        }
        return inbox_;
    }
    bool has(const std::string &path, double value) {
        for (const message &m : receive())
            if (m.path == path && m.number == value) return true;
        return false;
    }

private:
    int fd_ = -1;
    sockaddr_in server_{};
    std::vector<message> inbox_;
};

struct OscE2e : e2e::ConnectedInterfaceTest {
    int port = 0;
    void start_all() {
        ASSERT_NO_FATAL_FAILURE(start_connected());
        osc_server_options o;
        o.port = 0;
        std::string error;
        ASSERT_TRUE(osc_server_start(o, &error)) << error;
        port = osc_server_port();
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        osc_server_stop();
        e2e::ConnectedInterfaceTest::TearDown();
    }
};

TEST_F(OscE2e, an_osc_message_moves_a_strip_level_on_the_mixer_and_on_the_layer_page) {
    ASSERT_NO_FATAL_FAILURE(start_all());
    ui_switch_page(PAGE_HOME_LAYER, 0);
    loop_for(50);
    const ParamId id = param_strip_word(STRIP_GROUP_INPUT, 2, IN_LEVEL); // input 3
    const uint16_t expected = static_cast<uint16_t>((param_image[id] & LEVEL_FLAG_MASK) | (1200 - 100));
    osc_client client(port);
    sent.clear();
    client.send("/in/3/level/db", "f", -10.0);
    Obj *strip = layer_page_strip(0, 2);
    ASSERT_TRUE(loop_until([&] { return fader_get_value(channel_strip_get_fader(strip)) == -100; }, 1000));
    EXPECT_STREQ(label_get_text(channel_strip_get_level_text(strip)), "-10.0dB");
    ASSERT_TRUE(loop_until([&] { return wrote(id); }, 200));
    ASSERT_TRUE(loop_until([&] { return !pending_test(param_writes, id); }, 2000)); // acknowledged
    EXPECT_EQ(param_image[id], expected);
    EXPECT_EQ(mixer_word(id), expected);

    // The linear form follows the fader's travel: 0.8 is 0 dB.
    client.send("/in/3/level", "f", 0.8);
    ASSERT_TRUE(loop_until([&] { return fader_get_value(channel_strip_get_fader(strip)) == 0; }, 1000));
    ASSERT_TRUE(loop_until([&] { return !pending_test(param_writes, id); }, 2000));
    EXPECT_EQ(mixer_word(id), (expected & LEVEL_FLAG_MASK) | 1200);
}

TEST_F(OscE2e, a_change_made_on_the_mixer_reaches_a_subscribed_client) {
    ASSERT_NO_FATAL_FAILURE(start_all());
    osc_client client(port);
    client.send("/subscribe", "s", "/in/5/level/db");
    // Answers wait for the OSC server's own thread, which the fake clock does not pace: with the meter
    // replies ending each pass early, 500 fake ms can be far less real time on a busy machine.
    ASSERT_TRUE(loop_until([&] { return !client.receive().empty(); }, 2000)); // the value now
    const ParamId id = param_strip_word(STRIP_GROUP_INPUT, 4, IN_LEVEL);
    const uint16_t value = static_cast<uint16_t>((param_image[id] & LEVEL_FLAG_MASK) | (1200 - 235));
    ASSERT_EQ(mixer.control("set " + std::to_string(id) + " " + std::to_string(value)).rfind("OK", 0), 0u);
    ASSERT_TRUE(loop_until([&] { return client.has("/in/5/level/db", static_cast<double>(-23.5f)); }, 2000));
    // And a read answers with the same value.
    client.receive().clear();
    client.send("/in/5/level/db/get");
    ASSERT_TRUE(loop_until([&] { return client.has("/in/5/level/db", static_cast<double>(-23.5f)); }, 2000));
}

TEST_F(OscE2e, a_scene_call_over_osc_calls_the_scene) {
    ASSERT_NO_FATAL_FAILURE(start_all());
    osc_client client(port);
    const int scene = param_image[PARAM_SCENE_CURRENT] == 3 ? 4 : 3;
    client.send("/scene/call", "i", scene);
    ASSERT_TRUE(loop_until(
        [&] { return scene_call_pending() == scene || param_image[PARAM_SCENE_CURRENT] == scene; }, 2000));
    ASSERT_TRUE(loop_until([&] { return param_image[PARAM_SCENE_CURRENT] == scene; }, 5000));
    EXPECT_EQ(mixer_word(PARAM_SCENE_CURRENT), scene);
    client.send("/scene");
    ASSERT_TRUE(loop_until([&] { return client.has("/scene", scene); }, 2000)); // the server's thread
}

TEST_F(OscE2e, a_flood_of_bad_packets_changes_no_word_and_the_interface_keeps_answering) {
    ASSERT_NO_FATAL_FAILURE(start_all());
    ASSERT_EQ(mixer.control("meters fixed 0").rfind("OK", 0), 0u);
    loop_for(200);
    // Words from the strips on (below them are the meters, which the mixer keeps sending).
    constexpr ParamId FIRST = INPUT_BASE;
    const std::vector<uint16_t> before(param_image + FIRST, param_image + PARAM_COUNT);
    osc_client client(port);
    std::mt19937 rng(1919);
    sent.clear();
    // 3000 datagrams, bounded: junk, broken messages, unknown addresses, bad values, raw writes.
    for (int k = 0; k < 3000; ++k) {
        switch (k % 6) {
        case 0: {
            std::vector<uint8_t> junk(1 + rng() % 200);
            for (uint8_t &b : junk)
                b = static_cast<uint8_t>(rng());
            client.send_bytes(junk);
            break;
        }
        case 1:
            client.send_bytes({'/', 'i', 'n', '/', '1', 0, 0, 0, ',', 'f', 0, 0, 1});
            break;
        case 2:
            client.send("/in/1/level", "f", 5.0);
            break;
        case 3:
            client.send("/in/1/level", "s", "max");
            break;
        case 4:
            client.send("/raw/56", "i", 1); // the factory-reset word
            break;
        default:
            client.send(("/nowhere/" + std::to_string(k)).c_str(), "i", k);
            break;
        }
        if (k % 100 == 99) pass(); // the loop keeps turning while the flood arrives
    }
    loop_for(500);
    const std::vector<uint16_t> after(param_image + FIRST, param_image + PARAM_COUNT);
    EXPECT_EQ(before, after);
    for (const auto &f : sent)
        EXPECT_NE(f.bytes.size() > 2 ? f.bytes[2] : 0, static_cast<uint8_t>(CMD_PARAM_WRITE))
            << "a write went out";
    for (ParamId id : {ParamId(72), ParamId(56), ParamId(PARAM_PANEL_LOCK)})
        EXPECT_EQ(mixer_word(id), param_image[id]) << id;

    // Still answering, and still obeying.
    client.receive().clear();
    client.send("/in/1/mute/get");
    // The server's thread may still be draining the flood: bounded, but not by the fake clock.
    ASSERT_TRUE(loop_until([&] { return !client.receive().empty(); }, 2000));
    client.send("/in/1/level/db", "f", -6.0);
    const ParamId id = param_strip_word(STRIP_GROUP_INPUT, 0, IN_LEVEL);
    ASSERT_TRUE(loop_until([&] { return (param_image[id] & LEVEL_CODE_MASK) == 1140; }, 2000));
    ASSERT_TRUE(loop_until([&] { return !pending_test(param_writes, id); }, 2000));
    EXPECT_EQ(mixer_word(id) & LEVEL_CODE_MASK, 1140);
}

} // namespace
