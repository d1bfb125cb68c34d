/*
 * Moves a whole show between a file and either the demo mixer or the connected one. Saving gathers
 * the show before asking for a file name: start_save gets it at once in demo mode, otherwise it
 * starts a collection whose end, on_collected, calls the function parked in g_collected_then.
 * Opening reads the file on the reader thread and hands the bytes by queued call to open_bytes,
 * which decodes them before touching a mixer. show_dialogs_install has to run before a transfer,
 * since progress, results and the collected show arrive through its hooks.
 */
#include "system/show_dialogs.h"

#include "base/lang.h"
#include "model/app_state.h"
#include "model/scene_store.h"
#include "model/show_file.h"
#include "model/show_transfer.h"
#include "platform/tick.h"
#include "sim_inproc.h"
#include "system/demo_mode.h"
#include "system/scene_file_dialogs.h"
#include "widgets/ui_toolkit.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr lvq::color_t GOOD = 0x07E0;
constexpr lvq::color_t BAD = 0xF800;
constexpr lvq::color_t WHITE = 0xFFFF;
constexpr uint32_t NOTE_MS = 3000;
constexpr uint32_t REPORT_MS = 8000;

// A refusal or failure holds the screen until read; a success does not stand in the way.
void note(const char *text, lvq::color_t color, uint32_t ms = NOTE_MS) {
    ui_toast_show(text, color, ms, ui_font_24, color == BAD);
}

void overlay_progress(const char *text) {
    if (scene_hooks.busy_label_set) scene_hooks.busy_label_set(text, WHITE);
    if (scene_hooks.busy_overlay_show) scene_hooks.busy_overlay_show();
}

void overlay_hide() {
    if (scene_hooks.busy_overlay_hide) scene_hooks.busy_overlay_hide();
}

QStringList show_filters() {
    return {QStringLiteral("Show Files (*.ktshow)"), QStringLiteral("All Files (*)")};
}

void write_show(const std::string &path, const show_data &show) {
    std::string why;
    if (show_file_save(path.c_str(), show, &why))
        note(lang_lookup("Show saved."), GOOD);
    else
        note(lang_lookup("Saving the show failed!"), BAD);
}

// The dialog opens without blocking, so the lambda holds its own share of the show until the
// dialog, and the connection with it, is deleted.
void save_dialog(std::shared_ptr<show_data> show) {
    QFileDialog *dlg = file_dialog_create(QFileDialog::AcceptSave, show_filters(), QStringLiteral("ktshow"));
    QObject::connect(dlg, &QFileDialog::fileSelected, dlg, [show](const QString &path) {
        write_show(QFile::encodeName(path).toStdString(), *show);
    });
    dlg->open();
}

// The show as the mixer holds it: from the demo mixer at once, from a real one after reading its
// scenes (then on_ready runs from the transfer's end).
void (*g_collected_then)(std::shared_ptr<show_data>) = nullptr;
// Used for one save: collected_then_save takes the path and empties it, so that the next save asks
// for a file again.
std::string g_save_path; // set by show_save_to: no dialog

void collected_then_save(std::shared_ptr<show_data> show) {
    if (!g_save_path.empty()) {
        const std::string path = g_save_path;
        g_save_path.clear();
        write_show(path, *show);
        return;
    }
    save_dialog(std::move(show));
}

void start_save(void (*then)(std::shared_ptr<show_data>)) {
    if (demo_running()) {
        auto show = std::make_shared<show_data>();
        if (sim_inproc_show_get(show.get())) then(std::move(show));
        return;
    }
    if (!link_online) {
        g_save_path.clear();
        note(lang_lookup("No mixer connected!"), BAD);
        return;
    }
    // Parked before the start, so it is in place whenever the collected hook runs.
    g_collected_then = then;
    if (!show_collect_start()) {
        g_save_path.clear();
        note(lang_lookup("Busy: a scene transfer is running!"), BAD);
    }
}

