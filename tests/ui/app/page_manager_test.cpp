/*
 * Switches a page manager between fake pages that log their callbacks to one shared list, then
 * compares that list with the expected order. The fixture empties the log, registers the fake
 * records in the program-wide page table and builds a manager for ids 0 to 5. A switch then turns
 * an id into a record, makes its container on the first visit and calls the record's functions.
 * The last tests cover the hooks run before a switch, nested managers and the real page table.
 */
#include "app_fixture.h"

#include "pages/pages.h"
#include "system/page_manager.h"
#include "widgets/native_edit.h"
#include "widgets/text_entry.h"

#include <string>
#include <vector>

using namespace lvq;

namespace {

// Pages that write down every call they get.
std::vector<std::string> g_calls;
// Base value that p_enter adds to its page id, so a result shows which page was entered: 40 on
// page 1 gives 41. With a base of 0, page 0 returns 0, the same as a refused switch.
int g_enter_result = 0;

// The default of -1000 means "no argument": rec("show", 1) logs "show:1" and rec("enter", 1, 7)
// logs "enter:1:7". A real argument of -1000 would be left out of the entry.
void rec(const char *what, int32_t id, int32_t arg = -1000) {
    std::string s = std::string(what) + ":" + std::to_string(id);
    if (arg != -1000) s += ":" + std::to_string(arg);
    g_calls.push_back(s);
}

// Logs the id handed over by the manager, not the template ID, so the log also proves that the
// right id is passed. The hide, show and enter callbacks get no id and have to log ID.
template <int ID> void p_create(Obj *, int32_t id) {
    rec("create", id);
    (void)ID;
}
template <int ID> void p_hide(Obj *) {
    rec("hide", ID);
}
template <int ID> void p_show(Obj *) {
    rec("show", ID);
}
// The return value travels back through page_manager_switch to the test.
template <int ID> int p_enter(Obj *, int32_t arg) {
    rec("enter", ID, arg);
    return g_enter_result + ID;
}

// One record per page id, each with its own address, so a test can tell which record is current by
// comparing pointers.
template <int ID>
const page_ops RECORDED = {ID,      "rec",   p_create<ID>, p_hide<ID>, p_show<ID>, p_enter<ID>,
                           nullptr, nullptr, nullptr,      nullptr,    nullptr};
// A page without create can never be shown; one with only create is plain.
const page_ops NO_CREATE = {3,       "nocreate", nullptr, nullptr, nullptr, nullptr,
                            nullptr, nullptr,    nullptr, nullptr, nullptr};
// Its null show, hide and enter have to be skipped by the manager, not called.
const page_ops ONLY_CREATE = {4,       "bare",  p_create<4>, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr,     nullptr, nullptr};

struct PageManager : app_test::Screen {
    Obj *manager = nullptr;
    int text_cancels = 0, icon_hides = 0;
    // The hooks are plain function pointers, so their lambdas cannot capture and reach the running
    // fixture through this pointer.
    static PageManager *self;

    void SetUp() override {
        Screen::SetUp();
        self = this;
        g_calls.clear();
        g_enter_result = 0;
        page_ops_register(&RECORDED<0>);
        page_ops_register(&RECORDED<1>);
        page_ops_register(&RECORDED<2>);
        page_ops_register(&NO_CREATE);
        page_ops_register(&ONLY_CREATE);
        page_ops_register(&RECORDED<9>); // registered but not in the manager's list
        // The ids include two that cannot be shown: 3 has no create, and 5 gets no record here.
        static const int32_t IDS[] = {0, 1, 2, 3, 4, 5};
        manager = page_manager_create(scr, IDS, 6);
        pass();
    }
};
PageManager *PageManager::self = nullptr;

TEST_F(PageManager, shows_nothing_before_the_first_switch) {
    // Starts as a bogus non-null pointer, so the null check below proves that the call writes to
    // it even when there is no page.
    Obj *c = reinterpret_cast<Obj *>(1);
    EXPECT_EQ(page_manager_current(manager, &c), nullptr);
    EXPECT_EQ(c, nullptr);
    // PAGE_COUNT stands for "no page"; valid ids lie below it.
    EXPECT_EQ(page_manager_current_id(manager), PAGE_COUNT);
    EXPECT_EQ(page_manager_container(manager, 0), nullptr);
    EXPECT_EQ(obj_get_child_cnt(manager), 0u);
}

TEST_F(PageManager, the_manager_is_a_plain_full_size_transparent_box) {
    obj_update_layout(manager);
    EXPECT_EQ(obj_get_width(manager), 1280);
    EXPECT_EQ(obj_get_height(manager), 800);
    EXPECT_EQ(manager->get_style_pad_left(), 0);
    EXPECT_EQ(manager->get_style_border_width(), 0);
    EXPECT_EQ(manager->get_style_bg_opa(), LV_OPA_TRANSP);
    EXPECT_EQ(manager->get_style_radius(), 0);
    EXPECT_FALSE(obj_has_flag(manager, LV_OBJ_FLAG_SCROLLABLE));
}

TEST_F(PageManager, the_first_switch_creates_then_shows_then_enters) {
    g_enter_result = 40;
    EXPECT_EQ(page_manager_switch(manager, 1, 7), 41);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"create:1", "show:1", "enter:1:7"}));
    Obj *c = nullptr;
    EXPECT_EQ(page_manager_current(manager, &c), &RECORDED<1>);
    EXPECT_EQ(c, page_manager_container(manager, 1));
    EXPECT_EQ(obj_get_parent(c), manager);
    EXPECT_FALSE(hidden(c));
    EXPECT_EQ(page_manager_current_id(manager), 1);
}

