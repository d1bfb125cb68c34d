// How long the main loop sleeps: with nothing moving until the next deadline, while anything moves
// at most the 20 ms of a pass.
#include "app_fixture.h"

#include "app/app_main.h"
#include "app/loading_overlay.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/param_set.h"
#include "system/page_manager.h"
#include "widgets/ui_toolkit.h"

using namespace lvq;

namespace {

// The longest sleep allowed while something moves; a longer wait counts as being at rest.
constexpr uint32_t PASS_MS = 20;

struct LoopWait : app_test::Shell {
    void SetUp() override {
        Shell::SetUp();
        build();
        // Lets the work left over from building the shell settle, so that the tests start from
        // rest.
        advance(100);
    }
};

// The timer is there only for its deadline, so its callback has no work.
void nothing(Timer *) {}

TEST_F(LoopWait, with_nothing_moving_the_loop_sleeps_until_the_next_timer) {
    ASSERT_GT(app_loop_wait_ms(), PASS_MS) << "the hidden busy overlay's spinner turns, but unseen";
    Timer *t = timer_create(nothing, 700, nullptr);
    advance(100);
    // 100 of the 700 ms have passed, so at most 600 remain; another timer may be due earlier,
    // hence an upper bound.
    EXPECT_LE(app_loop_wait_ms(), 600u);
    EXPECT_GT(app_loop_wait_ms(), PASS_MS);
    timer_ready(t);
    EXPECT_EQ(app_loop_wait_ms(), 0u) << "a timer that is due: no sleep";
    timer_del(t);
}

TEST_F(LoopWait, anything_moving_keeps_a_pass_every_20_ms) {
    // The lambdas have no captures and so convert to plain function pointers; the fixture is
    // passed in for those that need the clock.
    struct Case {
        const char *what;
        void (*start)(LoopWait *);
        void (*stop)(LoopWait *);
    };
    const Case cases[] = {
        {"a press held on the screen", [](LoopWait *) { ui_test_press(QPoint(640, 400)); },
         [](LoopWait *t) {
             ui_test_release(QPoint(640, 400));
             // Gives whatever follows the release time to run out before the loop is expected to
             // be at rest.
             t->advance(400);
         }},
        {"a write waiting for the senders", [](LoopWait *) { param_set_notify(300, 1200); },
         [](LoopWait *) { commands_reset(); }},
        {"a read waiting for the senders", [](LoopWait *) { param_request_read(500); },
         [](LoopWait *) { commands_reset(); }},
        {"a spinner on screen", [](LoopWait *) { loading_overlay_show(); },
         [](LoopWait *) { loading_overlay_hide(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.start(this);
        advance(5);
        // Ten samples 5 ms apart span 50 ms, more than two passes, so one short wait by chance is
        // not enough.
        for (int i = 0; i < 10; ++i) {
            EXPECT_LE(app_loop_wait_ms(), PASS_MS);
            advance(5);
        }
        c.stop(this);
        // Two passes of 20 ms to come to rest, which also keeps one case from disturbing the next.
        advance(40);
        EXPECT_GT(app_loop_wait_ms(), PASS_MS) << "still again";
    }
}

TEST_F(LoopWait, the_scene_pages_file_watch_does_not_keep_the_loop_awake) {
    ui_switch_page(PAGE_SETTING, 0); // shows the scene page with its watch of the file reader
    advance(100);
    // A waiting read keeps the loop awake by itself, so it has to go before the effect of the file
    // watch can be judged.
    commands_reset(); // the page's entry read, which nobody answers here
    advance(40);
    EXPECT_GT(app_loop_wait_ms(), PASS_MS);
}

} // namespace
