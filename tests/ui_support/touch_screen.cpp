/*
 * Sends multi-finger touch events to one widget from a shared simulated device. down_ remembers
 * where each finger was last put, so that an event for one finger can also report the others.
 */
#include "touch_screen.h"

#include <QCoreApplication>
#include <QPointingDevice>
#include <QTest>
#include <QTouchEvent>

namespace ui_test {

QPointingDevice *touch_screen() {
    static QPointingDevice *dev = QTest::createTouchDevice();
    return dev;
}

void Fingers::send(int id, const QPoint &p, change what) {
    // The sequence is sent when seq is destroyed at the end of this function, so all fingers added
    // below travel in one event.
    auto seq = QTest::touchEvent(display_, touch_screen());
    for (const auto &[other, at] : down_)
        if (other != id) seq.move(other, at); // unchanged position: a finger holding still
    switch (what) {
    case change::press:
        seq.press(id, p);
        down_[id] = p;
        break;
    case change::move:
        seq.move(id, p);
        down_[id] = p;
        break;
    case change::release:
        seq.release(id, p);
        down_.erase(id);
        break;
    }
}

void Fingers::press(int id, const QPoint &p) {
    send(id, p, change::press);
}
void Fingers::move(int id, const QPoint &p) {
    send(id, p, change::move);
}
void Fingers::release(int id, const QPoint &p) {
    send(id, p, change::release);
}

void Fingers::cancel() {
    // A cancel event carries no points, so the remembered fingers are dropped together afterwards.
    QTouchEvent e(QEvent::TouchCancel, touch_screen());
    QCoreApplication::sendEvent(display_, &e);
    down_.clear();
}

} // namespace ui_test
