#include "ui_env.h"

#include "app/core/lang.h"
#include "asset_builtin.h"
#include "platform/asset.h"
#include "widgets/ui_toolkit.h"

#include <cstdio>

namespace ui_test {

void mount_builtin_assets() {
    asset_volume_use_builtin();
    asset_volume_mount();
    ui_images_from_volume();
}

void QtEnvironment::SetUp() {
    static int argc = 1;
    static char name[64];
    std::snprintf(name, sizeof name, "%s", name_);
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
    if (assets_ == env_assets::none) return;
    mount_builtin_assets();
    if (assets_ != env_assets::with_fonts) return;
    lang_init(lang_table);
    lang_select("zh-cn");
    ui_fonts_init();
}

void QtEnvironment::TearDown() {
    delete app_;
    app_ = nullptr;
}

} // namespace ui_test
