/*
 * Checks the shared interface helpers one by one: box and flex styling, tags, fonts, centred text,
 * delayed calls, toasts, the busy overlay, radio groups, view stacks and chips. Most tests build a
 * few objects on an empty screen, call one helper and read back styles, flags or sizes. Sizes need
 * a layout update first, and the text offset needs a paint. Toasts and radio groups have fixtures
 * of their own, whose callbacks find the running test through a static pointer.
 */
#include "app_fixture.h"

#include "find_obj.h"

#include "base/lang.h"
#include "widgets/lvq/widgets/button.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <QFontMetrics>

#include <string>
#include <vector>

using namespace lvq;

namespace {

using Toolkit = app_test::Screen;

// Returns a std::string so that EXPECT_EQ compares the characters; two char pointers would be
// compared by address.
std::string label_text(const Obj *label) {
    return label_get_text(label);
}

TEST_F(Toolkit, style_box_with_width_100_pct_and_height_minus_1_sets_width_and_grow) {
    Obj *row = obj_create(scr);
    ui_style_flex(row, LV_FLEX_FLOW_COLUMN, 0, 0, 0, 0);
    obj_set_size(row, 400, 300);
    Obj *o = obj_create(row);
    // Sets a height beforehand, so the test can show that -1 does not overwrite it. In a size
    // argument -1 means "grow with factor 1" along the parent's flex direction.
    obj_set_height(o, 77);
    ui_style_box(o, LV_PCT(100), -1, 3, LV_OPA_50, 0x1234, 5, 2);
    EXPECT_EQ(o->get_style_width(), LV_PCT(100));
    EXPECT_EQ(o->get_style_flex_grow(), 1);
    EXPECT_EQ(o->get_style_height(), 77); // the height style is left alone
    EXPECT_EQ(o->get_style_pad_left(), 3);
    EXPECT_EQ(o->get_style_pad_bottom(), 3);
    EXPECT_EQ(o->get_style_bg_opa(), LV_OPA_50);
    EXPECT_EQ(o->get_style_bg_color(), 0x1234);
    EXPECT_EQ(o->get_style_radius(), 5);
    EXPECT_EQ(o->get_style_border_width(), 2);
}

TEST_F(Toolkit, style_box_with_negative_padding_and_radius_keeps_them) {
    Obj *o = obj_create(scr);
    // Gives padding and radius known values first; the -1 arguments below must leave both as they
    // are.
    obj_set_style_pad_all(o, 9, LV_PART_MAIN);
    obj_set_style_radius(o, 11, LV_PART_MAIN);
    ui_style_box(o, LV_SIZE_CONTENT, 30, -1, LV_OPA_COVER, 0xF800, -1, 0);
    EXPECT_EQ(o->get_style_pad_top(), 9);
    EXPECT_EQ(o->get_style_pad_right(), 9);
    EXPECT_EQ(o->get_style_radius(), 11);
    // LV_SIZE_CONTENT has to reach the width style unchanged and not be taken for a grow factor.
    EXPECT_EQ(o->get_style_width(), LV_SIZE_CONTENT);
    EXPECT_EQ(o->get_style_height(), 30);
    EXPECT_EQ(o->get_style_border_width(), 0);
    // A grow factor of 3 in a row fills three times the free width of a grow 1 sibling.
    Obj *row = obj_create(scr);
    // Strips the default padding and border, so the full 400 pixels are shared out: 400 / (1 + 3)
    // is 100 for a and 300 for b.
    obj_remove_style_all(row);
    obj_set_size(row, 400, 50);
    ui_style_flex(row, LV_FLEX_FLOW_ROW, 0, 0, 0, 0);
    Obj *a = obj_create(row);
    Obj *b = obj_create(row);
    ui_style_box(a, -1, 10, 0, 0, 0, 0, 0);
    ui_style_box(b, -3, 10, 0, 0, 0, 0, 0);
    // Grow factors turn into widths during layout, so reading them earlier would give stale sizes.
    obj_update_layout(row);
    EXPECT_EQ(obj_get_width(a), 100);
    EXPECT_EQ(obj_get_width(b), 300);
}

TEST_F(Toolkit, style_flex_sets_both_gaps_only_when_not_negative) {
    Obj *o = obj_create(scr);
    ui_style_flex(o, LV_FLEX_FLOW_ROW_WRAP, LV_FLEX_ALIGN_SPACE_AROUND, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_END, 6);
    EXPECT_EQ(o->get_style_layout(), LV_LAYOUT_FLEX);
    EXPECT_EQ(o->get_style_flex_flow(), LV_FLEX_FLOW_ROW_WRAP);
    EXPECT_EQ(o->get_style_flex_main_place(), LV_FLEX_ALIGN_SPACE_AROUND);
    EXPECT_EQ(o->get_style_flex_cross_place(), LV_FLEX_ALIGN_CENTER);
    EXPECT_EQ(o->get_style_flex_track_place(), LV_FLEX_ALIGN_END);
    EXPECT_EQ(o->get_style_pad_row(), 6);
    EXPECT_EQ(o->get_style_pad_column(), 6);
    // The gap of -1 keeps the 6 set before, while the flow is still replaced.
    ui_style_flex(o, LV_FLEX_FLOW_COLUMN, 0, 0, 0, -1);
    EXPECT_EQ(o->get_style_pad_row(), 6);
    EXPECT_EQ(o->get_style_flex_flow(), LV_FLEX_FLOW_COLUMN);
}

TEST_F(Toolkit, tags_read_back_and_default_to_0) {
    Obj *o = obj_create(scr);
    // 0 means "no tag", which is also the answer for a null object.
    EXPECT_EQ(ui_obj_get_tag(o), 0);
    ui_obj_set_tag(o, UI_TAG_VALUE_TILE);
    EXPECT_EQ(ui_obj_get_tag(o), 100);
    ui_obj_set_tag(o, UI_TAG_FILTER_CARD);
    EXPECT_EQ(ui_obj_get_tag(o), 101);
    EXPECT_EQ(ui_obj_get_tag(nullptr), 0);
}

TEST_F(Toolkit, fonts_come_from_the_volume_at_their_pixel_sizes) {
    ASSERT_STRNE(ui_font_family(), "");
    const Font *sizes[] = {ui_font_14, ui_font_16, ui_font_20, ui_font_22, ui_font_24, ui_font_32};
    const int px[] = {14, 16, 20, 22, 24, 32};
    for (int i = 0; i < 6; ++i) {
        ASSERT_NE(sizes[i], nullptr);
        EXPECT_EQ(sizes[i]->qfont.pixelSize(), px[i]);
        EXPECT_EQ(sizes[i]->qfont.family().toStdString(), std::string(ui_font_family()));
        EXPECT_GT(sizes[i]->line_height, px[i] - 1);
        // Fonts are shared by size, so the same pointer comes back. Other tests rely on this when
        // they compare font pointers.
        EXPECT_EQ(ui_font_get(px[i], 0), sizes[i]); // cached
    }
    // The first request of a size fixes its style.
    const Font *bold = ui_font_get(40, 1);
    EXPECT_TRUE(bold->qfont.bold());
    EXPECT_EQ(ui_font_get(40, 0), bold);
}

TEST_F(Toolkit, a_size_outside_1_to_64_gives_the_screen_font) {
    // 0 and 65 lie just outside the two ends of the range. The fallback is a usable font, so the
    // caller gets no null pointer.
    EXPECT_EQ(ui_font_get(0, 0), ui_font_20);
    EXPECT_EQ(ui_font_get(65, 1), ui_font_20);
    EXPECT_EQ(ui_font_get(-3, 0), ui_font_20);
}

TEST_F(Toolkit, the_interface_font_covers_every_text_of_the_language_table) {
    QFontMetrics m(ui_font_20->qfont);
    std::vector<std::string> missing;
    // The table ends at a record without a name and each phrase list at an entry without a source.
    // A translation may be null within a list, so it is skipped and does not end the loop.
    for (const lang_record *r = lang_table; r->name; ++r)
        for (const lang_phrase *p = r->phrases; p && p->source; ++p)
            for (const char *t : {p->source, p->translation}) {
                if (!t) continue;
                // Goes through UTF-16 units, so a character beyond the 16-bit range would be
                // tested as two halves. Spaces and '%' are left out of the check.
                for (QChar c : QString::fromUtf8(t))
                    if (!c.isSpace() && c.unicode() != '%' && !m.inFont(c))
                        missing.push_back(QString(c).toStdString());
            }
    EXPECT_TRUE(missing.empty()) << missing.size() << " missing, first "
                                 << (missing.empty() ? "" : missing[0]);
    EXPECT_TRUE(m.inFont(QChar(0x221E))); // "-∞"
}

TEST_F(Toolkit, text_has_newline_only_for_a_line_feed) {
    // A lone carriage return does not count here, although the centring test below treats it as a
    // line break.
    EXPECT_TRUE(ui_text_has_newline("a\nb"));
    EXPECT_TRUE(ui_text_has_newline("\n"));
    EXPECT_FALSE(ui_text_has_newline("a\rb"));
    EXPECT_FALSE(ui_text_has_newline(""));
    EXPECT_FALSE(ui_text_has_newline(nullptr));
}

TEST_F(Toolkit, center_text_offsets_the_lines_to_the_middle_on_every_redraw) {
    Obj *label = label_create(scr);
    obj_set_size(label, 200, 100);
    obj_set_style_text_font(label, ui_font_20, LV_PART_MAIN);
    obj_set_style_border_width(label, 2, LV_PART_MAIN);
    // Three lines: "\r\n" is one break and the lone "\r" another.
    label_set_text(label, "one\r\ntwo\rthree");
    ui_label_center_text(label);
    EXPECT_EQ(label->get_style_text_align(), LV_TEXT_ALIGN_CENTER);
    pass();
    label->grab(); // paints, which runs the draw callbacks
    const coord_t lh = ui_font_20->line_height;
    // The 4 is the 2 pixel border at top and bottom. With a line height of 24 the offset would be
    // (100 - 72 - 4) / 2 = 12.
    EXPECT_EQ(static_cast<Label *>(label)->text_offset_y(), (100 - 3 * lh - 4) / 2);
    // Taller than the box: the offset goes negative, truncated toward zero.
    label_set_text(label, "1\n2\n3\n4\n5\n6\n7");
    pass();
    // The offset is worked out while painting, so the new text needs another paint. Seven lines of
    // height 24 would give (100 - 168 - 4) / 2 = -36.
    label->grab();
    EXPECT_EQ(static_cast<Label *>(label)->text_offset_y(), (100 - 7 * lh - 4) / 2);
}

TEST_F(Toolkit, call_later_runs_once_and_never_before_its_delay) {
    // Static because the callback is a plain function and cannot capture; cleared because it
    // outlives the test.
    static std::vector<std::pair<void *, void *>> calls;
    calls.clear();
    int a = 1, b = 2;
    Timer *t = ui_call_later([](void *x, void *y) { calls.emplace_back(x, y); }, &a, &b, 100);
    ASSERT_NE(t, nullptr);
    // 5 ms before the delay ends; the next advance brings the total to 105 ms.
    advance(95);
    EXPECT_TRUE(calls.empty());
    advance(10);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].first, &a);
    EXPECT_EQ(calls[0].second, &b);
    // Five more delay periods pass without a second call, so the timer does not repeat.
    advance(500);
    EXPECT_EQ(calls.size(), 1u);
}

