#pragma once
// The interface built in this process, with the real UDP transport and dispatcher, against the
// real simulator on a loopback port of its own, connected and read in full. The interface runs on
// the fake clock, 5 ms per loop pass, so sender ticks (every 20 ms) are counted exactly while the
// simulator answers in real time. Every frame the interface sends is kept.
#include "interface_fixture.h"

#include "model/param.h"
#include "widgets/lvq/lvq.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace e2e {

struct ConnectedTest : InterfaceTest {
    static constexpr uint32_t PASS_MS = 5;

    // A frame the interface sent, at the interface's time.
    struct sent_frame {
        uint32_t at;
        std::vector<uint8_t> bytes;
    };
    static std::vector<sent_frame> sent;

    void SetUp() override;
    void TearDown() override;

    // The simulator started, the interface pointed at it, online and read in full.
    void start_connected();
    // Runs passes until cond holds; false after ms of interface time or 45 s of real time.
    bool loop_until(const std::function<bool()> &cond, uint32_t ms);
    void loop_for(uint32_t ms);
    // A press and a release at the object's centre, with passes between.
    void click(const lvq::Obj *o);
    // The mixer's word as its control channel reports it; -1 when it does not answer.
    long mixer_word(ParamId id);
    // Whether a write frame (cmd 3) sent since frame index from carries id.
    static bool wrote(ParamId id, size_t from = 0);
};

} // namespace e2e
