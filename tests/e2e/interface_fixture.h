#pragma once
// The interface built inside the test process, as start-up builds it (language "en", fonts, the
// host text box), with every piece of engine and interface state reset before and after each
// test, and a simulator that is stopped at the end.
#include "e2e_support.h"

#include "widgets/lvq/lvq.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace e2e {

struct InterfaceTest : ::testing::Test {
    sim mixer;
    std::unique_ptr<lvq::Display> display;

    // Choose the clock (real or fake) before calling these.
    void SetUp() override;
    void TearDown() override;
};

// The interface on the fake clock, 5 ms a loop pass, connected to a simulator on a UDP port of its
// own and read in full. Each pass waits up to one pass length of real time for the mixer's frames,
// so that the interface's clock never runs ahead of the mixer.
struct ConnectedTest : InterfaceTest {
    static constexpr uint32_t PASS_MS = 5;
    uint16_t mixer_port = 0;

    void SetUp() override;
    void TearDown() override;
    static void pass();
    // The simulator (with extra options) started, the interface pointed at it, connected and read.
    void start_connected(const std::vector<std::string> &sim_options = {});
    // Runs passes until cond holds; false after ms of interface time or 45 s of real time.
    bool loop_until(const std::function<bool()> &cond, uint32_t ms);
    void loop_for(uint32_t ms);
    void click(const lvq::Obj *o);
};

} // namespace e2e
