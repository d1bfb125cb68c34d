// The dynamics editor over the input page (gate and compressor) and over an output page
// (compressor only): what it shows, what its controls write, and what it leaves alone.
#include "pages_fixture.h"

#include "find_obj.h"

#include "model/commands.h"
#include "model/param.h"
#include "model/strip.h"
#include "model/ui_hooks.h"
#include "pages/input_page.h"
#include "pages/pages.h"
#include "system/page_manager.h"
#include "values/param_parse.h"
#include "values/value_conv.h"
#include "values/value_step.h"
#include "values/value_text.h"
#include "values/value_type.h"
#include "widgets/dyn_curve.h"
#include "widgets/gate_graph.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/text_entry.h"
#include "widgets/value_tile.h"

#include <QTest>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace lvq;
using pages_test::PageShell;

namespace {

// Maps an input strip and a slot to its parameter id, which indexes param_image and names the word
// in written(). The slots used here are 2 for the gate switch, 3 for the gate threshold, 25 for
// the compressor switch, then 26 ratio, 27 attack, 28 release and 29 threshold.
ParamId in_word(int strip, int slot) {
    return param_strip_word(STRIP_GROUP_INPUT, strip, slot);
}
// The same mapping for an output bus, whose compressor sits at other slots: 6 switch, 7 ratio, 8
// attack, 9 release, 10 threshold. A slot number taken from the input strips names a different
// word here.
ParamId out_word(int bus, int slot) {
    return param_strip_word(STRIP_GROUP_OUTPUT, bus, slot);
}

// An output page as the dynamics editor expects its parent: a hidden page manager holding the
// editor, entered with the bus on every enter, opened by a button, and show, hide, on_step and
// on_param passed on.
Obj *g_host_sub = nullptr;
// The last valid bus the host was entered with. host_enter keeps it when it is given an index that
// is no output bus.
int g_host_bus = 0;

// Returns the operations of the editor inside the host and puts its object in c. Before
// host_create and after the manager is deleted it returns null and leaves c alone, which is why
// the callers start c at null.
const page_ops *host_sub_page(Obj **c) {
    return g_host_sub ? page_manager_current(g_host_sub, c) : nullptr;
}
void host_create(Obj *container, int32_t) {
    // Static, so the array still exists after host_create has returned.
    static const int32_t ids[] = {PAGE_OUTCOMP};
    g_host_sub = page_manager_create(container, ids, 1);
    obj_add_flag(g_host_sub, LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT);
    // Clears the pointer when the manager is deleted, so host_sub_page answers null instead of
    // using a dead object, and open_outcomp can tell that no host exists.
    obj_add_event_cb(
        g_host_sub, [](Event *) { g_host_sub = nullptr; }, LV_EVENT_DELETE, nullptr);
}
// Show and hide are passed on even while the manager is hidden; of the forwarding functions only
// host_on_step looks at that flag.
void host_show(Obj *) {
    Obj *c = nullptr;
    if (const page_ops *o = host_sub_page(&c); o && o->show) o->show(c);
}
void host_hide(Obj *) {
    Obj *c = nullptr;
    if (const page_ops *o = host_sub_page(&c); o && o->hide) o->hide(c);
}
// Hides the editor again on each enter, yet still switches it to the bus, so the hidden editor
// already holds the right bus when open_outcomp uncovers it.
int host_enter(Obj *, int32_t bus) {
    if (strip_valid(STRIP_GROUP_OUTPUT, bus)) g_host_bus = bus;
    obj_add_flag(g_host_sub, LV_OBJ_FLAG_HIDDEN);
    page_manager_switch(g_host_sub, PAGE_OUTCOMP, g_host_bus);
    return 0;
}
// Steps reach the editor only while its manager is not hidden, so the host's own steps cannot
// change a dynamics word behind a closed dialog.
void host_on_step(Obj *, int control, int16_t delta) {
    Obj *c = nullptr;
    const page_ops *o = host_sub_page(&c);
    if (o && o->on_step && !obj_has_flag(g_host_sub, LV_OBJ_FLAG_HIDDEN)) o->on_step(c, control, delta);
}
// Unlike steps, changed words are passed on while the editor is hidden too, so that it can stay up
// to date.
void host_on_param(Obj *, ParamId id, uint16_t w, uint8_t origin) {
    Obj *c = nullptr;
    if (const page_ops *o = host_sub_page(&c); o && o->on_param) o->on_param(c, id, w, origin);
}
// SetUp registers this under PAGE_OUTPUT, so switching to that page with a bus runs host_create
// and host_enter and leaves g_host_sub set for open_outcomp.
const page_ops OUTPUT_HOST = {PAGE_OUTPUT, "output host", host_create,   host_hide, host_show, host_enter,
                              nullptr,     host_on_step,  host_on_param, nullptr,   nullptr};

// The order in which words were told to the visible page (every param_set_notify tells it).
void (*g_page_on_param)(ParamId, uint16_t, int) = nullptr;
// Parameter ids only, in the order of the calls; the values are read from param_image when a test
// needs them.
std::vector<ParamId> g_told;
// Stands in for the page hook: it notes the id, then calls the saved hook, so the page still
// reacts while the order is being recorded.
void telling_recorder(ParamId id, uint16_t w, int origin) {
    g_told.push_back(id);
    if (g_page_on_param) g_page_on_param(id, w, origin);
}

// Fixture for all tests here. A test normally fills param_image, opens a dialog with open_charts
// or open_outcomp, clears the record of sent writes, acts through the pointer or the mixer hook,
// and calls settle before it looks at written().
struct DynPageTest : PageShell {
    void SetUp() override {
        PageShell::SetUp();
        page_ops_register(&OUTPUT_HOST);
        g_told.clear();
    }
    void TearDown() override {
        // g_page_on_param is set only if the test called record_told. The real hook goes back
        // before the base class tears down, so the recorder does not stay installed for the next
        // test.
        if (g_page_on_param) ui_hooks.page_on_param = g_page_on_param;
        g_page_on_param = nullptr;
        PageShell::TearDown();
    }
    // Call this at most once in a test: a second call would save the recorder as its own target,
    // and it would then call itself without end. Call it after opening the dialog, so the words
    // told on entry stay out of the record.
    void record_told() {
        g_page_on_param = ui_hooks.page_on_param;
        ui_hooks.page_on_param = telling_recorder;
        g_told.clear();
    }

