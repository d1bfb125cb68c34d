#include "system/scene_file_dialogs.h"

#include "base/lang.h"
#include "model/scene_file.h"
#include "model/scene_store.h"
#include "model/scene_xfer.h"
#include "widgets/lvq/display.h"
#include "widgets/lvq/surface_view.h"
#include "widgets/ui_toolkit.h"

#include <QByteArray>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QSaveFile>
#include <QString>

#include <thread>
#include <vector>

namespace {

constexpr lvq::color_t EXPORT_FAIL_COLOR = 0xF800;
constexpr uint32_t EXPORT_FAIL_MS = 2000;

QPointer<QFileDialog> g_dialog;
// Joined before the next read and at the latest when the program ends.
struct reader_thread {
    std::thread thread;
    ~reader_thread() {
        if (thread.joinable()) thread.join();
    }
} g_reader;

QFileDialog *open_dialog(QFileDialog::AcceptMode mode) {
    return file_dialog_create(mode, {QStringLiteral("SCN Files (*.scn)"), QStringLiteral("All Files (*)")},
                              QStringLiteral("scn"));
}

void export_save(const char *text, size_t length) {
    if (!text) return;
    // The dialog outlives this call: it keeps its own scrambled copy of the file's bytes.
    QByteArray bytes(text, static_cast<qsizetype>(length));
    scene_scramble(reinterpret_cast<uint8_t *>(bytes.data()), static_cast<size_t>(bytes.size()));
    QFileDialog *dlg = open_dialog(QFileDialog::AcceptSave);
    QObject::connect(dlg, &QFileDialog::fileSelected, dlg, [bytes](const QString &path) {
        // Written beside the target and renamed over it, so that a failed write never leaves half
        // a scene file in place of a good one. A failure is said: the user believes the scene kept.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return;
        ui_toast_show(lang_lookup("导出失败!"), EXPORT_FAIL_COLOR, EXPORT_FAIL_MS, ui_font_24, false);
    });
    dlg->open();
}

// On the reader thread: the file's bytes (one beyond the largest scene file at most, so that the
// import can refuse a file that is too big) go to the hand-over slot; an unreadable file, nothing.
void read_scene_file(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.read(static_cast<qint64>(SCENE_FILE_MAX_BYTES) + 1);
    if (file.error() != QFileDevice::NoError) return;
    scene_import_handover_put(reinterpret_cast<const uint8_t *>(bytes.constData()),
                              static_cast<size_t>(bytes.size()));
}

void import_dialog_open() {
    QFileDialog *dlg = open_dialog(QFileDialog::AcceptOpen);
    QObject::connect(dlg, &QFileDialog::fileSelected, dlg,
                     [](const QString &path) { file_dialog_read_async([path] { read_scene_file(path); }); });
    dlg->open();
}

} // namespace

QFileDialog *file_dialog_create(QFileDialog::AcceptMode mode, const QStringList &filters,
                                const QString &suffix) {
    // One dialog at a time: a save dialog for a finished export replaces an open dialog of an
    // import (the import can be asked for again; the export's text cannot).
    if (g_dialog) g_dialog->reject();
    lvq::Display *d = lvq::disp_get_default();
    auto *dlg = new QFileDialog(d ? lvq::surface_host_window(d) : nullptr);
    dlg->setObjectName("scene_file_dialog");
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->setAcceptMode(mode);
    dlg->setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // "All Files" matches every name here; a "*.*" pattern would skip names without a dot.
    dlg->setNameFilters(filters);
    dlg->setDefaultSuffix(suffix);
    g_dialog = dlg;
    return dlg;
}

void file_dialog_read_async(std::function<void()> read) {
    scene_file_dialogs_join();
    g_reader.thread = std::thread(std::move(read));
}

void scene_file_dialogs_install() {
    scene_hooks.export_save = export_save;
    scene_hooks.import_dialog_open = import_dialog_open;
}

void scene_file_dialogs_join() {
    if (g_reader.thread.joinable()) g_reader.thread.join();
}
