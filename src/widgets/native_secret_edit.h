#pragma once
// A second host text box for secrets (passwords): one line, masked echo, no input method, no copy
// or drag, no context menu. It sits where the ordinary host box would, as a child of the Display.
// Its text never leaves it except through native_secret_edit_take_text, which also empties it.
#include <cstddef>

class QWidget;

// Moves the box to the rectangle (Display coordinates), shows it with the text (UTF-8) fully
// selected and gives it the keyboard focus. False when there is no display.
bool native_secret_edit_show(int x, int y, int width, int height, const char *text);
// Hides and empties the box (with its undo history); the focus goes back to the Display.
void native_secret_edit_hide();
bool native_secret_edit_visible();
// The box's text as UTF-8, at most size - 1 bytes (never half a character), terminated. The box
// is emptied and the intermediate copies are overwritten before they are freed.
void native_secret_edit_take_text(char *buffer, size_t size);

// Where Enter and Esc go; null: nothing.
using native_secret_edit_key_fn = void (*)();
void native_secret_edit_set_keys(native_secret_edit_key_fn on_accept, native_secret_edit_key_fn on_cancel);

// The box widget of the current display (null before the first show); for tests.
QWidget *native_secret_edit_widget();

// Overwrites n bytes in a way the compiler does not drop.
void native_secret_wipe(void *p, size_t n);
