#pragma once
// Tests reach the widgets of the interface by their objectName ("page.part"), not through getters
// of the production code.
#include "widgets/lvq/lvq.h"

#include <QWidget>

#include <string>

namespace ui_test {

// The one object under the display named name. The test fails, and null is returned, when there
// is none or more than one.
lvq::Obj *find(const char *name);
// The same for an object that comes and goes: null without a failure when there is none.
lvq::Obj *find_opt(const char *name);
inline lvq::Obj *find(const std::string &name) {
    return find(name.c_str());
}

// The one Qt widget (a window of Qt's own, such as a file dialog) in the display's window named
// name, or null when there is none; more than one fails the test.
QWidget *find_widget_opt(const char *name);

} // namespace ui_test
