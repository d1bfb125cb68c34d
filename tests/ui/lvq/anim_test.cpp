// Animations: the integer Bezier paths at fixed times, the 30 ms step, replacement, ready callbacks.
#include "lvq_fixture.h"

#include <vector>

using namespace lvq;
using lvq_test::LvqTest;

namespace {
// The last value applied and the full list of them; both are reset in SetUp, where -1 stands for
// nothing applied yet.
int32_t g_value;
std::vector<int32_t> g_values;
void exec(void *, int32_t v) {
    g_value = v;
    g_values.push_back(v);
}
// What counts is that this is a different function from exec: the pair of variable and callback
// identifies an animation.
void exec2(void *, int32_t v) {
    g_value = v + 100000;
}
int g_ready;
void ready(Anim *) {
    ++g_ready;
}

struct AnimTest : LvqTest {
    // Its address serves as the key of the animations; exec ignores it and the value is not read.
    int var = 0;
    void SetUp() override {
        LvqTest::SetUp();
        g_value = -1;
        g_values.clear();
        g_ready = 0;
    }
    Anim make(int32_t from, int32_t to, uint32_t time, anim_path_cb_t path) {
        Anim a;
        anim_init(&a);
        anim_set_var(&a, &var);
        anim_set_exec_cb(&a, exec);
        anim_set_values(&a, from, to);
        anim_set_time(&a, time);
        anim_set_path_cb(&a, path);
        anim_set_ready_cb(&a, ready);
        return a;
    }
};
} // namespace

TEST(AnimPath, bezier_values_at_the_middle_and_the_ends) {
    EXPECT_EQ(bezier3(0, 0, 900, 950, 1024), 0);
    EXPECT_EQ(bezier3(1024, 0, 900, 950, 1024), 1024);
    EXPECT_EQ(bezier3(512, 0, 900, 950, 1024), 821); // ease out
    // The fraction of each term is dropped separately: 18.75, 37.5 and 128 add up to 18 + 37 + 128
    // = 183, while the exact sum 184.25 would give 184.
    EXPECT_EQ(bezier3(512, 0, 50, 100, 1024), 183);  // ease in
    EXPECT_EQ(bezier3(512, 0, 50, 952, 1024), 503);  // ease in-out
}

TEST_F(AnimTest, a_linear_animation_steps_every_30_ms) {
    Anim a = make(0, 1000, 300, anim_path_linear);
    anim_start(&a);
    EXPECT_EQ(g_value, 0) << "the start value is applied at once";
    ui_test_advance(25);
    EXPECT_EQ(g_value, 0);
    ui_test_advance(5);
    EXPECT_EQ(g_value, 99); // t = 30 * 1024 / 300 = 102, 102 * 1000 >> 10
    ui_test_advance(120);
    EXPECT_EQ(g_value, 500); // act 150: t = 512
    EXPECT_EQ(g_ready, 0);
    ui_test_advance(150);
    EXPECT_EQ(g_value, 1000);
    EXPECT_EQ(g_ready, 1);
    EXPECT_EQ(anim_count_running(), 0);
    // One value at the start and ten steps at 30, 60 and so on up to 300 ms.
    EXPECT_EQ(g_values.size(), 11u);
}

TEST_F(AnimTest, ease_out_at_half_time_is_the_bezier_value) {
    Anim a = make(0, 1000, 300, anim_path_ease_out);
    anim_start(&a);
    ui_test_advance(150);
    // The path value 821 scaled to the range: 821 * 1000 >> 10 = 801.
    EXPECT_EQ(g_value, 801);
    ui_test_advance(150);
    EXPECT_EQ(g_value, 1000);
}

TEST_F(AnimTest, ease_in_and_in_out_and_negative_ranges) {
    Anim a = make(1000, 0, 300, anim_path_ease_in);
    anim_start(&a);
    ui_test_advance(150);
    // -183000 / 1024 is about -178.7; the shift gives -179, so the value is 821, where truncation
    // towards zero would give 822.
    EXPECT_EQ(g_value, 1000 + ((183 * -1000) >> 10)); // arithmetic shift floors
    // The first animation is only half done and is removed before the next one uses the same
    // variable.
    anim_del(&var, nullptr);
    Anim b = make(0, 1024, 300, anim_path_ease_in_out);
    anim_start(&b);
    ui_test_advance(150);
    // With a range of 1024 the scaling cancels out and the bare Bezier value appears.
    EXPECT_EQ(g_value, 503);
}

