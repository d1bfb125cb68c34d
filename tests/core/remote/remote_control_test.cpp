/*
 * Writes small settings files and checks how their [remote] section fills a remote_config, both
 * when the command line gave nothing and when it already chose. The settings path is global, so
 * each test sets it through write() and the fixture resets it afterwards.
 */
#include "remote/remote_control.h"

#include "platform/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

struct RemoteSettings : ::testing::Test {
    std::string path = ::testing::TempDir() + "remote_settings.ini";
    void write(const std::string &text) {
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the settings are pointed at it.
        std::ofstream(path) << text;
        settings_set_path(path.c_str());
    }
    void TearDown() override {
        settings_set_path(nullptr);
        std::remove(path.c_str());
    }
};

TEST_F(RemoteSettings, the_settings_file_turns_remote_control_on_where_the_command_line_did_not) {
    write("[app]\nLANG=en\n[remote]\nosc_port = 9000\nosc_bind = 10.0.0.5\nosc_raw = 1\nmidi = virtual\n"
          "midi_map = \"faders.json\"\n");
    remote_config c;
    remote_config_from_settings(&c, false);
    EXPECT_EQ(c.osc_port, 9000);
    EXPECT_EQ(c.osc_bind, 0x0A000005u);
    EXPECT_TRUE(c.osc_raw);
    EXPECT_EQ(c.midi_port, "virtual");
    EXPECT_EQ(c.midi_map, "faders.json");

    // The command line wins.
    remote_config given;
    given.osc_port = 8000;
    given.midi_port = "nano";
    remote_config_from_settings(&given, true);
    EXPECT_EQ(given.osc_port, 8000);
    // The bind address was not given, yet it keeps its loopback default: the file is ignored as a
    // whole, not merged field by field.
    EXPECT_EQ(given.osc_bind, 0x7F000001u);
    EXPECT_EQ(given.midi_port, "nano");
}

TEST_F(RemoteSettings, unusable_values_are_skipped_and_nothing_is_on_by_default) {
    write("[remote]\nosc_port = 70000\nosc_bind = everywhere\nosc_raw = no\n");
    remote_config c;
    remote_config_from_settings(&c, false);
    // Port 70000 is above 65535, so the field keeps -1, its value for off.
    EXPECT_EQ(c.osc_port, -1);
    EXPECT_EQ(c.osc_bind, 0x7F000001u);
    EXPECT_FALSE(c.osc_raw);
    EXPECT_TRUE(c.midi_port.empty());
    write("[app]\nLANG=en\n");
    remote_config none;
    remote_config_from_settings(&none, false);
    EXPECT_EQ(none.osc_port, -1);
}

} // namespace