TEST_F(PageManager, visiting_a_b_a_creates_a_once_shows_it_twice_and_hides_it_once) {
    page_manager_switch(manager, 0, 0);
    page_manager_switch(manager, 1, 0);
    page_manager_switch(manager, 0, 5);
    // The return to page 0 logs no second create: its container was hidden, not deleted, and is
    // shown again with the new argument 5.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"create:0", "show:0", "enter:0:0", "create:1", "hide:0",
                                                 "show:1", "enter:1:0", "hide:1", "show:0", "enter:0:5"}));
    Obj *a = page_manager_container(manager, 0);
    Obj *b = page_manager_container(manager, 1);
    EXPECT_FALSE(hidden(a));
    EXPECT_TRUE(hidden(b));
    EXPECT_EQ(obj_get_child_cnt(manager), 2u);
}

TEST_F(PageManager, the_new_page_is_created_before_the_old_one_is_hidden) {
    page_manager_switch(manager, 0, 0);
    // Drops the entries of the first visit, so the expected list holds the transition alone.
    g_calls.clear();
    page_manager_switch(manager, 2, 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"create:2", "hide:0", "show:2", "enter:2:0"}));
}

TEST_F(PageManager, switching_to_the_visible_page_only_enters_it) {
    page_manager_switch(manager, 2, 0);
    g_calls.clear();
    // A base of 100 makes the result 102, which cannot be mistaken for the 0 of a refused switch.
    g_enter_result = 100;
    EXPECT_EQ(page_manager_switch(manager, 2, 3), 102);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"enter:2:3"}));
    EXPECT_EQ(obj_get_child_cnt(manager), 1u);
}

TEST_F(PageManager, unknown_ids_and_pages_without_create_change_nothing) {
    page_manager_switch(manager, 0, 0);
    g_calls.clear();
    Obj *before = page_manager_container(manager, 0);
    // 9 has a record but is not in the manager's list, 5 is listed without a record, 3 lacks
    // create, and the others are not listed. The current page must survive each attempt.
    for (int32_t id : {9, 5, 3, -1, 27, 28, 1000}) {
        EXPECT_EQ(page_manager_switch(manager, id, 1), 0) << id;
        EXPECT_EQ(page_manager_current_id(manager), 0) << id;
    }
    EXPECT_TRUE(g_calls.empty());
    EXPECT_EQ(obj_get_child_cnt(manager), 1u);
    EXPECT_FALSE(hidden(before));
}

TEST_F(PageManager, a_page_with_only_create_is_shown_and_returns_0) {
    // Without an enter function the result is 0, the same as for a refused switch; the current id
    // tells the two apart.
    EXPECT_EQ(page_manager_switch(manager, 4, 9), 0);
    EXPECT_EQ(page_manager_current_id(manager), 4);
    EXPECT_EQ(page_manager_switch(manager, 4, 9), 0);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"create:4"}));
}

TEST_F(PageManager, page_containers_are_plain_full_size_boxes_that_keep_their_children) {
    page_manager_switch(manager, 0, 0);
    Obj *c = page_manager_container(manager, 0);
    // Added from outside the page, so finding it after a round trip proves that the container
    // itself was kept.
    Obj *child = obj_create(c);
    page_manager_switch(manager, 1, 0);
    page_manager_switch(manager, 0, 0);
    EXPECT_EQ(obj_get_child(c, 0), child);
    obj_update_layout(c);
    EXPECT_EQ(obj_get_width(c), 1280);
    EXPECT_EQ(c->get_style_pad_top(), 0);
    EXPECT_EQ(c->get_style_border_width(), 0);
    EXPECT_EQ(c->get_style_bg_opa(), LV_OPA_TRANSP);
}

