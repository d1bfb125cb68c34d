// The window's options and its remembered size, place and full-screen state.
#include "app/window_state.h"
#include "platform/settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct TakeCase {
    // May be a lone option with its value missing, as in the last case.
    std::vector<const char *> args; // after the program name
    bool ok;
    double scale;
    bool full;
    // Left empty for refused input, where it is not compared.
    std::vector<std::string> rest; // what the main scan then sees
};

// The limits 0.5 and 4 are themselves accepted, and the whole value must be a finite number, so
// "2x" and "nan" are refused. Other arguments stay in their order.
TEST(WindowOptions, scale_and_fullscreen_are_taken_out_and_bad_scales_refused) {
    const TakeCase cases[] = {
        {{"-scale", "2"}, true, 2.0, false, {}},
        {{"-scale", "0.5"}, true, 0.5, false, {}},
        {{"-scale", "4"}, true, 4.0, false, {}},
        {{"-scale", "1.25"}, true, 1.25, false, {}},
        {{"-demo", "-scale", "1.5", "-tour", "d"}, true, 1.5, false, {"-demo", "-tour", "d"}},
        {{"-fullscreen", "-connect", "10.0.0.2"}, true, 0.0, true, {"-connect", "10.0.0.2"}},
        {{"-scale", "0.49"}, false, 0, false, {}},
        {{"-scale", "4.01"}, false, 0, false, {}},
        {{"-scale", "0"}, false, 0, false, {}},
        {{"-scale", "-2"}, false, 0, false, {}},
        {{"-scale", "abc"}, false, 0, false, {}},
        {{"-scale", "2x"}, false, 0, false, {}},
        {{"-scale", ""}, false, 0, false, {}},
        {{"-scale", "nan"}, false, 0, false, {}},
        {{"-scale", "inf"}, false, 0, false, {}},
        {{"-scale"}, false, 0, false, {}},
    };
    for (const TakeCase &c : cases) {
        std::vector<std::string> store{"ktm20"};
        for (const char *a : c.args)
            store.emplace_back(a);
        // The pointers are collected after store is complete: adding a string could move the
        // earlier ones and leave their pointers dangling.
        std::vector<char *> argv;
        for (std::string &s : store)
            argv.push_back(s.data());
        // Matches what main receives, where argv[argc] is null; argc does not count this entry.
        argv.push_back(nullptr);
        int argc = static_cast<int>(store.size());
        window_options o;
        std::string message;
        const bool ok = window_options_take(&argc, argv.data(), &o, &message);
        const std::string label = c.args.size() > 1 ? c.args[1] : c.args[0];
        ASSERT_EQ(ok, c.ok) << label;
        if (!ok) {
            EXPECT_NE(message.find("-scale"), std::string::npos) << label;
            EXPECT_EQ(message.back(), '\n') << label;
            // After a refusal only the message is checked, not the options or the remaining
            // arguments.
            continue;
        }
        EXPECT_DOUBLE_EQ(o.scale, c.scale) << label;
        EXPECT_EQ(o.full_screen, c.full) << label;
        std::vector<std::string> rest;
        for (int i = 1; i < argc; ++i)
            rest.emplace_back(argv[i]);
        EXPECT_EQ(rest, c.rest) << label;
        // The end marker must move up with the arguments: "-demo -scale 1.5 -tour d" goes from
        // argc 6 to 4, so argv[4] has to be null.
        EXPECT_EQ(argv[argc], nullptr) << label;
    }
}

struct ClampCase {
    QRect saved;
    // Usable areas, which need not start at row 0; the first one takes a window that lies on no
    // screen.
    QList<QRect> screens;
    QRect expected;
};

// The size is brought between 640 x 400 and the screen, and the position is then moved just far
// enough to fit. A window at 5000, 5000 lands at 1920 - 1280 = 640 and 1080 - 800 = 280. One at x
// = 1800 has 120 columns on the left screen and 1160 on the right, so it goes to the right one and
// starts at 1920. The minimum wins over a smaller screen.
TEST(WindowGeometry, a_remembered_window_is_brought_onto_a_screen_that_exists) {
    const QRect hd(0, 0, 1920, 1080);
    const QRect right(1920, 0, 2560, 1440);
    const ClampCase cases[] = {
        {{100, 100, 1280, 800}, {hd}, {100, 100, 1280, 800}},
        {{5000, 5000, 1280, 800}, {hd}, {640, 280, 1280, 800}}, // off every screen: onto the first
        {{-500, -300, 1280, 800}, {hd}, {0, 0, 1280, 800}},     // half off the top-left
        {{0, 0, 3000, 2000}, {hd}, {0, 0, 1920, 1080}},         // larger than the screen
        {{10, 10, 300, 200}, {hd}, {10, 10, 640, 400}},         // below the smallest window
        {{2000, 100, 1280, 800}, {hd, right}, {2000, 100, 1280, 800}},
        {{1800, 100, 1280, 800}, {hd, right}, {1920, 100, 1280, 800}}, // mostly on the right screen
        {{3000, 100, 1280, 800}, {hd}, {640, 100, 1280, 800}},         // that screen is gone
        {{50, 50, 1280, 800}, {{0, 0, 600, 380}}, {0, 0, 640, 400}},   // a screen below the minimum
        {{100, 100, 1280, 800}, {{0, 40, 1920, 1040}}, {100, 100, 1280, 800}},
        {{100, 0, 1280, 800}, {{0, 40, 1920, 1040}}, {100, 40, 1280, 800}}, // under a top panel
    };
    for (const ClampCase &c : cases)
        EXPECT_EQ(window_geometry_clamp(c.saved, c.screens), c.expected)
            << c.saved.x() << "," << c.saved.y() << " " << c.saved.width() << "x" << c.saved.height();
}

