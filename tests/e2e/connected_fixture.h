#pragma once
// The interface built in this process with the real UDP transport and dispatcher, connected to the
// real simulator on a free loopback port of its own and read in full. The interface runs on the
// fake clock, 5 ms per loop pass, while the simulator answers in real time.
#include "interface_fixture.h"

#include "model/param.h"
#include "widgets/lvq/lvq.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct ConnectedInterfaceTest : InterfaceTest {
    static constexpr uint32_t PASS_MS = 5;
    // Every frame the interface sent since the last clear.
    static std::vector<std::vector<uint8_t>> sent;

    void SetUp() override;
    void TearDown() override;
    // One loop pass without its wait, then up to one pass length of real time for the mixer's
    // frames, so that the interface's clock never runs ahead of the mixer.
    static void pass();
    void start_connected();
    // Runs passes until cond holds; false after ms of interface time or 45 s of real time.
    bool loop_until(const std::function<bool()> &cond, uint32_t ms);
    void loop_for(uint32_t ms);
    void click(const lvq::Obj *o);
    // The mixer's word as its control channel reports it, -1 when it cannot be read.
    long mixer_word(ParamId id);
    // A setting of the mixer as its control channel reports it ("" when unknown).
    std::string mixer_setting(const std::string &key);
};

} // namespace e2e
