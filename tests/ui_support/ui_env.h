#pragma once
// What every interface test binary shares: its QApplication, and the built-in asset volume with
// the pictures and the interface fonts.
#include <gtest/gtest.h>

#include <QApplication>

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

} // namespace ui_test

// Registers the environment of one test binary: UI_TEST_ENVIRONMENT("ui_pages_tests", with_fonts)
#define UI_TEST_ENVIRONMENT(NAME, ASSETS)                                                                    \
    [[maybe_unused]] static ::testing::Environment *const ui_test_env_ =                                     \
        ::testing::AddGlobalTestEnvironment(new ui_test::QtEnvironment(NAME, ui_test::env_assets::ASSETS))
