#pragma once
#include <cstdint>

// Transport settings fixed at build time (-DKTM20_LINK_KIND=..., -DKTM20_SERIAL_PORT="...").
// The UDP and TCP ports are in link/device.h, shared with the simulator.

#ifndef KTM20_LINK_KIND
#define KTM20_LINK_KIND 2 // 1 serial, 2 UDP, 3 TCP, 4 demo, 5 none
#endif
#ifndef KTM20_SERIAL_PORT
#define KTM20_SERIAL_PORT "/dev/ttyS7" // the eighth serial port
#endif
#ifndef KTM20_SERIAL_BIT_RATE
#define KTM20_SERIAL_BIT_RATE 128000
#endif

constexpr int LINK_KIND_DEFAULT = KTM20_LINK_KIND;
constexpr const char *LINK_SERIAL_PORT = KTM20_SERIAL_PORT;
constexpr uint32_t LINK_SERIAL_BIT_RATE = KTM20_SERIAL_BIT_RATE;
constexpr uint32_t LINK_TCP_ADDRESS = 0x7F000001; // 127.0.0.1, host order

constexpr uint32_t TCP_CONNECT_LIMIT_MS = 2001; // a connect still pending this long is abandoned
constexpr uint32_t TCP_RETRY_MS = 5001;         // an idle link reconnects after this long
constexpr uint32_t UDP_READER_WAIT_MS = 10;     // reader's wait for a datagram between flag checks
constexpr uint32_t SERIAL_READER_WAIT_MS = 100; // serial reader's wait for bytes between flag checks
