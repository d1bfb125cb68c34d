/*
 * Turns the command line into a sim_options in a single left-to-right pass and holds the help
 * text. Each argument is split into an option name and an optional inline value, and one branch
 * checks the value and stores it in opt. Numbers go through two strict parsers that accept the
 * whole text or nothing. The first bad argument ends the pass with a message in error; a check
 * that compares two options waits until all arguments are read. The defaults are the ones opt
 * holds on entry.
 */
#include "sim_options.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

// Returns false and leaves *out alone unless the whole text is a number up to max. A leading sign
// is refused here because strtoul would accept "-1" and wrap it to a huge unsigned value.
bool parse_uint(const char *text, unsigned long max, unsigned long *out, int base = 10) {
    if (!text || !*text || text[0] == '-' || text[0] == '+') return false;
    // strtoul sets errno on overflow but does not clear it on success, so a stale value would make
    // a good number look bad.
    errno = 0;
    char *end = nullptr;
    unsigned long v = strtoul(text, &end, base);
    // Refuses overflow, leftover characters and values above max. For "80x", end stops at the 'x',
    // so *end is not zero and the text is rejected instead of being read as 80.
    if (errno || *end || v > max) return false;
    *out = v;
    return true;
}

// The prefix is optional: "0xE002" and "E002" both give 57346. A bare "0x" leaves an empty text
// and a null stays null; parse_uint refuses both.
bool parse_hex(const char *text, unsigned long max, unsigned long *out) {
    if (text && (strncmp(text, "0x", 2) == 0 || strncmp(text, "0X", 2) == 0)) text += 2;
    return parse_uint(text, max, out, 16);
}

} // namespace

// One string literal, so the caller must not free it. The defaults named in it are written out by
// hand: a changed default in the options or the engine's configuration has to be changed here too.
const char *sim_options_usage() {
    return "Usage: ktm20-sim [options]\n"
           "The KT-M20 mixer's control service, simulated on this computer.\n"
           "\n"
           "Link:\n"
           "  --bind ADDR          IPv4 address of the UDP port (default 127.0.0.1; 0.0.0.0 also\n"
           "                       answers discovery broadcasts from the local networks)\n"
           "  --port N             UDP port (default 8086; 0 picks a free port)\n"
           "  --tcp                also serve TCP on 127.0.0.1:8087\n"
           "  --tcp-port N         also serve TCP on 127.0.0.1:N (0 picks a free port)\n"
           "  --serial DEV|pty     also serve a serial device, or a new pseudo-terminal\n"
           "Control channel (text commands, \"help\" lists them):\n"
           "  --control PORT       on 127.0.0.1:PORT over TCP (0 picks a free port)\n"
           "  --control-stdin      on standard input and output\n"
           "State:\n"
           "  --state FILE         keep the mixer's state in FILE, rewritten atomically before\n"
           "                       every acknowledgement; a damaged file is set aside as\n"
           "                       FILE.corrupt (.1, .2, ... when taken) and the mixer starts\n"
           "                       from factory settings\n"
           "  --sync               also flush FILE to the disk before acknowledging\n"
           "  --show FILE          start from the show file FILE (made by the interface's \"Save\n"
           "                       show\" or ktm20-scene): image, scenes, names and device name;\n"
           "                       the password and network settings stay the mixer's own\n"
           "A new mixer (no state file yet, or after a factory reset):\n"
           "  --name TEXT          device name (default \"unnamed\", as a new mixer reports)\n"
           "  --password TEXT      password (default: none, the empty password)\n"
           "  --password-file FILE the password from the first line of FILE\n"
           "Identity and versions:\n"
           "  --device-code HEX    device code of identity answers (default 0xE002)\n"
           "  --model HEX          model byte of identity answers (default 0x22)\n"
           "  --fw-ver TEXT        FW_VER (default 1.0.0-sim)\n"
           "  --fw-build TEXT      FW_BUILD (default ktm20-sim)\n"
           "Media player:\n"
           "  --media DIR|demo|library\n"
           "                       contents of the USB disk (default: a built-in demo tree; library:\n"
           "                       360 generated songs in 24 albums)\n"
           "  --no-disk            start with the USB disk pulled\n"
           "Other:\n"
           "  --restart-ms N       silence after a factory reset, as the mixer restarts (default 0)\n"
           "  --seed N             seed of the fault injection (default 1)\n"
           "  --verbose            trace every frame (passwords and keys masked)\n"
           "  --quiet              print errors only\n"
           "  --help               this text\n";
}

