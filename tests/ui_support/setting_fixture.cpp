/*
 * Adds to the page shell what settings tests need in both directions. Outgoing frames are filtered
 * by command from sent and decoded as word ids or text; incoming ones are built as complete frames
 * and given directly to the dispatcher, so the fake link plays no part. Taps and typing go through
 * simulated input and advance the fake clock.
 */
#include "setting_fixture.h"

#include "find_obj.h"

#include "app/app_main.h"
#include "app/core/supervision.h"
#include "base/lang.h"
#include "link/frame.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/engine_slots.h"
#include "model/panel.h"
#include "model/scene_store.h"
#include "model/scene_xfer.h"
#include "model/ui_hooks.h"
#include "pages/scene_page.h"
#include "system/page_manager.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/native_edit.h"
#include "widgets/native_secret_edit.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace setting_test {

std::vector<std::vector<uint8_t>> SettingShell::sent_with(uint8_t cmd) {
    std::vector<std::vector<uint8_t>> out;
    // The minimum of 5 bytes, three before the payload and two after it, lets the callers subtract
    // 2 and index from 3 without further checks.
    for (const auto &f : sent)
        if (f.size() >= 5 && f[0] == FRAME_LEAD && f[2] == cmd) out.push_back(f);
    return out;
}

bool SettingShell::read_sent(uint16_t id) {
    for (const auto &f : sent_with(CMD_PARAM_READ))
        for (size_t i = 3; i + 2 <= f.size() - 2; i += 2)
            if ((f[i] << 8 | f[i + 1]) == id) return true;
    return false;
}

void SettingShell::mixer_sends(uint8_t cmd, const std::vector<uint8_t> &payload) {
    uint8_t frame[FRAME_BUF_SIZE];
    const size_t n = frame_build(frame, sizeof frame, cmd, payload.data(), payload.size());
    // A length of 0 means no frame was built, and the assertion then returns before anything is
    // dispatched.
    ASSERT_GT(n, 0u);
    dispatch_frame(frame, n);
}

std::vector<std::string> SettingShell::texts_sent(uint8_t cmd) {
    std::vector<std::string> out;
    // A frame of exactly 5 bytes gives an empty string, so it still counts as one sent text.
    for (const auto &f : sent_with(cmd))
        out.emplace_back(f.begin() + 3, f.end() - 2);
    return out;
}

void SettingShell::mixer_command_reply(const char *text) {
    // Going through a string leaves the terminating zero out of the payload.
    const std::string s = text;
    mixer_sends(CMD_COMMAND, std::vector<uint8_t>(s.begin(), s.end()));
}

void SettingShell::mixer_settings(const char *text) {
    const std::string s = text;
    mixer_sends(CMD_SETTINGS, std::vector<uint8_t>(s.begin(), s.end()));
}

bool SettingShell::secret_box_open() {
    return native_secret_edit_visible();
}

void SettingShell::type_and_accept(const char *utf8) {
    ASSERT_TRUE(text_entry_is_open());
    // The masked box takes precedence when visible; otherwise the display's ordinary text box gets
    // the input.
    QWidget *w =
        native_secret_edit_visible() ? native_secret_edit_widget() : lvq::disp_get_default()->text_box();
    const QString text = QString::fromUtf8(utf8);
    bool ascii = true;
    // One character at or above 0x80 sends the whole text down the paste path: "é" is 0xE9, so
    // "café" is inserted at once, not clicked letter by letter.
    for (QChar c : text)
        ascii = ascii && c.unicode() < 0x80;
    // Key clicks carry ASCII only; other text arrives as it would when pasted.
    if (ascii)
        QTest::keyClicks(w, text);
    else if (auto *line = qobject_cast<QLineEdit *>(w))
        line->insert(text);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->insertPlainText(text);
    QTest::keyClick(w, Qt::Key_Return);
    // Gives the loop 20 ms on the fake clock to act on the Return key.
    lvq::ui_test_advance(20);
}

void SettingShell::tap(const lvq::Obj *o) {
    ASSERT_NE(o, nullptr);
    lvq::ui_test_click(lvq::ui_test_center(o));
}

void SettingShell::open_settings() {
    ui_switch_page(PAGE_SETTING, 0);
    lvq::ui_test_advance(40);
}

std::string SettingShell::text(const lvq::Obj *label) {
    // A missing label yields a visible marker, so a comparison fails with readable output instead
    // of a crash.
    return label ? lvq::label_get_text(label) : "<null>";
}

bool SettingShell::hidden(const lvq::Obj *o) {
    // Null counts as hidden, so a check also holds for an object that does not exist.
    return !o || lvq::obj_has_flag(o, lvq::LV_OBJ_FLAG_HIDDEN);
}

lvq::Obj *SettingShell::scene_cell(int n) {
    return ui_test::find("scene.cell" + std::to_string(n));
}

lvq::Obj *SettingShell::scene_button(int button) {
    // Indexed by scene_button value, so the names must keep the order of that enum. An index out
    // of range returns null without failing the test, whereas a name not found does fail it.
    static const char *const names[SCENE_BUTTON_COUNT] = {"scene.rename", "scene.call", "scene.save",
                                                          "scene.import", "scene.export"};
    return button >= 0 && button < SCENE_BUTTON_COUNT ? ui_test::find(names[button]) : nullptr;
}

} // namespace setting_test
