// The keyboard's shortcuts on the interface as start-up builds it: Page Up / Page Down, Escape,
// Alt+1 ... Alt+5 and F1.
#include "pages_fixture.h"

#include "find_obj.h"

#include "app/app_main.h"
#include "model/param.h"
#include "model/strip.h"
#include "pages/layer_page.h"
#include "values/value_step.h"
#include "system/help_overlay.h"
#include "system/lock_screen.h"
#include "system/page_manager.h"
#include "system/password_dialog.h"
#include "system/reset_dialog.h"
#include "widgets/channel_strip.h"
#include "widgets/lvq/widgets/dropdown.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/text_entry.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <string>

using namespace lvq;
using pages_test::PageShell;

namespace {

// The tests act on the shell that PageShell builds, with the application's wheel handling
// installed on top. Input goes in as Qt events, and each helper then calls ui_test_advance(40), so
// a test can check the result straight after the call.
struct KeyTest : PageShell {
    void SetUp() override {
        PageShell::SetUp();
        app_wheel_install();
        ui_test_advance(40);
    }
    // A key as the window system delivers it to the Display.
    static void key(int qt_key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // sendEvent hands the event to the Display itself and returns once it is handled, so the
        // focus plays no part here. It takes no ownership, which is why the events can live on the
        // stack.
        lvq::Display *d = disp_get_default();
        QKeyEvent press(QEvent::KeyPress, qt_key, mods);
        QCoreApplication::sendEvent(d, &press);
        // The release follows in the same call, so no key counts as held when the next one is
        // pressed.
        QKeyEvent release(QEvent::KeyRelease, qt_key, mods);
        QCoreApplication::sendEvent(d, &release);
        ui_test_advance(40);
    }
    void show_page(int32_t id, int32_t arg) {
        ui_switch_page(id, arg);
        ui_test_advance(40);
    }
    // Writes of one word since the last clear of the sent frames.
    static std::vector<uint16_t> writes_of(ParamId id) {
        std::vector<uint16_t> out;
        // Repeats are kept: a word written twice appears twice, which lets a test tell one write
        // from several.
        for (const auto &[wid, value] : written())
            if (wid == id) out.push_back(value);
        return out;
    }
};

// ---- Page Up / Page Down ----

struct page_step_case {
    int qt_key;
    uint16_t start;
    uint16_t expected; // the pan word: 100 is the centre, 0 and 200 the ends
};

// Page Up adds 10 to the pan word and Page Down takes 10 away, held within 0 to 200: 195 + 10
// stops at 200 and 4 - 10 at 0. At an end the key changes nothing and sends nothing.
TEST_F(KeyTest, page_keys_step_the_selected_pan_ten_notches_with_one_write) {
    // The ends last: their own writes would hide those of the clamping cases.
    const page_step_case cases[] = {
        {Qt::Key_PageUp, 100, 110}, {Qt::Key_PageDown, 100, 90}, {Qt::Key_PageUp, 150, 160},
        {Qt::Key_PageUp, 195, 200}, {Qt::Key_PageDown, 4, 0},    {Qt::Key_PageUp, 200, 200},
        {Qt::Key_PageDown, 0, 0},
    };
    show_page(PAGE_HOME_LAYER, 0);
    Obj *strip = layer_page_strip(0, 5);
    ASSERT_NE(strip, nullptr);
    const ParamId pan = param_strip_word(STRIP_GROUP_INPUT, 5, IN_PAN);
    Obj *slider = channel_strip_get_pan_slider(strip);
    ui_test_click(center(slider)); // a tap in the middle selects the pan for the encoder
    ui_test_advance(100);
    // The keys act on the selected control, so without the selection the cases below would say
    // nothing about the step.
    ASSERT_TRUE(obj_has_state(slider, LV_STATE_CHECKED));
    // Unanswered writes of earlier cases may be sent again: only this case's own values count.
    std::vector<uint16_t> earlier;
    for (const page_step_case &c : cases) {
        SCOPED_TRACE(std::to_string(c.qt_key) + " from " + std::to_string(c.start));
        // Set as a word from the interface is set: shown and written.
        value_get_store_fn()(pan, c.start);
        // The start values are collected, and writes equal to one of them are left out below. Had
        // 200 been a start before the 195 case, the expected write of 200 would have been dropped
        // too.
        earlier.push_back(c.start);
        // The write of the start value gets time to go out before the record is cleared, so that
        // the key's own write stands apart.
        ui_test_advance(200);
        sent.clear();
        key(c.qt_key);
        ui_test_advance(60);
        EXPECT_EQ(param_image[pan], c.expected);
        // The strip counts from the centre: word 110 reads as 10, word 0 as -100.
        EXPECT_EQ(channel_strip_get_pan(strip), static_cast<int32_t>(c.expected) - 100);
        std::vector<uint16_t> own;
        for (uint16_t w : writes_of(pan))
            if (std::find(earlier.begin(), earlier.end(), w) == earlier.end()) own.push_back(w);
        if (c.expected != c.start) {
            // The whole list is compared, so ten single steps (101, 102 and so on) fail just as a
            // doubled write does.
            EXPECT_EQ(own, (std::vector<uint16_t>{c.expected}));
        } else {
            // Start and expected are equal at the ends only, such as Page Up at 200; the key must
            // not send the unchanged word again.
            EXPECT_EQ(own, std::vector<uint16_t>{});
        }
    }
}

// Both kinds of key move one word, the arrows by 1 and the page keys by 10. Left raises it and
// Right lowers it: 100, Left 101, Page Up 111, Right 110, Page Down 100.
TEST_F(KeyTest, page_keys_step_the_same_control_as_the_arrow_keys) {
    show_page(PAGE_HOME_LAYER, 0);
    const ParamId pan = param_strip_word(STRIP_GROUP_INPUT, 5, IN_PAN);
    param_image[pan] = 100;
    // nothing selected: neither moves anything
    key(Qt::Key_Left);
    key(Qt::Key_PageUp);
    EXPECT_EQ(param_image[pan], 100);
    ui_test_click(center(channel_strip_get_pan_slider(layer_page_strip(0, 5))));
    ui_test_advance(100);
    // Set again after the tap, so the numbers below hold whatever the tap did to the word.
    param_image[pan] = 100;
    ui_test_advance(60);
    key(Qt::Key_Left);
    EXPECT_EQ(param_image[pan], 101);
    key(Qt::Key_PageUp);
    EXPECT_EQ(param_image[pan], 111);
    key(Qt::Key_Right);
    EXPECT_EQ(param_image[pan], 110);
    key(Qt::Key_PageDown);
    EXPECT_EQ(param_image[pan], 100);
}

// ---- Escape ----

TEST_F(KeyTest, escape_closes_an_open_dropdown_list) {
    Obj *dd = dropdown_create(scr_act());
    dropdown_set_options(dd, "one\ntwo\nthree");
    // The middle option is chosen, so that a fall back to the first or a move to another would
    // show.
    dropdown_set_selected(dd, 1);
    dropdown_open(dd);
    ui_test_advance(40);
    ASSERT_TRUE(dropdown_is_open(dd));
    key(Qt::Key_Escape);
    EXPECT_FALSE(dropdown_is_open(dd));
    EXPECT_EQ(dropdown_get_selected(dd), 1); // closed without a choice
    // The list was put on the shell's own screen, so the test takes it away itself.
    obj_del(dd);
}

// The two functions are plain pointers. Openers that need an argument are wrapped in lambdas
// without captures, which convert to such a pointer.
struct dialog_case {
    const char *name;
    void (*open)();
    bool (*visible)();
    bool escape_closes;
};

// The lock screen appears twice because its mode decides: Escape withdraws the request to lock,
// but must not remove the screen that asks for the unlock password.
TEST_F(KeyTest, escape_closes_dialogs_but_never_the_screen_of_a_locked_panel) {
    const dialog_case cases[] = {
        {"reset", reset_dialog_open, reset_dialog_visible, true},
        {"password", [] { password_dialog_open(scr_act()); }, password_dialog_visible, true},
        {"lock (asking to lock)", [] { lock_screen_open(LOCK_SCREEN_LOCK); }, lock_screen_visible, true},
        {"unlock (panel locked)", [] { lock_screen_open(LOCK_SCREEN_UNLOCK); }, lock_screen_visible, false},
    };
    for (const dialog_case &c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ui_test_advance(40);
        ASSERT_TRUE(c.visible());
        key(Qt::Key_Escape);
        EXPECT_EQ(c.visible(), !c.escape_closes);
        key(Qt::Key_Escape); // a second one changes nothing more
        EXPECT_EQ(c.visible(), !c.escape_closes);
        // All three are closed whichever case ran. The unlock screen survives both Escapes and
        // would otherwise stay up after its case.
        lock_screen_hide();
        password_dialog_close();
        reset_dialog_close();
        ui_test_advance(40);
    }
}

// The locked screen must keep the key to itself and not pass it on to the dialog below.
TEST_F(KeyTest, escape_over_the_locked_panel_closes_nothing_beneath_it) {
    reset_dialog_open();
    lock_screen_open(LOCK_SCREEN_UNLOCK);
    ui_test_advance(40);
    key(Qt::Key_Escape);
    EXPECT_TRUE(lock_screen_visible());
    EXPECT_TRUE(reset_dialog_visible());
    lock_screen_hide();
    // The same key now closes the dialog, which shows that the lock screen alone had held it back.
    key(Qt::Key_Escape);
    EXPECT_FALSE(reset_dialog_visible());
}

// Kept outside the test because the callback is a plain function and cannot capture. Each pass
// sets it to "none" first, so that value remaining means the callback did not run.
std::string g_entry_result;
void entry_result(Obj *, uint16_t, uint8_t, void *, const char *text) {
    g_entry_result = text;
}

TEST_F(KeyTest, escape_cancels_the_text_entry_wherever_the_focus_is) {
    for (bool focus_on_display : {false, true}) {
        SCOPED_TRACE(focus_on_display ? "focus on the display" : "focus in the box");
        g_entry_result = "none";
        const Area rect{100, 100, 300, 140};
        text_entry_open(entry_result, &rect, nullptr, 3000, 0, nullptr, "abc");
        ui_test_advance(40);
        ASSERT_TRUE(text_entry_is_open());
        lvq::Display *d = disp_get_default();
        if (focus_on_display) d->setFocus(Qt::OtherFocusReason);
        // The cast gives both branches of the conditional one common type. The event goes to the
        // chosen widget directly, so each pass tests that widget's own handling of Escape.
        QWidget *target = focus_on_display ? static_cast<QWidget *>(d) : d->text_box();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &press);
        ui_test_advance(40);
        EXPECT_FALSE(text_entry_is_open());
        EXPECT_FALSE(d->text_box()->isVisible());
        // Cancelling reports nothing at all, not even an empty text.
        EXPECT_EQ(g_entry_result, "none");
    }
}

