// "Save show" and "Open show" on the settings page's system sub-page, driven as a user would: the
// buttons open the file dialogs over the window, a file is chosen, and the show is written from the
// demo mixer, or a bad file is refused with its reason before anything is sent.
#include "setting_fixture.h"

#include "find_obj.h"

#include "base/lang.h"
#include "link/frame.h"
#include "link/link_kind.h"
#include "model/app_state.h"
#include "model/names.h"
#include "model/param.h"
#include "model/show_file.h"
#include "model/show_transfer.h"
#include "pages/setting_page.h"
#include "platform/tick.h"
#include "sim_inproc.h"
#include "system/scene_file_dialogs.h"
#include "system/show_dialogs.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <vector>

using namespace lvq;

namespace {

// The menu entry whose sub-page holds the save and open buttons.
constexpr int ENTRY_SYSTEM = 4;

// Brings the system sub-page up with the show dialogs installed, and gives each test its own
// temporary directory. That directory is a member, so it outlives TearDown and is removed with the
// fixture.
struct ShowDialog : setting_test::SettingShell {
    QTemporaryDir dir;

    void SetUp() override {
        SettingShell::SetUp();
        show_dialogs_install();
        open_settings();
        tap(setting_page_entry(ENTRY_SYSTEM));
        ui_test_advance(40);
    }
    void TearDown() override {
        // A failed assertion can leave a dialog open, so it is rejected first. The file thread is
        // then joined and the demo mixer stopped before the base class takes the shell down.
        if (QFileDialog *d = current()) d->reject();
        scene_file_dialogs_join();
        sim_inproc_stop();
        SettingShell::TearDown();
    }
    std::string path(const char *name) const { return (dir.path() + "/" + name).toStdString(); }
    // Null when no dialog is open, which the test without a mixer relies on.
    static QFileDialog *current() {
        return qobject_cast<QFileDialog *>(ui_test::find_widget_opt("scene_file_dialog"));
    }
    // Fills in the dialog as a user would and waits for the result. The ASSERT returns from this
    // helper alone, so a calling test goes on after a failure here.
    static void choose(QFileDialog *d, const std::string &file) {
        const QFileInfo info(QString::fromStdString(file));
        d->setDirectory(info.absolutePath());
        // This is the object name Qt gives the name field in its own, non-native file dialog; a
        // native dialog would have no such child.
        auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(info.fileName());
        // QFileDialog::accept is protected, while QDialog::accept is public and virtual. The cast
        // makes the call possible and still runs the file dialog's version.
        static_cast<QDialog *>(d)->accept();
        // The reader thread ends and its queued hand-over runs on the main loop.
        scene_file_dialogs_join();
        ui_test_advance(40);
    }
    // A hidden toast counts as no toast, so text left in its label from an earlier message is not
    // mistaken for a new one.
    static std::string toast() {
        Obj *label = ui_test::find_opt("toast.label");
        return label && !hidden(ui_test::find_opt("toast")) ? text(label) : "";
    }
    // Returns void because ASSERT_NE needs that. Mode "wb" truncates, so a later case fully
    // replaces the file of the one before.
    static void write_bytes(const std::string &p, const std::vector<uint8_t> &bytes) {
        FILE *f = fopen(p.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
};

TEST_F(ShowDialog, save_show_in_demo_writes_the_demo_mixer_where_the_user_chose) {
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(sim_inproc_start(param_image, strip_names, scene_names, tick_get()));
    link_kind = LINK_KIND_DEMO;
    // Strips are counted from 0 in these commands but scenes from 1: "strip 2" is read back below
    // as strip_names[2], "scene name 5" as scenes[4].
    ASSERT_EQ(sim_inproc_control("strip 2 Bass"), "OK");
    ASSERT_EQ(sim_inproc_control("scene name 5 Encore"), "OK");
    tap(ui_test::find("devinfo.save_show"));
    QFileDialog *d = current();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(d->nameFilters().value(0), "Show Files (*.ktshow)");
    EXPECT_EQ(d->defaultSuffix(), "ktshow");
    choose(d, path("gig.ktshow"));
    EXPECT_EQ(toast(), "Show saved.");
    auto show = std::make_unique<show_data>();
    ASSERT_EQ(show_file_load(path("gig.ktshow").c_str(), show.get()), SHOW_READ_OK);
    EXPECT_STREQ(show->strip_names[2], "Bass");
    EXPECT_STREQ(show->scenes[4].name, "Encore");
}

TEST_F(ShowDialog, open_show_in_demo_replaces_the_demo_mixer) {
    ASSERT_TRUE(sim_inproc_start(param_image, strip_names, scene_names, tick_get()));
    link_kind = LINK_KIND_DEMO;
    auto show = std::make_unique<show_data>();
    // Starting from a complete default show, the test changes one strip name and one scene word,
    // the two values it later asks the demo mixer for.
    show_defaults(show.get());
    strcpy(show->strip_names[9], "Choir");
    show->scenes[0].words[500] = 77;
    write_bytes(path("in.ktshow"), show_file_encode(*show));
    tap(ui_test::find("devinfo.open_show"));
    QFileDialog *d = current();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
    choose(d, path("in.ktshow"));
    EXPECT_EQ(toast(), "Show loaded into the demo mixer.");
    EXPECT_EQ(sim_inproc_control("strip 9"), "OK Choir");
    // Scene 1 is scenes[0], while the word number 500 is used as it stands.
    EXPECT_EQ(sim_inproc_control("scene word 1 500"), "OK 77");
}

TEST_F(ShowDialog, a_bad_file_is_refused_with_its_reason_and_nothing_is_sent) {
    auto show = std::make_unique<show_data>();
    show_defaults(show.get());
    const std::vector<uint8_t> good = show_file_encode(*show);
    struct bad_case {
        const char *what;
        std::vector<uint8_t> bytes;
        const char *says;
    };
    // Each variant spoils a valid file in one way: a single flipped bit deep in the data, an end
    // missing after 7000 bytes, or a changed byte 8, which has to be reported as another version.
    std::vector<uint8_t> damaged = good, cut(good.begin(), good.begin() + 7000), newer = good;
    damaged[30000] ^= 4;
    newer[8] = 2;
    const bad_case cases[] = {
        {"damaged", damaged, "Show file damaged!"},
        {"cut", cut, "Show file incomplete!"},
        {"newer", newer, "Show file of another version!"},
        {"scene file", std::vector<uint8_t>{'{', '}'}, "Not a show file!"},
    };
    link_online = true; // connected: a good file would go out at once
    for (const bad_case &c : cases) {
        write_bytes(path("bad.ktshow"), c.bytes);
        // Cleared for each case, so the frames examined below belong to this file alone.
        sent.clear();
        tap(ui_test::find("devinfo.open_show"));
        QFileDialog *d = current();
        ASSERT_NE(d, nullptr) << c.what;
        choose(d, path("bad.ktshow"));
        EXPECT_EQ(toast(), c.says) << c.what;
        EXPECT_FALSE(show_transfer_running()) << c.what;
        // Byte 2 of a frame is its command. Other traffic may go out meanwhile; just the commands
        // that would write show data are ruled out.
        for (const auto &f : sent)
            EXPECT_TRUE(f[2] != CMD_XFER_WRITE && f[2] != CMD_PARAM_WRITE && f[2] != CMD_STRIP_NAME_SET)
                << c.what << ": cmd " << int(f[2]);
        // Without this, a case that raised no toast would read the reason left by the case before.
        ui_toast_hide();
    }
}

TEST_F(ShowDialog, save_show_without_a_mixer_says_so_and_opens_no_dialog) {
    // With the link down and no demo mixer started there is nothing to save from, so the refusal
    // has to come before a file is asked for.
    link_online = false;
    tap(ui_test::find("devinfo.save_show"));
    EXPECT_EQ(current(), nullptr);
    EXPECT_EQ(toast(), "No mixer connected!");
}

} // namespace
