/*
 * Tests the search for mixers in three layers. Made-up datagrams go straight to discovery_accept,
 * which decides what enters the table; then come the broadcast addresses and the choice of
 * adapters; last, the probe and the full run talk over real UDP sockets to a responder thread on
 * the loopback address. The ports and the list of targets are overrides shared by the whole
 * module, so a loopback test first creates its responder, then points discovery at the port it
 * got, and TearDown resets the overrides.
 */
#include "link/discovery.h"

#include "link/device.h"
#include "link/frame.h"
#include "link/net.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;
// Addresses are plain integers with the first part in the highest byte, so this is 127.0.0.1.
constexpr uint32_t LOOPBACK = 0x7F000001;

// Framing adds three bytes before the payload and two after it. Tests below rely on this when they
// cut a frame open or recognise one by its length.
bytes make_frame(uint8_t cmd, const bytes &payload) {
    bytes f(payload.size() + 5);
    std::copy(payload.begin(), payload.end(), f.begin() + 3);
    f.resize(frame_build(f.data(), f.size(), cmd, f.data() + 3, payload.size()));
    return f;
}

// An identity answer as a mixer sends it: 0, code, model, 0, the name and a NUL.
bytes identity_answer(const std::string &name, uint16_t code = DEVICE_CODE, uint8_t model = DEVICE_MODEL) {
    // The code goes high byte first: 0xE002 becomes E0 02.
    bytes p = {0x00, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code), model, 0x00};
    p.insert(p.end(), name.begin(), name.end());
    p.push_back(0);
    return make_frame(CMD_IDENTITY, p);
}

struct DiscoveryAccept : ::testing::Test {
    std::unique_ptr<discovery_table> table = std::make_unique<discovery_table>();
    // discovery_accept appends to what the table already holds, so the count must start at zero.
    void SetUp() override { table->count = 0; }
    // True means that an entry was added; a repeated, foreign or damaged answer gives false.
    bool accept(const bytes &d, uint32_t from) {
        return discovery_accept(table.get(), d.data(), d.size(), from);
    }
};

TEST_F(DiscoveryAccept, lists_a_mixer_of_our_kind_with_its_name) {
    EXPECT_TRUE(accept(identity_answer("Stage left"), 0xC0A80117));
    ASSERT_EQ(table->count, 1u);
    EXPECT_EQ(table->entries[0].address, 0xC0A80117u);
    EXPECT_STREQ(table->entries[0].name, "Stage left");
}

TEST_F(DiscoveryAccept, two_answers_from_one_address_give_one_entry) {
    EXPECT_TRUE(accept(identity_answer("A"), 0x0A000507));
    // The address decides what is a repeat, not the name, and the first name stays: "B" is
    // dropped.
    EXPECT_FALSE(accept(identity_answer("B"), 0x0A000507));
    EXPECT_TRUE(accept(identity_answer("C"), 0x0A000508));
    ASSERT_EQ(table->count, 2u);
    EXPECT_STREQ(table->entries[0].name, "A");
    EXPECT_STREQ(table->entries[1].name, "C");
}

TEST_F(DiscoveryAccept, another_model_or_code_or_command_is_ignored) {
    EXPECT_FALSE(accept(identity_answer("x", DEVICE_CODE, 0x21), 1));
    EXPECT_FALSE(accept(identity_answer("x", 0xE003, DEVICE_MODEL), 2));
    bytes p = identity_answer("x");
    // Peels the framing off and wraps the same payload in another command. The frame is intact, so
    // the command alone is the reason to ignore it.
    bytes other = make_frame(CMD_PARAM_READ, bytes(p.begin() + 3, p.end() - 2));
    EXPECT_FALSE(accept(other, 3));
    EXPECT_EQ(table->count, 0u);
}

TEST_F(DiscoveryAccept, damaged_or_short_datagrams_are_ignored) {
    bytes d = identity_answer("x");
    // One flipped bit in the last byte is enough to make the frame invalid.
    d[d.size() - 1] ^= 1;
    EXPECT_FALSE(accept(d, 1));
    // This payload stops before the model byte. The shortest one accepted further down has four
    // bytes, ending with the model.
    bytes shortest = make_frame(CMD_IDENTITY, {0x00, 0xE0, 0x02});
    EXPECT_FALSE(accept(shortest, 2));
    EXPECT_FALSE(discovery_accept(table.get(), nullptr, 0, 3));
    EXPECT_FALSE(discovery_accept(nullptr, d.data(), d.size(), 4));
    EXPECT_EQ(table->count, 0u);
}

TEST_F(DiscoveryAccept, unnamed_is_listed_as_kt_m20_and_an_empty_name_stays_empty) {
    EXPECT_TRUE(accept(identity_answer("unnamed"), 1));
    EXPECT_STREQ(table->entries[0].name, "KT-M20");
    EXPECT_TRUE(accept(identity_answer(""), 2));
    EXPECT_STREQ(table->entries[1].name, "");
    // Only the whole word counts.
    EXPECT_TRUE(accept(identity_answer("unnamed2"), 3));
    EXPECT_STREQ(table->entries[2].name, "unnamed2");
}

