#pragma once
#include <cstdint>
#include <string>

#include "sim_engine.h"

struct sim_options {
    std::string bind = "127.0.0.1";
    int port = LINK_UDP_PORT;
    int tcp_port = -1;     // -1: no TCP service
    std::string serial;    // "", "pty" or a device path
    int control_port = -1; // -1: no control port
    bool control_stdin = false;
    std::string state_path;
    std::string show_path; // a show file to start from (over the state file, which keeps it)
    bool sync = false;
    std::string media = "demo";
    bool disk = true;
    uint64_t seed = 1;
    bool verbose = false;
    bool quiet = false;
    // UDP clients: at most this many are known (the one heard from longest ago makes room), and
    // one silent this long is forgotten, so forged one-shot senders cannot make the mixer send
    // reports and status frames to thousands of addresses.
    size_t udp_clients_max = 64;
    uint32_t udp_client_forget_ms = 30000;
    sim_config config;
};

enum sim_parse_result { SIM_PARSE_OK, SIM_PARSE_HELP, SIM_PARSE_ERROR };

sim_parse_result sim_options_parse(int argc, char **argv, sim_options *opt, std::string *error);
const char *sim_options_usage();
