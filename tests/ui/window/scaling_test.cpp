// The surface drawn at any window size: the fit, the pointer mapping and that the same touches give
// the same mixer writes whatever the scale.
#include "pages_fixture.h"

#include "model/app_state.h"
#include "pages/layer_page.h"
#include "pages/pages.h"
#include "system/page_manager.h"
#include "widgets/channel_strip.h"
#include "widgets/lvq/app_window.h"
#include "widgets/lvq/surface_view.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTest>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace lvq;

namespace {

// ---------------------------------------------------------------- the fit

struct FitCase {
    // Window size in pixels.
    int w, h;
    // Requested scale; 0 leaves the choice to the fit.
    double forced;
    double scale;
    // Expected top-left corner of the surface in the window, which is the width of the left bar
    // and the height of the top one.
    double x, y;
};

// The scale is the smaller of width / 1280 and height / 800, and each offset is half the space
// left over, rounded down. For 3840 x 2160 the ratios are 3.0 and 2.7, so 2.7 wins; the surface is
// 3456 wide and x is (3840 - 3456) / 2 = 192. A forced 1.5 in 2560 x 1600 gives 1920 x 1200, hence
// 320 and 200.
TEST(SurfaceFit, the_surface_fills_the_window_with_its_aspect_kept_and_centred) {
    const FitCase cases[] = {
        {1280, 800, 0, 1.0, 0, 0},
        {640, 400, 0, 0.5, 0, 0},
        {2560, 1600, 0, 2.0, 0, 0},
        {1920, 1200, 0, 1.5, 0, 0},
        {1366, 768, 0, 0.96, 68, 0},       // bars left and right: (1366 -
                                           // 1228.8) / 2
        {641, 401, 0, 641.0 / 1280, 0, 0}, // width decides; the 0.19 px left over is no bar
        {3000, 800, 0, 1.0, 860, 0},
        {1280, 1000, 0, 1.0, 0, 100},
        {3840, 2160, 0, 2.7, 192, 0},
        {2560, 1600, 1.5, 1.5, 320, 200}, // a forced scale the window holds
        {1366, 768, 2.0, 0.96, 68, 0},    // one it does not: the fit
    };
    for (const FitCase &c : cases) {
        const SurfaceFit f = surface_fit(QSize(c.w, c.h), QSize(1280, 800), c.forced);
        EXPECT_DOUBLE_EQ(f.scale, c.scale) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(f.x, c.x) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(f.y, c.y) << c.w << "x" << c.h;
        const QRectF r = surface_rect_in_window(f, QSize(1280, 800));
        // The small allowance covers floating-point error where the surface ends exactly on the
        // window's edge.
        EXPECT_LE(r.right(), c.w + 1e-9);
        EXPECT_LE(r.bottom(), c.h + 1e-9);
    }
}

// ---------------------------------------------------------------- the window

// Records the points of the presses that reach the Display.
struct PressLog : QObject {
    // Positions are relative to the object the filter sits on, here the Display, so they are
    // already surface coordinates.
    std::vector<QPointF> points;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::MouseButtonPress)
            points.push_back(static_cast<QMouseEvent *>(e)->position());
        // Only listens: returning false lets the press go on to the Display.
        return false;
    }
};

// Follows Qt's rules for mouse events: a move names no button of its own but reports the left one
// as held, and a release no longer lists the button it lets go. sendEvent delivers before it
// returns and does not take ownership, so the event can live on the stack.
void send_window_mouse(QWidget *target, QEvent::Type type, const QPointF &p) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, p, target->mapToGlobal(p), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
}

// One press in one window size, with the point given in window pixels.
struct MapCase {
    int w, h;
    QPoint window;
    bool reaches;    // false: a press on a bar reaches nothing
    QPoint expected; // the surface point the Display sees (whole pixels, rounded down)
};

