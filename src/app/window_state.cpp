/*
 * Restores the window at start-up and stores its place for the next run. The options are first
 * stripped from argv; window_show then merges them with the saved values, fits the result to a
 * present screen and opens the window. Reading and writing share one validating integer reader, so
 * a malformed value counts as not saved and is replaced at the next write.
 */
#include "app/window_state.h"

#include "platform/settings.h"
#include "widgets/lvq/app_window.h"
#include "widgets/lvq/display.h"
#include "widgets/lvq/surface_view.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>

const char WINDOW_USAGE[] =
    "  -fullscreen        start in full screen (F11 toggles it)\n"
    "  -scale F           draw the surface at scale F (0.5-4), the window sized to it\n";

namespace {

constexpr const char *SECTION = "window";
constexpr const char *KEY_X = "X";
constexpr const char *KEY_Y = "Y";
constexpr const char *KEY_W = "WIDTH";
constexpr const char *KEY_H = "HEIGHT";
constexpr const char *KEY_FULL = "FULLSCREEN";
// Anything beyond this is no real desktop; such a value is treated as missing.
constexpr int COORD_LIMIT = 1 << 20;

bool read_int(const char *key, int *out) {
    char buf[32];
    const int n = settings_read(SECTION, key, buf, sizeof buf);
    // A length that does not fit the buffer is refused, so a cut-off number is never parsed as a
    // shorter one.
    if (n <= 0 || n >= static_cast<int>(sizeof buf)) return false;
    const QByteArray text = QByteArray(buf).trimmed();
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok || v < -COORD_LIMIT || v > COORD_LIMIT) return false;
    *out = v;
    return true;
}

// An unreadable old value counts as different and is overwritten. Returns 0 when the write is
// skipped, else the result of settings_write.
int write_if_changed(const char *key, int value) {
    int old = 0;
    if (read_int(key, &old) && old == value) return 0;
    return settings_write(SECTION, key, std::to_string(value).c_str());
}

} // namespace

// Compacts argv in place, which works because kept never passes i. For {prog, -scale, 2, -tour, d}
// the pair is consumed, -tour and d move to slots 1 and 2, slots 3 and 4 become null and argc
// drops from 5 to 3. On false argc keeps its old value.
bool window_options_take(int *argc, char **argv, window_options *out, std::string *message) {
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const char *arg = argv[i];
        if (arg && std::strcmp(arg, "-fullscreen") == 0) {
            out->full_screen = true;
            continue;
        }
        if (arg && std::strcmp(arg, "-scale") == 0) {
            if (i + 1 >= *argc || !argv[i + 1]) {
                *message = "option '-scale' needs a value\n";
                return false;
            }
            const char *value = argv[++i];
            bool ok = false;
            const double s = QByteArray(value).toDouble(&ok);
            if (!ok || !std::isfinite(s) || s < lvq::SURFACE_SCALE_MIN || s > lvq::SURFACE_SCALE_MAX) {
                *message = std::string("invalid value '") + value +
                           "' for option '-scale': a number from 0.5 to 4 is needed\n";
                return false;
            }
            out->scale = s;
            continue;
        }
        argv[kept++] = argv[i];
    }
    for (int i = kept; i < *argc; ++i)
        argv[i] = nullptr;
    *argc = kept;
    return true;
}

window_saved window_state_read() {
    window_saved s;
    int x = 0, y = 0, w = 0, h = 0, full = 0;
    // The geometry counts only as a whole: one missing key or a size of 0 discards all four
    // values.
    if (read_int(KEY_X, &x) && read_int(KEY_Y, &y) && read_int(KEY_W, &w) && read_int(KEY_H, &h) && w > 0 &&
        h > 0) {
        s.has_geometry = true;
        s.geometry = QRect(x, y, w, h);
    }
    s.full_screen = read_int(KEY_FULL, &full) && full != 0;
    return s;
}

int window_state_write(const QRect &g, bool full_screen) {
    int rc = 0;
    // Combined with |= rather than ||, so that a failure on one key does not keep the others from
    // being written.
    rc |= write_if_changed(KEY_X, g.x());
    rc |= write_if_changed(KEY_Y, g.y());
    rc |= write_if_changed(KEY_W, g.width());
    rc |= write_if_changed(KEY_H, g.height());
    rc |= write_if_changed(KEY_FULL, full_screen ? 1 : 0);
    return rc == 0 ? 0 : -1;
}

QRect window_geometry_clamp(const QRect &saved, const QList<QRect> &screens) {
    if (screens.isEmpty()) return saved;
    QRect screen = screens.first();
    long long best = 0;
    for (const QRect &s : screens) {
        const QRect common = s.intersected(saved);
        // Computed in 64 bits, since a product of two large int sizes can overflow. Only a
        // strictly larger area wins, so a tie keeps the earlier screen.
        const long long area =
            common.isEmpty() ? 0 : static_cast<long long>(common.width()) * common.height();
        if (area > best) {
            best = area;
            screen = s;
        }
    }
    const int w = std::min(std::max(saved.width(), lvq::SURFACE_MIN_WINDOW_W),
                           std::max(screen.width(), lvq::SURFACE_MIN_WINDOW_W));
    const int h = std::min(std::max(saved.height(), lvq::SURFACE_MIN_WINDOW_H),
                           std::max(screen.height(), lvq::SURFACE_MIN_WINDOW_H));
    // The inner max keeps the upper bound from falling below the lower one when the window is
    // wider than the screen, which std::clamp requires. With a screen at left 0, width 1920 and w
    // 800, the bound is 1120, so a saved x of 1500 becomes 1120.
    const int x =
        std::clamp(saved.x(), screen.left(), std::max(screen.left(), screen.left() + screen.width() - w));
    const int y =
        std::clamp(saved.y(), screen.top(), std::max(screen.top(), screen.top() + screen.height() - h));
    return {x, y, w, h};
}

bool window_show(lvq::AppWindow *window, const window_options &opts) {
    window->set_forced_scale(opts.scale);
    const window_saved saved = window_state_read();
    const bool full = opts.full_screen || saved.full_screen;
    QList<QRect> screens; // the primary first
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary) return false;
    screens.push_back(primary->availableGeometry());
    for (QScreen *s : QGuiApplication::screens())
        if (s != primary) screens.push_back(s->availableGeometry());
    if (!saved.has_geometry && !full) return window->show_for_screen();
    const double scale = opts.scale > 0 ? opts.scale : 1.0;
    const QSize opening(static_cast<int>(std::lround(lvq::disp_get_hor_res() * scale)),
                        static_cast<int>(std::lround(lvq::disp_get_ver_res() * scale)));
    QRect g = saved.has_geometry ? saved.geometry : QRect(screens.first().topLeft(), opening);
    // A forced scale overrides the saved size but keeps the saved position.
    if (opts.scale > 0) g.setSize(opening);
    return window->show_at(window_geometry_clamp(g, screens), full);
}