// Puts a button in the middle of the screen, below the toast, so its click count tells whether a
// touch got through.
struct Toast : app_test::Screen {
    Obj *button = nullptr;
    int clicks = 0;
    static Toast *self;
    void SetUp() override {
        Screen::SetUp();
        self = this;
        button = btn_create(scr);
        obj_set_size(button, 200, 100);
        obj_center(button);
        obj_add_event_cb(
            button, [](Event *) { ++Toast::self->clicks; }, LV_EVENT_CLICKED, nullptr);
        pass();
    }
    // The toast does not exist before the first call and stays hidden in the tree afterwards, so
    // both cases have to be checked.
    bool shown() { return ui_test::find_opt("toast") && !hidden(ui_test::find_opt("toast")); }
};
Toast *Toast::self = nullptr;

TEST_F(Toast, stays_for_its_duration_and_then_hides) {
    ui_toast_show("Saved", 0x07E0, 1000, nullptr, false);
    advance(990);
    EXPECT_TRUE(shown());
    // Reaches 1110 ms, which leaves some slack after the 1000 ms for the hiding to take effect.
    advance(120);
    EXPECT_FALSE(shown());
    // The label can still be read after hiding, because the toast object is kept for the next
    // call.
    EXPECT_EQ(label_text(ui_test::find_opt("toast.label")), "Saved");
}

