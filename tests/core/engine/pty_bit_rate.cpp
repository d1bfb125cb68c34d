// Only the kernel's termios definitions here: they clash with the C library's <termios.h>.
#include <cstdint>

#ifdef __linux__
#include <asm/termbits.h>
#include <sys/ioctl.h>

// The output bit rate a terminal is set to, as the kernel holds it (0 when unreadable). On the
// master side of a pseudo terminal this reads the slave's settings.
uint32_t pty_output_bit_rate(int fd) {
    struct termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0) return 0;
    return t.c_ospeed;
}
#else
uint32_t pty_output_bit_rate(int) {
    return 0;
}
#endif
