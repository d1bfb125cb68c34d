#pragma once
// A Display on the fake clock, rebuilt for every test, and a result callback that writes down what
// the text entry delivered.
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/test_support.h"

#include "ui_env.h"

#include <gtest/gtest.h>

#include <QPoint>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace entry_test {

struct delivery {
    int calls = 0;
    lvq::Obj *target = nullptr;
    uint16_t id = 0;
    uint8_t flags = 0;
    void *user_data = nullptr;
    std::string text;
};

struct EntryTest : ui_test::DisplayTest {
    static delivery got;

    void SetUp() override;
    void TearDown() override;
    // A plain object (no theme padding or radius) at (x, y) of its parent, w x h, with a border.
    lvq::Obj *plain(lvq::Obj *parent, lvq::coord_t x, lvq::coord_t y, lvq::coord_t w, lvq::coord_t h,
                    lvq::coord_t border = 0);
    lvq::HostTextBox *box() const { return display->text_box(); }
    // Types into the host box as the keyboard would (one key press per character).
    void type(const char *utf8) const;
    void key(Qt::Key k) const;
    static QPoint center(const lvq::Obj *o) { return lvq::ui_test_center(o); }
    static void record(lvq::Obj *target, uint16_t id, uint8_t flags, void *user_data, const char *text);
};

} // namespace entry_test
