/*
 * Starts the programs under test, collects what they print and talks to the simulator. A child's
 * output is read only inside pump, which the waiting methods call, so lines and their times appear
 * only while someone waits. The simulator is such a child plus one TCP control connection, opened
 * by the first command and kept until stop. Ports and lines come from the printed output, so start
 * must succeed before control is used.
 */
#include "e2e_support.h"

#include "model/param.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <thread>

extern char **environ;

namespace e2e {

namespace {
// Read during static initialization, before a test points TMPDIR elsewhere. The separate flag
// tells an unset variable from an empty one, so that either can be restored.
const std::string g_tmpdir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
const bool g_tmpdir_set = std::getenv("TMPDIR") != nullptr;
} // namespace

const char *original_tmpdir() {
    return g_tmpdir_set ? g_tmpdir.c_str() : nullptr;
}

std::string app_binary() {
    return KTM20_APP_BINARY;
}

std::string sim_binary() {
    return KTM20_SIM_BINARY;
}

child::~child() {
    stop();
}

bool child::start(const std::string &program, const std::vector<std::string> &args, const std::string &dir) {
    int p[2];
    // Close-on-exec keeps both pipe ends out of the started program; the copies made by dup2 for
    // its stdout and stderr do not carry the flag and stay open.
    if (pipe2(p, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, p[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&fa, p[1], STDERR_FILENO);
    if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    started_ = clock::now();
    int rc = posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // The parent must drop its write end, or the read end would never report the end of the
    // output.
    close(p[1]);
    if (rc != 0) {
        close(p[0]);
        pid_ = -1;
        return false;
    }
    fd_ = p[0];
    return true;
}

// Does at most one read. False means only that the output has ended; a timeout or an interrupted
// read gives true.
bool child::pump(int ms) {
    if (fd_ < 0) return false;
    pollfd pf{fd_, POLLIN, 0};
    if (poll(&pf, 1, ms) <= 0) return true;
    char buf[4096];
    ssize_t n = read(fd_, buf, sizeof buf);
    // A signal may interrupt the read; that is not the end of the output.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) {
        close(fd_);
        fd_ = -1;
        // A last line without a newline would otherwise be lost.
        if (!partial_.empty()) {
            lines_.push_back(partial_);
            times_.push_back(clock::now());
            partial_.clear();
        }
        return false;
    }
    auto now = clock::now();
    partial_.append(buf, static_cast<size_t>(n));
    size_t nl;
    // A read may end in the middle of a line: "ab\ncd" yields the line "ab" and leaves "cd" for
    // the next read. Lines completed by the same read share one time.
    while ((nl = partial_.find('\n')) != std::string::npos) {
        std::string line = partial_.substr(0, nl);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(line);
        times_.push_back(now);
        partial_.erase(0, nl + 1);
    }
    return true;
}

// The search position is kept between calls, so each line is looked at once. Waiting twice for the
// same text needs two such lines, and lines skipped on the way are not found by a later wait.
bool child::wait_line(const std::string &needle, int timeout_ms, std::string *line) {
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        for (; scanned_ < lines_.size(); ++scanned_) {
            if (lines_[scanned_].find(needle) != std::string::npos) {
                if (line) *line = lines_[scanned_];
                ++scanned_;
                return true;
            }
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now()).count();
        if (left <= 0) return false;
        // The end of the output may just have added the unfinished last line, so the loop gives up
        // only when no unsearched line is left.
        if (!pump(static_cast<int>(std::min<long long>(left, 50))) && scanned_ >= lines_.size()) return false;
    }
}

// Searches from the first line, whatever wait_line has already passed, and returns a default time
// point when nothing matches.
clock::time_point child::line_time(const std::string &needle) const {
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].find(needle) != std::string::npos) return times_[i];
    return {};
}

