/*
 * Runs the interface in steps of fake time against a simulator that answers in real time.
 * loop_until advances the fake clock and calls pass, which polls the interface once and then waits
 * for incoming frames; the click and typing helpers are built on it. Outgoing frames go through
 * recording_send into the static list that first_write_of searches, while the simulator's side is
 * read over its control channel.
 */
#include "connected_fixture.h"

#include "app/app_main.h"
#include "app/core/supervision.h"
#include "link/frame.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "platform/sem.h"
#include "platform/tick.h"
#include "widgets/lvq/test_support.h"
#include "widgets/native_secret_edit.h"
#include "widgets/text_entry.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <cstdlib>

namespace e2e {

namespace {

constexpr uint32_t LOOPBACK = 0x7F000001;

// The frame is copied and stamped before it is passed on, so it counts as sent whether or not it
// arrives.
void recording_send(const uint8_t *bytes, size_t n) {
    ConnectedInterfaceTest::sent.push_back({tick_get(), std::vector<uint8_t>(bytes, bytes + n)});
    link_send(bytes, n);
}

} // namespace

std::vector<ConnectedInterfaceTest::sent_frame> ConnectedInterfaceTest::sent;

// The fake clock comes first so that the base set-up already runs on it; TearDown undoes this in
// reverse.
void ConnectedInterfaceTest::SetUp() {
    tick_fake_enable(100000);
    InterfaceTest::SetUp();
    sent.clear();
    lvq::ui_test_set_pass(pass);
}

void ConnectedInterfaceTest::TearDown() {
    InterfaceTest::TearDown();
    tick_fake_disable();
}

// The wait runs on the real clock, then the fake one resumes at the saved tick, so waiting costs
// no interface time.
void ConnectedInterfaceTest::pass() {
    app_poll_nowait();
    const uint32_t now = tick_get();
    tick_fake_disable();
    sem_wait(rx_sem.load(std::memory_order_acquire), PASS_MS);
    tick_fake_enable(now);
}

void ConnectedInterfaceTest::start_connected(const std::vector<std::string> &sim_options) {
    std::vector<std::string> args = {"--port", "0"};
    args.insert(args.end(), sim_options.begin(), sim_options.end());
    ASSERT_TRUE(mixer.start(args));
    std::string line;
    // No wait is needed here: the simulator opens its UDP port before it prints the control line
    // that start waited for.
    for (const std::string &l : mixer.process.lines())
        if (l.find("listening on udp 127.0.0.1:") != std::string::npos) line = l;
    ASSERT_FALSE(line.empty());
    mixer_port = static_cast<uint16_t>(std::atoi(line.c_str() + line.rfind(':') + 1));
    link_udp_set_port(mixer_port);
    app_build_ui();
    // Set before the first read is requested, so sent also holds the connecting traffic. Tests
    // interested in later frames pass a start index to first_write_of.
    frame_set_transport_send(recording_send);
    link_set_peer(LOOPBACK);
    sync_request_all();
    supervision_start();
    // The first read, then the full re-read that the supervision starts on the rising edge.
    ASSERT_TRUE(loop_until([] { return link_online && resync_done && read_finished_reported; }, 60000));
}

bool ConnectedInterfaceTest::loop_until(const std::function<bool()> &cond, uint32_t ms) {
    const uint32_t start = tick_get();
    const auto deadline = clock::now() + std::chrono::seconds(45);
    while (!cond()) {
        // The condition is checked before the time, so success on the last pass still counts. With
        // ms at 40 there are at most 8 passes.
        if (tick_get() - start >= ms || clock::now() > deadline) return false;
        tick_fake_advance(PASS_MS);
        pass();
    }
    return true;
}

void ConnectedInterfaceTest::loop_for(uint32_t ms) {
    loop_until([] { return false; }, ms);
}

void ConnectedInterfaceTest::click(const lvq::Obj *o) {
    ASSERT_NE(o, nullptr);
    const QPoint p = lvq::ui_test_center(o);
    lvq::ui_test_press(p);
    loop_for(40);
    lvq::ui_test_release(p);
    loop_for(40);
}

void ConnectedInterfaceTest::type_into(const lvq::Obj *field, const char *typed) {
    click(field);
    // A failed assertion in click returns only from click, so this check is what stops the typing.
    ASSERT_TRUE(text_entry_is_open());
    QWidget *box =
        native_secret_edit_visible() ? native_secret_edit_widget() : lvq::disp_get_default()->text_box();
    if (auto *line = qobject_cast<QLineEdit *>(box))
        line->clear();
    else
        static_cast<QPlainTextEdit *>(box)->clear();
    QTest::keyClicks(box, QString::fromUtf8(typed));
    QTest::keyClick(box, Qt::Key_Return);
    loop_for(20);
}

long ConnectedInterfaceTest::mixer_word(ParamId id) {
    const std::string got = mixer.control("get " + std::to_string(id));
    // Only one id is asked for at a time, because searching for "12=" would also match inside
    // "112=".
    const std::string key = std::to_string(id) + "=";
    const size_t at = got.find(key);
    return at == std::string::npos ? -1 : std::atol(got.c_str() + at + key.size());
}

std::string ConnectedInterfaceTest::mixer_setting(const std::string &key) {
    const std::string got = mixer.control("setting " + key);
    const std::string prefix = "OK " + key + "=";
    return got.rfind(prefix, 0) == 0 ? got.substr(prefix.size()) : "";
}

int64_t ConnectedInterfaceTest::first_write_of(ParamId id, size_t from) {
    for (size_t i = from; i < sent.size(); ++i) {
        const auto &f = sent[i].bytes;
        if (f.size() < 9 || f[2] != CMD_PARAM_WRITE) continue;
        // Entries of four bytes start at byte 3, each led by its id with the high byte first, and
        // the last two bytes are no entry. The shortest frame with one entry thus has 3 + 4 + 2 =
        // 9 bytes.
        for (size_t k = 3; k + 4 <= f.size() - 2; k += 4)
            if ((f[k] << 8 | f[k + 1]) == id) return sent[i].at;
    }
    return -1;
}

} // namespace e2e