// The file's bytes (one more than a show file holds at most), checked whole before anything goes
// anywhere.
void open_bytes(const std::vector<uint8_t> &bytes, bool readable) {
    auto show = std::make_unique<show_data>();
    const show_read_status status =
        readable ? show_file_decode(bytes.data(), bytes.size(), show.get()) : SHOW_READ_UNREADABLE;
    if (status != SHOW_READ_OK) {
        note(lang_lookup(show_read_message(status)), BAD);
        return;
    }
    // Demo and link state are asked here and not when the dialog opened, since both can change
    // while a file is picked and read.
    if (demo_running()) {
        sim_inproc_show_put(*show, tick_get());
        note(lang_lookup("Show loaded into the demo mixer."), GOOD);
        return;
    }
    if (!link_online) {
        note(lang_lookup("No mixer connected!"), BAD);
        return;
    }
    // A true result means only that sending began; the outcome arrives later in on_sent.
    if (!show_send_start(*show)) note(lang_lookup("Busy: a scene transfer is running!"), BAD);
}

// On the reader thread: the bytes go back to the main loop as a queued call.
void read_show_file(const QString &path) {
    QFile file(path);
    std::vector<uint8_t> bytes;
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable) {
        // The extra byte lets the decoder tell an oversized file from an exact one without loading
        // all of it.
        const QByteArray data = file.read(static_cast<qint64>(SHOW_FILE_SIZE) + 1);
        // A failed read just returns fewer bytes, so the error state has to be asked separately.
        readable = file.error() == QFileDevice::NoError;
        bytes.assign(data.constBegin(), data.constEnd());
    }
    // open_bytes shows notes and changes mixer state, which belongs on the application's thread;
    // the lambda owns the bytes because this function returns before it runs.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [bytes = std::move(bytes), readable] { open_bytes(bytes, readable); },
        Qt::QueuedConnection);
}

void on_progress(const char *text) {
    overlay_progress(text);
}

void on_sent(const show_send_report *report, const char *text) {
    overlay_hide();
    // Green needs all scenes written and nothing unconfirmed; a null report counts as a failure.
    const bool complete = report && report->scenes_written == SHOW_SCENE_COUNT &&
                          report->words_unconfirmed == 0 && report->names_unconfirmed == 0;
    note(text, complete ? GOOD : BAD, REPORT_MS);
}

void on_collected(const show_data *show, const char *text) {
    overlay_hide();
    // Taken and cleared before anything else, so one request is answered at most once, also when
    // the collection failed.
    auto then = g_collected_then;
    g_collected_then = nullptr;
    if (!show) {
        g_save_path.clear();
        note(text, BAD);
        return;
    }
    // Copied because a save dialog keeps the show long after this hook has returned.
    if (then) then(std::make_shared<show_data>(*show));
}

} // namespace

void show_dialogs_install() {
    show_transfer_hooks.progress = on_progress;
    show_transfer_hooks.sent = on_sent;
    show_transfer_hooks.collected = on_collected;
}

void show_save_clicked() {
    g_save_path.clear();
    start_save(collected_then_save);
}

void show_open_clicked() {
    QFileDialog *dlg = file_dialog_create(QFileDialog::AcceptOpen, show_filters(), QStringLiteral("ktshow"));
    QObject::connect(dlg, &QFileDialog::fileSelected, dlg,
                     [](const QString &path) { file_dialog_read_async([path] { read_show_file(path); }); });
    dlg->open();
}

void show_save_to(const char *path) {
    g_save_path = path ? path : "";
    // An empty path would mean "ask with a dialog", so null and empty stop here.
    if (g_save_path.empty()) return;
    start_save(collected_then_save);
}

void show_open_from(const char *path) {
    if (!path) return;
    // Decoded into an own string before the thread starts, so the caller's buffer need not outlive
    // this call.
    file_dialog_read_async([p = QFile::decodeName(path)] { read_show_file(p); });
}
