// Convergence on a lossy link: the interface shell in this process and the real program, against
// the real simulator with its link faults, on the real clock. Whatever was lost while the link
// stayed online, the interface and the mixer agree on every word once the faults are cleared.
#include "interface_fixture.h"

#include "find_obj.h"

#include "app/app_main.h"
#include "app/core/supervision.h"
#include "link/discovery.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/names.h"
#include "model/owed.h"
#include "model/param.h"
#include "model/param_set.h"
#include "platform/tick.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001;
constexpr uint32_t CONVERGE_MS = 10000;

// Words that are not one value for everybody: the measured meters, and the media player words
// that read differently for each client.
bool compared(size_t id) {
    return !(id >= 2 && id <= 47) && !(id >= 2270 && id <= 2278);
}

// The simulator's answer to "strip N" or "scene name N": the name after "OK ".
std::string sim_name(e2e::sim &mixer, const std::string &cmd) {
    std::string answer = mixer.control(cmd);
    if (answer.rfind("OK", 0) != 0) return "<" + answer + ">";
    return answer.size() > 3 ? answer.substr(3) : "";
}

// The words (and names) on which the interface and the simulator differ, as "id:mine/theirs".
std::vector<std::string> differences(e2e::sim &mixer, const uint16_t *image, bool names) {
    std::vector<std::string> out;
    std::vector<int> theirs;
    if (!mixer.words(&theirs)) return {"control channel"};
    for (size_t id = 0; id < PARAM_COUNT; ++id)
        if (compared(id) && theirs[id] != image[id])
            out.push_back(std::to_string(id) + ":" + std::to_string(image[id]) + "/" +
                          std::to_string(theirs[id]));
    if (!names) return out;
    for (int k = 0; k < STRIP_NAME_COUNT; ++k)
        if (sim_name(mixer, "strip " + std::to_string(k)) != strip_names[k])
            out.push_back("strip " + std::to_string(k));
    for (int n = 1; n <= SCENE_NAME_COUNT; ++n)
        if (sim_name(mixer, "scene name " + std::to_string(n)) != scene_names[n - 1])
            out.push_back("scene " + std::to_string(n));
    return out;
}

std::string joined(const std::vector<std::string> &v) {
    std::string s;
    for (size_t k = 0; k < v.size() && k < 20; ++k)
        s += (k ? " " : "") + v[k];
    return s;
}

struct ConvergenceE2e : e2e::InterfaceTest {
    void SetUp() override {
        tick_fake_disable();
        InterfaceTest::SetUp();
    }
    void build() {
        local_datacenter = local_service_probe();
        app_build_ui();
        app_wheel_install();
        link_set_peer(LOOPBACK);
        sync_request_all();
        supervision_start();
    }
    bool loop_until(const std::function<bool()> &cond, uint32_t ms) {
        uint32_t start = tick_get();
        while (!cond()) {
            if (tick_get() - start >= ms) return false;
            app_poll();
        }
        return true;
    }
    void loop_for(uint32_t ms) {
        loop_until([] { return false; }, ms);
    }
    // Connected, the rising edge's re-read done, nothing left to write.
    void settle() {
        ASSERT_TRUE(loop_until([] { return link_online && resync_done && read_finished_reported; }, 20000));
        ASSERT_TRUE(loop_until([] { return !writes_pending && !strip_names_pending; }, 10000));
    }
    bool control_ok(const std::string &line) { return mixer.control(line).rfind("OK", 0) == 0; }
    // Polls (running the main loop in between) until nothing differs; the time it took, or -1.
    int converge(bool names, std::vector<std::string> *left) {
        uint32_t start = tick_get();
        for (;;) {
            *left = differences(mixer, param_image, names);
            if (left->empty()) return static_cast<int>(tick_get() - start);
            if (tick_get() - start >= CONVERGE_MS) return -1;
            loop_for(200);
        }
    }
};

