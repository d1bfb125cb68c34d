#pragma once
// Demo: a whole mixer inside this program (the simulator's engine behind the demo transport),
// seeded from the interface's own image, so that a show can be prepared without the mixer.

// Starts the mixer, switches the link to it and reads it whole. A demo already running is
// replaced by a new one seeded from the interface's image.
bool demo_start();
// Back to the built-in transport; the demo mixer and everything in it is gone.
void demo_stop();
bool demo_running();
