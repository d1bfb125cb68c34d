#pragma once
// The host's native text box for typing (so the host's input methods work): lvq's host text box
// over the window. Enter accepts and inserts nothing, Esc cancels; both go to the text-entry
// controller through the key callbacks.
#include <cstddef>

class QFont;

// Prepares the box (font, empty text, hidden). False when there is no display yet.
bool native_edit_create();
// Moves the box to the rectangle (window coordinates), shows it with the text (UTF-8) fully
// selected and gives it the keyboard focus.
void native_edit_show(int x, int y, int width, int height, const char *text);
void native_edit_hide();
bool native_edit_visible();
// The box's text as UTF-8, at most size - 1 bytes (never half a character), terminated.
void native_edit_get_text(char *buffer, size_t size);

// The font the box types in (the interface font at the 24-pixel cell; Qt's default without one).
QFont native_edit_font();

// Where Enter and Esc go (text_entry_accept and text_entry_cancel); null: nothing.
using native_edit_key_fn = void (*)();
void native_edit_set_keys(native_edit_key_fn on_accept, native_edit_key_fn on_cancel);
