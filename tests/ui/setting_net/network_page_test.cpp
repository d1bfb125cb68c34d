/*
 * Plays both sides of the network page: taps and typing on one, the mixer's answers on the other.
 * Settings travel as KEY=value lines. On being shown the page asks for three groups of them,
 * answers fill the fields, and an OK button sends one command with the values of its form. The
 * tests clear the sent frames just before the tap that matters, then compare the command texts
 * exactly, or require that none went out. Notices stay for two seconds, so a test that expects
 * several advances the clock past each one.
 */
#include "net_fixture.h"

#include "find_obj.h"

#include "link/frame.h"
#include "pages/network_page.h"
#include "pages/setting_page.h"
#include "platform/asset.h"
#include "widgets/lvq/widgets/image.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/native_secret_edit.h"
#include "widgets/text_entry.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <string>
#include <vector>

using namespace lvq;

namespace net_test {
namespace {

// Address, mask, gateway, DNS: the tests pair this order by index with their own value arrays, and
// the station list below keeps the same order.
const char *const WIRED_FIELDS[] = {"network.eth_ip", "network.eth_netmask", "network.eth_gateway",
                                    "network.eth_dns"};
const char *const STATION_FIELDS[] = {"network.sta_ip", "network.sta_netmask", "network.sta_gateway",
                                      "network.sta_dns"};

struct NetworkPage : SubPageShell {
    void SetUp() override {
        SubPageShell::SetUp();
        open_entry(ENTRY_NETWORK);
    }
    // Opens the field's editor, replaces its text and presses Enter.
    static void type_into(const char *field, const char *typed) {
        tap(obj(field));
        ASSERT_TRUE(text_entry_is_open()) << field;
        // Passwords open a masked line edit and other fields the display's plain text box.
        // Whichever is open must be emptied first, or the typed text would join the old value.
        if (secret_box_open())
            static_cast<QLineEdit *>(native_secret_edit_widget())->clear();
        else
            disp_get_default()->text_box()->clear();
        type_and_accept(typed);
    }
    // The texts of the command frames sent since the last clear; requests for settings use another
    // command and do not show up here.
    static std::vector<std::string> commands() { return texts_sent(CMD_COMMAND); }
    static bool checked(const char *name) { return obj_has_state(obj(name), LV_STATE_CHECKED); }
    // Requires both signs: the field has the disabled state and does not take taps.
    static bool disabled(const char *name) {
        return obj_has_state(obj(name), LV_STATE_DISABLED) && !obj_has_flag(obj(name), LV_OBJ_FLAG_CLICKABLE);
    }
    // Builds the answer to a scan: one byte with the number of names, then each name followed by a
    // zero byte. For the single name Venue that is 1, five letters and 0, seven bytes in all. The
    // count has to fit in a byte.
    static void mixer_scan_list(const std::vector<std::string> &names) {
        std::vector<uint8_t> payload = {static_cast<uint8_t>(names.size())};
        for (const std::string &n : names) {
            payload.insert(payload.end(), n.begin(), n.end());
            payload.push_back(0);
        }
        mixer_sends(CMD_WIFI_SCAN, payload);
        ui_test_advance(20); // the rows are laid out before they are tapped
    }
    static void choose_station() {
        tap(obj("network.station"));
        ui_test_advance(20);
    }
};

TEST_F(NetworkPage, showing_the_page_asks_for_the_three_groups_in_order) {
    // A key with nothing after the equals sign asks for its value. The whole list is compared, so
    // an extra request or another order fails too.
    EXPECT_EQ(texts_sent(CMD_SETTINGS),
              (std::vector<std::string>{
                  "ETH_DHCP=\nETH_IP=\nETH_NETMASK=\nETH_GATEWAY=\nETH_DNS=\n",
                  "AP_SSID=\nAP_KEY=\nSTA_SSID=\nSTA_KEY=\nAPIP=\nDOMAIN=\n",
                  "WIFI_MODE=\nWIFI_DHCP=\nWIFI_IP=\nWIFI_NETMASK=\nWIFI_GATEWAY=\nWIFI_"
                  "DNS=\nWIFI_STATE=\n",
              }));
    // At creation: automatic addresses (fields disabled), the access point view, no connection box.
    EXPECT_TRUE(checked("network.eth_dhcp"));
    for (const char *f : WIRED_FIELDS)
        EXPECT_TRUE(disabled(f)) << f;
    EXPECT_EQ(text(obj("network.eth_dns")), "8.8.8.8");
    EXPECT_TRUE(checked("network.ap"));
    EXPECT_FALSE(hidden(obj("network.ap_view")));
    EXPECT_TRUE(hidden(obj("network.sta_view")));
    EXPECT_TRUE(hidden(obj("network.conn")));
    EXPECT_TRUE(hidden(obj("network.dialog")));
}

TEST_F(NetworkPage, the_mixers_answers_fill_the_fields) {
    mixer_settings(
        "ETH_DHCP=off\nETH_IP=10.0.0.5\nETH_NETMASK=255.0.0.0\nETH_GATEWAY=10.0.0.1\nETH_DNS=1.1.1.1\n");
    mixer_settings(
        "AP_SSID=Stage\nAP_KEY=abcdefghij\nSTA_SSID=Venue\nSTA_KEY=\nAPIP=192.168.4.1\nDOMAIN=mixer.local\n");
    mixer_settings(
        "WIFI_MODE=sta\nWIFI_DHCP=off\nWIFI_IP=172.16.0.9\nWIFI_NETMASK=255.255.0.0\nWIFI_GATEWAY=172."
        "16.0.1\nWIFI_DNS=9.9.9.9\nWIFI_STATE=up\n");
    EXPECT_FALSE(checked("network.eth_dhcp"));
    const char *const wired[] = {"10.0.0.5", "255.0.0.0", "10.0.0.1", "1.1.1.1"};
    const char *const station[] = {"172.16.0.9", "255.255.0.0", "172.16.0.1", "9.9.9.9"};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(text(obj(WIRED_FIELDS[k])), wired[k]);
        EXPECT_FALSE(disabled(WIRED_FIELDS[k]));
        EXPECT_EQ(text(obj(STATION_FIELDS[k])), station[k]);
        EXPECT_FALSE(disabled(STATION_FIELDS[k]));
    }
    EXPECT_EQ(text(obj("network.ap_ssid")), "Stage");
    // The label shows one star per character, ten here, and so gives away the length but not the
    // password.
    EXPECT_EQ(text(obj("network.ap_key")), "**********");
    EXPECT_EQ(text(obj("network.sta_ssid")), "Venue");
    EXPECT_EQ(text(obj("network.ap_ip")), "IP: 192.168.4.1");
    EXPECT_EQ(text(obj("network.ap_url")), "URL: http://mixer.local/");
    EXPECT_TRUE(checked("network.station"));
    EXPECT_FALSE(checked("network.ap"));
    EXPECT_FALSE(hidden(obj("network.sta_view")));
    EXPECT_FALSE(hidden(obj("network.conn")));
    // Dereferenced, so the image sources are compared by value and not by address.
    EXPECT_TRUE(*img_get_src(obj("network.conn_icon")) ==
                ImgSrc(asset_path("res/setting/png_icon_wifi_conn.png")));
    EXPECT_EQ(obj_get_style_img_recolor(obj("network.conn_icon"), LV_PART_MAIN), 0x07E0);

