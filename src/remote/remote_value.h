#pragma once
// Values of the remote address space: what a number sent to an address becomes as a parameter word,
// what a word reads as, and the write itself, which takes the same model path as a touch (the
// parameter-set path and its senders, the strip's mute and solo writes, the scene requests), so a
// remote move is the same on the wire and on screen as the touch that makes the same change.
#include "remote/osc_address.h"

#include <cstdint>
#include <string>

enum remote_status : uint8_t {
    REMOTE_OK = 0,
    REMOTE_UNKNOWN_ADDRESS,
    REMOTE_WRONG_TYPE,    // a text where a number belongs, or the other way round
    REMOTE_OUT_OF_RANGE,  // outside the target's range, not finite, or not whole where it must be
    REMOTE_NO_VALUE,      // a write without its value
    REMOTE_READ_ONLY,     // /lock
    REMOTE_WRITE_ONLY,    // /scene/call, /scene/save
    REMOTE_RAW_DISABLED,  // a /raw write while raw writes are off
    REMOTE_NOT_AVAILABLE, // /page without an interface to ask
};
// A short English reason for the log.
const char *remote_status_text(remote_status s);

// One argument as it arrived: a number (integers, floats and true/false alike) or a text.
struct remote_arg {
    bool is_text = false;
    double number = 0;
    const char *text = nullptr;
};

// What an address reads as: a number (whole when integral) or, for /page, a text.
struct remote_value {
    bool is_text = false;
    bool integral = false;
    double number = 0;
    std::string text;
};

// Whether the target's numbers are whole (switches, codes, programs, scene numbers).
bool remote_is_integral(const remote_target &t);

// The word a number makes for a word-valued target (REMOTE_WORD, REMOTE_LEVEL, REMOTE_LEVEL_DB,
// REMOTE_FX_PARAM, REMOTE_RAW), keeping the flag bits of current where the word has them.
remote_status remote_word_for(const remote_target &t, double v, uint16_t current, uint16_t *word);
// The number a word reads as for such a target.
double remote_number_of(const remote_target &t, uint16_t word);

// The range of numbers a target takes (in its own units); false for targets without one (/lock,
// /page).
bool remote_range(const remote_target &t, double *lo, double *hi);

// The current value of an address.
remote_status remote_read(const remote_target &t, remote_value *out);
// Applies a write with its arguments (the first is the value; /page takes a name and an optional
// strip number). raw_enabled allows /raw writes. Nothing changes unless REMOTE_OK comes back.
remote_status remote_write(const remote_target &t, const remote_arg *args, int argc, bool raw_enabled);
