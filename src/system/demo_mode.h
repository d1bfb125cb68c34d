#pragma once
// Demo: a whole mixer inside this program (the simulator's engine behind the demo transport),
// seeded from the interface's own image, so that a show can be prepared without the mixer.

// Switches the link to the demo mixer and reads it whole. The first time (in this run of the
// program) the mixer is made, seeded with the interface's image and names; later it is the same
// mixer again, with everything done in it, so that a tap on the device list loses nothing.
bool demo_start();
// Back to the built-in transport; the demo mixer waits, untouched, for the next demo_start.
void demo_stop();
// The link is the demo mixer.
bool demo_running();
