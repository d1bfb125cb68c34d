// The real program against the real simulator.
#include "e2e_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QStringList>

#include <cstdlib>
#include <set>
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

TEST_F(Program, without_a_local_service_the_probe_says_false_and_discovery_runs) {
    ASSERT_TRUE(run({}));
    EXPECT_TRUE(app.wait_line("local device: false", 5000)) << app.output();
    EXPECT_TRUE(app.wait_line("discover 127.0.0.255", 5000)) << app.output();
}

TEST_F(Program, discovery_asks_the_simulator_for_its_identity) {
    ASSERT_TRUE(mixer.start());
    ASSERT_TRUE(run({}));
    EXPECT_TRUE(app.wait_line("local device: true", 5000)) << app.output();
    EXPECT_TRUE(app.wait_line("discover 127.0.0.255", 5000)) << app.output();
}

TEST_F(Program, wdc_waits_for_three_answers_of_the_local_service) {
    ASSERT_TRUE(mixer.start());
    ASSERT_TRUE(run({"-wdc", "-mkdef"}));
    EXPECT_TRUE(app.wait_line("waiting datacenter...", 5000));
    EXPECT_TRUE(app.wait_line("ok!", 5000)) << app.output();
    EXPECT_EQ(app.wait_exit(5000), 0);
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
        "home.png",           "home_layer.png",       "input.png",        "output.png",    "efx.png",
        "player.png",         "setting.png",          "set_mode.png",     "set_copy.png",  "network.png",
        "set_lang.png",       "set_sys.png",          "charts.png",       "outcomp.png",   "efx_programs.png",
        "efx_types.png",      "player_recorder.png",  "player_bluetooth.png"};
    EXPECT_EQ(names, expected);
    for (const QString &f : files) {
        QImage img(QString::fromStdString(shots) + "/" + f);
        EXPECT_EQ(img.width(), 1280) << f.toStdString();
        EXPECT_EQ(img.height(), 800) << f.toStdString();
    }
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
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(e2e::clock::now() - app.started());
    EXPECT_GE(ms.count(), 10000);
}

} // namespace