    mixer_settings("WIFI_STATE=down\nDOMAIN=\n");
    EXPECT_TRUE(*img_get_src(obj("network.conn_icon")) ==
                ImgSrc(asset_path("res/setting/png_icon_wifi_disconn.png")));
    EXPECT_EQ(obj_get_style_img_recolor(obj("network.conn_icon"), LV_PART_MAIN), 0xF800);
    EXPECT_EQ(text(obj("network.ap_url")), "URL: ");
}

TEST_F(NetworkPage, any_mode_other_than_sta_selects_the_access_point) {
    // The match is exact and minds case: "STA" and "station" both end in access point mode, as
    // does an empty value. Station mode is set again before each value, so there is a change to
    // see.
    for (const char *mode : {"ap", "AP", "", "station", "STA"}) {
        SCOPED_TRACE(mode);
        mixer_settings("WIFI_MODE=sta\n");
        ASSERT_TRUE(checked("network.station"));
        mixer_settings((std::string("WIFI_MODE=") + mode + "\n").c_str());
        EXPECT_TRUE(checked("network.ap"));
        EXPECT_FALSE(checked("network.station"));
        EXPECT_TRUE(hidden(obj("network.conn"))) << "the network dialog opens only in station mode";
    }
}

TEST_F(NetworkPage, checking_automatic_addresses_zeroes_all_four_fields_and_disables_them) {
    // Fixed addresses come first, so that the zeros seen after the tap can come from nowhere but
    // the checkbox.
    mixer_settings(
        "ETH_DHCP=off\nETH_IP=10.0.0.5\nETH_NETMASK=255.0.0.0\nETH_GATEWAY=10.0.0.1\nETH_DNS=1.1.1.1\n");
    tap(obj("network.eth_dhcp"));
    ui_test_advance(20);
    ASSERT_TRUE(checked("network.eth_dhcp"));
    for (const char *f : WIRED_FIELDS) {
        EXPECT_EQ(text(obj(f)), "0.0.0.0") << f;
        EXPECT_TRUE(disabled(f)) << f;
    }
}

TEST_F(NetworkPage, a_fixed_wired_address_round_trip) {
    // Automatic addressing is on when the page is created, and the four fields can be edited after
    // this tap turns it off.
    tap(obj("network.eth_dhcp"));
    ui_test_advance(20);
    ASSERT_FALSE(checked("network.eth_dhcp"));
    const char *const typed[] = {"192.168.10.20", "255.255.255.0", "192.168.10.1", "192.168.10.2"};
    for (int k = 0; k < 4; ++k)
        type_into(WIRED_FIELDS[k], typed[k]);
    sent.clear();
    tap(obj("network.eth_ok"));
    ui_test_advance(20);
    ASSERT_EQ(commands().size(), 1u);
    // All five lines go out in a single command, each closed by a line feed, with the switch
    // itself ahead of the addresses.
    EXPECT_EQ(commands()[0], "ETH_DHCP=off\nETH_IP=192.168.10.20\nETH_NETMASK=255.255.255.0\nETH_GATEWAY=192."
                             "168.10.1\nETH_DNS=192.168.10.2\n");

    // The mixer's answer brings the restart notice, in green, for two seconds.
    mixer_command_reply("RESULT=OK\n");
    ui_test_advance(20);
    EXPECT_EQ(popup_text(), "Configuration saved!\nTake effect after reboot!");
    EXPECT_EQ(popup_color(), 0x07E0);
    ui_test_advance(2100);
    EXPECT_EQ(popup_text(), "");

    // Shown again, the page asks once more and shows what the mixer kept.
    tap(setting_page_entry(0));
    open_entry(ENTRY_NETWORK);
    mixer_settings("ETH_DHCP=off\nETH_IP=192.168.10.20\nETH_NETMASK=255.255.255.0\nETH_GATEWAY=192.168.10."
                   "1\nETH_DNS=192.168.10.2\n");
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(text(obj(WIRED_FIELDS[k])), typed[k]);
}

TEST_F(NetworkPage, a_refused_command_reply_is_not_reported_as_saved) {
    // The result line decides: a reply with FAIL must not raise the saved notice, even though it
    // answers a SET.
    mixer_command_reply("CMD=SET\nRESULT=FAIL\nKEY=AP_KEY\n");
    ui_test_advance(20);
    EXPECT_EQ(popup_text(), "");
}

TEST_F(NetworkPage, an_invalid_address_is_refused_with_a_notice_and_nothing_is_sent) {
    tap(obj("network.eth_dhcp"));
    ui_test_advance(20);
    // A valid address goes in first, so each refused one has a known value to fall back to.
    type_into("network.eth_ip", "192.168.1.30");
    // In turn: a part above 255, three parts, five parts, letters, nothing at all, and parts
    // written with four digits although their values are in range.
    for (const char *bad : {"192.168.1.300", "192.168.1", "1.2.3.4.5", "a.b.c.d", "", "0192.168.001.0001"}) {
        SCOPED_TRACE(bad);
        type_into("network.eth_ip", bad);
        EXPECT_EQ(text(obj("network.eth_ip")), "192.168.1.30");
        EXPECT_EQ(popup_text(), "Invalid IP address!");
        EXPECT_EQ(popup_color(), 0xF800);
        // Lets the notice run out, so the next bad address has to raise its own.
        ui_test_advance(2100);
    }
    // An address the mixer reported that is not one is not sent back either.
    mixer_settings("ETH_GATEWAY=gateway\n");
    sent.clear();
    // The wrong gateway came from the mixer and never passed the editor's check, so the addresses
    // have to be checked again when OK is pressed.
    tap(obj("network.eth_ok"));
    ui_test_advance(20);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(popup_text(), "Invalid IP address!");
}

// Pins the limit from both sides: seven characters are refused and eight are sent. The check
// belongs to the OK button, since the field itself accepts the short password and shows seven
// stars.
TEST_F(NetworkPage, the_access_point_password_needs_eight_characters) {
    type_into("network.ap_ssid", "Stage");
    tap(obj("network.ap_key"));
    ASSERT_TRUE(secret_box_open()) << "passwords are typed into the masked box";
    type_and_accept("1234567");
    EXPECT_EQ(text(obj("network.ap_key")), "*******");
    sent.clear();
    tap(obj("network.ap_ok"));
    ui_test_advance(20);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(popup_text(), "Password must be at least 8 characters!");
    EXPECT_EQ(popup_color(), 0xF800);
    ui_test_advance(2100);

    type_into("network.ap_key", "12345678");
    tap(obj("network.ap_ok"));
    ui_test_advance(20);
    ASSERT_EQ(commands().size(), 1u);
    // The access point's OK also sets the mode, so saving its name and password switches the mixer
    // to access point mode.
    EXPECT_EQ(commands()[0], "WIFI_MODE=ap\nAP_SSID=Stage\nAP_KEY=12345678\n");
    EXPECT_EQ(text(obj("network.ap_key")), "") << "the password is wiped once sent";
}

TEST_F(NetworkPage, the_password_from_the_mixer_is_sent_back_with_a_new_name) {
    // The page keeps the real password from this answer behind its stars. Changing just the name
    // then sends both, and the user need not type the password again.
    mixer_settings("AP_SSID=Old\nAP_KEY=stagepass9\n");
    type_into("network.ap_ssid", "New name");
    sent.clear();
    tap(obj("network.ap_ok"));
    ui_test_advance(20);
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0], "WIFI_MODE=ap\nAP_SSID=New name\nAP_KEY=stagepass9\n");
}