TEST_F(DiscoveryAccept, a_name_without_terminator_ends_before_the_checksum) {
    // With no NUL in the payload the framing bytes follow directly after 'c', so the end of the
    // name must come from the frame length.
    bytes p = {0x00, 0xE0, 0x02, 0x22, 0x00, 'a', 'b', 'c'};
    EXPECT_TRUE(accept(make_frame(CMD_IDENTITY, p), 1));
    EXPECT_STREQ(table->entries[0].name, "abc");
    // Code and model only, no name bytes at all.
    EXPECT_TRUE(accept(make_frame(CMD_IDENTITY, {0x00, 0xE0, 0x02, 0x22}), 2));
    EXPECT_STREQ(table->entries[1].name, "");
}

// The longer test name is joined from separate literals because a hex escape takes in every hex
// digit that follows, and "b" is one.
TEST_F(DiscoveryAccept, a_long_name_keeps_31_bytes_and_never_half_a_character) {
    EXPECT_TRUE(accept(identity_answer(std::string(40, 'n')), 1));
    EXPECT_EQ(std::string(table->entries[0].name), std::string(31, 'n'));
    // 30 ASCII bytes and then a three-byte character: the character does not fit.
    EXPECT_TRUE(accept(identity_answer(std::string(30, 'a') + "\xE4\xBD\xA0" + "b"), 2));
    // A plain cut at 31 bytes would have kept a lone 0xE4; the name is shortened to the last whole
    // character instead.
    EXPECT_EQ(std::string(table->entries[1].name), std::string(30, 'a'));
}

TEST_F(DiscoveryAccept, the_table_holds_256_and_ignores_further_answers) {
    bytes d = identity_answer("m");
    for (uint32_t a = 1; a <= DISCOVERY_TABLE_MAX; ++a)
        ASSERT_TRUE(accept(d, a));
    // Address 1000 has not been seen before, so the refusal comes from the full table and not from
    // the check for repeats.
    EXPECT_FALSE(accept(d, 1000));
    EXPECT_EQ(table->count, DISCOVERY_TABLE_MAX);
}

TEST(DiscoveryTargets, the_last_byte_becomes_255) {
    EXPECT_EQ(discovery_broadcast_of(0x0A000507), 0x0A0005FFu); // 10.0.5.7 -> 10.0.5.255
    EXPECT_EQ(discovery_broadcast_of(0xC0A80117), 0xC0A801FFu);
    char text[16];
    ipv4_format(0x0A0005FF, text, sizeof text);
    EXPECT_STREQ(text, "10.0.5.255");
}

TEST(DiscoveryTargets, vmware_adapters_and_unset_addresses_are_skipped) {
    struct adapter_case {
        const char *name;
        uint32_t address;
        bool skipped;
    };
    // Upper and lower case matter: the fifth row differs from the word in the third by its small
    // letters and is kept. The third row also shows that the word need not stand first. The last
    // row has a harmless name and is skipped for its zero address.
    for (adapter_case c :
         {adapter_case{"eth0", 0x0A000507, false}, adapter_case{"VMware Network Adapter VMnet8", 1, true},
          adapter_case{"My VMware", 1, true}, adapter_case{"vmnet1", 1, true},
          adapter_case{"vmware0", 1, false}, adapter_case{"wlan0", 0, true}}) {
        host_adapter a{};
        std::snprintf(a.name, sizeof a.name, "%s", c.name);
        a.address = c.address;
        EXPECT_EQ(discovery_adapter_skipped(a), c.skipped) << c.name;
    }
}

TEST(DiscoveryTargets, the_host_lists_its_loopback_adapter) {
    host_adapter adapters[64];
    size_t n = host_ipv4_adapters(adapters, 64);
    bool loopback = false;
    for (size_t i = 0; i < n; ++i)
        loopback = loopback || adapters[i].address == LOOPBACK;
    EXPECT_TRUE(loopback);
}

// A stand-in for a mixer on 127.0.0.1: answers the probe and the identity request.
struct responder {
    net_socket s = NET_INVALID;
    uint16_t port = 0;
    // Atomic because the test thread clears it while the responder thread reads it; the counters
    // below cross threads in the other direction.
    std::atomic<bool> running{true};
    std::atomic<int> probes{0}, identities{0};
    // Neither this flag nor extra_answers is atomic, so set them before start(): creating the
    // thread makes earlier writes visible to it.
    bool answer_probe = true;
    std::vector<bytes> extra_answers; // sent after the identity answer
    std::thread thread;

