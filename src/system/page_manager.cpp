/*
 * Keeps the page records in a global table by id and, for each manager widget, a heap record of
 * its pages and the one on show. page_manager_switch does the main work: it builds the container
 * if needed, hides the old page, reveals the new one and calls the page functions in a fixed
 * order. The ui_ functions apply this to ui_main_manager, which the manager's creator has to
 * assign and which is cleared here when that widget is deleted.
 */
#include "system/page_manager.h"

#include "widgets/text_entry.h"

#include <algorithm>
#include <new>
#include <vector>

using namespace lvq;

// Holds the registered pointers, not copies, so a page_ops record must outlive its entry.
const page_ops *page_table[PAGE_COUNT] = {};
Obj *ui_main_manager = nullptr;
Obj *ui_root = nullptr;

namespace {

struct page_entry {
    int32_t id;
    Obj *container;
};

struct manager_record {
    std::vector<page_entry> pages;
    Obj *current = nullptr;
    int32_t current_id = PAGE_COUNT;
};

std::vector<Obj *> g_managers;

// The cast is unchecked: pass null or a widget made by page_manager_create.
manager_record *record_of(Obj *manager) {
    return manager ? static_cast<manager_record *>(manager->user_data) : nullptr;
}

// The pointer stays valid while a page's create function runs, because the list does not grow
// after page_manager_create. If an id is listed twice, the first entry is used.
page_entry *entry_of(manager_record *r, int32_t id) {
    if (!r) return nullptr;
    for (page_entry &e : r->pages)
        if (e.id == id) return &e;
    return nullptr;
}

const page_ops *ops_of(int32_t id) {
    return id >= 0 && id < PAGE_COUNT ? page_table[id] : nullptr;
}

void manager_deleted(Event *e) {
    Obj *m = event_get_current_target(e);
    delete record_of(m);
    m->user_data = nullptr;
    g_managers.erase(std::remove(g_managers.begin(), g_managers.end(), m), g_managers.end());
    if (m == ui_main_manager) ui_main_manager = nullptr;
}

// A plain, transparent, borderless full-size box.
void style_plain_full(Obj *o) {
    obj_set_size(o, LV_PCT(100), LV_PCT(100));
    obj_set_style_pad_all(o, 0, LV_PART_MAIN);
    obj_set_style_border_width(o, 0, LV_PART_MAIN);
    obj_set_style_bg_opa(o, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_set_style_radius(o, 0, LV_PART_MAIN);
}

} // namespace

void page_ops_register(const page_ops *ops) {
    if (ops && ops->id >= 0 && ops->id < PAGE_COUNT) page_table[ops->id] = ops;
}

void page_table_clear() {
    std::fill(std::begin(page_table), std::end(page_table), nullptr);
}

Obj *page_manager_create(Obj *parent, const int32_t *ids, int32_t count) {
    Obj *m = obj_create(parent);
    style_plain_full(m);
    obj_set_style_border_opa(m, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_clear_flag(m, LV_OBJ_FLAG_SCROLLABLE);
    manager_record *r = new manager_record;
    for (int32_t i = 0; ids && i < count; ++i)
        r->pages.push_back({ids[i], nullptr});
    m->user_data = r;
    obj_add_event_cb(m, manager_deleted, LV_EVENT_DELETE, nullptr);
    g_managers.push_back(m);
    return m;
}

int page_manager_switch(Obj *manager, int32_t id, int32_t argument) {
    manager_record *r = record_of(manager);
    page_entry *entry = entry_of(r, id);
    // An unlisted id or a page without a create function ends the call before anything has
    // changed. The enter function may also return 0, so 0 alone does not prove a failure.
    if (!entry) return 0;
    const page_ops *ops = ops_of(id);
    if (!ops || !ops->create) return 0;

    if (ui_edit_icon_hide_fn) ui_edit_icon_hide_fn();
    if (ui_text_entry_cancel_fn) ui_text_entry_cancel_fn();

    if (!entry->container) {
        Obj *c = obj_create(manager);
        style_plain_full(c);
        // Stored before create runs, so page_manager_container already finds it from inside that
        // function.
        entry->container = c;
        ops->create(c, id);
    }
    Obj *c = entry->container;
    // Switching to the page already on show only calls enter with the new argument; hide and show
    // are skipped.
    if (c == r->current) return ops->enter ? ops->enter(c, argument) : 0;

    // The old page gets its hide call while still visible and current. A first switch from
    // PAGE_HOME to PAGE_INPUT thus runs create for the input page, hide for home, then show and
    // enter for the input page.
    if (r->current) {
        const page_ops *old = ops_of(r->current_id);
        if (old && old->hide) old->hide(r->current);
        obj_add_flag(r->current, LV_OBJ_FLAG_HIDDEN);
    }
    obj_clear_flag(c, LV_OBJ_FLAG_HIDDEN);
    // Updated before show and enter, so that a query for the current page from inside them gives
    // the new one.
    r->current = c;
    r->current_id = id;
    if (ops->show) ops->show(c);
    return ops->enter ? ops->enter(c, argument) : 0;
}

const page_ops *page_manager_current(Obj *manager, Obj **container) {
    manager_record *r = record_of(manager);
    // Written even when the result is null: a page whose record was cleared from the table still
    // yields its container.
    if (container) *container = r ? r->current : nullptr;
    if (!r || !r->current) return nullptr;
    return ops_of(r->current_id);
}

int32_t page_manager_current_id(Obj *manager) {
    manager_record *r = record_of(manager);
    return r && r->current ? r->current_id : PAGE_COUNT;
}

Obj *page_manager_container(Obj *manager, int32_t id) {
    page_entry *e = entry_of(record_of(manager), id);
    return e ? e->container : nullptr;
}

bool page_manager_has(Obj *manager, int32_t id) {
    return entry_of(record_of(manager), id) != nullptr;
}

int32_t page_manager_count() {
    return static_cast<int32_t>(g_managers.size());
}

// Deleting a manager moves the later ones down by one, so an index does not hold across a
// deletion.
Obj *page_manager_at(int32_t index) {
    if (index < 0 || index >= page_manager_count()) return nullptr;
    return g_managers[static_cast<size_t>(index)];
}

int ui_switch_page(int32_t id, int32_t argument) {
    return ui_main_manager ? page_manager_switch(ui_main_manager, id, argument) : 0;
}

const page_ops *ui_current_page(Obj **container) {
    return page_manager_current(ui_main_manager, container);
}

int32_t ui_current_page_id() {
    return page_manager_current_id(ui_main_manager);
}
