// Touch to wire and wire to screen, through the real program's window and main loop.
//
// The program runs as it does for a user (offscreen): the window, app_init with -connect, the
// fader layer page, and app_poll in a loop on the real clock, against ktm20-sim over loopback UDP.
// A relay between the two timestamps every datagram. A driver thread posts pointer events into
// the window the way an input thread of the platform would:
// - fader move -> datagram: the knob of CH1 is held and moved up and down at random intervals;
//   each move is timed from the post to the first write frame with the fader's word at the relay;
// - datagram in -> painted: the relay sends the fader's word as a mixer report (cmd 37) at random
//   intervals; each is timed from the send to the first paint of the fader showing the new value.
// Prints p50, p99 and the maximum of both in milliseconds. Figures only: nothing is asserted.
#include "../bench_sim.h"
#include "app/app_main.h"
#include "app/loading_overlay.h"
#include "asset_builtin.h"
#include "link/frame.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/dispatch.h"
#include "model/strip.h"
#include "pages/layer_page.h"
#include "platform/asset.h"
#include "system/page_manager.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"
#include "widgets/lvq/lvq.h"
#include "widgets/ui_toolkit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointingDevice>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <thread>

using namespace lvq;
using steady = std::chrono::steady_clock;

namespace {

constexpr int MOVES = 300;
constexpr int REPORTS = 300;
constexpr int GAP_MIN_MS = 35, GAP_MAX_MS = 95; // between two moves or two reports
constexpr int MOVE_PX = 24;                     // up and down around the knob

double ms_between(steady::time_point a, steady::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

struct stamp {
    steady::time_point at;
    int value;
};

// Datagrams between the program and the simulator, with the write frames of one word recorded.
struct relay {
    int app_fd = -1, sim_fd = -1;
    uint16_t app_port = 0, sim_port = 0;
    sockaddr_in app_addr{};
    std::atomic<bool> app_known{false};
    std::atomic<bool> stop{false};
    ParamId watched = PARAM_INVALID;
    std::mutex lock;
    std::vector<stamp> writes;
    std::thread th;

    static int bound_socket(uint16_t *port) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) return -1;
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        *port = ntohs(a.sin_port);
        return fd;
    }

    bool start(uint16_t sim) {
        sim_port = sim;
        uint16_t unused = 0;
        app_fd = bound_socket(&app_port);
        sim_fd = bound_socket(&unused);
        if (app_fd < 0 || sim_fd < 0) return false;
        th = std::thread([this] { run(); });
        return true;
    }

    void record(const uint8_t *f, ssize_t n, steady::time_point at) {
        if (n < 9 || f[0] != 0x80 || f[2] != CMD_PARAM_WRITE) return;
        // the length byte counts the frame without its checksum
        const size_t len = std::min<size_t>(f[1], static_cast<size_t>(n) - 2);
        for (size_t k = 3; k + 4 <= len; k += 4) {
            const ParamId id = static_cast<ParamId>(f[k] << 8 | f[k + 1]);
            if (id != watched) continue;
            std::lock_guard<std::mutex> g(lock);
            writes.push_back({at, f[k + 2] << 8 | f[k + 3]});
        }
    }

    void run() {
        uint8_t buf[2048];
        pollfd fds[2] = {{app_fd, POLLIN, 0}, {sim_fd, POLLIN, 0}};
        while (!stop.load()) {
            if (poll(fds, 2, 50) <= 0) continue;
            if (fds[0].revents & POLLIN) {
                sockaddr_in from{};
                socklen_t len = sizeof from;
                ssize_t n = recvfrom(app_fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr *>(&from), &len);
                const steady::time_point at = steady::now();
                if (n > 0) {
                    if (!app_known.load()) {
                        app_addr = from;
                        app_known.store(true);
                    }
                    record(buf, n, at);
                    // echoes of our own reports stay here: the simulator did not send them
                    if (!(n > 2 && buf[2] == CMD_PARAM_REPORT)) {
                        sockaddr_in to{};
                        to.sin_family = AF_INET;
                        to.sin_port = htons(sim_port);
                        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                        sendto(sim_fd, buf, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr *>(&to),
                               sizeof to);
                    }
                }
            }
            if (fds[1].revents & POLLIN) {
                ssize_t n = recv(sim_fd, buf, sizeof buf, 0);
                if (n > 0 && app_known.load())
                    sendto(app_fd, buf, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr *>(&app_addr),
                           sizeof app_addr);
            }
        }
    }