TEST_F(AnimTest, starting_an_animation_replaces_the_one_with_the_same_variable_and_exec_callback) {
    Anim a = make(0, 1000, 300, anim_path_linear);
    anim_start(&a);
    Anim b = make(500, 600, 300, anim_path_linear);
    anim_start(&b);
    EXPECT_EQ(anim_count_running(), 1);
    Anim c = make(0, 10, 300, anim_path_linear);
    anim_set_exec_cb(&c, exec2);
    anim_start(&c);
    EXPECT_EQ(anim_count_running(), 2) << "another exec callback on the same variable runs beside it";
}

TEST_F(AnimTest, the_ready_callback_sees_the_animation_already_deleted) {
    // A lambda passed as a plain function pointer cannot capture, so it reaches the variable
    // through a static.
    static int *v;
    v = &var;
    Anim a = make(0, 10, 60, anim_path_linear);
    // -100 separates "called too early" from "never called", which would leave 0.
    anim_set_ready_cb(&a, [](Anim *) { g_ready = anim_get(v, exec) ? -100 : 1; });
    anim_start(&a);
    ui_test_advance(100);
    EXPECT_EQ(g_ready, 1);
}

TEST_F(AnimTest, a_delay_holds_the_early_applied_start_value) {
    Anim a = make(10, 20, 90, anim_path_linear);
    anim_set_delay(&a, 60);
    anim_start(&a);
    EXPECT_EQ(g_value, 10);
    ui_test_advance(60);
    EXPECT_EQ(g_value, 10);
    // The 90 ms run starts only after the 60 ms delay, so it ends 150 ms after the start.
    ui_test_advance(90);
    EXPECT_EQ(g_value, 20);
}

TEST_F(AnimTest, an_infinite_repeat_restarts_and_never_calls_ready) {
    Anim a = make(0, 100, 90, anim_path_linear);
    anim_set_repeat_count(&a, LV_ANIM_REPEAT_INFINITE);
    anim_start(&a);
    // More than eleven rounds of 90 ms, so a ready call at the end of a round would have shown.
    ui_test_advance(1000);
    EXPECT_EQ(g_ready, 0);
    EXPECT_EQ(anim_count_running(), 1);
}

TEST_F(AnimTest, deleting_an_object_drops_the_animations_of_its_subtree) {
    Obj *p = obj_create(scr);
    Obj *c = obj_create(p);
    Anim a;
    anim_init(&a);
    anim_set_var(&a, c);
    anim_set_exec_cb(&a, [](void *o, int32_t v) { obj_set_x(static_cast<Obj *>(o), v); });
    anim_set_values(&a, 0, 100);
    anim_start(&a);
    EXPECT_EQ(anim_count_running(), 1);
    // The animation belongs to the child, but the parent is deleted.
    obj_del(p);
    EXPECT_EQ(anim_count_running(), 0);
    // An animation left behind would now call obj_set_x on a destroyed object.
    ui_test_advance(100);
}

TEST_F(AnimTest, a_paused_timer_resumed_after_its_period_fires_at_the_next_pass) {
    static int fired;
    fired = 0;
    Timer *t = timer_create([](Timer *) { ++fired; }, 100, nullptr);
    timer_pause(t);
    ui_test_advance(300);
    EXPECT_EQ(fired, 0);
    timer_resume(t);
    ui_test_advance(5);
    // Three periods passed during the pause, yet the timer fires once and does not catch up.
    EXPECT_EQ(fired, 1);
    timer_del(t);
}

TEST_F(AnimTest, an_async_call_runs_in_the_next_pass_after_the_layout) {
    static Obj *o;
    static coord_t seen;
    o = obj_create(scr);
    obj_set_width(o, 77);
    seen = -1;
    // The width was set but not laid out yet; the callback must read the finished 77, not an older
    // width.
    async_call([](void *) { seen = obj_get_width(o); }, nullptr);
    ui_test_advance(5);
    EXPECT_EQ(seen, 77);
}
