/*
 * Builds the top-level window around one Display and its SurfaceView, and decides how it opens: at
 * the surface's size, maximised, or over a remembered rectangle. A forced scale has to be set
 * before show_for_screen to affect the opening size. Each way of showing the window ends by giving
 * the Display the focus, since that is where key presses are handled.
 */
#include "widgets/lvq/app_window.h"

#include "widgets/lvq/display.h"
#include "widgets/lvq/surface_view.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

#include <cmath>

namespace lvq {

AppWindow::AppWindow(const QString &title) {
    setWindowTitle(title);
    setAttribute(Qt::WA_AcceptTouchEvents);
    display_ = new Display(nullptr);
    view_ = new SurfaceView(display_, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_);
    setMinimumSize(SURFACE_MIN_WINDOW_W, SURFACE_MIN_WINDOW_H);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    // F11 works wherever the focus is inside the window (the Display, its text box)
    auto *f11 = new QShortcut(QKeySequence(Qt::Key_F11), this);
    f11->setContext(Qt::ApplicationShortcut);
    QObject::connect(f11, &QShortcut::activated, this, [this] { set_full_screen(!isFullScreen()); });
}

void AppWindow::set_forced_scale(double scale) {
    // Zero, negative and NaN scales all become 0, which means fit to the window.
    forced_scale_ = scale > 0.0 ? scale : 0.0;
    view_->set_forced_scale(forced_scale_);
}

QSize AppWindow::opening_size() const {
    const double s = forced_scale_ > 0.0 ? forced_scale_ : 1.0;
    // Example: a surface 800 wide at scale 1.25 opens 1000 wide.
    return {static_cast<int>(std::lround(disp_get_hor_res() * s)),
            static_cast<int>(std::lround(disp_get_ver_res() * s))};
}

bool AppWindow::show_for_screen() {
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) return false;
    const QSize s = screen->size();
    const QSize want = opening_size();
    // Both sides must fit; one that is too small is enough to open maximised.
    if (s.width() >= want.width() && s.height() >= want.height()) {
        resize(want);
        show();
    } else {
        showMaximized();
    }
    display_->setFocus(Qt::OtherFocusReason);
    return true;
}

bool AppWindow::show_at(const QRect &geometry, bool full_screen) {
    if (!QGuiApplication::primaryScreen()) return false;
    setGeometry(geometry);
    if (full_screen)
        showFullScreen();
    else
        show();
    display_->setFocus(Qt::OtherFocusReason);
    return true;
}

void AppWindow::set_full_screen(bool on) {
    // Without this, asking a maximised window to leave full screen would reach showNormal() and
    // shrink it.
    if (on == isFullScreen()) return;
    if (on)
        showFullScreen();
    else
        showNormal();
    display_->setFocus(Qt::OtherFocusReason);
}

QRect AppWindow::remembered_geometry() const {
    // Full screen and maximised report the enlarged rectangle in geometry(), so the one to go back
    // to is taken instead.
    return isFullScreen() || isMaximized() ? normalGeometry() : geometry();
}

void AppWindow::closeEvent(QCloseEvent *e) {
    // Only records the wish and lets the window close; the flag is never reset here, so the owner
    // can read it afterwards through close_requested().
    close_requested_ = true;
    e->accept();
}

} // namespace lvq
