/*
 * Checks how command line words become options, results and messages, and how the options reach
 * the application state. Nearly every test goes through the parse helper, which runs one command
 * line and returns everything it produced. Messages are mostly compared in full, so a change of
 * wording in the parser has to be made here too. The early scan and cmdline_apply are tested
 * directly, the latter through global variables that it overwrites.
 */
#include "app/core/cmdline.h"

#include "link/frame.h"
#include "model/app_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Everything one run of the parser gives back, so that a test can check the result, the options
// and the message together.
struct parsed {
    cmdline_result result;
    app_options options;
    std::string message;
};

// Puts a program name in front, as in a real argv, so the tests list only the words after it. Each
// call starts from fresh options, so nothing carries over between calls.
parsed parse(std::vector<const char *> args) {
    args.insert(args.begin(), "ktm20");
    parsed p{};
    p.result = cmdline_parse(static_cast<int>(args.size()), args.data(), &p.options, &p.message);
    return p;
}

TEST(CmdlineParse, no_options_keep_the_defaults) {
    parsed p = parse({});
    EXPECT_EQ(p.result, CMDLINE_OK);
    EXPECT_FALSE(p.options.log_sent);
    EXPECT_FALSE(p.options.log_received);
    EXPECT_TRUE(p.options.nav_bar);
    // The same default is expected again at the end of the cmdline_apply test, so the two have to
    // change together.
    EXPECT_EQ(p.options.media_log_level, 2);
    EXPECT_EQ(p.options.connect, 0u);
    EXPECT_TRUE(p.options.tour_dir.empty());
    EXPECT_TRUE(p.message.empty());
}

TEST(CmdlineParse, ps_1_pr_0_gbar_0_log_sent_on_received_off_and_no_bar) {
    parsed p = parse({"-ps", "1", "-pr", "0", "-gbar", "0"});
    ASSERT_EQ(p.result, CMDLINE_OK);
    EXPECT_TRUE(p.options.log_sent);
    EXPECT_FALSE(p.options.log_received);
    EXPECT_FALSE(p.options.nav_bar);
}

// Covers both signs, an explicit plus and 2147483647, the largest 32-bit int. The value is a
// number and not a flag, so -1 and 7 switch on just as 1 does.
TEST(CmdlineParse, any_nonzero_integer_turns_a_switch_on) {
    for (const char *v : {"1", "-1", "7", "+3", "2147483647"}) {
        parsed p = parse({"-pr", v});
        ASSERT_EQ(p.result, CMDLINE_OK) << v;
        EXPECT_TRUE(p.options.log_received) << v;
    }
    // An option may be repeated and the last value wins. "00" is read as decimal zero and so
    // switches off what the first pair switched on.
    parsed zero = parse({"-pr", "1", "-pr", "00"});
    ASSERT_EQ(zero.result, CMDLINE_OK);
    EXPECT_FALSE(zero.options.log_received);
}

TEST(CmdlineParse, log6951_sets_the_media_log_level) {
    parsed p = parse({"-log6951", "5"});
    ASSERT_EQ(p.result, CMDLINE_OK);
    EXPECT_EQ(p.options.media_log_level, 5);
    // A leading dash does not stop a word from being a value, and negative levels are kept as they
    // are.
    EXPECT_EQ(parse({"-log6951", "-3"}).options.media_log_level, -3);
}

TEST(CmdlineParse, the_argument_after_a_value_option_is_its_value_and_never_an_option) {
    // "-pr" is the value of "-ps": it is not examined as an option, and as a value it is refused.
    parsed p = parse({"-ps", "-pr"});
    EXPECT_EQ(p.result, CMDLINE_BAD_VALUE);
    EXPECT_EQ(p.message, "invalid value '-pr' for option '-ps': a decimal integer is needed\n");
    // Still off, which shows that the refused word was not picked up as an option afterwards
    // either.
    EXPECT_FALSE(p.options.log_received);

    // A value that looks like an unknown option is still only a value.
    parsed q = parse({"-gbar", "-x"});
    EXPECT_EQ(q.result, CMDLINE_BAD_VALUE);
    EXPECT_EQ(q.message.find("unknow parameter"), std::string::npos);
}

TEST(CmdlineParse, arguments_without_a_leading_dash_are_ignored) {
    // The first "1" follows no option and is skipped like the other words, while the one after -ps
    // is taken as its value.
    parsed p = parse({"hello", "1", "-ps", "1", "world"});
    EXPECT_EQ(p.result, CMDLINE_OK);
    EXPECT_TRUE(p.options.log_sent);
}

