#pragma once
// Fingers on a simulated touch screen over the Display. Every touch event carries all the fingers
// that are down, as a touch screen reports them; a finger not named in a call keeps its place.
#include <QPoint>

#include <map>

class QPointingDevice;
class QWidget;

namespace ui_test {

class Fingers {
public:
    explicit Fingers(QWidget *display) : display_(display) {}
    void press(int id, const QPoint &p);
    void move(int id, const QPoint &p);
    void release(int id, const QPoint &p);
    // The window system takes the touch away (every finger is up).
    void cancel();

private:
    enum class change { press, move, release };
    void send(int id, const QPoint &p, change what);
    QWidget *display_;
    std::map<int, QPoint> down_;
};

// The simulated touch screen (created once per program).
QPointingDevice *touch_screen();

} // namespace ui_test
