// The real ktm20-sim executable: its options, exit codes and messages, and a restart after it
// was killed without warning.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <poll.h>
#include <regex>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sim_client.h"

namespace {

// One simulator process as the helpers share it: spawn fills in the pid and the read ends of its
// two output pipes, wait_for and finish append what they read to the texts, and finish reaps the
// process. When the pipes cannot be made, spawn returns it with every number still -1.
struct child {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    std::string out_text, err_text;
};

child spawn(const std::vector<std::string> &args) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        // execv wants an argument array of char pointers with the program itself first and a null
        // pointer last. The strings stay owned by args, which outlives the call.
        std::vector<char *> argv = {const_cast<char *>(KTM20_SIM_BINARY)};
        for (const auto &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(KTM20_SIM_BINARY, argv.data());
        // Reached when execv fails. _exit skips the exit handlers and stdio buffers copied from
        // the test process, and 127 differs from the statuses the tests expect.
        _exit(127);
    }
    // The parent has to give up its copies of the write ends, or the reads in drain would not see
    // end of file after the child is gone.
    close(out[1]);
    close(err[1]);
    child c;
    c.pid = pid;
    c.out = out[0];
    c.err = err[0];
    return c;
}

// Reads the child's output until the pattern matches or the time is up.
std::string wait_for(child &c, const std::regex &pattern, int timeout_ms = 5000) {
    // The pattern needs a capture group, because the text of group 1 is the result; an empty
    // string means no match.
    std::smatch m;
    // Each pass counts as 50 ms even when poll returns sooner, so the default allows at most 100
    // passes.
    for (int waited = 0; waited < timeout_ms; waited += 50) {
        if (std::regex_search(c.out_text, m, pattern)) return m[1];
        pollfd p{c.out, POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buf[512];
            ssize_t n = read(c.out, buf, sizeof buf);
            if (n <= 0) break;
            c.out_text.append(buf, size_t(n));
        }
    }
    // One more search, for text that arrived in the last pass.
    return std::regex_search(c.out_text, m, pattern) ? std::string(m[1]) : "";
}

// Reads until end of file, or until nothing has arrived for 3 seconds, so a child that stays
// silent but alive cannot hang the test here.
std::string drain(int fd) {
    std::string text;
    char buf[512];
    pollfd p{fd, POLLIN, 0};
    while (poll(&p, 1, 3000) > 0) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, size_t(n));
    }
    return text;
}

