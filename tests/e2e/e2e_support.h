#pragma once
// Running the real programs for end-to-end tests: child processes with their output read line by
// line, the simulator with its control channel, and a scratch directory.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

using clock = std::chrono::steady_clock;

// A child process whose standard output and error come through one pipe.
class child {
public:
    child() = default;
    child(const child &) = delete;
    child &operator=(const child &) = delete;
    ~child();

    // Starts program with args in dir (empty: the current directory). False when it cannot start.
    bool start(const std::string &program, const std::vector<std::string> &args, const std::string &dir = "");
    // Reads until a line contains needle; the line found goes to *line. False on timeout or end.
    bool wait_line(const std::string &needle, int timeout_ms, std::string *line = nullptr);
    // The time at which the first line containing needle arrived (after wait_line found it).
    clock::time_point line_time(const std::string &needle) const;
    // Waits for the exit: the exit status, 128 + signal when killed, or -1 on timeout.
    int wait_exit(int timeout_ms);
    // SIGTERM, then SIGKILL after a second; reaps the process.
    void stop();
    pid_t pid() const { return pid_; }
    clock::time_point started() const { return started_; }
    const std::vector<std::string> &lines() const { return lines_; }
    // Everything it printed, and how it ended if it has.
    std::string output();

private:
    // Reads what is there, waiting up to ms for something; false at the end of the output.
    bool pump(int ms);
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
    std::vector<clock::time_point> times_;
    size_t scanned_ = 0;
    int status_ = -1;
    clock::time_point started_{};
};

// ktm20-sim on 127.0.0.1:8086 with a control channel.
class sim {
public:
    // Extra options after the defaults (--quiet is not given: the control port is read from its output).
    bool start(const std::vector<std::string> &extra = {});
    // One control command; the answer line ("OK ...", "ERR ...").
    std::string control(const std::string &line);
    // Every word as the control channel reports it, a few hundred ids per line; false when
    // the channel does not answer.
    bool words(std::vector<int> *out);
    void stop();
    ~sim() { stop(); }
    child process;
    uint16_t control_port = 0;

private:
    int control_fd_ = -1;
};

// A fresh directory under the temporary directory, removed with everything in it at the end.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    const std::string &path() const { return path_; }

private:
    std::string path_;
};

// TMPDIR as the test process found it (null when it was not set).
const char *original_tmpdir();

std::string app_binary();
std::string sim_binary();

} // namespace e2e
