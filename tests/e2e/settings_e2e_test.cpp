// The settings sub-pages built in this process (network and copy) against the real simulator: what
// the user confirms on a page must end up in the mixer's settings and words.
#include "connected_fixture.h"

#include "model/app_state.h"
#include "model/commands.h"
#include "model/param.h"
#include "pages/copy_page.h"
#include "pages/network_page.h"
#include "pages/setting_page.h"
#include "system/page_manager.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"
#include "widgets/lvq/widgets/dropdown.h"
#include "widgets/lvq/widgets/label.h"

#include <gtest/gtest.h>

#include <string>

using namespace lvq;

namespace {

// Confirms settings on the network and copy pages by clicks and typed text, then asks the
// simulated mixer what it now holds. Each test connects first, opens a sub-page through open_entry
// and finds its widgets by object name. After a confirm it waits in the main loop for the page's
// answer, the saved popup or the copy status, and only then compares with the mixer.
constexpr int ENTRY_COPY = 1, ENTRY_NETWORK = 2;

struct SettingsE2e : e2e::ConnectedInterfaceTest {
    void open_entry(int entry) {
        ui_switch_page(PAGE_SETTING, 0);
        loop_for(40);
        click(setting_page_entry(entry));
        loop_for(40);
    }
    // With several objects of the same name the last one in Qt's search order wins; with none the
    // result is nullptr.
    static Obj *named(const std::string &name) {
        Obj *found = nullptr;
        for (Obj *o : disp_get_default()->findChildren<Obj *>(QString::fromStdString(name)))
            found = o;
        return found;
    }
    static std::string text(const std::string &name) {
        Obj *o = named(name);
        return o ? label_get_text(o) : "<none>";
    }
    // Hides the base method of the same name, so the call inside has to be qualified. The trace
    // adds the field's name to failures reported from the base helper.
    void type_into(const std::string &field, const char *typed) {
        SCOPED_TRACE(field);
        ConnectedInterfaceTest::type_into(named(field), typed);
    }
    // Waits for the mixer's "saved" answer (the popup with the restart notice), then for it to go.
    bool saved() {
        const bool shown =
            loop_until([] { return text("network.popup.text").rfind("Configuration saved!", 0) == 0; }, 3000);
        // Without this wait a second saved() could take the old popup for its own answer. The
        // outcome is not returned: the result only tells whether the text appeared.
        loop_until([] { return named("network.popup") == nullptr; }, 3000);
        return shown;
    }
};

TEST_F(SettingsE2e, a_fixed_wired_address_and_an_access_point_reach_the_mixer) {
    // A failed ASSERT in a helper leaves just that helper; the macro ends the test as well.
    ASSERT_NO_FATAL_FAILURE(start_connected());
    ASSERT_EQ(mixer_setting("ETH_DHCP"), "on");
    open_entry(ENTRY_NETWORK);
    // The page shows what the mixer holds.
    ASSERT_TRUE(loop_until([] { return text("network.ap_key").size() >= 8; }, 3000));
    EXPECT_EQ(text("network.ap_ssid"), mixer_setting("AP_SSID"));

    // The click toggles, so it gives "off" only because the setting was checked to be "on" above.
    click(named("network.eth_dhcp"));
    type_into("network.eth_ip", "192.168.10.20");
    type_into("network.eth_netmask", "255.255.255.0");
    type_into("network.eth_gateway", "192.168.10.1");
    type_into("network.eth_dns", "192.168.10.2");
    type_into("network.eth_gateway", "192.168.10.300"); // refused: the field keeps its address
    loop_for(2100);
    click(named("network.eth_ok"));
    ASSERT_TRUE(saved());
    EXPECT_EQ(mixer_setting("ETH_DHCP"), "off");
    EXPECT_EQ(mixer_setting("ETH_IP"), "192.168.10.20");
    EXPECT_EQ(mixer_setting("ETH_NETMASK"), "255.255.255.0");
    EXPECT_EQ(mixer_setting("ETH_GATEWAY"), "192.168.10.1");
    EXPECT_EQ(mixer_setting("ETH_DNS"), "192.168.10.2");

    type_into("network.ap_ssid", "Stage Box");
    type_into("network.ap_key", "stagebox42");
    click(named("network.ap_ok"));
    ASSERT_TRUE(saved());
    EXPECT_EQ(mixer_setting("AP_SSID"), "Stage Box");
    EXPECT_EQ(mixer_setting("WIFI_MODE"), "ap");

    // Shown again, the page reads back what the mixer kept.
    open_entry(0);
    open_entry(ENTRY_NETWORK);
    // The key comes back as ten asterisks, as many as "stagebox42" has characters, so this shows
    // its length but not its content.
    ASSERT_TRUE(loop_until([] { return text("network.ap_key") == "**********"; }, 3000));
    EXPECT_EQ(text("network.ap_ssid"), "Stage Box");
    EXPECT_EQ(text("network.eth_gateway"), "192.168.10.1");
}

TEST_F(SettingsE2e, a_station_joins_a_scanned_network_and_loses_it_when_it_goes) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    ASSERT_EQ(mixer.control("wifi set Venue|Backstage|Guest").rfind("OK", 0), 0u);
    open_entry(ENTRY_NETWORK);
    click(named("network.station"));
    click(named("network.conn"));
    click(named("network.refresh"));
    Obj *list = named("network.list");
    // The entry at index 1 may be taken only once all three names are listed; it is Backstage, the
    // second name given to the simulator.
    ASSERT_TRUE(loop_until([list] { return obj_get_child_cnt(list) == 3; }, 3000));
    click(obj_get_child(list, 1));
    type_into("network.dialog_key", "backstage1");
    click(named("network.confirm"));
    ASSERT_TRUE(saved());
    EXPECT_EQ(mixer_setting("WIFI_MODE"), "sta");
    EXPECT_EQ(mixer_setting("STA_SSID"), "Backstage");
    EXPECT_EQ(text("network.sta_ssid"), "Backstage");

