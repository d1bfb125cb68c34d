/*
 * Places the display's host text box over the interface on request and hands its text back as
 * UTF-8. The functions that use the box look it up afresh through the default display, so without
 * a display or a box they do nothing, or return false or an empty text. Accept and cancel reach
 * the program through two static hooks, which can be replaced at any time, even while the box is
 * shown.
 */
#include "platform/gui/native_edit.h"

#include "widgets/lvq/display.h"
#include "widgets/ui_toolkit.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include <cstring>

namespace {

constexpr int CELL_HEIGHT = 24; // the text box's character cell height

native_edit_key_fn g_accept = nullptr;
native_edit_key_fn g_cancel = nullptr;

lvq::HostTextBox *box() {
    lvq::Display *d = lvq::disp_get_default();
    return d ? d->text_box() : nullptr;
}

void on_accept() {
    if (g_accept) g_accept();
}

void on_cancel() {
    if (g_cancel) g_cancel();
}

// The interface font at the largest pixel size whose cell fits the 24-pixel height.
QFont box_font() {
    QFont f(QString::fromUtf8(ui_font_family()));
    f.setStyleStrategy(QFont::NoFontMerging);
    // Tries 24 pixels first and steps down; if no size fits, the loop ends with the font at 9.
    for (int px = CELL_HEIGHT; px > 8; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).height() <= CELL_HEIGHT) break;
    }
    return f;
}

} // namespace

bool native_edit_create() {
    lvq::HostTextBox *b = box();
    if (!b) return false;
    b->set_callbacks(on_accept, on_cancel);
    if (ui_font_family()[0] != '\0') b->setFont(box_font());
    b->setPlainText(QString());
    b->close_box();
    return true;
}

void native_edit_show(int x, int y, int width, int height, const char *text) {
    lvq::HostTextBox *b = box();
    if (!b) return;
    b->set_callbacks(on_accept, on_cancel);
    // The corners are inclusive: x 10 and width 100 give a right edge of 109.
    lvq::Area r{x, y, x + width - 1, y + height - 1};
    b->show_at(r, QString::fromUtf8(text ? text : ""));
}

void native_edit_hide() {
    if (lvq::HostTextBox *b = box(); b && b->isVisible()) b->close_box();
}

bool native_edit_visible() {
    lvq::HostTextBox *b = box();
    return b && b->isVisible();
}

void native_edit_get_text(char *buffer, size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = '\0';
    lvq::HostTextBox *b = box();
    if (!b) return;
    QByteArray utf8 = b->text().toUtf8();
    size_t n = static_cast<size_t>(utf8.size());
    // The loop below looks at the first byte left out. With size 6, "abcdé" (6 bytes) starts at n
    // = 5, a continuation byte, so n drops to 4 and "abcd" is copied.
    if (n > size - 1) {
        n = size - 1;
        // Back off to the start of the character that did not fit whole.
        while (n > 0 && (static_cast<unsigned char>(utf8[static_cast<qsizetype>(n)]) & 0xC0) == 0x80)
            --n;
    }
    std::memcpy(buffer, utf8.constData(), n);
    buffer[n] = '\0';
}

void native_edit_set_keys(native_edit_key_fn on_accept_fn, native_edit_key_fn on_cancel_fn) {
    g_accept = on_accept_fn;
    g_cancel = on_cancel_fn;
}
