// The QApplication for every test of this binary, and the asset volume the pictures come from.
#include "tiles_fixture.h"

#include "app/core/lang.h"
#include "widgets/ui_toolkit.h"

#include <gtest/gtest.h>

#include <QApplication>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "ui_tiles_tests";
        static char *argv[] = {name, nullptr};
        if (!QApplication::instance()) app_ = new QApplication(argc, argv);
        tiles_test::mount_assets();
        lang_init(lang_table);
        lang_select("zh-cn");
        ui_fonts_init();
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication *app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment *const g_env = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

} // namespace