TEST_F(NetworkPage, a_line_break_in_any_value_is_refused) {
    // Through the masked box (a password) and through the plain box (a name, an address).
    tap(obj("network.ap_key"));
    ASSERT_TRUE(secret_box_open());
    // The text is set directly, since Enter would close the box instead of adding a line break.
    // Settings are sent as lines, so a break inside a value would smuggle in a second setting,
    // here a change of mode.
    static_cast<QLineEdit *>(native_secret_edit_widget())->setText("goodpass\nWIFI_MODE=sta");
    text_entry_accept();
    ui_test_advance(20);
    EXPECT_EQ(text(obj("network.ap_key")), "");
    EXPECT_EQ(popup_text(), "Line breaks and control characters are not allowed!");
    ui_test_advance(2100);

    for (const char *field : {"network.ap_ssid", "network.sta_ip"}) {
        SCOPED_TRACE(field);
        // The station fields can be reached just in the station view and edited with automatic
        // addresses off; the access point name needs neither step.
        if (std::string(field) == "network.sta_ip") {
            choose_station();
            tap(obj("network.sta_dhcp"));
            ui_test_advance(20);
        }
        // The value from before the edit is kept, because a refused text must leave the field as
        // it was, whatever it held.
        const std::string before = text(obj(field));
        tap(obj(field));
        ASSERT_TRUE(text_entry_is_open());
        disp_get_default()->text_box()->setPlainText("1.2.3.4\nETH_DHCP=off");
        text_entry_accept();
        ui_test_advance(20);
        EXPECT_EQ(text(obj(field)), before);
        EXPECT_EQ(popup_text(), "Line breaks and control characters are not allowed!");
        ui_test_advance(2100);
    }

    // A control character the mixer reported is not sent back.
    mixer_settings("AP_SSID=Sta\tge\nAP_KEY=goodpass1\n");
    sent.clear();
    // The loop above left the page in station mode, where the access point's view and its OK
    // button are hidden.
    mixer_settings("WIFI_MODE=ap\n");
    tap(obj("network.ap_ok"));
    ui_test_advance(20);
    EXPECT_TRUE(commands().empty());
}

