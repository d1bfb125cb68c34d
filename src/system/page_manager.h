#pragma once
// Pages and page managers. A page is a set of widgets built into a full-size container plus a
// constant page_ops record through which the rest of the program drives it. A page manager owns a
// fixed list of page ids, builds each page the first time it is shown, keeps exactly one of its
// pages visible, and never destroys a page while it exists.
#include "model/param.h"
#include "widgets/lvq/lvq.h"

#include <cstdint>

enum PageId : int32_t {
    PAGE_HOME = 0,
    PAGE_HOME_LAYER = 1,
    PAGE_INPUT = 2,
    PAGE_OUTPUT = 3,
    PAGE_EFX = 4,
    PAGE_PLAYER = 6,
    PAGE_SETTING = 7,
    PAGE_SET_MODE = 8,
    PAGE_SET_COPY = 9,
    PAGE_NETWORK = 13,
    PAGE_SET_LANG = 14,
    PAGE_SET_SYS = 16,
    PAGE_CHARTS = 17,
    PAGE_OUTCOMP = 18,
    PAGE_COUNT = 28, // also "no page"
};

struct page_ops {
    int32_t id;
    const char *name; // a label only, never looked up
    void (*create)(lvq::Obj *container, int32_t id);
    void (*hide)(lvq::Obj *container);
    void (*show)(lvq::Obj *container);
    int (*enter)(lvq::Obj *container, int32_t argument);
    void (*on_key)(lvq::Obj *container, uint16_t code);
    void (*on_step)(lvq::Obj *container, int control, int16_t delta);
    void (*on_param)(lvq::Obj *container, ParamId id, uint16_t value, uint8_t origin);
    void (*on_strip_name)(lvq::Obj *container, int index, const char *text);
    void (*on_scene_name)(lvq::Obj *container, int number, const char *text);
};

// Indexed by page id; ids without a record stay null.
extern const page_ops *page_table[PAGE_COUNT];
// One record at its own id (ids outside 0..27 are ignored); tests register their own pages.
void page_ops_register(const page_ops *ops);
void page_table_clear();

// A switch first calls the text entry's two switch hooks (widgets/text_entry.h), so that no edit
// icon or text editor survives it.
lvq::Obj *page_manager_create(lvq::Obj *parent, const int32_t *ids, int32_t count);
int page_manager_switch(lvq::Obj *manager, int32_t id, int32_t argument);
const page_ops *page_manager_current(lvq::Obj *manager, lvq::Obj **container);
int32_t page_manager_current_id(lvq::Obj *manager);
// The container of a page once it has been created (null before); whether the manager lists id.
lvq::Obj *page_manager_container(lvq::Obj *manager, int32_t id);
bool page_manager_has(lvq::Obj *manager, int32_t id);
// Every live page manager, in creation order (the tour walks sub-pages with it).
int32_t page_manager_count();
lvq::Obj *page_manager_at(int32_t index);

// The main page manager and its shorthands (no-ops while it does not exist).
extern lvq::Obj *ui_main_manager;
int ui_switch_page(int32_t id, int32_t argument);
const page_ops *ui_current_page(lvq::Obj **container);
int32_t ui_current_page_id();

// The root column of the window: navigation bar, then the main page manager.
extern lvq::Obj *ui_root;
