#pragma once
// The scene-file dialogs behind the scene page's export and import: the save dialog that takes a
// finished export's text, and the open dialog of an import. Qt's dialogs live on the GUI thread,
// so each opens without blocking (the main loop, the link and the meters run on behind it); the
// file chosen for an import is read on a short-lived worker and handed over through the import's
// locked slot. The dialog now open is named "scene_file_dialog".
#include <QFileDialog>
#include <QStringList>

#include <functional>

// Fills scene_hooks.export_save and scene_hooks.import_dialog_open.
void scene_file_dialogs_install();

// Waits for the import's file reader to end; for tests and the end of the program.
void scene_file_dialogs_join();

// Shared with the show-file dialogs: one non-blocking dialog at a time (a new one replaces the one
// open), named "scene_file_dialog", deleted when closed; the caller connects it and calls open().
QFileDialog *file_dialog_create(QFileDialog::AcceptMode mode, const QStringList &filters,
                                const QString &suffix);
// Runs a file read on the short-lived reader thread, after the previous read ended.
void file_dialog_read_async(std::function<void()> read);