// Keeps reading while it waits, since a program blocked on a full pipe could never exit. Returns
// -1 on timeout, and the remembered status once the program has been reaped.
int child::wait_exit(int timeout_ms) {
    if (pid_ < 0) return status_;
    auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        pump(20);
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == pid_) {
            while (pump(20)) {}
            pid_ = -1;
            // Death by a signal is reported the shell's way: SIGKILL, number 9, gives 137.
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            return status_;
        }
        if (clock::now() >= deadline) return -1;
    }
}

// Asks with SIGTERM, and forces with SIGKILL after a second. Afterwards pid_ and fd_ are normally
// -1, so the destructor's second call does nothing.
void child::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        if (wait_exit(1000) < 0 && pid_ > 0) {
            kill(pid_, SIGKILL);
            wait_exit(5000);
        }
    }
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

std::string child::output() {
    // A program that ended early says how: that is most of what a failed start-up check needs.
    const bool ended = pid_ > 0 && wait_exit(0) >= 0;
    std::string all;
    for (const std::string &l : lines_)
        all += l + "\n";
    all += partial_;
    if (ended) all += "\n[ended with status " + std::to_string(status_) + "]\n";
    return all;
}

bool sim::start(const std::vector<std::string> &extra) {
    std::vector<std::string> args = {"--control", "0"};
    args.insert(args.end(), extra.begin(), extra.end());
    if (!process.start(sim_binary(), args)) return false;
    std::string line;
    if (!process.wait_line("control on tcp 127.0.0.1:", 5000, &line)) {
        std::fprintf(stderr, "[ sim ] did not start:\n%s\n", process.output().c_str());
        return false;
    }
    control_port = static_cast<uint16_t>(std::atoi(line.c_str() + line.rfind(':') + 1));
    // The UDP port is open before the control line is printed.
    return control_port != 0;
}

// Sends one command and returns one line without its newline. An empty string stands for a failed
// connection or write as well as for an empty answer.
std::string sim::control(const std::string &line) {
    if (control_fd_ < 0) {
        control_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(control_port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(control_fd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
            close(control_fd_);
            control_fd_ = -1;
            return "";
        }
    }
    std::string out = line + "\n";
    if (write(control_fd_, out.data(), out.size()) != static_cast<ssize_t>(out.size())) return "";
    std::string reply;
    char c;
    pollfd pf{control_fd_, POLLIN, 0};
    // Reading byte by byte leaves whatever follows the newline in the socket for the next command.
    // The 3 seconds apply to each byte, not to the whole reply.
    while (poll(&pf, 1, 3000) > 0 && read(control_fd_, &c, 1) == 1) {
        if (c == '\n') break;
        reply += c;
    }
    return reply;
}

bool sim::words(std::vector<int> *out) {
    constexpr size_t PER_LINE = 400;
    // Ids the simulator does not report stay at -1, which no 16-bit word can equal, so a
    // comparison shows them as different.
    out->assign(PARAM_COUNT, -1);
    for (size_t first = 0; first < PARAM_COUNT; first += PER_LINE) {
        std::string cmd = "get";
        for (size_t id = first; id < first + PER_LINE && id < PARAM_COUNT; ++id)
            cmd += " " + std::to_string(id);
        const std::string answer = control(cmd);
        if (answer.rfind("OK", 0) != 0) return false;
        std::istringstream in(answer.substr(2));
        for (std::string pair; in >> pair;) {
            const size_t eq = pair.find('=');
            if (eq == std::string::npos) return false;
            const size_t id = std::stoul(pair.substr(0, eq));
            if (id < PARAM_COUNT) (*out)[id] = std::stoi(pair.substr(eq + 1));
        }
    }
    return true;
}

void sim::stop() {
    if (control_fd_ >= 0) close(control_fd_);
    control_fd_ = -1;
    process.stop();
}

scratch_dir::scratch_dir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ktm20-e2e-XXXXXX").string();
    // mkdtemp writes the final name into its argument and so needs a writable, terminated buffer.
    // If it fails, path_ stays empty and the destructor removes nothing.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data())) path_ = buf.data();
}

scratch_dir::~scratch_dir() {
    if (!path_.empty()) {
        // With an error code, a failed removal does not throw out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
}

} // namespace e2e
