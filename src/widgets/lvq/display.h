#pragma once
// The Display: the one 1280 x 800 root widget. It holds, bottom to top, the active screen, the top
// layer, the system layer and the host text box; it receives every mouse, touch, wheel and key event
// and queues them for the input processor. The mouse is one pointer and each finger another.
#include "widgets/lvq/obj.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

namespace lvq {

// The host's text box (a QPlainTextEdit): Enter accepts and Escape cancels through the callbacks.
class HostTextBox : public QPlainTextEdit {
public:
    explicit HostTextBox(QWidget *parent);
    using key_cb_t = void (*)();
    void set_callbacks(key_cb_t on_accept, key_cb_t on_cancel) {
        on_accept_ = on_accept;
        on_cancel_ = on_cancel;
    }
    // Shows the box over a Display rectangle with the text fully selected and focused.
    void show_at(const Area &rect, const QString &text);
    QString text() const { return toPlainText(); }
    // Hides the box and gives the focus back to the Display.
    void close_box();

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    key_cb_t on_accept_ = nullptr;
    key_cb_t on_cancel_ = nullptr;
};

class Display : public QWidget {
public:
    explicit Display(QWidget *parent = nullptr, coord_t hor_res = 1280, coord_t ver_res = 800);
    ~Display() override;
    Obj *screen() const { return screen_; }
    Obj *top() const { return top_; }
    Obj *sys() const { return sys_; }
    // The host's text box, made on first use (a text edit costs milliseconds at start-up that only
    // typing needs); open_text_box() is null until then.
    HostTextBox *text_box();
    HostTextBox *open_text_box() const { return text_box_; }

protected:
    bool event(QEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QPointer<Obj> screen_;
    QPointer<Obj> top_;
    QPointer<Obj> sys_;
    HostTextBox *text_box_ = nullptr;
    int wheel_acc_ = 0;
};

// Keys the Display does not handle itself (all but Left and Right) go to this hook, when one is set;
// it returns whether it used the key. One hook for every Display, set once by the program.
using display_key_hook_t = bool (*)(int qt_key, Qt::KeyboardModifiers modifiers);
void disp_set_key_hook(display_key_hook_t hook);

// The one display (nullptr before it exists).
Display *disp_get_default();
Obj *scr_act();
Obj *layer_top();
Obj *layer_sys();
coord_t disp_get_hor_res();
coord_t disp_get_ver_res();

// Finds an object by objectName under the display (nullptr when none).
Obj *find(const QWidget *root, const QString &name);

} // namespace lvq
