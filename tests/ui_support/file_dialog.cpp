/*
 * Finds the open scene-file dialog by name and fills it in through its own name field.
 */
#include "file_dialog.h"

#include "find_obj.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QLineEdit>

namespace ui_test {

QFileDialog *scene_file_dialog() {
    return qobject_cast<QFileDialog *>(find_widget_opt("scene_file_dialog"));
}

void choose_file(QFileDialog *dialog, const QString &file) {
    ASSERT_NE(dialog, nullptr);
    const QFileInfo info(file);
    dialog->setDirectory(info.absolutePath());
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(info.fileName());
    // QFileDialog makes accept() protected; calling it through QDialog still reaches the override,
    // because it is virtual.
    static_cast<QDialog *>(dialog)->accept();
}

} // namespace ui_test
