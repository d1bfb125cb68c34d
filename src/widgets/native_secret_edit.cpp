#include "widgets/native_secret_edit.h"

#include "platform/utf8.h"
#include "widgets/lvq/display.h"
#include "widgets/native_edit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <cstring>

namespace {

constexpr int MAX_CHARS = 255; // the controller never takes more bytes than this anyway

native_secret_edit_key_fn g_accept = nullptr;
native_secret_edit_key_fn g_cancel = nullptr;

class SecretBox : public QLineEdit {
public:
    explicit SecretBox(QWidget *parent) : QLineEdit(parent) {
        setEchoMode(QLineEdit::Password); // also turns off input methods, copy and drag
        setContextMenuPolicy(Qt::NoContextMenu);
        setAlignment(Qt::AlignCenter);
        setMaxLength(MAX_CHARS);
        setFrame(true);
        hide();
    }

protected:
    void keyPressEvent(QKeyEvent *e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            if (g_accept) g_accept();
            return; // swallowed
        }
        if (e->key() == Qt::Key_Escape) {
            if (g_cancel) g_cancel();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }
};

QPointer<SecretBox> g_box;

// The box of the current display, made on first use.
SecretBox *box(bool make) {
    lvq::Display *d = lvq::disp_get_default();
    if (!d) return nullptr;
    if (g_box && g_box->parentWidget() != d) g_box = nullptr; // belongs to a display that went
    if (!g_box && make) {
        g_box = new SecretBox(d);
        g_box->setFont(native_edit_font());
    }
    return g_box.data();
}

// setText goes through the line control's full reset, which also drops the undo history.
void empty(SecretBox *b) {
    b->setText(QString());
}

} // namespace

void native_secret_wipe(void *p, size_t n) {
    volatile unsigned char *v = static_cast<volatile unsigned char *>(p);
    while (n--)
        *v++ = 0;
}

bool native_secret_edit_show(int x, int y, int width, int height, const char *text) {
    SecretBox *b = box(true);
    if (!b) return false;
    b->setGeometry(x, y, width, height);
    b->setText(QString::fromUtf8(text ? text : ""));
    b->selectAll();
    b->raise();
    b->show();
    b->setFocus(Qt::OtherFocusReason);
    return true;
}

void native_secret_edit_hide() {
    SecretBox *b = box(false);
    if (!b) return;
    const bool was_visible = b->isVisible();
    empty(b);
    b->hide();
    if (was_visible && b->parentWidget()) b->parentWidget()->setFocus(Qt::OtherFocusReason);
}

bool native_secret_edit_visible() {
    SecretBox *b = box(false);
    return b && b->isVisible();
}

void native_secret_edit_take_text(char *buffer, size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = '\0';
    SecretBox *b = box(false);
    if (!b) return;
    QString s = b->text();
    empty(b); // from here on s is the only holder of its characters
    QByteArray utf8 = s.toUtf8();
    utf8_copy_cut(buffer, size, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!s.isEmpty()) native_secret_wipe(s.data(), static_cast<size_t>(s.size()) * sizeof(QChar));
    if (!utf8.isEmpty()) native_secret_wipe(utf8.data(), static_cast<size_t>(utf8.size()));
}

void native_secret_edit_set_keys(native_secret_edit_key_fn on_accept, native_secret_edit_key_fn on_cancel) {
    g_accept = on_accept;
    g_cancel = on_cancel;
}

QWidget *native_secret_edit_widget() {
    return box(false);
}
