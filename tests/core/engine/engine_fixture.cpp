/*
 * Replaces the engine's surroundings with recorders, so that tests can feed bytes in and see what
 * comes out. Incoming bytes wait in fake_incoming until the fake backend moves them into the
 * receive ring; sent frames and hook calls end up in rec. Both are globals because the backend and
 * the hooks are plain functions without a context argument. SetUp() rebuilds this state before
 * each test and TearDown() takes the replacements out again. The frame helpers build and take
 * apart the same byte layout that the tests check.
 */
#include "engine_fixture.h"

#include "link/frame.h"
#include "values/value_step.h"

#include <cstring>

recorder rec;
bytes fake_incoming;

// Keeps a copy of the frame and logs its command in the event list shared with the parameter hook,
// so tests can compare the order. A frame under three bytes has no command and is logged as -1.
static void fake_send(const uint8_t *b, size_t n) {
    rec.sent.emplace_back(b, b + n);
    rec.events.push_back("send:" + std::to_string(n > 2 ? b[2] : -1));
}

// Moves no more than the ring has room for. The rest stays in fake_incoming for a later call, so a
// large feed is delayed and not lost.
static size_t fake_receive(byte_ring *ring) {
    size_t room = ring->capacity - ring_count(ring);
    size_t n = std::min(room, fake_incoming.size());
    if (n == 0) return 0;
    ring_write(ring, fake_incoming.data(), n);
    fake_incoming.erase(fake_incoming.begin(), fake_incoming.begin() + static_cast<long>(n));
    return n;
}

const link_backend fake_backend = {"fake", nullptr, fake_send, fake_receive, nullptr};

// The five extra bytes are three in front of the payload and two behind it. The frame is cut to
// the length that frame_build() returns.
bytes make_frame(uint8_t cmd, const bytes &payload) {
    bytes f(payload.size() + 5);
    size_t n = frame_build(f.data(), f.size(), cmd, payload.data(), payload.size());
    f.resize(n);
    return f;
}

// Ids and values go out with the high byte first: {200, 0x1234} becomes 00 C8 12 34.
bytes pairs_frame(uint8_t cmd, const pair_list &pairs) {
    bytes p;
    for (auto [id, v] : pairs) {
        p.push_back(static_cast<uint8_t>(id >> 8));
        p.push_back(static_cast<uint8_t>(id));
        p.push_back(static_cast<uint8_t>(v >> 8));
        p.push_back(static_cast<uint8_t>(v));
    }
    return make_frame(cmd, p);
}

bytes text_frame(uint8_t cmd, const std::string &text) {
    return make_frame(cmd, bytes(text.begin(), text.end()));
}

pair_list frame_pairs(const bytes &f) {
    pair_list out;
    // The last two bytes are the trailer and not data. A frame of 9 bytes gives one pair, as 3 + 4
    // <= 7, and the next step to 7 ends the loop. The subtraction is unsigned, so the frame must
    // have at least two bytes.
    for (size_t k = 3; k + 4 <= f.size() - 2; k += 4)
        out.emplace_back(static_cast<uint16_t>(f[k] << 8 | f[k + 1]),
                         static_cast<uint16_t>(f[k + 2] << 8 | f[k + 3]));
    return out;
}

std::vector<uint16_t> frame_ids(const bytes &f) {
    std::vector<uint16_t> out;
    // Read requests carry bare ids of two bytes, so a frame of 7 bytes holds one id. The same
    // minimum length applies as in frame_pairs().
    for (size_t k = 3; k + 2 <= f.size() - 2; k += 2)
        out.push_back(static_cast<uint16_t>(f[k] << 8 | f[k + 1]));
    return out;
}

std::vector<bytes> sent_with(uint8_t cmd) {
    std::vector<bytes> out;
    for (auto &f : rec.sent)
        if (f.size() > 2 && f[2] == cmd) out.push_back(f);
    return out;
}

