#pragma once
// The log of bad remote input: at most one line a second, however fast bad input arrives, so a
// flood can neither fill the log nor slow the loop. Lines held back are counted and the count goes
// out with the next line.
#include <cstdint>
#include <string>

struct remote_log_limiter {
    bool started = false;
    uint32_t last = 0;      // tick of the last line written
    uint32_t held_back = 0; // lines not written since
};

constexpr uint32_t REMOTE_LOG_INTERVAL_MS = 1000;

// Whether a line may go out at now; when it may, *held_back gets the number of lines dropped
// since the last one and the count starts again.
bool remote_log_admit(remote_log_limiter &l, uint32_t now, uint32_t *held_back);

// Where the lines go: stderr unless a test puts a recorder here (null: back to stderr).
using remote_log_sink = void (*)(const char *line);
void remote_log_set_sink(remote_log_sink sink);

// One line of bad input through the program's own limiter ("remote: " is put in front).
void remote_log_bad(const std::string &text);
// Resets the program's limiter; for tests.
void remote_log_reset();

// Text from outside made fit for a log line: at most max bytes, anything outside printable ASCII
// as \xHH.
std::string remote_log_quote(const char *text, size_t length, size_t max = 64);
