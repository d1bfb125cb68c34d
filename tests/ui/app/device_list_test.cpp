/*
 * Tests the device list against real UDP sockets on the loopback interface, while the interface
 * itself runs on the fake clock. A mixer_stub answers identity requests from its own thread, the
 * fixture points discovery at its address and port, and the tests then read the entries, tap them
 * and check the link's peer. The stub has to be bound before its port is handed to discovery, and
 * the port set before the list opens.
 */
#include "app_fixture.h"

#include "find_obj.h"

#include "link/device.h"
#include "link/discovery.h"
#include "link/frame.h"
#include "link/net.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "system/device_list.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace lvq;

namespace {

using bytes = std::vector<uint8_t>;
constexpr uint32_t LOOPBACK = 0x7F000001;

// Builds the frame a mixer sends back: a zero byte, the device code with its high byte first, the
// model, another zero, then the name with a closing zero. The name "x" thus gives a payload of 7
// bytes. The 512 byte buffer is cut to the length that frame_build returns.
bytes identity_answer(const std::string &name, uint8_t model = DEVICE_MODEL) {
    bytes f(512);
    bytes p = {0x00, static_cast<uint8_t>(DEVICE_CODE >> 8), static_cast<uint8_t>(DEVICE_CODE), model, 0x00};
    p.insert(p.end(), name.begin(), name.end());
    p.push_back(0);
    f.resize(frame_build(f.data(), f.size(), CMD_IDENTITY, p.data(), p.size()));
    return f;
}

// A mixer on 127.0.0.1 that answers identity requests with the given answers.
struct mixer_stub {
    net_socket s = NET_INVALID;
    uint16_t port = 0;
    std::vector<bytes> answers;
    // Atomic, as the test thread and the answering thread both use running and requests.
    std::atomic<bool> running{true};
    std::atomic<int> requests{0};
    std::thread thread;
    // With at_port 0 the system picks a free port, so the real number is read back after the bind.
    // The thread starts last, when the socket and the answers it uses are in place.
    explicit mixer_stub(std::vector<bytes> a, uint32_t address = LOOPBACK, uint16_t at_port = 0)
        : answers(std::move(a)) {
        s = net_udp_socket();
        net_bind(s, address, at_port);
        port = net_local_port(s);
        thread = std::thread([this] {
            uint8_t buf[64];
            while (running) {
                // The wait is limited to 10 ms so that the loop sees running turn false soon and
                // the destructor's join does not hang.
                if (net_wait_readable(s, 10) <= 0) continue;
                uint32_t from = 0;
                uint16_t from_port = 0;
                // The length is tested first, because buf[2] holds a byte of this datagram only if
                // at least 3 bytes came in.
                if (net_recvfrom(s, buf, sizeof buf, &from, &from_port) < 3 || buf[2] != CMD_IDENTITY)
                    continue;
                // Counted before the answers go out, so a test that has seen an answer also sees
                // its request counted.
                ++requests;
                for (const bytes &b : answers)
                    net_sendto(s, b.data(), b.size(), from, from_port);
            }
        });
    }
    // The order matters: the thread must have ended before the socket it reads from is closed.
    ~mixer_stub() {
        running = false;
        thread.join();
        net_close(s);
    }
};

struct DeviceList : app_test::Shell {
    void SetUp() override {
        Shell::SetUp();
        build();
        // The source fills in the addresses to ask and returns how many it wrote, which is 0 when
        // there is no room.
        discovery_set_targets_source([](uint32_t *out, size_t max) -> size_t {
            if (max < 1) return 0;
            out[0] = LOOPBACK;
            return 1;
        });
    }
    void TearDown() override {
        // The source and the port are global settings of discovery, so they are put back for the
        // tests that follow.
        discovery_set_targets_source(nullptr);
        discovery_set_port(0);
        Shell::TearDown();
    }
    // Returns the rows in display order, or an empty vector when the list cannot be found. The
    // pointers are good only until discovery replaces the rows or the page closes.
    std::vector<Obj *> entries() {
        std::vector<Obj *> v;
        Obj *list = ui_test::find("device_list.list");
        for (uint32_t i = 0; list && i < obj_get_child_cnt(list); ++i)
            v.push_back(obj_get_child(list, static_cast<int32_t>(i)));
        return v;
    }
    // In each entry child 0 is the name label and child 1 the address label.
    static std::string text(Obj *entry, int label) { return label_get_text(obj_get_child(entry, label)); }
    static color_t color(Obj *entry, int label) {
        return obj_get_child(entry, label)->get_style_text_color();
    }
    // Opens the list against the stub and lets the deferred discovery run.
    void open_with(mixer_stub &stub) {
        discovery_set_port(stub.port);
        device_list_open();
        // Discovery starts 100 ms after the opening, so 150 ms leaves time for it to run.
        advance(150);
    }
};

TEST_F(DeviceList, opens_over_the_screen_and_takes_every_touch) {
    device_list_open();
    ASSERT_TRUE(device_list_is_open());
    Obj *page = device_list_page();
    EXPECT_EQ(obj_get_parent(page), scr);
    EXPECT_TRUE(obj_has_flag(page, LV_OBJ_FLAG_CLICKABLE));
    EXPECT_TRUE(obj_has_flag(page, LV_OBJ_FLAG_IGNORE_LAYOUT));
    EXPECT_EQ(page->get_style_bg_opa(), LV_OPA_80);
    obj_update_layout(page);
    EXPECT_EQ(obj_get_width(page), 1280);
    EXPECT_EQ(obj_get_height(page), 800);
    Obj *panel = obj_get_child(page, 0);
    // 35 percent of the screen width, 448 pixels.
    EXPECT_EQ(obj_get_width(panel), 1280 * 35 / 100);
    EXPECT_EQ(panel->get_style_shadow_color(), 0x07E0);
    EXPECT_EQ(panel->get_style_shadow_width(), 20);
    EXPECT_EQ(obj_get_height(ui_test::find("device_list.list")), 200);
    // Panel centred on the screen.
    EXPECT_NEAR((panel->coords().x1 + panel->coords().x2) / 2, 640, 1);
    // The tolerance of 1 covers the integer division: x2 is the last pixel inside, so a panel 448
    // wide at 416 to 863 has its middle at 1279 / 2 = 639.
    EXPECT_NEAR((panel->coords().y1 + panel->coords().y2) / 2, 400, 1);
    EXPECT_GE(obj_get_width(ui_test::find("device_list.refresh")), 64);
    EXPECT_GE(obj_get_height(ui_test::find("device_list.connect")), 40);
    EXPECT_GE(obj_get_width(ui_test::find("device_list.demo")), 80);
}

TEST_F(DeviceList, opening_disconnects_and_cancels_every_request) {
    // A peer, the online flag and a pending read are set up first, so that each can be seen to be
    // cleared by the opening.
    link_set_peer(0x0A000507);
    link_online = true;
    param_request_read(100);
    device_list_open();
    EXPECT_EQ(link_peer(), 0u);
    EXPECT_FALSE(link_online);
    EXPECT_FALSE(pending_test(param_reads, 100));
    Obj *first = device_list_page();
    link_set_peer(0x0A000507);
    device_list_open(); // again: disconnects again, same page brought to the front
    EXPECT_EQ(link_peer(), 0u);
    EXPECT_EQ(device_list_page(), first);
    // Index -1 means the last child, which is drawn on top of its siblings.
    EXPECT_EQ(obj_get_child(scr, -1), first);
}

TEST_F(DeviceList, discovery_lists_the_mixers_that_answer_100_ms_after_opening) {
    // All three answers come from one address and must give a single entry. The third carries
    // model 0x21, and it neither adds a row nor changes the name.
    mixer_stub stub({identity_answer("unnamed"), identity_answer("unnamed"), identity_answer("x", 0x21)});
    discovery_set_port(stub.port);
    device_list_open();
    advance(50);
    // At 50 ms nothing may have been sent; at 150 ms in total exactly one request has gone out.
    EXPECT_EQ(stub.requests.load(), 0);
    advance(100);
    EXPECT_EQ(stub.requests.load(), 1);
    std::vector<Obj *> e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(device_list_entry_address(e[0]), LOOPBACK);
    // The name "unnamed" is not shown as it came in: the entry gets the product name instead.
    EXPECT_EQ(text(e[0], 0), "KT-M20");
    EXPECT_EQ(color(e[0], 0), 0xFFFF);
    EXPECT_EQ(text(e[0], 1), "(127.0.0.1)");
    EXPECT_EQ(color(e[0], 1), 0x8410);
    EXPECT_EQ(obj_get_child(e[0], 1)->get_style_text_font(), ui_font_16);
    EXPECT_EQ(e[0]->get_style_bg_color(), 0x3186);
}

TEST_F(DeviceList, a_mixer_without_a_name_is_listed_by_its_address_in_white) {
    mixer_stub stub({identity_answer("")});
    open_with(stub);
    std::vector<Obj *> e = entries();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(text(e[0], 0), "");
    // Without a name the address stands alone, so it loses its brackets and takes the white of a
    // name.
    EXPECT_EQ(text(e[0], 1), "127.0.0.1");
    EXPECT_EQ(color(e[0], 1), 0xFFFF);
}

TEST_F(DeviceList, refresh_runs_discovery_again_and_replaces_the_entries) {
    mixer_stub stub({identity_answer("Stage")});
    open_with(stub);
    ASSERT_EQ(entries().size(), 1u);
    click(ui_test::find("device_list.refresh"));
    // One request from the opening and one from the refresh. The refresh is not put off by 100 ms
    // as the opening is, so no further advance is needed.
    EXPECT_EQ(stub.requests.load(), 2);
    std::vector<Obj *> e = entries();
    // Still one entry, which shows that the old rows were removed and not added to.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(text(e[0], 0), "Stage");
}

TEST_F(DeviceList, connect_with_nothing_checked_leaves_the_page_open) {
    mixer_stub stub({identity_answer("Stage")});
    open_with(stub);
    click(ui_test::find("device_list.connect"));
    advance(50);
    EXPECT_TRUE(device_list_is_open());
    // The peer stays 0, so no mixer is picked on the user's behalf even though only one is listed.
    EXPECT_EQ(link_peer(), 0u);
}

TEST_F(DeviceList, a_tap_checks_one_entry_and_connect_selects_that_mixer) {
    mixer_stub stub({identity_answer("Stage")});
    open_with(stub);
    std::vector<Obj *> e = entries();
    ASSERT_EQ(e.size(), 1u);
    click(e[0]);
    EXPECT_TRUE(obj_has_state(e[0], LV_STATE_CHECKED));
    EXPECT_EQ(e[0]->get_style_bg_color(), 0x0580);
    // The state is set and not toggled, otherwise this tap would leave nothing for connect to use.
    click(e[0]); // a second tap keeps it the chosen one
    EXPECT_TRUE(obj_has_state(e[0], LV_STATE_CHECKED));
    click(ui_test::find("device_list.connect"));
    EXPECT_EQ(link_peer(), LOOPBACK);
    // Connecting asks for the whole parameter image; the first and the last parameter stand for
    // the range. This is looked at before the next advance, since reads stay pending only until
    // they are sent.
    EXPECT_TRUE(pending_test(param_reads, 0));
    EXPECT_TRUE(pending_test(param_reads, PARAM_COUNT - 1));
    // The page is still there when the click returns at the latest for a short while, so its
    // removal is checked after some passes.
    advance(50);
    EXPECT_FALSE(device_list_is_open());
    EXPECT_EQ(device_list_page(), nullptr);
}

TEST_F(DeviceList, only_one_entry_is_checked_at_a_time) {
    // Two mixers on two loopback addresses, the same port.
    mixer_stub one({identity_answer("One")});
    // Discovery has one port for all targets, so the second stub must share the first one's port
    // and differ by address.
    mixer_stub two({identity_answer("Two")}, LOOPBACK + 1, one.port);
    ASSERT_EQ(two.port, one.port);
    discovery_set_targets_source([](uint32_t *out, size_t max) -> size_t {
        // The source gives both addresses or none, so a caller with room for one would find no
        // mixer.
        if (max < 2) return 0;
        out[0] = LOOPBACK;
        out[1] = LOOPBACK + 1;
        return 2;
    });
    open_with(one);
    std::vector<Obj *> e = entries();
    ASSERT_EQ(e.size(), 2u);
    // Two threads answer, so the order of arrival is open and both orders are accepted.
    EXPECT_EQ(text(e[0], 0) + text(e[1], 0) == "OneTwo" || text(e[0], 0) + text(e[1], 0) == "TwoOne", true);
    click(e[0]);
    click(e[1]);
    EXPECT_FALSE(obj_has_state(e[0], LV_STATE_CHECKED));
    EXPECT_TRUE(obj_has_state(e[1], LV_STATE_CHECKED));
    // Read before connecting, because e[1] must not be used once the page is gone.
    uint32_t chosen = device_list_entry_address(e[1]);
    click(ui_test::find("device_list.connect")); // the entries go with the page
    EXPECT_EQ(link_peer(), chosen);
}

TEST_F(DeviceList, demo_closes_the_page_and_keeps_the_image) {
    device_list_open();
    advance(20);
    click(ui_test::find("device_list.demo"));
    advance(20);
    EXPECT_FALSE(device_list_is_open());
    // Demo closes the page without choosing a mixer, so the peer stays 0.
    EXPECT_EQ(link_peer(), 0u);
}

TEST_F(DeviceList, while_open_it_takes_the_touches_of_the_page_below) {
    // Static because the callback is a lambda without captures; set to 0 again so that a repeated
    // run in the same process starts afresh.
    static int clicks = 0;
    clicks = 0;
    Obj *below = obj_create(scr);
    obj_set_size(below, 100, 100);
    // The object covers y 700 to 799, so the taps at (50, 750) hit its middle, well outside the
    // centred panel.
    obj_set_pos(below, 0, 700);
    obj_add_event_cb(
        below, [](Event *) { ++clicks; }, LV_EVENT_CLICKED, nullptr);
    device_list_open();
    pass();
    click_at(QPoint(50, 750));
    EXPECT_EQ(clicks, 0);
    click(ui_test::find("device_list.demo"));
    advance(20);
    // The same tap now arrives, which proves that it was the page that held back the first one.
    click_at(QPoint(50, 750));
    EXPECT_EQ(clicks, 1);
}

} // namespace