TEST_F(Toast, a_second_toast_500_ms_later_restarts_the_duration_with_its_text) {
    ui_toast_show("first", 0xF800, 1000, nullptr, false);
    advance(500);
    ui_toast_show("second", 0xFFE0, 1000, nullptr, false);
    // 1490 ms after the first toast but 990 ms after the second. Without the restart it would have
    // gone at 1000 ms.
    advance(990);
    EXPECT_TRUE(shown());
    EXPECT_EQ(label_text(ui_test::find_opt("toast.label")), "second");
    EXPECT_EQ(ui_test::find_opt("toast.label")->get_style_text_color(), 0xFFE0);
    advance(120);
    EXPECT_FALSE(shown());
}

TEST_F(Toast, keeps_the_look_and_the_font_of_its_first_call) {
    ui_toast_show("a", 0xFFFF, 1000, ui_font_24, false);
    // Stays valid across the second call, which reuses the same label with a new text.
    Obj *label = ui_test::find_opt("toast.label");
    EXPECT_EQ(label->get_style_text_font(), ui_font_24);
    ui_toast_show("b", 0xFFFF, 1000, ui_font_32, false);
    // The 32 pixel font of the second call is ignored: the font is fixed when the toast is first
    // made.
    EXPECT_EQ(label->get_style_text_font(), ui_font_24);
    EXPECT_EQ(label->get_style_bg_color(), 0x4208);
    EXPECT_EQ(label->get_style_bg_opa(), LV_OPA_COVER);
    EXPECT_EQ(label->get_style_border_color(), 0xFFFF);
    EXPECT_EQ(label->get_style_border_width(), 1);
    EXPECT_EQ(label->get_style_radius(), 12);
    EXPECT_EQ(label->get_style_pad_top(), 16);
    EXPECT_EQ(label->get_style_pad_left(), 48);
    // Lives on the top layer and not on the screen, so page contents cannot cover it.
    EXPECT_EQ(obj_get_parent(ui_test::find_opt("toast")), layer_top());
}

