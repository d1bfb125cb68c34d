/*
 * Follows the panel lock between user and mixer. The user's button only sends a CHGLOCK command
 * with the typed password; the screen changes when the mixer reports its lock word, 1 bringing up
 * the unlock screen and 0 hiding it. Tests therefore type, tap the action, and then play the mixer
 * with mixer_reports() or mixer_command_reply(). The flag ui_locked follows the reported word, not
 * the request.
 */
#include "lock_fixture.h"

#include "find_obj.h"

#include "link/frame.h"
#include "model/app_state.h"
#include "model/param.h"
#include "pages/devinfo_page.h"
#include "system/lock_screen.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/text_entry.h"

#include <string>

using namespace lvq;

namespace lock_test {
namespace {

struct LockScreen : DeviceShell {
    void SetUp() override {
        DeviceShell::SetUp();
        open_entry(4);
    }
    // Tapping the field opens the box for secrets; the accepted text then shows in the field as
    // stars.
    static void type_password(const char *text) {
        tap(ui_test::find("lock_screen.field"));
        ASSERT_TRUE(secret_box_open());
        type_and_accept(text);
    }
    static std::string action_text() { return text(obj_get_child(ui_test::find("lock_screen.action"), 0)); }
    static bool covers_screen() {
        Obj *cover = ui_test::find_opt("lock_screen");
        if (!cover || hidden(cover)) return false;
        // Covering means as large as the screen and last among its children, since later children
        // lie on top. A page or dialog added after it would make this false.
        return obj_get_width(cover) == obj_get_width(scr_act()) &&
               obj_get_height(cover) == obj_get_height(scr_act()) &&
               obj_get_index(cover) == static_cast<int32_t>(obj_get_child_cnt(scr_act())) - 1;
    }
};

TEST_F(LockScreen, the_lock_button_opens_it_in_lock_mode) {
    EXPECT_EQ(ui_test::find_opt("lock_screen"), nullptr) << "made on first use";
    tap(ui_test::find("devinfo.lock"));
    ui_test_advance(40);
    EXPECT_TRUE(covers_screen());
    EXPECT_FALSE(hidden(ui_test::find("lock_screen.cancel")));
    EXPECT_EQ(action_text(), "Lock");
    EXPECT_EQ(text(ui_test::find("lock_screen.field")), "");
    // Opening the screen is only a request, so the panel does not count as locked yet.
    EXPECT_FALSE(ui_locked);
}

TEST_F(LockScreen, lock_sends_the_typed_password_with_on_and_reads_the_lock_word) {
    tap(ui_test::find("devinfo.lock"));
    type_password("s3cret");
    EXPECT_EQ(text(ui_test::find("lock_screen.field")), "******");
    // Cleared after the typing, so that only what the action button sends is counted.
    sent.clear();
    tap(ui_test::find("lock_screen.action"));
    ui_test_advance(60);
    ASSERT_EQ(texts_sent(CMD_COMMAND).size(), 1u);
    EXPECT_EQ(texts_sent(CMD_COMMAND)[0], "CMD=CHGLOCK\nPWD=s3cret\nLOCK=ON");
    // Besides the command, the lock word is asked for, as its value decides what happens to the
    // screen.
    EXPECT_TRUE(read_sent(PARAM_PANEL_LOCK));
    EXPECT_TRUE(lock_screen_visible()) << "only the mixer's lock word or cancel hides it";
}

TEST_F(LockScreen, cancel_hides_it_and_clears_the_locked_flag) {
    tap(ui_test::find("devinfo.lock"));
    // Something is typed before cancelling, so that the empty field at the next opening proves it
    // was cleared.
    type_password("abc");
    tap(ui_test::find("lock_screen.cancel"));
    EXPECT_FALSE(lock_screen_visible());
    EXPECT_FALSE(ui_locked);
    tap(ui_test::find("devinfo.lock"));
    EXPECT_EQ(text(ui_test::find("lock_screen.field")), "") << "opening clears the field";
}

TEST_F(LockScreen, the_mixer_locking_opens_the_unlock_screen_and_unlocking_hides_it) {
    mixer_reports(PARAM_PANEL_LOCK, 1);
    ui_test_advance(40);
    EXPECT_TRUE(covers_screen());
    // A locked panel offers no way out but the password, so there is no cancel button.
    EXPECT_TRUE(hidden(ui_test::find("lock_screen.cancel")));
    EXPECT_EQ(action_text(), "Unlock");
    EXPECT_TRUE(ui_locked);

    type_password("pw");
    sent.clear();
    tap(ui_test::find("lock_screen.action"));
    ui_test_advance(60);
    ASSERT_EQ(texts_sent(CMD_COMMAND).size(), 1u);
    EXPECT_EQ(texts_sent(CMD_COMMAND)[0], "CMD=CHGLOCK\nPWD=pw\nLOCK=OFF");
    EXPECT_TRUE(read_sent(PARAM_PANEL_LOCK));

    // The screen goes with the mixer's report of 0, not with the tap on Unlock.
    mixer_reports(PARAM_PANEL_LOCK, 0);
    EXPECT_FALSE(lock_screen_visible());
    EXPECT_FALSE(ui_locked);
    EXPECT_EQ(text(ui_test::find("lock_screen.field")), "");
}

// The mixer may report the same state again at any moment. Only a change may reset the screen, or
// a half-typed password would vanish.
TEST_F(LockScreen, a_repeated_locked_report_does_not_clear_what_is_being_typed) {
    mixer_reports(PARAM_PANEL_LOCK, 1);
    ui_test_advance(40);
    type_password("pw");
    mixer_reports(PARAM_PANEL_LOCK, 1);
    EXPECT_EQ(text(ui_test::find("lock_screen.field")), "**");
}

TEST_F(LockScreen, the_unlock_screen_covers_the_page_after_a_lock_from_the_lock_mode) {
    tap(ui_test::find("devinfo.lock"));
    type_password("pw");
    tap(ui_test::find("lock_screen.action"));
    // Here the report finds the screen already open in lock mode. It must still change over:
    // cancel goes, the action becomes Unlock and the password used for locking is cleared.
    mixer_reports(PARAM_PANEL_LOCK, 1);
    EXPECT_TRUE(covers_screen());
    EXPECT_TRUE(hidden(ui_test::find("lock_screen.cancel")));
    EXPECT_EQ(action_text(), "Unlock");
    EXPECT_EQ(text(ui_test::find("lock_screen.field")), "");
}

TEST_F(LockScreen, a_failed_lock_command_shows_a_red_toast) {
    tap(ui_test::find("devinfo.lock"));
    // A refusal keeps the screen open, so the user can try again or cancel.
    mixer_command_reply("CMD=CHGLOCK\nRESULT=BAD");
    EXPECT_EQ(toast_text(), "fail!");
    EXPECT_EQ(toast_color(), 0xF800);
    EXPECT_TRUE(lock_screen_visible());
}

TEST_F(LockScreen, the_typed_password_is_masked_in_the_trace) {
    // The switch is global, so its old value is put back before the checks, where a failed ASSERT
    // would leave the test early.
    const bool was = log_sent;
    log_sent = true;
    testing::internal::CaptureStdout();
    tap(ui_test::find("devinfo.lock"));
    type_password("Lk4pw");
    tap(ui_test::find("lock_screen.action"));
    ui_test_advance(60);
    const std::string out = testing::internal::GetCapturedStdout();
    log_sent = was;
    // Makes sure the command did go out; without it, the missing password in the trace would prove
    // nothing.
    ASSERT_EQ(texts_sent(CMD_COMMAND).size(), 1u);
    EXPECT_EQ(out.find("Lk4pw"), std::string::npos);
    // The trace may also show bytes in hex: 4C 6B 34 70 77 spells Lk4pw. Each is replaced by 2A,
    // the code of a star, five in all.
    EXPECT_EQ(out.find("4C6B347077"), std::string::npos);
    EXPECT_NE(out.find("2A2A2A2A2A"), std::string::npos) << "shown as stars";
}

} // namespace
} // namespace lock_test
