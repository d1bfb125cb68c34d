#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "link/transport.h"
#include "model/show_file.h"

// The mixer inside the interface's own process, for Demo: the simulator's engine (no sockets)
// behind the demo transport. Frames the interface sends go to the engine at once; the engine's
// answers, reports and media stream wait until the interface's receive step takes them, as they
// would from a real link. Main thread only; no threads of its own.

// Starts a new mixer seeded with the interface's image and names (scene names 1-16, strip names
// 0-39; null pointers leave the defaults), with the built-in demo disk in its USB port. A mixer
// already running is replaced.
bool sim_inproc_start(const uint16_t *image, const char (*strip_names)[32], const char (*scene_names)[32],
                      uint32_t now);
void sim_inproc_stop();
bool sim_inproc_running();

// The backend the demo transport hands its frames to.
extern const link_backend sim_inproc_backend;

// The whole mixer as a show, and a show loaded into it (every connected interface then reads it
// again). False when no mixer runs.
bool sim_inproc_show_get(show_data *show);
bool sim_inproc_show_put(const show_data &show, uint32_t now);

// A control-channel command line run against the mixer ("strip 3", "scene word 3 100"...), for
// tests; "ERR not running" when no mixer runs.
std::string sim_inproc_control(const std::string &line);