// Later options overwrite earlier ones. opt is filled in place, so after an error it already holds
// the settings that came before the bad argument.
sim_parse_result sim_options_parse(int argc, char **argv, sim_options *opt, std::string *error) {
    auto fail = [error](const std::string &msg) {
        *error = msg;
        return SIM_PARSE_ERROR;
    };
    for (int i = 1; i < argc; i++) {
        std::string a = argv[i];
        const char *val = nullptr;
        // Declared outside the if below because val points into it, and the pointer has to stay
        // valid until the end of this iteration.
        std::string inline_val;
        size_t eq = a.find('=');
        // Splits at the first '=': "--port=9000" becomes "--port" and "9000", while "--name=a=b"
        // keeps "a=b" as its value. An empty inline value gives a non-null pointer to "", so
        // branches that cannot use an empty text test *v as well.
        if (a.rfind("--", 0) == 0 && eq != std::string::npos) {
            inline_val = a.substr(eq + 1);
            a = a.substr(0, eq);
            val = inline_val.c_str();
        }
        // Yields the inline value if there is one, else consumes the next argument by advancing
        // the loop's own i. That argument is taken whatever it looks like: in "--port --tcp" the
        // text "--tcp" becomes the port and fails as a number. Null means that nothing is left.
        auto need = [&](const char *what) -> const char * {
            if (val) return val;
            if (i + 1 >= argc) return nullptr;
            (void)what;
            return argv[++i];
        };
        unsigned long n = 0;
        if (a == "--help" || a == "-h") {
            // Ends the pass at once, so arguments after it are not checked, but an error before it
            // still wins.
            return SIM_PARSE_HELP;
        } else if (a == "--bind") {
            const char *v = need("address");
            if (!v) return fail("--bind needs an IPv4 address");
            opt->bind = v;
            if (!sim_ipv4_valid(opt->bind)) return fail("--bind: not an IPv4 address: " + opt->bind);
        } else if (a == "--port" || a == "--tcp-port" || a == "--control") {
            const char *v = need("port");
            // The three port options share this check and differ in the field they store to. Zero
            // passes, as it asks for a free port.
            if (!v || !parse_uint(v, 65535, &n)) return fail(a + " needs a port number 0-65535");
            (a == "--port" ? opt->port : a == "--tcp-port" ? opt->tcp_port : opt->control_port) = int(n);
        } else if (a == "--tcp") {
            if (val) return fail("--tcp takes no value; use --tcp-port N");
            opt->tcp_port = LINK_TCP_PORT;
        } else if (a == "--serial") {
            const char *v = need("device");
            if (!v || !*v) return fail("--serial needs a device path or \"pty\"");
            opt->serial = v;
        } else if (a == "--control-stdin") {
            opt->control_stdin = true;
        } else if (a == "--state") {
            const char *v = need("file");
            if (!v || !*v) return fail("--state needs a file name");
            opt->state_path = v;
        } else if (a == "--show") {
            const char *v = need("file");
            if (!v || !*v) return fail("--show needs a file name");
            opt->show_path = v;
        } else if (a == "--sync") {
            opt->sync = true;
        } else if (a == "--name") {
            const char *v = need("name");
            if (!v) return fail("--name needs a text");
            if (!sim_devname_acceptable(v)) return fail("--name: at most 32 bytes, no control characters");
            opt->config.default_name = v;
        } else if (a == "--password" || a == "--password-file") {
            const char *v = need("password");
            if (!v) return fail(a + " needs a value");
            std::string pwd = v;
            if (a == "--password-file") {
                std::ifstream in(v);
                if (!in) return fail("--password-file: cannot read " + std::string(v));
                // Replaces the path held in pwd by the first line of the file; an empty file
                // leaves pwd empty.
                std::getline(in, pwd);
                // getline strips the '\n' alone, so a file with CRLF line ends would otherwise add
                // a '\r' to the password.
                if (!pwd.empty() && pwd.back() == '\r') pwd.pop_back();
            }
            // Never echo the password in a message.
            if (!sim_password_acceptable(pwd))
                return fail(a + ": a password has at most 8 characters and no blanks");
            opt->config.default_password = pwd;
        } else if (a == "--device-code") {
            const char *v = need("code");
            // The limit passed here is what makes the narrowing cast below lossless; the model
            // byte works the same way with 0xFF.
            if (!v || !parse_hex(v, 0xFFFF, &n)) return fail("--device-code needs a 16-bit hex number");
            opt->config.device_code = uint16_t(n);
        } else if (a == "--model") {
            const char *v = need("model");
            if (!v || !parse_hex(v, 0xFF, &n)) return fail("--model needs an 8-bit hex number");
            opt->config.device_model = uint8_t(n);
        } else if (a == "--fw-ver" || a == "--fw-build") {
            const char *v = need("text");
            if (!v || strlen(v) > SIM_KV_MAX || strchr(v, '\n'))
                return fail(a + " needs a text of at most 63 bytes");
            (a == "--fw-ver" ? opt->config.fw_ver : opt->config.fw_build) = v;
        } else if (a == "--media") {
            const char *v = need("folder");
            if (!v || !*v) return fail("--media needs a folder, \"demo\" or \"library\"");
            opt->media = v;
        } else if (a == "--no-disk") {
            opt->disk = false;
        } else if (a == "--restart-ms") {
            const char *v = need("ms");
            if (!v || !parse_uint(v, 600000, &n)) return fail("--restart-ms needs 0-600000");
            opt->config.restart_ms = uint32_t(n);
        } else if (a == "--seed") {
            const char *v = need("seed");
            // The limit is the largest unsigned long, so of the numeric texts just those that
            // overflow are refused.
            if (!v || !parse_uint(v, ~0ul, &n)) return fail("--seed needs a number");
            opt->seed = n;
        } else if (a == "--verbose") {
            opt->verbose = true;
        } else if (a == "--quiet") {
            opt->quiet = true;
        } else {
            // Quotes argv[i] and not a, so the message shows the argument as typed, with any
            // "=value" part.
            return fail("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    // Done after the loop because the two options may come in either order, and because the
    // default UDP port counts too. A control port of -1 means none, and two zeros are allowed
    // since each then gets its own free port.
    if (opt->control_port >= 0 && opt->control_port == opt->port && opt->port != 0)
        return fail("--control and --port must differ");
    return SIM_PARSE_OK;
}
