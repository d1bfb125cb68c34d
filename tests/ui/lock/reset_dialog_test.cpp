/*
 * Drives the factory-reset dialog from the device page: the question, the request sent by OK, the
 * counted progress text and the ways the dialog closes. Requests are recognised in the recorded
 * parameter-write frames, and the mixer's answer is injected as a command reply. Test time moves
 * only through explicit advances, so the number in the progress text can be checked exactly.
 */
#include "lock_fixture.h"

#include "find_obj.h"

#include "link/device.h"
#include "link/frame.h"
#include "model/param.h"
#include "pages/devinfo_page.h"
#include "pages/setting_page.h"
#include "system/reset_dialog.h"
#include "widgets/lvq/widgets/label.h"

#include <string>

using namespace lvq;

namespace lock_test {
namespace {

struct ResetDialog : DeviceShell {
    void SetUp() override {
        DeviceShell::SetUp();
        open_entry(4);
        tap(ui_test::find("devinfo.reset"));
        ui_test_advance(40);
    }
    // The number of cmd 3 frames that set word 56 to the confirmation word.
    static int reset_requests() {
        // Address and value pairs start at byte 3, four bytes each with the high byte first, and
        // the last two bytes of the frame are left out. A frame of 9 bytes thus holds one pair and
        // one of 13 bytes two, at 3 and 7. Matching pairs are counted, so a frame that carried the
        // pair twice would add two.
        int n = 0;
        for (const auto &f : sent_with(CMD_PARAM_WRITE))
            for (size_t i = 3; i + 4 <= f.size() - 2; i += 4)
                if ((f[i] << 8 | f[i + 1]) == PARAM_FACTORY_RESET &&
                    (f[i + 2] << 8 | f[i + 3]) == FACTORY_RESET_CONFIRM_WORD)
                    ++n;
        return n;
    }
};

TEST_F(ResetDialog, opens_with_the_question_and_no_progress) {
    EXPECT_TRUE(reset_dialog_visible());
    EXPECT_FALSE(hidden(ui_test::find("reset_dialog.question")));
    EXPECT_EQ(text(ui_test::find("reset_dialog.question")), "Restore Factory Settings?");
    EXPECT_TRUE(hidden(ui_test::find("reset_dialog.progress")));
    EXPECT_FALSE(hidden(ui_test::find("reset_dialog.ok")));
    EXPECT_FALSE(reset_dialog_counter_running());
}

TEST_F(ResetDialog, ok_sends_the_reset_and_counts_the_seconds) {
    // Drops what was sent while the page and dialog opened, so that the count covers the tap
    // alone.
    sent.clear();
    tap(ui_test::find("reset_dialog.ok"));
    EXPECT_EQ(reset_requests(), 1);
    EXPECT_TRUE(hidden(ui_test::find("reset_dialog.question")));
    EXPECT_FALSE(obj_is_visible(ui_test::find("reset_dialog.ok")));
    EXPECT_FALSE(obj_is_visible(ui_test::find("reset_dialog.cancel")));
    EXPECT_FALSE(hidden(ui_test::find("reset_dialog.progress")));
    EXPECT_TRUE(reset_dialog_counter_running());
    EXPECT_EQ(text(ui_test::find("reset_dialog.progress")),
              "Factory reset in progress...\nPlease wait for a few seconds.(0)")
        << "the counter fires at once";
    ui_test_advance(1000);
    EXPECT_EQ(text(ui_test::find("reset_dialog.progress")),
              "Factory reset in progress...\nPlease wait for a few seconds.(1)");
    ui_test_advance(2000);
    EXPECT_EQ(text(ui_test::find("reset_dialog.progress")),
              "Factory reset in progress...\nPlease wait for a few seconds.(3)");
}

TEST_F(ResetDialog, a_second_ok_does_not_start_a_second_counter) {
    tap(ui_test::find("reset_dialog.ok"));
    ui_test_advance(2000); // (0), (1), (2)
    // OK is not visible while the counter runs, so the dialog is opened again by a direct call
    // before the second tap.
    reset_dialog_open();
    tap(ui_test::find("reset_dialog.ok"));
    // 10 ms is too short for the next tick. A second counter would fire at once and already show a
    // number here.
    ui_test_advance(10);
    EXPECT_EQ(text(ui_test::find("reset_dialog.progress")),
              "Factory reset in progress...\nPlease wait a moment.")
        << "the running counter keeps its pace";
    // The count goes on from (2) to (3), which shows that neither the reopening nor the second OK
    // set it back.
    ui_test_advance(1000);
    EXPECT_EQ(text(ui_test::find("reset_dialog.progress")),
              "Factory reset in progress...\nPlease wait for a few seconds.(3)");
}

TEST_F(ResetDialog, the_mixers_success_closes_it_and_stops_the_counter) {
    tap(ui_test::find("reset_dialog.ok"));
    mixer_command_reply("CMD=RESET\nRESULT=OK");
    EXPECT_FALSE(reset_dialog_visible());
    EXPECT_FALSE(reset_dialog_counter_running());
    EXPECT_EQ(toast_text(),
              "Factory settings restored successfully!\nThe device will restart automatically.");
    EXPECT_EQ(toast_color(), 0x07E0);
}

TEST_F(ResetDialog, a_failed_reset_reply_changes_nothing) {
    tap(ui_test::find("reset_dialog.ok"));
    // Only the closing reply differs from the success case, so the dialog and counter must both
    // depend on the result value.
    mixer_command_reply("CMD=RESET\nRESULT=NO");
    EXPECT_TRUE(reset_dialog_visible());
    EXPECT_TRUE(reset_dialog_counter_running());
}

TEST_F(ResetDialog, cancel_hides_it_without_sending) {
    sent.clear();
    tap(ui_test::find("reset_dialog.cancel"));
    EXPECT_FALSE(reset_dialog_visible());
    EXPECT_EQ(reset_requests(), 0);
}

TEST_F(ResetDialog, showing_the_device_page_while_counting_closes_it_and_stops_the_counter) {
    tap(ui_test::find("reset_dialog.ok"));
    ASSERT_TRUE(reset_dialog_counter_running());
    // The cover takes every tap; the page is shown again from elsewhere (a key, another page).
    page_manager_switch(setting_page_manager(), PAGE_SET_LANG, 0);
    // Going to another page first makes this switch show the device page anew.
    page_manager_switch(setting_page_manager(), PAGE_SET_SYS, 0);
    EXPECT_FALSE(reset_dialog_visible());
    EXPECT_FALSE(reset_dialog_counter_running());
}

} // namespace
} // namespace lock_test
