#pragma once
// "Save show" and "Open show": a whole mixer to and from a show file, through non-blocking file
// dialogs (the main loop, the link and the meters run on behind them). In Demo both work on the
// mixer inside this program at once. Connected to a mixer, "Open show" reads and checks the whole
// file first and only then writes it to the mixer (scenes, words, names, device name) with a
// progress overlay and a report of what was written and what failed; "Save show" reads the
// mixer's 16 stored scenes first. A refused file is named with its reason and changes nothing.

// Fills show_transfer_hooks.
void show_dialogs_install();

void show_save_clicked();
void show_open_clicked();

// What the dialogs do once a file is chosen; for tests, which have no one to pick a file.
void show_save_to(const char *path);
void show_open_from(const char *path);