TEST_F(Toast, without_a_font_the_first_call_uses_16_px) {
    ui_toast_show("a", 0xFFFF, 1000, nullptr, true);
    EXPECT_EQ(ui_test::find_opt("toast.label")->get_style_text_font(), ui_font_16);
}

TEST_F(Toast, a_plain_toast_lets_touches_through) {
    ui_toast_show("hint", 0xFFE0, 3000, nullptr, false);
    pass();
    click(button);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Toast, a_modal_toast_blocks_touches_until_it_goes) {
    ui_toast_show("wait", 0xF800, 1000, nullptr, true);
    pass();
    click(button);
    EXPECT_EQ(clicks, 0);
    // Once hidden, the toast must also stop catching touches, which the second click proves.
    advance(1100);
    EXPECT_FALSE(shown());
    click(button);
    EXPECT_EQ(clicks, 1);
}

TEST_F(Toast, hide_takes_it_away_at_once_and_a_new_one_shows_again) {
    ui_toast_show("x", 0xFFFF, 5000, nullptr, false);
    ui_toast_hide();
    EXPECT_FALSE(shown());
    // Gives a leftover timer or animation the chance to bring the toast back.
    advance(200);
    EXPECT_FALSE(shown());
    // The new toast runs for its own 300 ms. Had the 5000 ms of the first one been kept, it would
    // still be visible after the next 400 ms.
    ui_toast_show("y", 0xFFFF, 300, nullptr, false);
    EXPECT_TRUE(shown());
    advance(400);
    EXPECT_FALSE(shown());
}