    responder() {
        s = net_udp_socket();
        // Port 0 lets the system pick a free port, which is then read back for the tests to aim
        // at.
        net_bind(s, LOOPBACK, 0);
        port = net_local_port(s);
    }
    void start() {
        thread = std::thread([this] {
            uint8_t buf[512];
            while (running) {
                // Waits at most 10 ms, so the loop gets back to the running flag. A blocking
                // receive would leave the destructor stuck in join.
                if (net_wait_readable(s, 10) <= 0) continue;
                uint32_t from = 0;
                uint16_t from_port = 0;
                long n = net_recvfrom(s, buf, sizeof buf, &from, &from_port);
                if (n <= 0) continue;
                // Seven bytes are a request with two payload bytes, which is one word number.
                if (n == 7 && buf[2] == CMD_PARAM_READ) {
                    // Counted before the decision to answer, so a silent responder still shows how
                    // often it was asked.
                    ++probes;
                    if (!answer_probe) continue;
                    bytes a = make_frame(CMD_PARAM_READ, {0x00, 0x00, 0x00, 0x00});
                    net_sendto(s, a.data(), a.size(), from, from_port);
                } else if (buf[2] == CMD_IDENTITY) {
                    ++identities;
                    bytes a = identity_answer("unnamed");
                    net_sendto(s, a.data(), a.size(), from, from_port);
                    for (const bytes &e : extra_answers)
                        net_sendto(s, e.data(), e.size(), from, from_port);
                }
            }
        });
    }
    // The order matters: stop the loop, wait for the thread, then close the socket it was using. A
    // responder that was not started has nothing to join.
    ~responder() {
        running = false;
        if (thread.joinable()) thread.join();
        net_close(s);
    }
};

// Binds to port 0 to learn a free number and closes the socket again, because discovery has to
// bind that port itself.
uint16_t free_udp_port() {
    net_socket s = net_udp_socket();
    net_bind(s, LOOPBACK, 0);
    uint16_t p = net_local_port(s);
    net_close(s);
    return p;
}

struct DiscoveryLoopback : ::testing::Test {
    // Gives each test its own source port, so a test does not depend on a fixed number being free
    // on the host.
    void SetUp() override { discovery_set_probe_src_port(free_udp_port()); }
    void TearDown() override {
        discovery_set_port(0);
        discovery_set_probe_src_port(0);
        discovery_set_targets_source(nullptr);
    }
};

TEST_F(DiscoveryLoopback, the_probe_finds_a_local_service) {
    responder r;
    r.start();
    discovery_set_port(r.port);
    EXPECT_TRUE(local_service_probe());
    // One request shows that the probe stops at the first answer.
    EXPECT_EQ(r.probes.load(), 1);
}

TEST_F(DiscoveryLoopback, the_probe_tries_three_times_and_then_gives_up) {
    responder r;
    r.answer_probe = false;
    r.start();
    discovery_set_port(r.port);
    EXPECT_FALSE(local_service_probe());
    EXPECT_EQ(r.probes.load(), 3);
}

TEST_F(DiscoveryLoopback, the_probe_fails_when_its_port_is_taken) {
    // Stays open over both calls below, so that discovery cannot bind the same source port.
    net_socket holder = net_udp_socket();
    ASSERT_EQ(net_bind(holder, LOOPBACK, 0), 0);
    discovery_set_probe_src_port(net_local_port(holder));
    responder r;
    r.start();
    discovery_set_port(r.port);
    EXPECT_FALSE(local_service_probe());
    EXPECT_FALSE(local_service_wait());
    // Both calls failed before sending: the responder was running and would have counted a
    // request.
    EXPECT_EQ(r.probes.load(), 0);
    net_close(holder);
}

TEST_F(DiscoveryLoopback, waiting_for_the_service_counts_three_answers) {
    responder r;
    r.start();
    discovery_set_port(r.port);
    EXPECT_TRUE(local_service_wait());
    // Waiting needs three answers, where the probe above was content with one.
    EXPECT_EQ(r.probes.load(), 3);
}

TEST_F(DiscoveryLoopback, discovery_lists_each_answering_mixer_once) {
    responder r;
    // The first extra answer is valid but repeats the address; the second has a foreign model.
    // Neither may add an entry.
    r.extra_answers = {identity_answer("again"), identity_answer("other", DEVICE_CODE, 0x21)};
    r.start();
    discovery_set_port(r.port);
    // Lists the same target twice, so two requests bring six answers from one address, and still a
    // single entry is expected.
    discovery_set_targets_source([](uint32_t *out, size_t max) -> size_t {
        if (max < 2) return 0;
        out[0] = LOOPBACK;
        out[1] = LOOPBACK;
        return 2;
    });
    auto table = std::make_unique<discovery_table>();
    // A stale count shows that the run empties the table itself before it fills it.
    table->count = 99;
    // The run prints a line for each target, which is captured here and compared below.
    testing::internal::CaptureStdout();
    discovery_run(table.get());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "discover 127.0.0.1\ndiscover 127.0.0.1\n");
    EXPECT_EQ(r.identities.load(), 2);
    ASSERT_EQ(table->count, 1u);
    EXPECT_EQ(table->entries[0].address, LOOPBACK);
    // The first answer carried "unnamed", so the name also shows that the later "again" did not
    // replace the entry.
    EXPECT_STREQ(table->entries[0].name, "KT-M20");
}

TEST_F(DiscoveryLoopback, no_targets_and_no_answers_give_an_empty_table) {
    discovery_set_targets_source([](uint32_t *, size_t) -> size_t { return 0; });
    auto table = std::make_unique<discovery_table>();
    table->count = 5;
    discovery_run(table.get());
    EXPECT_EQ(table->count, 0u);
}

} // namespace
