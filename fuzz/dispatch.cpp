// Runs the dispatcher on arbitrary byte streams, as if they came from the mixer.
//
// Input: byte 0 holds flags (bit 0: serial link, bit 1: frame mode), then chunks, each a length
// byte followed by that many bytes (the last may be short). In frame mode a chunk is a command and
// its payload, wrapped into a frame with a correct checksum, so that the fuzzer reaches every
// command's handling instead of stopping at the checksum; otherwise chunks are raw bytes. Every
// chunk is handed to the receive step of a fake transport and followed by one dispatch pass, 20 ms
// later on the fake clock, so that the senders run and answer what the stream asked for. Every
// interface hook and engine slot is filled with a recorder that reads all it is given (names,
// texts, frames), so that a read beyond what the dispatcher may pass shows up under the sanitizer.
// The same bytes also go through the key=value reader.

#include "link/frame.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/engine.h"
#include "model/engine_slots.h"
#include "model/kv.h"
#include "model/names.h"
#include "model/param.h"
#include "model/ui_hooks.h"
#include "platform/tick.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> g_incoming;
size_t g_sink = 0; // keeps the recorders' reads from being optimised away

void touch(const void *p, size_t n) {
    const uint8_t *b = static_cast<const uint8_t *>(p);
    for (size_t k = 0; k < n; ++k)
        g_sink += b[k];
}
void touch_text(const char *s) {
    touch(s, std::strlen(s) + 1);
}

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void fake_send(const uint8_t *b, size_t n) {
    check(n >= 5 && n <= FRAME_BUF_SIZE, "sent frame length");
    check(b[0] == FRAME_LEAD && static_cast<size_t>(b[1]) + 2 == n, "sent frame header");
    check(frame_crc16(b, n - 2) == (b[n - 2] << 8 | b[n - 1]), "sent frame checksum");
}

size_t fake_receive(byte_ring *ring) {
    size_t room = ring->capacity - ring_count(ring);
    size_t n = room < g_incoming.size() ? room : g_incoming.size();
    if (n == 0) return 0;
    ring_write(ring, g_incoming.data(), n);
    g_incoming.erase(g_incoming.begin(), g_incoming.begin() + static_cast<long>(n));
    return n;
}

const link_backend fake = {"fuzz", nullptr, fake_send, fake_receive, nullptr};

void install_hooks() {
    ui_hooks.page_on_param = [](ParamId id, uint16_t v, int) {
        check(id < PARAM_COUNT, "reported id");
        g_sink += v;
    };
    ui_hooks.page_on_scene_name = [](int n, const char *name) {
        check(n >= 1 && n <= 16, "scene name number");
        check(std::strlen(name) < NAME_STORE_SIZE, "scene name length");
        touch_text(name);
    };
    ui_hooks.page_on_strip_name = [](int i, const char *name) {
        check(i >= 0 && i < 40, "strip name index");
        check(std::strlen(name) < NAME_STORE_SIZE, "strip name length");
        touch_text(name);
    };
    ui_hooks.nav_bar_set_meter = [](uint8_t g, uint8_t i, double) { g_sink += g + i; };
    ui_hooks.loading_overlay_hide = [] {};
    ui_hooks.rejected_notice_show = [] {};
    ui_hooks.toast_show = [](const ui_toast *t) { touch_text(t->text); };
    ui_hooks.lock_screen_open_unlock = [] { ui_locked = true; };
    ui_hooks.lock_screen_hide = [] {};
    ui_hooks.devinfo_set_name = [](const char *s) { touch_text(s); };
    ui_hooks.devinfo_set_firmware = [](const char *s) { touch_text(s); };
    ui_hooks.network_on_value = [](const char *k, const char *v) {
        check(std::strlen(k) < 64 && std::strlen(v) < 64, "key=value sizes");
        touch_text(k);
        touch_text(v);
    };
    ui_hooks.network_on_saved = [] {};
    ui_hooks.network_on_scan_result = [](int count, const char *names) {
        for (int k = 0; k < count; ++k) {
            touch_text(names);
            names += std::strlen(names) + 1;
        }
    };
    engine_slots.xfer_on_frame = [](const uint8_t *f, size_t n) { touch(f, n); };
    engine_slots.media_on_status_frame = [](const uint8_t *f, size_t n) { touch(f, n); };
    engine_slots.panel_key = [](uint16_t code) { g_sink += code; };
    engine_slots.panel_step = [](int control, int16_t d) {
        check(control >= 0 && control <= 50, "encoder control");
        g_sink += static_cast<size_t>(d);
    };
}

void reset_engine() {
    tick_fake_enable(1000);
    app_state_reset();
    link_set_peer(0x7F000001);
    param_defaults_build(param_image, PARAM_COUNT);
    engine_init();
    ui_hooks_clear();
    engine_slots_clear();
    install_hooks();
    link_backend_replace(LINK_KIND_UDP, &fake);
    link_backend_replace(LINK_KIND_SERIAL, &fake);
    link_kind = LINK_KIND_UDP;
    link_open(app_wake);
}

void fuzz_kv(const uint8_t *data, size_t size) {
    const char *text = reinterpret_cast<const char *>(data);
    kv_reader r = kv_open(text, size);
    char key[16], value[16];
    while (kv_next(&r, key, sizeof key, value, sizeof value)) {
        check(std::strlen(key) < sizeof key && std::strlen(value) < sizeof value, "kv sizes");
        char found[16];
        kv_find(&r, key, found, sizeof found);
    }
    kv_close(&r);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = [] {
        // "read finished!" and the other diagnostic lines are not wanted in the fuzzer's output.
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    }();
    (void)quiet;
    reset_engine();
    fuzz_kv(data, size);
    if (size == 0) return 0;
    const uint8_t flags = data[0];
    if (flags & 1) link_kind = LINK_KIND_SERIAL;
    const bool frame_mode = flags & 2;
    size_t pos = 1;
    int passes = 0;
    while (pos < size && passes < 4096) {
        size_t n = data[pos++];
        if (n > size - pos) n = size - pos;
        if (frame_mode && n >= 1) {
            uint8_t frame[FRAME_BUF_SIZE];
            size_t payload = n - 1 > FRAME_BUF_SIZE - 5 ? FRAME_BUF_SIZE - 5 : n - 1;
            size_t len = frame_build(frame, sizeof frame, data[pos], data + pos + 1, payload);
            g_incoming.insert(g_incoming.end(), frame, frame + len);
        } else {
            g_incoming.insert(g_incoming.end(), data + pos, data + pos + n);
        }
        pos += n;
        tick_fake_advance(SENDER_GROUP_MS);
        link_dispatch();
        passes++;
    }
    // Let the senders run out what the stream started.
    for (int k = 0; k < 8 && passes < 4096; ++k, ++passes) {
        tick_fake_advance(SENDER_GROUP_MS);
        link_dispatch();
    }
    g_incoming.clear();
    tick_fake_disable();
    return 0;
}
