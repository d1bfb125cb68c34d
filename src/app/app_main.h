#pragma once
// The program: start-up in its fixed order, the main loop and the interface's side of the
// connection supervision.
#include "app/core/cmdline.h"

class QWidget;

// Returns the exit code: 0 after a normal quit (or -mkdef), 1 for a refused option, -1 when the
// window cannot be created.
int app_main(int argc, char **argv);

// One pass of the main loop: wait for whichever comes first of a received frame, a window event
// or the next deadline (timers, input reads, animations, the senders' tick while anything is
// pending, the media client), then window events, the timer handler and the receive-and-dispatch
// pass when dispatch_enabled. While anything moves a pass comes at least every 20 ms; with
// nothing moving the loop sleeps until the next deadline. On the fake clock the wait is the plain 20 ms
// wait on rx_sem, which advances the clock.
void app_poll();
// The same pass without the semaphore wait (tests run it on the fake clock).
void app_poll_nowait();
// How long app_poll would sleep now at most, before frames or window events end the sleep: the
// next deadline, at most 20 ms while anything moves.
uint32_t app_loop_wait_ms();

// Start-up after the window exists: language, local probe, options, fonts, the interface, the
// device list (or the -connect mixer), the wheel handler and the supervision timer. 0, or 1 when
// an option was refused (the line has been printed).
int app_init(int argc, char **argv);
// The interface: parameter image, engine, transport, pages, ui_root with the navigation bar and
// the main page manager showing the home page; then rx_sem and dispatch_enabled.
void app_build_ui();
// Connects the interface to the engine's hook tables (ui_hooks, panel, scenes, supervision).
void app_hooks_install();

// The options of the main scan (valid after app_init).
const app_options &app_current_options();
// The main window, owner of dialogs (null before it exists).
QWidget *main_window_find();

// The wheel handler: a hidden focused object whose Left and Right keys become steps of control 0.
void app_wheel_install();
