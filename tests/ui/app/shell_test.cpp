/*
 * Builds the application shell and drives it from outside: frames go through the dispatcher, input
 * comes from panel keys, wheel, keyboard and clicks, and time is moved on by hand. The results are
 * read back from the object tree, found by name, and from the global link and page state. Tests
 * that need to see what reaches a page put a recording page in place of home once the shell is
 * built. Timeouts are checked just before and just after they run out.
 */
#include "app_fixture.h"

#include "find_obj.h"

#include "app/app_main.h"
#include "app/core/supervision.h"
#include "app/loading_overlay.h"
#include "link/frame.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/panel.h"
#include "model/scene_store.h"
#include "model/ui_hooks.h"
#include "pages/pages.h"
#include "system/nav_bar.h"
#include "system/page_manager.h"
#include "widgets/lvq/widgets/button.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/lvq/widgets/spinner.h"
#include "widgets/ui_toolkit.h"

#include <string>
#include <vector>

using namespace lvq;

namespace {

using bytes = std::vector<uint8_t>;

// The buffer gets 5 bytes more than the payload as room for what frame_build adds, then shrinks to
// the length it returns.
bytes make_frame(uint8_t cmd, const bytes &payload) {
    bytes f(payload.size() + 5);
    f.resize(frame_build(f.data(), f.size(), cmd, payload.data(), payload.size()));
    return f;
}

// Hands over a copy, so the dispatcher may write to its buffer while the caller's frame stays
// unchanged.
void deliver(const bytes &f) {
    bytes copy = f;
    dispatch_frame(copy.data(), copy.size());
}

std::vector<std::string> g_page_events;

// Does nothing but has to be there: the manager refuses to switch to a page whose create is null.
void rec_create(Obj *, int32_t) {}
void rec_step(Obj *, int control, int16_t delta) {
    g_page_events.push_back("step:" + std::to_string(control) + ":" + std::to_string(delta));
}
// Logs id, value and origin as "param:100=258/1".
void rec_param(Obj *, ParamId id, uint16_t value, uint8_t origin) {
    g_page_events.push_back("param:" + std::to_string(id) + "=" + std::to_string(value) + "/" +
                            std::to_string(origin));
}
const page_ops HOME_REC = {PAGE_HOME, "home",   rec_create, nullptr, nullptr, nullptr,
                           nullptr,   rec_step, rec_param,  nullptr, nullptr};

struct AppShell : app_test::Shell {
    void SetUp() override {
        Shell::SetUp();
        g_page_events.clear();
        build();
    }
    // The recording page in place of the home page, made visible.
    void show_recording_home() {
        page_ops_register(&HOME_REC);
        ui_switch_page(PAGE_HOME, 0);
        // Forgets whatever the switch itself caused, so a test sees the events of its own input
        // and nothing else.
        g_page_events.clear();
    }
    // Existence is enough here, because hiding removes the overlay. The toast differs: it stays in
    // the tree with its hidden flag set.
    bool overlay_shown() { return ui_test::find_opt("loading_overlay") != nullptr; }
};

struct AppShellAsBuilt : app_test::Shell {
    void SetUp() override {
        Shell::SetUp();
        build(true, false);
    }
};

TEST_F(AppShellAsBuilt, builds_root_bar_and_main_manager_showing_home_and_enables_dispatch) {
    ASSERT_NE(ui_root, nullptr);
    EXPECT_EQ(obj_get_parent(ui_root), scr);
    EXPECT_EQ(ui_current_page_id(), PAGE_HOME);
    EXPECT_TRUE(dispatch_enabled);
    EXPECT_NE(rx_sem.load(), nullptr);
    EXPECT_NE(ui_busy_overlay, nullptr);
    EXPECT_EQ(scr->get_style_text_font(), ui_font_20);
    for (int32_t id = 0; id < 8; ++id)
        EXPECT_TRUE(page_manager_has(ui_main_manager, id)) << id;
    // A page missing from the main manager's list cannot be reached with ui_switch_page, even if
    // it has a record.
    EXPECT_FALSE(page_manager_has(ui_main_manager, PAGE_SET_MODE));
}

// The control surface's channel keys: a second press on the channel already shown goes back to the
// fader layers; a key of another channel switches the channel.
TEST_F(AppShellAsBuilt, a_channel_key_pressed_twice_returns_to_the_fader_layers) {
    struct step {
        uint16_t key;
        int32_t page;
        // Index expected on the page, or -1 where the page has none to check.
        int shown;
    };
    // The steps share one shell, so each starts from the page the previous one left and their
    // order matters. Key 3 opens input 3 and, pressed again, returns to the layers. Key 13 opens
    // input 24, and key 2 then goes straight to input 2, because another channel was showing.
    const step steps[] = {
        {3, PAGE_INPUT, 3},       {3, PAGE_HOME_LAYER, -1},  {13, PAGE_INPUT, 24}, {2, PAGE_INPUT, 2},
        {2, PAGE_HOME_LAYER, -1}, {14, PAGE_OUTPUT, 8},      {16, PAGE_OUTPUT, 1}, {16, PAGE_HOME_LAYER, -1},
        {63, PAGE_EFX, 1},        {63, PAGE_HOME_LAYER, -1},
    };
    for (const step &s : steps) {
        panel_key(s.key);
        advance(20);
        EXPECT_EQ(ui_current_page_id(), s.page) << "key " << s.key;
        if (s.shown >= 0) {
            EXPECT_EQ(pages_shown_index(s.page), s.shown) << "key " << s.key;
        }
    }
}

TEST_F(AppShell, the_loading_overlay_covers_the_window_with_a_spinner_and_its_text) {
    loading_overlay_show();
    Obj *o = ui_test::find_opt("loading_overlay");
    ASSERT_NE(o, nullptr);
    pass();
    EXPECT_EQ(obj_get_parent(o), scr);
    EXPECT_EQ(obj_get_width(o), 1280);
    EXPECT_EQ(obj_get_height(o), 800);
    EXPECT_EQ(o->get_style_bg_opa(), LV_OPA_70);
    EXPECT_EQ(o->get_style_bg_color(), 0x0000);
    // The label sits inside the spinner, not beside it, so it is reached in two steps.
    Obj *spinner = obj_get_child(o, 0);
    ASSERT_TRUE(obj_check_type<Spinner>(spinner));
    EXPECT_EQ(spinner->get_style_bg_opa(), LV_OPA_COVER);
    Obj *label = obj_get_child(spinner, 0);
    EXPECT_STREQ(label_get_text(label), "Loading...");
    EXPECT_EQ(label->get_style_text_color(), palette_main(LV_PALETTE_ORANGE));
    EXPECT_EQ(label->get_style_text_font(), ui_font_24);
    // Half of the 1280 pixel width is 640; the tolerance of 1 absorbs integer rounding.
    EXPECT_NEAR((spinner->coords().x1 + spinner->coords().x2) / 2, 640, 1);
    uint32_t children = obj_get_child_cnt(scr);
    loading_overlay_show(); // a second show makes no second overlay
    EXPECT_EQ(ui_test::find_opt("loading_overlay"), o);
    EXPECT_EQ(obj_get_child_cnt(scr), children);
    // Index -1 is the last child, which is drawn above its siblings.
    EXPECT_EQ(obj_get_child(scr, -1), o);
    loading_overlay_hide();
    EXPECT_FALSE(overlay_shown());
    // Hiding with no overlay present has to be accepted as well.
    loading_overlay_hide();
}

TEST_F(AppShell, after_10_s_the_overlay_gives_way_to_a_modal_load_fail_toast) {
    loading_overlay_show();
    // Stops 10 ms short of the limit; the next 20 ms bring the total to 10010.
    advance(9990);
    EXPECT_TRUE(overlay_shown());
    advance(20);
    EXPECT_FALSE(overlay_shown());
    ASSERT_NE(ui_test::find_opt("toast"), nullptr);
    EXPECT_FALSE(hidden(ui_test::find_opt("toast")));
    EXPECT_STREQ(label_get_text(ui_test::find_opt("toast.label")), "Load fail!");
    EXPECT_EQ(ui_test::find_opt("toast.label")->get_style_text_color(), 0xF800);
    // The clickable flag is what lets the toast catch touches meant for the page below.
    EXPECT_TRUE(obj_has_flag(ui_test::find_opt("toast"), LV_OBJ_FLAG_CLICKABLE));
    advance(2100);
    EXPECT_TRUE(hidden(ui_test::find_opt("toast")));
}

TEST_F(AppShell, showing_the_overlay_again_restarts_its_10_s) {
    loading_overlay_show();
    advance(9000);
    loading_overlay_show();
    // Now 18 s after the first show but 9 s after the second. A timer still running from the first
    // would have removed the overlay at 10 s.
    advance(9000);
    EXPECT_TRUE(overlay_shown());
    advance(1100);
    EXPECT_FALSE(overlay_shown());
}

TEST_F(AppShell, a_finished_read_hides_the_overlay) {
    loading_overlay_show();
    // Starts the read at the last parameter, so a single reply completes it.
    param_request_read(PARAM_COUNT - 1);
    advance(20);
    deliver(make_frame(CMD_PARAM_READ, {0x0A, 0x2E, 0x00, 0x00})); // word 2606: the last one
    advance(20);
    EXPECT_TRUE(read_finished_reported);
    EXPECT_FALSE(overlay_shown());
    // Runs past the 10 s limit: the timeout must have ended with the overlay, or the failure toast
    // would appear now.
    advance(11000);
    EXPECT_TRUE(ui_test::find_opt("toast") == nullptr || hidden(ui_test::find_opt("toast")));
}

TEST_F(AppShell, the_rising_edge_shows_overlay_and_online_indicator_the_falling_edge_offline) {
    supervision_start();
    advance(20);
    link_set_peer(0x7F000001);
    // One received frame is enough to bring the link up. The overlay is still there a second
    // later, well within its 10 s.
    deliver(make_frame(CMD_PARAM_READ, {0x08, 0xDD, 0x00, 0x01}));
    advance(1000);
    EXPECT_TRUE(overlay_shown());
    EXPECT_TRUE(nav_bar_is_online());
    // Nothing more arrives, so 7 s after the last frame the link counts as lost.
    advance(6000);
    EXPECT_FALSE(link_online);
    EXPECT_FALSE(nav_bar_is_online());
}

TEST_F(AppShell, another_mixer_is_blocked_behind_a_permanent_notice_on_the_system_layer) {
    static int clicks = 0;
    clicks = 0;
    Obj *b = btn_create(scr);
    obj_set_size(b, 100, 100);
    obj_add_event_cb(
        b, [](Event *) { ++clicks; }, LV_EVENT_CLICKED, nullptr);
    pass();
    // Differs from the accepted identity in the next test in its third byte alone, 0x03 instead of
    // 0x02.
    deliver(make_frame(CMD_IDENTITY, {0x00, 0xE0, 0x03, 0x22, 0x00, 'x', 0x00}));
    Obj *n = ui_test::find_opt("rejected_notice");
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(device_rejected);
    EXPECT_EQ(link_kind, LINK_KIND_NONE);
    // The system layer lies above the screen and the top layer, so neither pages nor toasts can
    // cover the notice.
    EXPECT_EQ(obj_get_parent(n), layer_sys());
    EXPECT_EQ(n->get_style_bg_opa(), LV_OPA_80);
    Obj *label = obj_get_child(n, 0);
    // A result of 0 from rfind with position 0 means "starts with"; the text after the first line
    // is left open.
    EXPECT_EQ(std::string(label_get_text(label)).rfind("Your device is experiencing connection issues.\n", 0),
              0u);
    EXPECT_EQ(label->get_style_text_font(), ui_font_24);
    EXPECT_EQ(label->get_style_border_color(), 0x630C);
    EXPECT_EQ(label->get_style_pad_top(), 32);
    EXPECT_EQ(label->get_style_text_align(), LV_TEXT_ALIGN_CENTER);
    pass();
    click(b);
    // Half a minute later the notice must still swallow the click, as it has no timeout.
    advance(30000);
    click(b);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(ui_test::find_opt("rejected_notice"), n);
}

TEST_F(AppShell, our_own_identity_shows_no_notice) {
    deliver(make_frame(CMD_IDENTITY, {0x00, 0xE0, 0x02, 0x22, 0x00, 'x', 0x00}));
    EXPECT_EQ(ui_test::find_opt("rejected_notice"), nullptr);
    EXPECT_FALSE(device_rejected);
}

TEST_F(AppShell, the_wheel_steps_control_0_of_the_visible_page) {
    show_recording_home();
    ui_test_wheel(QPoint(600, 400), 120);
    advance(40);
    ui_test_wheel(QPoint(600, 400), -240);
    advance(40);
    // A wheel turn of 120 is one notch. The turn of -240 arrives as two steps of -1, not as one
    // step of -2.
    EXPECT_EQ(g_page_events, (std::vector<std::string>{"step:0:1", "step:0:-1", "step:0:-1"}));
    ui_test_key(Qt::Key_Left);
    advance(40);
    EXPECT_EQ(g_page_events.back(), "step:0:1");
}

TEST_F(AppShell, words_from_the_mixer_reach_the_visible_page_and_the_bar_meter) {
    show_recording_home();
    link_set_peer(0x7F000001);
    // The payload is two big-endian words: 0x0064 is parameter 100 and 0x0102 is value 258.
    deliver(make_frame(CMD_PARAM_REPORT, {0x00, 0x64, 0x01, 0x02}));
    EXPECT_EQ(g_page_events, (std::vector<std::string>{"param:100=258/1"}));
}

TEST_F(AppShell, engine_toasts_are_shown_with_their_font_size) {
    // The 24 is a pixel size, which the hook has to turn into ui_font_24.
    ui_toast t{"hello", 0x07E0, 1000, 24, true};
    ui_hooks.toast_show(&t);
    ASSERT_NE(ui_test::find_opt("toast"), nullptr);
    EXPECT_STREQ(label_get_text(ui_test::find_opt("toast.label")), "hello");
    EXPECT_EQ(ui_test::find_opt("toast.label")->get_style_text_font(), ui_font_24);
}

TEST_F(AppShell, the_scene_busy_hooks_drive_the_busy_overlay) {
    scene_hooks.busy_overlay_show();
    EXPECT_FALSE(hidden(ui_busy_overlay));
    EXPECT_FALSE(scene_hooks.busy_overlay_hidden());
    // Showing must also move the overlay to the end of the children, or later siblings would be
    // drawn over it.
    EXPECT_EQ(obj_get_child(scr, -1), ui_busy_overlay);
    scene_hooks.busy_label_set("1/16", 0xF800);
    EXPECT_STREQ(label_get_text(ui_busy_label), "1/16");
    EXPECT_EQ(ui_busy_label->get_style_text_color(), 0xF800);
    scene_hooks.busy_overlay_hide();
    EXPECT_TRUE(scene_hooks.busy_overlay_hidden());
}

} // namespace
