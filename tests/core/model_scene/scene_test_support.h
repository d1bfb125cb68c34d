/*
 * Gives the scene tests a recorded outside world: frames sent, toasts, overlay calls, selections,
 * exports and dialogs all land in one recorder instead of on hardware or a screen. The fixture
 * resets the application state, installs the recorders and starts the transfer engine before each
 * test, then undoes this afterwards. Tests move time with pump and inject incoming frames with
 * dispatch.
 */
#pragma once
// Recorders for the frames, toasts and overlay calls of the scene features, on the fake clock.

#include "link/frame.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/engine_slots.h"
#include "model/scene_store.h"
#include "model/scene_xfer.h"
#include "model/ui_hooks.h"
#include "platform/sched.h"
#include "platform/tick.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace scene_test {

using bytes = std::vector<uint8_t>;

struct toast_rec {
    std::string text;
    uint16_t color;
    uint32_t ms;
    uint8_t font_px;
    bool modal;
};

struct recorder {
    std::vector<bytes> frames;
    std::vector<toast_rec> toasts;
    std::vector<std::string> overlay; // "label <color> <text>", "show", "hide"
    bool overlay_visible = false;
    std::vector<int> selected;
    std::vector<std::string> exported;
    int dialogs = 0;
};

// One object shared by all users of this header. The hook lambdas capture nothing, so they reach
// the recorder through this function.
inline recorder &rec() {
    static recorder r;
    return r;
}

// A frame is five bytes longer than its payload: three in front, with the command at index 2, and
// two behind. Payload byte 0 is therefore at index 3.
inline bytes frame_of(uint8_t cmd, const bytes &payload) {
    bytes f(payload.size() + 5);
    size_t n = frame_build(f.data(), f.size(), cmd, payload.data(), payload.size());
    f.resize(n);
    return f;
}

inline void install_recorders() {
    rec() = recorder{};
    frame_set_transport_send([](const uint8_t *b, size_t n) { rec().frames.emplace_back(b, b + n); });
    ui_hooks_clear();
    ui_hooks.toast_show = [](const ui_toast *t) {
        rec().toasts.push_back({t->text, t->color, t->ms, t->font_px, t->modal});
    };
    scene_hooks_clear();
    scene_hooks.busy_overlay_hidden = [] { return !rec().overlay_visible; };
    scene_hooks.busy_label_set = [](const char *text, uint16_t color) {
        char c[8];
        // Four hex digits and the terminator fit in the 8 bytes; 0xF800 is recorded as "F800".
        snprintf(c, sizeof c, "%04X", color);
        rec().overlay.push_back(std::string("label ") + c + " " + text);
    };
    scene_hooks.busy_overlay_show = [] {
        rec().overlay_visible = true;
        rec().overlay.push_back("show");
    };
    scene_hooks.busy_overlay_hide = [] {
        rec().overlay_visible = false;
        rec().overlay.push_back("hide");
    };
    scene_hooks.scene_page_select = [](int slot) { rec().selected.push_back(slot); };
    scene_hooks.export_save = [](const char *text, size_t n) { rec().exported.emplace_back(text, n); };
    scene_hooks.import_dialog_open = [] { ++rec().dialogs; };
}

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tick_fake_enable(50000);
        app_state_reset();
        commands_reset();
        dispatch_reset();
        engine_slots_clear();
        // Replaces the whole recorder, so nothing recorded by an earlier test is left when this
        // one starts.
        install_recorders();
        scene_xfer_init();
        scene_progress_reset();
    }
    void TearDown() override {
        scene_progress_reset();
        scene_xfer_reset();
        sched_reset_all();
        scene_hooks_clear();
        ui_hooks_clear();
        engine_slots_clear();
        frame_set_transport_send(nullptr);
        commands_reset();
        tick_fake_disable();
    }
    // Advances the clock in steps, running the timers after each.
    void pump(uint32_t ms, uint32_t step = 10) {
        // Time moves in whole steps: pump(25, 10) advances 30 ms. A larger step also means fewer
        // timer runs.
        for (uint32_t t = 0; t < ms; t += step) {
            tick_fake_advance(step);
            sched_handler();
        }
    }
    void dispatch(const bytes &frame) {
        // dispatch_frame gets a writable copy, so the caller's frame stays as it was.
        bytes copy = frame;
        dispatch_frame(copy.data(), copy.size());
    }
};

} // namespace scene_test