    // The input page on a strip, then its dialog opened by the gate button.
    void open_charts(int strip) {
        // Tests put words straight into param_image before calling this, without telling any page,
        // so what the dialog shows must have been read from the image on entry.
        ui_switch_page(PAGE_INPUT, strip);
        ui_test_advance(40);
        click(input_page_gate_button());
        ui_test_advance(40);
    }
    // The output host on a bus, then its dialog shown as the compressor button would.
    void open_outcomp(int bus) {
        ui_switch_page(PAGE_OUTPUT, bus);
        ui_test_advance(40);
        // A failure here leaves only this helper, not the test that called it.
        ASSERT_NE(g_host_sub, nullptr);
        obj_clear_flag(g_host_sub, LV_OBJ_FLAG_HIDDEN);
        obj_move_foreground(g_host_sub);
        // host_enter has already entered the editor while it was hidden; this enters it once more
        // with the manager visible.
        page_manager_switch(g_host_sub, PAGE_OUTCOMP, bus);
        ui_test_advance(40);
    }
    // Joins the dialog's prefix and the control's name, so "charts" and "ratio" find
    // "charts.ratio". Tables of controls can then leave the prefix out.
    static Obj *part(const char *page, const char *name) {
        return ui_test::find(std::string(page) + "." + name);
    }
    // Goes through the pointer at the middle of the object, so a control that is covered or hidden
    // does not get the click, as it would with event_send.
    void click(const Obj *o) {
        ui_test_click(center(o));
        ui_test_advance(40);
    }
    // Gives queued writes time to go out. Without it a check that a word was written could come
    // too early, and a check that nothing was written would prove nothing.
    void settle() { ui_test_advance(60); }
    // Lets the writes so far go out, then drops their retries (nothing echoes here) and the record.
    void forget_writes() {
        settle();
        commands_reset();
        sent.clear();
    }
    // Plays a change coming from the mixer. The image is set before the hook is called, because
    // the page may read the word from there. Nothing is sent from here, so any write seen
    // afterwards was started by the page.
    static void from_mixer(ParamId id, uint16_t w) {
        param_image[id] = w;
        ASSERT_NE(ui_hooks.page_on_param, nullptr);
        ui_hooks.page_on_param(id, w, PARAM_ORIGIN_MIXER);
    }
    // The cast is unchecked, so the object must really be a value tile. The same holds for the
    // casts to graphs below.
    static std::string tile_value(const Obj *t) { return static_cast<const ValueTile *>(t)->value; }
    static std::string tile_title(const Obj *t) { return static_cast<const ValueTile *>(t)->title; }
    static bool hidden(const Obj *o) { return obj_has_flag(o, LV_OBJ_FLAG_HIDDEN); }
    static bool checked(const Obj *o) { return obj_has_state(o, LV_STATE_CHECKED); }
    // Works for the gate graph and the compressor curve alike, since the flag is read through
    // their common type DynGraph.
    static bool enabled(const Obj *graph) { return static_cast<const DynGraph *>(graph)->enabled != 0; }
    static const DynCurve *curve(const Obj *o) { return static_cast<const DynCurve *>(o); }
    static const GateGraph *gate(const Obj *o) { return static_cast<const GateGraph *>(o); }
    // Whether the dialog can be seen: neither it nor anything above it is hidden.
    static bool shown(const Obj *o) {
        // Climbs to the root, because a dialog whose own flag is clear still cannot be seen under
        // a hidden manager. A null object counts as shown, so pass one that has been found.
        for (; o; o = obj_get_parent(o))
            if (hidden(o)) return false;
        return true;
    }
    // True if this exact value went out for the word at any point since the record was last
    // cleared; other writes before or after it do not matter.
    bool wrote(ParamId id, uint16_t w) const {
        for (const auto &p : written())
            if (p.first == id && p.second == w) return true;
        return false;
    }
    // For tests that care which word was written but not about the value.
    bool wrote_any(ParamId id) const {
        for (const auto &p : written())
            if (p.first == id) return true;
        return false;
    }
    // Graph points are relative to the graph's top left corner; this turns them into display
    // coordinates for the pointer.
    static QPoint at(const Obj *o, const graph_point &p) {
        return {o->coords().x1 + p.x, o->coords().y1 + p.y};
    }
    // A press on from, a move in two steps by by, and the release there.
    void drag(const QPoint &from, const QPoint &by) {
        ui_test_press(from);
        ui_test_advance(40);
        // The halfway stop makes the graph see two moves, not one jump: by (40, 0) goes to 20 and
        // then to 40 pixels right of the start.
        ui_test_move(from + by / 2);
        ui_test_advance(40);
        ui_test_move(from + by);
        ui_test_advance(40);
        ui_test_release(from + by);
        ui_test_advance(150);
    }
    // The keys go to the display's text box, so the text entry has to be open first.
    void type(const char *utf8) { QTest::keyClicks(display->text_box(), QString::fromUtf8(utf8)); }
    void key(Qt::Key k) { QTest::keyClick(display->text_box(), k); }
};

// ---- what the dialog shows ----

TEST_F(DynPageTest, opening_shows_the_strips_dynamics_words_under_english_titles) {
    const int i = 5;
    // Gate off and compressor on: if the dialog mixed up the two switches, the checks on switches
    // and graphs below would fail.
    param_image[in_word(i, 2)] = 0;
    param_image[in_word(i, 3)] = static_cast<uint16_t>(value_to_word(VT_GATE_THRESHOLD, -60));
    param_image[in_word(i, 25)] = 1;
    param_image[in_word(i, 26)] = static_cast<uint16_t>(value_to_word(VT_RATIO, 4.0));
    param_image[in_word(i, 27)] = static_cast<uint16_t>(value_to_word(VT_ATTACK, 25));
    param_image[in_word(i, 28)] = static_cast<uint16_t>(value_to_word(VT_RELEASE, 300));
    param_image[in_word(i, 29)] = static_cast<uint16_t>(value_to_word(VT_THRESHOLD, -30));
    open_charts(i);
    EXPECT_TRUE(shown(ui_test::find("charts.dialog")));
    // The dialog belongs to the input page, so opening it must not change the current page.
    EXPECT_EQ(ui_current_page_id(), PAGE_INPUT);

    EXPECT_STREQ(label_get_text(ui_test::find("charts.gate_title")), "GATE");
    EXPECT_STREQ(label_get_text(ui_test::find("charts.comp_title")), "COMPRESSOR");
    const std::pair<const char *, const char *> titles[] = {{"gate_threshold", "THRESHOLD"},
                                                            {"threshold", "THRESHOLD"},
                                                            {"ratio", "RATIO"},
                                                            {"attack", "ATTACK"},
                                                            {"release", "RELEASE"}};
    for (const auto &[tile, title] : titles)
        EXPECT_EQ(tile_title(part("charts", tile)), title) << tile;

    const std::pair<const char *, int> tiles[] = {
        {"gate_threshold", 3}, {"threshold", 29}, {"ratio", 26}, {"attack", 27}, {"release", 28}};
    // Compared with param_value_text instead of fixed strings, so the test checks which word each
    // tile shows and not how values are formatted.
    for (const auto &[tile, slot] : tiles)
        EXPECT_EQ(tile_value(part("charts", tile)), param_value_text(in_word(i, slot)).c_str()) << tile;

    EXPECT_FALSE(checked(ui_test::find("charts.gate_switch")));
    EXPECT_FALSE(enabled(ui_test::find("charts.gate_graph")));
    EXPECT_TRUE(checked(ui_test::find("charts.comp_switch")));
    EXPECT_TRUE(enabled(ui_test::find("charts.comp_graph")));
    EXPECT_FLOAT_EQ(gate_graph_get_threshold(ui_test::find("charts.gate_graph")), -60.0f);
    EXPECT_DOUBLE_EQ(dyn_curve_get_threshold(ui_test::find("charts.comp_graph")), -30.0);
    EXPECT_DOUBLE_EQ(dyn_curve_get_ratio(ui_test::find("charts.comp_graph")), 4.0);
    // The gate's times are fixed.
    const GateGraph *g = gate(ui_test::find("charts.gate_graph"));
    EXPECT_EQ(g->attack, 80);
    EXPECT_EQ(g->hold, 2300);
    EXPECT_EQ(g->release, 1500);
}

TEST_F(DynPageTest, entering_asks_the_mixer_for_the_dynamics_words_of_the_strip) {
    const int i = 9;
    ui_switch_page(PAGE_INPUT, i);
    ui_test_advance(40);
    // Drops the reads the page itself asked for when it was entered, so those found below come
    // from opening the dialog.
    commands_reset();
    // Sent directly instead of with click, which would let time pass, and the requests must still
    // be pending when they are checked.
    event_send(input_page_gate_button(), LV_EVENT_CLICKED);
    std::vector<int> dyn_slots = {2, 3};
    for (int s = 25; s <= 31; ++s)
        dyn_slots.push_back(s);
    for (int s : dyn_slots)
        EXPECT_TRUE(pending_test(param_reads, in_word(i, s))) << s;
    // The slots next to both ranges, 2 to 3 and 25 to 31, show that no more than these words is
    // asked for at their edges.
    for (int s : {1, 4, 24, 32})
        EXPECT_FALSE(pending_test(param_reads, in_word(i, s))) << s;

    open_outcomp(3);
    commands_reset();
    // open_outcomp has entered the editor already; after the reset this second entry alone
    // accounts for the pending reads.
    page_manager_switch(g_host_sub, PAGE_OUTCOMP, 3);
    for (int s = 6; s <= 11; ++s)
        EXPECT_TRUE(pending_test(param_reads, out_word(3, s))) << s;
    for (int s : {5, 12})
        EXPECT_FALSE(pending_test(param_reads, out_word(3, s))) << s;
}

// ---- stepping ----

TEST_F(DynPageTest, plus_lowers_the_ratio_and_minus_raises_it_while_other_tiles_step_upward) {
    const int i = 2;
    const ParamId ratio = in_word(i, 26), threshold = in_word(i, 29);
    param_image[ratio] = static_cast<uint16_t>(value_to_word(VT_RATIO, 4.0));
    param_image[threshold] = static_cast<uint16_t>(value_to_word(VT_THRESHOLD, -20));
    open_charts(i);
    // Plus and minus act on the selected tile, so the ratio has to be tapped first.
    click(ui_test::find("charts.ratio"));
    ASSERT_TRUE(checked(ui_test::find("charts.ratio")));
    const std::pair<const char *, double> cases[] = {{"charts.plus", 3.5}, {"charts.minus", 4.5}};
    for (const auto &[button, expected] : cases) {
        // Puts the ratio back to 4.0 for each button; otherwise minus would start from the 3.5
        // that plus left and end at 4.0 instead of 4.5.
        from_mixer(ratio, static_cast<uint16_t>(value_to_word(VT_RATIO, 4.0)));
        sent.clear();
        click(ui_test::find(button));
        EXPECT_DOUBLE_EQ(param_value(ratio), expected) << button;
        EXPECT_EQ(tile_value(ui_test::find("charts.ratio")), param_value_text(ratio).c_str()) << button;
        EXPECT_DOUBLE_EQ(dyn_curve_get_ratio(ui_test::find("charts.comp_graph")), expected) << button;
        settle();
        EXPECT_TRUE(wrote(ratio, param_image[ratio])) << button;
    }

    // Dragging up over the drag area is a plus too.
    from_mixer(ratio, static_cast<uint16_t>(value_to_word(VT_RATIO, 4.0)));
    const QPoint c = center(ui_test::find("charts.drag"));
    ui_test_press(c);
    ui_test_advance(40);
    // One and a half times the drag distance of a step is enough for one step but not for two.
    // With 10 pixels a step the pointer would move up 15, and the ratio goes from 4.0 to 3.5 once.
    ui_test_move(c - QPoint(0, param_drag_px(ratio) + param_drag_px(ratio) / 2));
    ui_test_advance(40);
    ui_test_release(c - QPoint(0, param_drag_px(ratio) + param_drag_px(ratio) / 2));
    ui_test_advance(40);
    EXPECT_DOUBLE_EQ(param_value(ratio), 3.5);

    // The threshold steps as any value does: plus raises it.
    click(ui_test::find("charts.threshold"));
    // Read before plus is clicked, because the expected word is worked out from the old one.
    const uint16_t before = param_image[threshold];
    click(ui_test::find("charts.plus"));
    EXPECT_EQ(param_image[threshold], value_step_word(VT_THRESHOLD, before, 1, STEP_PRIMARY, 0));
    EXPECT_GT(param_value(threshold), -20.0);
}

TEST_F(DynPageTest, after_closing_neither_the_page_nor_a_reopened_dialog_steps_a_dynamics_word) {
    const int i = 4;
    param_image[in_word(i, 26)] = static_cast<uint16_t>(value_to_word(VT_RATIO, 4.0));
    open_charts(i);
    // The ratio is selected before closing, so a selection that outlived the dialog would show up
    // as a changed ratio further down.
    click(ui_test::find("charts.ratio"));
    ASSERT_TRUE(checked(ui_test::find("charts.ratio")));
    click(ui_test::find("charts.close"));
    EXPECT_FALSE(shown(ui_test::find("charts.dialog")));
    EXPECT_EQ(ui_current_page_id(), PAGE_INPUT);

    settle();
    sent.clear();
    // A copy of the whole image, so a step that landed on any word at all is noticed at the end.
    const std::vector<uint16_t> before(param_image, param_image + PARAM_COUNT);
    click(ui_test::find("input.plus"));
    Obj *page = nullptr;
    const page_ops *ops = ui_current_page(&page);
    ASSERT_NE(ops, nullptr);
    ops->on_step(page, 0, 1); // the control surface's encoder
    ops->on_step(page, 0, -1);

    // Opened again, nothing is selected until a tile is tapped.
    click(input_page_gate_button());
    EXPECT_TRUE(shown(ui_test::find("charts.dialog")));
    EXPECT_FALSE(checked(ui_test::find("charts.ratio")));
    // Plus followed by minus could bring a word back to its old value and pass the comparison of
    // the image; the check that nothing was written covers that case.
    click(ui_test::find("charts.plus"));
    click(ui_test::find("charts.minus"));
    settle();
    EXPECT_TRUE(written().empty());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), param_image));
}

