/*
 * Gives the simulator tests their two ends: a simulator run by a thread of the test process and a
 * UDP socket that talks to it over 127.0.0.1. A request goes through build_frame and send_raw;
 * answers come back through recv_raw, are checked by expect or collect, and are then read as
 * big-endian id and value pairs or as text. The control port is a separate way in, with one TCP
 * connection per command. The simulator must be open before a client is made, since the client is
 * given its port number.
 */
#include "sim_client.h"

#include <arpa/inet.h>
#include <cstring>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "link/frame.h"

std::vector<std::pair<uint16_t, uint16_t>> test_frame::pairs() const {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    const uint8_t *p = payload();
    // Adding on the left keeps the unsigned arithmetic from wrapping on a short payload. A tail of
    // fewer than four bytes is left out, so 10 bytes give two pairs.
    for (size_t i = 0; i + 4 <= payload_len(); i += 4)
        out.emplace_back(uint16_t(p[i] << 8 | p[i + 1]), uint16_t(p[i + 2] << 8 | p[i + 3]));
    return out;
}

std::string test_frame::text() const {
    return std::string(reinterpret_cast<const char *>(payload()), payload_len());
}

std::vector<uint8_t> build_frame(uint8_t cmd, const std::vector<uint8_t> &payload) {
    // Three bytes go before the payload and two checksum bytes after it, so a payload of two bytes
    // needs a buffer of 7. The vector is then cut to the size frame_build reports.
    std::vector<uint8_t> buf(payload.size() + 5);
    size_t n = frame_build(buf.data(), buf.size(), cmd, payload.data(), payload.size());
    buf.resize(n);
    return buf;
}

std::vector<uint8_t> id_list(const std::vector<uint16_t> &ids) {
    std::vector<uint8_t> out;
    for (uint16_t id : ids) {
        out.push_back(uint8_t(id >> 8));
        out.push_back(uint8_t(id));
    }
    return out;
}

std::vector<uint8_t> pair_list(const std::vector<std::pair<uint16_t, uint16_t>> &pairs) {
    std::vector<uint8_t> out;
    for (auto [id, v] : pairs) {
        out.push_back(uint8_t(id >> 8));
        out.push_back(uint8_t(id));
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
    return out;
}

std::vector<uint8_t> text_payload(const std::string &text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

udp_client::udp_client(uint16_t server_port) : server_port_(server_port) {
    fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        throw std::runtime_error("cannot bind a test socket");
    socklen_t len = sizeof a;
    // The bind left the port at 0, so the system picked a free one and it has to be asked for
    // here.
    getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
}

udp_client::~udp_client() {
    if (fd_ >= 0) close(fd_);
}

void udp_client::send_raw(const std::vector<uint8_t> &bytes) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server_port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to);
}

void udp_client::send(uint8_t cmd, const std::vector<uint8_t> &payload) {
    send_raw(build_frame(cmd, payload));
}

std::optional<std::vector<uint8_t>> udp_client::recv_raw(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    std::vector<uint8_t> buf(2048);
    ssize_t n = recv(fd_, buf.data(), buf.size(), 0);
    if (n < 0) return std::nullopt;
    buf.resize(size_t(n));
    return buf;
}

std::optional<test_frame> udp_client::expect(uint8_t cmd, int timeout_ms) {
    // The timeout starts anew with each datagram, so skipped traffic can make the call last longer
    // than timeout_ms.
    while (auto raw = recv_raw(timeout_ms)) {
        if (!frame_check_datagram(raw->data(), raw->size()) || raw->size() != size_t((*raw)[1]) + 2) continue;
        test_frame f{*raw};
        // A report the caller is waiting for is not echoed here: the caller decides whether to
        // acknowledge it or to let the simulator send it again.
        if (echo_reports && (f.cmd() == CMD_PARAM_REPORT || f.cmd() == CMD_PANEL) && f.cmd() != cmd)
            send_raw(f.bytes);
        if (f.cmd() == cmd) return f;
    }
    return std::nullopt;
}

std::vector<test_frame> udp_client::collect(int quiet_ms) {
    std::vector<test_frame> out;
    while (auto raw = recv_raw(quiet_ms))
        if (frame_check_datagram(raw->data(), raw->size())) out.push_back(test_frame{*raw});
    return out;
}

std::optional<test_frame> udp_client::ask(uint8_t cmd, const std::vector<uint8_t> &payload, int timeout_ms) {
    send(cmd, payload);
    return expect(cmd, timeout_ms);
}

sim_options test_options() {
    sim_options opt;
    opt.port = 0;
    opt.control_port = 0;
    opt.quiet = true;
    return opt;
}

sim_instance::sim_instance(const sim_options &opt) {
    ok_ = sim_server_open(&server_, opt, &error_);
    // The thread works on server_ inside this object, so stop() joins it before closing the
    // server.
    if (ok_) thread_ = std::thread([this] { sim_server_run(&server_); });
}

void sim_instance::stop() {
    if (stopped_) return;
    stopped_ = true;
    if (ok_) {
        sim_server_request_stop(&server_);
        thread_.join();
    }
    sim_server_close(&server_);
}

sim_instance::~sim_instance() {
    stop();
}

std::string sim_instance::control(const std::string &line) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(server_.control_port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return "no control port";
    }
    std::string msg = line + "\n";
    ::send(fd, msg.data(), msg.size(), MSG_NOSIGNAL);
    std::string answer;
    char c;
    pollfd p{fd, POLLIN, 0};
    // Ends at the newline, at a closed connection or after 3 seconds without a byte; in the last
    // two cases the text so far is returned.
    while (poll(&p, 1, 3000) > 0 && ::recv(fd, &c, 1, 0) == 1 && c != '\n')
        answer += c;
    close(fd);
    return answer;
}

temp_dir::temp_dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ktm20-sim-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
    path = tmpl;
}

temp_dir::~temp_dir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string field(const std::string &answer, const std::string &key) {
    size_t at = 0;
    std::string needle = key + "=";
    while ((at = answer.find(needle, at)) != std::string::npos) {
        // The key must start the answer or follow a space: in "valid=1 id=7" a search for id skips
        // the match inside valid= and returns 7.
        if (at == 0 || answer[at - 1] == ' ') {
            size_t start = at + needle.size();
            size_t end = answer.find(' ', start);
            return answer.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        at += needle.size();
    }
    return "";
}
