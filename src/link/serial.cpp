/*
 * Runs a terminal device as a raw byte port. Opening checks the name, claims and configures the
 * device, and starts a reader thread that polls, drains what is waiting and passes each chunk to
 * the callback. Writes happen on the caller's thread and block until the bytes are out. The two
 * threads share the port through atomic flags: the reader reports a lost device, and the closer
 * asks the reader to stop.
 */
#include "link/serial.h"

#include "link/link_config.h"
#include "platform/thread.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

struct serial_port {
    int fd = -1;
    std::atomic<bool> running{false};
    // Set by the reader through mark_gone and not cleared again. Closing clears running alone, so
    // this flag tells a lost port from an ordinary stop.
    std::atomic<bool> gone{false};
    std::atomic<serial_callback> callback{nullptr};
    thread_id reader = 0;
    uint8_t read_buf[SERIAL_READ_CHUNK];
};

bool serial_name_valid(const char *name) {
    // The bare directory "/dev/" is refused too. A link under /dev passes when its target is a
    // character device, because stat follows links.
    if (!name || std::strncmp(name, "/dev/", 5) != 0 || name[5] == '\0') return false;
    struct stat st;
    if (::stat(name, &st) != 0) return false;
    return S_ISCHR(st.st_mode);
}

static speed_t standard_speed(uint32_t rate) {
    switch (rate) {
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        // B0 marks a rate without a constant, such as 128000. It must not reach cfsetospeed, where
        // B0 means hang up the line.
        return B0;
    }
}

static int configure(int fd, uint32_t bit_rate) {
    termios t;
    if (::tcgetattr(fd, &t) != 0) return -1; // not a terminal
    ::cfmakeraw(&t);
    t.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    // With VMIN and VTIME both 0, a read returns at once even when no byte is waiting.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    speed_t speed = standard_speed(bit_rate);
    if (speed != B0) {
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
    }
    if (::tcsetattr(fd, TCSANOW, &t) != 0) return -1;
    // The custom rate comes last, because tcsetattr would write back the old speed still held in
    // t.
    if (speed == B0 && serial_set_custom_bit_rate(fd, bit_rate) != 0) return -1;
    return 0;
}

static void deliver(serial_port *port, const uint8_t *bytes, size_t n) {
    // Loaded once, so that the pointer tested is the pointer called even if it is replaced
    // meanwhile. Bytes that arrive with no callback set are discarded.
    serial_callback cb = port->callback.load(std::memory_order_acquire);
    if (cb && n > 0) cb(port, bytes, n);
}

static void mark_gone(serial_port *port) {
    port->gone.store(true, std::memory_order_release);
    port->running.store(false, std::memory_order_release);
}

static void serial_reader(void *arg) {
    serial_port *port = static_cast<serial_port *>(arg);
    while (port->running.load(std::memory_order_acquire)) {
        pollfd p{port->fd, POLLIN, 0};
        // The time limit lets an idle reader notice within about 100 ms that running was cleared.
        int r = ::poll(&p, 1, static_cast<int>(SERIAL_READER_WAIT_MS));
        if (r < 0) {
            if (errno == EINTR) continue;
            mark_gone(port);
            return;
        }
        if (r == 0) continue;
        if (p.revents & POLLNVAL) {
            mark_gone(port);
            return;
        }
        // Drain what is waiting, in chunks of at most 256 bytes.
        for (;;) {
            ssize_t n = ::read(port->fd, port->read_buf, sizeof port->read_buf);
            if (n > 0) {
                deliver(port, port->read_buf, static_cast<size_t>(n));
                continue;
            }
            // Nothing more to read for now, or a signal: go back to poll, which also rechecks
            // running.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
            // Zero bytes without a hang-up or error only means the input is drained, a result of
            // the VMIN setting.
            if (n == 0 && !(p.revents & (POLLHUP | POLLERR))) break;
            // EIO, a hang-up with nothing left, or another error: the port is gone.
            mark_gone(port);
            return;
        }
    }
}

serial_port *serial_open(const char *name, uint32_t bit_rate) {
    if (!serial_name_valid(name)) return nullptr;
    int fd = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    // TIOCEXCL makes further opens of the device fail for ordinary users, so that two programs do
    // not share its bytes.
    if (::ioctl(fd, TIOCEXCL) != 0 || configure(fd, bit_rate) != 0) {
        ::close(fd);
        return nullptr;
    }
    serial_port *port = new (std::nothrow) serial_port;
    if (!port) {
        ::close(fd);
        return nullptr;
    }
    port->fd = fd;
    // Purged here rather than in the reader, so that nothing sent after the open is lost.
    ::tcflush(fd, TCIOFLUSH);
    // Set before the thread starts; otherwise the reader could find the flag false and leave its
    // loop at once.
    port->running.store(true, std::memory_order_release);
    if (thread_start(serial_reader, port, &port->reader) != 0) {
        ::close(fd);
        delete port;
        return nullptr;
    }
    return port;
}

int serial_write(serial_port *port, const uint8_t *bytes, size_t n) {
    if (!port || port->fd < 0 || port->gone.load(std::memory_order_acquire)) return -1;
    size_t done = 0;
    while (done < n) {
        ssize_t w = ::write(port->fd, bytes + done, n - done);
        if (w > 0) {
            // A write may take only part of the frame; the next pass continues after the bytes
            // already accepted.
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            pollfd p{port->fd, POLLOUT, 0};
            // The port drains at its bit rate; a frame needs a few milliseconds at most.
            if (::poll(&p, 1, 1000) <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return -1;
            continue;
        }
        return -1;
    }
    ::tcdrain(port->fd);
    return 0;
}

void serial_set_callback(serial_port *port, serial_callback cb) {
    if (port) port->callback.store(cb, std::memory_order_release);
}

// The order matters: the reader uses both the descriptor and the port, so it must have ended
// before either is released. Do not call this from the callback, which runs on the very thread
// being joined. A port marked gone still needs this call, because the reader leaves the descriptor
// open.
void serial_close(serial_port *port) {
    if (!port) return;
    port->running.store(false, std::memory_order_release);
    thread_join(port->reader);
    ::close(port->fd);
    delete port;
}

bool serial_is_gone(const serial_port *port) {
    return port && port->gone.load(std::memory_order_acquire);
}
