#pragma once
// The item list: a drawn list of text rows with one selected row (the media player's folder
// browser and play list, which can hold thousands of entries). Rows are small records in a linked
// list, not objects, and only the visible rows are drawn. The list scrolls by dragging, with an
// elastic pull beyond either end and a decaying momentum after release, and reports taps on rows.
//
// Scroll offset s: 0 at the top, negative when scrolled down, positive while pulled beyond the top.
#include "widgets/lvq/obj.h"

#include <cstdint>

constexpr int ITEM_LIST_NAME_MAX = 63;   // bytes, without the NUL
constexpr int ITEM_LIST_SUFFIX_MAX = 11; // bytes, without the NUL
constexpr lvq::color_t ITEM_LIST_SELECTED_COLOR = 0x5C7C;
constexpr lvq::opa_t ITEM_LIST_SEPARATOR_OPA = 102;
constexpr lvq::coord_t ITEM_LIST_TEXT_INSET = 4;
constexpr uint32_t ITEM_LIST_SPRING_TIME = 200;     // ms back from a pull beyond an end
constexpr uint32_t ITEM_LIST_SHORT_BACK_TIME = 500; // ms back to the top when all rows fit
constexpr uint32_t ITEM_LIST_MOMENTUM_TIME = 1000;  // ms of momentum after a fling

// One row. The owner may change the name, user data and suffix in place (item_list_get).
struct item_list_item {
    char name[ITEM_LIST_NAME_MAX + 1];
    void *user_data;
    char suffix[ITEM_LIST_SUFFIX_MAX + 1]; // drawn right after the name
};

// A tap on a row: the list, the row's index and the row.
using item_list_select_cb = void (*)(lvq::Obj *list, int32_t index, item_list_item *row);

class ItemList : public lvq::Obj {
public:
    struct Node;

    explicit ItemList(lvq::Obj *parent);
    ~ItemList() override;
    lvq::Res class_event(lvq::Event &e) override;

    item_list_select_cb select_cb = nullptr;
    int16_t content_height = 0; // height - top padding - bottom padding - 1
    int16_t row_height = 1;
    Node *head = nullptr;
    Node *tail = nullptr;
    int32_t count = 0;
    int32_t selected = -1;
    int32_t scroll = 0;
    int32_t scroll_at_press = 0;
    // the first visible row, cached from the scroll offset
    Node *first_visible = nullptr;
    int32_t first_index = -1;
    int32_t partial_offset = 0;
    uint8_t dragging = 0;
    int32_t drag_delta = 0;
    int32_t drag_threshold = 0;
    int32_t last_velocity = 0; // vertical movement of the last drag step
    bool clearing = false;     // item_list_clear is sending its change

    // Sets the scroll offset and recomputes the cached first visible row.
    void set_scroll(int64_t s);
    // The lowest offset that keeps the last row at the bottom edge (0 when all rows fit).
    int32_t scroll_min() const;
    int64_t rows_height() const { return static_cast<int64_t>(count) * row_height; }
    Node *node_at(int32_t index) const;
    item_list_item *first_visible_row() const;
    void remove_all();
    void stop_scrolling();
    // Recomputes the first visible row from the scroll offset.
    void update_cache();

private:
    void update_content_height();
    void draw(lvq::DrawCtx *ctx);
    lvq::Res on_release();
    lvq::Res tap();
    void start_scroll_anim(int32_t to, uint32_t time, bool ease_out);
};

lvq::Obj *item_list_create(lvq::Obj *parent);
void item_list_set_select_cb(lvq::Obj *list, item_list_select_cb cb);
// Below 1 it is taken as 1.
void item_list_set_row_height(lvq::Obj *list, int16_t height);
// Inserts before the row at index, or appends when the index is negative or not below the count.
// Returns the new row's index, or -1 when obj is no item list. The name is cut to 63 bytes of
// whole UTF-8 characters (null: empty); the suffix starts empty.
int32_t item_list_add(lvq::Obj *list, int32_t index, const char *name, void *user_data);
// The row record (walks from the nearer end), or null.
item_list_item *item_list_get(lvq::Obj *list, int32_t index);
// The row after row, or null (also for a row of another list).
item_list_item *item_list_next(lvq::Obj *list, item_list_item *row);
int32_t item_list_count(const lvq::Obj *list);
int32_t item_list_selected(const lvq::Obj *list);
// Removes all rows: no selection, scroll 0; sends LV_EVENT_VALUE_CHANGED.
void item_list_clear(lvq::Obj *list);
// For 0 <= index < count: selects the row and sends LV_EVENT_VALUE_CHANGED (not the select
// callback). Other indexes change nothing.
void item_list_select(lvq::Obj *list, int32_t index);
// Scrolls just so far that the row is visible; a row already partly visible stays put.
void item_list_show(lvq::Obj *list, int32_t index);
// Scroll by one content height.
void item_list_page_up(lvq::Obj *list);
void item_list_page_down(lvq::Obj *list);
