// The scene page, the scene files, the lock screen and the factory reset built in this process
// against the real simulator: what the user does on a page must end up in the mixer's scenes,
// lock state and words, and what the mixer then holds must come back to the interface.
#include "connected_fixture.h"

#include "file_dialog.h"
#include "find_obj.h"

#include "base/lang.h"
#include "model/app_state.h"
#include "model/names.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/scene_file.h"
#include "model/scene_xfer.h"
#include "pages/scene_page.h"
#include "pages/setting_page.h"
#include "system/lock_screen.h"
#include "system/password_dialog.h"
#include "system/page_manager.h"
#include "system/reset_dialog.h"
#include "system/scene_file_dialogs.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/widgets/label.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileDialog>
#include <QString>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace lvq;

namespace {

constexpr int ENTRY_SCENES = 0, ENTRY_SYSTEM = 4;

// The words a scene call replaces on the mixer: not the meters and device words 0-63, not the
// current scene (2196), not the lock and media player words (2269-2280), not the checksum (2606).
bool scene_word(int id) {
    return id >= 64 && id != PARAM_SCENE_CURRENT && !(id >= 2269 && id <= 2280) && id != 2606;
}

// Words that read the same for every client: not the measured meters, not the media player words
// that name each client.
bool shared_word(int id) {
    return !(id >= 2 && id <= 47) && !(id >= 2270 && id <= 2278);
}

// Words of the first two input strips (mono, not linked to any other strip) that the tests change.
std::vector<ParamId> strip_words() {
    std::vector<ParamId> ids;
    for (int strip = 0; strip < 2; ++strip)
        for (int slot = 0; slot < 58; slot += 7)
            ids.push_back(static_cast<ParamId>(64 + 58 * strip + slot));
    return ids;
}

struct SceneLockE2e : e2e::ConnectedInterfaceTest {
    e2e::scratch_dir dir;

    void TearDown() override {
        if (QFileDialog *d = ui_test::scene_file_dialog()) d->reject();
        scene_file_dialogs_join();
        ConnectedInterfaceTest::TearDown();
    }
    void open_entry(int entry) {
        ui_switch_page(PAGE_SETTING, 0);
        loop_for(40);
        click(setting_page_entry(entry));
        loop_for(40);
    }
    void select_scene(int n) {
        click(ui_test::find("scene.cell" + std::to_string(n)));
        ASSERT_EQ(scene_page_selected(), n);
    }
    static bool toast_says(const char *source) {
        Obj *holder = ui_test::find_opt("toast");
        Obj *label = ui_test::find_opt("toast.label");
        return holder && label && !obj_has_flag(holder, LV_OBJ_FLAG_HIDDEN) &&
               std::string(label_get_text(label)) == lang_lookup(source);
    }
    bool toast_gone() {
        return loop_until(
            [] {
                Obj *holder = ui_test::find_opt("toast");
                return !holder || obj_has_flag(holder, LV_OBJ_FLAG_HIDDEN);
            },
            6000);
    }
    // The answer of a control command after its "OK " ("<ERR ...>" when it failed).
    std::string control_text(const std::string &command) {
        const std::string answer = mixer.control(command);
        if (answer.rfind("OK", 0) != 0) return "<" + answer + ">";
        return answer.size() > 3 ? answer.substr(3) : "";
    }
    long stored_word(int scene, int id) {
        return std::atol(
            control_text("scene word " + std::to_string(scene) + " " + std::to_string(id)).c_str());
    }
    std::vector<int> live_words() {
        std::vector<int> words;
        EXPECT_TRUE(mixer.words(&words));
        return words;
    }
    // The ids of the scene words where the scene stored on the mixer differs from the live image.
    std::vector<int> scene_differs_from_live(int scene) {
        const std::vector<int> live = live_words();
        std::vector<int> out;
        for (int id = 0; id < static_cast<int>(PARAM_COUNT); ++id)
            if (scene_word(id) && stored_word(scene, id) != live[id]) out.push_back(id);
        return out;
    }
    // Waits for the export of the selected scene to reach the save dialog and saves it as path.
    void export_selected_to(const std::string &path) {
        click(ui_test::find("scene.export"));
        ASSERT_TRUE(loop_until([] { return ui_test::scene_file_dialog() != nullptr; }, 10000))
            << "export failed: " << (toast_says("导出失败!") ? "yes" : "no");
        EXPECT_TRUE(toast_says("导出成功!"));
        ui_test::choose_file(ui_test::scene_file_dialog(), QString::fromStdString(path));
        loop_for(40);
        ASSERT_EQ(ui_test::scene_file_dialog(), nullptr);
    }
    static std::unique_ptr<scene_content> read_scene_file(const std::string &path) {
        QFile f(QString::fromStdString(path));
        if (!f.open(QIODevice::ReadOnly)) return nullptr;
        const QByteArray bytes = f.readAll();
        auto scene = std::make_unique<scene_content>();
        if (scene_file_decode(reinterpret_cast<const uint8_t *>(bytes.constData()),
                              static_cast<size_t>(bytes.size()), scene.get()) != SCENE_IMPORT_OK)
            return nullptr;
        return scene;
    }
};

TEST_F(SceneLockE2e, a_scene_saved_renamed_and_called_on_the_page_is_the_mixers_scene) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    // Changes made on the interface reach the mixer's live image.
    const std::vector<ParamId> ids = strip_words();
    std::vector<uint16_t> mine;
    for (ParamId id : ids) {
        mine.push_back(static_cast<uint16_t>(param_image[id] ^ 1));
        param_set_notify(id, mine.back());
    }
    ASSERT_TRUE(loop_until(
        [&] {
            for (size_t k = 0; k < ids.size(); ++k)
                if (mixer_word(ids[k]) != mine[k]) return false;
            return true;
        },
        3000));
    ASSERT_FALSE(scene_differs_from_live(5).empty()) << "scene 5 still holds the factory image";

