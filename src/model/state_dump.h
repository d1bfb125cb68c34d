#pragma once
#include <string>

// The interface's picture of the mixer as text, for comparing it with the mixer from outside
// (soak runs, end-to-end tests). One line each, in this order:
//   ID VALUE        every parameter word, ids 0-2606, both decimal
//   strip N NAME    strip names, N 0-39
//   scene N NAME    scene names, N 1-16
// NAME is the rest of the line (possibly empty). Bytes below 0x20, 0x7F and the backslash are
// written as \xHH, so a name always stays on its line; other bytes are written as stored.
std::string state_dump_text();

// Writes the text to path through a temporary file next to it and a rename, so a reader never
// sees half a file. False when it cannot be written.
bool state_dump_write(const char *path);
