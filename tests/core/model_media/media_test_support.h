/*
 * Simulates the mixer's side of the media link so that the client can be tested without hardware
 * or real time. Frames the client sends land in sent(); scripted_disk decodes them, queues item
 * packets, and flush hands these back in status frames. The client's callbacks write to events().
 * Both logs are shared by the whole test program, so the fixture clears them before each test, and
 * its run method is the main loop that ties disk, clock and client together.
 */
#pragma once
// A recording transport, event recorders and a scripted USB disk for the media client tests.

#include "link/frame.h"
#include "model/app_state.h"
#include "model/media_client.h"
#include "platform/tick.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace media_test {

using bytes = std::vector<uint8_t>;

inline std::vector<bytes> &sent() {
    static std::vector<bytes> frames;
    return frames;
}
inline void record_send(const uint8_t *b, size_t n) {
    sent().emplace_back(b, b + n);
}

// Payload of a cmd 114 frame, after checking its frame layout and checksum.
inline bytes media_payload(const bytes &frame) {
    EXPECT_GE(frame.size(), 5u);
    EXPECT_EQ(frame[0], 0x80);
    // The length byte counts the header and payload but not the two checksum bytes: a frame with
    // one 3-byte command is 8 bytes long and carries 6 here.
    EXPECT_EQ(frame[1], frame.size() - 2);
    EXPECT_EQ(frame[2], 114);
    uint16_t crc = frame_crc16(frame.data(), frame.size() - 2);
    EXPECT_EQ(frame[frame.size() - 2], crc >> 8);
    EXPECT_EQ(frame[frame.size() - 1], crc & 0xFF);
    return bytes(frame.begin() + 3, frame.end() - 2);
}

inline bytes status_frame(const bytes &payload12) {
    // The size is fixed: 3 header bytes, 12 payload bytes, 2 checksum bytes. A shorter payload is
    // padded with zeros and a longer one is cut.
    bytes f(17, 0);
    f[0] = 0x80;
    f[1] = 15;
    f[2] = 113;
    for (size_t i = 0; i < 12 && i < payload12.size(); ++i)
        f[3 + i] = payload12[i];
    uint16_t crc = frame_crc16(f.data(), 15);
    f[15] = static_cast<uint8_t>(crc >> 8);
    f[16] = static_cast<uint8_t>(crc);
    return f;
}

// Player status: device, source, player, song count, number, min, sec, byte 14.
inline bytes player_status(uint8_t device, uint8_t source, uint8_t player, uint16_t count = 0,
                           uint16_t number = 0, uint8_t min = 0, uint8_t sec = 0, uint8_t b14 = 0) {
    // Count and number go low byte first, so 300 (0x012C) is sent as 0x2C, 0x01. The last argument
    // is payload byte 11, which lands at frame byte 14.
    return status_frame({device, source, player, 0, 0, static_cast<uint8_t>(count),
                         static_cast<uint8_t>(count >> 8), static_cast<uint8_t>(number),
                         static_cast<uint8_t>(number >> 8), min, sec, b14});
}

inline void deliver(const bytes &frame) {
    media_on_status_frame(frame.data(), frame.size());
}

// Feeds stream bytes in chunks of at most 10.
inline void deliver_stream(const bytes &stream, size_t chunk = 10) {
    for (size_t i = 0; i < stream.size(); i += chunk) {
        size_t n = std::min(chunk, stream.size() - i);
        // Each status frame carries 0x82, the number of valid bytes and up to 10 stream bytes. An
        // 18-byte packet therefore takes two frames, with 10 and 8 bytes. The payload has room for
        // 10, so chunk must be from 1 to 10.
        bytes p(12, 0);
        p[0] = 0x82;
        p[1] = static_cast<uint8_t>(n);
        for (size_t k = 0; k < n; ++k)
            p[2 + k] = stream[i + k];
        deliver(status_frame(p));
    }
}