// ---- typed entry ----

TEST_F(DynPageTest, a_value_typed_into_a_tile_is_stored_and_written) {
    const int i = 11;
    struct typed_case {
        const char *tile;
        int slot;
        int type;
        const char *text;
    };
    const typed_case cases[] = {
        {"charts.attack", 27, VT_ATTACK, "25"},
        {"charts.gate_threshold", 3, VT_GATE_THRESHOLD, "-50"},
        {"charts.ratio", 26, VT_RATIO, "6"},
    };
    open_charts(i);
    for (const typed_case &tc : cases) {
        const ParamId id = in_word(i, tc.slot);
        // Worked out before typing, since the parser is given the word's present value and the
        // entry will replace it.
        const uint16_t expected = value_parse_word(tc.type, param_image[id], tc.text, 0);
        // The typed value must differ from the stored one, or the checks below would pass without
        // anything being stored.
        ASSERT_NE(expected, param_image[id]) << tc.tile;
        click(ui_test::find(tc.tile));
        // The edit icon is looked up after the tile has been tapped; clicking it opens the text
        // entry for that tile.
        Obj *icon = edit_icon_obj();
        ASSERT_NE(icon, nullptr);
        ASSERT_FALSE(hidden(icon)) << tc.tile;
        click(icon);
        ASSERT_TRUE(text_entry_is_open()) << tc.tile;
        sent.clear();
        type(tc.text);
        key(Qt::Key_Return);
        ui_test_advance(40);
        EXPECT_EQ(param_image[id], expected) << tc.tile;
        EXPECT_EQ(tile_value(ui_test::find(tc.tile)), param_value_text(id).c_str()) << tc.tile;
        settle();
        EXPECT_TRUE(wrote(id, expected)) << tc.tile;
    }
}