TEST_F(ConvergenceE2e, writes_made_while_the_link_loses_frames_reach_the_mixer_once_it_is_quiet) {
    struct loss_case {
        const char *name;
        std::vector<std::string> faults; // while the writes are made
        uint32_t spacing_ms;             // between two writes
    };
    const std::vector<loss_case> cases = {
        {"half of the interface's frames lost", {"fault drop-in 50"}, 40},
        {"everything lost for a second", {"fault drop-in 100", "fault drop 100"}, 50},
        {"half lost both ways", {"fault drop-in 50", "fault drop 50"}, 40},
    };
    ASSERT_TRUE(mixer.start({"--seed", "7"}));
    ASSERT_TRUE(control_ok("meters fixed -20"));
    build();
    settle();
    // Input strips' faders and a few system words (no partner, no group): 20 writes each round,
    // a fader dragged through ten values and ten other words, and a strip renamed.
    const ParamId fader = static_cast<ParamId>(INPUT_BASE + 2 * INPUT_SIZE + 8);
    uint16_t round = 0;
    for (const loss_case &c : cases) {
        SCOPED_TRACE(c.name);
        round++;
        for (const std::string &f : c.faults)
            ASSERT_TRUE(control_ok(f)) << f;
        for (int k = 0; k < 20; ++k) {
            if (k % 2 == 0)
                param_set_notify(fader, static_cast<uint16_t>(100 * round + 10 * k));
            else
                param_set_notify(static_cast<ParamId>(2300 + k), static_cast<uint16_t>(round * 1000 + k));
            loop_for(c.spacing_ms);
        }
        std::string name = "Round" + std::to_string(round);
        strip_name_set(round, name.c_str());
        loop_for(200);
        ASSERT_TRUE(control_ok("fault clear"));
        std::vector<std::string> left;
        int ms = converge(true, &left);
        EXPECT_GE(ms, 0) << "still different: " << joined(left) << " owed writes " << owed_count(OWED_WRITE);
        EXPECT_EQ(param_image[fader], 100 * round + 180);
        std::printf("[ figure ] %s: interface and mixer agree %d ms after the faults were cleared\n", c.name,
                    ms);
    }
    std::printf("[ figure ] simulator faults: %s\n", mixer.control("fault").c_str());
}

TEST_F(ConvergenceE2e, a_full_read_under_loss_both_ways_ends_with_the_mixer_s_every_word) {
    ASSERT_TRUE(mixer.start({"--seed", "11"}));
    ASSERT_TRUE(control_ok("meters fixed -20"));
    // The mixer differs from the interface's default image in many words and in its names.
    for (int k = 0; k < 200; ++k) {
        int id = 60 + k * 11;
        if (id >= 2200) break;
        ASSERT_TRUE(control_ok("set " + std::to_string(id) + " " + std::to_string(1000 + k)));
    }
    ASSERT_TRUE(control_ok("strip 7 Bass"));
    ASSERT_TRUE(control_ok("scene name 4 Encore"));
    ASSERT_TRUE(control_ok("fault drop-in 50"));
    ASSERT_TRUE(control_ok("fault drop 50"));
    build();
    // The rising edge comes with the first answer that gets through; its re-read runs under loss.
    ASSERT_TRUE(loop_until([] { return link_online && resync_done; }, 20000));
    ASSERT_TRUE(loop_until([] { return !reads_pending; }, 20000));
    loop_for(1000);
    ASSERT_TRUE(control_ok("fault clear"));
    std::vector<std::string> left;
    int ms = converge(true, &left);
    EXPECT_GE(ms, 0) << "still different: " << joined(left) << " owed reads " << owed_count(OWED_READ);
    EXPECT_TRUE(read_finished_reported);
    EXPECT_STREQ(strip_names[7], "Bass");
    EXPECT_STREQ(scene_names[3], "Encore");
    std::printf(
        "[ figure ] full read under 50 %% loss both ways: agree %d ms after the faults were cleared\n", ms);
}

TEST_F(ConvergenceE2e, a_report_of_the_mixer_lost_with_everything_else_still_arrives) {
    ASSERT_TRUE(mixer.start({"--seed", "5"}));
    ASSERT_TRUE(control_ok("meters fixed -20"));
    build();
    settle();
    // A second of silence from the mixer: its report and every resend of it are lost.
    ASSERT_TRUE(control_ok("fault drop 100"));
    loop_for(100);
    ASSERT_TRUE(control_ok("set 900 4242"));
    loop_for(1200);
    ASSERT_TRUE(control_ok("fault clear"));
    EXPECT_NE(param_image[900], 4242);
    std::vector<std::string> left;
    int ms = converge(false, &left);
    EXPECT_GE(ms, 0) << "still different: " << joined(left);
    EXPECT_EQ(param_image[900], 4242);
    std::printf("[ figure ] a lost mixer report arrived %d ms after the faults were cleared\n", ms);
}