// An item packet: 0xAA, L, type, index, flags, 0, id, name, checksum.
inline bytes item_packet(uint8_t type, uint16_t index, uint8_t flags, uint32_t id, const bytes &name) {
    // L counts from the type byte through the checksum, which is 9 fixed bytes, the name and 1.
    // For "a.mp3" L is 15 and the whole packet is 18 bytes.
    const size_t L = name.size() + 10;
    bytes p = {0xAA,
               static_cast<uint8_t>(L >> 8),
               static_cast<uint8_t>(L),
               type,
               static_cast<uint8_t>(index >> 8),
               static_cast<uint8_t>(index),
               flags,
               0,
               static_cast<uint8_t>(id >> 24),
               static_cast<uint8_t>(id >> 16),
               static_cast<uint8_t>(id >> 8),
               static_cast<uint8_t>(id)};
    for (uint8_t b : name)
        p.push_back(b);
    // The checksum is the sum modulo 256 of the bytes before it, including 0xAA and the length.
    uint8_t sum = 0;
    for (uint8_t b : p)
        sum = static_cast<uint8_t>(sum + b);
    p.push_back(sum);
    return p;
}

inline bytes text_bytes(const std::string &s) {
    return bytes(s.begin(), s.end());
}

struct event_log {
    std::vector<std::string> names;
    int songs_reported = 0;
    // -1 means that no finish event has arrived, since 0 is a valid song count.
    int finished_count = -1;
    int finished_reason = -1;
    std::vector<std::string> files;
    std::vector<bool> first_flags;
    std::vector<std::string> file_folders;
    std::string playing_name;
    uint32_t playing_id = 0;
    bool bt_connected = false, bt_playing = false;
    void clear() { *this = event_log{}; }
};

inline event_log &events() {
    static event_log log;
    return log;
}

inline media_events recording_events() {
    // The lambdas capture nothing and reach their log through events(). A test can therefore
    // replace a single callback in the returned struct and keep the rest.
    media_events e{};
    e.on_udisk_plugged = [] { events().names.push_back("udisk_plugged"); };
    e.on_udisk_pulled = [] { events().names.push_back("udisk_pulled"); };
    e.on_usbaudio_plugged = [] { events().names.push_back("usbaudio_plugged"); };
    e.on_usbaudio_pulled = [] { events().names.push_back("usbaudio_pulled"); };
    e.on_source_changed = [](uint8_t s) { events().names.push_back("source " + std::to_string(s)); };
    e.on_player_state_changed = [](uint8_t s) { events().names.push_back("player " + std::to_string(s)); };
    e.on_bluetooth_changed = [](bool c, bool p) {
        events().names.push_back("bluetooth");
        events().bt_connected = c;
        events().bt_playing = p;
    };
    e.on_play_status = [](uint16_t count, uint16_t number, uint8_t min, uint8_t sec, uint8_t format,
                          bool one) {
        events().names.push_back("play_status " + std::to_string(count) + " " + std::to_string(number) + " " +
                                 std::to_string(min) + ":" + std::to_string(sec) + " " +
                                 std::to_string(format) + (one ? " one" : " all"));
    };
    e.on_position = [](uint8_t el, uint8_t tm, uint8_t ts, uint32_t id, uint32_t second) {
        events().names.push_back("position " + std::to_string(el) + " " + std::to_string(tm) + ":" +
                                 std::to_string(ts) + " " + std::to_string(id) + " " +
                                 std::to_string(second));
    };
    e.on_status = [](const uint8_t *) { events().names.push_back("status"); };
    e.on_item_found = [](const media_tree_node *folder, const char *name, uint32_t, uint16_t, bool first) {
        events().files.push_back(name);
        events().first_flags.push_back(first);
        events().file_folders.push_back(folder ? folder->name : "");
    };
    e.on_scan_finished = [](int count, int reason) {
        events().finished_count = count;
        events().finished_reason = reason;
    };
    e.on_playing_file = [](const char *name, uint32_t id, uint16_t) {
        events().playing_name = name;
        events().playing_id = id;
    };
    return e;
}

// A USB disk as the mixer would walk it: folders by id, each a list of entries.
struct disk_entry {
    std::string name;
    bool is_folder;
    uint32_t id; // folders: the id to open; files: any
};