// ---- switches and graphs ----

TEST_F(DynPageTest, each_switch_writes_its_word_and_greys_its_graph) {
    const int i = 1;
    const std::pair<const char *, const char *> sections[] = {{"gate_switch", "gate_graph"},
                                                              {"comp_switch", "comp_graph"}};
    const int dyn_slots[] = {2, 25};
    // Both switches start on, so the first click turns each section off and the second turns it on
    // again.
    param_image[in_word(i, 2)] = 1;
    param_image[in_word(i, 25)] = 1;
    open_charts(i);
    for (int k = 0; k < 2; ++k) {
        Obj *sw = part("charts", sections[k].first);
        Obj *graph = part("charts", sections[k].second);
        const ParamId id = in_word(i, dyn_slots[k]);
        ASSERT_TRUE(checked(sw));
        ASSERT_TRUE(enabled(graph));
        sent.clear();
        click(sw);
        EXPECT_FALSE(checked(sw)) << k;
        EXPECT_FALSE(enabled(graph)) << k;
        EXPECT_EQ(param_image[id], 0) << k;
        // Lets the 0 go out before the next click sets the word back to 1.
        settle();
        EXPECT_TRUE(wrote(id, 0)) << k;
        click(sw);
        EXPECT_TRUE(enabled(graph)) << k;
        EXPECT_EQ(param_image[id], 1) << k;
    }
    // The other section's switch stays as it was.
    EXPECT_EQ(param_image[in_word(i, 2)], 1);
}