// The lambdas look at rec when they are called, so a test can change rec.pages_ready after the
// setup and the engine sees the new value.
void install_recording_hooks() {
    ui_hooks.page_on_param = [](ParamId id, uint16_t v, int origin) {
        rec.params.push_back({id, v, origin});
        rec.events.push_back("param:" + std::to_string(id));
    };
    ui_hooks.page_on_scene_name = [](int n, const char *name) { rec.scene_names.emplace_back(n, name); };
    ui_hooks.page_on_strip_name = [](int i, const char *name) { rec.strip_names.emplace_back(i, name); };
    ui_hooks.pages_ready = [] { return rec.pages_ready; };
    ui_hooks.nav_bar_set_meter = [](uint8_t g, uint8_t i, double db) { rec.meters.emplace_back(g, i, db); };
    ui_hooks.loading_overlay_hide = [] { rec.overlay_hides++; };
    ui_hooks.rejected_notice_show = [] { rec.rejected_notices++; };
    ui_hooks.toast_show = [](const ui_toast *t) {
        rec.toasts.push_back({t->text, t->color, t->ms, t->font_px, t->modal});
    };
    ui_hooks.lock_screen_open_unlock = [] { rec.lock_opens++; };
    ui_hooks.lock_screen_hide = [] { rec.lock_hides++; };
    ui_hooks.password_change_succeeded = [] { rec.password_ok++; };
    ui_hooks.factory_reset_succeeded = [] { rec.reset_ok++; };
    ui_hooks.devinfo_set_name = [](const char *s) { rec.devnames.emplace_back(s); };
    ui_hooks.devinfo_set_firmware = [](const char *s) { rec.firmware.emplace_back(s); };
    ui_hooks.network_on_value = [](const char *k, const char *v) { rec.network_values.emplace_back(k, v); };
    ui_hooks.network_on_saved = [] { rec.network_saved++; };
    ui_hooks.network_on_scan_result = [](int count, const char *names) {
        std::vector<std::string> list;
        // The names lie one behind the other, each with a zero byte at its end, so the pointer
        // moves on by the length plus one. The count must not exceed the names present.
        for (int k = 0; k < count; ++k) {
            list.emplace_back(names);
            names += std::strlen(names) + 1;
        }
        rec.scans.push_back(list);
    };
    ui_hooks.headphone_popup_show = [] { rec.headphone_popups++; };
    ui_hooks.home_refresh_names = [] { rec.home_refreshes++; };
    ui_hooks.layer_refresh_names = [] { rec.layer_refreshes++; };

    engine_slots.lamps_param_changed = [](ParamId id) { rec.lamp_changes.push_back(id); };
    engine_slots.lamps_refresh_all = [] { rec.lamp_refreshes++; };
    engine_slots.panel_key = [](uint16_t code) { rec.keys.push_back(code); };
    engine_slots.panel_step = [](int control, int16_t delta) { rec.steps.emplace_back(control, delta); };
    engine_slots.xfer_on_frame = [](const uint8_t *f, size_t n) { rec.xfer_frames.emplace_back(f, f + n); };
    engine_slots.media_on_status_frame = [](const uint8_t *f, size_t n) {
        rec.media_frames.emplace_back(f, f + n);
    };
    engine_slots.media_tick = [] { rec.media_ticks++; };
}

// The order matters. Hooks and slots are cleared after engine_init() and before the recorders go
// in, so nothing set earlier stays beside them. The fake backend has to be in place and the link
// kind chosen before link_open().
void Engine::SetUp() {
    tick_fake_enable(50000);
    rec = recorder{};
    fake_incoming.clear();
    app_state_reset();
    link_set_peer(0x7F000001);
    log_sent = log_received = false;
    param_defaults_build(param_image, PARAM_COUNT);
    engine_init();
    ui_hooks_clear();
    engine_slots_clear();
    install_recording_hooks();
    link_backend_replace(LINK_KIND_UDP, &fake_backend);
    link_backend_replace(LINK_KIND_SERIAL, &fake_backend);
    link_kind = LINK_KIND_UDP;
    link_open(app_wake);
}

// These replacements are global to the process, so whatever stayed behind would reach the tests
// that run next, including those without this fixture.
void Engine::TearDown() {
    link_backend_replace(LINK_KIND_UDP, nullptr);
    link_backend_replace(LINK_KIND_SERIAL, nullptr);
    value_set_store_fn(nullptr);
    frame_set_transport_send(nullptr);
    ui_hooks_clear();
    engine_slots_clear();
    tick_fake_disable();
}

// Lists the marked ids in ascending order, so tests can compare the result directly or use its
// size as the number of pending words.
static std::vector<uint16_t> bits_of(const param_pending_table &t) {
    std::vector<uint16_t> out;
    for (uint16_t id = 0; id < PARAM_COUNT; ++id)
        if (pending_test(t, id)) out.push_back(id);
    return out;
}

std::vector<uint16_t> Engine::pending_writes() const {
    return bits_of(param_writes);
}
std::vector<uint16_t> Engine::pending_reads() const {
    return bits_of(param_reads);
}
