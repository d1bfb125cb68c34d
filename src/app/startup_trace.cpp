#include "app/startup_trace.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

// The process's start as the kernel records it (clock ticks since boot, field 22 of stat).
double process_start_s() {
    FILE *f = std::fopen("/proc/self/stat", "r");
    if (!f) return -1;
    char buf[1024];
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = '\0';
    // The command name may hold blanks; the fields after it start behind the last ')'.
    const char *p = nullptr;
    for (const char *q = buf; *q; ++q)
        if (*q == ')') p = q;
    if (!p) return -1;
    unsigned long long start = 0;
    int field = 2;
    for (const char *q = p + 1; *q && field < 22; ++q)
        if (*q == ' ' && ++field == 22) start = std::strtoull(q + 1, nullptr, 10);
    return static_cast<double>(start) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

class first_paint_filter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            watched->removeEventFilter(this);
            // Reported once the frame is painted and handed to the window system: the paint event
            // is only its start, and a zero timer runs after the repaint that holds it.
            QTimer::singleShot(0, [] {
                std::printf("startup: first frame painted after %u ms (%u ms of processor time)\n",
                            startup_elapsed_ms(), startup_cpu_ms());
                std::fflush(stdout);
            });
        }
        return false;
    }

private:
    bool done_ = false;
};

} // namespace

unsigned startup_elapsed_ms() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    double start = process_start_s();
    if (start < 0) return 0;
    double ms = (static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9 - start) * 1000.0;
    return ms > 0 ? static_cast<unsigned>(ms) : 0;
}

unsigned startup_cpu_ms() {
    timespec t{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
    return static_cast<unsigned>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

void startup_trace_install(QWidget *surface) {
    if (!surface || !std::getenv("KTM20_STARTUP_TRACE")) return;
    surface->installEventFilter(new first_paint_filter(surface));
}

void startup_trace_mark(const char *phase) {
    static const bool on = std::getenv("KTM20_STARTUP_TRACE") != nullptr;
    if (!on || !phase) return;
    std::printf("startup: %s done after %u ms (%u ms of processor time)\n", phase, startup_elapsed_ms(),
                startup_cpu_ms());
    std::fflush(stdout);
}
