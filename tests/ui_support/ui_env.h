#pragma once
// What every interface test binary shares: its QApplication, and the built-in asset volume with
// the pictures and the interface fonts.
#include "widgets/lvq/lvq.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPoint>

#include <cstdint>
#include <memory>

namespace ui_test {

// Mounts the asset volume linked into the program and lets lvq read its pictures ("0:res/...").
void mount_builtin_assets();

enum class env_assets {
    none,       // only the QApplication
    volume,     // plus the asset volume
    with_fonts, // plus the interface fonts, in the language "zh-cn"
};

class QtEnvironment : public ::testing::Environment {
public:
    QtEnvironment(const char *name, env_assets assets) : name_(name), assets_(assets) {}
    void SetUp() override;
    void TearDown() override;

private:
    const char *name_;
    env_assets assets_;
    QApplication *app_ = nullptr;
};

// A Display on the fake clock, rebuilt for every test. The screen's default font is the 20 px
// interface font when the fonts are loaded, as at start-up. Objects are deleted through lvq before
// the Display goes, so that every delete handler runs, then animations and timers are dropped.
struct DisplayTest : ::testing::Test {
    std::unique_ptr<lvq::Display> display;
    lvq::Obj *scr = nullptr;

    void SetUp() override;
    void TearDown() override;
    // One pass with layout, without advancing the clock.
    static void pass();
    // Press at a, move in steps to b (one read per step), release; all on the fake clock.
    static void drag(const QPoint &a, const QPoint &b, int steps = 6);

protected:
    uint32_t start_ms = 10000; // the fake clock's start
};

} // namespace ui_test

// Registers the environment of one test binary: UI_TEST_ENVIRONMENT("ui_pages_tests", with_fonts)
#define UI_TEST_ENVIRONMENT(NAME, ASSETS)                                                                    \
    [[maybe_unused]] static ::testing::Environment *const ui_test_env_ =                                     \
        ::testing::AddGlobalTestEnvironment(new ui_test::QtEnvironment(NAME, ui_test::env_assets::ASSETS))
