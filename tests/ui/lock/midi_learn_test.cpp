/*
 * Takes the MIDI learn row through its whole path: an address is typed, Learn waits for the next
 * control message, the binding takes effect at once, and Save writes it to a map file. Messages
 * are injected, so no device is needed, but midi_in_start() must have run before anything can be
 * learned. The status label tells the outcome of each step.
 */
#include "lock_fixture.h"

#include "find_obj.h"

#include "model/param.h"
#include "remote/midi_in.h"
#include "remote/remote_control.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/text_entry.h"

#include <QTest>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

using namespace lvq;

namespace lock_test {
namespace {

// The system sub-page's MIDI learn row: an address, Learn and Save.
struct MidiLearn : DeviceShell {
    std::string map_path = ::testing::TempDir() + "learned_map.json";
    void SetUp() override {
        DeviceShell::SetUp();
        remote_config c;
        c.midi_map = map_path; // where Save writes; no port is opened here
        remote_start(c);
        open_entry(4);
    }
    void TearDown() override {
        // The input is stopped first, so no message can arrive while the shell is taken down.
        midi_in_stop();
        std::remove(map_path.c_str());
        DeviceShell::TearDown();
    }
    static void type_address(const std::string &address) {
        tap(ui_test::find("devinfo.midi_address"));
        ASSERT_TRUE(text_entry_is_open());
        disp_get_default()->text_box()->setPlainText(QString::fromUtf8(address.c_str()));
        QTest::keyClick(disp_get_default()->text_box(), Qt::Key_Return);
        ui_test_advance(20);
    }
    static std::string status() { return text(ui_test::find("devinfo.midi_status")); }
};

// This test never starts the input, so Learn has nothing to wait for and says so.
TEST_F(MidiLearn, learning_without_a_midi_input_says_how_to_turn_it_on) {
    EXPECT_EQ(text(ui_test::find("devinfo.midi_address")), "/in/1/level");
    tap(ui_test::find("devinfo.midi_learn"));
    EXPECT_EQ(status(), "MIDI input is off (-midi NAME)");
}

TEST_F(MidiLearn, the_next_control_moved_is_bound_to_the_address_and_saved) {
    ASSERT_TRUE(midi_in_start("", midi_map{}, nullptr, nullptr));
    type_address("/aux/2/level/db");
    EXPECT_EQ(text(ui_test::find("devinfo.midi_address")), "/aux/2/level/db");
    tap(ui_test::find("devinfo.midi_learn"));
    EXPECT_EQ(status(), "Move a control...");
    // 0xB0 is a control change on channel 1, followed by the controller number 7 and a value from
    // 0 to 127.
    const uint8_t fader[3] = {0xB0, 7, 0}, top[3] = {0xB0, 7, 127};
    midi_in_inject(fader, 3);
    ui_test_advance(20);
    EXPECT_EQ(status(), "Learned: CC 7 on channel 1 -> /aux/2/level/db");
    // The first message only made the binding. This second one travels through it: the top value
    // 127 sets the level to its upper end.
    midi_in_inject(top, 3);
    ui_test_advance(20);
    EXPECT_EQ(param_get(1572 + 48), 1300); // aux 2 at +10 dB

    tap(ui_test::find("devinfo.midi_save"));
    EXPECT_EQ(status(), "Saved to " + map_path);
    // The file is read back with the map loader, which shows that a later start can use what Save
    // wrote.
    midi_map back;
    std::string error;
    ASSERT_TRUE(midi_map_load(map_path.c_str(), &back, &error)) << error;
    ASSERT_EQ(back.bindings.size(), 1u);
    EXPECT_EQ(back.bindings[0].address, "/aux/2/level/db");
}

// A refused address is not taken over: the field keeps the earlier one, and the status repeats the
// refused text. All four are tried on one page, so a refusal must not upset the next entry.
TEST_F(MidiLearn, an_address_midi_cannot_reach_is_refused) {
    for (const char *bad : {"/in/27/level", "/lock", "/page", "level"}) {
        type_address(bad);
        EXPECT_EQ(text(ui_test::find("devinfo.midi_address")), "/in/1/level") << bad;
        EXPECT_EQ(status(), std::string("Not an address MIDI can reach: ") + bad);
    }
}

} // namespace
} // namespace lock_test
