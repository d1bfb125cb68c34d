/*
 * Keeps one input object alive from midi_in_start to midi_in_stop; the other functions reach it
 * through g_input. Messages enter through push, which filters them and queues them under the lock,
 * and leave through midi_in_poll, which takes the whole queue and passes each message to
 * midi_map_learn or midi_map_apply outside the lock. The map and the learn fields have no lock, so
 * they must stay on the thread that polls.
 */
#include "remote/midi_in.h"

#include "model/app_state.h"
#include "platform/sched.h"
#include "remote/remote_log.h"

#include <rtmidi/RtMidi.h>

#include <array>
#include <deque>
#include <memory>
#include <mutex>

namespace {

using message = std::array<uint8_t, 3>;

struct input {
    std::unique_ptr<RtMidiIn> port;
    midi_map map;
    sched_timer *timer = nullptr;
    std::mutex lock; // guards queue and dropped, shared with rtmidi's thread
    std::deque<message> queue;
    size_t dropped = 0;
    bool learning = false;
    std::string learn_address;
    double learn_value = 0;
    midi_learn_done learn_done = nullptr;
};

// Null while MIDI input is off. The rtmidi callback does not read it but gets its input as user
// data.
input *g_input = nullptr;

void push(input *in, const uint8_t *bytes, size_t n) {
    // Only channel messages of three bytes (controllers and notes among them) can be bound.
    if (!bytes || n != 3 || (bytes[0] & 0x80) == 0 || bytes[0] >= 0xF0) return;
    {
        std::lock_guard<std::mutex> g(in->lock);
        // A full queue drops the newest message and keeps the waiting ones in order. The early
        // return also skips the wake, which the queued messages have already asked for.
        if (in->queue.size() >= MIDI_QUEUE_MAX) {
            ++in->dropped;
            return;
        }
        in->queue.push_back({bytes[0], bytes[1], bytes[2]});
    }
    // Called after the lock is released, so the loop does not wake only to wait for it.
    app_wake();
}

void on_rtmidi(double, std::vector<unsigned char> *bytes, void *user) {
    if (bytes) push(static_cast<input *>(user), bytes->data(), bytes->size());
}

// rtmidi reports problems through this instead of printing them.
void on_rtmidi_error(RtMidiError::Type, const std::string &text, void *) {
    remote_log_bad("midi: " + text);
}

void on_timer(sched_timer *) {
    midi_in_poll();
}

// Turns rtmidi's exception into a null result with *error set, so callers need only test the
// pointer.
std::unique_ptr<RtMidiIn> open_api(std::string *error) {
    try {
        auto in = std::make_unique<RtMidiIn>(RtMidi::UNSPECIFIED, "KT-M20", MIDI_QUEUE_MAX);
        in->setErrorCallback(on_rtmidi_error, nullptr);
        return in;
    } catch (const RtMidiError &e) {
        if (error) *error = e.getMessage();
        return nullptr;
    }
}

} // namespace

std::vector<std::string> midi_in_ports(std::string *error) {
    std::vector<std::string> out;
    std::unique_ptr<RtMidiIn> in = open_api(error);
    if (!in) return out;
    try {
        // When a port fails midway, the names read so far are returned along with *error.
        for (unsigned k = 0; k < in->getPortCount(); ++k)
            out.push_back(in->getPortName(k));
    } catch (const RtMidiError &e) {
        if (error) *error = e.getMessage();
    }
    return out;
}

bool midi_in_start(const std::string &port, const midi_map &map, std::string *opened, std::string *error) {
    // There is room for one input only, so the old one goes first. A start that then fails leaves
    // MIDI input off.
    midi_in_stop();
    auto *in = new input;
    in->map = map;
    if (!port.empty()) {
        in->port = open_api(error);
        if (!in->port) {
            delete in;
            return false;
        }
        try {
            if (port == "virtual") {
                in->port->openVirtualPort(MIDI_VIRTUAL_PORT);
                if (opened) *opened = MIDI_VIRTUAL_PORT;
            } else {
                const unsigned count = in->port->getPortCount();
                unsigned k = 0;
                // The name need only contain port, and the first match wins: "Keys" picks "Keys 1"
                // before "Keys 2". k ends equal to count when nothing matches.
                for (; k < count; ++k)
                    if (in->port->getPortName(k).find(port) != std::string::npos) break;
                if (k == count) {
                    if (error) *error = "no MIDI input port named like '" + port + "'";
                    delete in;
                    return false;
                }
                if (opened) *opened = in->port->getPortName(k);
                in->port->openPort(k, MIDI_VIRTUAL_PORT);
            }
            in->port->ignoreTypes(true, true, true); // no system exclusive, clock or active sensing
            // From here on rtmidi's thread may call push, even before g_input is set; such
            // messages wait in the queue for the first poll.
            in->port->setCallback(on_rtmidi, in);
        } catch (const RtMidiError &e) {
            if (error) *error = e.getMessage();
            delete in;
            return false;
        }
    }
    g_input = in;
    // The input thread wakes the loop for every message, so the poll never needs to wake it.
    in->timer = sched_timer_create(on_timer, 0, nullptr);
    if (in->timer) sched_timer_set_lazy(in->timer, true);
    // If the timer is deleted elsewhere, this clears the pointer so that midi_in_stop does not
    // delete it again.
    if (in->timer)
        in->timer->on_delete = [](sched_timer *) {
            if (g_input) g_input->timer = nullptr;
        };
    return true;
}

