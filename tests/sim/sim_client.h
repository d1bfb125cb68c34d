#pragma once
// Test helpers: a UDP client speaking link frames with the core codec, a simulator running in a
// thread of the test, and a temporary folder.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim_server.h"

struct test_frame {
    std::vector<uint8_t> bytes;
    uint8_t cmd() const { return bytes[2]; }
    const uint8_t *payload() const { return bytes.data() + 3; }
    size_t payload_len() const { return bytes.size() - 5; }
    std::vector<std::pair<uint16_t, uint16_t>> pairs() const;
    std::string text() const;
};

std::vector<uint8_t> build_frame(uint8_t cmd, const std::vector<uint8_t> &payload);
std::vector<uint8_t> id_list(const std::vector<uint16_t> &ids);
std::vector<uint8_t> pair_list(const std::vector<std::pair<uint16_t, uint16_t>> &pairs);
std::vector<uint8_t> text_payload(const std::string &text);

class udp_client {
public:
    explicit udp_client(uint16_t server_port);
    ~udp_client();
    udp_client(const udp_client &) = delete;
    udp_client &operator=(const udp_client &) = delete;

    void send(uint8_t cmd, const std::vector<uint8_t> &payload = {});
    void send_raw(const std::vector<uint8_t> &bytes);
    // The next datagram, whatever it holds.
    std::optional<std::vector<uint8_t>> recv_raw(int timeout_ms = 1500);
    // The next valid frame of this command; other frames (media status, reports) are skipped.
    // Reports (cmd 37, 96) are echoed when `echo_reports` is on.
    std::optional<test_frame> expect(uint8_t cmd, int timeout_ms = 1500);
    // Everything that arrives until nothing has come for quiet_ms.
    std::vector<test_frame> collect(int quiet_ms);
    // Sends, then waits for the answer of the same command.
    std::optional<test_frame> ask(uint8_t cmd, const std::vector<uint8_t> &payload = {},
                                  int timeout_ms = 1500);
    uint16_t port() const { return port_; }
    bool echo_reports = true;

private:
    int fd_ = -1;
    uint16_t server_port_;
    uint16_t port_ = 0;
};

sim_options test_options();

// A simulator serving in a thread of the test process; stopped and closed by the destructor.
class sim_instance {
public:
    explicit sim_instance(const sim_options &opt = test_options());
    ~sim_instance();
    bool ok() const { return ok_; }
    const std::string &error() const { return error_; }
    uint16_t port() const { return server_.udp_port; }
    uint16_t tcp_port() const { return server_.tcp_port; }
    const std::string &serial_name() const { return server_.serial_name; }
    // One control command over the control port; returns the answer line.
    std::string control(const std::string &line);
    void stop();

private:
    sim_server server_;
    std::thread thread_;
    bool ok_ = false;
    bool stopped_ = false;
    std::string error_;
};

class temp_dir {
public:
    temp_dir();
    ~temp_dir();
    std::filesystem::path path;
};

// Value of "key=value" in a control answer, or "" when absent.
std::string field(const std::string &answer, const std::string &key);
