#pragma once
#include <cstddef>
#include <cstdint>

// A serial port with a reader thread that hands every received chunk to a callback.
// On this platform a port is named by its device path ("/dev/ttyS0", "/dev/ttyUSB0",
// "/dev/pts/3"): the name must lie under "/dev/" and name a character device, which is checked
// before anything is opened, and the device must then be a terminal.

struct serial_port;
using serial_callback = void (*)(serial_port *port, const uint8_t *bytes, size_t n);

constexpr size_t SERIAL_READ_CHUNK = 256;

// Whether a name designates a serial port in this platform's form (checked without opening it).
bool serial_name_valid(const char *name);
// Opens the port at the bit rate, 8 data bits, no parity, 1 stop bit, no flow control, and starts
// its reader. Null on any failure.
serial_port *serial_open(const char *name, uint32_t bit_rate);
// Writes the whole frame, waiting for it to go out; 0, or -1 when the port is closed or gone.
int serial_write(serial_port *port, const uint8_t *bytes, size_t n);
// The callback runs on the reader thread.
void serial_set_callback(serial_port *port, serial_callback cb);
// Stops the reader, waits for it and closes the port.
void serial_close(serial_port *port);
// The reader found the port gone (unplugged, or the other end of a pseudo-terminal closed).
bool serial_is_gone(const serial_port *port);

// Sets a bit rate that has no B-constant (128000); in its own file because the kernel's termios2
// cannot share a translation unit with <termios.h>. 0 or -1.
int serial_set_custom_bit_rate(int fd, uint32_t bit_rate);
