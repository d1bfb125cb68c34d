#include "widgets/lvq/surface_view.h"

#include "widgets/lvq/display.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QResizeEvent>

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
    proxy_ = scene->addWidget(display);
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
        proxy_->setWidget(nullptr);
        d->setParent(nullptr);
    }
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
    if (proxy_) {
        proxy_->setScale(fit_.scale);
        proxy_->setPos(fit_.x, fit_.y);
    }
    viewport()->update();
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
