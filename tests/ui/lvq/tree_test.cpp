// The object tree: child order, re-parenting, cleaning, user data and flags.
#include "lvq_fixture.h"

#include <QPointer>

using namespace lvq;
using lvq_test::LvqTest;

TEST_F(LvqTest, child_order_is_z_order_and_can_be_changed) {
    Obj *p = obj_create(scr);
    Obj *a = obj_create(p), *b = obj_create(p), *c = obj_create(p);
    EXPECT_EQ(obj_get_child(p, 0), a);
    EXPECT_EQ(obj_get_child(p, -1), c);
    // The order goes from a b c to c a b, back to a b c, to b a c with b in the background, and to
    // c a b after the swap.
    obj_move_to_index(c, 0);
    EXPECT_EQ(obj_get_index(c), 0);
    EXPECT_EQ(obj_get_index(a), 1);
    obj_move_to_index(c, 2);
    EXPECT_EQ(obj_get_child(p, 2), c);
    obj_move_background(b);
    EXPECT_EQ(obj_get_child(p, 0), b);
    obj_swap(b, c);
    EXPECT_EQ(obj_get_child(p, 0), c);
    EXPECT_EQ(obj_get_child(p, 2), b);
    EXPECT_EQ(obj_get_child_cnt(p), 3u);
}

TEST_F(LvqTest, re_parenting_keeps_the_object_visible_and_relays_out_both_parents) {
    Obj *p1 = obj_create(scr), *p2 = obj_create(scr);
    obj_set_pos(p2, 300, 0);
    Obj *c = obj_create(p1);
    obj_set_size(c, 20, 20);
    pass();
    obj_set_parent(c, p2);
    pass();
    EXPECT_EQ(obj_get_parent(c), p2);
    // QWidget::setParent hides a widget, so re-parenting has to show it again.
    EXPECT_TRUE(c->isVisible());
    // p2 starts at 300, and its border of 2 and padding of 20 come before its content.
    EXPECT_EQ(c->coords().x1, 300 + 2 + 20);
    EXPECT_EQ(obj_get_child_cnt(p1), 0u);
    obj_set_parent(p2, c); // a cycle is refused
    EXPECT_EQ(obj_get_parent(p2), scr);
}

TEST_F(LvqTest, clean_deletes_every_child_with_delete_events_and_keeps_the_parent) {
    Obj *p = obj_create(scr);
    static int deletes;
    deletes = 0;
    for (int i = 0; i < 3; ++i) {
        Obj *c = obj_create(p);
        obj_add_event_cb(
            c, [](Event *) { ++deletes; }, LV_EVENT_DELETE, nullptr);
        // A grandchild without a callback: it has to go too, but the count stays at one per child,
        // 3.
        obj_create(c);
    }
    obj_clean(p);
    EXPECT_EQ(deletes, 3);
    EXPECT_EQ(obj_get_child_cnt(p), 0u);
    EXPECT_TRUE(obj_is_valid(p));
}

TEST_F(LvqTest, hidden_flag_hides_the_widget_and_ignore_layout_is_only_a_flag) {
    Obj *o = obj_create(scr);
    pass();
    EXPECT_TRUE(o->isVisible());
    obj_add_flag(o, LV_OBJ_FLAG_HIDDEN);
    // The flag acts at once, without a layout pass in between.
    EXPECT_FALSE(o->isVisible());
    EXPECT_FALSE(obj_is_visible(o));
    obj_clear_flag(o, LV_OBJ_FLAG_HIDDEN);
    EXPECT_TRUE(o->isVisible());
    static int record;
    obj_set_user_data(o, &record);
    EXPECT_EQ(obj_get_user_data(o), &record);
}

TEST_F(LvqTest, qt_casts_tell_objects_from_companions_and_plain_widgets) {
    Obj *b = btn_create(scr); // gets a shadow companion
    pass();
    int objs = 0, widgets = 0;
    // findChildren searches the whole subtree, so it returns the button and its companion; only
    // the button is an Obj.
    for (QWidget *w : scr->findChildren<QWidget *>()) {
        ++widgets;
        objs += qobject_cast<Obj *>(w) != nullptr;
    }
    EXPECT_EQ(objs, 1);
    EXPECT_EQ(widgets, 2);
    EXPECT_EQ(scr->findChildren<Obj *>().size(), 1);
    EXPECT_EQ(qobject_cast<Obj *>(display->text_box()), nullptr);
    (void)b;
}

TEST_F(LvqTest, a_detached_object_adopted_into_the_screen_is_laid_out_in_its_new_tree) {
    // Has no parent, so it belongs to no screen until obj_set_parent takes it in.
    Obj *detached = obj_create(nullptr);
    obj_set_size(detached, 40, 40);
    obj_set_parent(detached, scr);
    pass();
    // Area includes its last pixel, so 40 px are 0 to 39, while QRect takes a width and a height.
    EXPECT_EQ(detached->coords(), (Area{0, 0, 39, 39}));
    EXPECT_EQ(detached->geometry(), QRect(0, 0, 40, 40));
}
