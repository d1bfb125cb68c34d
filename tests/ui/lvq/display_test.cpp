// The Display, its layers, the host text box and the window.
#include "lvq_fixture.h"

#include <QCloseEvent>
#include <QKeyEvent>

using namespace lvq;
using lvq_test::LvqTest;

namespace {
// Counters for the plain callback functions; the test that uses them sets them to zero first.
int g_accept, g_cancel;
void on_accept() {
    ++g_accept;
}
void on_cancel() {
    ++g_cancel;
}
} // namespace

TEST_F(LvqTest, the_display_stacks_screen_top_layer_system_layer_and_text_box) {
    EXPECT_EQ(display->size(), QSize(1280, 800));
    EXPECT_EQ(scr_act(), scr);
    // Qt paints sibling widgets in the order of the child list, so a higher index lies further on
    // top.
    const QObjectList &kids = display->children();
    const qsizetype s = kids.indexOf(scr), t = kids.indexOf(layer_top()), y = kids.indexOf(layer_sys());
    const qsizetype b = kids.indexOf(display->text_box());
    EXPECT_LT(s, t);
    EXPECT_LT(t, y);
    EXPECT_LT(y, b);
    // Both corners of an Area belong to it, so 0 to 1279 is 1280 pixels wide.
    EXPECT_EQ(scr->coords(), (Area{0, 0, 1279, 799}));
    EXPECT_EQ(layer_top()->coords(), (Area{0, 0, 1279, 799}));
    EXPECT_FALSE(display->text_box()->isVisible());
}

TEST_F(LvqTest, the_host_text_box_accepts_on_enter_cancels_on_escape_and_inserts_nothing) {
    HostTextBox *box = display->text_box();
    g_accept = g_cancel = 0;
    box->set_callbacks(on_accept, on_cancel);
    box->show_at(Area{100, 200, 299, 239}, QStringLiteral("12.5"));
    // Inclusive corners again: 299 - 100 + 1 = 200 wide and 239 - 200 + 1 = 40 high.
    EXPECT_EQ(box->geometry(), QRect(100, 200, 200, 40));
    EXPECT_TRUE(box->isVisible());
    // The whole text is selected on showing, which is why the minus sign typed next replaces it
    // instead of being added to it.
    EXPECT_EQ(box->textCursor().selectedText(), QStringLiteral("12.5"));
    QKeyEvent minus(QEvent::KeyPress, Qt::Key_Minus, Qt::NoModifier, QStringLiteral("-"));
    QCoreApplication::sendEvent(box, &minus);
    EXPECT_EQ(box->text(), QStringLiteral("-"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(box, &enter);
    EXPECT_EQ(g_accept, 1);
    EXPECT_EQ(box->text(), QStringLiteral("-")) << "Enter inserts no line";
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &esc);
    EXPECT_EQ(g_cancel, 1);
    box->close_box();
    EXPECT_FALSE(box->isVisible());
}

TEST_F(LvqTest, arrow_keys_go_to_the_text_box_while_it_has_focus) {
    Group *g = group_create();
    group_set_default(g);
    Obj *w = obj_create(scr);
    group_add_obj(g, w);
    static int keys;
    keys = 0;
    obj_add_event_cb(
        w, [](Event *) { ++keys; }, LV_EVENT_KEY, nullptr);
    display->activateWindow();
    display->text_box()->show_at(Area{0, 0, 99, 29}, QStringLiteral("x"));
    QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    // Whether the box really gets the focus depends on the platform activating the window, so this
    // half runs only when it did.
    if (display->text_box()->hasFocus()) {
        QCoreApplication::sendEvent(display.get(), &left);
        ui_test_advance(5);
        EXPECT_EQ(keys, 0);
    }
    display->text_box()->close_box();
    // With the box closed, the same key must reach the focused object through the default group.
    QCoreApplication::sendEvent(display.get(), &left);
    ui_test_advance(5);
    EXPECT_EQ(keys, 1);
    // The default group is cleared before the group is deleted, so that it does not go on pointing
    // at it.
    group_set_default(nullptr);
    group_del(g);
}

TEST(AppWindowTest, the_window_holds_a_1280_by_800_display_and_records_a_close) {
    AppWindow win(QStringLiteral("KT-M20"));
    EXPECT_EQ(win.windowTitle(), QStringLiteral("KT-M20"));
    EXPECT_EQ(win.display()->geometry(), QRect(0, 0, 1280, 800));
    EXPECT_TRUE(win.show_for_screen());
    // Checked before the event as well, so that the flag is known to come from the close and not
    // from showing the window.
    EXPECT_FALSE(win.close_requested());
    QCloseEvent close;
    QCoreApplication::sendEvent(&win, &close);
    EXPECT_TRUE(win.close_requested());
    EXPECT_TRUE(close.isAccepted());
}
