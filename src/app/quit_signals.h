#pragma once

// SIGTERM and SIGINT end the program as closing the window does: the handler only writes one byte
// into a pipe (async-signal-safe); a socket notifier on the main thread reads it and sets
// quit_requested, so the main loop ends and the exit work runs as usual. SIGUSR1 calls on_usr1 on
// the main thread (the state dump of a running program); null ignores it. Needs the QApplication.
// False when the pipe or the handlers cannot be set up.
bool quit_signals_install(void (*on_usr1)() = nullptr);
// Puts the default handlers back and closes the pipe.
void quit_signals_remove();