TEST_F(DynPageTest, dragging_the_compressor_curve_stores_the_threshold_before_the_ratio) {
    const int i = 6;
    // The compressor must be on, because a greyed graph ignores drags.
    param_image[in_word(i, 25)] = 1;
    param_image[in_word(i, 26)] = static_cast<uint16_t>(value_to_word(VT_RATIO, 2.0));
    param_image[in_word(i, 29)] = static_cast<uint16_t>(value_to_word(VT_THRESHOLD, -40));
    open_charts(i);
    Obj *graph = ui_test::find("charts.comp_graph");
    ui_test_advance(150);
    const ParamId threshold = in_word(i, 29), ratio = in_word(i, 26);
    record_told();
    sent.clear();
    // Moving the knee sideways changes the threshold alone: to the right it rises from -40, while
    // the ratio stays at 2.0.
    drag(at(graph, curve(graph)->points.knee), QPoint(40, 0));
    ASSERT_FALSE(g_told.empty());
    const auto t = std::find(g_told.begin(), g_told.end(), threshold);
    const auto q = std::find(g_told.begin(), g_told.end(), ratio);
    ASSERT_NE(t, g_told.end());
    ASSERT_NE(q, g_told.end());
    EXPECT_LT(t - g_told.begin(), q - g_told.begin());
    // Each threshold is followed by its ratio.
    for (auto it = g_told.begin(); it != g_told.end(); ++it)
        if (*it == threshold) {
            // Guards the look at the next entry: a threshold told last would have no ratio after
            // it.
            ASSERT_NE(it + 1, g_told.end());
            EXPECT_EQ(*(it + 1), ratio);
        }
    EXPECT_GT(param_value(threshold), -40.0);
    // The stored word must match the graph's own threshold once that is turned into a word, so the
    // curve and the image agree after the drag.
    EXPECT_EQ(param_image[threshold], value_to_word(VT_THRESHOLD, dyn_curve_get_threshold(graph)));
    EXPECT_EQ(tile_value(ui_test::find("charts.threshold")), param_value_text(threshold).c_str());
    EXPECT_DOUBLE_EQ(param_value(ratio), 2.0);
    settle();
    EXPECT_TRUE(wrote(threshold, param_image[threshold]));
    // The ratio is written along with the threshold although its value did not change.
    EXPECT_TRUE(wrote(ratio, param_image[ratio]));
}

