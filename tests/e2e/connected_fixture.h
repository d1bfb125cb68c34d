#pragma once
// The mixing pages built in this process, with the real UDP transport and dispatcher, against the
// real simulator on its own loopback port. The interface runs on the fake clock, 5 ms per loop
// pass, so sender ticks (every 20 ms) are counted exactly while the simulator answers in real time.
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

    // Every frame the interface sent, with the interface's time.
    struct sent_frame {
        uint32_t at;
        std::vector<uint8_t> bytes;
    };
    static std::vector<sent_frame> sent;
    // The simulator's UDP port once started.
    uint16_t mixer_port = 0;

    void SetUp() override;
    void TearDown() override;

    // The simulator (with extra options) on a free UDP port of its own, the interface pointed at
    // it, connected and read in full.
    void start_connected(const std::vector<std::string> &sim_options = {});
    // Runs passes (5 ms of interface time each) until cond holds; false after ms of interface time
    // or 45 s of real time.
    bool loop_until(const std::function<bool()> &cond, uint32_t ms);
    void loop_for(uint32_t ms);
    void click(const lvq::Obj *o);
    // Opens the field's text entry with a click, types the text over what it shows and presses Enter.
    void type_into(const lvq::Obj *field, const char *typed);
    // The mixer's word as its control channel reports it, -1 when it does not.
    long mixer_word(ParamId id);
    // A setting of the mixer as its control channel reports it ("" when unknown).
    std::string mixer_setting(const std::string &key);
    // The time of the first write frame (cmd 3) from index from on that carries id, or -1.
    static int64_t first_write_of(ParamId id, size_t from = 0);
    static bool wrote(ParamId id, size_t from = 0) { return first_write_of(id, from) >= 0; }
    // One loop pass without its wait, then up to one pass length of real time for the mixer's
    // frames on the loop's semaphore, so that the interface's clock never runs ahead of the mixer.
    static void pass();
};

} // namespace e2e