TEST_F(PageManager, every_switch_closes_the_edit_icon_and_text_entry_first) {
    ui_edit_icon_hide_fn = [] { ++PageManager::self->icon_hides; };
    ui_text_entry_cancel_fn = [] {
        ++PageManager::self->text_cancels;
        g_calls.push_back("cancel");
    };
    page_manager_switch(manager, 0, 0);
    page_manager_switch(manager, 0, 1); // also when the target is the visible page
    EXPECT_EQ(icon_hides, 2);
    EXPECT_EQ(text_cancels, 2);
    // The first entry comes from the first switch, so the cancel ran even before page 0 was
    // created.
    EXPECT_EQ(g_calls.front(), "cancel");
    page_manager_switch(manager, 9, 0); // not switched: nothing closed
    EXPECT_EQ(text_cancels, 2);
}

TEST_F(PageManager, an_open_host_text_box_is_closed_without_delivering_its_text) {
    static int accepted = 0;
    accepted = 0;
    native_edit_create();
    native_edit_set_keys([] { ++accepted; }, nullptr);
    // Makes page 0 visible before the box opens; the later switch to the same page is then the one
    // that closes it.
    page_manager_switch(manager, 0, 0);
    native_edit_show(100, 100, 200, 40, "-12.5");
    pass();
    ASSERT_TRUE(native_edit_visible());
    page_manager_switch(manager, 0, 0);
    EXPECT_FALSE(native_edit_visible());
    EXPECT_EQ(accepted, 0);
}

TEST_F(PageManager, managers_nest_and_the_main_shorthands_follow_the_main_manager) {
    EXPECT_EQ(ui_switch_page(0, 0), 0); // no main manager yet: nothing
    EXPECT_EQ(ui_current_page_id(), PAGE_COUNT);
    ui_main_manager = manager;
    ui_switch_page(1, 0);
    EXPECT_EQ(ui_current_page_id(), 1);
    Obj *c = nullptr;
    EXPECT_EQ(ui_current_page(&c), &RECORDED<1>);
    // Page 9 is refused by the outer manager but allowed here, since each manager has its own
    // list.
    static const int32_t SUB[] = {9};
    Obj *sub = page_manager_create(c, SUB, 1);
    page_manager_switch(sub, 9, 2);
    EXPECT_EQ(page_manager_current_id(sub), 9);
    EXPECT_EQ(ui_current_page_id(), 1);
    EXPECT_GE(page_manager_count(), 2);
    // Deleting the main manager must also clear ui_main_manager, or the shorthands would go on
    // using a dead object.
    obj_del(manager);
    EXPECT_EQ(ui_main_manager, nullptr);
    EXPECT_EQ(ui_current_page_id(), PAGE_COUNT);
}

TEST_F(PageManager, register_all_puts_each_record_at_its_own_id) {
    // Removes the fixture's fake records, which would otherwise be counted below.
    page_table_clear();
    page_ops_register_all();
    for (int32_t id = 0; id < PAGE_COUNT; ++id) {
        if (page_table[id]) {
            EXPECT_EQ(page_table[id]->id, id);
        }
    }
    const struct {
        int32_t id;
        const char *name;
    } names[] = {{0, "home"},      {1, "home_layer"}, {2, "input"},    {3, "output"},   {4, "efx"},
                 {6, "player"},    {7, "setting"},    {8, "set_mode"}, {9, "set_copy"}, {13, "network"},
                 {14, "set_lang"}, {16, "set_sys"},   {17, "charts"},  {18, "outcomp"}};
    int with_record = 0;
    for (const auto &n : names) {
        ASSERT_NE(page_table[n.id], nullptr) << n.id;
        EXPECT_STREQ(page_table[n.id]->name, n.name);
        EXPECT_NE(page_table[n.id]->create, nullptr);
    }
    // The list above has 14 entries, all found, so a total of 14 proves that no unlisted page has
    // a record.
    for (int32_t id = 0; id < PAGE_COUNT; ++id)
        with_record += page_table[id] != nullptr;
    EXPECT_EQ(with_record, 14);
    EXPECT_EQ(page_table[5], nullptr);
}

} // namespace