    // Connected: the icon turns green on the next visit.
    open_entry(0);
    open_entry(ENTRY_NETWORK);
    ASSERT_TRUE(loop_until([] { return text("network.sta_ssid") == "Backstage"; }, 3000));
    ASSERT_TRUE(loop_until(
        [] { return obj_get_style_img_recolor(named("network.conn_icon"), LV_PART_MAIN) == 0x07E0; }, 3000));

    // The network is out of reach now: the station is not connected any more.
    ASSERT_EQ(mixer.control("wifi set Guest").rfind("OK", 0), 0u);
    open_entry(0);
    open_entry(ENTRY_NETWORK);
    ASSERT_TRUE(loop_until(
        [] { return obj_get_style_img_recolor(named("network.conn_icon"), LV_PART_MAIN) == 0xF800; }, 3000));
    click(named("network.conn"));
    click(named("network.refresh"));
    ASSERT_TRUE(loop_until([list] { return obj_get_child_cnt(list) == 1; }, 3000));
    EXPECT_STREQ(label_get_text(obj_get_child(list, 0)), "Guest");
}

TEST_F(SettingsE2e, a_copy_of_ch3_into_ch5_and_ch7_makes_their_words_equal_on_the_mixer) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    // CH3 (input 2) owns the 58 words 64 + 58 * 2 + k. Give it values that neither CH5 nor CH7 has.
    auto channel_word = [](int n, int k) { return static_cast<ParamId>(64 + 58 * n + k); };
    // One command carries all 58 id and value pairs. For k = 0 the ids are 180 for CH3, 296 for
    // CH5 and 412 for CH7.
    std::string set = "set";
    for (int k = 0; k < 58; ++k) {
        const long ch5 = mixer_word(channel_word(4, k)), ch7 = mixer_word(channel_word(6, k));
        // Flipping one bit always gives a value other than ch5, and flipping a different bit
        // avoids ch7 too: with ch5 = 10 and ch7 = 11 the first try gives 11, so 8 is used. Were a
        // word equal beforehand, a copy that skipped it would still pass.
        long value = ch5 ^ 1;
        if (value == ch7) value = ch5 ^ 2;
        set += " " + std::to_string(channel_word(2, k)) + " " + std::to_string(value);
    }
    ASSERT_EQ(mixer.control(set).rfind("OK", 0), 0u);
    // The mixer reports its change; the interface copies from what it holds.
    ASSERT_TRUE(loop_until(
        [&] {
            for (int k = 0; k < 58; ++k)
                if (param_image[channel_word(2, k)] != mixer_word(channel_word(2, k))) return false;
            return true;
        },
        3000));

    open_entry(ENTRY_COPY);
    // Indexes count from 0 as in channel_word: 2 is CH3, and targets 4 and 6 are CH5 and CH7.
    dropdown_set_selected(named("copy.in.source"), 2);
    click(named("copy.in.target4"));
    click(named("copy.in.target6"));
    click(named("copy.in.copy"));
    // Read before the test runs the loop again, so the text has to be set by the time click
    // returns.
    EXPECT_EQ(text("copy.in.status"), "Copying...");
    ASSERT_TRUE(loop_until([] { return text("copy.in.status") == "Copy finished!"; }, 5000));
    EXPECT_FALSE(copy_busy);
    for (int k = 0; k < 58; ++k) {
        const long source = mixer_word(channel_word(2, k));
        EXPECT_EQ(mixer_word(channel_word(4, k)), source) << "CH5 word " << k;
        EXPECT_EQ(mixer_word(channel_word(6, k)), source) << "CH7 word " << k;
    }
    ASSERT_TRUE(loop_until([] { return text("copy.in.status").empty(); }, 2000));
}

} // namespace
