#pragma once
// The factory-reset dialog: asks once, then sends the reset request and counts the seconds until
// the mixer reports the reset done (or the dialog is closed). Made on the active screen on first use.
#include "widgets/lvq/lvq.h"

#include <cstdint>

constexpr uint32_t RESET_COUNTER_MS = 1000;

// Shows the question and both buttons, hides the progress text.
void reset_dialog_open();
// Hides the dialog and stops the counter; does nothing before it exists.
void reset_dialog_close();

// Whether the dialog exists and is shown, and whether its seconds counter runs (false before the
// dialog exists). Tests reach its parts by name: "reset_dialog", "reset_dialog.question",
// ".progress", ".ok", ".cancel".
bool reset_dialog_visible();
bool reset_dialog_counter_running();