// Follows a whole join: open the dialog, scan, pick a row, type the password, confirm. Each step
// needs the one before, as the rows exist after the mixer's answer and confirm uses the checked
// row.
TEST_F(NetworkPage, station_join_from_the_scanned_list) {
    choose_station();
    EXPECT_FALSE(hidden(obj("network.conn")));
    tap(obj("network.conn"));
    ui_test_advance(20);
    ASSERT_FALSE(hidden(obj("network.dialog")));
    sent.clear();
    tap(obj("network.refresh"));
    ui_test_advance(20);
    // Refresh must send exactly one frame, compared byte for byte.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], (std::vector<uint8_t>{0x80, 0x03, 0x38, 0x0A, 0x71}));

    mixer_scan_list({"Venue", "Backstage", "Guest"});
    Obj *list = obj("network.list");
    ASSERT_EQ(obj_get_child_cnt(list), 3u);
    // Rows keep the order in which the mixer listed the names.
    EXPECT_EQ(text(obj_get_child(list, 1)), "Backstage");
    tap(obj_get_child(list, 0));
    tap(obj_get_child(list, 1));
    ui_test_advance(20);
    EXPECT_FALSE(obj_has_state(obj_get_child(list, 0), LV_STATE_CHECKED)) << "one network at a time";
    EXPECT_TRUE(obj_has_state(obj_get_child(list, 1), LV_STATE_CHECKED));
    // Rows behave like radio buttons: tapping another moves the check, while tapping the checked
    // one again must not clear it.
    tap(obj_get_child(list, 1));
    ui_test_advance(20);
    EXPECT_TRUE(obj_has_state(obj_get_child(list, 1), LV_STATE_CHECKED)) << "a second tap keeps it";

    type_into("network.dialog_key", "backstage!");
    EXPECT_EQ(text(obj("network.dialog_key")), "**********");
    sent.clear();
    tap(obj("network.confirm"));
    ui_test_advance(20);
    ASSERT_EQ(commands().size(), 1u);
    // The name comes from the checked row, not from a typed field, and the mode goes out in the
    // same command.
    EXPECT_EQ(commands()[0], "WIFI_MODE=sta\nSTA_SSID=Backstage\nSTA_KEY=backstage!\n");
    EXPECT_EQ(text(obj("network.sta_ssid")), "Backstage");
    EXPECT_TRUE(hidden(obj("network.dialog")));
    EXPECT_EQ(text(obj("network.dialog_key")), "") << "the password is wiped once sent";

    // A new scan replaces the list.
    tap(obj("network.conn"));
    tap(obj("network.refresh"));
    ui_test_advance(20);
    // The old rows go as soon as a refresh is asked for, before the new answer arrives, so a
    // network from an outdated scan cannot be picked.
    EXPECT_EQ(obj_get_child_cnt(list), 0u);
    mixer_scan_list({"Other"});
    EXPECT_EQ(obj_get_child_cnt(list), 1u);
}

