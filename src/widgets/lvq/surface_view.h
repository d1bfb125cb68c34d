#pragma once
// The host of the Display in a window of any size: the 1280 x 800 surface is drawn scaled to fit
// with its aspect kept (black bars on the rest). At exactly 1:1 the Display is a plain child of the
// view (cheapest repaints); at any other scale it lives in a graphics scene, so Qt paints
// every widget through a scaled painter at the screen's real resolution (text and shapes stay
// crisp) and maps mouse, wheel, key and touch events back to surface coordinates for it.
#include <QGraphicsView>
#include <QPointF>
#include <QRectF>
#include <QSize>

class QGraphicsProxyWidget;
class QGraphicsRectItem;

namespace lvq {

class Display;

// The smallest window the surface is drawn into (half size), and the scales a user may force.
constexpr int SURFACE_MIN_WINDOW_W = 640;
constexpr int SURFACE_MIN_WINDOW_H = 400;
constexpr double SURFACE_SCALE_MIN = 0.5;
constexpr double SURFACE_SCALE_MAX = 4.0;

// Where the surface sits in a window: its scale and the window point of its top-left corner.
struct SurfaceFit {
    double scale = 1.0;
    double x = 0.0;
    double y = 0.0;
};

// The fit of a surface in a window: the largest scale that shows all of it, or `forced_scale` when
// that is given (> 0) and the window holds it; centred, the corner on a whole window pixel.
SurfaceFit surface_fit(QSize window, QSize surface, double forced_scale = 0.0);
// A window point in surface coordinates, and the surface's rectangle in the window.
QPointF surface_from_window(const SurfaceFit &fit, const QPointF &window_point);
QRectF surface_rect_in_window(const SurfaceFit &fit, QSize surface);

class SurfaceView : public QGraphicsView {
public:
    // Takes the Display in; it keeps its surface size and coordinates. The view owns it unless
    // release_display() is called first.
    explicit SurfaceView(Display *display, QWidget *parent = nullptr);
    ~SurfaceView() override;
    Display *display() const { return display_; }
    // Gives the Display back unparented (for a Display owned elsewhere).
    Display *release_display();
    // 0: fit the window.
    void set_forced_scale(double scale);
    double forced_scale() const { return forced_scale_; }
    const SurfaceFit &fit() const { return fit_; }

protected:
    void resizeEvent(QResizeEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;

private:
    void refit();
    void set_direct(bool direct);
    bool over_text_box(const QPointF &surface_point) const;
    // Hands a pointer event to the Display in surface coordinates; false when the scene should
    // have it (the host text box, a real editor, takes its clicks and drags there).
    bool forward_mouse(QMouseEvent *e);

    Display *display_ = nullptr;
    QGraphicsRectItem *frame_ = nullptr;
    QGraphicsProxyWidget *proxy_ = nullptr;
    double forced_scale_ = 0.0;
    SurfaceFit fit_;
    bool pressed_on_display_ = false;
    bool pressed_in_scene_ = false;
    bool direct_ = false; // the Display is a child of the viewport, not in the scene (1:1)
};

// The real top-level window that shows `w` (through the view when w lives in a scene), for
// dialogs that must open as windows of their own rather than inside the scaled surface.
QWidget *surface_host_window(QWidget *w);

} // namespace lvq
