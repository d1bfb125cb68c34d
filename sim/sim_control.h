#pragma once
#include <string>

struct sim_server;

// The control channel: one text command per line, one answer line, "OK ..." or "ERR ...".
// "help" lists the commands. Passwords and keys are never shown.
std::string sim_control_exec(sim_server *s, const std::string &line);