TEST_F(NetworkPage, confirm_without_a_network_only_closes_the_dialog) {
    choose_station();
    tap(obj("network.conn"));
    mixer_scan_list({"Venue"});
    sent.clear();
    // A row is listed but not checked. Confirm then acts like cancel, with no message and the
    // stored name left empty.
    tap(obj("network.confirm"));
    ui_test_advance(20);
    EXPECT_TRUE(commands().empty());
    EXPECT_TRUE(hidden(obj("network.dialog")));
    EXPECT_EQ(text(obj("network.sta_ssid")), "");
}

// Five characters fall short of the same limit of eight as for the access point. The dialog stays
// open, so the user can correct the password without choosing the network again.
TEST_F(NetworkPage, a_short_network_password_keeps_the_dialog_open) {
    choose_station();
    tap(obj("network.conn"));
    mixer_scan_list({"Venue"});
    tap(obj_get_child(obj("network.list"), 0));
    type_into("network.dialog_key", "short");
    sent.clear();
    tap(obj("network.confirm"));
    ui_test_advance(20);
    EXPECT_TRUE(commands().empty());
    EXPECT_FALSE(hidden(obj("network.dialog")));
    EXPECT_EQ(popup_text(), "Password must be at least 8 characters!");
}

TEST_F(NetworkPage, station_addresses_are_sent_with_the_station_ok) {
    choose_station();
    tap(obj("network.sta_dhcp"));
    ui_test_advance(20);
    type_into("network.sta_ip", "172.16.0.9");
    sent.clear();
    tap(obj("network.sta_ok"));
    ui_test_advance(20);
    ASSERT_EQ(commands().size(), 1u);
    EXPECT_EQ(commands()[0], "WIFI_MODE=sta\nWIFI_DHCP=off\nWIFI_IP=172.16.0.9\nWIFI_NETMASK=0.0.0.0\nWIFI_"
                             "GATEWAY=0.0.0.0\nWIFI_DNS=8.8.8.8\n");
}

