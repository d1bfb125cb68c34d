#include "widgets/native_edit.h"

#include "platform/utf8.h"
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
    for (int px = CELL_HEIGHT; px > 8; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).height() <= CELL_HEIGHT) break;
    }
    return f;
}

void set_up(lvq::HostTextBox *b) {
    b->set_callbacks(on_accept, on_cancel);
    b->setFont(native_edit_font());
}

// The current display's box; with make, made and set up when it does not exist yet (only typing
// needs it, so start-up does not pay for it).
lvq::HostTextBox *box(bool make = false) {
    lvq::Display *d = lvq::disp_get_default();
    if (!d) return nullptr;
    lvq::HostTextBox *b = d->open_text_box();
    if (!b && make) {
        b = d->text_box();
        set_up(b);
    }
    return b;
}

} // namespace

QFont native_edit_font() {
    return ui_font_family()[0] != '\0' ? box_font() : QFont();
}

bool native_edit_create() {
    if (!lvq::disp_get_default()) return false;
    if (lvq::HostTextBox *b = box()) {
        set_up(b);
        b->setPlainText(QString());
        b->close_box();
    }
    return true;
}

void native_edit_show(int x, int y, int width, int height, const char *text) {
    lvq::HostTextBox *b = box(true);
    if (!b) return;
    b->set_callbacks(on_accept, on_cancel);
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
    utf8_copy_cut(buffer, size, utf8.constData(), static_cast<size_t>(utf8.size()));
}

void native_edit_set_keys(native_edit_key_fn on_accept_fn, native_edit_key_fn on_cancel_fn) {
    g_accept = on_accept_fn;
    g_cancel = on_cancel_fn;
}
