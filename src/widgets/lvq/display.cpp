/*
 * Hosts the object tree in one fixed-size widget and turns Qt input into calls on the input
 * processor. Mouse and touch events become pointer presses, moves and releases, while the wheel
 * and the arrow keys become queued left and right keys. Three roots are stacked in it: the screen,
 * the top layer and the system layer, reached from elsewhere through the global default display. A
 * native text box, created on first use, can lie above them and then keeps the focus and its own
 * touches.
 */
#include "widgets/lvq/display.h"

#include "widgets/lvq/indev.h"
#include "widgets/lvq/obj_p.h"
#include "widgets/lvq/style.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTextOption>
#include <QTouchEvent>
#include <QWheelEvent>

namespace lvq {

namespace {

// The Display constructed last; null before the first one and after that one is destroyed.
Display *g_display = nullptr;
display_key_hook_t g_key_hook = nullptr;

Point point_of(const QPointF &p) {
    // Drops the fraction: 10.9 becomes 10.
    return {static_cast<coord_t>(p.x()), static_cast<coord_t>(p.y())};
}

// A finger already drives its own pointer: the mouse events made from it would press twice.
bool made_from_touch(const QMouseEvent *e) {
    if (e->source() == Qt::MouseEventSynthesizedBySystem) return true;
    const QPointingDevice *dev = e->pointingDevice();
    return e->source() != Qt::MouseEventNotSynthesized && dev &&
           dev->type() == QInputDevice::DeviceType::TouchScreen;
}

Obj *make_root(QWidget *host) {
    Obj *o = new Obj(nullptr);
    // The host is a plain widget and not an Obj, so it cannot go through the constructor and is
    // attached as the Qt parent afterwards.
    o->setParent(host);
    o->theme_apply();
    obj_set_size(o, LV_PCT(100), LV_PCT(100));
    obj_init_done(o);
    return o;
}

// Top and system layers: no style, not clickable, no scrollbar.
Obj *make_layer(QWidget *host) {
    Obj *o = make_root(host);
    obj_remove_style_all(o);
    obj_set_size(o, LV_PCT(100), LV_PCT(100));
    obj_clear_flag(o, LV_OBJ_FLAG_CLICKABLE);
    obj_set_scrollbar_mode(o, LV_SCROLLBAR_MODE_OFF);
    return o;
}

} // namespace

// ---------------------------------------------------------------- host text box

HostTextBox::HostTextBox(QWidget *parent) : QPlainTextEdit(parent) {
    setContextMenuPolicy(Qt::NoContextMenu);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::Box);
    // Plain text has no alignment per paragraph, so centring is set as the document's default.
    QTextOption opt = document()->defaultTextOption();
    opt.setAlignment(Qt::AlignHCenter);
    document()->setDefaultTextOption(opt);
    hide();
}

void HostTextBox::show_at(const Area &r, const QString &text) {
    setGeometry(r.x1, r.y1, r.width(), r.height());
    setPlainText(text);
    // With everything selected, the first typed character replaces the old text.
    selectAll();
    raise();
    show();
    setFocus(Qt::OtherFocusReason);
}

void HostTextBox::close_box() {
    hide();
    // Hands the keyboard back to the parent, whose key handling stands aside only while the box is
    // visible and focused.
    if (parentWidget()) parentWidget()->setFocus(Qt::OtherFocusReason);
}

void HostTextBox::keyPressEvent(QKeyEvent *e) {
    // Neither key closes the box by itself: that is left to the accept and cancel callbacks.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (on_accept_) on_accept_();
        return; // swallowed: nothing is inserted
    }
    if (e->key() == Qt::Key_Escape) {
        if (on_cancel_) on_cancel_();
        return;
    }
    QPlainTextEdit::keyPressEvent(e);
}

// ---------------------------------------------------------------- display

Display::Display(QWidget *parent, coord_t hor_res, coord_t ver_res) : QWidget(parent) {
    g_display = this;
    // The resolution comes before the roots, whose sizes are percentages.
    layout_set_resolution(hor_res, ver_res);
    setFixedSize(hor_res, ver_res);
    // Moves are then reported without a pressed button too.
    setMouseTracking(true);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Creation order is stacking order: later siblings lie above earlier ones.
    screen_ = make_root(this);
    top_ = make_layer(this);
    sys_ = make_layer(this);
    update_layout();
}

HostTextBox *Display::text_box() {
    if (!text_box_) {
        // Created after the layers and raised, so it lies above them.
        text_box_ = new HostTextBox(this);
        text_box_->raise();
    }
    return text_box_;
}