TEST_F(DynPageTest, dragging_the_gate_envelope_writes_only_its_threshold_and_keeps_the_times) {
    const int i = 7;
    param_image[in_word(i, 2)] = 1;
    param_image[in_word(i, 3)] = static_cast<uint16_t>(value_to_word(VT_GATE_THRESHOLD, -80));
    open_charts(i);
    Obj *graph = ui_test::find("charts.gate_graph");
    ui_test_advance(150);
    const ParamId id = in_word(i, 3);
    sent.clear();
    // The attack corner: dragged up and to the right, it would lengthen the attack too.
    drag(at(graph, gate(graph)->corners.attack), QPoint(30, -40));
    // The upward part of the drag raises the threshold from -80; the 30 pixels to the right must
    // leave no trace in the times checked below.
    EXPECT_GT(param_value(id), -80.0);
    EXPECT_EQ(param_image[id], value_to_word(VT_GATE_THRESHOLD, gate_graph_get_threshold(graph)));
    EXPECT_EQ(tile_value(ui_test::find("charts.gate_threshold")), param_value_text(id).c_str());
    EXPECT_EQ(gate(graph)->attack, 80);
    EXPECT_EQ(gate(graph)->hold, 2300);
    EXPECT_EQ(gate(graph)->release, 1500);
    settle();
    EXPECT_TRUE(wrote(id, param_image[id]));
    // Covers every write since the record was cleared, so a stray write to any other word fails
    // here.
    for (const auto &p : written())
        EXPECT_EQ(p.first, id);
}

TEST_F(DynPageTest, a_greyed_graph_ignores_drags) {
    const int i = 8;
    param_image[in_word(i, 2)] = 0;
    param_image[in_word(i, 25)] = 0;
    open_charts(i);
    ui_test_advance(150);
    Obj *gate_graph = ui_test::find("charts.gate_graph");
    Obj *comp_graph = ui_test::find("charts.comp_graph");
    // Flushes what opening the dialog may have queued, so the empty record at the end speaks for
    // the two drags alone.
    settle();
    sent.clear();
    drag(at(gate_graph, gate(gate_graph)->corners.hold), QPoint(0, -40));
    drag(at(comp_graph, curve(comp_graph)->points.knee), QPoint(40, 0));
    settle();
    EXPECT_TRUE(written().empty());
}

// ---- the mixer's changes ----

