#pragma once
// The interface shell of the page tests (PageShell), with what the settings pages' tests need:
// the sent frames by command, the mixer's answers handed to the dispatcher as whole frames, taps.
#include "pages_fixture.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"

#include "ui_env.h"

#include <gtest/gtest.h>

#include <QPoint>

#include <cstdint>
#include <string>
#include <vector>

namespace setting_test {

struct SettingShell : pages_test::PageShell {
    // The sent frames of one command.
    static std::vector<std::vector<uint8_t>> sent_with(uint8_t cmd);
    // Whether a read request (cmd 6) for the word went out.
    static bool read_sent(uint16_t id);
    // A frame from the mixer, as the receive path would hand it to the dispatcher.
    static void mixer_sends(uint8_t cmd, const std::vector<uint8_t> &payload);

    // The texts of the sent frames of one command (payload between header and checksum).
    static std::vector<std::string> texts_sent(uint8_t cmd);
    static void mixer_command_reply(const char *text); // cmd 58
    static void mixer_settings(const char *text);      // cmd 57
    // Types into whichever host box is open (the masked one for passwords) and presses Enter; text
    // beyond ASCII goes in as pasted.
    static void type_and_accept(const char *utf8);
    static bool secret_box_open();

    // A short tap in the middle of the object (press, 40 ms, release, 40 ms).
    static void tap(const lvq::Obj *o);
    static void open_settings();
    static std::string text(const lvq::Obj *label);
    static bool hidden(const lvq::Obj *o);
    // The scene page's name label of scene n (1-16), and one of its buttons (a scene_button).
    static lvq::Obj *scene_cell(int n);
    static lvq::Obj *scene_button(int button);
};

} // namespace setting_test
