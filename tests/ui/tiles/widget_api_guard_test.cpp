// Every call of the value tile, filter card, item list and turntable made on null, on a plain
// object and on a widget of another kind: the getters answer "nothing", and nothing on the screen,
// in the animations or in the timers changes.
#include "tiles_fixture.h"

#include "widgets/filter_card.h"
#include "widgets/item_list.h"
#include "widgets/lvq/anim.h"
#include "widgets/turntable.h"
#include "widgets/value_tile.h"

#include <ostream>
#include <string>
#include <vector>

using namespace lvq;
using tiles_test::TilesTest;

namespace {

struct WidgetApi {
    const char *name;
    // One on the screen at (x, y), with something to lose.
    Obj *(*create)(Obj *parent, coord_t x, coord_t y);
    // Every setter on o; then every getter on o must answer "nothing".
    void (*call_setters)(Obj *o);
    void (*expect_nothing)(Obj *o);
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const WidgetApi &c, std::ostream *os) {
    *os << c.name;
}

const WidgetApi WIDGETS[] = {
    {"value_tile",
     [](Obj *parent, coord_t x, coord_t y) {
         Obj *t = value_tile_create(parent);
         obj_set_pos(t, x, y);
         value_tile_set_title(t, "Gain");
         value_tile_set_value(t, "+6dB");
         return t;
     },
     [](Obj *o) {
         value_tile_set_title(o, "x");
         value_tile_set_value(o, "x");
         value_tile_set_marker(o, true);
         value_tile_set_title_color(o, 0xF800);
     },
     [](Obj *o) { EXPECT_EQ(value_tile_get_value_area(o), nullptr); }},
    {"filter_card",
     [](Obj *parent, coord_t x, coord_t y) {
         Obj *c = filter_card_create(parent);
         obj_set_pos(c, x, y);
         filter_card_set_title(c, "Low cut");
         filter_card_set_selected(c, 0);
         return c;
     },
     [](Obj *o) {
         filter_card_set_title(o, "x");
         filter_card_set_row(o, 0, "x");
         filter_card_set_selected(o, 1);
     },
     [](Obj *o) {
         EXPECT_EQ(filter_card_get_selected(o), -1);
         EXPECT_EQ(filter_card_get_row_area(o, 1), nullptr);
     }},
    {"item_list",
     [](Obj *parent, coord_t x, coord_t y) {
         Obj *l = item_list_create(parent);
         obj_set_pos(l, x, y);
         obj_set_size(l, 300, 200);
         for (const char *name : {"Intro", "Verse", "Chorus"})
             item_list_add(l, -1, name, nullptr);
         item_list_select(l, 1);
         return l;
     },
     [](Obj *o) {
         item_list_set_select_cb(o, nullptr);
         item_list_set_row_height(o, 10);
         item_list_clear(o);
         item_list_select(o, 0);
         item_list_show(o, 0);
         item_list_page_up(o);
         item_list_page_down(o);
     },
     [](Obj *o) {
         EXPECT_EQ(item_list_add(o, -1, "x", nullptr), -1);
         EXPECT_EQ(item_list_get(o, 0), nullptr);
         EXPECT_EQ(item_list_next(o, nullptr), nullptr);
         EXPECT_EQ(item_list_count(o), 0);
         EXPECT_EQ(item_list_selected(o), -1);
     }},
    {"turntable",
     [](Obj *parent, coord_t x, coord_t y) {
         Obj *t = turntable_create(parent);
         obj_set_pos(t, x, y);
         return t;
     },
     [](Obj *o) {
         turntable_play(o);
         turntable_stop(o);
     },
     [](Obj *) {}},
};

struct WidgetApiGuard : TilesTest, ::testing::WithParamInterface<WidgetApi> {};

TEST_P(WidgetApiGuard, calls_on_null_a_plain_object_or_another_widget_change_nothing) {
    const WidgetApi &api = GetParam();
    Obj *plain = obj_create(scr);
    obj_set_pos(plain, 700, 500);
    obj_set_size(plain, 100, 100);
    std::vector<Obj *> targets = {nullptr, plain};
    const Point places[] = {{20, 20}, {400, 20}, {20, 400}, {800, 20}};
    int k = 0;
    for (const WidgetApi &other : WIDGETS) {
        Obj *w = other.create(scr, places[k].x, places[k].y);
        ++k;
        if (std::string(other.name) != api.name) targets.push_back(w);
    }
    const QImage before = shot();
    const uint16_t animations = anim_count_running();
    const int timers = sched_timer_count();

    for (Obj *t : targets) {
        SCOPED_TRACE(t ? t->metaObject()->className() : "null");
        api.call_setters(t);
        api.expect_nothing(t);
    }
    EXPECT_EQ(anim_count_running(), animations) << "no tonearm swing started";
    EXPECT_EQ(sched_timer_count(), timers);
    EXPECT_EQ(obj_get_child_cnt(plain), 0u);
    ui_test_advance(1000); // a record set turning would have turned by now
    EXPECT_TRUE(shot() == before) << "the screen changed";
}

INSTANTIATE_TEST_SUITE_P(Widgets, WidgetApiGuard, ::testing::ValuesIn(WIDGETS),
                         [](const ::testing::TestParamInfo<WidgetApi> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