TEST_F(DynPageTest, mixer_changes_move_the_switches_tiles_and_graphs_without_a_write_back) {
    const int i = 3;
    param_image[in_word(i, 2)] = 1;
    param_image[in_word(i, 25)] = 1;
    open_charts(i);
    // Selects a tile first, to see further down that the mixer's changes do not take the selection
    // away.
    click(ui_test::find("charts.attack"));
    settle();
    sent.clear();

    from_mixer(in_word(i, 2), 0);
    EXPECT_FALSE(checked(ui_test::find("charts.gate_switch")));
    EXPECT_FALSE(enabled(ui_test::find("charts.gate_graph")));
    // Switching the gate off must leave the compressor's graph enabled.
    EXPECT_TRUE(enabled(ui_test::find("charts.comp_graph")));
    from_mixer(in_word(i, 25), 0);
    EXPECT_FALSE(checked(ui_test::find("charts.comp_switch")));
    EXPECT_FALSE(enabled(ui_test::find("charts.comp_graph")));
    from_mixer(in_word(i, 2), 1);
    EXPECT_TRUE(checked(ui_test::find("charts.gate_switch")));
    EXPECT_TRUE(enabled(ui_test::find("charts.gate_graph")));
    from_mixer(in_word(i, 25), 1);
    EXPECT_TRUE(checked(ui_test::find("charts.comp_switch")));
    EXPECT_TRUE(enabled(ui_test::find("charts.comp_graph")));

    from_mixer(in_word(i, 3), static_cast<uint16_t>(value_to_word(VT_GATE_THRESHOLD, -44)));
    from_mixer(in_word(i, 26), static_cast<uint16_t>(value_to_word(VT_RATIO, 8.0)));
    from_mixer(in_word(i, 27), static_cast<uint16_t>(value_to_word(VT_ATTACK, 50)));
    from_mixer(in_word(i, 28), static_cast<uint16_t>(value_to_word(VT_RELEASE, 800)));
    from_mixer(in_word(i, 29), static_cast<uint16_t>(value_to_word(VT_THRESHOLD, -12)));
    from_mixer(in_word(i, 31), 0x1234); // read, shown nowhere
    const std::pair<const char *, int> tiles[] = {
        {"gate_threshold", 3}, {"threshold", 29}, {"ratio", 26}, {"attack", 27}, {"release", 28}};
    for (const auto &[tile, slot] : tiles)
        EXPECT_EQ(tile_value(part("charts", tile)), param_value_text(in_word(i, slot)).c_str()) << tile;
    EXPECT_FLOAT_EQ(gate_graph_get_threshold(ui_test::find("charts.gate_graph")), -44.0f);
    EXPECT_DOUBLE_EQ(dyn_curve_get_ratio(ui_test::find("charts.comp_graph")), 8.0);
    EXPECT_DOUBLE_EQ(dyn_curve_get_threshold(ui_test::find("charts.comp_graph")), -12.0);
    // The selection stays.
    EXPECT_TRUE(checked(ui_test::find("charts.attack")));

    // Another strip's words and the words of the output bus of the same number are not this
    // dialog's, even at the slot of one of its controls.
    const std::string shown_threshold = tile_value(ui_test::find("charts.threshold"));
    // Strip 4 gets -70 while the dialog on strip 3 shows -12; a dialog that looked only at the
    // slot would change its tile.
    from_mixer(in_word(i + 1, 29), static_cast<uint16_t>(value_to_word(VT_THRESHOLD, -70)));
    from_mixer(in_word(i + 1, 25), 0);
    from_mixer(out_word(i, 29), 0);
    from_mixer(out_word(i, 25), 0);
    EXPECT_EQ(tile_value(ui_test::find("charts.threshold")), shown_threshold);
    EXPECT_TRUE(checked(ui_test::find("charts.comp_switch")));
    settle();
    // The record was last cleared before the first mixer change, so this covers all of them,
    // including those for other strips.
    EXPECT_TRUE(written().empty());
}

TEST_F(DynPageTest, the_hidden_dialog_follows_the_strip_of_the_input_page) {
    // The two strips get different thresholds, so the tile's text tells which strip the dialog is
    // on.
    param_image[in_word(2, 29)] = static_cast<uint16_t>(value_to_word(VT_THRESHOLD, -10));
    param_image[in_word(3, 29)] = static_cast<uint16_t>(value_to_word(VT_THRESHOLD, -50));
    open_charts(2);
    click(ui_test::find("charts.close"));
    // A mixer change while closed is shown too.
    from_mixer(in_word(2, 29), static_cast<uint16_t>(value_to_word(VT_THRESHOLD, -15)));
    EXPECT_EQ(tile_value(ui_test::find("charts.threshold")), param_value_text(in_word(2, 29)).c_str());

    // Only the page is switched, not the dialog opened, so the tile and the curve must have moved
    // to strip 3 while hidden.
    ui_switch_page(PAGE_INPUT, 3);
    ui_test_advance(40);
    EXPECT_FALSE(shown(ui_test::find("charts.dialog")));
    EXPECT_EQ(tile_value(ui_test::find("charts.threshold")), param_value_text(in_word(3, 29)).c_str());
    EXPECT_DOUBLE_EQ(dyn_curve_get_threshold(ui_test::find("charts.comp_graph")), -50.0);
    // An index outside the inputs keeps the strip.
    page_manager_switch(input_page_sub_manager(), PAGE_CHARTS, 26);
    page_manager_switch(input_page_sub_manager(), PAGE_CHARTS, -1);

    click(input_page_gate_button());
    click(ui_test::find("charts.threshold"));
    sent.clear();
    click(ui_test::find("charts.plus"));
    settle();
    // The write shows which strip the dialog kept after the two invalid indexes: it must go to
    // strip 3 and not to strip 2.
    EXPECT_TRUE(wrote_any(in_word(3, 29)));
    EXPECT_FALSE(wrote_any(in_word(2, 29)));
}

// ---- the output variant ----

