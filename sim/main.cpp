// ktm20-sim: the KT-M20 mixer's control service on this computer.
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "sim_options.h"
#include "sim_server.h"

namespace {

sim_server *running = nullptr;

// The handler does no work of its own beyond passing on a stop request. Without a running server
// the pointer is null and the signal has no effect.
void on_signal(int) {
    if (running) sim_server_request_stop(running);
}

} // namespace

int main(int argc, char **argv) {
    sim_options opt;
    std::string error;
    switch (sim_options_parse(argc, argv, &opt, &error)) {
    case SIM_PARSE_HELP:
        fputs(sim_options_usage(), stdout);
        return 0;
    case SIM_PARSE_ERROR:
        fprintf(stderr, "ktm20-sim: %s\nTry 'ktm20-sim --help'.\n", error.c_str());
        return 2;
    case SIM_PARSE_OK:
        break;
    }
    // With SIGPIPE ignored, writing to a peer that has closed its stream returns an error instead
    // of ending the process.
    signal(SIGPIPE, SIG_IGN);
    static sim_server server;
    if (!sim_server_open(&server, opt, &error)) {
        fprintf(stderr, "ktm20-sim: %s\n", error.c_str());
        return 1;
    }
    // Set before the handlers are installed, so the very first signal finds the server, and
    // cleared once the run has returned.
    running = &server;
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    sim_server_run(&server);
    running = nullptr;
    sim_server_close(&server);
    sim_log(&server, "stopped");
    return 0;
}
