// Style resolution: state weight, local before added, newer before older, inheritance, defaults.
#include "lvq_fixture.h"

using namespace lvq;
using lvq_test::LvqTest;

TEST_F(LvqTest, the_entry_with_the_highest_matching_state_wins) {
    Obj *o = obj_create(scr);
    obj_set_style_bg_color(o, 0x0001, LV_STATE_DEFAULT);
    obj_set_style_bg_color(o, 0x0002, LV_STATE_CHECKED);
    obj_set_style_bg_color(o, 0x0003, LV_STATE_PRESSED);
    // An entry matches when its state bits are all set in the object, and of the matching ones the
    // largest state value wins. With both states set all four match, and 0x01 | 0x20 = 0x21 beats
    // 0x20 alone.
    obj_set_style_bg_color(o, 0x0004, LV_STATE_CHECKED | LV_STATE_PRESSED);
    EXPECT_EQ(o->get_style_bg_color(), 0x0001);
    obj_add_state(o, LV_STATE_CHECKED);
    EXPECT_EQ(o->get_style_bg_color(), 0x0002);
    obj_add_state(o, LV_STATE_FOCUSED);
    EXPECT_EQ(o->get_style_bg_color(), 0x0002) << "an unrelated state bit does not disturb the match";
    obj_clear_state(o, LV_STATE_CHECKED);
    obj_add_state(o, LV_STATE_PRESSED);
    EXPECT_EQ(o->get_style_bg_color(), 0x0003);
    obj_add_state(o, LV_STATE_CHECKED);
    EXPECT_EQ(o->get_style_bg_color(), 0x0004);
}

TEST_F(LvqTest, a_pressed_entry_outweighs_a_checked_entry_when_both_states_are_set) {
    Obj *o = obj_create(scr);
    Style s;
    style_set_bg_color(&s, 0x00AA);
    obj_add_style(o, &s, LV_STATE_PRESSED);
    obj_set_style_bg_color(o, 0x00BB, LV_STATE_CHECKED);
    obj_add_state(o, LV_STATE_CHECKED | LV_STATE_PRESSED);
    EXPECT_EQ(o->get_style_bg_color(), 0x00AA) << "state value 0x20 beats 0x01, even local against added";
    // The object refers to s and keeps no copy, so s has to come off before it leaves scope.
    obj_remove_style(o, &s, LV_STATE_PRESSED);
}

TEST_F(LvqTest, on_a_tie_local_beats_added_and_a_later_style_beats_an_earlier_one) {
    Obj *o = obj_create(scr);
    Style a, b;
    style_set_radius(&a, 3);
    style_set_radius(&b, 5);
    obj_add_style(o, &a, 0);
    obj_add_style(o, &b, 0);
    EXPECT_EQ(o->get_style_radius(), 5);
    // A local value of 0 is a set value, not an absent one, so it wins over the 5.
    obj_set_style_radius(o, 0, 0);
    EXPECT_EQ(o->get_style_radius(), 0);
    // Peels the layers off from the top: local, then b, then a, until only the theme is left.
    obj_remove_local_style_prop(o, LV_STYLE_RADIUS, 0);
    obj_remove_style(o, &b, 0);
    EXPECT_EQ(o->get_style_radius(), 3);
    obj_remove_style(o, &a, 0);
    EXPECT_EQ(o->get_style_radius(), 10) << "the theme's card radius";
}

TEST_F(LvqTest, the_theme_is_applied_first_so_every_later_style_overrides_it) {
    Obj *o = obj_create(scr);
    EXPECT_EQ(o->get_style_bg_color(), 0xFFFF);
    EXPECT_EQ(o->get_style_border_color(), 0xE71C);
    EXPECT_EQ(o->get_style_pad_left(), 20);
    EXPECT_EQ(o->get_style_pad_row(), 11);
    EXPECT_TRUE(o->get_style_border_post());
    Style s;
    style_set_pad_all(&s, 2);
    // Comes after the theme's own styles, which the object already has, and so wins the tie at
    // state 0.
    obj_add_style(o, &s, 0);
    EXPECT_EQ(o->get_style_pad_left(), 2);
    obj_remove_style(o, &s, 0);
    EXPECT_EQ(scr->get_style_bg_color(), 0xF7BE);
    EXPECT_EQ(scr->get_style_text_color(), 0x2104);
}