// A window point maps to (point - offset) / scale. At 1366 x 768 the point (164, 96) gives (164 -
// 68) / 0.96 = 100 and 96 / 0.96 = 100. At 3000 x 800 the surface covers columns 860 to 2139, so
// 859 is the last column of the left bar.
TEST(AppWindowScaling, presses_in_window_coordinates_reach_the_display_in_surface_coordinates) {
    const MapCase cases[] = {
        {1280, 800, {0, 0}, true, {0, 0}},
        {1280, 800, {1279, 799}, true, {1279, 799}},
        {1366, 768, {68, 0}, true, {0, 0}},
        {1366, 768, {1295, 767}, true, {1278, 798}}, // 1227 / 0.96 = 1278.1, 767 / 0.96 = 798.96
        {1366, 768, {164, 96}, true, {100, 100}},
        {1366, 768, {30, 300}, false, {}},   // the left bar
        {1366, 768, {1340, 300}, false, {}}, // the right bar
        {641, 401, {1, 1}, true, {1, 1}},    // 1 / 0.50078 = 1.997
        {641, 401, {640, 400}, true, {1278, 798}},
        {3000, 800, {860, 0}, true, {0, 0}},
        {3000, 800, {2139, 799}, true, {1279, 799}},
        {3000, 800, {859, 400}, false, {}},
        {3000, 800, {2141, 400}, false, {}},
        {2560, 1600, {3, 5}, true, {1, 2}},
    };
    for (const MapCase &c : cases) {
        AppWindow win(QStringLiteral("KT-M20"));
        win.resize(c.w, c.h);
        win.show();
        QCoreApplication::processEvents();
        // The expected points hold only if the viewport fills the window from its top-left corner;
        // a frame or scroll bar would shift them.
        ASSERT_EQ(win.view()->viewport()->size(), QSize(c.w, c.h));
        ASSERT_EQ(win.view()->viewport()->mapTo(&win, QPoint(0, 0)), QPoint(0, 0));
        PressLog log;
        win.display()->installEventFilter(&log);
        QWidget *vp = win.view()->viewport();
        send_window_mouse(vp, QEvent::MouseButtonPress, c.window);
        send_window_mouse(vp, QEvent::MouseButtonRelease, c.window);
        win.display()->removeEventFilter(&log);
        if (!c.reaches) {
            EXPECT_TRUE(log.points.empty())
                << c.w << "x" << c.h << " " << c.window.x() << "," << c.window.y();
            continue;
        }
        // Exactly one, so a press that is lost or delivered twice fails here, before front() is
        // read.
        ASSERT_EQ(log.points.size(), 1u) << c.w << "x" << c.h << " " << c.window.x() << "," << c.window.y();
        const QPointF p = log.points.front();
        // The cast drops the fraction, which for these non-negative points is rounding down: (3,
        // 5) at scale 2 arrives as (1.5, 2.5) and counts as (1, 2).
        EXPECT_EQ(QPoint(static_cast<int>(p.x()), static_cast<int>(p.y())), c.expected)
            << c.w << "x" << c.h << " " << c.window.x() << "," << c.window.y() << " got " << p.x() << ","
            << p.y();
    }
}

TEST(AppWindowScaling, touches_reach_the_display_in_surface_coordinates) {
    AppWindow win(QStringLiteral("KT-M20"));
    win.resize(1366, 768);
    win.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    // Qt does not deliver touch events to a widget without this attribute.
    win.display()->setAttribute(Qt::WA_AcceptTouchEvents);
    struct TouchLog : QObject {
        std::vector<std::pair<QEvent::Type, QPointF>> seen;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::TouchBegin || e->type() == QEvent::TouchUpdate ||
                e->type() == QEvent::TouchEnd) {
                const auto *t = static_cast<QTouchEvent *>(e);
                if (!t->points().isEmpty()) seen.emplace_back(e->type(), t->points().front().position());
                // An accepted TouchBegin is what makes Qt send the later updates and the end to
                // the same widget.
                e->accept();
                return true;
            }
            return false;
        }
    } log;
    win.display()->installEventFilter(&log);
    // one device for the whole run, as Qt keeps devices registered until it quits
    static QPointingDevice *dev = QTest::createTouchDevice();
    // Each statement sends one event, as the temporary sequence commits when it is destroyed. The
    // second point maps to (260 - 68) / 0.96 = 200 and 192 / 0.96 = 200.
    QTest::touchEvent(&win, dev).press(0, QPoint(164, 96), &win);
    QTest::touchEvent(&win, dev).move(0, QPoint(260, 192), &win);
    QTest::touchEvent(&win, dev).release(0, QPoint(260, 192), &win);
    win.display()->removeEventFilter(&log);
    ASSERT_EQ(log.seen.size(), 3u);
    EXPECT_EQ(log.seen[0].first, QEvent::TouchBegin);
    EXPECT_NEAR(log.seen[0].second.x(), 100.0, 1e-6);
    EXPECT_NEAR(log.seen[0].second.y(), 100.0, 1e-6);
    EXPECT_NEAR(log.seen[1].second.x(), 200.0, 1e-6);
    EXPECT_NEAR(log.seen[1].second.y(), 200.0, 1e-6);
    EXPECT_EQ(log.seen[2].first, QEvent::TouchEnd);
    EXPECT_NEAR(log.seen[2].second.x(), 200.0, 1e-6);
}