    open_entry(ENTRY_SCENES);
    select_scene(5);
    click(ui_test::find("scene.save"));
    ASSERT_TRUE(loop_until([] { return toast_says("保存成功!"); }, 5000));
    EXPECT_EQ(scene_differs_from_live(5), std::vector<int>{}) << "the mixer saved its live image as scene 5";
    EXPECT_EQ(stored_word(5, ids[0]), mine[0]);

    // The current scene word, read now and then, may move the selection to the current scene.
    select_scene(5);
    type_into(ui_test::find("scene.rename"), "Encore");
    EXPECT_EQ(label_get_text(ui_test::find("scene.cell5")), std::string("Encore"));
    ASSERT_TRUE(loop_until([&] { return control_text("scene name 5") == "Encore"; }, 3000));
    EXPECT_EQ(control_text("scene name 4"), "Mode4");

    // The mixer moves on; the interface follows its reports.
    std::string set = "set";
    for (size_t k = 0; k < ids.size(); ++k)
        set += " " + std::to_string(ids[k]) + " " + std::to_string(mine[k] ^ 2);
    ASSERT_EQ(control_text(set), "");
    ASSERT_TRUE(loop_until([&] { return param_image[ids[0]] == (mine[0] ^ 2); }, 3000));
    ASSERT_FALSE(scene_differs_from_live(5).empty());

    // Calling scene 5 brings back every word it holds, on the mixer and on the interface.
    select_scene(5);
    click(ui_test::find("scene.call"));
    ASSERT_TRUE(loop_until([] { return toast_says("调用成功!"); }, 5000));
    EXPECT_NE(control_text("status").find("scene=5 "), std::string::npos) << control_text("status");
    EXPECT_EQ(scene_differs_from_live(5), std::vector<int>{});
    ASSERT_TRUE(loop_until(
        [&] {
            for (size_t k = 0; k < ids.size(); ++k)
                if (param_image[ids[k]] != mine[k]) return false;
            return true;
        },
        5000))
        << "the interface reads the called scene";
    EXPECT_EQ(param_image[PARAM_SCENE_CURRENT], 5);
    EXPECT_EQ(scene_page_selected(), 5);
    EXPECT_STREQ(scene_name(5), "Encore");
}

