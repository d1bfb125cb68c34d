#pragma once
// The keyboard beyond Left and Right (one step of the focused control, done by the Display):
// Page Up / Page Down step the same control ten notches at once with one write, Escape closes the
// open picker or dialog (the text entry cancels; the lock screen of a locked panel stays),
// Alt+1 ... Alt+5 tap the navigation bar's items (home, fader layer, aux, media, settings) and F1
// shows the key help.
#include <QtCore/qnamespace.h>

constexpr int KEY_PAGE_STEPS = 10;

// Sets the Display's key hook to key_shortcuts_handle.
void key_shortcuts_install();
// Whether the key was used.
bool key_shortcuts_handle(int qt_key, Qt::KeyboardModifiers modifiers);

// The single actions, for the handler and tests.
// Sends the key (LV_KEY_LEFT or LV_KEY_RIGHT) to the focused control `count` times; whatever words
// the steps change are written once each, with their final value.
void key_step_many(uint32_t lv_key, int count);
// Closes the topmost open thing; false when there was nothing Escape may close.
bool key_escape();
// Taps navigation item 0..4 when a tap could reach it (no dialog or cover over it).
bool key_nav_item(int index);
