// The real program against the real simulator.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QStringList>

#include <cstdlib>
#include <set>
#include <thread>
#include <string>

namespace {

using e2e::child;
using e2e::scratch_dir;

struct Program : ::testing::Test {
    scratch_dir dir; // working directory and TMPDIR of the program (settings file, preset file)
    e2e::sim mixer;
    child app;
    void SetUp() override {
        ASSERT_FALSE(dir.path().empty());
        setenv("TMPDIR", dir.path().c_str(), 1);
    }
    void TearDown() override {
        app.stop();
        mixer.stop();
        // The scratch directory goes with the fixture; later tests must not inherit it.
        if (const char *t = e2e::original_tmpdir())
            setenv("TMPDIR", t, 1);
        else
            unsetenv("TMPDIR");
    }
    bool run(const std::vector<std::string> &args) { return app.start(e2e::app_binary(), args, dir.path()); }
};

TEST_F(Program, finds_the_local_service_and_reads_the_mixer_after_connect) {
    ASSERT_TRUE(mixer.start());
    ASSERT_TRUE(run({"-connect", "127.0.0.1"}));
    EXPECT_TRUE(app.wait_line("local device: true", 5000)) << app.output();
    EXPECT_TRUE(app.wait_line("parsing cmdline...", 1000));
    EXPECT_TRUE(app.wait_line("parse cmdline finished!", 1000));
    ASSERT_TRUE(app.wait_line("read finished!", 10000)) << app.output();
    // The rising edge a second later reads everything again.
    EXPECT_TRUE(app.wait_line("read finished!", 10000)) << app.output();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(app.line_time("read finished!") -
                                                                    app.line_time("parse cmdline finished!"));
    std::printf("[ figure ] from the end of the option scan to the first \"read finished!\": %lld ms\n",
                static_cast<long long>(ms.count()));
    EXPECT_NE(mixer.control("peers").find("127.0.0.1"), std::string::npos);
}

// The simulator's frame trace (--verbose): "R <client>: <hex>" for each frame it received, "S
// <client>: <hex>" for each it sent.
int trace_count(const e2e::sim &mixer, const std::string &dir, const std::string &hex) {
    int n = 0;
    for (const std::string &l : mixer.process.lines())
        n += l.find(dir + " ") != std::string::npos && l.find(": " + hex) != std::string::npos;
    return n;
}
// The simulator's count of datagrams received (-1 when it does not say).
long datagrams_in(e2e::sim &mixer) {
    const std::string st = mixer.control("status");
    const size_t at = st.find("datagrams-in=");
    return at == std::string::npos ? -1L : std::atol(st.c_str() + at + 13);
}
constexpr const char *PROBE_HEX = "800506000013C5";
constexpr const char *IDENTITY_REQUEST_HEX = "800400002568";

TEST_F(Program, without_a_local_service_the_probe_says_false_and_discovery_runs) {
    // A mixer that hears everything and answers nothing: the probe finds no service, and the
    // datagrams it counts are the program's three probes and its discovery request.
    ASSERT_TRUE(mixer.start());
    ASSERT_EQ(mixer.control("fault mute on").rfind("OK", 0), 0u);
    ASSERT_TRUE(run({}));
    EXPECT_TRUE(app.wait_line("local device: false", 5000)) << app.output();
    EXPECT_TRUE(app.wait_line("discover 127.0.0.255", 5000)) << app.output();
    const auto deadline = e2e::clock::now() + std::chrono::seconds(5);
    while (datagrams_in(mixer) < 4 && e2e::clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(datagrams_in(mixer), 4) << mixer.control("status");
}

TEST_F(Program, discovery_asks_the_simulator_for_its_identity) {
    ASSERT_TRUE(mixer.start({"--verbose"}));
    ASSERT_TRUE(run({}));
    EXPECT_TRUE(app.wait_line("local device: true", 5000)) << app.output();
    EXPECT_TRUE(app.wait_line("discover 127.0.0.255", 5000)) << app.output();
    // The simulator received the identity request and answered it with its device code and model.
    EXPECT_TRUE(mixer.process.wait_line(std::string(": ") + IDENTITY_REQUEST_HEX, 5000))
        << mixer.process.output();
    EXPECT_TRUE(mixer.process.wait_line("0000E00222", 5000)) << mixer.process.output();
    // One probe was enough: it was answered at once.
    EXPECT_EQ(trace_count(mixer, "R", PROBE_HEX), 1) << mixer.process.output();
}

TEST_F(Program, wdc_waits_for_three_answers_of_the_local_service) {
    ASSERT_TRUE(mixer.start());
    ASSERT_TRUE(run({"-wdc", "-mkdef"}));
    EXPECT_TRUE(app.wait_line("waiting datacenter...", 5000));
    EXPECT_TRUE(app.wait_line("ok!", 5000)) << app.output();
    EXPECT_EQ(app.wait_exit(5000), 0);
    // Every probe was answered before the program ended, so the simulator has counted them all:
    // exactly three.
    EXPECT_EQ(datagrams_in(mixer), 3) << mixer.control("status");
}

TEST_F(Program, an_unknown_option_is_named_and_ends_the_program_with_status_1) {
    ASSERT_TRUE(run({"-ps", "1", "-x"}));
    EXPECT_EQ(app.wait_exit(15000), 1);
    EXPECT_NE(app.output().find("unknow parameter '-x'!"), std::string::npos) << app.output();
}

TEST_F(Program, option_values_that_are_not_numbers_or_addresses_are_refused) {
    ASSERT_TRUE(run({"-gbar", "off"}));
    EXPECT_EQ(app.wait_exit(15000), 1);
    EXPECT_NE(app.output().find("invalid value 'off' for option '-gbar'"), std::string::npos) << app.output();
    app.stop();
    child second;
    ASSERT_TRUE(second.start(e2e::app_binary(), {"-connect", "300.1.2.3"}, dir.path()));
    EXPECT_EQ(second.wait_exit(15000), 1);
    EXPECT_NE(second.output().find("invalid value '300.1.2.3' for option '-connect'"), std::string::npos)
        << second.output();
}

TEST_F(Program, mkdef_writes_the_preset_file_and_exits_0_before_any_window_even_before_a_bad_option) {
    ASSERT_TRUE(run({"-mkdef", "-nonsense"}));
    EXPECT_EQ(app.wait_exit(10000), 0) << app.output();
    EXPECT_EQ(app.output().find("parsing cmdline"), std::string::npos);
    QFileInfo preset(QString::fromStdString(dir.path()) + "/preset.bin");
    EXPECT_TRUE(preset.exists());
    EXPECT_EQ(preset.size(), 16 * 8192);
}

// Every picture of a tour shows something of its own below the navigation bar: the page area is
// not one flat colour (a blank or stand-in page) and no two pictures show the same page area,
// except the pairs named in twins. The settings page opens on its first sub-page, the scene page,
// so "setting" and "set_mode" always match.
using twin_set = std::set<std::pair<std::string, std::string>>;
void expect_each_picture_shows_its_own_page(const std::string &shots, twin_set twins = {}) {
    twins.insert({"set_mode.png", "setting.png"});
    const QStringList files =
        QDir(QString::fromStdString(shots)).entryList({"*.png"}, QDir::Files, QDir::Name);
    std::vector<QImage> pages;
    for (const QString &f : files) {
        const QImage img =
            QImage(QString::fromStdString(shots) + "/" + f).convertToFormat(QImage::Format_RGB32);
        const QImage page = img.copy(0, 80, img.width(), img.height() - 80);
        std::set<QRgb> colours;
        for (int y = 0; y < page.height() && colours.size() < 16; y += 4)
            for (int x = 0; x < page.width() && colours.size() < 16; x += 4)
                colours.insert(page.pixel(x, y));
        EXPECT_GE(colours.size(), 16u) << f.toStdString() << " shows a nearly flat page";
        for (size_t k = 0; k < pages.size(); ++k) {
            const bool twin = twins.count({files[k].toStdString(), f.toStdString()}) > 0;
            EXPECT_EQ(page == pages[k], twin)
                << f.toStdString() << " and " << files[k].toStdString()
                << (twin ? " should show the same page" : " show the same page");
        }
        pages.push_back(page);
    }
}

TEST_F(Program, the_tour_saves_one_picture_per_page_and_per_picker_and_quits_with_0) {
    ASSERT_TRUE(mixer.start());
    std::string shots = dir.path() + "/shots";
    ASSERT_TRUE(run({"-connect", "127.0.0.1", "-tour", shots}));
    EXPECT_EQ(app.wait_exit(60000), 0) << app.output();
    EXPECT_TRUE(app.wait_line("read finished!", 0) ||
                app.output().find("read finished!") != std::string::npos);
    QStringList files = QDir(QString::fromStdString(shots)).entryList({"*.png"}, QDir::Files, QDir::Name);
    std::set<std::string> names;
    for (const QString &f : files)
        names.insert(f.toStdString());
    std::set<std::string> expected = {
        "home.png",      "home_layer.png",      "input.png",           "output.png",   "efx.png",
        "player.png",    "setting.png",         "set_mode.png",        "set_copy.png", "network.png",
        "set_lang.png",  "set_sys.png",         "charts.png",          "outcomp.png",  "efx_programs.png",
        "efx_types.png", "player_recorder.png", "player_bluetooth.png"};
    EXPECT_EQ(names, expected);
    for (const QString &f : files) {
        QImage img(QString::fromStdString(shots) + "/" + f);
        EXPECT_EQ(img.width(), 1280) << f.toStdString();
        EXPECT_EQ(img.height(), 800) << f.toStdString();
    }
    expect_each_picture_shows_its_own_page(shots);
    // Online by then: the indicator at the bar's right end is green, and no overlay dims the page.
    QImage home(QString::fromStdString(shots) + "/home.png");
    bool green = false;
    for (int x = 1200; x < 1278 && !green; ++x)
        for (int y = 10; y < 54 && !green; ++y) {
            QRgb p = home.pixel(x, y);
            green = qGreen(p) > 200 && qRed(p) < 80 && qBlue(p) < 80;
        }
    EXPECT_TRUE(green);
    QRgb page = home.pixel(100, 400); // the page's own background, not dimmed by an overlay
    EXPECT_GT(qRed(page), 30);
    EXPECT_GT(qGreen(page), 30);
}

TEST_F(Program, a_tour_without_a_mixer_still_visits_every_page_after_10_s) {
    std::string shots = dir.path() + "/shots";
    ASSERT_TRUE(run({"-tour", shots, "-gbar", "0"}));
    EXPECT_EQ(app.wait_exit(60000), 0) << app.output();
    // Every page, the effects page's two pickers and the player's recorder and Bluetooth views.
    EXPECT_EQ(QDir(QString::fromStdString(shots)).entryList({"*.png"}, QDir::Files).size(), 18);
    // Without a mixer the player's views follow no report, so they stay on the player's own view.
    expect_each_picture_shows_its_own_page(shots, {{"player.png", "player_bluetooth.png"},
                                                   {"player.png", "player_recorder.png"},
                                                   {"player_bluetooth.png", "player_recorder.png"}});
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(e2e::clock::now() - app.started());
    EXPECT_GE(ms.count(), 10000);
}

} // namespace
