// The three draggable graphs (EQ graph, dynamics curve, gate envelope) deleted while a finger drags
// one of their handles: from outside in the middle of the drag, and from their own change handler.
// Either way the drag ends there, no timer of theirs is left, and the rest of the gesture is harmless.
#include "graphs_fixture.h"

#include "widgets/dyn_curve.h"
#include "widgets/eq_graph.h"
#include "widgets/gate_graph.h"

#include <ostream>
#include <string>

using namespace lvq;
using graphs_test::GraphsTest;

namespace {

// What the tests count and do when a graph reports a change.
struct ChangeWatch {
    int changes = 0;
    bool delete_on_change = false;
    Obj *graph = nullptr;
    void changed() {
        ++changes;
        if (delete_on_change && graph) {
            Obj *g = graph;
            graph = nullptr;
            obj_del(g);
        }
    }
};

struct GraphKind {
    const char *name;
    // A graph on the screen with a handle to drag (the screen's layout not yet done).
    Obj *(*create)(Obj *parent);
    void (*watch)(Obj *graph, ChangeWatch *w);
    // A handle's centre relative to the graph, and a way to drag it that changes a value.
    Point (*handle)(Obj *graph);
    QPoint step;
};

// Failure messages name the case instead of dumping its bytes.
void PrintTo(const GraphKind &c, std::ostream *os) {
    *os << c.name;
}

void on_value_changed(Event *e) {
    static_cast<ChangeWatch *>(event_get_user_data(e))->changed();
}
void watch_value_changed(Obj *graph, ChangeWatch *w) {
    obj_add_event_cb(graph, on_value_changed, LV_EVENT_VALUE_CHANGED, w);
}

const GraphKind KINDS[] = {
    {"eq_graph",
     [](Obj *parent) {
         Obj *g = eq_graph_create(parent, nullptr, 0, nullptr, 0);
         obj_set_style_text_font(g, font_default(), LV_PART_MAIN);
         obj_set_pos(g, 100, 80);
         eq_graph_add_band(g, 1000, 0, 1);
         return g;
     },
     [](Obj *graph, ChangeWatch *w) {
         eq_graph_set_change_cb(
             graph, [](Obj *, eq_band *, void *ud) { static_cast<ChangeWatch *>(ud)->changed(); }, w);
     },
     [](Obj *graph) { return dynamic_cast<EqGraph *>(graph)->handle_center(eq_graph_get_band(graph, 0)); },
     QPoint(20, -20)},
    {"dyn_curve",
     [](Obj *parent) {
         Obj *c = dyn_curve_create(parent, nullptr, 0, nullptr, 0);
         obj_set_style_text_font(c, font_default(), LV_PART_MAIN);
         obj_set_pos(c, 200, 100);
         return c;
     },
     watch_value_changed,
     [](Obj *graph) {
         const graph_point k = dynamic_cast<DynCurve *>(graph)->points.knee;
         return Point{k.x, k.y};
     },
     QPoint(10, 0)},
    {"gate_graph",
     [](Obj *parent) {
         Obj *g = gate_graph_create(parent, nullptr, 0, nullptr, 0);
         obj_set_style_text_font(g, font_default(), LV_PART_MAIN);
         obj_set_pos(g, 300, 200);
         gate_graph_set_attack(g, 80);
         gate_graph_set_hold(g, 2300);
         gate_graph_set_release(g, 1500);
         return g;
     },
     watch_value_changed,
     [](Obj *graph) {
         const graph_point h = dynamic_cast<GateGraph *>(graph)->corners.hold;
         return Point{h.x, h.y};
     },
     QPoint(0, -20)},
};

struct GraphDeletion : GraphsTest, ::testing::WithParamInterface<GraphKind> {
    ChangeWatch watch;
    QPoint handle;

    void SetUp() override {
        GraphsTest::SetUp();
        watch.graph = GetParam().create(scr);
        GetParam().watch(watch.graph, &watch);
        pass();
        ui_test_advance(120); // every pending recalculation done
        handle = display_point(watch.graph, GetParam().handle(watch.graph));
    }
};

TEST_P(GraphDeletion, deleted_in_the_middle_of_a_drag_it_leaves_no_timer_and_ignores_the_rest) {
    const QPoint step = GetParam().step;
    ui_test_press(handle);
    ui_test_advance(40);
    ui_test_move(handle + step);
    ui_test_advance(40);
    ASSERT_GT(watch.changes, 0) << "the drag is under way";
    obj_del(watch.graph);
    watch.graph = nullptr;
    EXPECT_EQ(sched_timer_count(), timers_before);
    ui_test_move(handle + 2 * step);
    ui_test_advance(100);
    ui_test_release(handle + 2 * step);
    ui_test_advance(200);
    ui_test_screenshot();
    EXPECT_EQ(sched_timer_count(), timers_before);
}

TEST_P(GraphDeletion, deleted_by_its_own_change_handler_it_stops_the_drag_there) {
    watch.delete_on_change = true;
    drag(handle, handle + 3 * GetParam().step);
    EXPECT_EQ(watch.changes, 1);
    EXPECT_EQ(watch.graph, nullptr);
    EXPECT_EQ(sched_timer_count(), timers_before);
    ui_test_advance(200);
    ui_test_screenshot();
}

INSTANTIATE_TEST_SUITE_P(Graphs, GraphDeletion, ::testing::ValuesIn(KINDS),
                         [](const ::testing::TestParamInfo<GraphKind> &i) {
                             return std::string(i.param.name);
                         });

} // namespace