// ---- Alt+1 ... Alt+5 ----

struct nav_case {
    int qt_key;
    int32_t page;
    int layer; // the layer page's layer, -1 for other pages
};

// Each digit is tried after each of the other four, 5 x 4 = 20 switches. That includes 2 after 3,
// where the page stays and only its layer changes.
TEST_F(KeyTest, alt_and_a_digit_switch_pages_as_the_navigation_bar_does) {
    const nav_case cases[] = {
        {Qt::Key_1, PAGE_HOME, -1},   {Qt::Key_2, PAGE_HOME_LAYER, 0}, {Qt::Key_3, PAGE_HOME_LAYER, 1},
        {Qt::Key_4, PAGE_PLAYER, -1}, {Qt::Key_5, PAGE_SETTING, -1},
    };
    for (const nav_case &c : cases) {
        for (const nav_case &from : cases) {
            // Rows are compared by address, since the page id is the same for digits 2 and 3.
            if (&from == &c) continue;
            SCOPED_TRACE(std::to_string(c.qt_key - Qt::Key_0) + " after " +
                         std::to_string(from.qt_key - Qt::Key_0));
            key(from.qt_key, Qt::AltModifier);
            ASSERT_EQ(ui_current_page_id(), from.page);
            key(c.qt_key, Qt::AltModifier);
            EXPECT_EQ(ui_current_page_id(), c.page);
            if (c.layer >= 0) {
                EXPECT_EQ(layer_page_visible_layer(), c.layer);
            }
            // Qt's digit keys have consecutive codes, so Key_1 gives item 0 and Key_5 item 4. That
            // item alone may be checked on the bar.
            const int item = c.qt_key - Qt::Key_1;
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(obj_has_state(ui_test::find("nav_bar.item" + std::to_string(i)), LV_STATE_CHECKED),
                          i == item)
                    << "item " << i;
        }
    }
}

