/*
 * Checks that the hex trace of frames hides passwords and Wi-Fi keys in text commands and shows
 * the other bytes unchanged. Each hidden byte is printed as '*', so as 2A, which keeps the trace
 * at two digits per byte. The tracer follows a frame over several calls and keeps that state
 * separately for each prefix; hex_trace_reset clears it, and the fixture calls it before and after
 * each test. Expected traces come from masked_hex, with the positions of the secrets looked up by
 * find.
 */
#include "link/frame.h"
#include "platform/tick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using bytes = std::vector<uint8_t>;

bytes text_frame(uint8_t cmd, const std::string &text) {
    bytes f(text.size() + 5);
    // EXPECT is used because a fatal assertion needs a function returning void; the buffer is an
    // exact fit for the frame.
    EXPECT_EQ(
        frame_build(f.data(), f.size(), cmd, reinterpret_cast<const uint8_t *>(text.data()), text.size()),
        f.size());
    return f;
}

std::string hex(const bytes &b) {
    static const char *digits = "0123456789ABCDEF";
    std::string s;
    for (uint8_t v : b) {
        s += digits[v >> 4];
        s += digits[v & 15];
    }
    return s;
}

// The trace expected when the given bytes of b are shown as '*'.
std::string masked_hex(bytes b, const std::vector<std::pair<size_t, size_t>> &spans) {
    for (auto [from, len] : spans)
        for (size_t i = from; i < from + len; ++i)
            b[i] = '*';
    return hex(b);
}

// Gives the first match at or after from. A missing text is reported as a failure and yields 0, so
// the test goes on to its comparison.
size_t find(const bytes &b, const std::string &s, size_t from = 0) {
    for (size_t i = from; i + s.size() <= b.size(); ++i)
        if (std::equal(s.begin(), s.end(), b.begin() + static_cast<std::ptrdiff_t>(i))) return i;
    ADD_FAILURE() << "no " << s;
    return 0;
}

struct TraceTest : ::testing::Test {
    void SetUp() override {
        tick_fake_enable(42);
        hex_trace_reset();
    }
    void TearDown() override {
        hex_trace_reset();
        tick_fake_disable();
    }
    // Checks the prefix and the tick at the two ends and returns just the hex digits between them,
    // so that outputs of several chunks can be joined.
    std::string trace(const char *prefix, const bytes &b) {
        testing::internal::CaptureStdout();
        hex_trace_frame(prefix, b.data(), b.size());
        std::string out = testing::internal::GetCapturedStdout();
        const std::string head = prefix, tail = " ts: 42\n";
        EXPECT_EQ(out.substr(0, head.size()), head);
        EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
        return out.substr(head.size(), out.size() - head.size() - tail.size());
    }
};

TEST_F(TraceTest, password_change_hides_both_passwords) {
    const bytes f = text_frame(CMD_COMMAND, "CMD=CHGPWD\nPWD=old12345\nNEWPWD=new");
    const std::string out = trace("S: ", f);
    // The search for "new" is case-sensitive, so it lands on the value and not on the key NEWPWD.
    EXPECT_EQ(out, masked_hex(f, {{find(f, "old12345"), 8}, {find(f, "new"), 3}}));
    EXPECT_EQ(out.size(), 2 * f.size());
    EXPECT_EQ(out.find(hex(bytes{'o', 'l', 'd'})), std::string::npos);
}

TEST_F(TraceTest, wifi_keys_are_hidden_and_other_values_shown) {
    const bytes f = text_frame(CMD_SETTINGS, "WIFI_MODE=ap\nAP_SSID=stage\nAP_KEY=hunter22\n");
    EXPECT_EQ(trace("S: ", f), masked_hex(f, {{find(f, "hunter22"), 8}}));
    // The blank inside the key belongs to the value, so all five bytes are hidden.
    const bytes g = text_frame(CMD_SETTINGS, "WIFI_MODE=sta\nSTA_SSID=club\nSTA_KEY=pa ss\n");
    EXPECT_EQ(trace("S: ", g), masked_hex(g, {{find(g, "pa ss"), 5}}));
}

TEST_F(TraceTest, empty_values_of_a_read_request_have_nothing_to_hide) {
    const bytes f = text_frame(CMD_SETTINGS, "AP_SSID=\nAP_KEY=\nSTA_SSID=\nSTA_KEY=\nAPIP=\nDOMAIN=\n");
    EXPECT_EQ(trace("S: ", f), hex(f));
}

