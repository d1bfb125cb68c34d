#pragma once
// The simulator started next to a benchmark (build/sim/ktm20-sim, or the path in KTM20_SIM) on a
// free UDP port, with its control channel, and a guard that keeps the engine's lines off the report.
#include <arpa/inet.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "link/link_kind.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/engine.h"
#include "model/engine_slots.h"
#include "model/param.h"
#include "model/ui_hooks.h"

namespace bench_sim {

inline std::string sim_path() {
    if (const char *env = getenv("KTM20_SIM")) return env;
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = '\0';
    std::string dir(self);
    dir = dir.substr(0, dir.rfind('/'));
    return dir + "/../sim/ktm20-sim";
}

struct sim_process {
    pid_t pid = -1;
    uint16_t port = 0;
    uint16_t control_port = 0;
    std::string dir;

    bool start(bool with_state) {
        char tmpl[] = "/tmp/ktm20-bench-XXXXXX";
        if (!mkdtemp(tmpl)) return false;
        dir = tmpl;
        std::string log = dir + "/out.txt";
        std::string bin = sim_path();
        pid = fork();
        if (pid == 0) {
            if (!freopen(log.c_str(), "w", stdout)) _exit(126);
            std::vector<std::string> args = {bin, "--port", "0", "--control", "0"};
            if (with_state) {
                args.push_back("--state");
                args.push_back(dir + "/state.bin");
            }
            std::vector<char *> argv;
            for (auto &a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(bin.c_str(), argv.data());
            _exit(127);
        }
        // The control line comes after the UDP port is open.
        std::regex re("listening on udp 127\\.0\\.0\\.1:(\\d+)");
        std::regex control_re("control on tcp 127\\.0\\.0\\.1:(\\d+)");
        for (int i = 0; i < 200; i++) {
            std::ifstream in(log);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::smatch m, c;
            if (std::regex_search(text, m, re) && std::regex_search(text, c, control_re)) {
                port = uint16_t(std::stoi(m[1]));
                control_port = uint16_t(std::stoi(c[1]));
                return true;
            }
            poll(nullptr, 0, 25);
        }
        return false;
    }
    ~sim_process() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
};

// One control command; the answer line, empty when the channel cannot be reached.
inline std::string sim_control(uint16_t port, const std::string &line) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
        std::string l = line + "\n";
        if (write(fd, l.data(), l.size()) == ssize_t(l.size())) {
            char c;
            while (read(fd, &c, 1) == 1 && c != '\n')
                answer += c;
        }
    }
    close(fd);
    return answer;
}

// The engine prints "read finished!" at the end of every read; keep it off the report.
struct quiet_stdout {
    int saved = -1;
    quiet_stdout() {
        fflush(stdout);
        saved = dup(1);
        int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        close(null_fd);
    }
    ~quiet_stdout() {
        fflush(stdout);
        dup2(saved, 1);
        close(saved);
    }
};

// The engine from a clean state, its UDP link open towards a simulator on this computer.
inline void engine_connect(uint16_t port) {
    app_state_reset();
    param_defaults_build(param_image, PARAM_COUNT);
    engine_init();
    ui_hooks_clear();
    engine_slots_clear();
    link_kind = LINK_KIND_UDP;
    link_udp_set_port(port);
    link_set_peer(0x7F000001);
    link_open(app_wake);
    app_sem_create();
}

} // namespace bench_sim
