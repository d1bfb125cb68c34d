// A layout pass lays out again only the subtrees holding a change, and gives the same geometry as a
// pass over the whole tree: random trees of flex, grid, content-sized and aligned objects take random
// changes, and after each one every object's rectangle is compared with a whole-tree pass.
#include "lvq_fixture.h"

#include <QRect>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace lvq;
using lvq_test::LvqTest;

namespace {

// An object's rectangle in both forms, the library's own coordinates and the Qt widget geometry.
// Comparing both also catches a pass that updates one and leaves the other behind.
struct Geo {
    Area coords;
    QRect qt;
    bool operator==(const Geo &o) const {
        return coords.x1 == o.coords.x1 && coords.y1 == o.coords.y1 && coords.x2 == o.coords.x2 &&
               coords.y2 == o.coords.y2 && qt == o.qt;
    }
};

std::string describe(const Geo &g) {
    std::ostringstream os;
    os << "(" << g.coords.x1 << "," << g.coords.y1 << ")-(" << g.coords.x2 << "," << g.coords.y2 << ") qt "
       << g.qt.x() << "," << g.qt.y() << " " << g.qt.width() << "x" << g.qt.height();
    return os.str();
}

// Three tracks each, mixing fixed, content-sized and free ones, and closed by the end marker.
// place_child picks cells 0 to 2, so a change in the number of tracks has to be made there too.
const coord_t kCols[] = {60, LV_GRID_CONTENT, LV_GRID_FR(1), LV_GRID_TEMPLATE_LAST};
const coord_t kRows[] = {LV_GRID_CONTENT, LV_GRID_FR(2), 40, LV_GRID_TEMPLATE_LAST};
// Covers empty, short, long, non-Latin and two-line texts, so labels change in width and height.
// The calls to pick(7) have to match the number of entries.
const char *const kTexts[] = {"", "A", "Kick", "Lead vocal", "Bass DI left", "鼓", "Overhead\nleft"};

// Builds a random tree and changes it step by step. Both depend on one generator, so a seed
// replays the same tree and changes with the same standard library; the distribution's results may
// differ between libraries. objs[0] is the outer container, and change() leaves it alone.
struct SubtreeLayoutTest : LvqTest {
    std::mt19937 rng;
    std::vector<Obj *> objs;   // every object made here, in creation order (deleted ones removed)
    std::vector<Obj *> labels; // the labels among them

    // Gives 0 to n - 1. n has to be at least 1, because the distribution needs a range that is not
    // empty.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    // Sizes that leave no cycle a pass could not settle: no % size inside a content-sized parent, and
    // a content-sized object holds no % child and no grid (whose free tracks share out its size).
    static bool pct_child(const Obj *o) {
        // Looks at direct children only, as a percentage refers to the parent's size.
        for (const Obj *c : o->obj_children())
            if (coord_is_pct(c->get_style_width()) || coord_is_pct(c->get_style_height())) return true;
        return false;
    }
    // Picks one axis: content size, 20 to 90 percent, or a fixed 10 to 143 px. A choice that is
    // not allowed breaks out of the switch and ends as a fixed size. Either axis of the parent
    // being content-sized rules out a percentage, even if the other one is fixed.
    coord_t size_value(const Obj *o, const Obj *parent) {
        const bool parent_content =
            coord_is_content(parent->get_style_width()) || coord_is_content(parent->get_style_height());
        switch (pick(6)) {
        case 0:
            if (o && (o->get_style_layout() == LV_LAYOUT_GRID || pct_child(o))) break;
            return LV_SIZE_CONTENT;
        case 1:
            if (parent_content) break;
            return LV_PCT(20 + 10 * pick(8));
        default:
            break;
        }
        return 10 + 7 * pick(20);
    }
    void set_random_size(Obj *o) {
        obj_set_size(o, size_value(o, o->parent_obj()), size_value(o, o->parent_obj()));
    }