// Sends passwords through all three ways in, the mixer's answer, the access point field and the
// station dialog, with tracing on, and then searches the output and the labels for them.
TEST_F(NetworkPage, no_password_reaches_the_trace_or_a_label) {
    // The flags are global, so the old values are kept and put back; otherwise the tests that
    // follow would run with the trace on.
    const bool was_sent = log_sent, was_received = log_received;
    log_sent = log_received = true;
    // Capturing starts before the first message, so the trace of the mixer's answer with its
    // password is included.
    testing::internal::CaptureStdout();
    mixer_settings("AP_SSID=Stage\nAP_KEY=Mix3rKey0\n");
    type_into("network.ap_key", "Qz8apsecret");
    tap(obj("network.ap_ok"));
    ui_test_advance(20);
    choose_station();
    tap(obj("network.conn"));
    mixer_scan_list({"Venue"});
    tap(obj_get_child(obj("network.list"), 0));
    type_into("network.dialog_key", "Wv5stasecret");
    tap(obj("network.confirm"));
    // Time for the last frames to be sent and traced before the capture ends.
    ui_test_advance(100);
    const std::string out = testing::internal::GetCapturedStdout();
    log_sent = was_sent;
    log_received = was_received;
    ASSERT_EQ(commands().size(), 2u) << "both messages went out";
    // Without traced frames the searches below would pass on empty output and prove nothing.
    EXPECT_NE(out.find("S: "), std::string::npos) << "the frames were traced";
    for (const char *secret : {"Mix3rKey0", "Qz8apsecret", "Wv5stasecret"}) {
        EXPECT_EQ(out.find(secret), std::string::npos) << secret;
        // Searches the hex form as well, since a frame traced as bytes would hold a password as
        // digit pairs, the way AP becomes 4150.
        EXPECT_EQ(out.find(hex_of(secret)), std::string::npos) << secret;
        for (const char *label :
             {"network.ap_key", "network.dialog_key", "network.ap_ssid", "network.sta_ssid"})
            EXPECT_EQ(text(obj(label)).find(secret), std::string::npos) << label;
    }
    // Hiding must stop at the password: the name in the same message still has to appear, in hex,
    // so the trace stays useful.
    EXPECT_NE(out.find(hex_of("AP_SSID=Stage")), std::string::npos) << "the rest of the message is shown";
}

} // namespace
} // namespace net_test
