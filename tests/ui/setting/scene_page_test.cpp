/*
 * Drives the scene page through taps and typed keys, and checks what the user sees together with
 * the frames that go out to the mixer. The tests play the mixer's part with mixer_sends() and move
 * the clock with ui_test_advance(), so delays, retransmissions and timeouts are met at chosen
 * moments. A typical test selects a cell, presses a button, lets the command go out, then confirms
 * it or lets it time out. Scenes are numbered 1 to 16 with 0 for none, while the scene-key calls
 * count slots from 0, so slot 2 is scene 3. The current-scene word and names set before
 * open_settings() are what the page starts from.
 */
#include "setting_fixture.h"

#include "find_obj.h"

#include "link/frame.h"
#include "model/commands.h"
#include "model/names.h"
#include "model/param.h"
#include "model/scene_store.h"
#include "model/scene_xfer.h"
#include "model/ui_hooks.h"
#include "pages/scene_page.h"
#include "pages/setting_page.h"
#include "system/page_manager.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"

#include <QTest>

#include <cstring>
#include <string>
#include <vector>

using namespace lvq;
using setting_test::SettingShell;

namespace {

// These are RGB565 values: five bits of red, six of green, five of blue. Yellow is red and green
// together, 0xF800 | 0x07E0 = 0xFFE0.
constexpr color_t GREEN = 0x07E0;
constexpr color_t RED = 0xF800;
constexpr color_t YELLOW = 0xFFE0;
constexpr color_t WHITE = 0xFFFF;

// Kept at file scope so that the hook lambdas can count without capturing anything. The value
// carries over between tests, so each test that uses it sets it to 0 first.
int g_dialogs = 0; // import dialogs opened

// The page with no cell selected: the current scene word holds no scene (its default is 1).
struct ScenePage : SettingShell {
    // The word has to be cleared before open_settings(), because the page takes its selection from
    // it when shown. With the default of 1, cell 1 would start selected and the tests of the
    // missing selection would have nothing to test.
    void SetUp() override {
        SettingShell::SetUp();
        param_image[PARAM_SCENE_CURRENT] = 0;
        open_settings();
    }
    static Obj *button(int b) { return scene_button(b); }
    static void select(int n) { tap(scene_cell(n)); }
    static bool overlay_shown() { return !hidden(ui_busy_overlay); }
    static std::string busy_text() { return text(ui_busy_label); }
    static color_t busy_color() { return obj_get_style_text_color(ui_busy_label, LV_PART_MAIN); }
    // The toast is looked up by name and may not exist yet; that counts as not shown.
    static bool toast_shown() { return ui_test::find_opt("toast") && !hidden(ui_test::find_opt("toast")); }
    // Reads the label without checking that it exists, so ask toast_shown() first.
    static std::string toast_text() { return text(ui_test::find_opt("toast.label")); }
    // Gives 0 when there is no label, which matches none of the colours above.
    static color_t toast_color() {
        return ui_test::find_opt("toast.label")
                   ? obj_get_style_text_color(ui_test::find_opt("toast.label"), LV_PART_MAIN)
                   : 0;
    }
    // The scene numbers of the sent frames of a command (byte 3 of each).
    static std::vector<int> numbers_sent(uint8_t cmd) {
        std::vector<int> out;
        // A frame has three bytes before its payload and two after, so byte 3 is payload only when
        // the frame is longer than five bytes. A shorter one gives -1, which is no scene number,
        // so it fails the comparison instead of being read past its end.
        for (const auto &f : sent_with(cmd))
            out.push_back(f.size() > 5 ? f[3] : -1);
        return out;
    }
    // The keys go to the display's text box, so a text entry must be open for them to mean
    // anything.
    static void type(const char *utf8) {
        QTest::keyClicks(disp_get_default()->text_box(), QString::fromUtf8(utf8));
    }
    static void key(Qt::Key k) { QTest::keyClick(disp_get_default()->text_box(), k); }
};

// The page as it is built on its first visit (no fixture visit).
struct SceneFirstVisit : SettingShell {};

TEST_F(SceneFirstVisit, shows_the_names_and_selects_the_cell_of_the_current_scene) {
    param_image[PARAM_SCENE_CURRENT] = 4;
    // The array counts from 0 while scene_name() and scene_cell() count from 1, so index 1 is
    // scene 2.
    std::strcpy(scene_names[1], "Drums");
    open_settings();
    EXPECT_EQ(scene_page_selected(), 4);
    EXPECT_TRUE(obj_has_state(scene_cell(4), LV_STATE_CHECKED));
    for (int n = 1; n <= SCENE_SLOT_COUNT; ++n)
        EXPECT_EQ(text(scene_cell(n)), scene_name(n)) << n;
    EXPECT_EQ(text(scene_cell(2)), "Drums");
    // No name was stored for scene 16, so its cell shows the default made from its number.
    EXPECT_EQ(text(scene_cell(16)), "Mode16");
    ui_test_advance(60);
    EXPECT_TRUE(read_sent(PARAM_SCENE_CURRENT)) << "the page asks the mixer for the current scene";
}

TEST_F(SceneFirstVisit, a_current_scene_outside_1_to_16_selects_nothing) {
    // 0 and 17 lie just outside the range on either side, and 0xFFFF is the largest value the word
    // can hold.
    for (uint16_t value : {0, 17, 0xFFFF}) {
        param_image[PARAM_SCENE_CURRENT] = value;
        open_settings();
        EXPECT_EQ(scene_page_selected(), 0) << value;
        // Going home makes the next open_settings() show the page anew, so each value is really
        // read.
        ui_switch_page(PAGE_HOME, 0);
        ui_test_advance(20);
    }
}

TEST_F(SceneFirstVisit, a_scene_key_before_the_page_exists_still_calls_the_scene) {
    // The store must start the call with no page to select a cell on. Slot 2 is scene 3, as the
    // pending number shows.
    EXPECT_TRUE(scene_call_slot(2));
    EXPECT_EQ(scene_call_pending(), 3);
    open_settings();
    EXPECT_FALSE(scene_call_slot(4)) << "the progress of the first call runs";
}

TEST_F(ScenePage, the_grid_holds_16_numbered_cells_in_rows_of_six_and_two_empty_cells) {
    Area first, sixth, seventh;
    // Cells 1 and 6 share a top edge, and cell 7 lies below at the left edge of cell 1: the row
    // breaks after six.
    obj_get_coords(scene_cell(1), &first);
    obj_get_coords(scene_cell(6), &sixth);
    obj_get_coords(scene_cell(7), &seventh);
    EXPECT_EQ(first.y1, sixth.y1);
    EXPECT_GT(sixth.x1, first.x2);
    EXPECT_GT(seventh.y1, first.y2);
    EXPECT_EQ(seventh.x1, first.x1);
    for (int n = 1; n <= SCENE_SLOT_COUNT; ++n) {
        // scene_cell() returns an object inside the grid cell, so the cell is its parent. Child 1
        // of that parent is the number label.
        Obj *cell = obj_get_parent(scene_cell(n));
        EXPECT_EQ(obj_get_height(cell), SCENE_CELL_HEIGHT) << n;
        ASSERT_EQ(obj_get_child_cnt(cell), 2u);
        EXPECT_EQ(text(obj_get_child(cell, 1)), std::to_string(n));
    }
    // Sixteen scenes in rows of six leave four in the third row (13 to 16). Its children 4 and 5
    // are therefore the empty fillers, which must not take clicks.
    Obj *last_row = obj_get_parent(obj_get_parent(scene_cell(16)));
    ASSERT_EQ(obj_get_child_cnt(last_row), 6u);
    for (int k = 4; k < 6; ++k) {
        Obj *empty = obj_get_child(last_row, k);
        EXPECT_EQ(obj_get_child_cnt(empty), 0u);
        EXPECT_FALSE(obj_has_flag(empty, LV_OBJ_FLAG_CLICKABLE));
    }
    // The array is in the order of the button constants, so this also ties each constant to its
    // label.
    const char *labels[] = {"Rename", "Call", "Save", "Import", "Export"};
    for (int b = 0; b < SCENE_BUTTON_COUNT; ++b) {
        EXPECT_EQ(text(button(b)), labels[b]);
        EXPECT_EQ(obj_get_height(button(b)), SCENE_BUTTON_HEIGHT);
    }
}

TEST_F(ScenePage, tapping_a_cell_selects_it_and_unselects_the_others) {
    select(3);
    EXPECT_EQ(scene_page_selected(), 3);
    select(12);
    EXPECT_EQ(scene_page_selected(), 12);
    EXPECT_FALSE(obj_has_state(scene_cell(3), LV_STATE_CHECKED));
    EXPECT_TRUE(obj_has_state(scene_cell(12), LV_STATE_CHECKED));
    // Selection is not a toggle: tapping the selected cell again must leave it checked.
    select(12);
    EXPECT_TRUE(obj_has_state(scene_cell(12), LV_STATE_CHECKED)) << "a second tap keeps it";
}

TEST_F(ScenePage, a_selected_cell_is_drawn_blue_and_a_pressed_button_orange) {
    select(3);
    // Takes a fresh screenshot at each call and samples one pixel, 8 right and 8 down from the
    // object's corner. The pixel is reduced to RGB565 so that it can be compared with the
    // palette's values.
    auto colour_at = [](const Obj *o) {
        Area a;
        obj_get_coords(o, &a);
        return rgb888_to_rgb565(ui_test_screenshot().pixel(a.x1 + 8, a.y1 + 8));
    };
    EXPECT_EQ(colour_at(scene_cell(3)), palette_main(LV_PALETTE_BLUE));
    EXPECT_EQ(colour_at(scene_cell(4)), 0x4A49);
    EXPECT_EQ(colour_at(button(SCENE_BUTTON_CALL)), palette_main(LV_PALETTE_BLUE_GREY));
    const QPoint p = ui_test_center(button(SCENE_BUTTON_CALL));
    // Press and release are split because orange belongs to the held state; a complete tap would
    // be over before the pixel is sampled.
    ui_test_press(p);
    ui_test_advance(40);
    EXPECT_EQ(colour_at(button(SCENE_BUTTON_CALL)), palette_main(LV_PALETTE_ORANGE));
    ui_test_release(p);
    ui_test_advance(40);
}

TEST_F(ScenePage, every_button_without_a_selection_shows_the_yellow_hint_and_sends_nothing) {
    g_dialogs = 0;
    // The counting hook takes the place of opening a real dialog, so an import that slipped
    // through would show up in g_dialogs.
    scene_hooks.import_dialog_open = [] { ++g_dialogs; };
    for (int b = 0; b < SCENE_BUTTON_COUNT; ++b) {
        // Without this, the toast raised by the previous button would satisfy the check for the
        // next one.
        ui_toast_hide();
        tap(button(b));
        ASSERT_TRUE(toast_shown()) << b;
        EXPECT_EQ(toast_text(), "Please select a scene!");
        EXPECT_EQ(toast_color(), YELLOW);
        EXPECT_EQ(ui_test::find_opt("toast.label")->get_style_text_font(), ui_font_24);
    }
    // Gives a wrongly queued command time to go out, so that the empty lists below mean something.
    ui_test_advance(200);
    EXPECT_TRUE(sent_with(CMD_SCENE_CALL).empty());
    EXPECT_TRUE(sent_with(CMD_SCENE_SAVE).empty());
    EXPECT_TRUE(sent_with(CMD_XFER_READ).empty());
    EXPECT_FALSE(text_entry_is_open());
    EXPECT_FALSE(scene_progress_running());
    EXPECT_EQ(g_dialogs, 0);
    EXPECT_FALSE(overlay_shown());
}

TEST_F(ScenePage, the_hint_does_not_block_touches) {
    tap(button(SCENE_BUTTON_CALL));
    ASSERT_TRUE(toast_shown());
    select(5);
    EXPECT_EQ(scene_page_selected(), 5);
}

TEST_F(ScenePage, a_call_confirmed_within_400_ms_shows_only_the_success_toast) {
    select(3);
    tap(button(SCENE_BUTTON_CALL));
    EXPECT_TRUE(scene_progress_running());
    EXPECT_EQ(scene_call_pending(), 3);
    ui_test_advance(40);
    EXPECT_EQ(numbers_sent(CMD_SCENE_CALL), std::vector<int>{3});
    // With the 40 ms above, these 56 steps of 5 ms reach 320 ms after the tap, still short of the
    // 400 ms at which the overlay would appear.
    for (int t = 0; t < 280; t += 5) {
        ui_test_advance(5);
        ASSERT_FALSE(overlay_shown()) << t;
    }
    mixer_sends(CMD_SCENE_CALL, {3});
    bool toast_seen = false;
    // Runs well past the 400 ms mark in small steps, so that even a brief flash of the overlay
    // fails. The success toast is caught at whichever step it is up.
    for (int t = 0; t < 1500; t += 5) {
        ui_test_advance(5);
        ASSERT_FALSE(overlay_shown()) << t;
        if (toast_shown() && toast_text() == "Call success!") {
            toast_seen = true;
            EXPECT_EQ(toast_color(), GREEN);
        }
    }
    EXPECT_TRUE(toast_seen);
    EXPECT_FALSE(scene_progress_running());
    // The progress text must be cleared even though the overlay was never seen.
    EXPECT_EQ(busy_text(), "");
}

TEST_F(ScenePage, an_unconfirmed_call_shows_its_progress_then_the_failure_text_then_clears) {
    select(3);
    tap(button(SCENE_BUTTON_CALL));
    ui_test_advance(200);
    mixer_sends(CMD_SCENE_CALL, {5}); // another scene's confirmation counts for nothing
    ui_test_advance(200);
    EXPECT_FALSE(overlay_shown()) << "nothing shows in the first 400 ms";
    // Now 600 ms after the tap, so the overlay must be up.
    ui_test_advance(200);
    EXPECT_TRUE(overlay_shown());
    EXPECT_EQ(busy_text(), "Calling mode3...");
    EXPECT_EQ(busy_color(), WHITE);
    EXPECT_EQ(obj_get_index(ui_busy_overlay), static_cast<int32_t>(obj_get_child_cnt(scr_act())) - 1)
        << "in front of everything on the screen";

    ui_test_advance(4200); // 4800 ms since the tap
    EXPECT_EQ(busy_text(), "Calling mode3...");
    // 5100 ms after the tap. Together with the check at 4800 ms, this places the change to the
    // failure text between the two.
    ui_test_advance(300);
    EXPECT_TRUE(overlay_shown());
    EXPECT_EQ(busy_text(), "Call fail!");
    EXPECT_EQ(busy_color(), RED);
    EXPECT_FALSE(scene_progress_running());
    EXPECT_EQ(numbers_sent(CMD_SCENE_CALL), (std::vector<int>{3, 3, 3})) << "three transmissions";

    // 5900 ms after the tap the failure text is still up; the 300 ms below reach 6200 ms, by which
    // time it must be gone.
    ui_test_advance(800);
    EXPECT_EQ(busy_text(), "Call fail!") << "the failure text stays a second";
    ui_test_advance(300);
    EXPECT_FALSE(overlay_shown());
    EXPECT_EQ(busy_text(), "");
    EXPECT_FALSE(toast_shown() && toast_text() == "Call success!");
}

TEST_F(ScenePage, a_confirmed_save_shows_the_save_success_toast) {
    select(8);
    tap(button(SCENE_BUTTON_SAVE));
    ui_test_advance(40);
    EXPECT_EQ(numbers_sent(CMD_SCENE_SAVE), std::vector<int>{8});
    // 540 ms after the tap and still unconfirmed, so the overlay has appeared. Only then does the
    // confirmation come, which must take it down and leave the toast.
    ui_test_advance(500);
    EXPECT_TRUE(overlay_shown());
    EXPECT_EQ(busy_text(), "Saving to mode8...");
    mixer_sends(CMD_SCENE_SAVE, {8});
    ui_test_advance(120);
    EXPECT_FALSE(overlay_shown());
    EXPECT_TRUE(toast_shown());
    EXPECT_EQ(toast_text(), "Save success!");
    EXPECT_EQ(toast_color(), GREEN);
}

TEST_F(ScenePage, pressing_save_twice_starts_one_save) {
    select(3);
    tap(button(SCENE_BUTTON_SAVE));
    tap(button(SCENE_BUTTON_SAVE));
    // With another scene selected, a second save would show itself as a pending 5 or as a 5 among
    // the frames sent.
    select(5);
    tap(button(SCENE_BUTTON_SAVE));
    ui_test_advance(200);
    EXPECT_EQ(scene_save_pending(), 3);
    EXPECT_EQ(numbers_sent(CMD_SCENE_SAVE), std::vector<int>{3});
    tap(button(SCENE_BUTTON_CALL));
    ui_test_advance(100);
    EXPECT_EQ(scene_call_pending(), 0) << "a call is refused while the save's progress runs";
    EXPECT_TRUE(sent_with(CMD_SCENE_CALL).empty());
}

TEST_F(ScenePage, rename_through_the_text_entry_sets_the_label_and_writes_the_name) {
    select(2);
    tap(button(SCENE_BUTTON_RENAME));
    ASSERT_TRUE(text_entry_is_open());
    EXPECT_EQ(disp_get_default()->text_box()->toPlainText().toStdString(), scene_name(2));
    // The box opens with the old name in it, yet the result is just "Drums": typing replaces the
    // old text and does not add to it.
    type("Drums");
    key(Qt::Key_Return);
    ui_test_advance(20);
    EXPECT_FALSE(text_entry_is_open());
    EXPECT_EQ(text(scene_cell(2)), "Drums");
    EXPECT_STREQ(scene_name(2), "Drums");
    ui_test_advance(60);
    const auto frames = sent_with(CMD_SCENE_NAME_SET);
    ASSERT_FALSE(frames.empty());
    // Strips the three leading and two trailing bytes of the frame. What is left is the scene
    // number, the name and a terminating zero.
    const std::vector<uint8_t> payload(frames[0].begin() + 3, frames[0].end() - 2);
    EXPECT_EQ(payload, (std::vector<uint8_t>{2, 'D', 'r', 'u', 'm', 's', 0}));
}

TEST_F(ScenePage, a_long_name_is_kept_as_the_store_keeps_it) {
    select(4);
    tap(button(SCENE_BUTTON_RENAME));
    ASSERT_TRUE(text_entry_is_open());
    // 36 characters are typed and 31 are kept: the 26 letters and the digits 0 to 4. The cell must
    // show the stored name, not the text as typed.
    type("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    key(Qt::Key_Return);
    ui_test_advance(20);
    EXPECT_EQ(text(scene_cell(4)), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    EXPECT_STREQ(scene_name(4), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
}

TEST_F(ScenePage, a_cancelled_rename_changes_nothing) {
    select(2);
    // Copied into a string, because scene_name() returns a character pointer whose text a rename
    // could change underneath the comparison.
    const std::string before = scene_name(2);
    tap(button(SCENE_BUTTON_RENAME));
    ASSERT_TRUE(text_entry_is_open());
    type("Other");
    key(Qt::Key_Escape);
    // Longer than the 60 ms in which the accepted rename above gets its frame out, so finding none
    // here is meaningful.
    ui_test_advance(80);
    EXPECT_EQ(text(scene_cell(2)), before);
    EXPECT_EQ(scene_name(2), before);
    EXPECT_TRUE(sent_with(CMD_SCENE_NAME_SET).empty());
}

TEST_F(ScenePage, rename_is_refused_while_a_call_runs) {
    select(2);
    tap(button(SCENE_BUTTON_CALL));
    // The call is still unconfirmed, so its progress is running when Rename is pressed.
    tap(button(SCENE_BUTTON_RENAME));
    EXPECT_FALSE(text_entry_is_open());
}

TEST_F(ScenePage, a_scene_key_is_refused_while_the_progress_timer_runs) {
    select(3);
    tap(button(SCENE_BUTTON_CALL));
    // Slot 5 is scene 6. The refusal must come before anything is selected or pending, as the next
    // checks show.
    EXPECT_FALSE(scene_call_slot(5));
    EXPECT_FALSE(scene_save_slot(5));
    EXPECT_EQ(scene_page_selected(), 3) << "a refused key selects nothing";
    EXPECT_EQ(scene_call_pending(), 3);
    mixer_sends(CMD_SCENE_CALL, {3});
    ui_test_advance(150);
    ASSERT_FALSE(scene_progress_running());
    EXPECT_TRUE(scene_call_slot(5));
    EXPECT_EQ(scene_page_selected(), 6) << "the key selects the cell of its slot";
    EXPECT_EQ(scene_call_pending(), 6);
    ui_test_advance(40);
    // The list holds only the first call and the accepted key; the refused keys left no call frame
    // behind.
    EXPECT_EQ(numbers_sent(CMD_SCENE_CALL), (std::vector<int>{3, 6}));
}

TEST_F(ScenePage, the_current_scene_word_from_the_mixer_moves_the_selection) {
    select(2);
    ui_hooks.page_on_param(PARAM_SCENE_CURRENT, 11, 0);
    EXPECT_EQ(scene_page_selected(), 11);
    // Two values outside 1 to 16, then a valid 4 under the neighbouring parameter: none of them
    // may move the selection from 11.
    ui_hooks.page_on_param(PARAM_SCENE_CURRENT, 0, 0);
    ui_hooks.page_on_param(PARAM_SCENE_CURRENT, 17, 0);
    ui_hooks.page_on_param(PARAM_SCENE_CURRENT + 1, 4, 0);
    EXPECT_EQ(scene_page_selected(), 11);
}

TEST_F(ScenePage, scene_names_from_the_mixer_reach_their_cells) {
    // The payload is the scene number, the name's bytes and a terminating zero, the same layout a
    // rename sends.
    std::vector<uint8_t> payload = {7};
    for (char c : std::string("Wedding"))
        payload.push_back(static_cast<uint8_t>(c));
    payload.push_back(0);
    mixer_sends(CMD_SCENE_NAME_READ, payload);
    EXPECT_EQ(text(scene_cell(7)), "Wedding");
    // Numbers just outside the range at both ends. The loop then makes sure that no cell took the
    // name by an index that was one off.
    ui_hooks.page_on_scene_name(0, "x");
    ui_hooks.page_on_scene_name(17, "x");
    for (int n = 1; n <= SCENE_SLOT_COUNT; ++n)
        EXPECT_NE(text(scene_cell(n)), "x");
}

TEST_F(ScenePage, showing_the_page_clears_a_stale_progress_label) {
    label_set_text(ui_busy_label, "stale");
    // The label is cleaned when the page is shown, so the page has to be left and opened again.
    ui_switch_page(PAGE_HOME, 0);
    ui_test_advance(20);
    open_settings();
    EXPECT_EQ(busy_text(), "");
}

TEST_F(ScenePage, showing_the_page_keeps_the_label_of_a_running_call) {
    select(3);
    tap(button(SCENE_BUTTON_CALL));
    // Past the 400 ms delay, so the progress text is set. Unlike the stale label above, this one
    // belongs to a running call and must survive the page being shown again.
    ui_test_advance(600);
    ASSERT_EQ(busy_text(), "Calling mode3...");
    ui_switch_page(PAGE_HOME, 0);
    ui_test_advance(20);
    open_settings();
    EXPECT_EQ(busy_text(), "Calling mode3...");
}

TEST_F(ScenePage, export_starts_a_transfer_of_the_selected_scene) {
    select(9);
    tap(button(SCENE_BUTTON_EXPORT));
    EXPECT_TRUE(scene_export_running());
    EXPECT_TRUE(overlay_shown());
    ui_test_advance(40);
    const auto reads = sent_with(CMD_XFER_READ);
    ASSERT_FALSE(reads.empty());
    // Byte 3 is the first payload byte, here the number of the scene being read.
    EXPECT_EQ(reads[0][3], 9);
    select(10);
    tap(button(SCENE_BUTTON_EXPORT));
    // The busy overlay takes those taps; the button's own handler refuses too, with scene 10
    // selected and the click reaching it directly.
    scene_page_select(9);
    // scene_page_select() counts slots from 0, so the 9 passed to it selects scene 10.
    ASSERT_EQ(scene_page_selected(), 10);
    event_send(button(SCENE_BUTTON_EXPORT), LV_EVENT_SHORT_CLICKED);
    // Several retransmission periods: every read still asks for scene 9, none for scene 10.
    ui_test_advance(400);
    const auto later = sent_with(CMD_XFER_READ);
    EXPECT_GT(later.size(), reads.size()) << "the first export keeps asking";
    for (const auto &f : later)
        EXPECT_EQ(f[3], 9) << "a second export is refused while one runs";
}

TEST_F(ScenePage, import_opens_the_file_dialog_for_the_selected_scene) {
    g_dialogs = 0;
    scene_hooks.import_dialog_open = [] { ++g_dialogs; };
    select(4);
    tap(button(SCENE_BUTTON_IMPORT));
    EXPECT_EQ(g_dialogs, 1);
}

TEST_F(ScenePage, an_imported_file_is_taken_while_the_page_is_shown) {
    // A file that is not JSON: the page's watch timer takes it and shows why it was refused.
    select(4);
    scene_import_open_dialog(4);
    const char junk[] = "not a scene";
    // The bytes go straight into the handover, with no file involved. The length leaves out the
    // terminating zero, so 11 bytes arrive.
    scene_import_handover_put(reinterpret_cast<const uint8_t *>(junk), sizeof junk - 1);
    ui_test_advance(60);
    EXPECT_TRUE(toast_shown());
    EXPECT_EQ(toast_text(), "不正确的场景模式文件!");
    EXPECT_EQ(toast_color(), RED);
}

TEST_F(ScenePage, an_imported_file_waits_while_the_page_is_hidden) {
    scene_import_open_dialog(4);
    // Opening another settings entry hides the scene page while the import for scene 4 is still
    // waiting for its file.
    tap(setting_page_entry(1));
    const char junk[] = "not a scene";
    scene_import_handover_put(reinterpret_cast<const uint8_t *>(junk), sizeof junk - 1);
    // Five periods of the page's 20 ms watch go by, so a file that was taken while hidden would
    // have raised its toast by now.
    ui_test_advance(100);
    EXPECT_FALSE(toast_shown());
    // Back on the scene page, the bytes are still in the handover and the watch takes them.
    tap(setting_page_entry(0));
    ui_test_advance(60);
    EXPECT_TRUE(toast_shown());
}

} // namespace

namespace {

TEST_F(ScenePage, deleting_the_screen_releases_the_pages_and_their_hooks) {
    // Deletes the widgets under the pages while the program runs on. Everything that referred to
    // them must be dropped: the selection, the page manager and the hook through which the store
    // selects a cell.
    obj_del(ui_root);
    ui_test_advance(20);
    EXPECT_EQ(ui_test::find_opt("scene.cell1"), nullptr);
    EXPECT_EQ(scene_page_selected(), 0);
    EXPECT_EQ(setting_page_manager(), nullptr);
    EXPECT_EQ(scene_hooks.scene_page_select, nullptr);
    // Retranslating after the deletion must cope with there being no pages left to update.
    settings_retranslate();
    // The hook is null now, so the call has to go ahead without selecting a cell. Slot 0 is scene
    // 1.
    EXPECT_TRUE(scene_call_slot(0)) << "the scene keys still work without the page";
    EXPECT_EQ(scene_call_pending(), 1);
}

} // namespace