// Parsing works from left to right and stops at the unknown word: -ps before it has taken effect,
// -pr after it has not.
TEST(CmdlineParse, an_unknown_word_prints_the_unknown_parameter_line) {
    parsed p = parse({"-ps", "1", "-x", "-pr", "1"});
    EXPECT_EQ(p.result, CMDLINE_UNKNOWN);
    EXPECT_EQ(p.message, "unknow parameter '-x'!\n");
    EXPECT_TRUE(p.options.log_sent);
    EXPECT_FALSE(p.options.log_received);

    // A lone dash counts as an unknown option and not as a plain word. Names must match in case
    // and with a single dash.
    EXPECT_EQ(parse({"-"}).message, "unknow parameter '-'!\n");
    EXPECT_EQ(parse({"-PS", "1"}).result, CMDLINE_UNKNOWN);
    EXPECT_EQ(parse({"--ps", "1"}).result, CMDLINE_UNKNOWN);
}

TEST(CmdlineParse, wdc_takes_no_value_and_mkdef_is_left_to_the_early_scan) {
    // If -wdc took a value it would swallow -ps, and log_sent would stay off.
    parsed p = parse({"-wdc", "-ps", "1"});
    EXPECT_EQ(p.result, CMDLINE_OK);
    EXPECT_TRUE(p.options.log_sent);
    // The main walk never sees -mkdef in a real run; here it is simply not an option.
    EXPECT_EQ(parse({"-mkdef"}).result, CMDLINE_UNKNOWN);
}

// One option with a value that is not a valid integer. The test builds the expected message from
// these two fields.
struct bad_value_case {
    const char *option;
    const char *value;
};

class CmdlineBadInteger : public ::testing::TestWithParam<bad_value_case> {};

TEST_P(CmdlineBadInteger, is_refused_with_a_clear_line) {
    const bad_value_case &c = GetParam();
    parsed p = parse({c.option, c.value});
    EXPECT_EQ(p.result, CMDLINE_BAD_VALUE);
    EXPECT_EQ(p.message, std::string("invalid value '") + c.value + "' for option '" + c.option +
                             "': a decimal integer is needed\n");
}

// Covers letters, trailing and leading extra characters, an empty value, hexadecimal, a fraction
// and a sign without digits. The last two are out of range: 2147483648 is one more than a 32-bit
// int can hold.
INSTANTIATE_TEST_SUITE_P(Values, CmdlineBadInteger,
                         ::testing::Values(bad_value_case{"-ps", "abc"}, bad_value_case{"-ps", "1x"},
                                           bad_value_case{"-pr", ""}, bad_value_case{"-gbar", " 1"},
                                           bad_value_case{"-gbar", "0x10"}, bad_value_case{"-log6951", "1.5"},
                                           bad_value_case{"-log6951", "-"},
                                           bad_value_case{"-log6951", "99999999999"},
                                           bad_value_case{"-pr", "2147483648"}));

// Goes through options of each kind, number, address and directory, because all of them must
// report a missing value in the same words.
TEST(CmdlineParse, a_value_option_given_last_is_refused) {
    for (const char *o : {"-ps", "-pr", "-gbar", "-log6951", "-connect", "-tour"}) {
        parsed p = parse({o});
        EXPECT_EQ(p.result, CMDLINE_MISSING_VALUE) << o;
        EXPECT_EQ(p.message, std::string("option '") + o + "' needs a value\n");
    }
}

TEST(CmdlineParse, connect_takes_a_dotted_ipv4_address) {
    parsed p = parse({"-connect", "192.168.1.23"});
    ASSERT_EQ(p.result, CMDLINE_OK);
    // The first number of the address goes into the highest byte: 192, 168, 1 and 23 are C0, A8,
    // 01 and 17 in hexadecimal.
    EXPECT_EQ(p.options.connect, 0xC0A80117u);
    EXPECT_EQ(parse({"-connect", "127.0.0.1"}).options.connect, 0x7F000001u);
}

// The list has wrong part counts, a part over 255, an empty part, a part of four digits, stray
// characters and a host name. Others are well formed but are no unicast address of a single host,
// such as broadcast and multicast.
TEST(CmdlineParse, connect_refuses_what_is_no_mixer_address) {
    for (const char *v :
         {"", "1.2.3", "1.2.3.4.5", "256.1.1.1", "1.2.3.4 ", "a.b.c.d", "1..2.3", "1.2.3.0004", "0.0.0.0",
          "0.1.2.3", "255.255.255.255", "224.0.0.1", "-1.2.3.4", "example.com"}) {
        parsed p = parse({"-connect", v});
        EXPECT_EQ(p.result, CMDLINE_BAD_VALUE) << v;
        EXPECT_EQ(p.message, std::string("invalid value '") + v +
                                 "' for option '-connect': an IPv4 unicast address a.b.c.d is needed\n")
            << v;
        // A refused address leaves 0, the same value as when the option is not given.
        EXPECT_EQ(p.options.connect, 0u) << v;
    }
}

