// The interface shell built in this process, with the real UDP transport, dispatcher and
// supervision, against the real simulator on 127.0.0.1:8086, on the real clock.
#include "interface_fixture.h"

#include "find_obj.h"

#include "app/app_main.h"
#include "app/core/supervision.h"
#include "app/loading_overlay.h"
#include "base/lang.h"
#include "link/discovery.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/engine_slots.h"
#include "model/panel.h"
#include "model/scene_store.h"
#include "model/ui_hooks.h"
#include "platform/sched.h"
#include "platform/tick.h"
#include "system/device_list.h"
#include "system/nav_bar.h"
#include "system/page_manager.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/native_edit.h"
#include "widgets/ui_toolkit.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>

using namespace lvq;

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001;

struct ShellE2e : e2e::InterfaceTest {
    void SetUp() override {
        tick_fake_disable();
        InterfaceTest::SetUp();
    }
    // Start-up as the program does it after its options: the interface, then the supervision.
    void build(bool connect) {
        local_datacenter = local_service_probe();
        app_build_ui();
        app_wheel_install();
        if (connect) {
            link_set_peer(LOOPBACK);
            sync_request_all();
        } else {
            device_list_open();
        }
        supervision_start();
    }
    // Runs the main loop until cond holds or ms pass; true when it held.
    bool loop_until(const std::function<bool()> &cond, uint32_t ms) {
        uint32_t start = tick_get();
        while (!cond()) {
            if (tick_get() - start >= ms) return false;
            app_poll();
        }
        return true;
    }
    void loop_for(uint32_t ms) {
        loop_until([] { return false; }, ms);
    }
};

TEST_F(ShellE2e, online_shows_the_overlay_until_the_full_read_has_finished) {
    ASSERT_TRUE(mixer.start());
    build(true);
    EXPECT_TRUE(local_datacenter);
    uint32_t t0 = tick_get();
    ASSERT_TRUE(loop_until([] { return read_finished_reported; }, 10000));
    uint32_t first_read = tick_get() - t0;
    // The next supervision pass sees the link come up: overlay, indicator, identity, full read.
    ASSERT_TRUE(loop_until([] { return ui_test::find_opt("loading_overlay") != nullptr; }, 3000));
    EXPECT_TRUE(link_online);
    EXPECT_TRUE(nav_bar_is_online());
    EXPECT_TRUE(resync_scheduled());
    uint32_t shown = tick_get();
    ASSERT_TRUE(loop_until([] { return !resync_scheduled(); }, 3000));
    uint32_t resync_start = tick_get();
    EXPECT_FALSE(read_finished_reported);
    ASSERT_TRUE(loop_until([] { return ui_test::find_opt("loading_overlay") == nullptr; }, 10000));
    uint32_t full_read = tick_get() - resync_start;
    EXPECT_TRUE(read_finished_reported);
    EXPECT_TRUE(resync_done);
    EXPECT_FALSE(device_rejected);
    EXPECT_LT(tick_get() - shown, LOADING_LIMIT_MS);
    EXPECT_TRUE(ui_test::find_opt("toast") == nullptr ||
                obj_has_flag(ui_test::find_opt("toast"), LV_OBJ_FLAG_HIDDEN));
    std::printf("[ figure ] full read as the interface sees it: %u ms after connect, %u ms for the re-read "
                "after the rising edge\n",
                first_read, full_read);
    // A full read on a settled link, timed as the interface sees it; the image then holds the
    // mixer's words.
    sync_request_all();
    uint32_t t1 = tick_get();
    ASSERT_TRUE(loop_until([] { return read_finished_reported; }, 10000));
    std::printf("[ figure ] full read of %zu words on a settled link: %u ms\n",
                static_cast<size_t>(PARAM_COUNT), tick_get() - t1);
    std::string got = mixer.control("get 60 500 1000 1500 2000 2606");
    for (int id : {60, 500, 1000, 1500, 2000, 2606}) {
        std::string pair = std::to_string(id) + "=" + std::to_string(param_image[id]);
        EXPECT_NE(got.find(pair), std::string::npos) << got << " / " << pair;
    }
    // The image follows the mixer: a word changed on the mixer arrives.
    EXPECT_EQ(mixer.control("set 100 1234").rfind("OK", 0), 0u);
    EXPECT_TRUE(loop_until([] { return param_image[100] == 1234; }, 3000));
}

TEST_F(ShellE2e, a_mixer_of_another_kind_is_rejected_behind_the_notice) {
    ASSERT_TRUE(mixer.start({"--device-code", "0xE003"}));
    build(true);
    ASSERT_TRUE(loop_until([] { return ui_test::find_opt("rejected_notice") != nullptr; }, 5000));
    EXPECT_TRUE(device_rejected);
    EXPECT_FALSE(poll_enabled);
    EXPECT_EQ(link_kind, LINK_KIND_NONE);
    EXPECT_EQ(link_peer(), 0u);
    EXPECT_EQ(obj_get_parent(ui_test::find_opt("rejected_notice")), layer_sys());
    // Nothing reaches the mixer any more, so the link falls offline and the notice stays.
    ASSERT_TRUE(loop_until([] { return !link_online; }, 8000));
    loop_for(1200);
    EXPECT_NE(ui_test::find_opt("rejected_notice"), nullptr);
}

