// The simulator against careless or hostile surroundings: damaged state files set aside without
// losing earlier ones, and a client table that many one-shot senders cannot grow.
#include "sim_client.h"

#include "link/frame.h"
#include "model/param.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace {

std::string file_text(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SimHardening, every_damaged_state_file_is_kept_under_its_own_name) {
    temp_dir dir;
    std::string path = (dir.path / "state.bin").string();
    const std::vector<std::string> damaged = {"first damaged file", "second damaged file",
                                              "third damaged file"};
    for (const std::string &text : damaged) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        sim_options opt = test_options();
        opt.state_path = path;
        testing::internal::CaptureStderr();
        {
            sim_instance s(opt);
            ASSERT_TRUE(s.ok()) << s.error();
        }
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("unusable"), std::string::npos) << err;
    }
    // Each start set its own damaged file aside; none was overwritten.
    EXPECT_EQ(file_text(path + ".corrupt"), damaged[0]);
    EXPECT_EQ(file_text(path + ".corrupt.1"), damaged[1]);
    EXPECT_EQ(file_text(path + ".corrupt.2"), damaged[2]);
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt.3"));
    // The state file itself is a fresh, good one: the next start loads it.
    sim_options opt = test_options();
    opt.state_path = path;
    testing::internal::CaptureStderr();
    {
        sim_instance s(opt);
        ASSERT_TRUE(s.ok()) << s.error();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("unusable"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt.3"));
}

size_t status_field(sim_instance &s, const std::string &key) {
    return static_cast<size_t>(std::stoul("0" + field(s.control("status"), key)));
}

TEST(SimHardening, many_one_shot_senders_cannot_grow_the_client_table) {
    sim_options opt = test_options();
    opt.udp_clients_max = 16;
    sim_instance s(opt);
    ASSERT_TRUE(s.ok()) << s.error();
    // 200 senders from 200 addresses (ports), one read each: every one is answered.
    std::vector<std::unique_ptr<udp_client>> senders;
    for (int k = 0; k < 200; ++k) {
        senders.push_back(std::make_unique<udp_client>(s.port()));
        senders.back()->echo_reports = false;
        ASSERT_TRUE(senders.back()->ask(CMD_PARAM_READ, id_list({100}))) << k;
        EXPECT_LE(status_field(s, "clients"), 16u) << k;
    }
    EXPECT_LE(status_field(s, "listeners"), 16u);
    // A change on the mixer is reported to the known clients only: the last 16.
    ASSERT_EQ(s.control("set 100 4321"), "OK");
    // The newest sender is heard first, with room for a busy machine; the mixer reports to every
    // known client in one pass, so by then the others' reports have arrived too.
    size_t reached = 0;
    for (size_t k = senders.size(); k-- > 0;) {
        bool got = false;
        for (auto &f : senders[k]->collect(k + 1 == senders.size() ? 1000 : 20))
            if (f.cmd() == CMD_PARAM_REPORT) got = true;
        if (got) {
            reached++;
            EXPECT_GE(k, senders.size() - 16) << "a forgotten sender got the report";
        }
    }
    EXPECT_EQ(reached, 16u);
}

TEST(SimHardening, a_client_silent_for_a_while_is_forgotten) {
    sim_options opt = test_options();
    opt.udp_client_forget_ms = 1500;
    sim_instance s(opt);
    ASSERT_TRUE(s.ok()) << s.error();
    udp_client quiet(s.port()), busy(s.port());
    ASSERT_TRUE(quiet.ask(CMD_PARAM_READ, id_list({100})));
    ASSERT_TRUE(busy.ask(CMD_PARAM_READ, id_list({100})));
    EXPECT_EQ(status_field(s, "clients"), 2u);
    // The busy one keeps asking; the quiet one says nothing for longer than the limit.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(3500);
    while (std::chrono::steady_clock::now() < until) {
        ASSERT_TRUE(busy.ask(CMD_PARAM_READ, id_list({100})));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_EQ(status_field(s, "clients"), 1u);
    // Asking again makes it a client again.
    ASSERT_TRUE(quiet.ask(CMD_PARAM_READ, id_list({100})));
    EXPECT_EQ(status_field(s, "clients"), 2u);
}

} // namespace