TEST_F(DynPageTest, the_output_dialog_has_only_the_compressor_and_edits_the_buses_words) {
    const int bus = 2; // a mono bus: no partner words
    param_image[out_word(bus, 6)] = 1;
    param_image[out_word(bus, 7)] = static_cast<uint16_t>(value_to_word(VT_RATIO, 4.0));
    param_image[out_word(bus, 8)] = static_cast<uint16_t>(value_to_word(VT_ATTACK, 20));
    param_image[out_word(bus, 9)] = static_cast<uint16_t>(value_to_word(VT_RELEASE, 200));
    param_image[out_word(bus, 10)] = static_cast<uint16_t>(value_to_word(VT_THRESHOLD, -25));
    open_outcomp(bus);
    EXPECT_TRUE(shown(ui_test::find("outcomp.dialog")));
    // find_opt gives null for a missing object, which is what the absent gate controls are checked
    // by.
    EXPECT_EQ(ui_test::find_opt("outcomp.gate_switch"), nullptr);
    EXPECT_EQ(ui_test::find_opt("outcomp.gate_graph"), nullptr);
    EXPECT_EQ(ui_test::find_opt("outcomp.gate_threshold"), nullptr);
    EXPECT_STREQ(label_get_text(ui_test::find("outcomp.comp_title")), "COMPRESSOR");
    const std::pair<const char *, int> tiles[] = {
        {"threshold", 10}, {"ratio", 7}, {"attack", 8}, {"release", 9}};
    for (const auto &[tile, slot] : tiles)
        EXPECT_EQ(tile_value(part("outcomp", tile)), param_value_text(out_word(bus, slot)).c_str()) << tile;
    EXPECT_TRUE(checked(ui_test::find("outcomp.comp_switch")));
    EXPECT_DOUBLE_EQ(dyn_curve_get_threshold(ui_test::find("outcomp.comp_graph")), -25.0);

    // Each tile steps its own word of the bus; the ratio the other way round.
    struct step_case {
        const char *tile;
        int slot;
        int sign;
    };
    // The sign is the direction in which plus moves the value. For the ratio it is -1, so one
    // click takes 4.0 to 3.5; the other three go up.
    const step_case steps[] = {{"threshold", 10, 1}, {"ratio", 7, -1}, {"attack", 8, 1}, {"release", 9, 1}};
    for (const step_case &sc : steps) {
        const ParamId id = out_word(bus, sc.slot);
        click(part("outcomp", sc.tile));
        const uint16_t before = param_image[id];
        // Retries of the previous tile's write would otherwise turn up in the record and break the
        // check that only this tile's word was written.
        forget_writes();
        click(ui_test::find("outcomp.plus"));
        EXPECT_EQ(param_image[id], value_step_word(param_value_type(id), before, sc.sign, STEP_PRIMARY, 0))
            << sc.tile;
        settle();
        EXPECT_TRUE(wrote(id, param_image[id])) << sc.tile;
        for (const auto &p : written())
            EXPECT_EQ(p.first, id) << sc.tile;
    }
    EXPECT_DOUBLE_EQ(param_value(out_word(bus, 7)), 3.5);

    // The switch writes output slot 6 and greys the curve.
    forget_writes();
    click(ui_test::find("outcomp.comp_switch"));
    EXPECT_EQ(param_image[out_word(bus, 6)], 0);
    EXPECT_FALSE(enabled(ui_test::find("outcomp.comp_graph")));
    settle();
    EXPECT_TRUE(wrote(out_word(bus, 6), 0));
    // The mixer switches it back on.
    forget_writes();
    from_mixer(out_word(bus, 6), 1);
    EXPECT_TRUE(checked(ui_test::find("outcomp.comp_switch")));
    EXPECT_TRUE(enabled(ui_test::find("outcomp.comp_graph")));
    // The input strip of the same number is not this dialog's, even at the switch's slot.
    from_mixer(in_word(bus, 6), 0);
    EXPECT_TRUE(checked(ui_test::find("outcomp.comp_switch")));
    settle();
    EXPECT_TRUE(written().empty());

    // The curve: threshold (slot 10) stored before ratio (slot 7).
    Obj *graph = ui_test::find("outcomp.comp_graph");
    ui_test_advance(150);
    record_told();
    drag(at(graph, curve(graph)->points.knee), QPoint(-40, 0));
    const auto t = std::find(g_told.begin(), g_told.end(), out_word(bus, 10));
    const auto q = std::find(g_told.begin(), g_told.end(), out_word(bus, 7));
    ASSERT_NE(t, g_told.end());
    ASSERT_NE(q, g_told.end());
    EXPECT_LT(t - g_told.begin(), q - g_told.begin());
    // The threshold was stepped up once from -25 in the loop above, so the drag to the left has to
    // take back more than that step to end below -25.
    EXPECT_LT(param_value(out_word(bus, 10)), -25.0);

    // Closed, the bus page's steps reach no dynamics word.
    click(ui_test::find("outcomp.close"));
    EXPECT_FALSE(shown(ui_test::find("outcomp.dialog")));
    // The drag's writes and their retries must be gone first, or the final check for an empty
    // record would find them.
    forget_writes();
    Obj *page = nullptr;
    const page_ops *ops = ui_current_page(&page);
    ASSERT_NE(ops, nullptr);
    // The step enters through host_on_step, which passes it to the editor only while the manager
    // is not hidden.
    ops->on_step(page, 0, 1);
    settle();
    EXPECT_TRUE(written().empty());
}

} // namespace