TEST_F(Toolkit, the_busy_overlay_is_made_hidden_with_a_spinner_and_an_empty_label) {
    ui_busy_overlay_create();
    ASSERT_NE(ui_busy_overlay, nullptr);
    EXPECT_TRUE(hidden(ui_busy_overlay));
    // Keeps the overlay out of its parent's flex or grid layout, so it takes no space among the
    // other children.
    EXPECT_TRUE(obj_has_flag(ui_busy_overlay, LV_OBJ_FLAG_IGNORE_LAYOUT));
    EXPECT_EQ(obj_get_parent(ui_busy_overlay), scr);
    EXPECT_EQ(ui_busy_overlay->get_style_bg_opa(), LV_OPA_70);
    EXPECT_EQ(obj_get_child_cnt(ui_busy_overlay), 2u);
    // The label is the second child; the spinner comes before it.
    EXPECT_EQ(obj_get_child(ui_busy_overlay, 1), ui_busy_label);
    EXPECT_EQ(label_text(ui_busy_label), "");
    EXPECT_EQ(ui_busy_label->get_style_text_color(), 0xFFFF);
    EXPECT_EQ(ui_busy_overlay->get_style_pad_row(), 24);
}

// Three checkable buttons in one group. The callback stores its members in called, so tests can
// tell user clicks from changes made in code.
struct RadioGroup : app_test::Screen {
    Obj *buttons[3] = {};
    ui_radio_group *group = nullptr;
    std::vector<Obj *> called;
    static RadioGroup *self;
    void SetUp() override {
        Screen::SetUp();
        self = this;
        for (int i = 0; i < 3; ++i) {
            buttons[i] = btn_create(scr);
            obj_set_size(buttons[i], 100, 60);
            obj_set_pos(buttons[i], 10 + 150 * i, 10);
            // A checkable button toggles itself on each click, so the group has to correct the
            // state afterwards.
            obj_add_flag(buttons[i], LV_OBJ_FLAG_CHECKABLE);
        }
        // The null slot checks that gaps in the member list are tolerated; the buttons around it
        // must still work.
        Obj *members[4] = {buttons[0], nullptr, buttons[1], buttons[2]};
        group = ui_radio_group_create(members, 4);
        ui_radio_group_set_cb(group, [](ui_radio_group *, Obj *m) { RadioGroup::self->called.push_back(m); });
        pass();
    }
    // The group goes before the screen, while its buttons still exist. A test that deletes the
    // group itself must set the pointer to null, which the delete function accepts.
    void TearDown() override {
        ui_radio_group_delete(group);
        Screen::TearDown();
    }
    bool checked(int i) { return obj_has_state(buttons[i], LV_STATE_CHECKED); }
};
RadioGroup *RadioGroup::self = nullptr;

TEST_F(RadioGroup, a_click_checks_the_member_and_unchecks_the_previous_one) {
    click(buttons[0]);
    EXPECT_TRUE(checked(0));
    click(buttons[2]);
    EXPECT_FALSE(checked(0));
    EXPECT_TRUE(checked(2));
    EXPECT_EQ(ui_radio_group_get_selected(group), buttons[2]);
    EXPECT_EQ(called, (std::vector<Obj *>{buttons[0], buttons[2]}));
}

TEST_F(RadioGroup, clicking_the_selected_member_keeps_it_checked_and_calls_again) {
    click(buttons[1]);
    // By itself the button would uncheck on this click. The group checks it again and still
    // reports the click.
    click(buttons[1]);
    EXPECT_TRUE(checked(1));
    EXPECT_EQ(called.size(), 2u);
}

