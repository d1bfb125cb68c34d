/*
 * Checks, on a fake clock, what the user is shown between asking for a scene call or save and its
 * confirmation or failure. A test starts a request, moves time with pump and feeds confirmations
 * in through dispatch. The hooks installed by the fixture write toasts and overlay calls to rec(),
 * which the checks read. With pump stepping 100 ms, the progress timer's fifth tick falls at 500
 * ms and the failure at 5000 ms.
 */
#include "scene_test_support.h"

using namespace scene_test;

namespace {

class SceneProgress : public SceneFixture {};

TEST_F(SceneProgress, a_call_confirmed_within_400_ms_shows_only_the_success_toast) {
    ASSERT_TRUE(scene_call_start(3));
    EXPECT_EQ(scene_call_pending(), 3);
    pump(300, 100);
    // The confirmation comes in at 300 ms and the pump to 400 ms lets the timer run once more, one
    // tick before the overlay would come up.
    dispatch(frame_of(CMD_SCENE_CALL, {3}));
    pump(100, 100);
    ASSERT_EQ(rec().toasts.size(), 1u);
    EXPECT_EQ(rec().toasts[0].text, "调用成功!");
    EXPECT_EQ(rec().toasts[0].color, 0x07E0);
    EXPECT_EQ(rec().toasts[0].ms, 1000u);
    EXPECT_EQ(rec().toasts[0].font_px, 24);
    EXPECT_FALSE(rec().toasts[0].modal);
    EXPECT_EQ(rec().overlay, (std::vector<std::string>{"hide"})) << "never shown";
    EXPECT_FALSE(scene_progress_running());
}

TEST_F(SceneProgress, the_overlay_appears_at_the_fifth_tick_and_the_failure_text_after_about_5_s) {
    ASSERT_TRUE(scene_call_start(3));
    pump(400, 100);
    EXPECT_TRUE(rec().overlay.empty());
    pump(100, 100);
    EXPECT_EQ(rec().overlay, (std::vector<std::string>{"label FFFF 调用模式3...", "show"}));
    rec().overlay.clear();
    pump(4400, 100); // tick counted 48 at 4900 ms
    EXPECT_TRUE(rec().overlay.empty());
    EXPECT_TRUE(scene_progress_running());
    // 400 + 100 + 4400 + 100 makes 5000 ms. The progress counts as ended here, yet the overlay
    // keeps the failure text for another 1000 ms before it is emptied and hidden.
    pump(100, 100);
    EXPECT_EQ(rec().overlay, (std::vector<std::string>{"label F800 调用失败!"}));
    EXPECT_FALSE(scene_progress_running());
    rec().overlay.clear();
    pump(900, 100);
    EXPECT_TRUE(rec().overlay.empty());
    pump(100, 100);
    EXPECT_EQ(rec().overlay, (std::vector<std::string>{"label FFFF ", "hide"}));
    EXPECT_TRUE(rec().toasts.empty());
    EXPECT_EQ(sched_timer_count(), 0);
}

TEST_F(SceneProgress, a_save_has_its_own_texts) {
    ASSERT_TRUE(scene_save_start(7));
    pump(500, 100);
    EXPECT_EQ(rec().overlay, (std::vector<std::string>{"label FFFF 保存到模式7...", "show"}));
    dispatch(frame_of(CMD_SCENE_SAVE, {7}));
    pump(100, 100);
    ASSERT_EQ(rec().toasts.size(), 1u);
    EXPECT_EQ(rec().toasts[0].text, "保存成功!");
    EXPECT_EQ(rec().overlay.back(), "hide");
}

TEST_F(SceneProgress, an_overlay_already_shown_by_someone_else_keeps_its_label) {
    // The busy_overlay_hidden hook now answers false, so the fifth tick must neither set a label
    // nor show the overlay.
    rec().overlay_visible = true;
    ASSERT_TRUE(scene_call_start(2));
    pump(500, 100);
    EXPECT_TRUE(rec().overlay.empty());
}

TEST_F(SceneProgress, pressing_save_twice_quickly_starts_one_save) {
    ASSERT_TRUE(scene_save_start(4));
    pump(100, 100);
    EXPECT_FALSE(scene_save_start(5));
    EXPECT_FALSE(scene_call_start(5));
    EXPECT_EQ(scene_save_pending(), 4);
    EXPECT_EQ(scene_call_pending(), 0);
}

TEST_F(SceneProgress, a_confirmation_of_another_scene_is_ignored_and_the_failure_follows) {
    ASSERT_TRUE(scene_call_start(3));
    pump(200, 100);
    dispatch(frame_of(CMD_SCENE_CALL, {5}));
    // 200 + 4800 ms reaches the same 5000 ms as without any answer: the confirmation of scene 5
    // neither ends nor prolongs the wait for scene 3.
    pump(4800, 100);
    EXPECT_TRUE(rec().toasts.empty());
    EXPECT_EQ(rec().overlay.back(), "label F800 调用失败!");
}

TEST_F(SceneProgress, the_call_goes_out_three_times_and_then_stops) {
    ASSERT_TRUE(scene_call_start(9));
    int sent = 0;
    // 400 passes of 20 ms cover 8 s, long enough to show that no fourth frame follows and that the
    // request is given up.
    for (int pass = 0; pass < 400; ++pass) {
        send_scene_call();
        tick_fake_advance(20);
        sched_handler();
    }
    for (const bytes &f : rec().frames)
        if (f[2] == CMD_SCENE_CALL) {
            EXPECT_EQ(f[3], 9);
            ++sent;
        }
    EXPECT_EQ(sent, 3);
    EXPECT_EQ(scene_call_pending(), 0);
}

TEST_F(SceneProgress, a_new_request_during_the_failure_text_is_not_hidden_by_it) {
    ASSERT_TRUE(scene_call_start(3));
    pump(5000, 100);
    ASSERT_FALSE(scene_progress_running());
    // Empties the pending call by hand, since a second call is refused while one is pending.
    scene_call = {0, 0, 0};
    ASSERT_TRUE(scene_call_start(4));
    // The failure at 5000 ms would hide the overlay at 6000 ms. The pump below crosses that moment
    // while the new request is still unanswered, so a hide could only come from the old one.
    rec().overlay.clear();
    pump(1000, 100);
    for (const std::string &o : rec().overlay)
        EXPECT_NE(o, "hide");
}

TEST_F(SceneProgress, scene_numbers_outside_1_to_16_are_refused) {
    EXPECT_FALSE(scene_call_start(0));
    EXPECT_FALSE(scene_call_start(17));
    EXPECT_FALSE(scene_save_start(-1));
    EXPECT_FALSE(scene_progress_running());
}

// ---------------------------------------------------------------------------------------------
// Control-surface scene keys

TEST_F(SceneProgress, a_scene_key_selects_the_cell_and_calls_slot_plus_one) {
    // Slots count from 0 and scenes from 1, so slot 2 selects cell 2 and calls scene 3.
    EXPECT_TRUE(scene_call_slot(2));
    EXPECT_EQ(rec().selected, (std::vector<int>{2}));
    EXPECT_EQ(scene_call_pending(), 3);
    EXPECT_TRUE(scene_progress_running());
}

TEST_F(SceneProgress, a_scene_key_is_refused_while_the_progress_runs_or_a_request_is_pending) {
    ASSERT_TRUE(scene_save_slot(0));
    EXPECT_FALSE(scene_call_slot(1)) << "progress runs";
    // Resetting the progress leaves the pending requests alone, which lets the lines below test
    // the second reason for refusal by itself.
    scene_progress_reset();
    EXPECT_FALSE(scene_save_slot(1)) << "a save is pending";
    EXPECT_TRUE(scene_call_slot(1)) << "a call is not";
    scene_progress_reset();
    EXPECT_FALSE(scene_call_slot(2)) << "a call is pending";
    // Only the two accepted keys, slots 0 and 1, moved the selection; a refused key leaves it
    // where it was.
    EXPECT_EQ(rec().selected, (std::vector<int>{0, 1}));
    EXPECT_FALSE(scene_call_slot(16));
    EXPECT_FALSE(scene_call_slot(-1));
}

} // namespace
