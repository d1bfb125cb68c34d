/*
 * Drives a turntable widget on the fake clock and checks its fields, areas and pixels. Angles are
 * tenths of a degree: play swings the tonearm from 3400 to 3600 in 500 ms, and its arrival resumes
 * a paused 80 ms timer that adds 20 to the record angle per tick. Stop pauses that timer at once
 * and swings the arm back. Time is stepped with ui_test_advance, so the expected angles are exact
 * numbers. Later tests cover interrupted swings, missing pictures and deletion while animations
 * run.
 */
#include "tiles_fixture.h"

#include "ui_env.h"

#include "widgets/turntable.h"

#include <QPointer>

#include <string>

using namespace lvq;
using tiles_test::pixel565;
using tiles_test::TilesTest;

namespace {

// obj and tt are one object seen through two types. It sits at (100, 100), so adding 100 turns
// widget coordinates into screenshot coordinates.
struct TurntableTest : TilesTest {
    Obj *obj = nullptr;
    Turntable *tt = nullptr;

    void SetUp() override {
        TilesTest::SetUp();
        obj = turntable_create(scr);
        tt = dynamic_cast<Turntable *>(obj);
        obj_set_pos(obj, 100, 100);
        obj_set_size(obj, 288, 256);
        pass();
    }
    // The tonearm angle of a linear 500 ms swing after `ms` of animation time.
    static int32_t swing(int32_t from, int32_t to, int32_t ms) {
        // Progress is a whole number from 0 to 1024, and both steps round: 30 ms gives t = 61, so
        // a rise from 3400 gives 3400 + (12200 >> 10) = 3411. On the way down the shift rounds
        // towards minus infinity: -12200 >> 10 is -12, giving 3588. From 500 ms on, the clamp
        // yields exactly the end value.
        const int32_t t = std::min(ms, 500) * 1024 / 500;
        return from + ((t * (to - from)) >> 10);
    }
    // Advances to the next animation step and returns the ms advanced.
    static void steps(int n) { ui_test_advance(30 * n); }
};

TEST_F(TurntableTest, creation_gives_a_still_record_an_arm_at_rest_and_a_paused_timer) {
    // The default size needs a fresh widget, because SetUp has already resized obj.
    Obj *fresh = turntable_create(scr);
    pass();
    EXPECT_EQ(obj_get_width(fresh), 96);
    EXPECT_EQ(obj_get_height(fresh), 96);
    ASSERT_NE(tt, nullptr);
    EXPECT_EQ(tt->record_angle, 0);
    EXPECT_EQ(tt->tonearm_angle, TURNTABLE_ARM_REST);
    EXPECT_EQ(tt->playing, 0);
    ASSERT_NE(tt->spin_timer, nullptr);
    EXPECT_TRUE(tt->spin_timer->paused);
    EXPECT_EQ(tt->spin_timer->period, 80u);
    // -1 means no end to the repeats; at 20 per 80 ms a whole turn takes 180 ticks, or 14.4 s.
    EXPECT_EQ(tt->spin_timer->repeat_count, -1);
    EXPECT_EQ(obj->get_style_bg_opa(), LV_OPA_TRANSP);
    EXPECT_EQ(obj->get_style_border_opa(), LV_OPA_TRANSP);
}

TEST_F(TurntableTest, the_three_pictures_come_from_the_volume_in_their_sizes) {
    EXPECT_EQ(turntable_record_image()->image.size(), QSize(240, 240));
    EXPECT_EQ(turntable_mask_image()->image.size(), QSize(234, 234));
    EXPECT_EQ(turntable_tonearm_image()->image.size(), QSize(102, 200));
    EXPECT_TRUE(turntable_record_image()->image.hasAlphaChannel());
}

TEST_F(TurntableTest, the_pictures_are_placed_around_the_widget_s_centre) {
    // 288 x 256: the 240 record leaves 24 at the sides and 8 above
    EXPECT_EQ(tt->record_area(), (Area{24, 8, 263, 247}));
    // The 234 mask is centred too: (288 - 234) / 2 = 27 and (256 - 234) / 2 = 11. Corners are
    // inclusive, so the right edge is 27 + 233 = 260.
    EXPECT_EQ(tt->mask_area(), (Area{27, 11, 260, 244}));
    EXPECT_EQ(tt->tonearm_area(), (Area{24 + 120 + 42, 10, 24 + 120 + 42 + 101, 209}));
    // a small widget puts the pictures partly outside it (the pages make it large enough)
    obj_set_size(obj, 96, 96);
    pass();
    // (96 - 240) / 2 = -72: the offset goes negative instead of being clamped to the widget.
    EXPECT_EQ(tt->record_area(), (Area{-72, -72, 167, 167}));
}

TEST_F(TurntableTest, the_arm_on_the_record_is_drawn_unrotated_with_its_plain_area_as_clip) {
    tt->tonearm_angle = 3600;
    EXPECT_EQ(tt->tonearm_clip(), tt->tonearm_area());
    // Two whole turns must count as unrotated just like one.
    tt->tonearm_angle = 7200;
    EXPECT_EQ(tt->tonearm_clip(), tt->tonearm_area());
}

TEST_F(TurntableTest, the_arm_at_rest_is_clipped_to_its_turned_corners) {
    const Area a = tt->tonearm_area();
    const Point pivot{a.x1 + TURNTABLE_PIVOT_X, a.y1 + TURNTABLE_PIVOT_Y};
    Point c[4] = {{a.x1, a.y1}, {a.x2, a.y1}, {a.x1, a.y2}, {a.x2, a.y2}};
    // Starts inside out, so the first corner sets all four sides.
    Area box{LV_COORD_MAX, LV_COORD_MAX, LV_COORD_MIN, LV_COORD_MIN};
    for (Point &p : c) {
        // A zoom of 256 is full size, so the corners are only turned. The extremes of a turned
        // rectangle lie at its corners, which makes four points enough.
        point_transform(&p, TURNTABLE_ARM_REST, 256, &pivot);
        box = {std::min(box.x1, p.x), std::min(box.y1, p.y), std::max(box.x2, p.x), std::max(box.y2, p.y)};
    }
    EXPECT_EQ(tt->tonearm_clip(), box);
    // turned 20 degrees counter-clockwise about a pivot near its top right: the foot swings right
    EXPECT_GT(box.x2, a.x2);
    EXPECT_NE(box, a);
}

TEST_F(TurntableTest, play_swings_the_arm_onto_the_record_and_the_record_turns_only_when_it_arrives) {
    turntable_play(obj);
    EXPECT_EQ(tt->playing, 1);
    EXPECT_EQ(tt->tonearm_angle, TURNTABLE_ARM_REST); // the start value at once
    // Sixteen steps end at 480 ms, short of the 500 ms swing, so the record may not have moved in
    // any of them.
    for (int k = 1; k <= 16; ++k) {
        steps(1);
        EXPECT_EQ(tt->tonearm_angle, swing(3400, 3600, 30 * k)) << "step " << k;
        EXPECT_EQ(tt->record_angle, 0) << "step " << k;
        EXPECT_TRUE(tt->spin_timer->paused);
    }
    steps(1); // 510 ms: the arm lies on the record
    EXPECT_EQ(tt->tonearm_angle, TURNTABLE_ARM_ON_RECORD);
    EXPECT_FALSE(tt->spin_timer->paused);
    // paused longer than its period, the timer fires in the very next pass
    ui_test_advance(5);
    EXPECT_EQ(tt->record_angle, 20);
    ui_test_advance(80);
    EXPECT_EQ(tt->record_angle, 40);
    // Ten periods: 40 + 10 * 20 = 240.
    ui_test_advance(800);
    EXPECT_EQ(tt->record_angle, 240);
}

TEST_F(TurntableTest, stop_halts_the_record_at_once_and_swings_the_arm_back) {
    turntable_play(obj);
    ui_test_advance(1000);
    const int32_t angle = tt->record_angle;
    ASSERT_GT(angle, 0);
    turntable_stop(obj);
    EXPECT_EQ(tt->playing, 0);
    EXPECT_TRUE(tt->spin_timer->paused);
    EXPECT_EQ(tt->tonearm_angle, TURNTABLE_ARM_ON_RECORD);
    // The 17th step is at 510 ms, where the clamp in swing() gives exactly 3400.
    for (int k = 1; k <= 17; ++k) {
        steps(1);
        EXPECT_EQ(tt->tonearm_angle, swing(3600, 3400, 30 * k)) << "step " << k;
    }
    EXPECT_EQ(tt->tonearm_angle, TURNTABLE_ARM_REST);
    ui_test_advance(1000);
    EXPECT_EQ(tt->record_angle, angle);
    EXPECT_EQ(anim_count_running(), 0);
}

struct WrapCase {
    int32_t before;
    int32_t after;
};

TEST_F(TurntableTest, the_record_angle_wraps_past_a_whole_turn_and_never_takes_zero) {
    // From 3600 on a turn is subtracted, and a result of 0 becomes 1: 3590 + 20 = 3610 gives 10,
    // while 3580 + 20 = 3600 gives 1.
    const WrapCase cases[] = {{0, 20}, {1, 21}, {3560, 3580}, {3580, 1}, {3581, 1}, {3590, 10}};
    timer_resume(tt->spin_timer);
    for (const WrapCase &c : cases) {
        tt->record_angle = c.before;
        // Makes the timer due in the next pass; the 5 ms that follow are far below its period, so
        // each case gets a single tick.
        timer_ready(tt->spin_timer);
        ui_test_advance(5);
        EXPECT_EQ(tt->record_angle, c.after) << c.before;
    }
}

TEST_F(TurntableTest, a_whole_turn_of_spinning_never_shows_angle_zero) {
    turntable_play(obj);
    ui_test_advance(520);
    for (int i = 0; i < 200; ++i) { // more than one turn of 180 steps
        ui_test_advance(80);
        EXPECT_NE(tt->record_angle, 0);
        EXPECT_GE(tt->record_angle, 1);
        EXPECT_LT(tt->record_angle, 3600);
    }
}

TEST_F(TurntableTest, a_stop_during_the_play_swing_keeps_the_record_still_when_that_swing_arrives) {
    turntable_play(obj);
    ui_test_advance(200);
    turntable_stop(obj);
    // The stop swing runs from 200 to 700 ms, so at 800 ms both swings are past their end.
    ui_test_advance(600); // the play swing has ended meanwhile
    EXPECT_TRUE(tt->spin_timer->paused);
    EXPECT_EQ(tt->record_angle, 0);
    EXPECT_EQ(tt->tonearm_angle, TURNTABLE_ARM_REST);
    EXPECT_EQ(anim_count_running(), 0);
}

TEST_F(TurntableTest, a_play_during_the_stop_swing_ends_on_the_record_and_turns_it) {
    turntable_play(obj);
    ui_test_advance(600);
    turntable_stop(obj);
    ui_test_advance(100);
    turntable_play(obj);
    ui_test_advance(600);
    EXPECT_EQ(tt->tonearm_angle, TURNTABLE_ARM_ON_RECORD);
    EXPECT_FALSE(tt->spin_timer->paused);
    const int32_t a = tt->record_angle;
    // Two periods of 20 each.
    ui_test_advance(160);
    EXPECT_EQ(tt->record_angle, a + 40);
}

TEST_F(TurntableTest, a_click_does_nothing) {
    ui_test_click(center(obj));
    ui_test_advance(600);
    EXPECT_EQ(tt->record_angle, 0);
    EXPECT_EQ(tt->tonearm_angle, TURNTABLE_ARM_REST);
    EXPECT_TRUE(tt->spin_timer->paused);
}

TEST_F(TurntableTest, the_drawing_turns_with_the_record_and_the_arm) {
    const Area rec = tt->record_area();
    const Area arm = tt->tonearm_area();
    auto region = [&](const QImage &s, const Area &a) {
        return s.copy(100 + a.x1, 100 + a.y1, a.width(), a.height());
    };
    const QImage rest = shot();
    // something is drawn: the record's area is not the screen's plain background
    const color_t bg = pixel565(rest, 50, 50);
    // Samples a grid of 30 x 30 points, of which more than 100 must differ from the background.
    int drawn = 0;
    for (int y = rec.y1; y <= rec.y2; y += 8)
        for (int x = rec.x1; x <= rec.x2; x += 8)
            if (pixel565(rest, 100 + x, 100 + y) != bg) ++drawn;
    EXPECT_GT(drawn, 100);

    tt->tonearm_angle = TURNTABLE_ARM_ON_RECORD;
    // The angle was written straight into the field, so the redraw has to be requested here.
    obj_invalidate(obj);
    const QImage on = shot();
    EXPECT_NE(region(rest, arm), region(on, arm));

    tt->record_angle = 900;
    obj_invalidate(obj);
    const QImage turned = shot();
    EXPECT_NE(region(on, rec), region(turned, rec));
    // nothing is drawn outside the widget
    EXPECT_EQ(pixel565(turned, 99, 150), bg);
    // The widget covers x = 100 to 387, so 99 and 388 are the first columns outside it.
    EXPECT_EQ(pixel565(turned, 100 + 288, 150), bg);
}

bool failing_loader(const char *, QByteArray *) {
    return false;
}

TEST_F(TurntableTest, without_its_pictures_a_turntable_draws_nothing_and_still_animates) {
    // Dropping the loaded pictures comes first, so that the new turntable has to go through the
    // failing loader.
    turntable_forget_pictures();
    img_set_loader(failing_loader);
    Obj *bare = turntable_create(scr);
    Turntable *b = dynamic_cast<Turntable *>(bare);
    obj_set_pos(bare, 500, 100);
    obj_set_size(bare, 288, 256);
    pass();
    EXPECT_TRUE(turntable_record_image()->image.isNull());
    // The placement does not depend on the loaded picture: it is the same with a null image.
    EXPECT_EQ(b->record_area(), (Area{24, 8, 263, 247}));
    shot();
    turntable_play(bare);
    ui_test_advance(700);
    EXPECT_EQ(b->tonearm_angle, TURNTABLE_ARM_ON_RECORD);
    EXPECT_GT(b->record_angle, 0);
    shot();
    // the next turntable reads the volume again
    ui_test::mount_builtin_assets();
    turntable_create(scr);
    EXPECT_EQ(turntable_record_image()->image.size(), QSize(240, 240));
}

TEST_F(TurntableTest, deleting_a_turntable_with_a_swing_and_a_turning_record_leaves_nothing_behind) {
    // This count already includes the timer of obj, hence one less than it at the end.
    const int timers = sched_timer_count();
    Obj *t2 = turntable_create(scr);
    EXPECT_EQ(sched_timer_count(), timers + 1);
    turntable_play(t2);
    turntable_play(obj);
    ui_test_advance(100);
    EXPECT_EQ(anim_count_running(), 2);
    obj_del(t2);
    EXPECT_EQ(sched_timer_count(), timers);
    EXPECT_EQ(anim_count_running(), 1);
    ui_test_advance(1000);
    EXPECT_GT(tt->record_angle, 0); // the other one is unharmed

    turntable_stop(obj);
    ui_test_advance(100);
    // Deleted 100 ms into the 500 ms return swing, so a running animation has to go with it.
    obj_del(obj);
    EXPECT_EQ(anim_count_running(), 0);
    EXPECT_EQ(sched_timer_count(), timers - 1);
    ui_test_advance(600);
    shot();
}

void delete_on_draw(Event *e) {
    obj_del(event_get_target(e));
}

TEST_F(TurntableTest, deleting_while_drawing_is_deferred_and_safe) {
    turntable_play(obj);
    // QPointer turns null when the object is destroyed, so the deletion can be checked without
    // touching obj.
    QPointer<Obj> guard(obj);
    obj_add_event_cb(obj, delete_on_draw, LV_EVENT_DRAW_MAIN_END, nullptr);
    obj_invalidate(obj);
    shot();
    ui_test_advance(40);
    EXPECT_TRUE(guard.isNull());
    // Runs past the end of the 500 ms play swing, which would expose an animation still pointing
    // at the deleted object.
    ui_test_advance(600);
}

} // namespace
