#pragma once
// The lock screen: a full-screen cover with one masked password field. In lock mode (asked for on
// the device information page) it sends the lock command and can be cancelled; in unlock mode
// (the mixer reports the panel locked) it asks for the password that unlocks the panel, has no
// cancel button, and the interface ignores the control surface while it is shown. It is hidden by
// cancel or when the mixer reports the panel unlocked. Made on the active screen on first use.
#include "widgets/lvq/lvq.h"

enum lock_screen_mode : int { LOCK_SCREEN_LOCK, LOCK_SCREEN_UNLOCK };

void lock_screen_open(lock_screen_mode mode);
// Unlock mode; the dispatcher's hook.
void lock_screen_open_unlock();
// Hides the screen and wipes the password; does nothing before it exists.
void lock_screen_hide();

// Whether the screen exists and is shown. Tests reach its parts by name: "lock_screen",
// "lock_screen.field", "lock_screen.action", "lock_screen.cancel".
bool lock_screen_visible();
