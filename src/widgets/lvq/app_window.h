#pragma once
// The application window: a resizable top-level widget showing the Display through a SurfaceView,
// scaled to fit with its aspect kept. F11 toggles a borderless full screen.
#include <QRect>
#include <QWidget>

namespace lvq {

class Display;
class SurfaceView;

class AppWindow : public QWidget {
public:
    explicit AppWindow(const QString &title);
    Display *display() const { return display_; }
    SurfaceView *view() const { return view_; }
    // Shows the surface at 1:1 (or at the forced scale) when the primary screen is large enough,
    // maximised otherwise; false without a primary screen (the caller treats it as a window failure).
    bool show_for_screen();
    // Shows the window over `geometry` (already clamped to a screen), in full screen when asked.
    bool show_at(const QRect &geometry, bool full_screen);
    // 0: the surface fits the window; otherwise the surface is drawn at this scale while the
    // window holds it, and the window opens at the surface's size times the scale.
    void set_forced_scale(double scale);
    void set_full_screen(bool on);
    // The window's size and place outside full screen and maximised, to remember for the next start.
    QRect remembered_geometry() const;
    bool close_requested() const { return close_requested_; }

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QSize opening_size() const;

    Display *display_ = nullptr;
    SurfaceView *view_ = nullptr;
    bool close_requested_ = false;
    double forced_scale_ = 0.0;
};

} // namespace lvq