class scripted_disk {
public:
    std::map<uint32_t, std::vector<disk_entry>> folders; // folder id -> entries
    std::vector<uint32_t> opened;                        // folder ids opened, in order
    std::vector<uint16_t> queried;                       // indexes queried after
    std::vector<uint32_t> open_times;
    bool answering = true;

    // Reads the frames the client sent since the last call and queues the answers.
    void serve() {
        for (; seen_ < sent().size(); ++seen_) {
            bytes p = media_payload(sent()[seen_]);
            for (size_t i = 0; i + 3 <= p.size(); i += 3) {
                // A command is three bytes: argument low, argument high, operation. 0xD1 and 0xD2
                // load the registers that a later 0xD0 uses, so folder id 70000 arrives as 1 in
                // reg1_ and 0x1170 in reg2_. Other operations, such as those of user commands, are
                // passed over.
                uint16_t arg = static_cast<uint16_t>(p[i] | (p[i + 1] << 8));
                uint8_t op = p[i + 2];
                if (op == 0xD1)
                    reg1_ = arg;
                else if (op == 0xD2)
                    reg2_ = arg;
                else if (op == 0xD0 && arg == 2)
                    open(static_cast<uint32_t>(reg1_) << 16 | reg2_);
                else if (op == 0xD0 && arg == 8)
                    query(reg1_);
            }
        }
    }
    // Delivers queued answers as item-stream chunks.
    void flush() {
        while (!pending_.empty()) {
            deliver_stream(pending_.front());
            pending_.pop_front();
        }
    }

private:
    size_t seen_ = 0;
    uint16_t reg1_ = 0, reg2_ = 0;
    uint32_t current_ = 0;
    std::deque<bytes> pending_;

    void answer(uint16_t index) {
        const auto &entries = folders[current_];
        // A query after the last entry gets silence, as a lost answer would.
        if (index >= entries.size()) return;
        const disk_entry &e = entries[index];
        // 0x01 marks a file and 0x40 the last entry, so a single file in a folder is sent with
        // 0x41.
        uint8_t flags = e.is_folder ? 0 : 0x01;
        if (index + 1u == entries.size()) flags |= 0x40;
        if (answering) pending_.push_back(item_packet(1, index, flags, e.id, text_bytes(e.name)));
    }
    void open(uint32_t id) {
        opened.push_back(id);
        open_times.push_back(tick_get());
        current_ = id;
        // The request is logged before this check, so tests can count requests that got no answer.
        if (!answering) return;
        if (folders[id].empty())
            pending_.push_back(item_packet(2, 0, 0, id, {}));
        else
            answer(0);
    }
    void query(uint16_t index) {
        queried.push_back(index);
        // The client names the last index it has, so a query with 0 is answered with entry 1.
        answer(static_cast<uint16_t>(index + 1));
    }
};

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override {
        tick_fake_enable(100000);
        sent().clear();
        events().clear();
        frame_set_transport_send(record_send);
        app_state_reset();
        media_log_level = 0; // quiet unless a test asks
        media_init();
        media_events e = recording_events();
        media_set_events(&e);
    }
    void TearDown() override {
        // Some tests end with a scan still running, and a start during a scan only warns, so the
        // client is reset between tests.
        media_init();
        media_set_events(nullptr);
        frame_set_transport_send(nullptr);
        tick_fake_disable();
        app_state_reset();
    }
    // One main-loop pass every `step` ms for `ms` ms, the disk serving in between.
    void run(scripted_disk &disk, uint32_t ms, uint32_t step = 10) {
        // The step count is rounded up: 35 ms at step 10 makes four passes and moves the clock by
        // 40 ms.
        for (uint32_t t = 0; t < ms; t += step) {
            disk.serve();
            disk.flush();
            tick_fake_advance(step);
            media_tick();
        }
        // Logs the requests sent by the last media_tick. Their answers are queued but stay
        // undelivered until the next flush.
        disk.serve();
    }
};

} // namespace media_test
