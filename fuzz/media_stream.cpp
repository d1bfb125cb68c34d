// The media client on a hostile mixer: status frames, item-stream chunks, time passing, scans
// started and stopped and user commands, in any order. Nothing may crash, leak a tree node or
// hand the page a name that is not a terminated text.
//
// Input: a sequence of operations, each an opcode byte followed by its operands:
//   0 status frame: 12 payload bytes       1 raw chunk: length byte (any value), 10 bytes
//   2 wait: one byte, times 10 ms, then a tick
//   3 scan start    4 scan stop    5 user command    6 packet: type, index, flags, id,
//     name length, name bytes, sent in chunks of up to 10 with a correct checksum

#include "link/frame.h"
#include "model/app_state.h"
#include "model/media_client.h"
#include "platform/tick.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool ok, const char *what) {
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void check_name(const char *name) {
    check(name && strnlen(name, MEDIA_NAME_SIZE) < MEDIA_NAME_SIZE, "name terminated");
}

struct reader {
    const uint8_t *p;
    size_t n;
    uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
};

void status(const uint8_t *payload12) {
    uint8_t f[MEDIA_STATUS_FRAME_SIZE] = {0x80, 15, 113};
    memcpy(f + 3, payload12, 12);
    media_on_status_frame(f, sizeof f);
}

void chunks(const std::vector<uint8_t> &stream) {
    for (size_t i = 0; i < stream.size(); i += 10) {
        uint8_t p[12] = {0x82};
        const size_t k = stream.size() - i < 10 ? stream.size() - i : 10;
        p[1] = static_cast<uint8_t>(k);
        memcpy(p + 2, stream.data() + i, k);
        status(p);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool once = [] {
        tick_fake_enable(1000);
        media_log_level = 0;
        return true;
    }();
    (void)once;
    media_init();
    media_events ev{};
    ev.on_item_found = [](const media_tree_node *folder, const char *name, uint32_t, uint16_t, bool) {
        check(folder != nullptr, "a file belongs to a folder");
        check_name(folder->name);
        check_name(name);
    };
    ev.on_playing_file = [](const char *name, uint32_t, uint16_t) { check_name(name); };
    ev.on_status = [](const uint8_t *p) { check(p != nullptr, "status payload"); };
    media_set_events(&ev);

    reader r{data, size};
    while (r.n) {
        switch (r.byte() % 7) {
        case 0: {
            uint8_t p[12];
            for (uint8_t &b : p)
                b = r.byte();
            status(p);
            break;
        }
        case 1: {
            uint8_t p[12] = {0x82};
            for (int i = 1; i < 12; ++i)
                p[i] = r.byte();
            status(p);
            break;
        }
        case 2:
            tick_fake_advance(10u * r.byte() + 1);
            media_tick();
            break;
        case 3:
            media_scan_start();
            break;
        case 4:
            media_scan_stop();
            check(media_live_nodes() == 0, "a stopped scan frees every node");
            break;
        case 5:
            media_play();
            break;
        case 6: {
            std::vector<uint8_t> pkt = {0xAA,     0, 0,        r.byte(), r.byte(), r.byte(),
                                        r.byte(), 0, r.byte(), r.byte(), r.byte(), r.byte()};
            const size_t len = r.byte();
            for (size_t i = 0; i < len; ++i)
                pkt.push_back(r.byte());
            const size_t L = pkt.size() - 2;
            pkt[1] = static_cast<uint8_t>(L >> 8);
            pkt[2] = static_cast<uint8_t>(L);
            uint8_t sum = 0;
            for (uint8_t b : pkt)
                sum = static_cast<uint8_t>(sum + b);
            pkt.push_back(sum);
            chunks(pkt);
            break;
        }
        }
        check(media_ring_count() <= MEDIA_RING_SIZE, "ring within its size");
        check(media_live_nodes() >= 0, "node count");
    }
    media_scan_stop();
    check(media_live_nodes() == 0, "every node freed");
    return 0;
}
