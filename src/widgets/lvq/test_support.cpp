/*
 * Feeds simulated input to the default Display and moves time by hand. The input helpers send
 * their Qt events synchronously and do nothing when there is no default Display; ui_test_advance
 * then steps the fake clock and runs the pass held in g_pass, a single setting shared by all
 * callers.
 */
#include "widgets/lvq/test_support.h"

#include "platform/tick.h"
#include "widgets/lvq/timer.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace lvq {

namespace {

void default_pass() {
    QCoreApplication::processEvents();
    timer_handler();
}

ui_test_pass_fn g_pass = default_pass;

void send_mouse(QEvent::Type type, const QPoint &p, Qt::MouseButton button, Qt::MouseButtons buttons) {
    Display *d = disp_get_default();
    if (!d) return;
    QMouseEvent e(type, QPointF(p), d->mapToGlobal(QPointF(p)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &e);
}

} // namespace

void ui_test_set_pass(ui_test_pass_fn pass) {
    // Null brings the default pass back, so g_pass can be called without a check.
    g_pass = pass ? pass : default_pass;
}

void ui_test_advance(uint32_t ms) {
    if (!tick_is_fake()) tick_fake_enable(tick_get());
    // Only whole steps are taken: 12 ms runs three passes and advances 15, while 0 runs none.
    for (uint32_t t = 0; t < ms; t += 5) {
        tick_fake_advance(5);
        g_pass();
    }
}

void ui_test_press(const QPoint &p) {
    send_mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
}
void ui_test_move(const QPoint &p) {
    // No button causes a move, but the left one is listed as held, so this is a drag.
    send_mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
}
void ui_test_release(const QPoint &p) {
    send_mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
}

void ui_test_click(const QPoint &p) {
    ui_test_press(p);
    ui_test_advance(40);
    ui_test_release(p);
    ui_test_advance(40);
}

void ui_test_wheel(const QPoint &p, int delta) {
    Display *d = disp_get_default();
    if (!d) return;
    QWheelEvent w(QPointF(p), d->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(d, &w);
}

void ui_test_key(int qt_key) {
    Display *d = disp_get_default();
    if (!d) return;
    QKeyEvent press(QEvent::KeyPress, qt_key, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &press);
    QKeyEvent release(QEvent::KeyRelease, qt_key, Qt::NoModifier);
    QCoreApplication::sendEvent(d, &release);
}

QImage ui_test_screenshot() {
    Display *d = disp_get_default();
    if (!d) return {};
    // Changes made since the last pass may not be laid out yet.
    update_layout();
    return d->grab().toImage();
}

QPoint ui_test_center(const Obj *obj) {
    const Area &a = obj->coords();
    // The division drops a half: 10 to 19 gives 14.
    return {(a.x1 + a.x2) / 2, (a.y1 + a.y2) / 2};
}

} // namespace lvq
