/*
 * Drives the change-password dialog the way a user does, by taps and typed text, and checks what
 * goes out, which toast appears and whether the dialog stays visible. The fixture opens the dialog
 * from the device page, so a test starts at the point where fields can be filled. Replies from the
 * mixer are injected by hand, which lets a test look at the dialog between the request and its
 * answer. The last test also captures standard output to see what the send trace prints.
 */
#include "lock_fixture.h"

#include "find_obj.h"

#include "link/frame.h"
#include "pages/devinfo_page.h"
#include "system/password_dialog.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"

#include <string>

using namespace lvq;

namespace lock_test {
namespace {

// The value label of a field, by its name.
Obj *password_field(int field) {
    // Indexed by the PASSWORD_FIELD_ constants, so the order here must match theirs.
    static const char *const names[PASSWORD_FIELD_COUNT] = {"password_dialog.current", "password_dialog.new",
                                                            "password_dialog.confirm"};
    return ui_test::find(names[field]);
}

struct PasswordDialog : DeviceShell {
    void SetUp() override {
        DeviceShell::SetUp();
        open_entry(4);
        tap(ui_test::find("devinfo.password"));
        ui_test_advance(40);
    }
    static void fill(int field, const char *text) {
        tap(password_field(field));
        // A failed ASSERT leaves only this helper: the text is not typed, but the calling test
        // carries on.
        ASSERT_TRUE(secret_box_open()) << "passwords are typed into the masked box";
        type_and_accept(text);
    }
    static std::vector<std::string> commands_sent() { return texts_sent(CMD_COMMAND); }
};

TEST_F(PasswordDialog, opens_from_the_device_page_with_empty_fields) {
    ASSERT_TRUE(password_dialog_visible());
    for (int f = 0; f < PASSWORD_FIELD_COUNT; ++f)
        EXPECT_EQ(text(password_field(f)), "");
    EXPECT_EQ(text(obj_get_child(ui_test::find("password_dialog.change"), 0)), "Change Password");
    EXPECT_EQ(text(obj_get_child(ui_test::find("password_dialog.cancel"), 0)), "CANCEL");
}

TEST_F(PasswordDialog, mismatched_new_passwords_send_nothing) {
    fill(PASSWORD_FIELD_CURRENT, "old1");
    fill(PASSWORD_FIELD_NEW, "new2");
    fill(PASSWORD_FIELD_CONFIRM, "new3");
    tap(ui_test::find("password_dialog.change"));
    ui_test_advance(40);
    EXPECT_TRUE(commands_sent().empty());
    EXPECT_EQ(toast_text(), "Passwords do not match. Please try again.");
    // 0xF800 is pure red in RGB565; the success toast further down uses 0x07E0, pure green.
    EXPECT_EQ(toast_color(), 0xF800);
    EXPECT_TRUE(password_dialog_visible());
}

TEST_F(PasswordDialog, matching_passwords_send_the_change_and_wait_for_the_reply) {
    fill(PASSWORD_FIELD_CURRENT, "old1");
    fill(PASSWORD_FIELD_NEW, "new2");
    fill(PASSWORD_FIELD_CONFIRM, "new2");
    tap(ui_test::find("password_dialog.change"));
    // The count is asserted because the next line indexes the first message.
    ASSERT_EQ(commands_sent().size(), 1u);
    EXPECT_EQ(commands_sent()[0], "CMD=CHGPWD\nPWD=old1\nNEWPWD=new2");
    EXPECT_TRUE(password_dialog_visible());

    // An error reply keeps the dialog open, so the OK reply below reaches the same dialog without
    // a second tap on change.
    mixer_command_reply("CMD=CHGPWD\nRESULT=ERR");
    EXPECT_TRUE(password_dialog_visible());
    EXPECT_EQ(toast_text(), "change password fail!");
    EXPECT_EQ(toast_color(), 0xF800);

    mixer_command_reply("CMD=CHGPWD\nRESULT=OK");
    EXPECT_FALSE(password_dialog_visible());
    EXPECT_EQ(toast_text(), "change password success!");
    EXPECT_EQ(toast_color(), 0x07E0);
}

TEST_F(PasswordDialog, cancel_hides_and_reopening_starts_empty) {
    fill(PASSWORD_FIELD_CURRENT, "old1");
    tap(ui_test::find("password_dialog.cancel"));
    EXPECT_FALSE(password_dialog_visible());
    tap(ui_test::find("devinfo.password"));
    ASSERT_TRUE(password_dialog_visible());
    EXPECT_EQ(text(password_field(PASSWORD_FIELD_CURRENT)), "");
    // The wiped buffer is what goes out now.
    tap(ui_test::find("password_dialog.change"));
    // New and confirm are both empty and therefore match, so the message goes out with two empty
    // values. "old1" in it would mean that only the label was cleared.
    ASSERT_EQ(commands_sent().size(), 1u);
    EXPECT_EQ(commands_sent()[0], "CMD=CHGPWD\nPWD=\nNEWPWD=");
}

TEST_F(PasswordDialog, showing_the_device_page_again_closes_the_dialog) {
    open_entry(3);
    open_entry(4);
    EXPECT_FALSE(password_dialog_visible());
}

// Two upper-case digits per byte without separators: "Qx7old" becomes 5178376F6C64. The unsigned
// char matters, as a negative char would be widened and print as FFFFFF.. instead of two digits.
std::string hex_of(const std::string &s) {
    std::string out;
    char b[3];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02X", c);
        out += b;
    }
    return out;
}

TEST_F(PasswordDialog, no_password_reaches_a_label_the_log_or_the_sent_trace) {
    const bool was = log_sent;
    log_sent = true;
    testing::internal::CaptureStdout();
    fill(PASSWORD_FIELD_CURRENT, "Qx7old");
    fill(PASSWORD_FIELD_NEW, "Zq9new");
    fill(PASSWORD_FIELD_CONFIRM, "Zq9new");
    tap(ui_test::find("password_dialog.change"));
    ui_test_advance(100);
    const std::string out = testing::internal::GetCapturedStdout();
    // The flag is restored before the first ASSERT of this body, so a failure cannot leave tracing
    // on for later tests.
    log_sent = was;
    ASSERT_EQ(commands_sent().size(), 1u) << "the message went out";
    // Without this check the searches below would also pass on empty output.
    EXPECT_NE(out.find("S: "), std::string::npos) << "the frame was traced";
    for (const char *secret : {"Qx7old", "Zq9new"}) {
        EXPECT_EQ(out.find(secret), std::string::npos);
        EXPECT_EQ(out.find(hex_of(secret)), std::string::npos) << secret;
        for (int f = 0; f < PASSWORD_FIELD_COUNT; ++f)
            EXPECT_EQ(text(password_field(f)).find(secret), std::string::npos);
    }
    EXPECT_FALSE(text_entry_is_open());
}

} // namespace
} // namespace lock_test
