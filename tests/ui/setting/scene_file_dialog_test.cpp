// The scene-file dialogs behind export and import, driven as a user would: the dialog opens over
// the window without stopping the main loop, a file is chosen, and the bytes land in the file or
// reach the import.
#include "setting_fixture.h"

#include "file_dialog.h"
#include "find_obj.h"

#include "base/lang.h"
#include "model/param.h"
#include "model/scene_file.h"
#include "model/scene_store.h"
#include "model/scene_xfer.h"
#include "pages/scene_page.h"
#include "platform/tick.h"
#include "system/scene_file_dialogs.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

using namespace lvq;

namespace {

// Each test gets its own temporary directory, which is deleted with the fixture object and so
// outlives TearDown(). No dialog pointer is kept here: the helpers look the dialog up each time,
// so one that has closed is seen as null.
struct SceneFileDialog : setting_test::SettingShell {
    QTemporaryDir dir;

    // A test that stops at a failed ASSERT can leave its dialog open, so it is rejected here. The
    // join comes before the base teardown so that file work does not run on into it.
    void TearDown() override {
        if (QFileDialog *d = current()) d->reject();
        scene_file_dialogs_join();
        SettingShell::TearDown();
    }
    QString path(const char *name) const { return dir.path() + "/" + name; }
    // Moves the clock 20 ms before looking, which gives a requested dialog time to open. Use
    // current() where the clock must stand still.
    static QFileDialog *dialog() {
        ui_test_advance(20);
        return current();
    }
    static QFileDialog *current() { return ui_test::scene_file_dialog(); }
    static void choose(QFileDialog *d, const QString &file) {
        ui_test::choose_file(d, file);
        ui_test_advance(20);
    }
    // A file that cannot be opened and an empty file both give an empty array, so callers check
    // the size before the contents.
    static QByteArray read(const QString &p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The source text goes through lang_lookup(), so the comparison follows the language in use. A
    // toast that was never created counts as not saying it, which lets the EXPECT_FALSE checks
    // pass before any toast exists.
    static bool toast_says(const char *source_text) {
        Obj *label = ui_test::find_opt("toast.label");
        return label && !hidden(ui_test::find_opt("toast")) && text(label) == lang_lookup(source_text);
    }
};

TEST_F(SceneFileDialog, an_export_saves_the_scrambled_text_where_the_user_chose) {
    ASSERT_TRUE(dir.isValid());
    const char text[] = "{\"num\":3,\"name\":\"Drums\"}";
    // The length leaves out the terminating zero: 24 of the array's 25 bytes.
    scene_hooks.export_save(text, sizeof text - 1);
    QFileDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d->nameFilters().value(0), "SCN Files (*.scn)");
    EXPECT_EQ(d->defaultSuffix(), "scn");
    // The loop runs on behind the dialog.
    const uint32_t before = tick_get();
    ui_test_advance(100);
    EXPECT_EQ(tick_get() - before, 100u);

    choose(d, path("drums.scn"));
    EXPECT_EQ(current(), nullptr);
    QByteArray bytes = read(path("drums.scn"));
    ASSERT_EQ(bytes.size(), static_cast<qsizetype>(sizeof text - 1));
    // Scrambling the file's bytes a second time must give the text back, so the check needs no
    // separate decoder.
    scene_scramble(reinterpret_cast<uint8_t *>(bytes.data()), static_cast<size_t>(bytes.size()));
    EXPECT_EQ(bytes, QByteArray(text));
    EXPECT_FALSE(toast_says("导出失败!"));
}

TEST_F(SceneFileDialog, a_cancelled_save_writes_nothing_and_a_failed_write_says_so) {
    const char text[] = "{}";
    scene_hooks.export_save(text, 2);
    ASSERT_NE(dialog(), nullptr);
    dialog()->reject();
    ui_test_advance(20);
    // isEmpty() does not count the "." and ".." entries, so even a zero-length file left by the
    // cancelled save would fail this.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_FALSE(toast_says("导出失败!"));

    scene_hooks.export_save(text, 2);
    ASSERT_NE(dialog(), nullptr);
    // A folder that is not there: the write fails, and the user is told.
    emit dialog()->fileSelected(path("missing/x.scn"));
    ui_test_advance(20);
    EXPECT_TRUE(toast_says("导出失败!"));
}

TEST_F(SceneFileDialog, a_chosen_file_reaches_the_import_of_the_selected_scene) {
    auto scene = std::make_unique<scene_content>();
    std::memset(scene.get(), 0, sizeof *scene);
    // Only the parameter image gets defaults; the rest of the scene stays zero from the memset,
    // apart from the name copied next.
    param_defaults_build(scene->image, PARAM_COUNT);
    std::strcpy(scene->name, "Band");
    const std::vector<uint8_t> bytes = scene_file_encode(*scene);
    {
        // The inner scope closes the file, which flushes its bytes to disk before the dialog's
        // side reads them.
        QFile f(path("band.scn"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    open_settings();
    tap(scene_cell(4));
    tap(scene_button(SCENE_BUTTON_IMPORT));
    QFileDialog *d = dialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
    choose(d, path("band.scn"));
    scene_file_dialogs_join();
    ui_test_advance(40); // the page's 20 ms watch takes the file
    EXPECT_TRUE(scene_import_running());
}

TEST_F(SceneFileDialog, a_file_that_is_not_a_scene_is_refused_with_its_message) {
    {
        QFile f(path("notes.scn"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("hello");
    }
    open_settings();
    tap(scene_cell(2));
    tap(scene_button(SCENE_BUTTON_IMPORT));
    ASSERT_NE(dialog(), nullptr);
    // The signal is emitted directly, so this drives the code connected to it and not the dialog's
    // own accept path.
    emit dialog()->fileSelected(path("notes.scn"));
    scene_file_dialogs_join();
    ui_test_advance(40);
    EXPECT_FALSE(scene_import_running());
    EXPECT_TRUE(toast_says("不正确的场景模式文件!"));
}

TEST_F(SceneFileDialog, a_finished_export_replaces_an_open_import_dialog) {
    open_settings();
    tap(scene_cell(1));
    tap(scene_button(SCENE_BUTTON_IMPORT));
    // QPointer turns null when the dialog is deleted, so the last check can look at it whether the
    // dialog was destroyed or merely hidden.
    QPointer<QFileDialog> import = dialog();
    ASSERT_NE(import, nullptr);
    scene_hooks.export_save("{}", 2);
    QFileDialog *save = dialog();
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(import.isNull() || !import->isVisible());
}

} // namespace