TEST_F(LvqTest, inherited_properties_come_from_the_parents_main_part_and_others_do_not) {
    Obj *p = obj_create(scr);
    Obj *c = obj_create(p);
    Obj *l = label_create(c);
    obj_set_style_text_color(p, 0x1111, 0);
    obj_set_style_bg_color(p, 0x2222, 0);
    obj_set_style_opa(p, 100, 0);
    EXPECT_EQ(l->get_style_text_color(), 0x2104) << "the card sets text colour itself";
    EXPECT_EQ(c->get_style_text_color(), 0x2104);
    // Takes the theme off c, so the search no longer stops at c's own 0x2104 and goes on to p.
    obj_remove_style_all(c);
    EXPECT_EQ(l->get_style_text_color(), 0x1111);
    EXPECT_EQ(l->get_style_text_color(LV_PART_INDICATOR), 0x1111)
        << "other parts inherit from the parent's main";
    obj_set_style_text_color(l, 0x3333, LV_PART_MAIN);
    EXPECT_EQ(l->get_style_text_color(LV_PART_INDICATOR), 0x3333)
        << "another part takes the object's own main part before the parent's";
    obj_set_style_text_color(l, 0x4444, LV_PART_INDICATOR);
    EXPECT_EQ(l->get_style_text_color(LV_PART_INDICATOR), 0x4444);
    // Also drops the two local colours just set. The background now falls to the default and not
    // to p's 0x2222, while opa comes from p through c.
    obj_remove_style_all(l);
    EXPECT_EQ(l->get_style_bg_color(), 0xFFFF) << "background is not inherited: default white";
    EXPECT_EQ(l->get_style_opa(), 100);
}

TEST_F(LvqTest, layers_have_no_style_and_their_objects_get_the_default_font) {
    // The layer is not part of the screen, so the font set on the screen does not reach this
    // label; the label created on scr below is the counterpart.
    Obj *o = label_create(layer_top());
    obj_set_style_text_font(scr, font_montserrat(24), 0);
    EXPECT_EQ(o->get_style_text_font(), font_default());
    EXPECT_EQ(o->get_style_text_color(), 0x0000);
    EXPECT_FALSE(obj_has_flag(layer_top(), LV_OBJ_FLAG_CLICKABLE));
    EXPECT_EQ(layer_top()->get_style_bg_opa(), 0);
    Obj *s = label_create(scr);
    EXPECT_EQ(s->get_style_text_font(), font_montserrat(24));
}

TEST_F(LvqTest, a_state_change_relays_out_only_when_a_geometry_property_changes) {
    Obj *o = obj_create(scr);
    obj_set_style_bg_color(o, 0x1234, LV_STATE_PRESSED);
    update_layout();
    obj_add_state(o, LV_STATE_PRESSED);
    EXPECT_FALSE(layout_pending());
    obj_set_style_width(o, 40, LV_STATE_CHECKED);
    // Settles any layout the new style asked for, so what is pending after the next line can only
    // come from the state change.
    update_layout();
    obj_add_state(o, LV_STATE_CHECKED);
    EXPECT_TRUE(layout_pending());
    update_layout();
    EXPECT_EQ(obj_get_width(o), 40);
}

TEST_F(LvqTest, a_shared_style_change_reaches_every_object_that_uses_it) {
    static Style shared;
    // shared is static and keeps its values if the test is repeated, so it is emptied first.
    style_reset(&shared);
    style_set_width(&shared, 50);
    Obj *a = obj_create(scr), *b = obj_create(scr);
    obj_add_style(a, &shared, 0);
    obj_add_style(b, &shared, 0);
    update_layout();
    style_set_width(&shared, 60);
    // The objects hold a reference to the style; this tells them that it has changed, so the next
    // layout measures them again.
    obj_report_style_change(&shared);
    update_layout();
    EXPECT_EQ(obj_get_width(a), 60);
    EXPECT_EQ(obj_get_width(b), 60);
    obj_del(a);
    obj_del(b);
}

TEST_F(LvqTest, the_tag_and_private_properties_are_stored_per_object) {
    Obj *o = obj_create(scr);
    EXPECT_EQ(o->tag, 0);
    o->tag = 'd';
    obj_set_local_style_prop(o, 4094, StyleValue{101, nullptr}, 0);
    StyleValue v;
    ASSERT_TRUE(obj_get_local_style_prop(o, 4094, &v, 0));
    EXPECT_EQ(v.num, 101);
    EXPECT_EQ(o->tag, 'd');
}

TEST(LvqCoords, percent_and_content_encodings_match_the_library) {
    EXPECT_EQ(LV_PCT(100), 0x2000 | 100);
    // 0x2000 marks the special values. A negative percentage p is stored as 1000 - p, so -5
    // becomes 1005, and the 2001 of the content size lies above both.
    EXPECT_EQ(LV_PCT(-5), 0x2000 | 1005);
    EXPECT_TRUE(coord_is_pct(LV_PCT(50)));
    EXPECT_EQ(coord_get_pct(LV_PCT(-5)), -5);
    EXPECT_EQ(LV_SIZE_CONTENT, 0x2000 | 2001);
    EXPECT_FALSE(coord_is_pct(LV_SIZE_CONTENT));
    EXPECT_TRUE(coord_is_content(LV_SIZE_CONTENT));
    // As an int, -1 has the 0x2000 bit set too, so testing that bit alone would take an ordinary
    // negative coordinate for a percentage.
    EXPECT_FALSE(coord_is_pct(-1));
    EXPECT_EQ(dpx(25), 20);
    EXPECT_EQ(dpx(14), 11);
    EXPECT_EQ(dpx(1), 1);
}