    // Needs the object's size to be set already, because the grid case looks at it. A
    // content-sized object that draws the grid stays without a layout, and its children are
    // aligned instead.
    void style_container(Obj *o) {
        obj_set_style_pad_all(o, pick(3) * 3, 0);
        switch (pick(5)) {
        case 0:
            obj_set_flex_flow(o, LV_FLEX_FLOW_ROW);
            obj_set_flex_align(o, LV_FLEX_ALIGN_START + pick(3), LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_START);
            obj_set_style_pad_column(o, pick(4) * 2, 0);
            break;
        case 1:
            obj_set_flex_flow(o, LV_FLEX_FLOW_COLUMN);
            obj_set_style_pad_row(o, pick(4) * 2, 0);
            break;
        case 2:
            obj_set_flex_flow(o, LV_FLEX_FLOW_ROW_WRAP);
            break;
        case 3:
            if (coord_is_content(o->get_style_width()) || coord_is_content(o->get_style_height())) break;
            obj_set_grid_dsc_array(o, kCols, kRows);
            break;
        default:
            break; // children aligned on their own
        }
    }

    // Chooses the kind of placement from the parent's layout, so the parent has to be styled
    // first. Several children may land in the same grid cell, and a flex child gets a grow factor
    // one time in four.
    void place_child(Obj *c) {
        Obj *p = c->parent_obj();
        const int32_t layout = p->get_style_layout();
        if (layout == LV_LAYOUT_GRID) {
            const int32_t aligns[] = {LV_GRID_ALIGN_START, LV_GRID_ALIGN_CENTER, LV_GRID_ALIGN_END,
                                      LV_GRID_ALIGN_STRETCH};
            obj_set_grid_cell(c, aligns[pick(4)], pick(3), 1, aligns[pick(4)], pick(3), 1);
        } else if (layout == LV_LAYOUT_FLEX) {
            if (pick(4) == 0) obj_set_flex_grow(c, static_cast<uint8_t>(1 + pick(2)));
        } else {
            const align_t aligns[] = {LV_ALIGN_TOP_LEFT, LV_ALIGN_CENTER, LV_ALIGN_BOTTOM_RIGHT,
                                      LV_ALIGN_LEFT_MID};
            obj_align(c, aligns[pick(4)], pick(3) * 5, pick(2) * 4);
        }
    }

    Obj *make(Obj *parent, int depth) {
        Obj *o;
        // Depth 3 always gives a label, which ends the recursion. Above that, one object in four
        // is a label and the others are containers with 1 to 4 children.
        if (depth >= 3 || pick(4) == 0) {
            o = label_create(parent);
            label_set_text(o, kTexts[pick(7)]);
            labels.push_back(o);
        } else {
            o = obj_create(parent);
            obj_remove_style_all(o);
            set_random_size(o);
            style_container(o);
            const int n = 1 + pick(4);
            // Added before its children are made, so a parent stands before its descendants in the
            // list.
            objs.push_back(o);
            for (int i = 0; i < n; ++i)
                make(o, depth + 1);
            place_child(o);
            return o;
        }
        objs.push_back(o);
        place_child(o);
        return o;
    }

    void build(unsigned seed) {
        rng.seed(seed);
        Obj *top = obj_create(scr);
        obj_remove_style_all(top);
        // A fixed outer size, so changes inside cannot alter the space the six subtrees share.
        obj_set_size(top, 1200, 760);
        obj_set_flex_flow(top, LV_FLEX_FLOW_ROW_WRAP);
        objs.push_back(top);
        for (int i = 0; i < 6; ++i)
            make(top, 1);
        pass();
    }

    // Entries follow the order of objs, so two snapshots can be compared by index as long as no
    // object is added or removed between them.
    std::vector<Geo> snapshot() const {
        std::vector<Geo> g;
        for (Obj *o : objs)
            g.push_back({o->coords(), o->geometry()});
        return g;
    }

    // Call it before obj_del, since it asks the live object about its descendants. It collects
    // first and erases afterwards, because erasing from objs inside the loop over it would break
    // the iteration.
    void forget(Obj *o) {
        std::vector<Obj *> gone;
        for (Obj *x : objs)
            if (x == o || o->isAncestorOf(x)) gone.push_back(x);
        for (Obj *x : gone) {
            std::erase(objs, x);
            std::erase(labels, x);
        }
    }