TEST(CmdlineParse, demo_starts_in_demo_and_excludes_connect) {
    EXPECT_FALSE(parse({}).options.demo);
    parsed p = parse({"-demo", "-ps", "1"});
    ASSERT_EQ(p.result, CMDLINE_OK);
    EXPECT_TRUE(p.options.demo);
    EXPECT_TRUE(p.options.log_sent);
    // Tried in both orders, since the conflict has to be found whichever option comes first. Each
    // is valid alone, yet the pair gives CMDLINE_BAD_VALUE.
    for (std::vector<const char *> args : {std::vector<const char *>{"-demo", "-connect", "10.0.0.2"},
                                           std::vector<const char *>{"-connect", "10.0.0.2", "-demo"}}) {
        p = parse(args);
        EXPECT_EQ(p.result, CMDLINE_BAD_VALUE);
        EXPECT_EQ(p.message, "options '-demo' and '-connect' exclude each other\n");
    }
    // The space after the name makes sure that the option itself is listed and not just a longer
    // word that starts the same way.
    EXPECT_NE(std::string(CMDLINE_USAGE).find("-demo "), std::string::npos);
}

TEST(CmdlineParse, tour_takes_a_directory) {
    parsed p = parse({"-tour", "/tmp/shots", "-ps", "1"});
    ASSERT_EQ(p.result, CMDLINE_OK);
    EXPECT_EQ(p.options.tour_dir, "/tmp/shots");
    EXPECT_TRUE(p.options.log_sent);
    // An empty directory name is a bad value, not a missing one, because the word is present.
    EXPECT_EQ(parse({"-tour", ""}).result, CMDLINE_BAD_VALUE);
    // A directory whose name starts with '-' is still the value.
    EXPECT_EQ(parse({"-tour", "-pr"}).options.tour_dir, "-pr");
}

// The scan looks at one word at a time and needs an exact match: a missing dash or one letter more
// gives EARLY_NONE, and so does null.
TEST(CmdlineEarly, recognises_mkdef_and_wdc_only) {
    EXPECT_EQ(cmdline_early_option("-mkdef"), EARLY_MKDEF);
    EXPECT_EQ(cmdline_early_option("-wdc"), EARLY_WDC);
    for (const char *a : {"-ps", "mkdef", "-mkdefx", "-x", "", "wdc"})
        EXPECT_EQ(cmdline_early_option(a), EARLY_NONE) << a;
    EXPECT_EQ(cmdline_early_option(nullptr), EARLY_NONE);
}

TEST(CmdlineApply, puts_the_options_into_the_application_state) {
    // Starts from a known state, because the variables checked below are global and other tests
    // may have changed them.
    app_state_reset();
    app_options o;
    o.log_sent = true;
    o.log_received = true;
    o.nav_bar = false;
    o.media_log_level = 4;
    cmdline_apply(o);
    EXPECT_TRUE(log_sent);
    EXPECT_TRUE(log_received);
    EXPECT_FALSE(nav_bar_enabled);
    EXPECT_EQ(media_log_level, 4);
    // Applying default options must write the defaults back and not merely skip them. All four
    // values differ from their defaults before this call, so an assignment left out would show.
    cmdline_apply(app_options{});
    EXPECT_FALSE(log_sent);
    EXPECT_FALSE(log_received);
    EXPECT_TRUE(nav_bar_enabled);
    EXPECT_EQ(media_log_level, 2);
}

} // namespace