TEST_F(TraceTest, keys_with_blanks_and_crlf_are_recognised_as_the_reader_does) {
    const bytes f = text_frame(CMD_COMMAND, " CMD = CHGPWD \r\n  PWD  = abc \r\nRESULT=OK");
    // Points at the blank after '='. The six hidden bytes are that blank, "abc", the blank behind
    // it and the carriage return; the line feed stays visible.
    const size_t v = find(f, "= abc") + 1;
    EXPECT_EQ(trace("R: ", f), masked_hex(f, {{v, 6}})) << "value to the end of its line";
}

TEST_F(TraceTest, similar_keys_and_other_commands_are_left_alone) {
    // None of these lines has a secret key: the names must match as a whole, and the PWD= in the
    // last line is part of a value.
    const bytes f = text_frame(CMD_SETTINGS, "XPWD=1\nPWD2=2\nPW=3\nDEVNAME=PWD=4\n");
    EXPECT_EQ(trace("S: ", f), hex(f));
    // The length is given explicitly to match the six bytes: 0x01 and "PWD=5". The text looks like
    // a password line, but this command does not carry key lines.
    const bytes g = text_frame(CMD_SCENE_NAME_SET, std::string("\x01PWD=5", 6));
    EXPECT_EQ(trace("S: ", g), hex(g));
    const bytes h = text_frame(CMD_STRIP_NAME_SET, "PWD=6");
    EXPECT_EQ(trace("S: ", h), hex(h));
}

TEST_F(TraceTest, chunk_of_several_frames_hides_values_in_each_text_frame) {
    // The text contains zero bytes, so its length must be passed or the string would end at once.
    const bytes a = text_frame(CMD_PARAM_REPORT, std::string("\x00\x40\x00\x01", 4));
    const bytes b = text_frame(CMD_COMMAND, "CMD=CHGLOCK\nPWD=lockpw\nLOCK=ON");
    const bytes c = text_frame(CMD_SETTINGS, "STA_KEY=wlan-key\n");
    // Two noise bytes in front make the tracer find the frames inside the chunk instead of at its
    // start.
    bytes chunk = {0x13, 0x37};
    chunk.insert(chunk.end(), a.begin(), a.end());
    chunk.insert(chunk.end(), b.begin(), b.end());
    chunk.insert(chunk.end(), c.begin(), c.end());
    EXPECT_EQ(trace("R: ", chunk),
              masked_hex(chunk, {{find(chunk, "lockpw"), 6}, {find(chunk, "wlan-key"), 8}}));
}

TEST_F(TraceTest, text_frame_split_over_chunks_stays_hidden) {
    const bytes f = text_frame(CMD_SETTINGS, "AP_SSID=x\nAP_KEY=0123456789\nAPIP=1\n");
    const size_t v = find(f, "0123456789");
    // The cuts fall after the lead, length and command bytes, inside the key name, right before
    // the value, four bytes into it and right after it.
    for (size_t cut : {size_t(1), size_t(2), size_t(3), v - 3, v, v + 4, v + 10}) {
        // Starts each cut without an open frame from the round before.
        hex_trace_reset();
        const bytes first(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(cut));
        const bytes second(f.begin() + static_cast<std::ptrdiff_t>(cut), f.end());
        const std::string whole = masked_hex(f, {{v, 10}});
        std::string shown = trace("R: ", first);
        shown += trace("R: ", second);
        // Each byte gives two digits wherever the cut lies, so the joined output must equal the
        // trace of the whole frame.
        EXPECT_EQ(shown, whole) << "cut at " << cut;
    }
}

TEST_F(TraceTest, streams_of_different_prefixes_do_not_mix) {
    const bytes f = text_frame(CMD_COMMAND, "PWD=abcdef\n");
    const size_t v = find(f, "abcdef");
    // The first chunk ends after "ab", in the middle of the password.
    const bytes first(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(v + 2));
    const bytes rest(f.begin() + static_cast<std::ptrdiff_t>(v + 2), f.end());
    trace("R: ", first);
    EXPECT_EQ(trace("S: ", rest), hex(rest)) << "another stream knows nothing of the open frame";
    // The four bytes "cdef" are still hidden, so the chunk traced under "S: " in between did not
    // disturb the frame open under "R: ".
    EXPECT_EQ(trace("R: ", rest), masked_hex(rest, {{0, 4}}));
}

TEST_F(TraceTest, plain_trace_and_non_text_frames_are_unchanged) {
    const bytes f = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};
    EXPECT_EQ(trace("S: ", f), "800506000013C5");
}

} // namespace