void midi_in_stop() {
    input *in = g_input;
    if (!in) return;
    // The port must go before the input is deleted, because its callback holds a pointer to that
    // input.
    if (in->port) {
        try {
            in->port->cancelCallback();
            in->port->closePort();
        } catch (const RtMidiError &) {}
        in->port.reset(); // joins rtmidi's thread: nothing calls push after this
    }
    if (in->timer) {
        sched_timer *t = in->timer;
        in->timer = nullptr;
        sched_timer_del(t);
    }
    g_input = nullptr;
    delete in;
}

bool midi_in_running() {
    return g_input != nullptr;
}

const midi_map &midi_in_map() {
    // Static, because a reference is returned and must outlive the call.
    static const midi_map empty;
    return g_input ? g_input->map : empty;
}

void midi_in_set_map(const midi_map &map) {
    if (g_input) g_input->map = map;
}

void midi_in_learn(const std::string &address, double value, midi_learn_done done) {
    if (!g_input) {
        if (done) done(false, "MIDI input is off");
        return;
    }
    remote_target t;
    // midi_map_learn refuses these two kinds for every message, so learning would wait without
    // end; they are turned down here instead.
    if (!remote_address_parse(address.c_str(), &t) || t.kind == REMOTE_LOCK || t.kind == REMOTE_PAGE) {
        if (done) done(false, "that address cannot be learned");
        return;
    }
    // A call while already learning replaces the address and the callback; the earlier callback is
    // not run.
    g_input->learning = true;
    g_input->learn_address = address;
    g_input->learn_value = value;
    g_input->learn_done = done;
}

void midi_in_learn_cancel() {
    // Learning ends silently: learn_done is not called.
    if (g_input) g_input->learning = false;
}

bool midi_in_learning() {
    return g_input && g_input->learning;
}

void midi_in_inject(const uint8_t *bytes, size_t n) {
    if (g_input) push(g_input, bytes, n);
}

void midi_in_poll() {
    input *in = g_input;
    if (!in) return;
    std::deque<message> batch;
    size_t dropped = 0;
    {
        std::lock_guard<std::mutex> g(in->lock);
        // Swapping empties the queue in one short step, so rtmidi's thread is not held up while
        // the messages are applied.
        batch.swap(in->queue);
        dropped = in->dropped;
        in->dropped = 0;
    }
    if (dropped) remote_log_bad("midi: " + std::to_string(dropped) + " messages dropped, the queue was full");
    for (const message &m : batch) {
        // Tested for each message: once a control is bound, the rest of the same batch is applied
        // with the new binding.
        if (in->learning) {
            std::string error;
            if (!midi_map_learn(&in->map, m.data(), m.size(), in->learn_address.c_str(), in->learn_value,
                                &error)) {
                // Releases and other messages while waiting are no reason to stop learning.
                continue;
            }
            // Cleared before the callback runs, so that the callback can start learning the next
            // control.
            in->learning = false;
            // midi_map_learn appends, so the new binding is the last one.
            const midi_binding &b = in->map.bindings.back();
            const std::string text = std::string(b.source == MIDI_CC ? "CC " : "note ") +
                                     std::to_string(b.number) + " on channel " + std::to_string(b.channel) +
                                     " -> " + b.address;
            if (in->learn_done) in->learn_done(true, text.c_str());
            continue;
        }
        midi_map_apply(in->map, m.data(), m.size());
        // When a write has stopped the input, in and its map are deleted and the rest of the batch
        // has nothing to be applied to.
        if (g_input != in) return;
    }
}