// Alt must be the only modifier: no modifier, Ctrl, or Shift along with Alt leaves the page as it
// is. The test starts on another page than digit 1 leads to, so a wrong switch would show.
TEST_F(KeyTest, digits_without_alt_or_under_a_dialog_switch_nothing) {
    show_page(PAGE_SETTING, 0);
    key(Qt::Key_1);
    key(Qt::Key_1, Qt::ControlModifier);
    key(Qt::Key_1, Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(ui_current_page_id(), PAGE_SETTING);
    reset_dialog_open();
    ui_test_advance(40);
    key(Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(ui_current_page_id(), PAGE_SETTING); // a tap on the bar would not reach it either
    reset_dialog_close();
    ui_test_advance(40);
    // The same key works once the dialog is gone, so the dialog was what stopped it.
    key(Qt::Key_1, Qt::AltModifier);
    EXPECT_EQ(ui_current_page_id(), PAGE_HOME);
}

// ---- F1 ----

TEST_F(KeyTest, f1_shows_the_key_help_and_f1_escape_or_a_tap_close_it) {
    EXPECT_FALSE(help_overlay_visible());
    key(Qt::Key_F1);
    ASSERT_TRUE(help_overlay_visible());
    // it lists the keys
    std::string keys;
    // The six key names are joined with a bar after each, so one comparison checks texts and
    // order.
    for (int i = 0; i < 6; ++i)
        keys += std::string(label_get_text(ui_test::find("key_help.key" + std::to_string(i)))) + "|";
    EXPECT_EQ(keys, "Left / Right|PgUp / PgDn|Esc|Alt+1 ... Alt+5|F1|F11|");
    EXPECT_STREQ(label_get_text(ui_test::find("key_help.text3")), "HOME / LAYER / AUX / MEDIA / SYSTEM");
    EXPECT_STREQ(label_get_text(ui_test::find("key_help.text5")), "Full screen on or off");
    key(Qt::Key_F1);
    EXPECT_FALSE(help_overlay_visible());

    // The help is opened anew for each way of closing it: F1 above, Escape here and a tap below.
    key(Qt::Key_F1);
    ASSERT_TRUE(help_overlay_visible());
    key(Qt::Key_Escape);
    EXPECT_FALSE(help_overlay_visible());

    key(Qt::Key_F1);
    ASSERT_TRUE(help_overlay_visible());
    ui_test_click(QPoint(20, 780));
    ui_test_advance(40);
    EXPECT_FALSE(help_overlay_visible());
}

// One Escape closes one layer, the topmost first: the help goes with the first and the reset
// dialog with the second.
TEST_F(KeyTest, escape_closes_the_help_before_the_dialog_beneath) {
    reset_dialog_open();
    key(Qt::Key_F1);
    key(Qt::Key_Escape);
    EXPECT_FALSE(help_overlay_visible());
    EXPECT_TRUE(reset_dialog_visible());
    key(Qt::Key_Escape);
    EXPECT_FALSE(reset_dialog_visible());
}

} // namespace
