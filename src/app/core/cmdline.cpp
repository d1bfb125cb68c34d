/*
 * Turns the program's argument vector into an app_options record and copies four of its fields
 * into the global application state. The main scan looks each dashed word up in a table, whose
 * value_kind decides whether the next argument is consumed and which check it must pass. Number
 * and address parsing are strict helpers that accept the whole text or nothing. A refusal ends the
 * scan at once with a result code and a printable line, so options to its left are already stored
 * and those to its right are never looked at. Storing and applying are separate steps: nothing
 * global changes until cmdline_apply runs.
 */
#include "app/core/cmdline.h"

#include "link/frame.h"
#include "model/app_state.h"

#include <climits>
#include <cstring>

// Matches whole words only, and answers EARLY_NONE for a null argument or one without a dash, so
// the caller can pass every argument unfiltered.
early_option cmdline_early_option(const char *arg) {
    if (!arg || arg[0] != '-') return EARLY_NONE;
    if (std::strcmp(arg, "-mkdef") == 0) return EARLY_MKDEF;
    if (std::strcmp(arg, "-wdc") == 0) return EARLY_WDC;
    return EARLY_NONE;
}

// Leaves *out untouched on failure, so a caller's default survives. Spaces, hex and trailing
// letters are refused because each character after the sign must be a digit.
bool cmdline_parse_int(const char *text, int *out) {
    if (!text) return false;
    const char *p = text;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // Catches both the empty text and a lone sign, which would otherwise pass the loop and count
    // as 0.
    if (*p == '\0') return false;
    long long v = 0;
    for (; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + (*p - '0');
        // The bound is one above INT_MAX because the sign is applied only afterwards:
        // "-2147483648" must get through here, while "2147483648" is stopped by the range check
        // below. Leaving the loop early also keeps v from overflowing on a long run of digits.
        if (v > static_cast<long long>(INT_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v < INT_MIN || v > INT_MAX) return false;
    *out = static_cast<int>(v);
    return true;
}

bool cmdline_parse_ipv4(const char *text, uint32_t *out) {
    if (!text) return false;
    uint32_t address = 0;
    const char *p = text;
    for (int part = 0; part < 4; ++part) {
        // A text that ends early, such as "10.0", fails here on its terminating zero, so the
        // pointer is not read any further.
        if (part > 0 && *p++ != '.') return false;
        int digits = 0;
        unsigned value = 0;
        while (*p >= '0' && *p <= '9') {
            // The digit limit refuses "0001" although its value would fit, and keeps value at 999
            // or less. Leading zeros within three digits are read as decimal, so "010" is 10.
            if (++digits > 3) return false;
            value = value * 10 + static_cast<unsigned>(*p++ - '0');
        }
        if (digits == 0 || value > 255) return false;
        address = address << 8 | value;
    }
    // Refuses anything after the fourth part, such as a fifth part or a ":port" suffix.
    if (*p != '\0') return false;
    *out = address;
    return true;
}

bool cmdline_ipv4_is_unicast(uint32_t address) {
    uint32_t first = address >> 24;
    return first != 0 && first < 224;
}

const char CMDLINE_USAGE[] =
    "usage: ktm20 [options]\n"
    "  -connect A.B.C.D   connect to that mixer at start, without the device list\n"
    "  -demo              start in Demo (a mixer inside this program), without the device list\n"
    "  -osk               type with the on-screen keyboard (also chosen on a touch screen without keyboard)\n"
    "  -ps N, -pr N       hex traces of the frames sent / received (N not 0)\n"
    "  -gbar 0            no navigation bar\n"
    "  -log6951 N         media client log level\n"
    "  -wdc               wait for a local control service\n"
    "  -mkdef             rewrite the preset file and exit\n"
    "  -tour DIR          after the first full read, a PNG of every page into DIR, then quit\n"
    "  -dump-state FILE   at exit (window closed, SIGTERM or SIGINT) write the parameter image and\n"
    "                     names to FILE: 'ID VALUE' per word (decimal, ids 0-2606), then\n"
    "                     'strip N NAME' (N 0-39) and 'scene N NAME' (N 1-16); control bytes and\n"
    "                     backslashes in names as \\xHH; SIGUSR1 writes it while running\n"
    "  -osc PORT          OSC server on UDP PORT (1-65535), on 127.0.0.1 unless -osc-bind\n"
    "  -osc-bind A.B.C.D  the address the OSC server listens on (0.0.0.0: every network)\n"
    "  -osc-raw           allow raw word writes (/raw/ID) over OSC\n"
    "  -midi NAME         MIDI input from the port whose name contains NAME\n"
    "  -midi-map FILE     the MIDI mapping file (JSON)\n"
    "  -h, -help, --help  this text\n";

namespace {

// The kind selects the check and, for some kinds, the field that is written. VALUE_NONE,
// VALUE_FLAG and VALUE_HELP take no following argument; the others consume one.
enum value_kind {
    VALUE_NONE,
    VALUE_INT,
    VALUE_ADDRESS,
    VALUE_PATH,
    VALUE_FILE,
    VALUE_HELP,
    // remote control
    VALUE_PORT,
    VALUE_BIND,
    VALUE_FLAG,
    VALUE_TEXT,
};

struct option_desc {
    const char *word;
    value_kind kind;
};

// A word missing here is refused by the main scan as unknown. That includes "-mkdef", which only
// the early scan recognises.
const option_desc OPTIONS[] = {
    {"-ps", VALUE_INT},        {"-pr", VALUE_INT},          {"-wdc", VALUE_NONE},
    {"-gbar", VALUE_INT},      {"-log6951", VALUE_INT},     {"-connect", VALUE_ADDRESS},
    {"-tour", VALUE_PATH},     {"-dump-state", VALUE_FILE}, {"-h", VALUE_HELP},
    {"-help", VALUE_HELP},     {"--help", VALUE_HELP},      {"-osc", VALUE_PORT},
    {"-osc-bind", VALUE_BIND}, {"-osc-raw", VALUE_FLAG},    {"-midi", VALUE_TEXT},
    {"-midi-map", VALUE_FILE}, {"-demo", VALUE_NONE},       {"-osk", VALUE_NONE},
};

// Declared ahead of its definition because parse_remote uses it.
cmdline_result fail(std::string *message, cmdline_result result, const std::string &text);

// The remote-control options; false with *result set when the value is refused.
bool parse_remote(const char *arg, value_kind kind, const char *value, app_options *out, std::string *message,
                  cmdline_result *result) {
    // Returns false so that a case can report and leave in one statement; the result code travels
    // through *result.
    auto refuse = [&](const std::string &need) {
        *result = fail(message, CMDLINE_BAD_VALUE,
                       std::string("invalid value '") + value + "' for option '" + arg + "': " + need);
        return false;
    };
    switch (kind) {
    case VALUE_PORT: {
        int port = 0;
        if (!cmdline_parse_int(value, &port) || port < 1 || port > 65535)
            return refuse("a port 1-65535 is needed");
        out->osc_port = port;
        return true;
    }
    case VALUE_BIND: {
        uint32_t address = 0;
        if (!cmdline_parse_ipv4(value, &address) || (address != 0 && !cmdline_ipv4_is_unicast(address)))
            return refuse("an IPv4 address a.b.c.d of this machine (or 0.0.0.0) is needed");
        out->osc_bind = address;
        // Records that the address was given, which osc_bind alone cannot show when the user types
        // the default 127.0.0.1.
        out->osc_bind_given = true;
        return true;
    }
    case VALUE_TEXT:
        if (value[0] == '\0') return refuse("a port name is needed");
        out->midi_port = value;
        return true;
    default:
        return true;
    }
}

const option_desc *find_option(const char *word) {
    for (const option_desc &o : OPTIONS)
        if (std::strcmp(o.word, word) == 0) return &o;
    return nullptr;
}

// Adds the line end and hands the code back, so callers can return its result directly. A null
// message is allowed.
cmdline_result fail(std::string *message, cmdline_result result, const std::string &text) {
    if (message) *message = text + "\n";
    return result;
}

} // namespace

// Does not reset *out first: fields whose option is absent keep what the caller had there, and a
// repeated option overwrites the earlier value. A null out still validates the line, into a
// scratch record.
cmdline_result cmdline_parse(int argc, const char *const *argv, app_options *out, std::string *message) {
    app_options scratch;
    if (!out) out = &scratch;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        // Words without a leading dash are skipped silently, not refused. A lone "-" does count as
        // an option and ends as unknown.
        if (!arg || arg[0] != '-') continue;
        const option_desc *o = find_option(arg);
        if (!o) return fail(message, CMDLINE_UNKNOWN, std::string("unknow parameter '") + arg + "'!");
        // "-wdc" is accepted here without effect, since it belongs to the early scan; without its
        // table entry the line would be refused.
        if (o->kind == VALUE_NONE) {
            if (std::strcmp(arg, "-demo") == 0) out->demo = true;
            if (std::strcmp(arg, "-osk") == 0) out->osk = true;
            continue;
        }
        if (o->kind == VALUE_FLAG) {
            out->osc_raw = true;
            continue;
        }
        if (o->kind == VALUE_HELP) {
            if (message) *message = CMDLINE_USAGE;
            return CMDLINE_HELP;
        }
        // Checked after the kinds without a value, so those may stand last on the line.
        if (i + 1 >= argc || !argv[i + 1])
            return fail(message, CMDLINE_MISSING_VALUE, std::string("option '") + arg + "' needs a value");
        // Advancing i consumes the value, which lets negative numbers through: in "-log6951 -1"
        // the "-1" is not looked up as an option.
        const char *value = argv[++i];
        switch (o->kind) {
        case VALUE_INT: {
            int n = 0;
            if (!cmdline_parse_int(value, &n))
                return fail(message, CMDLINE_BAD_VALUE,
                            std::string("invalid value '") + value + "' for option '" + arg +
                                "': a decimal integer is needed");
            // For the three switches any nonzero number means on, so "-gbar 5" keeps the bar. The
            // last branch takes every other VALUE_INT word, so a new integer option needs its own
            // test before it.
            if (std::strcmp(arg, "-ps") == 0)
                out->log_sent = n != 0;
            else if (std::strcmp(arg, "-pr") == 0)
                out->log_received = n != 0;
            else if (std::strcmp(arg, "-gbar") == 0)
                out->nav_bar = n != 0;
            else
                out->media_log_level = n;
            break;
        }
        case VALUE_ADDRESS: {
            uint32_t address = 0;
            if (!cmdline_parse_ipv4(value, &address) || !cmdline_ipv4_is_unicast(address))
                return fail(message, CMDLINE_BAD_VALUE,
                            std::string("invalid value '") + value + "' for option '" + arg +
                                "': an IPv4 unicast address a.b.c.d is needed");
            out->connect = address;
            break;
        }
        case VALUE_PATH:
            if (value[0] == '\0')
                return fail(message, CMDLINE_BAD_VALUE,
                            std::string("invalid value '' for option '") + arg + "': a directory is needed");
            out->tour_dir = value;
            break;
        // Shared by two options; the word decides which field receives the name. Only emptiness is
        // checked, the file is not opened here.
        case VALUE_FILE:
            if (value[0] == '\0')
                return fail(message, CMDLINE_BAD_VALUE,
                            std::string("invalid value '' for option '") + arg + "': a file name is needed");
            (std::strcmp(arg, "-midi-map") == 0 ? out->midi_map : out->dump_state) = value;
            break;
        case VALUE_PORT:
        case VALUE_BIND:
        case VALUE_TEXT: {
            cmdline_result result = CMDLINE_OK;
            if (!parse_remote(arg, o->kind, value, out, message, &result)) return result;
            break;
        }
        // These kinds have already left the loop body above; they are listed so the switch names
        // every enumerator.
        case VALUE_NONE:
        case VALUE_HELP:
        case VALUE_FLAG:
            break;
        }
    }
    // Tested after the loop so that the order of the two options does not matter. A nonzero
    // connect proves the option was given, because the unicast check never stores 0.
    if (out->demo && out->connect)
        return fail(message, CMDLINE_BAD_VALUE, "options '-demo' and '-connect' exclude each other");
    if (message) message->clear();
    return CMDLINE_OK;
}

// Only these four settings live in global state; the remaining options must be read from the
// record itself.
void cmdline_apply(const app_options &options) {
    log_sent = options.log_sent;
    log_received = options.log_received;
    nav_bar_enabled = options.nav_bar;
    media_log_level = options.media_log_level;
}