// The real program: -dump-state and SIGTERM.
struct DumpState : ::testing::Test {
    e2e::scratch_dir dir;
    e2e::sim mixer;
    void SetUp() override { setenv("TMPDIR", dir.path().c_str(), 1); }
    void TearDown() override {
        mixer.stop();
        if (const char *t = e2e::original_tmpdir())
            setenv("TMPDIR", t, 1);
        else
            unsetenv("TMPDIR");
    }
};

std::vector<std::string> file_lines(const std::string &path) {
    std::vector<std::string> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST_F(DumpState, sigterm_and_sigint_end_the_program_cleanly_and_the_state_is_written) {
    ASSERT_TRUE(mixer.start());
    ASSERT_EQ(mixer.control("meters fixed -20").rfind("OK", 0), 0u);
    ASSERT_EQ(mixer.control("strip 2 Snare").rfind("OK", 0), 0u);
    uint16_t value = 770;
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        value++;
        std::string path = dir.path() + "/state-" + std::to_string(sig) + ".txt";
        e2e::child app;
        ASSERT_TRUE(app.start(e2e::app_binary(), {"-connect", "127.0.0.1", "-dump-state", path}, dir.path()));
        ASSERT_TRUE(app.wait_line("read finished!", 15000)) << app.output();
        ASSERT_TRUE(app.wait_line("read finished!", 15000)) << app.output();
        ASSERT_EQ(mixer.control("set 100 " + std::to_string(value)).rfind("OK", 0), 0u);
        std::vector<int> theirs;
        ASSERT_TRUE(mixer.words(&theirs));
        // The report and the strip names that follow the read arrive in the meantime.
        usleep(2000 * 1000);
        // SIGUSR1 writes the file and the program runs on.
        if (sig == SIGTERM) {
            ASSERT_EQ(kill(app.pid(), SIGUSR1), 0);
            for (int k = 0; k < 100 && file_lines(path).empty(); ++k)
                usleep(50 * 1000);
            EXPECT_EQ(file_lines(path).size(),
                      static_cast<size_t>(PARAM_COUNT + STRIP_NAME_COUNT + SCENE_NAME_COUNT));
            usleep(300 * 1000);
            EXPECT_EQ(kill(app.pid(), 0), 0) << "still running";
            std::remove(path.c_str());
        }
        ASSERT_EQ(kill(app.pid(), sig), 0);
        EXPECT_EQ(app.wait_exit(10000), 0) << app.output();
        auto lines = file_lines(path);
        ASSERT_EQ(lines.size(), static_cast<size_t>(PARAM_COUNT + STRIP_NAME_COUNT + SCENE_NAME_COUNT))
            << app.output();
        EXPECT_EQ(lines[100], "100 " + std::to_string(value));
        size_t differ = 0;
        for (size_t id = 0; id < PARAM_COUNT; ++id) {
            unsigned got_id = 0, got = 0;
            ASSERT_EQ(std::sscanf(lines[id].c_str(), "%u %u", &got_id, &got), 2) << lines[id];
            EXPECT_EQ(got_id, id);
            if (compared(id) && static_cast<int>(got) != theirs[id]) differ++;
        }
        EXPECT_EQ(differ, 0u);
        EXPECT_EQ(lines[PARAM_COUNT + 2], "strip 2 Snare");
        EXPECT_EQ(lines[PARAM_COUNT], "strip 0 ");
        EXPECT_EQ(lines[PARAM_COUNT + STRIP_NAME_COUNT], "scene 1 Mode1");
        EXPECT_EQ(lines.back(), "scene 16 Mode16");
    }
}

TEST_F(DumpState, help_lists_the_option_and_exits_with_status_0) {
    e2e::child app;
    ASSERT_TRUE(app.start(e2e::app_binary(), {"-help"}, dir.path()));
    EXPECT_EQ(app.wait_exit(10000), 0) << app.output();
    EXPECT_NE(app.output().find("-dump-state FILE"), std::string::npos) << app.output();
}

} // namespace