Display::~Display() {
    // Objects go first, while the display is whole (their destructors talk to the input processor).
    delete screen_.data();
    delete top_.data();
    delete sys_.data();
    screen_ = top_ = sys_ = nullptr;
    // Comes after the deletions, because the objects' destructors still use the input processor.
    indev_clear();
    // A newer Display may have taken over as the default and must stay registered.
    if (g_display == this) g_display = nullptr;
}

void Display::mousePressEvent(QMouseEvent *e) {
    if (made_from_touch(e)) return;
    if (e->button() == Qt::LeftButton) indev_queue_press(point_of(e->position()));
    // While the text box is open, a click beside it must not take its focus.
    if (!text_box_ || !text_box_->isVisible()) setFocus(Qt::MouseFocusReason);
}

void Display::mouseMoveEvent(QMouseEvent *e) {
    if (made_from_touch(e)) return;
    indev_set_point(point_of(e->position()));
}

void Display::mouseReleaseEvent(QMouseEvent *e) {
    if (made_from_touch(e)) return;
    if (e->button() == Qt::LeftButton) indev_queue_release(point_of(e->position()));
}

// Each finger drives its own pointer. Positions are the Display's own (surface) coordinates.
bool Display::event(QEvent *e) {
    switch (e->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        const auto *te = static_cast<QTouchEvent *>(e);
        bool landed = false;
        for (const QEventPoint &pt : te->points()) {
            const Point p = point_of(pt.position());
            switch (pt.state()) {
            case QEventPoint::Pressed:
                // the host text box takes its own input; a finger on it presses nothing beneath
                if (text_box_ && text_box_->isVisible() &&
                    text_box_->geometry().contains(pt.position().toPoint()))
                    break;
                indev_touch_press(pt.id(), p);
                landed = true;
                break;
            case QEventPoint::Updated:
                indev_touch_move(pt.id(), p);
                break;
            case QEventPoint::Released:
                indev_touch_release(pt.id(), p);
                break;
            default:
                break;
            }
        }
        // Decided once after the loop, however many fingers landed in this event.
        if (landed && (!text_box_ || !text_box_->isVisible())) setFocus(Qt::MouseFocusReason);
        // Qt sends the updates and the end of a touch only to a widget that accepted its
        // beginning.
        e->accept();
        return true;
    }
    case QEvent::TouchCancel:
        indev_touch_cancel();
        e->accept();
        return true;
    default:
        return QWidget::event(e);
    }
}

// A full notch away from the user is +1 (LV_KEY_LEFT), towards the user -1 (LV_KEY_RIGHT).
void Display::wheelEvent(QWheelEvent *e) {
    // Fine-grained wheels and touchpads send parts of a notch, which add up here. Example: three
    // events of 50 make 150, which queues one key and keeps 30; a single event of 240 queues two.
    wheel_acc_ += e->angleDelta().y();
    while (wheel_acc_ >= 120) {
        indev_queue_key(LV_KEY_LEFT);
        wheel_acc_ -= 120;
    }
    while (wheel_acc_ <= -120) {
        indev_queue_key(LV_KEY_RIGHT);
        wheel_acc_ += 120;
    }
    e->accept();
}

void Display::keyPressEvent(QKeyEvent *e) {
    // A key arriving here while the box has the focus is one the box left unhandled; it must not
    // steer the objects below.
    if (text_box_ && text_box_->isVisible() && text_box_->hasFocus()) return QWidget::keyPressEvent(e);
    // The arrows are taken before the hook is asked, so it never sees them. Keys it declines by
    // returning false go on to Qt's default handling.
    if (e->key() == Qt::Key_Left)
        indev_queue_key(LV_KEY_LEFT);
    else if (e->key() == Qt::Key_Right)
        indev_queue_key(LV_KEY_RIGHT);
    else if (g_key_hook && g_key_hook(e->key(), e->modifiers()))
        e->accept();
    else
        QWidget::keyPressEvent(e);
}

void disp_set_key_hook(display_key_hook_t hook) {
    // Replaces the previous hook; nullptr removes it.
    g_key_hook = hook;
}

Display *disp_get_default() {
    return g_display;
}
Obj *scr_act() {
    return g_display ? g_display->screen() : nullptr;
}
Obj *layer_top() {
    return g_display ? g_display->top() : nullptr;
}
Obj *layer_sys() {
    return g_display ? g_display->sys() : nullptr;
}

Obj *find(const QWidget *root, const QString &name) {
    if (!root) return nullptr;
    // The root itself counts as a match, which findChildren would not report.
    if (const Obj *o = dynamic_cast<const Obj *>(root); o && root->objectName() == name)
        return const_cast<Obj *>(o);
    // Searches all levels below the root and skips plain widgets that share the name.
    for (QWidget *w : root->findChildren<QWidget *>(name))
        if (Obj *o = dynamic_cast<Obj *>(w)) return o;
    return nullptr;
}

} // namespace lvq
