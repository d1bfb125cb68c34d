// Two fingers on the fader layer: two faders, or a fader and a pan, move at once as on a console,
// and a finger on a fader another finger is moving leaves it alone.
#include "pages_fixture.h"

#include "model/param.h"
#include "model/param_set.h"
#include "model/strip.h"
#include "model/ui_hooks.h"
#include "pages/layer_page.h"
#include "system/page_manager.h"
#include "widgets/channel_strip.h"
#include "widgets/fader.h"

#include "touch_screen.h"

#include <memory>

using namespace lvq;
using pages_test::PageShell;

namespace {

ParamId level_word(int index) {
    return strip_level_word(STRIP_GROUP_INPUT, index);
}
// the input strip's pan word
ParamId pan_word(int index) {
    return param_strip_word(STRIP_GROUP_INPUT, index, 7);
}

struct LayerTouchTest : PageShell {
    void SetUp() override {
        PageShell::SetUp();
        pages_test::register_recording_pages();
        ui_switch_page(PAGE_HOME_LAYER, 0);
        ui_test_advance(40);
    }
    static Obj *fader(int pos) { return channel_strip_get_fader(layer_page_strip(0, pos)); }
    static QPoint knob(int pos) { return pages_test::fader_knob_point(fader(pos)); }
    std::unique_ptr<ui_test::Fingers> fingers_;
    ui_test::Fingers &fingers() {
        if (!fingers_) fingers_ = std::make_unique<ui_test::Fingers>(display.get());
        return *fingers_;
    }
    void press(int id, const QPoint &p) { fingers().press(id, p); }
    void move(int id, const QPoint &p) { fingers().move(id, p); }
    void release(int id, const QPoint &p) { fingers().release(id, p); }
    // Both fingers move together, one step per read.
    void drag_both(QPoint a0, QPoint a1, QPoint b0, QPoint b1, int steps = 6) {
        press(0, a0);
        press(1, b0);
        ui_test_advance(40);
        for (int i = 1; i <= steps; ++i) {
            move(0, a0 + (a1 - a0) * i / steps);
            move(1, b0 + (b1 - b0) * i / steps);
            ui_test_advance(35);
        }
        release(0, a1);
        release(1, b1);
        ui_test_advance(40);
    }
};

} // namespace

TEST_F(LayerTouchTest, two_fingers_move_two_faders_to_different_levels_at_once) {
    param_image[level_word(1)] = 0x8000 | 1200;
    param_image[level_word(3)] = 1200;
    ui_notify_param(level_word(1));
    ui_notify_param(level_word(3));
    ui_test_advance(40);
    const QPoint a = knob(1), b = knob(3);
    const int bottom = fader(1)->coords().y2 - 2;
    const int top = fader(3)->coords().y1 + 2;
    drag_both(a, QPoint(a.x(), bottom), b, QPoint(b.x(), top));
    EXPECT_EQ(fader_get_value(fader(1)), -1200);
    EXPECT_EQ(fader_get_value(fader(3)), 100);
    // strip 1's flag bit stays, its level reads minus infinity; strip 3 is at the top of the travel
    EXPECT_EQ(param_image[level_word(1)], 0x8000);
    EXPECT_EQ(param_image[level_word(3)] & 0x8000, 0);
    EXPECT_GT(param_image[level_word(3)], 1200);
    ui_test_advance(60);
    bool wrote1 = false, wrote3 = false;
    for (const auto &[id, v] : written()) {
        wrote1 |= id == level_word(1);
        wrote3 |= id == level_word(3);
    }
    EXPECT_TRUE(wrote1);
    EXPECT_TRUE(wrote3);
}

TEST_F(LayerTouchTest, a_fader_and_a_pan_move_at_once) {
    Obj *pan = channel_strip_get_pan_slider(layer_page_strip(0, 4));
    const Area &pa = pan->coords();
    const QPoint p0((pa.x1 + pa.x2) / 2, (pa.y1 + pa.y2) / 2);
    const QPoint k = knob(2);
    drag_both(k, QPoint(k.x(), fader(2)->coords().y2 - 2), p0, QPoint(pa.x2 - 2, p0.y()));
    EXPECT_EQ(fader_get_value(fader(2)), -1200);
    const int32_t p = channel_strip_get_pan(layer_page_strip(0, 4));
    EXPECT_GT(p, 50);
    EXPECT_EQ(param_image[pan_word(4)], 100 + p);
}

TEST_F(LayerTouchTest, a_second_finger_on_a_fader_being_moved_does_nothing_to_it) {
    const QPoint k = knob(3);
    const Area &fa = fader(3)->coords();
    const int bottom = fa.y2 - 2;
    press(0, k);
    ui_test_advance(40);
    move(0, QPoint(k.x(), k.y() + 40));
    ui_test_advance(40);
    const int32_t after_first = fader_get_value(fader(3));
    EXPECT_LT(after_first, 0);
    // the second finger lands on the same fader and sweeps it to the bottom
    press(1, QPoint(k.x(), fa.y1 + 20));
    ui_test_advance(40);
    for (int y = fa.y1 + 40; y <= bottom; y += 60) {
        move(1, QPoint(k.x(), y));
        ui_test_advance(35);
    }
    EXPECT_EQ(fader_get_value(fader(3)), after_first);
    release(1, QPoint(k.x(), bottom));
    ui_test_advance(40);
    // the first finger's drag goes on after the second lifts
    move(0, QPoint(k.x(), fa.y1 + 2));
    ui_test_advance(40);
    EXPECT_EQ(fader_get_value(fader(3)), 100);
    move(0, QPoint(k.x(), k.y()));
    ui_test_advance(40);
    release(0, QPoint(k.x(), k.y()));
    ui_test_advance(40);
    EXPECT_EQ(fader_get_value(fader(3)), 0);
}
