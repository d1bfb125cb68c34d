/*
 * Creates one object on the fixture's screen and checks its default size and place, in coords and
 * Qt geometry alike.
 */
#include "lvq_fixture.h"

using namespace lvq;
using lvq_test::LvqTest;

TEST_F(LvqTest, a_plain_object_gets_the_default_size_and_sits_at_the_screen_content_origin) {
    Obj *o = obj_create(scr);
    obj_update_layout(o);
    EXPECT_EQ(obj_get_width(o), 130);
    EXPECT_EQ(obj_get_height(o), 130);
    EXPECT_EQ(o->coords().x1, 0);
    EXPECT_EQ(o->geometry(), QRect(0, 0, 130, 130));
}
