#pragma once
// The window's own start-up options (-fullscreen, -scale F) and its size, place and full-screen
// state, remembered in the settings file's section "window" (keys X, Y, WIDTH, HEIGHT, FULLSCREEN).
#include <QList>
#include <QRect>

#include <string>

namespace lvq {
class AppWindow;
}

struct window_options {
    bool full_screen = false; // -fullscreen
    double scale = 0.0;       // -scale F, 0 when not given
};

// The usage lines of the two options, for -help.
extern const char WINDOW_USAGE[];

// Takes "-fullscreen" and "-scale F" out of argv (argc shrinks; the rest keeps its order), so that
// the main scan never sees them. False with *message (ending in '\n') when -scale has no value or a
// value that is not a number from 0.5 to 4.
bool window_options_take(int *argc, char **argv, window_options *out, std::string *message);

struct window_saved {
    bool has_geometry = false;
    QRect geometry; // the window's inside, in desktop coordinates
    bool full_screen = false;
};

window_saved window_state_read();
// Writes the keys whose value differs from the file's (nothing when all are the same); 0 or -1.
int window_state_write(const QRect &geometry, bool full_screen);

// The saved geometry moved and cut to fit the screen that holds most of it (the first screen,
// normally the primary, when none does), and no smaller than the smallest window. `screens` are
// the screens' available rectangles; with none the geometry is returned unchanged.
QRect window_geometry_clamp(const QRect &saved, const QList<QRect> &screens);

// Opens the window where it was last time (clamped to a screen that exists) or as a first start
// would, in full screen when asked or remembered; a forced scale sizes the window to the scaled
// surface. False without a screen.
bool window_show(lvq::AppWindow *window, const window_options &options);
