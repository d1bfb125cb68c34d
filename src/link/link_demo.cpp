#include "link/transport.h"

#include <atomic>

// The demo transport hands every frame to a mixer running inside this program (attached by the
// interface when Demo starts) and takes that mixer's answers on the same receive step as any
// link's. With no mixer attached it carries nothing. The none kind (a rejected mixer) always
// carries nothing.

namespace {

const link_backend *g_mixer = nullptr;

void demo_open() {
    if (g_mixer && g_mixer->open) g_mixer->open();
}

void demo_send(const uint8_t *bytes, size_t n) {
    if (g_mixer && g_mixer->send) g_mixer->send(bytes, n);
}

size_t demo_receive(byte_ring *ring) {
    return g_mixer && g_mixer->receive ? g_mixer->receive(ring) : 0;
}

void demo_close() {
    if (g_mixer && g_mixer->close) g_mixer->close();
}

} // namespace

const link_backend link_demo_backend = {"demo", demo_open, demo_send, demo_receive, demo_close};
const link_backend link_none_backend = {"none", nullptr, nullptr, nullptr, nullptr};

void link_demo_attach(const link_backend *mixer) {
    g_mixer = mixer;
}

bool link_demo_attached() {
    return g_mixer != nullptr;
}