// Waits for the exit status; kills the child if it does not end within 5 s.
int finish(child &c) {
    // The pipes are emptied before the wait, so both texts are complete up to the child's end when
    // the caller checks them.
    c.out_text += drain(c.out);
    c.err_text += drain(c.err);
    int status = 0;
    for (int i = 0; i < 100; i++) {
        if (waitpid(c.pid, &status, WNOHANG) == c.pid) break;
        // A poll on no descriptors is just a 50 ms sleep between two checks.
        pollfd none{-1, 0, 0};
        poll(&none, 0, 50);
        if (i == 99) {
            kill(c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
            return -1;
        }
    }
    close(c.out);
    close(c.err);
    // A death by signal is reported the way shells do it: SIGKILL is 9, so the result is 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// For starts that are expected to end by themselves; a process that keeps running comes back as -1
// from finish.
int run(const std::vector<std::string> &args, std::string *out, std::string *err) {
    child c = spawn(args);
    int code = finish(c);
    *out = c.out_text;
    *err = c.err_text;
    return code;
}

const std::regex UDP_PORT("listening on udp 127\\.0\\.0\\.1:(\\d+)");

} // namespace

TEST(SimProcess, help_lists_the_options_and_exits_zero) {
    std::string out, err;
    EXPECT_EQ(run({"--help"}, &out, &err), 0);
    EXPECT_NE(out.find("Usage: ktm20-sim"), std::string::npos);
    EXPECT_NE(out.find("--state FILE"), std::string::npos);
    EXPECT_NE(out.find("--control PORT"), std::string::npos);
}

TEST(SimProcess, a_bad_option_is_refused_with_a_message_and_status_two) {
    std::string out, err;
    EXPECT_EQ(run({"--bogus"}, &out, &err), 2);
    EXPECT_NE(err.find("unknown option '--bogus'"), std::string::npos) << err;
    EXPECT_EQ(run({"--port", "http"}, &out, &err), 2);
    EXPECT_NE(err.find("--port"), std::string::npos) << err;
}

TEST(SimProcess, a_port_in_use_is_refused_with_a_message_and_status_one) {
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    // The port is left at 0, so the system picks a free one and getsockname tells which. The
    // socket stays open during the run, which keeps that port taken.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    std::string out, err;
    EXPECT_EQ(run({"--port", std::to_string(ntohs(a.sin_port)), "--quiet"}, &out, &err), 1);
    EXPECT_NE(err.find("Address already in use"), std::string::npos) << err;
    close(fd);
}

TEST(SimProcess, a_media_folder_that_does_not_exist_is_refused) {
    std::string out, err;
    EXPECT_EQ(run({"--port", "0", "--media", "/nonexistent-ktm20-media"}, &out, &err), 1);
    EXPECT_NE(err.find("not a folder"), std::string::npos) << err;
}

TEST(SimProcess, a_write_acknowledged_before_a_kill_is_there_after_the_restart) {
    temp_dir dir;
    std::string state = (dir.path / "state.bin").string();
    child first = spawn({"--port", "0", "--state", state});
    std::string port = wait_for(first, UDP_PORT);
    ASSERT_FALSE(port.empty()) << first.out_text;
    {
        // ask has to return a reply before the kill below; that reply is the acknowledgement the
        // test is about.
        udp_client c(uint16_t(std::stoi(port)));
        ASSERT_TRUE(c.ask(CMD_PARAM_WRITE, pair_list({{100, 77}})));
        ASSERT_TRUE(c.ask(CMD_SCENE_NAME_SET, {9, 'K', 'i', 'l', 'l', 0}));
    }
    // SIGKILL cannot be caught, so nothing can be saved on the way out: the values must already be
    // in the state file.
    kill(first.pid, SIGKILL);
    EXPECT_EQ(finish(first), 128 + SIGKILL);

    child second = spawn({"--port", "0", "--state", state});
    // Port 0 may give the second process another port, so it is read again from the new output.
    port = wait_for(second, UDP_PORT);
    ASSERT_FALSE(port.empty()) << second.out_text;
    EXPECT_NE(second.out_text.find("state loaded"), std::string::npos);
    udp_client c(uint16_t(std::stoi(port)));
    auto r = c.ask(CMD_PARAM_READ, id_list({100}));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->pairs()[0].second, 77);
    // Scene number, four letters and the closing zero make 6 bytes. The length is given because a
    // plain C string would end before that zero.
    EXPECT_EQ(c.ask(CMD_SCENE_NAME_READ, {9})->text(), std::string("\x09Kill\0", 6));
    kill(second.pid, SIGTERM);
    // Status 0 shows that SIGTERM was handled; the default action would give 128 + 15 = 143.
    EXPECT_EQ(finish(second), 0);
    EXPECT_NE(second.out_text.find("stopped"), std::string::npos);
}

TEST(SimProcess, the_password_given_on_the_command_line_is_never_printed) {
    temp_dir dir;
    child c =
        spawn({"--port", "0", "--verbose", "--password", "Qx7pW2", "--state", (dir.path / "s.bin").string()});
    std::string port = wait_for(c, UDP_PORT);
    ASSERT_FALSE(port.empty());
    {
        udp_client u(uint16_t(std::stoi(port)));
        // The first command replaces the starting password and the second uses the new one, so
        // both secrets pass through the verbose trace.
        ASSERT_TRUE(u.ask(CMD_COMMAND, text_payload("CMD=CHGPWD\nPWD=Qx7pW2\nNEWPWD=Zz9yY8")));
        ASSERT_TRUE(u.ask(CMD_COMMAND, text_payload("CMD=CHGLOCK\nPWD=Zz9yY8\nLOCK=ON")));
    }
    kill(c.pid, SIGTERM);
    // finish collects the remaining output, so it has to come before the searches. The masked
    // field is checked first, since the searches for the secrets would also succeed on an empty
    // trace.
    finish(c);
    EXPECT_NE(c.out_text.find("PWD=***"), std::string::npos); // the trace shows the frames, masked
    for (const char *secret : {"Qx7pW2", "Zz9yY8"}) {
        EXPECT_EQ(c.out_text.find(secret), std::string::npos) << secret;
        EXPECT_EQ(c.err_text.find(secret), std::string::npos) << secret;
    }
}