    // One random change of the kind pages make; returns what it did, for the failure message.
    std::string change() {
        // The offset of 1 skips the outer container, which therefore keeps its size and layout and
        // is not deleted.
        Obj *o = objs[1 + pick(static_cast<int>(objs.size()) - 1)];
        switch (pick(9)) {
        case 0:
        case 1:
            if (!labels.empty()) {
                Obj *l = labels[pick(static_cast<int>(labels.size()))];
                label_set_text(l, kTexts[pick(7)]);
                return "text";
            }
            return "none";
        case 2:
            set_random_size(o);
            return "size";
        case 3:
            if (o->has_flag(LV_OBJ_FLAG_HIDDEN))
                obj_clear_flag(o, LV_OBJ_FLAG_HIDDEN);
            else
                obj_add_flag(o, LV_OBJ_FLAG_HIDDEN);
            return "hidden";
        case 4:
            place_child(o);
            return "placement";
        case 5:
            obj_set_style_pad_all(o, pick(4) * 4, 0);
            return "padding";
        case 6: {
            const bool is_label = std::find(labels.begin(), labels.end(), o) != labels.end();
            // A label takes no children here, so the new object becomes its sibling. Depth 3 makes
            // it a label in either case.
            make(is_label ? o->parent_obj() : o, 3);
            return "added";
        }
        case 7:
            if (objs.size() > 8 && o->parent_obj() != scr) {
                // Deleting an object takes its descendants with it, so all their pointers have to
                // leave both lists first.
                forget(o);
                obj_del(o);
                return "deleted";
            }
            return "none";
        default:
            obj_set_style_translate_x(o, pick(3) * 3, 0);
            return "translate";
        }
    }
};

} // namespace

class SubtreeLayoutSeeds : public SubtreeLayoutTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(SubtreeLayoutSeeds, every_change_gives_the_geometry_of_a_whole_tree_pass) {
    build(GetParam());
    for (int step = 0; step < 60; ++step) {
        // A step that returns "none" is compared too, and then checks that an update without a
        // change moves nothing.
        const std::string what = change();
        update_layout();
        const std::vector<Geo> partial = snapshot();
        // Marking the screen makes the next update lay out the whole tree, which gives the
        // reference. The tree also keeps this result, so a difference cannot build up over later
        // steps.
        obj_mark_layout_as_dirty(scr);
        update_layout();
        const std::vector<Geo> whole = snapshot();
        // A second whole pass has to repeat the first. If it does not, the random tree itself is
        // unstable, and comparing the partial result with it would prove nothing.
        obj_mark_layout_as_dirty(scr);
        update_layout();
        ASSERT_TRUE(whole == snapshot()) << "seed " << GetParam() << " step " << step
                                         << ": the tree made here does not settle in one pass";
        ASSERT_EQ(partial.size(), whole.size());
        for (size_t i = 0; i < whole.size(); ++i)
            ASSERT_TRUE(partial[i] == whole[i])
                << "seed " << GetParam() << " step " << step << " (" << what << ") object " << i << ": "
                << describe(partial[i]) << " instead of " << describe(whole[i]);
    }
}

// The end of the range is not included: seeds 1 to 24 with 60 steps each give 1440 compared
// changes.
INSTANTIATE_TEST_SUITE_P(Trees, SubtreeLayoutSeeds, ::testing::Range(1u, 25u));

// A row of 20 strips, each a column of a name, a level text and a few boxes: a new level text lays
// out that strip's subtree, not the row; a text that makes the strip taller moves the work up.
struct StripRowTest : LvqTest {
    Obj *row = nullptr;
    // Same index in both: levels[i] is the level text inside strips[i].
    std::vector<Obj *> strips, levels;

    void build() {
        row = bare(scr, 1280, 700);
        obj_set_flex_flow(row, LV_FLEX_FLOW_ROW);
        for (int i = 0; i < 20; ++i) {
            // The fixed width keeps a longer text from pushing the other strips aside, while the
            // content height lets a taller text grow the strip. The two tests below depend on one
            // of these each.
            Obj *s = bare(row, 60, LV_SIZE_CONTENT);
            obj_set_flex_flow(s, LV_FLEX_FLOW_COLUMN);
            label_set_text(label_create(s), "CH");
            Obj *lvl = label_create(s);
            label_set_text(lvl, "-10.0");
            for (int k = 0; k < 6; ++k)
                bare(s, 40, 20);
            strips.push_back(s);
            levels.push_back(lvl);
        }
        pass();
    }
};

