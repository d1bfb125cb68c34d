// Only the kernel's termios definitions here: they clash with the C library's <termios.h>.
#include "link/serial.h"

#ifdef __linux__
#include <asm/termbits.h>
#include <sys/ioctl.h>

int serial_set_custom_bit_rate(int fd, uint32_t bit_rate) {
    struct termios2 t;
    if (ioctl(fd, TCGETS2, &t) != 0) return -1;
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = bit_rate;
    t.c_ospeed = bit_rate;
    return ioctl(fd, TCSETS2, &t) == 0 ? 0 : -1;
}
#else
int serial_set_custom_bit_rate(int, uint32_t) {
    return -1;
}
#endif
