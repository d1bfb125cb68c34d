#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "link/frame.h"
#include "sim_engine.h"
#include "sim_faults.h"
#include "sim_options.h"

// The simulator's sockets and event loop: one thread, poll(). Every readable socket is drained,
// the frames go to the engine, the state file is rewritten when the engine changed it, and only
// then do the answers leave, through the fault injection.

struct sim_link_stats {
    uint64_t datagrams_in = 0;
    uint64_t datagrams_out = 0;
    uint64_t unreadable = 0; // datagrams without a single valid frame
    uint64_t send_errors = 0;
    uint64_t saves = 0;
    uint64_t save_errors = 0;
};

struct sim_stream {
    int fd = -1;
    int peer = 0;
    bool control = false;
    bool serial = false;
    uint8_t storage[4096];
    byte_ring ring;
    std::string line;
    std::string outbuf;
};

struct sim_delayed {
    uint32_t due;
    sim_packet packet;
};

enum sim_endpoint_kind { SIM_EP_UDP, SIM_EP_STREAM };

struct sim_endpoint {
    sim_endpoint_kind kind;
    sockaddr_in addr; // UDP
    int fd;           // stream
};

struct sim_server {
    sim_options opt;
    std::unique_ptr<sim_engine> engine;
    sim_faults faults;
    sim_link_stats link;
    int udp_fd = -1;
    int bcast_fd = -1; // the .255 address of the bound network, for discovery
    int tcp_fd = -1;
    int control_fd = -1;
    int pty_slave_fd = -1;
    int wake[2] = {-1, -1};
    uint16_t udp_port = 0, tcp_port = 0, control_port = 0;
    std::string serial_name;
    std::vector<std::unique_ptr<sim_stream>> streams; // protocol and control connections
    std::unique_ptr<sim_stream> stdin_control;
    std::unordered_map<uint64_t, int> udp_peers;
    std::unordered_map<int, sim_endpoint> endpoints;
    std::vector<sim_delayed> delayed;
    int next_peer = 1;
    uint32_t last_gc = 0;
    std::atomic<bool> stop{false};
    std::string save_error; // last persistence failure, reported once
};

// Loads the state, reads the media tree, binds every socket. On failure says why (port in use,
// unreadable media folder...) and leaves nothing open.
bool sim_server_open(sim_server *s, const sim_options &opt, std::string *error);
// Runs until sim_server_request_stop (from any thread or a signal handler) or a "quit" command.
void sim_server_run(sim_server *s);
// One pass of the loop, waiting at most timeout_ms.
void sim_server_poll_once(sim_server *s, int timeout_ms);
void sim_server_request_stop(sim_server *s);
// Saves the state if needed and closes everything.
void sim_server_close(sim_server *s);

// Persists the engine's store now when it changed.
void sim_server_persist(sim_server *s);
// Sends what the engine queued, through the faults.
void sim_server_flush(sim_server *s);

void sim_log(const sim_server *s, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
