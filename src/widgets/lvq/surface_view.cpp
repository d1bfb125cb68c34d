#include "widgets/lvq/surface_view.h"

#include "widgets/lvq/display.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace lvq {

SurfaceFit surface_fit(QSize window, QSize surface, double forced_scale) {
    SurfaceFit f;
    if (surface.width() <= 0 || surface.height() <= 0 || window.width() <= 0 || window.height() <= 0)
        return f;
    const double fit = std::min(static_cast<double>(window.width()) / surface.width(),
                                static_cast<double>(window.height()) / surface.height());
    f.scale = forced_scale > 0.0 ? std::min(forced_scale, fit) : fit;
    // the corner on a whole pixel keeps the bars' edges and 1:1 drawing sharp
    f.x = std::floor((window.width() - surface.width() * f.scale) / 2.0);
    f.y = std::floor((window.height() - surface.height() * f.scale) / 2.0);
    return f;
}

QPointF surface_from_window(const SurfaceFit &fit, const QPointF &p) {
    return {(p.x() - fit.x) / fit.scale, (p.y() - fit.y) / fit.scale};
}

QRectF surface_rect_in_window(const SurfaceFit &fit, QSize surface) {
    return {fit.x, fit.y, surface.width() * fit.scale, surface.height() * fit.scale};
}

SurfaceView::SurfaceView(Display *display, QWidget *parent) : QGraphicsView(parent), display_(display) {
    auto *scene = new QGraphicsScene(this);
    scene->setBackgroundBrush(Qt::black);
    setScene(scene);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The widgets paint through this painter: only pictures get the smooth scaling; their own
    // drawing keeps the hints it sets itself, as at 1:1.
    setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    setBackgroundBrush(Qt::black);
    setFocusPolicy(Qt::StrongFocus);
    // touches go through the scene to the Display, mapped like the mouse
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    setMinimumSize(SURFACE_MIN_WINDOW_W, SURFACE_MIN_WINDOW_H);
    // The Display sits at (0, 0) of a frame item that carries the scale and the place, so that the
    // Display's own geometry stays the surface's.
    frame_ = new QGraphicsRectItem();
    frame_->setPen(Qt::NoPen);
    frame_->setFlag(QGraphicsItem::ItemHasNoContents);
    scene->addItem(frame_);
    proxy_ = scene->addWidget(display);
    proxy_->setParentItem(frame_);
    proxy_->setPos(0, 0);
    proxy_->setAcceptTouchEvents(true);
    proxy_->setFlag(QGraphicsItem::ItemIsFocusable);
    scene->setFocusItem(proxy_);
    refit();
}

SurfaceView::~SurfaceView() {
    // the scene goes with the view (its child); the proxy deletes a Display still inside it
}

Display *SurfaceView::release_display() {
    Display *d = display_;
    if (proxy_ && d) {
        if (!direct_) proxy_->setWidget(nullptr);
        d->setParent(nullptr);
    }
    direct_ = false;
    display_ = nullptr;
    return d;
}

void SurfaceView::set_forced_scale(double scale) {
    forced_scale_ = scale > 0.0 ? scale : 0.0;
    refit();
}

void SurfaceView::resizeEvent(QResizeEvent *e) {
    QGraphicsView::resizeEvent(e);
    refit();
}

void SurfaceView::refit() {
    const QSize surface = display_ ? display_->size() : QSize(1280, 800);
    const QSize win = viewport()->size();
    fit_ = surface_fit(win, surface, forced_scale_);
    // scene coordinates are window coordinates; only the Display's item is scaled and moved
    scene()->setSceneRect(0, 0, win.width(), win.height());
    resetTransform();
    if (frame_) {
        frame_->setScale(fit_.scale);
        frame_->setPos(fit_.x, fit_.y);
    }
    set_direct(display_ && fit_.scale == 1.0);
    if (direct_) display_->move(static_cast<int>(fit_.x), static_cast<int>(fit_.y));
    viewport()->update();
}

