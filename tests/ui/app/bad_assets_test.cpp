#include "app_fixture.h"

#include "find_obj.h"

#include "ui_env.h"

#include "platform/asset.h"
#include "system/nav_bar.h"
#include "widgets/lvq/widgets/image.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <vector>

using namespace lvq;

namespace {

// A volume that is no FAT volume: nothing mounts, so there is no font and no picture.
struct BadAssets : app_test::Screen {
    std::vector<uint8_t> garbage = std::vector<uint8_t>(ASSET_VOLUME_SECTORS * 512, 0xA5);
    void SetUp() override {
        asset_volume_set_image(garbage.data(), garbage.size());
        asset_volume_mount();
        img_cache_clear();
        ui_fonts_reset();
        Screen::SetUp();
    }
    void TearDown() override {
        Screen::TearDown();
        ui_test::mount_builtin_assets();
        img_cache_clear();
        ui_fonts_reset();
        ui_fonts_init();
    }
};

TEST_F(BadAssets, fonts_fall_back_to_the_screen_font_and_pictures_stay_empty) {
    EXPECT_FALSE(asset_volume_mounted());
    EXPECT_STREQ(ui_font_family(), "");
    EXPECT_EQ(ui_font_get(24, 0), font_default()); // the screen had no font of its own yet
    Obj *bar = nav_bar_create(scr);
    pass();
    display->grab(); // paints everything once
    Obj *icon = obj_get_child(ui_test::find("nav_bar.item0"), 1);
    EXPECT_EQ(obj_get_width(icon), 0);
    EXPECT_STREQ(label_get_text(obj_get_child(ui_test::find("nav_bar.item0"), 0)), "HOME");
    nav_bar_set_online(bar, true);
    pass();
    display->grab();
}

} // namespace