// Points the settings at a file in a temporary directory of each test's own. The path is set for
// the whole program, so TearDown resets it before the directory is removed.
struct SettingsFile : ::testing::Test {
    QTemporaryDir dir;
    std::string path;
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = QDir(dir.path()).filePath("nativecfg.ini").toStdString();
        settings_set_path(path.c_str());
    }
    void TearDown() override { settings_set_path(nullptr); }
    void put(const char *text) {
        QFile f(QString::fromStdString(path));
        // WriteOnly also empties an existing file, so each call replaces the content; closing
        // happens when f goes out of scope.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    std::string content() const {
        QFile f(QString::fromStdString(path));
        // A file that cannot be opened reads as empty text.
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll().toStdString();
    }
};

TEST_F(SettingsFile, the_window_state_round_trips_beside_the_language) {
    put("[app]\nLANG=en\n");
    EXPECT_FALSE(window_state_read().has_geometry);
    // The negative y must survive, as a window can lie partly above or left of the first screen.
    ASSERT_EQ(window_state_write(QRect(12, -34, 1366, 768), true), 0);
    const window_saved s = window_state_read();
    EXPECT_TRUE(s.has_geometry);
    EXPECT_EQ(s.geometry, QRect(12, -34, 1366, 768));
    EXPECT_TRUE(s.full_screen);
    const std::string text = content();
    // rfind with position 0 can match only at the start, so this asks whether the file still
    // begins with the untouched language section.
    EXPECT_EQ(text.rfind("[app]\nLANG=en\n", 0), 0u) << text;
    EXPECT_NE(text.find("[window]"), std::string::npos) << text;
    EXPECT_NE(text.find("WIDTH=1366"), std::string::npos) << text;
    ASSERT_EQ(window_state_write(QRect(0, 0, 800, 500), false), 0);
    EXPECT_EQ(window_state_read().geometry, QRect(0, 0, 800, 500));
    EXPECT_FALSE(window_state_read().full_screen);
}

TEST_F(SettingsFile, an_unchanged_state_leaves_the_file_alone_and_a_missing_file_is_no_state) {
    // Read before put() has created the file, so this is the missing-file case.
    const window_saved none = window_state_read();
    EXPECT_FALSE(none.has_geometry);
    EXPECT_FALSE(none.full_screen);
    put("; mine\n[window]\nX=1\nY=2\nWIDTH=1280\nHEIGHT=800\nFULLSCREEN=0\n");
    ASSERT_EQ(window_state_write(QRect(1, 2, 1280, 800), false), 0);
    // The comment line at the top and the order of the keys must come through unchanged.
    EXPECT_EQ(content(), "; mine\n[window]\nX=1\nY=2\nWIDTH=1280\nHEIGHT=800\nFULLSCREEN=0\n");
}

TEST_F(SettingsFile, damaged_values_give_no_geometry) {
    // Each text has one bad or missing entry among otherwise usable ones, and that is enough to
    // reject the whole geometry. The height 800000000 would fit a 32-bit integer, so a range check
    // is needed beyond parsing the number.
    const char *files[] = {
        "[window]\nX=1\nY=2\nWIDTH=abc\nHEIGHT=800\n",
        "[window]\nX=1\nY=2\nWIDTH=0\nHEIGHT=800\n",
        "[window]\nX=1\nY=2\nWIDTH=-5\nHEIGHT=800\n",
        "[window]\nX=1\nWIDTH=1280\nHEIGHT=800\n",
        "[window]\nX=99999999999999999999\nY=2\nWIDTH=1280\nHEIGHT=800\n",
        "[window]\nX=1\nY=2\nWIDTH=1280\nHEIGHT=800000000\n",
        "[window]\nX=1\nY=2\nWIDTH=1280.5\nHEIGHT=800\n",
    };
    for (const char *f : files) {
        put(f);
        EXPECT_FALSE(window_state_read().has_geometry) << f;
    }
}

} // namespace
