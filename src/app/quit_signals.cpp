/*
 * Signals reach the event loop through a self-pipe: the handler writes to g_pipe[1], and the
 * notifier watching g_pipe[0] turns each byte into its action. A non-null g_notifier marks the
 * installed state, so a repeated install only replaces the callback.
 */
#include "app/quit_signals.h"

#include "model/app_state.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_pipe[2] = {-1, -1};
QSocketNotifier *g_notifier = nullptr;
void (*g_on_usr1)() = nullptr;
constexpr char BYTE_QUIT = 'q', BYTE_USR1 = 'u';

extern "C" void on_quit_signal(int sig) {
    // write may change errno, which the interrupted code could be about to read.
    int saved = errno;
    char byte = sig == SIGUSR1 ? BYTE_USR1 : BYTE_QUIT;
    // A full pipe already holds a wake-up; the result does not matter.
    [[maybe_unused]] ssize_t n = write(g_pipe[1], &byte, 1);
    errno = saved;
}

void close_pipe() {
    for (int &fd : g_pipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

} // namespace

bool quit_signals_install(void (*on_usr1)()) {
    g_on_usr1 = on_usr1;
    if (g_notifier) return true;
    if (pipe(g_pipe) != 0) return false;
    for (int fd : g_pipe) {
        // Non-blocking on both ends: the handler cannot stall on a full pipe, and the drain loop
        // ends when read returns -1 on an empty one.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    g_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read);
    QObject::connect(g_notifier, &QSocketNotifier::activated, [] {
        char buf[16];
        ssize_t n;
        while ((n = read(g_pipe[0], buf, sizeof buf)) > 0) {
            for (ssize_t k = 0; k < n; ++k) {
                if (buf[k] == BYTE_QUIT)
                    quit_requested = true;
                else if (buf[k] == BYTE_USR1 && g_on_usr1)
                    g_on_usr1();
            }
        }
    });
    struct sigaction sa = {};
    sa.sa_handler = on_quit_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (sigaction(SIGTERM, &sa, nullptr) != 0 || sigaction(SIGINT, &sa, nullptr) != 0 ||
        (on_usr1 && sigaction(SIGUSR1, &sa, nullptr) != 0)) {
        quit_signals_remove();
        return false;
    }
    return true;
}

void quit_signals_remove() {
    // Handlers go first, so that no later signal writes to a descriptor that close_pipe has
    // closed.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    if (g_on_usr1) std::signal(SIGUSR1, SIG_DFL);
    g_on_usr1 = nullptr;
    delete g_notifier;
    g_notifier = nullptr;
    close_pipe();
}