TEST_F(SceneLockE2e, an_exported_scene_file_imports_into_another_slot_as_the_same_scene) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    // Scene 3 on the mixer: changed words, strip names and a name of its own.
    const std::vector<ParamId> ids = strip_words();
    std::string set = "set";
    for (ParamId id : ids)
        set += " " + std::to_string(id) + " " + std::to_string(mixer_word(id) ^ 5);
    ASSERT_EQ(control_text(set), "");
    ASSERT_EQ(control_text("strip 0 Kick"), "");
    ASSERT_EQ(control_text("strip 39 Ambience L"), "");
    ASSERT_EQ(control_text("scene save 3"), "");
    ASSERT_EQ(control_text("scene name 3 Festival"), "");
    ASSERT_EQ(control_text("scene name 7 Spare"), "");

    open_entry(ENTRY_SCENES);
    select_scene(3);
    const std::string first = dir.path() + "/festival.scn";
    ASSERT_NO_FATAL_FAILURE(export_selected_to(first));
    const std::unique_ptr<scene_content> exported = read_scene_file(first);
    ASSERT_NE(exported, nullptr);
    EXPECT_EQ(exported->num, 3);
    EXPECT_STREQ(exported->name, "Festival");
    EXPECT_STREQ(exported->strip_names[0], "Kick");
    EXPECT_STREQ(exported->strip_names[39], "Ambience L");
    for (int id = 0; id < static_cast<int>(PARAM_COUNT) - 1; ++id)
        ASSERT_EQ(exported->image[id], stored_word(3, id)) << "word " << id;
    EXPECT_EQ(exported->image[PARAM_COUNT - 1], scene_image_checksum(exported->image));

    // Into slot 7, which holds something else.
    ASSERT_NE(stored_word(7, ids[0]), exported->image[ids[0]]);
    select_scene(7);
    click(ui_test::find("scene.import"));
    ASSERT_TRUE(loop_until([] { return ui_test::scene_file_dialog() != nullptr; }, 2000));
    ui_test::choose_file(ui_test::scene_file_dialog(), QString::fromStdString(first));
    scene_file_dialogs_join();
    ASSERT_TRUE(loop_until([] { return toast_says("导入成功!"); }, 20000));
    EXPECT_FALSE(scene_import_running());
    for (int id = 0; id < static_cast<int>(PARAM_COUNT) - 1; ++id)
        ASSERT_EQ(stored_word(7, id), exported->image[id]) << "word " << id;
    EXPECT_EQ(control_text("scene name 7"), "Festival");
    ASSERT_TRUE(loop_until([] { return std::string(scene_name(7)) == "Festival"; }, 5000))
        << "the interface reads the scene names again";
    EXPECT_EQ(label_get_text(ui_test::find("scene.cell7")), std::string("Festival"));

    // Exported again from slot 7, it is the same file but for the slot it came from.
    ASSERT_TRUE(toast_gone());
    select_scene(7);
    const std::string second = dir.path() + "/again.scn";
    ASSERT_NO_FATAL_FAILURE(export_selected_to(second));
    std::unique_ptr<scene_content> again = read_scene_file(second);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->num, 7);
    again->num = exported->num;
    EXPECT_TRUE(scene_file_text(*again) == scene_file_text(*exported)) << "the two files differ";
}

TEST_F(SceneLockE2e, the_lock_takes_only_the_mixers_password_and_so_does_the_unlock) {
    ASSERT_NO_FATAL_FAILURE(start_connected({"--password", "Gate42"}));
    open_entry(ENTRY_SYSTEM);
    click(ui_test::find("devinfo.lock"));
    ASSERT_TRUE(lock_screen_visible());

    // A wrong password does not lock the mixer.
    type_into(ui_test::find("lock_screen.field"), "Gate41");
    click(ui_test::find("lock_screen.action"));
    ASSERT_TRUE(loop_until([] { return toast_says("fail!"); }, 3000));
    EXPECT_EQ(mixer_word(PARAM_PANEL_LOCK), 0);
    EXPECT_FALSE(ui_locked);
    ASSERT_TRUE(toast_gone());

    // The right one does, and the mixer's lock state turns the screen into the unlock screen.
    type_into(ui_test::find("lock_screen.field"), "Gate42");
    click(ui_test::find("lock_screen.action"));
    ASSERT_TRUE(loop_until([] { return ui_locked; }, 3000));
    EXPECT_EQ(mixer_word(PARAM_PANEL_LOCK), 1);
    EXPECT_NE(control_text("status").find("lock=1"), std::string::npos);
    EXPECT_TRUE(lock_screen_visible());
    EXPECT_TRUE(obj_has_flag(ui_test::find("lock_screen.cancel"), LV_OBJ_FLAG_HIDDEN));
    EXPECT_EQ(label_get_text(obj_get_child(ui_test::find("lock_screen.action"), 0)), std::string("Unlock"));

    // A wrong password leaves everything locked.
    type_into(ui_test::find("lock_screen.field"), "gate42");
    click(ui_test::find("lock_screen.action"));
    ASSERT_TRUE(loop_until([] { return toast_says("fail!"); }, 3000));
    loop_for(200);
    EXPECT_EQ(mixer_word(PARAM_PANEL_LOCK), 1);
    EXPECT_TRUE(ui_locked);
    EXPECT_TRUE(lock_screen_visible());
    ASSERT_TRUE(toast_gone());

    // The right one unlocks the mixer, and the screen goes.
    type_into(ui_test::find("lock_screen.field"), "Gate42");
    click(ui_test::find("lock_screen.action"));
    ASSERT_TRUE(loop_until([] { return !lock_screen_visible(); }, 3000));
    EXPECT_EQ(mixer_word(PARAM_PANEL_LOCK), 0);
    EXPECT_NE(control_text("status").find("lock=0"), std::string::npos);
    EXPECT_FALSE(ui_locked);
}

