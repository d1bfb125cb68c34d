#pragma once
// The scene-file dialog as a user meets it: found over the window by its name, a file chosen by
// going to its folder, typing its name and pressing Save or Open.
#include <QFileDialog>
#include <QString>

namespace ui_test {

// The scene-file dialog now open, or null.
QFileDialog *scene_file_dialog();
// Goes to the file's folder, types its name and accepts. The caller lets the loop run afterwards.
void choose_file(QFileDialog *dialog, const QString &file);

} // namespace ui_test
