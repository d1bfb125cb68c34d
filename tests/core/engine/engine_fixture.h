#pragma once
// A fake transport and recording hooks around the protocol engine, on the fake clock.

#include "link/frame.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/engine.h"
#include "model/engine_slots.h"
#include "model/names.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/ui_hooks.h"
#include "platform/tick.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using bytes = std::vector<uint8_t>;
using pair_list = std::vector<std::pair<uint16_t, uint16_t>>;

struct toast_record {
    std::string text;
    uint16_t color;
    uint32_t ms;
    uint8_t font_px;
    bool modal;
    bool operator==(const toast_record &o) const {
        return text == o.text && color == o.color && ms == o.ms && font_px == o.font_px && modal == o.modal;
    }
};

struct param_event {
    uint16_t id;
    uint16_t value;
    int origin;
    bool operator==(const param_event &o) const {
        return id == o.id && value == o.value && origin == o.origin;
    }
};

// Everything the engine told the outside world, in order where order matters.
struct recorder {
    std::vector<bytes> sent;         // frames handed to the transport
    std::vector<std::string> events; // "send:<cmd>", "param:<id>", ... in call order
    std::vector<param_event> params;
    std::vector<std::pair<int, std::string>> scene_names, strip_names;
    std::vector<std::tuple<uint8_t, uint8_t, double>> meters;
    std::vector<toast_record> toasts;
    std::vector<std::string> devnames, firmware, saved_texts;
    std::vector<std::pair<std::string, std::string>> network_values;
    std::vector<std::vector<std::string>> scans;
    std::vector<uint16_t> lamp_changes, keys;
    std::vector<std::pair<int, int16_t>> steps;
    std::vector<bytes> xfer_frames, media_frames;
    int overlay_hides = 0, rejected_notices = 0, lock_opens = 0, lock_hides = 0, password_ok = 0,
        reset_ok = 0;
    int network_saved = 0, headphone_popups = 0, home_refreshes = 0, layer_refreshes = 0, lamp_refreshes = 0;
    int media_ticks = 0;
    bool pages_ready = true;
};

extern recorder rec;

// The fake transport: frames sent are recorded, bytes fed are moved into rx_ring (as much as fits).
extern bytes fake_incoming;
extern const link_backend fake_backend;

bytes make_frame(uint8_t cmd, const bytes &payload);
bytes pairs_frame(uint8_t cmd, const pair_list &pairs);
bytes text_frame(uint8_t cmd, const std::string &text);
pair_list frame_pairs(const bytes &frame);
std::vector<uint16_t> frame_ids(const bytes &frame);
std::vector<bytes> sent_with(uint8_t cmd);

void install_recording_hooks();

struct Engine : ::testing::Test {
    void SetUp() override;
    void TearDown() override;

    void feed(const bytes &b) { fake_incoming.insert(fake_incoming.end(), b.begin(), b.end()); }
    // One dispatch pass at the current fake time.
    void pass() { link_dispatch(); }
    // One sender tick: 20 ms later, one pass.
    void tick() {
        tick_fake_advance(SENDER_GROUP_MS);
        link_dispatch();
    }
    void clear_sent() {
        rec.sent.clear();
        rec.events.clear();
    }
    // Words whose write-pending bit is set.
    std::vector<uint16_t> pending_writes() const;
    std::vector<uint16_t> pending_reads() const;
};