TEST_F(StripRowTest, a_new_level_text_lays_out_only_its_strip) {
    build();
    const Area before = levels[7]->coords();
    // The counter keeps running, so the test takes the difference. It is read after build() to
    // leave out the first layout.
    const uint32_t start = layout_obj_count();
    label_set_text(levels[7], "-12.5");
    update_layout();
    const uint32_t laid_out = layout_obj_count() - start;
    EXPECT_GE(laid_out, 1u);
    // A strip is itself, two labels and six boxes, so 9 objects; 20 strips and the row make 181.
    // The new text has one line like the old one, so the strip keeps its size and the work can
    // stop there.
    EXPECT_LE(laid_out, 9u) << "a strip has 9 objects, the row 181";
    EXPECT_EQ(levels[7]->coords().x1, before.x1);
    EXPECT_GT(levels[7]->coords().width(), 0);
}

TEST_F(StripRowTest, a_taller_text_moves_the_work_up_and_resizes_the_strip) {
    build();
    const coord_t h = strips[3]->coords().height();
    const Area next = strips[4]->coords();
    int size_events = 0;
    // Registered after build(), so the first layout is not counted. Exactly one event is expected,
    // which also rules out a strip that is resized in several steps.
    obj_add_event_cb(
        strips[3], [](Event *e) { ++*static_cast<int *>(event_get_user_data(e)); }, LV_EVENT_SIZE_CHANGED,
        &size_events);
    // The second line makes the label taller, and with it the content-sized strip. The next strip
    // must stay in place, because the row runs sideways and the width has not changed.
    label_set_text(levels[3], "-12.5\nPFL");
    update_layout();
    EXPECT_GT(strips[3]->coords().height(), h);
    EXPECT_EQ(size_events, 1);
    const Area now = strips[4]->coords();
    EXPECT_EQ(now.x1, next.x1);
    EXPECT_EQ(now.y1, next.y1);
}

TEST_F(StripRowTest, a_deleted_object_waiting_for_a_pass_is_dropped) {
    build();
    label_set_text(levels[5], "-3.0");
    // The label was marked by its new text and now goes away with its strip. The update must not
    // touch either one, and nothing may stay pending afterwards.
    obj_del(strips[5]);
    update_layout();
    EXPECT_FALSE(layout_pending());
    // The row closes the gap. Coordinates include the last pixel, so a neighbour without spacing
    // starts at x2 + 1.
    EXPECT_EQ(strips[6]->coords().x1, strips[4]->coords().x2 + 1);
}

// A box stretched over a grid column sized to its content takes its size from the column, and the
// column from the box's content: a wider text in the box widens the column.
TEST_F(LvqTest, a_wider_text_in_a_stretched_box_widens_its_content_column) {
    static const coord_t cols[] = {LV_GRID_CONTENT, 50, LV_GRID_TEMPLATE_LAST};
    static const coord_t rows[] = {40, LV_GRID_TEMPLATE_LAST};
    Obj *grid = bare(scr, 600, 100);
    obj_set_grid_dsc_array(grid, cols, rows);
    Obj *box = bare(grid, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    obj_set_grid_cell(box, LV_GRID_ALIGN_STRETCH, 0, 1, LV_GRID_ALIGN_STRETCH, 0, 1);
    Obj *text = label_create(box);
    label_set_text(text, "A");
    // Sits at the start of the second column, so its x1 shows where the content column ends.
    Obj *next = bare(grid, 10, 10);
    obj_set_grid_cell(next, LV_GRID_ALIGN_START, 1, 1, LV_GRID_ALIGN_START, 0, 1);
    pass();
    // Measured with the one-letter text. The longer text then has to widen the box and push the
    // neighbour along in a single update, though the size has to travel from the text up to the
    // grid and back down to the box.
    const coord_t narrow = box->coords().width();
    label_set_text(text, "Bass DI left");
    update_layout();
    EXPECT_GT(box->coords().width(), narrow);
    EXPECT_EQ(next->coords().x1, box->coords().x2 + 1);
}