TEST_F(ShellE2e, the_link_falls_offline_after_5100_ms_of_silence) {
    ASSERT_TRUE(mixer.start());
    build(true);
    ASSERT_TRUE(loop_until(
        [] { return nav_bar_is_online() && ui_test::find_opt("loading_overlay") == nullptr; }, 12000));
    EXPECT_EQ(mixer.control("fault mute on").rfind("OK", 0), 0u);
    // The last answer may still be on its way.
    loop_for(100);
    uint32_t last = link_last_rx_ms;
    ASSERT_TRUE(loop_until([] { return !link_online; }, 8000));
    uint32_t silent = tick_get() - last;
    EXPECT_GE(silent, LINK_OFFLINE_MS);
    // At the first supervision pass after the limit; the slack is for a loaded machine's scheduling,
    // well short of a second period.
    EXPECT_LE(silent, LINK_OFFLINE_MS + SUPERVISION_PERIOD_MS + 400);
    EXPECT_FALSE(nav_bar_is_online());
    // Back: a new rising edge reads everything again.
    EXPECT_EQ(mixer.control("fault mute off").rfind("OK", 0), 0u);
    ASSERT_TRUE(loop_until([] { return ui_test::find_opt("loading_overlay") != nullptr; }, 3000));
    ASSERT_TRUE(loop_until(
        [] { return ui_test::find_opt("loading_overlay") == nullptr && read_finished_reported; }, 12000));
    EXPECT_TRUE(nav_bar_is_online());
}

TEST_F(ShellE2e, the_probe_finds_the_simulator_and_discovery_lists_it) {
    ASSERT_TRUE(mixer.start());
    EXPECT_TRUE(local_service_probe());
    auto table = std::make_unique<discovery_table>();
    discovery_run(table.get());
    bool found = false;
    for (size_t i = 0; i < table->count; ++i)
        if (table->entries[i].address == LOOPBACK) {
            found = true;
            EXPECT_STREQ(table->entries[i].name, "KT-M20"); // a new mixer calls itself "unnamed"
        }
    EXPECT_TRUE(found);
    mixer.stop();
    EXPECT_FALSE(local_service_probe());
}

TEST_F(ShellE2e, a_mixer_of_another_model_is_not_listed) {
    ASSERT_TRUE(mixer.start({"--model", "0x21", "--verbose"}));
    auto table = std::make_unique<discovery_table>();
    discovery_run(table.get());
    for (size_t i = 0; i < table->count; ++i)
        EXPECT_NE(table->entries[i].address, LOOPBACK);
    // The mixer did hear the identity request and answered it, with its own model byte 0x21.
    EXPECT_TRUE(mixer.process.wait_line(": 800400002568", 3000)) << mixer.process.output();
    EXPECT_TRUE(mixer.process.wait_line("0000E00221", 3000)) << mixer.process.output();
    // The same discovery finds a mixer of the right model at that address.
    mixer.stop();
    ASSERT_TRUE(mixer.start());
    discovery_run(table.get());
    bool found = false;
    for (size_t i = 0; i < table->count; ++i)
        found = found || table->entries[i].address == LOOPBACK;
    EXPECT_TRUE(found);
}

TEST_F(ShellE2e, the_device_list_connects_to_the_mixer_it_found) {
    ASSERT_TRUE(mixer.start({"--name", "Stage"}));
    discovery_set_targets_source([](uint32_t *out, size_t max) -> size_t {
        if (max < 1) return 0;
        out[0] = discovery_broadcast_of(LOOPBACK);
        return 1;
    });
    build(false);
    ASSERT_TRUE(loop_until(
        [] {
            return ui_test::find_opt("device_list.list") &&
                   obj_get_child_cnt(ui_test::find_opt("device_list.list")) > 0;
        },
        3000));
    Obj *entry = obj_get_child(ui_test::find_opt("device_list.list"), 0);
    EXPECT_STREQ(label_get_text(obj_get_child(entry, 0)), "Stage");
    EXPECT_STREQ(label_get_text(obj_get_child(entry, 1)), "(127.0.0.1)");
    // While the list is open nothing is polled and the link stays down.
    loop_for(1500);
    EXPECT_FALSE(link_online);
    obj_add_state(entry, LV_STATE_CHECKED);
    event_send(ui_test::find("device_list.connect"), LV_EVENT_SHORT_CLICKED);
    EXPECT_EQ(link_peer(), LOOPBACK);
    ASSERT_TRUE(loop_until([] { return !device_list_is_open(); }, 500));
    ASSERT_TRUE(loop_until([] { return nav_bar_is_online() && read_finished_reported; }, 12000));
}

} // namespace