    // A mixer report of one word, as the mixer would send it; returns when it left.
    steady::time_point report(ParamId id, uint16_t value) {
        const uint8_t payload[4] = {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id),
                                    static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
        uint8_t frame[16];
        const size_t n = frame_build(frame, sizeof frame, CMD_PARAM_REPORT, payload, sizeof payload);
        const steady::time_point at = steady::now();
        sendto(app_fd, frame, n, 0, reinterpret_cast<sockaddr *>(&app_addr), sizeof app_addr);
        return at;
    }

    ~relay() {
        stop.store(true);
        if (th.joinable()) th.join();
        if (app_fd >= 0) close(app_fd);
        if (sim_fd >= 0) close(sim_fd);
    }
};

// Paints of the fader with the value it showed, recorded on the main thread.
struct paint_log : QObject {
    std::mutex lock;
    std::vector<stamp> paints;
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Paint) {
            const steady::time_point at = steady::now();
            std::lock_guard<std::mutex> g(lock);
            paints.push_back({at, static_cast<int>(dynamic_cast<Fader *>(o)->value)});
        }
        return false;
    }
};

struct figures {
    std::vector<double> ms;
    int missed = 0;
    void print(const char *what, const char *unit_note) const {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        auto pct = [&v](double p) {
            if (v.empty()) return 0.0;
            size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
            return v[std::min(i, v.size() - 1)];
        };
        std::printf("%-28s n=%zu  p50 %6.1f ms  p99 %6.1f ms  max %6.1f ms  (%d without %s)\n", what,
                    v.size(), pct(0.5), pct(0.99), v.empty() ? 0.0 : v.back(), missed, unit_note);
    }
};

