// The QApplication and the asset volume for the tests that build the interface in this process.
#include "asset_builtin.h"
#include "platform/asset.h"
#include "widgets/lvq/img.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <vector>

namespace {

class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "e2e_app_tests";
        static char *argv[] = {name, nullptr};
        if (!QApplication::instance()) app_ = new QApplication(argc, argv);
        asset_volume_use_builtin();
        asset_volume_mount();
        lvq::img_set_loader([](const char *path, QByteArray *out) {
            std::vector<uint8_t> bytes;
            if (asset_read_all(path, bytes) != 0) return false;
            *out = QByteArray(reinterpret_cast<const char *>(bytes.data()),
                              static_cast<qsizetype>(bytes.size()));
            return true;
        });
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
