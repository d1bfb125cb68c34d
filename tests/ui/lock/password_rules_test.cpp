// The password rules that the change-password dialog and the lock screen share: one table of typed
// passwords run against both. A refused password leaves the field as it was and is never sent; an
// accepted one shows one star per character and is the one that goes out.
#include "lock_fixture.h"

#include "find_obj.h"

#include "link/frame.h"
#include "widgets/ui_toolkit.h"

#include <ostream>
#include <string>

using namespace lvq;

namespace lock_test {
namespace {

// Where a password is typed and how it travels.
struct PasswordSurface {
    const char *name;
    const char *open;   // the device page's button that opens it
    const char *field;  // the value label the password is typed into
    const char *send;   // the button that sends the message
    const char *cancel; // the button that hides it
    const char *before; // the message up to the password
    const char *after;  // the message after the password
    const char *twin;   // a field that must repeat the password before it is sent, or null
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const PasswordSurface &c, std::ostream *os) {
    *os << c.name;
}

const PasswordSurface SURFACES[] = {
    {"current_password", "devinfo.password", "password_dialog.current", "password_dialog.change",
     "password_dialog.cancel", "CMD=CHGPWD\nPWD=", "\nNEWPWD=", nullptr},
    {"new_password", "devinfo.password", "password_dialog.new", "password_dialog.change",
     "password_dialog.cancel", "CMD=CHGPWD\nPWD=\nNEWPWD=", "", "password_dialog.confirm"},
    {"lock_screen", "devinfo.lock", "lock_screen.field", "lock_screen.action", "lock_screen.cancel",
     "CMD=CHGLOCK\nPWD=", "\nLOCK=ON", nullptr},
};

constexpr const char *TOO_LONG = "Password length must not exceed 8 characters.";
constexpr const char *HAS_SPACE = "Password cannot contain spaces.";

struct PasswordCase {
    const char *typed;
    const char *refusal; // the red toast's text; null when the password is taken
    const char *stars;   // what the field shows when it is taken
};

const PasswordCase CASES[] = {
    {"", nullptr, ""}, // the empty password (a mixer without one)
    {"a", nullptr, "*"},
    {"12345678", nullptr, "********"},
    {"密码密码密码密码", nullptr, "********"}, // 8 characters in 24 bytes
    {"123456789", TOO_LONG, nullptr},
    {"密码密码密码密码密", TOO_LONG, nullptr},
    {"1234 56789", TOO_LONG, nullptr}, // the length is checked first
    {"ab cd", HAS_SPACE, nullptr},
    {" ", HAS_SPACE, nullptr},
    {"abc ", HAS_SPACE, nullptr},
};

struct PasswordRules : DeviceShell, ::testing::WithParamInterface<PasswordSurface> {
    void SetUp() override {
        DeviceShell::SetUp();
        open_entry(4);
    }
    static void type_password(const char *field, const char *text) {
        tap(ui_test::find(field));
        ASSERT_TRUE(secret_box_open()) << "passwords are typed into the masked box";
        type_and_accept(text);
    }
};

TEST_P(PasswordRules, the_table_of_passwords_is_taken_or_refused_with_its_toast) {
    const PasswordSurface &s = GetParam();
    for (const PasswordCase &c : CASES) {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        tap(ui_test::find(s.open));
        ASSERT_NO_FATAL_FAILURE(type_password(s.field, "keep"));
        ASSERT_EQ(text(ui_test::find(s.field)), "****");
        ASSERT_FALSE(toast_shown());

        ASSERT_NO_FATAL_FAILURE(type_password(s.field, c.typed));
        if (c.refusal) {
            EXPECT_EQ(text(ui_test::find(s.field)), "****") << "the field keeps what it had";
            EXPECT_TRUE(toast_shown());
            EXPECT_EQ(toast_text(), c.refusal);
            EXPECT_EQ(toast_color(), 0xF800);
        } else {
            EXPECT_EQ(text(ui_test::find(s.field)), c.stars);
            EXPECT_FALSE(toast_shown());
        }
        ui_test_advance(3200); // the refusal toast takes every touch for 3 s

        const std::string expected = c.refusal ? "keep" : c.typed;
        if (s.twin) {
            ASSERT_NO_FATAL_FAILURE(type_password(s.twin, expected.c_str()));
        }
        sent.clear();
        tap(ui_test::find(s.send));
        const std::vector<std::string> messages = texts_sent(CMD_COMMAND);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], s.before + expected + s.after);
        tap(ui_test::find(s.cancel));
        ui_toast_hide();
    }
}

INSTANTIATE_TEST_SUITE_P(Both, PasswordRules, ::testing::ValuesIn(SURFACES),
                         [](const ::testing::TestParamInfo<PasswordSurface> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
} // namespace lock_test
