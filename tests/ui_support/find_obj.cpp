/*
 * Looks widgets up by objectName below the default display's window. The public functions differ
 * only in the type they accept and in whether a missing name fails the test.
 */
#include "find_obj.h"

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

#include <vector>

namespace ui_test {

namespace {

template <typename T> std::vector<T *> named(const char *name) {
    std::vector<T *> out;
    lvq::Display *d = lvq::disp_get_default();
    if (!d) return out;
    const QString n = QString::fromUtf8(name);
    // The search is recursive but leaves out the window itself; a widget of the right name that is
    // not a T is not counted.
    for (QWidget *w : d->window()->findChildren<QWidget *>(n))
        if (auto *o = dynamic_cast<T *>(w)) out.push_back(o);
    return out;
}

template <typename T> T *one_of(const char *name, bool required) {
    const std::vector<T *> found = named<T>(name);
    // A duplicate name fails even an optional lookup, since picking either widget would be
    // arbitrary.
    if (found.size() > 1) {
        ADD_FAILURE() << found.size() << " objects are named \"" << name << "\"";
        return nullptr;
    }
    if (found.empty()) {
        if (required) ADD_FAILURE() << "no object is named \"" << name << "\"";
        return nullptr;
    }
    return found.front();
}

} // namespace

lvq::Obj *find(const char *name) {
    return one_of<lvq::Obj>(name, true);
}

lvq::Obj *find_opt(const char *name) {
    return one_of<lvq::Obj>(name, false);
}

QWidget *find_widget_opt(const char *name) {
    return one_of<QWidget>(name, false);
}

} // namespace ui_test
