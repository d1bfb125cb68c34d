#pragma once
// Helpers for tests and tools: a fake-clock pass loop and simulated input on the Display.
// Positions are Display coordinates. Input goes through Qt events to the Display, exactly as a
// window system would deliver it; nothing is processed until the next pass (ui_test_advance).
#include "widgets/lvq/display.h"

#include <QImage>
#include <QPoint>

namespace lvq {

// Advances the fake clock in 5 ms steps; each step runs one pass (by default processEvents and
// timer_handler; the application replaces it with its own loop pass without the semaphore wait).
void ui_test_advance(uint32_t ms);
using ui_test_pass_fn = void (*)();
void ui_test_set_pass(ui_test_pass_fn pass);

void ui_test_press(const QPoint &p);
void ui_test_move(const QPoint &p);
void ui_test_release(const QPoint &p);
// press, 40 ms, release, 40 ms
void ui_test_click(const QPoint &p);
// angle delta in 1/8 degree (120 = one notch away from the user)
void ui_test_wheel(const QPoint &p, int delta);
void ui_test_key(int qt_key);
// The Display as a picture (device pixel ratio 1).
QImage ui_test_screenshot();
// Centre of an object in Display coordinates.
QPoint ui_test_center(const Obj *obj);

} // namespace lvq