namespace {

TEST(CmdlineParse, dump_state_takes_a_file_name) {
    // One command line with the result and file name it must give. Refused lines expect an empty
    // name.
    struct row {
        std::vector<const char *> args;
        cmdline_result result;
        std::string file;
    };
    std::vector<row> rows = {
        {{"-dump-state", "/tmp/x.txt"}, CMDLINE_OK, "/tmp/x.txt"},
        {{"-connect", "127.0.0.1", "-dump-state", "out"}, CMDLINE_OK, "out"},
        {{"-dump-state", "-ps"}, CMDLINE_OK, "-ps"}, // a value is never an option
        {{"-dump-state", ""}, CMDLINE_BAD_VALUE, ""},
        {{"-dump-state"}, CMDLINE_MISSING_VALUE, ""},
    };
    for (auto &r : rows) {
        parsed p = parse(r.args);
        EXPECT_EQ(p.result, r.result) << r.args.size();
        EXPECT_EQ(p.options.dump_state, r.file);
        // Only refused lines are checked for a message, which has to name the option at fault.
        if (r.result != CMDLINE_OK) {
            EXPECT_NE(p.message.find("-dump-state"), std::string::npos) << p.message;
        }
    }
    EXPECT_TRUE(parse({}).options.dump_state.empty());
}

TEST(CmdlineParse, help_prints_the_usage_with_every_option) {
    for (const char *word : {"-h", "-help", "--help"}) {
        // Help ends the parsing at once: the unknown word after it is not reported, and the
        // message is the usage text alone.
        parsed p = parse({"-ps", "1", word, "-bogus"});
        EXPECT_EQ(p.result, CMDLINE_HELP) << word;
        EXPECT_EQ(p.message, CMDLINE_USAGE);
    }
    // The last three entries are not options but pieces of other usage lines that must be there
    // too.
    for (const char *option : {"-connect", "-ps", "-pr", "-gbar", "-log6951", "-wdc", "-mkdef", "-tour",
                               "-dump-state", "strip N NAME", "scene N NAME", "ID VALUE"})
        EXPECT_NE(std::string(CMDLINE_USAGE).find(option), std::string::npos) << option;
}

TEST(CmdlineRemote, remote_control_is_off_unless_asked_for_and_osc_listens_on_loopback) {
    const parsed p = parse({});
    // -1 stands for no port given. It cannot clash with a real choice, since -osc refuses 0 and
    // negative numbers.
    EXPECT_EQ(p.options.osc_port, -1);
    EXPECT_EQ(p.options.osc_bind, 0x7F000001u);
    EXPECT_FALSE(p.options.osc_raw);
    EXPECT_TRUE(p.options.midi_port.empty());
    EXPECT_TRUE(p.options.midi_map.empty());
}

TEST(CmdlineRemote, osc_midi_and_their_companions_take_their_values) {
    // All five options in one line, so that names which start alike, such as -midi and -midi-map,
    // are shown to be told apart.
    const parsed p = parse({"-osc", "9000", "-osc-bind", "192.168.1.20", "-osc-raw", "-midi", "nanoKONTROL",
                            "-midi-map", "faders.json"});
    ASSERT_EQ(p.result, CMDLINE_OK) << p.message;
    EXPECT_EQ(p.options.osc_port, 9000);
    EXPECT_EQ(p.options.osc_bind, 0xC0A80114u);
    // Records that the address came from the command line, which osc_bind alone could not tell
    // when it equals the default.
    EXPECT_TRUE(p.options.osc_bind_given);
    EXPECT_TRUE(p.options.osc_raw);
    EXPECT_EQ(p.options.midi_port, "nanoKONTROL");
    EXPECT_EQ(p.options.midi_map, "faders.json");
    EXPECT_TRUE(p.options.dump_state.empty());
    // The all-zero address is accepted for listening, where it means every interface, although
    // -connect refuses it as a target.
    EXPECT_EQ(parse({"-osc-bind", "0.0.0.0"}).options.osc_bind, 0u);
}

TEST(CmdlineRemote, bad_remote_values_are_refused_with_a_clear_line) {
    // Ports 0 and 65536 lie just outside the range 1 to 65535. Each case must have two words,
    // because the failure text below prints both.
    const std::vector<std::vector<const char *>> cases = {
        {"-osc", "0"},
        {"-osc", "65536"},
        {"-osc", "80x"},
        {"-osc", "-1"},
        {"-osc-bind", "224.0.0.1"},
        {"-osc-bind", "localhost"},
        {"-osc-bind", "1.2.3"},
        {"-midi", ""},
        {"-midi-map", ""},
    };
    for (const auto &c : cases) {
        const parsed p = parse(c);
        EXPECT_EQ(p.result, CMDLINE_BAD_VALUE) << c[0] << " " << c[1];
        EXPECT_NE(p.message.find(c[0]), std::string::npos) << p.message;
    }
    // Without any value the result is the missing one and not the bad one, as for the other
    // options.
    EXPECT_EQ(parse({"-osc"}).result, CMDLINE_MISSING_VALUE);
    for (const char *option : {"-osc", "-osc-bind", "-osc-raw", "-midi", "-midi-map"})
        EXPECT_NE(std::string(CMDLINE_USAGE).find(option), std::string::npos) << option;
}

} // namespace