TEST_F(SceneLockE2e, a_password_changed_in_the_dialog_is_the_one_the_mixer_then_takes) {
    ASSERT_NO_FATAL_FAILURE(start_connected({"--password", "Gate42"}));
    open_entry(ENTRY_SYSTEM);
    click(ui_test::find("devinfo.password"));
    ASSERT_TRUE(password_dialog_visible());

    // Without the current password the mixer keeps its own.
    type_into(ui_test::find("password_dialog.current"), "Gate41");
    type_into(ui_test::find("password_dialog.new"), "Door77");
    type_into(ui_test::find("password_dialog.confirm"), "Door77");
    click(ui_test::find("password_dialog.change"));
    ASSERT_TRUE(loop_until([] { return toast_says("修改密码失败!"); }, 3000));
    EXPECT_TRUE(password_dialog_visible());
    ASSERT_TRUE(toast_gone());

    type_into(ui_test::find("password_dialog.current"), "Gate42");
    click(ui_test::find("password_dialog.change"));
    ASSERT_TRUE(loop_until([] { return toast_says("修改密码成功!"); }, 3000));
    EXPECT_FALSE(password_dialog_visible());
    ASSERT_TRUE(toast_gone());

    // The old password locks nothing any more; the new one does.
    click(ui_test::find("devinfo.lock"));
    type_into(ui_test::find("lock_screen.field"), "Gate42");
    click(ui_test::find("lock_screen.action"));
    ASSERT_TRUE(loop_until([] { return toast_says("fail!"); }, 3000));
    EXPECT_EQ(mixer_word(PARAM_PANEL_LOCK), 0);
    ASSERT_TRUE(toast_gone());
    type_into(ui_test::find("lock_screen.field"), "Door77");
    click(ui_test::find("lock_screen.action"));
    ASSERT_TRUE(loop_until([] { return ui_locked; }, 3000));
    EXPECT_EQ(mixer_word(PARAM_PANEL_LOCK), 1);
}

TEST_F(SceneLockE2e, a_factory_reset_puts_the_mixers_words_back_and_the_interface_reads_them) {
    ASSERT_NO_FATAL_FAILURE(start_connected());
    // Changes made on the interface and on the mixer.
    const std::vector<ParamId> ids = strip_words();
    for (size_t k = 0; k < ids.size(); ++k) {
        const auto changed = static_cast<uint16_t>(param_image[ids[k]] ^ 3);
        if (k % 2)
            param_set_notify(ids[k], changed);
        else
            ASSERT_EQ(control_text("set " + std::to_string(ids[k]) + " " + std::to_string(changed)), "");
    }
    ASSERT_EQ(control_text("scene name 2 Matinee"), "");
    ASSERT_EQ(control_text("strip 5 Choir"), "");
    ASSERT_TRUE(loop_until(
        [&] {
            for (ParamId id : ids)
                if (mixer_word(id) != param_image[id] || param_image[id] == param_defaults[id]) return false;
            return true;
        },
        3000));

    open_entry(ENTRY_SYSTEM);
    click(ui_test::find("devinfo.reset"));
    ASSERT_TRUE(reset_dialog_visible());
    click(ui_test::find("reset_dialog.ok"));
    ASSERT_TRUE(loop_until([] { return toast_says("出厂设置已成功恢复! 设备将自动重新启动."); }, 3000));
    EXPECT_FALSE(reset_dialog_visible());
    EXPECT_FALSE(reset_dialog_counter_running());

    // The mixer holds the factory image again.
    const std::vector<int> live = live_words();
    std::vector<int> not_factory;
    for (int id = 0; id < static_cast<int>(PARAM_COUNT); ++id)
        if (shared_word(id) && id != PARAM_FACTORY_RESET && live[id] != param_defaults[id])
            not_factory.push_back(id);
    EXPECT_EQ(not_factory, std::vector<int>{});
    EXPECT_EQ(control_text("scene name 2"), "Mode2");
    EXPECT_EQ(control_text("strip 5"), "");

    // The interface reads the mixer again and ends with the same words and names.
    ASSERT_TRUE(loop_until(
        [&] {
            for (int id = 0; id < static_cast<int>(PARAM_COUNT); ++id)
                if (shared_word(id) && id != PARAM_FACTORY_RESET && param_image[id] != live[id]) return false;
            return std::string(scene_name(2)) == "Mode2";
        },
        30000));
    for (ParamId id : ids)
        EXPECT_EQ(param_image[id], param_defaults[id]) << id;
}

} // namespace