// At 1:1 the Display is a plain child of the viewport: Qt then repaints only the widgets that
// changed, straight onto the window (a meter bar alone), where through the scene every update
// repaints the proxy's whole exposed area through the scaled painter, several times the work.
void SurfaceView::set_direct(bool direct) {
    if (direct == direct_ || !display_ || !proxy_) return;
    const bool had_focus = display_->hasFocus();
    direct_ = direct;
    if (direct) {
        proxy_->setWidget(nullptr);
        display_->setParent(viewport());
        display_->show();
    } else {
        display_->setParent(nullptr);
        proxy_->setWidget(display_);
        scene()->setFocusItem(proxy_);
    }
    if (had_focus || isActiveWindow()) display_->setFocus(Qt::OtherFocusReason);
}

bool SurfaceView::over_text_box(const QPointF &sp) const {
    const QWidget *box = display_ ? display_->open_text_box() : nullptr;
    return box && box->isVisible() && QRectF(box->geometry()).contains(sp);
}

// The Display takes the pointer directly, mapped here: its objects are no widgets of their own to
// route to, and the same arithmetic serves presses, drags and the wheel.
bool SurfaceView::forward_mouse(QMouseEvent *e) {
    if (!display_) return false;
    const QPointF sp = surface_from_window(fit_, e->position());
    const bool press = e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick;
    if (press && !pressed_on_display_) {
        if (pressed_in_scene_ || over_text_box(sp)) {
            pressed_in_scene_ = true;
            return false;
        }
        // a press on a bar reaches nothing
        if (!QRectF(QPointF(0, 0), QSizeF(display_->size())).contains(sp)) return true;
        pressed_on_display_ = true;
    } else if (!press && pressed_in_scene_) {
        if (e->type() == QEvent::MouseButtonRelease && e->buttons() == Qt::NoButton)
            pressed_in_scene_ = false;
        return false;
    } else if (e->type() == QEvent::MouseMove && !pressed_on_display_ &&
               !QRectF(QPointF(0, 0), QSizeF(display_->size())).contains(sp)) {
        return true;
    }
    QMouseEvent m(e->type(), sp, e->globalPosition(), e->button(), e->buttons(), e->modifiers(),
                  e->pointingDevice());
    QCoreApplication::sendEvent(display_, &m);
    if (e->type() == QEvent::MouseButtonRelease && e->buttons() == Qt::NoButton) pressed_on_display_ = false;
    e->accept();
    return true;
}

void SurfaceView::mousePressEvent(QMouseEvent *e) {
    if (!forward_mouse(e)) QGraphicsView::mousePressEvent(e);
}

void SurfaceView::mouseDoubleClickEvent(QMouseEvent *e) {
    if (!forward_mouse(e)) QGraphicsView::mouseDoubleClickEvent(e);
}

void SurfaceView::mouseMoveEvent(QMouseEvent *e) {
    if (!forward_mouse(e)) QGraphicsView::mouseMoveEvent(e);
}

void SurfaceView::mouseReleaseEvent(QMouseEvent *e) {
    if (!forward_mouse(e)) QGraphicsView::mouseReleaseEvent(e);
}

void SurfaceView::wheelEvent(QWheelEvent *e) {
    const QPointF sp = surface_from_window(fit_, e->position());
    if (!display_ || over_text_box(sp)) return QGraphicsView::wheelEvent(e);
    QWheelEvent w(sp, e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(), e->modifiers(),
                  e->phase(), e->inverted(), e->source(), e->pointingDevice());
    QCoreApplication::sendEvent(display_, &w);
    e->accept();
}

QWidget *surface_host_window(QWidget *w) {
    if (!w) return nullptr;
    QWidget *top = w->window();
    if (QGraphicsProxyWidget *proxy = top->graphicsProxyWidget()) {
        if (proxy->scene() && !proxy->scene()->views().isEmpty())
            return proxy->scene()->views().first()->window();
    }
    return top;
}

} // namespace lvq
