#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The command line. Start-up walks the arguments after the program name twice: an early scan
// before the window exists ("-mkdef", "-wdc"), and the main scan once the language is chosen.
// An option that takes a value always takes the next argument, which is then not examined as an
// option ("-ps -pr" gives -ps the value "-pr").

enum early_option : int {
    EARLY_NONE = 0,  // ignored by the early scan
    EARLY_MKDEF = 1, // rebuild the preset file and exit with status 0
    EARLY_WDC = 2,   // wait for the local control service
};
early_option cmdline_early_option(const char *arg);

struct app_options {
    bool log_sent = false;     // -ps
    bool log_received = false; // -pr
    bool nav_bar = true;       // -gbar
    int media_log_level = 2;   // -log6951
    uint32_t connect = 0;      // -connect: the mixer's IPv4 address in host order, 0 for none
    bool demo = false;         // -demo: start in Demo (not together with -connect)
    bool osk = false;          // -osk: the on-screen keyboard instead of the host's text box
    std::string tour_dir;      // -tour: where the screenshots go, empty for none
    std::string dump_state;    // -dump-state: the file for the parameter image and names at exit
    // Remote control, off unless asked for.
    int osc_port = -1;              // -osc: the UDP port, -1 for no OSC server
    uint32_t osc_bind = 0x7F000001; // -osc-bind: host order; loopback unless the user chooses
    bool osc_bind_given = false;
    bool osc_raw = false;  // -osc-raw: raw word writes over OSC
    std::string midi_port; // -midi: the MIDI input port (part of its name), empty for none
    std::string midi_map;  // -midi-map: the mapping file
};

enum cmdline_result : int {
    CMDLINE_OK = 0,
    CMDLINE_UNKNOWN = 1,       // a word starting with '-' that is no option
    CMDLINE_BAD_VALUE = 2,     // a value that is not a decimal integer, or not a usable address
    CMDLINE_MISSING_VALUE = 3, // an option that takes a value came last
    CMDLINE_HELP = 4,          // -h, -help or --help: *message holds the usage; exit with status 0
};

// The usage text that -help prints.
extern const char CMDLINE_USAGE[];

// The main scan. On anything but CMDLINE_OK, *message holds the line to print (ending in '\n')
// and the process exits with status 1 (0 for CMDLINE_HELP); *out then keeps what was parsed before.
cmdline_result cmdline_parse(int argc, const char *const *argv, app_options *out, std::string *message);

// Puts the parsed options into the application state (log_sent, log_received, nav_bar_enabled,
// media_log_level).
void cmdline_apply(const app_options &options);

// A whole decimal integer: an optional sign and digits only, within the int range.
bool cmdline_parse_int(const char *text, int *out);
// Dotted IPv4 "a.b.c.d" (four parts of 1-3 digits, each 0-255) in host order.
bool cmdline_parse_ipv4(const char *text, uint32_t *out);
// An address that can be a mixer: not 0.x.x.x, not multicast or reserved (224 and above).
bool cmdline_ipv4_is_unicast(uint32_t address);