void post_mouse(QWidget *target, QEvent::Type type, QPoint p, Qt::MouseButton button,
                Qt::MouseButtons buttons, const QPointingDevice *device) {
    QCoreApplication::postEvent(target, new QMouseEvent(type, QPointF(p), QPointF(target->mapToGlobal(p)),
                                                        button, buttons, Qt::NoModifier, device));
}

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // this binary sits one folder deeper than the core benchmarks
    if (!getenv("KTM20_SIM")) {
        const std::string sim_bin = bench_sim::sim_path();
        const std::string sim_dir = sim_bin.substr(0, sim_bin.rfind("/sim/"));
        setenv("KTM20_SIM", (sim_dir + "/../sim/ktm20-sim").c_str(), 0);
    }
    (void)argc;
    bench_sim::sim_process sim;
    if (!sim.start(false)) {
        std::fprintf(stderr, "cannot start the simulator (%s)\n", bench_sim::sim_path().c_str());
        return 1;
    }
    relay net;
    net.watched = strip_level_word(STRIP_GROUP_INPUT, 0);
    if (!net.start(sim.port)) {
        std::fprintf(stderr, "cannot open the relay sockets\n");
        return 1;
    }
    link_udp_set_port(net.app_port);

    figures move_fig, paint_fig;
    {
        bench_sim::quiet_stdout quiet;
        asset_volume_use_builtin();
        asset_volume_mount();
        QApplication app(argc, argv);
        ui_images_from_volume();
        AppWindow window(QStringLiteral("KT-M20"));
        window.show_for_screen();
        char a0[] = "ktm20", a1[] = "-connect", a2[] = "127.0.0.1";
        char *args[] = {a0, a1, a2, nullptr};
        if (app_init(3, args) != 0) return 1;
        ui_switch_page(PAGE_HOME_LAYER, 0);

        // The full read after the link came up, and its overlay, first.
        const steady::time_point begin = steady::now();
        while (!(resync_done && read_finished_reported && !loading_overlay_get()) &&
               ms_between(begin, steady::now()) < 30000)
            app_poll();
        const steady::time_point settled = steady::now();
        while (ms_between(settled, steady::now()) < 1500)
            app_poll();

        Obj *fader = channel_strip_get_fader(layer_page_strip(0, 0));
        paint_log paints;
        fader->installEventFilter(&paints);
        const Point knob = dynamic_cast<Fader *>(fader)->knob_center();
        const QPoint press_at(knob.x, knob.y); // Display coordinates

        const QPointingDevice *device = QPointingDevice::primaryPointingDevice();
        QWidget *target = window.display();

        std::vector<steady::time_point> moves, reports;
        std::atomic<bool> done{false};
        std::thread driver([&] {
            std::mt19937 rng(23);
            std::uniform_int_distribution<int> gap(GAP_MIN_MS, GAP_MAX_MS);
            auto pause = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
            post_mouse(target, QEvent::MouseButtonPress, press_at, Qt::LeftButton, Qt::LeftButton, device);
            pause(200);
            for (int i = 0; i < MOVES; ++i) {
                pause(gap(rng));
                const QPoint p = press_at + QPoint(0, (i % 2 == 0) ? -MOVE_PX : MOVE_PX);
                moves.push_back(steady::now());
                post_mouse(target, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, device);
            }
            pause(200);
            post_mouse(target, QEvent::MouseButtonRelease, press_at, Qt::LeftButton, Qt::NoButton, device);
            pause(500);
            // the two values the moves wrote, now reported by the mixer in turn
            int values[2] = {0, 0};
            {
                std::lock_guard<std::mutex> g(net.lock);
                if (net.writes.size() >= 2) {
                    values[0] = net.writes[net.writes.size() - 2].value;
                    values[1] = net.writes.back().value;
                }
            }
            for (int i = 0; i < REPORTS && values[0] != values[1]; ++i) {
                pause(gap(rng));
                reports.push_back(net.report(net.watched, static_cast<uint16_t>(values[i % 2])));
            }
            pause(300);
            done.store(true);
        });
        while (!done.load())
            app_poll();
        driver.join();
        fader->removeEventFilter(&paints);

        std::lock_guard<std::mutex> g(net.lock);
        // The value each of the two knob positions writes: the one most often written first after a
        // move to it. A move is then matched with the first write of its value before the next move to
        // the same position (a move read together with the next one never reaches the wire).
        auto first_after = [&](steady::time_point from, steady::time_point to, int value) {
            return std::find_if(net.writes.begin(), net.writes.end(), [&](const stamp &w) {
                return w.at >= from && w.at < to && (value < 0 || w.value == value);
            });
        };
        auto bound = [&](size_t i) { return i < moves.size() ? moves[i] : steady::time_point::max(); };
        int position_value[2] = {-1, -1};
        for (int parity = 0; parity < 2; ++parity) {
            std::map<int, int> seen;
            for (size_t i = static_cast<size_t>(parity); i < moves.size(); i += 2) {
                auto w = first_after(moves[i], bound(i + 1), -1);
                if (w != net.writes.end()) ++seen[w->value];
            }
            int best = 0;
            for (const auto &[value, count] : seen)
                if (count > best) {
                    best = count;
                    position_value[parity] = value;
                }
        }
        for (size_t i = 0; i < moves.size(); ++i) {
            auto w = first_after(moves[i], bound(i + 2), position_value[i % 2]);
            if (position_value[i % 2] < 0 || w == net.writes.end())
                ++move_fig.missed;
            else
                move_fig.ms.push_back(ms_between(moves[i], w->at));
        }
        std::lock_guard<std::mutex> pg(paints.lock);
        for (size_t i = 0; i < reports.size(); ++i) {
            const steady::time_point end =
                i + 1 < reports.size() ? reports[i + 1] : steady::time_point::max();
            int before = -1;
            for (const stamp &s : paints.paints)
                if (s.at < reports[i]) before = s.value;
            auto p = std::find_if(paints.paints.begin(), paints.paints.end(), [&](const stamp &s) {
                return s.at >= reports[i] && s.at < end && s.value != before;
            });
            if (p == paints.paints.end())
                ++paint_fig.missed;
            else
                paint_fig.ms.push_back(ms_between(reports[i], p->at));
        }
        dispatch_enabled = false;
        link_close();
    }
    move_fig.print("fader move -> datagram", "a write");
    paint_fig.print("mixer report -> painted", "a paint");
    return 0;
}
