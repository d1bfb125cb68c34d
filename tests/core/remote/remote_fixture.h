#pragma once
// The model at its defaults on the fake clock, with the page notifications, the log lines and the
// frames sent recorded, for the remote-control tests.
#include "link/frame.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/engine_slots.h"
#include "model/panel.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/ui_hooks.h"
#include "platform/tick.h"
#include "remote/remote_log.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct RemoteModel : ::testing::Test {
    static std::vector<ParamId> shown;               // words the visible page was told about
    static std::vector<std::string> log;             // log lines
    static std::vector<std::vector<uint8_t>> frames; // frames handed to the transport

    void SetUp() override {
        tick_fake_enable(100000);
        app_state_reset();
        param_defaults_build(param_image, PARAM_COUNT);
        commands_reset();
        ui_hooks_clear();
        panel_hooks_clear();
        engine_slots_clear();
        strip_links_rebuild_from_image();
        shown.clear();
        log.clear();
        frames.clear();
        ui_hooks.page_on_param = [](ParamId id, uint16_t, int) { shown.push_back(id); };
        remote_log_reset();
        remote_log_set_sink([](const char *line) { log.emplace_back(line); });
        frame_set_transport_send([](const uint8_t *b, size_t n) { frames.emplace_back(b, b + n); });
    }
    void TearDown() override {
        frame_set_transport_send(nullptr);
        remote_log_set_sink(nullptr);
        ui_hooks_clear();
        panel_hooks_clear();
        tick_fake_disable();
    }
    // The words marked for writing.
    static std::vector<ParamId> pending() {
        std::vector<ParamId> out;
        for (ParamId id = 0; id < PARAM_COUNT; ++id)
            if (pending_test(param_writes, id)) out.push_back(id);
        return out;
    }
};