TEST(AppWindowScaling, the_window_resizes_down_to_half_the_surface_and_toggles_full_screen) {
    AppWindow win(QStringLiteral("KT-M20"));
    EXPECT_EQ(win.minimumSize(), QSize(640, 400));
    // Below the minimum in both directions, so Qt holds the window at 640 x 400, the surface at
    // scale 0.5.
    win.resize(300, 200);
    EXPECT_EQ(win.size(), QSize(640, 400));
    win.resize(1366, 768);
    win.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(win.display()->size(), QSize(1280, 800)); // the surface keeps its size
    // Taken while the window is still normal; in full screen the remembered size must stay this
    // one and not become the screen's.
    const QRect normal = win.remembered_geometry();
    win.set_full_screen(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(win.isFullScreen());
    EXPECT_EQ(win.remembered_geometry().size(), normal.size());
    win.set_full_screen(false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(win.isFullScreen());
}

// At exactly 1:1 the Display is a plain child widget, so Qt repaints a changed meter bar alone;
// any other scale goes through the scene. Resizing moves it back and forth without losing it.
TEST(AppWindowScaling, the_display_is_drawn_directly_at_one_to_one_and_through_the_scene_otherwise) {
    // One window lives through all the steps, since the moves between the two ways of drawing are
    // what is tested.
    AppWindow win(QStringLiteral("KT-M20"));
    struct step {
        QSize size;
        bool in_scene;
    };
    // Covers each kind of change: into the scene, out of it, and from one scaled size to another
    // without leaving it.
    const step steps[] = {{{1280, 800}, false}, {{1366, 768}, true}, {{1280, 800}, false},
                          {{2560, 1600}, true}, {{1400, 900}, true}, {{1280, 800}, false}};
    win.show();
    for (const step &st : steps) {
        win.resize(st.size);
        QCoreApplication::processEvents();
        SCOPED_TRACE(st.size.width());
        EXPECT_EQ(win.display()->graphicsProxyWidget() != nullptr, st.in_scene);
        // Qt hides a widget when its parent changes, so the Display has to be shown again after
        // each move.
        EXPECT_TRUE(win.display()->isVisible());
        EXPECT_EQ(win.display()->size(), QSize(1280, 800));
    }
}

// ---------------------------------------------------------------- the same touches at any scale

// What one gesture did: the words written, the row's scroll and the page shown.
struct outcome {
    // Kept in the order written, so a different order also counts as a difference.
    std::vector<std::pair<uint16_t, uint16_t>> written;
    coord_t scroll_x = 0;
    int32_t page = -1;
};

enum class gesture { fader_drag, mute_tap, row_swipe };

// Surface points of a gesture, on even pixels so that every scale of the table maps them to whole
// window pixels.
std::vector<QPoint> script_of(gesture g) {
    // Clears the lowest bit, so 431 becomes 430. That is 215 at scale 0.5 and 645 at 1.5, both
    // whole. The steps added below are even too, so later points stay whole as well.
    auto even = [](QPoint p) { return QPoint(p.x() & ~1, p.y() & ~1); };
    // Reads positions from the live layout, so the layer page must already be open and laid out.
    Obj *s = layer_page_strip(0, 2);
    switch (g) {
    case gesture::fader_drag: {
        const QPoint k = even(pages_test::fader_knob_point(channel_strip_get_fader(s)));
        return {k, k + QPoint(0, 20), k + QPoint(0, 40), k + QPoint(0, 60), k + QPoint(0, 80)};
    }
    case gesture::mute_tap: {
        const QPoint c = even(ui_test_center(channel_strip_get_mute_button(s)));
        // The same point twice: the player then sends a move that goes nowhere between press and
        // release.
        return {c, c};
    }
    case gesture::row_swipe: {
        const QPoint n = even(ui_test_center(channel_strip_get_name_button(s)));
        return {n, n - QPoint(40, 0), n - QPoint(80, 0), n - QPoint(120, 0)};
    }
    }
    return {};
}

// The whole interface on the layer page, the gesture played either on the Display itself (scale 0)
// or on a window of the surface's size times the scale, in window coordinates.
struct GestureRun : pages_test::PageShell {
    // Makes the fixture a concrete class, as TestBody is pure virtual in ::testing::Test; that
    // lets run_gesture create it outside a TEST macro.
    void TestBody() override {}

    // Opens the page, reads the gesture's points, plays them in equal time steps and collects the
    // result. Direct and scaled runs share the same sequence and timing, so only the path of the
    // input differs.
    outcome play(gesture g, double scale) {
        pages_test::register_recording_pages();
        ui_switch_page(PAGE_HOME_LAYER, 0);
        ui_test_advance(40);
        const std::vector<QPoint> script = script_of(g);
        // Drops what opening the page has sent, so that only the gesture's own writes are
        // compared.
        sent.clear();

        std::unique_ptr<SurfaceView> view;
        const bool was_visible = display->isVisible();
        // With scale 0 no view is made, and a null view is what sends the points straight to the
        // Display below.
        if (scale > 0) {
            view = std::make_unique<SurfaceView>(display.get());
            view->resize(static_cast<int>(std::lround(1280 * scale)),
                         static_cast<int>(std::lround(800 * scale)));
            view->show();
            QCoreApplication::processEvents();
        }
        auto send = [&](QEvent::Type type, const QPoint &p) {
            if (!view) {
                type == QEvent::MouseButtonPress ? ui_test_press(p)
                : type == QEvent::MouseMove      ? ui_test_move(p)
                                                 : ui_test_release(p);
                return;
            }
            const SurfaceFit &f = view->fit();
            // The reverse of the view's own mapping: surface point times scale plus offset. At 1.5
            // the surface x of 430 is sent as offset + 645.
            send_window_mouse(view->viewport(), type, QPointF(f.x + p.x() * f.scale, f.y + p.y() * f.scale));
        };
        send(QEvent::MouseButtonPress, script.front());
        ui_test_advance(20);
        for (size_t i = 1; i < script.size(); ++i) {
            send(QEvent::MouseMove, script[i]);
            ui_test_advance(20);
        }
        send(QEvent::MouseButtonRelease, script.back());
        ui_test_advance(800); // the throw of a swipe ends, the senders run
        outcome o{written(), obj_get_scroll_x(layer_page_layer(0)), pages_test::g_entered.page};
        if (view) {
            // The Display belongs to the fixture, so the view must hand it back before it is
            // destroyed at the end of this function; the visibility noted at the start is then
            // restored.
            view->release_display();
            display->setVisible(was_visible);
        }
        return o;
    }
};

// Each run gets a new shell, with SetUp and TearDown called by hand since the test runner does not
// manage this object. No scroll position or fader level is carried from one scale to the next.
outcome run_gesture(gesture g, double scale) {
    GestureRun run;
    run.SetUp();
    outcome o = run.play(g, scale);
    run.TearDown();
    return o;
}

struct GestureCase {
    const char *name;
    gesture g;
};

class SameTouchesAtAnyScale : public ::testing::TestWithParam<GestureCase> {};

TEST_P(SameTouchesAtAnyScale, give_the_same_writes_scroll_and_page_as_on_the_display_itself) {
    const outcome direct = run_gesture(GetParam().g, 0);
    // the gesture did something to compare
    if (GetParam().g == gesture::row_swipe)
        EXPECT_GT(direct.scroll_x, 0);
    else
        EXPECT_FALSE(direct.written.empty());
    // 1.0 is not a repeat of the direct run: it still sends window mouse events through a view.
    for (double scale : {1.0, 0.5, 1.5, 2.0}) {
        const outcome scaled = run_gesture(GetParam().g, scale);
        EXPECT_EQ(scaled.written, direct.written) << "scale " << scale;
        EXPECT_EQ(scaled.scroll_x, direct.scroll_x) << "scale " << scale;
        EXPECT_EQ(scaled.page, direct.page) << "scale " << scale;
    }
}

INSTANTIATE_TEST_SUITE_P(Gestures, SameTouchesAtAnyScale,
                         ::testing::Values(GestureCase{"fader_drag", gesture::fader_drag},
                                           GestureCase{"mute_tap", gesture::mute_tap},
                                           GestureCase{"row_swipe", gesture::row_swipe}),
                         [](const ::testing::TestParamInfo<GestureCase> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