TEST_F(RadioGroup, select_moves_the_check_without_the_callback) {
    ui_radio_group_select(group, buttons[1]);
    EXPECT_TRUE(checked(1));
    ui_radio_group_select(group, buttons[0]);
    EXPECT_TRUE(checked(0));
    EXPECT_FALSE(checked(1));
    // Null clears the selection, so a group may have no checked member.
    ui_radio_group_select(group, nullptr);
    EXPECT_FALSE(checked(0));
    EXPECT_EQ(ui_radio_group_get_selected(group), nullptr);
    // None of the three selections made in code ran the callback; clicks do.
    EXPECT_TRUE(called.empty());
}

TEST_F(RadioGroup, user_data_and_delete_remove_the_handlers) {
    int data = 0;
    ui_radio_group_set_user_data(group, &data);
    EXPECT_EQ(ui_radio_group_get_user_data(group), &data);
    ui_radio_group_delete(group);
    // Keeps TearDown from deleting the same group a second time.
    group = nullptr;
    ui_radio_group_delete(nullptr);
    click(buttons[0]);
    EXPECT_TRUE(called.empty());
    EXPECT_TRUE(checked(0)); // the button still toggles itself
}

TEST_F(Toolkit, stack_shows_one_view_at_a_time) {
    Obj *stack = ui_stack_create(scr);
    EXPECT_FALSE(obj_has_flag(stack, LV_OBJ_FLAG_SCROLLABLE));
    EXPECT_EQ(ui_stack_get_active(stack), nullptr);
    EXPECT_EQ(ui_stack_get_active_index(stack), -1);
    // The views start out on the screen; ui_stack_add moves them into the stack and returns their
    // index.
    Obj *v0 = obj_create(scr);
    Obj *v1 = obj_create(scr);
    Obj *v2 = obj_create(scr);
    EXPECT_EQ(ui_stack_add(stack, v0), 0);
    EXPECT_EQ(obj_get_parent(v0), stack);
    EXPECT_FALSE(hidden(v0)); // the first view stays visible
    EXPECT_EQ(ui_stack_add(stack, v1), 1);
    EXPECT_TRUE(hidden(v0)); // the second becomes the visible one
    EXPECT_FALSE(hidden(v1));
    EXPECT_EQ(ui_stack_add(stack, v2), 2);
    // Each added view becomes the active one, so the last one added is showing.
    EXPECT_EQ(ui_stack_get_active(stack), v2);
    ui_stack_show_index(stack, 0);
    EXPECT_EQ(ui_stack_get_active_index(stack), 0);
    ui_stack_show_index(stack, 3); // one past the end: nothing
    EXPECT_EQ(ui_stack_get_active_index(stack), 0);
    ui_stack_show(stack, v1);
    EXPECT_EQ(ui_stack_get_active(stack), v1);
    EXPECT_TRUE(hidden(v0));
    EXPECT_TRUE(hidden(v2));
    EXPECT_EQ(v1->get_style_width(), LV_PCT(100));
    // Deleting the active view leaves none active; the stack does not pick a neighbour. The views
    // behind it move up, so v2 goes from index 2 to 1.
    obj_del(v1);
    EXPECT_EQ(ui_stack_get_active(stack), nullptr);
    ui_stack_show_index(stack, 1);
    EXPECT_EQ(ui_stack_get_active(stack), v2);
    obj_del(stack);
}

TEST_F(Toolkit, a_chip_is_a_padded_box_with_its_label_in_the_middle) {
    Obj *chip = ui_chip_create(scr);
    ui_chip_set_text(chip, "MUTE");
    Obj *label = ui_chip_get_label(chip);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label_text(label), "MUTE");
    EXPECT_EQ(chip->get_style_pad_left(), 8);
    EXPECT_EQ(chip->get_style_radius(), 4);
    obj_update_layout(chip);
    // The 16 is the padding of 8 on the left and right; the border is counted on both sides as
    // well.
    EXPECT_EQ(obj_get_width(chip), obj_get_width(label) + 16 + 2 * chip->get_style_border_width());
    // A null chip gives a null label, so the lookup can be made without a check beforehand.
    EXPECT_EQ(ui_chip_get_label(nullptr), nullptr);
}

} // namespace
