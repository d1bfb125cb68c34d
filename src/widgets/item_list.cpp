/*
 * Keeps text rows in a doubly linked list and draws, scrolls and hit-tests them by hand. The
 * scroll offset is the central state: set_scroll stores it and refreshes the cached first visible
 * row, from which drawing starts. Press events record a starting offset, pressing events turn
 * finger movement into a new offset, and a release becomes either a tap, a spring back to an end
 * or a momentum animation. Both animations write through set_scroll, so code that sets a position
 * of its own stops them first. Event handlers may delete the list, so members are touched after an
 * event only once a guard has been checked.
 */
#include "widgets/item_list.h"

#include "widgets/lvq/anim.h"
#include "widgets/lvq/color.h"
#include "widgets/lvq/draw.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/indev.h"
#include "widgets/lvq/style.h"
#include "widgets/text_cut.h"
#include "widgets/ui_toolkit.h"

#include <QPainter>
#include <QPointer>

#include <algorithm>
#include <climits>
#include <cstring>

using namespace lvq;

// The links and the owner sit behind the public record, so a caller holds a plain item_list_item
// pointer that item_list_next can cast back to its node.
struct ItemList::Node : item_list_item {
    Node *prev = nullptr;
    Node *next = nullptr;
    const ItemList *owner = nullptr;
};

namespace {

// Gives null for a null object or one of another type, which the public functions test for. The
// const_cast lets one helper serve both const and non-const callers.
ItemList *as_list(const Obj *obj) {
    return const_cast<ItemList *>(dynamic_cast<const ItemList *>(obj));
}

// Offsets are computed in 64 bits because count times row height can exceed int32; this saturates
// the result instead of letting it wrap.
int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The scroll offset as an animated value.
void scroll_exec(void *var, int32_t v) {
    // The cast back from void is valid because start_scroll_anim registers the ItemList pointer
    // itself as the variable.
    auto *l = static_cast<ItemList *>(var);
    l->set_scroll(v);
    obj_invalidate(l);
}

// Momentum: the animated value is a speed, added to the offset at every step; the list stops
// exactly at an end instead of running past it.
void momentum_exec(void *var, int32_t v) {
    auto *l = static_cast<ItemList *>(var);
    // With scroll -95, a lowest offset of -101 and speed -12, the sum -107 is held at -101. When
    // all rows fit, scroll_min is 0 and the list stays at the top.
    l->set_scroll(std::clamp<int64_t>(static_cast<int64_t>(l->scroll) + v, l->scroll_min(), 0));
    obj_invalidate(l);
}

} // namespace

ItemList::ItemList(Obj *parent) : Obj(parent) {}

ItemList::~ItemList() {
    remove_all();
}

// Frees the rows and resets the cache that pointed into them. The selection and the scroll offset
// are left alone; item_list_clear resets those. A second call finds a null head and does nothing,
// so the delete event and the destructor can both call it.
void ItemList::remove_all() {
    Node *n = head;
    while (n) {
        Node *next = n->next;
        delete n;
        n = next;
    }
    head = tail = nullptr;
    count = 0;
    first_visible = nullptr;
    first_index = -1;
    partial_offset = 0;
}

// Each animation is identified by the variable and callback pair it was started with, so both
// callbacks have to be named here.
void ItemList::stop_scrolling() {
    anim_del(this, scroll_exec);
    anim_del(this, momentum_exec);
}

int32_t ItemList::scroll_min() const {
    // Ten rows of 20 px in a content height of 99 give 99 - 200 = -101; three such rows give 39,
    // which the minimum turns into 0.
    return clamp32(std::min<int64_t>(0, content_height - rows_height()));
}

// For index 7 of 10 rows the walk starts at the tail and takes two steps back. An index out of
// range, including any index into an empty list, gives null.
ItemList::Node *ItemList::node_at(int32_t index) const {
    if (index < 0 || index >= count) return nullptr;
    Node *n;
    if (index < count / 2) {
        n = head;
        for (int32_t i = 0; i < index; ++i)
            n = n->next;
    } else {
        n = tail;
        for (int32_t i = count - 1; i > index; --i)
            n = n->prev;
    }
    return n;
}

item_list_item *ItemList::first_visible_row() const {
    return first_visible;
}

void ItemList::set_scroll(int64_t s) {
    scroll = clamp32(s);
    update_cache();
}

// Splits the offset into a row index and the pixel position of that row's top relative to the
// content. With height 20 and offset -50, row 2 comes first with its top at -10. An offset past
// the last row, or an empty list, leaves no first row and draw then paints nothing.
void ItemList::update_cache() {
    const int32_t h = std::max<int32_t>(1, row_height);
    const int32_t s = scroll;
    int32_t k;
    if (count == 0) {
        k = -1;
    } else if (s > -h) {
        k = 0;
        partial_offset = s; // s >= 0, or -h < s < 0 where s mod h is s itself
    } else {
        // The offset is widened before the negation, since negating INT32_MIN does not fit in 32
        // bits.
        k = static_cast<int32_t>(-static_cast<int64_t>(s) / h);
        partial_offset = s % h;
        if (k >= count) k = -1;
    }
    if (k < 0) {
        first_visible = nullptr;
        first_index = -1;
        partial_offset = 0;
        return;
    }
    // Move the cached row when that is shorter than walking in from an end.
    if (first_visible && first_index >= 0) {
        const int32_t from_cache = std::abs(k - first_index);
        // Dragging moves the offset a little at a time, so the cached row is usually close: going
        // from row 498 to 500 of 1000 takes two steps instead of 499.
        if (from_cache <= std::min(k, count - 1 - k)) {
            Node *n = first_visible;
            for (int32_t i = first_index; i < k; ++i)
                n = n->next;
            for (int32_t i = first_index; i > k; --i)
                n = n->prev;
            first_visible = n;
            first_index = k;
            return;
        }
    }
    first_visible = node_at(k);
    first_index = k;
}

void ItemList::update_content_height() {
    // The extra 1 makes this the distance from the first to the last content pixel row, so a y
    // equal to content_height still lies inside. tap and draw rely on that.
    const int32_t ch = obj_get_height(this) - get_style_pad_top() - get_style_pad_bottom() - 1;
    content_height = static_cast<int16_t>(std::clamp<int32_t>(ch, INT16_MIN, INT16_MAX));
}

void ItemList::draw(DrawCtx *ctx) {
    const coord_t w = obj_get_width(this), hgt = obj_get_height(this);
    const Area content{get_style_pad_left(), get_style_pad_top(), w - 1 - get_style_pad_right(),
                       hgt - 1 - get_style_pad_bottom()};
    if (content.width() <= 0 || content.height() <= 0 || !first_visible) return;
    QPainter &p = *ctx->painter;
    p.save();
    p.setClipRect(QRect(content.x1, content.y1, content.width(), content.height()), Qt::IntersectClip);

    const int32_t h = std::max<int32_t>(1, row_height);
    const int32_t room = content_height - partial_offset;
    // Counts the rows whose top lies on or above the last content pixel. With content height 99,
    // partial offset -10 and row height 20, 109 / 20 + 1 = 6 rows, with tops from -10 to 90. A
    // list pulled down past the bottom edge has negative room and shows none.
    const int32_t visible = room < 0 ? 0 : room / h + 1;

    DrawLineDsc sep;
    draw_line_dsc_init(&sep);
    sep.color = palette_main(LV_PALETTE_GREY);
    sep.opa = ITEM_LIST_SEPARATOR_OPA;
    sep.width = 1;
    DrawRectDsc sel;
    draw_rect_dsc_init(&sel);
    sel.bg_color = ITEM_LIST_SELECTED_COLOR;
    sel.bg_opa = LV_OPA_COVER;
    sel.radius = 0;
    DrawLabelDsc text;
    draw_label_dsc_init(&text);
    obj_init_draw_label_dsc(this, LV_PART_MAIN, &text);
    text.flag = LV_TEXT_FLAG_EXPAND;
    text.align = LV_TEXT_ALIGN_LEFT;

    // Holds both fields completely filled without a NUL, plus the terminator added below.
    char line[sizeof(item_list_item::name) + sizeof(item_list_item::suffix) + 1];
    const Node *n = first_visible;
    int32_t index = first_index;
    for (int32_t i = 0; i < visible && n; ++i, n = n->next, ++index) {
        const coord_t y1 = content.y1 + partial_offset + i * h;
        const coord_t y2 = y1 + h - 1;
        // The last row gets no separator below it.
        if (n->next) {
            const Point a{content.x1, y2}, b{content.x2 + 1, y2};
            draw_line(ctx, &sep, &a, &b);
        }
        if (index == selected) {
            // The fill ends one pixel above the row's bottom so the separator stays visible, and
            // on row 0 it also starts one pixel lower.
            const Area r{content.x1, index == 0 ? y1 + 1 : y1, content.x2, y2 - 1};
            draw_rect(ctx, &sel, &r);
        }
        // the owner edits the fields in place: never read past them, NUL or not
        const size_t nl = strnlen(n->name, sizeof n->name), sl = strnlen(n->suffix, sizeof n->suffix);
        std::memcpy(line, n->name, nl);
        std::memcpy(line + nl, n->suffix, sl);
        line[nl + sl] = '\0';
        const Area ta{content.x1 + ITEM_LIST_TEXT_INSET, y1, content.x2, y2};
        ui_draw_label_vcenter(ctx, &text, &ta, line, nullptr);
    }
    p.restore();
}

// Turns the point of the active input device into a row index, selects that row, then sends the
// change event before calling the select callback. The result is Res::Inv once a handler has
// deleted the list, so the caller must not touch it again.
Res ItemList::tap() {
    Point pt;
    indev_get_point(indev_get_act(), &pt);
    const int32_t y = pt.y - coords().y1 - get_style_pad_top();
    // only a tap on the content area picks a row (not one on the padding over a hidden row)
    if (y < 0 || y > content_height || y < scroll) return Res::Ok;
    const int32_t h = std::max<int32_t>(1, row_height);
    // With offset -50, height 20 and y 15, 65 / 20 gives row 3. The test of y against scroll above
    // keeps the dividend from being negative, which would otherwise truncate to row 0 for a tap in
    // the gap over a pulled-down list.
    const int64_t index = (static_cast<int64_t>(y) - scroll) / h;
    if (index >= count) return Res::Ok;
    const int32_t i = static_cast<int32_t>(index);
    selected = i;
    // Becomes null if a handler destroys the list, so it is checked before each further use of a
    // member.
    QPointer<Obj> guard(this);
    if (event_send(this, LV_EVENT_VALUE_CHANGED) == Res::Inv || !guard) return Res::Inv;
    // the event's handlers may have changed the rows: hand over the row now at that index
    if (select_cb) {
        if (item_list_item *row = node_at(i)) select_cb(this, i, row);
        if (!guard || is_deleting()) return Res::Inv;
    }
    obj_invalidate(this);
    return Res::Ok;
}

void ItemList::start_scroll_anim(int32_t to, uint32_t time, bool ease_out) {
    Anim a;
    anim_init(&a);
    anim_set_var(&a, this);
    anim_set_exec_cb(&a, scroll_exec);
    anim_set_values(&a, scroll, to);
    anim_set_time(&a, time);
    anim_set_path_cb(&a, ease_out ? anim_path_ease_out : anim_path_linear);
    anim_start(&a);
}

// A press that never passed the drag limit counts as a tap. After a drag the offset decides:
// beyond an end the list springs back, otherwise it coasts on.
Res ItemList::on_release() {
    const bool dragged = dragging != 0;
    dragging = 0;
    drag_delta = 0;
    drag_threshold = 0;
    if (!dragged) return tap();
    const int64_t total = rows_height();
    if (scroll > 0) {
        start_scroll_anim(0, ITEM_LIST_SPRING_TIME, true);
    } else if (scroll < 0 && total <= content_height) {
        start_scroll_anim(0, ITEM_LIST_SHORT_BACK_TIME, false);
    } else if (scroll < 0 && total + scroll < content_height) {
        start_scroll_anim(clamp32(content_height - total), ITEM_LIST_SPRING_TIME, false);
    } else {
        Anim a;
        anim_init(&a);
        anim_set_var(&a, this);
        anim_set_exec_cb(&a, momentum_exec);
        // Runs the speed, not the offset, from the last drag step's movement down to 0;
        // momentum_exec adds it up.
        anim_set_values(&a, last_velocity, 0);
        anim_set_time(&a, ITEM_LIST_MOMENTUM_TIME);
        anim_set_path_cb(&a, anim_path_ease_out);
        anim_start(&a);
    }
    return Res::Ok;
}

Res ItemList::class_event(Event &e) {
    // The base class handles the event first; if it reports the object as gone, no member may be
    // used.
    if (Obj::class_event(e) == Res::Inv) return Res::Inv;
    switch (e.code) {
    case LV_EVENT_DRAW_MAIN:
        draw(event_get_draw_ctx(&e));
        break;
    case LV_EVENT_PRESSED:
        // a touch catches a list that is still moving
        stop_scrolling();
        dragging = 0;
        drag_delta = 0;
        drag_threshold = 0;
        // Drag offsets are measured from this value rather than added step by step.
        scroll_at_press = scroll;
        break;
    case LV_EVENT_PRESSING: {
        if (count < 1) break;
        const Indev *indev = indev_get_act();
        Point sum, vect;
        indev_get_scroll_sum(indev, &sum);
        indev_get_vect(indev, &vect);
        const coord_t limit = indev_get_scroll_limit(indev);
        if (!dragging) {
            if (sum.y >= limit) {
                dragging = 1;
                drag_threshold = limit;
            } else if (sum.y <= -limit) {
                dragging = 1;
                drag_threshold = -limit;
            }
        }
        if (dragging) {
            // Subtracting the limit makes the drag begin without a jump: with limit 10 a movement
            // of 12 scrolls by 2, and one of -13 by -3. The offset is not clamped, which allows
            // the pull beyond the ends.
            drag_delta = sum.y - drag_threshold;
            last_velocity = vect.y;
            set_scroll(static_cast<int64_t>(scroll_at_press) + drag_delta);
            obj_invalidate(this);
        }
        break;
    }
    case LV_EVENT_RELEASED:
    case LV_EVENT_PRESS_LOST:
        return on_release();
    case LV_EVENT_SIZE_CHANGED:
        update_content_height();
        break;
    case LV_EVENT_DELETE:
        // The animations hold a raw pointer to this list, so they go before it does.
        stop_scrolling();
        remove_all();
        break;
    default:
        break;
    }
    return Res::Ok;
}

Obj *item_list_create(Obj *parent) {
    ItemList *l = create<ItemList>(parent);
    // The list scrolls its rows itself: a drag on it never scrolls the object or an ancestor.
    obj_clear_flag(l, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_SCROLL_CHAIN);
    // The row height starts as the line height of the style's font, or of the default font when
    // the style has none, and is not updated here if the font changes later.
    const Font *f = l->get_style_text_font(LV_PART_MAIN);
    l->row_height =
        static_cast<int16_t>(std::clamp<coord_t>(font_get_line_height(f ? f : font_default()), 1, INT16_MAX));
    l->update_cache();
    return l;
}

void item_list_set_select_cb(Obj *obj, item_list_select_cb cb) {
    if (ItemList *l = as_list(obj)) l->select_cb = cb;
}

void item_list_set_row_height(Obj *obj, int16_t height) {
    ItemList *l = as_list(obj);
    if (!l) return;
    // The offset is in pixels and stays as it is, so another row may come first: at -60, height 20
    // shows row 3 at the top and height 30 row 2.
    l->row_height = std::max<int16_t>(1, height);
    l->first_visible = nullptr; // the row under the offset changes
    l->update_cache();
    obj_invalidate(l);
}

int32_t item_list_add(Obj *obj, int32_t index, const char *name, void *user_data) {
    ItemList *l = as_list(obj);
    if (!l || l->count == INT32_MAX) return -1;
    // The record's own fields have no initialisers, so name, user data and suffix are all set
    // before the node is linked in.
    auto *n = new ItemList::Node;
    text_cut_copy(n->name, ITEM_LIST_NAME_MAX, name);
    n->user_data = user_data;
    n->suffix[0] = '\0';
    n->owner = l;
    int32_t at;
    if (index < 0 || index >= l->count) {
        at = l->count;
        n->prev = l->tail;
        if (l->tail)
            l->tail->next = n;
        else
            l->head = n;
        l->tail = n;
    } else {
        at = index;
        // The index was checked against the count, so this row exists. The tail needs no update
        // because the new node goes in front of an existing one.
        ItemList::Node *before = l->node_at(index);
        n->next = before;
        n->prev = before->prev;
        if (before->prev)
            before->prev->next = n;
        else
            l->head = n;
        before->prev = n;
    }
    ++l->count;
    // the selection and the cached row stay on their rows
    if (l->selected >= at) ++l->selected;
    // Keeps cached pointer and index in step. If row 5 is cached and a row goes in at 2, the
    // cached node becomes row 6, and update_cache then steps back one to the new row 5.
    if (l->first_visible && l->first_index >= at) ++l->first_index;
    if (l->count == 1) {
        l->scroll = 0;
        l->first_visible = nullptr;
    }
    l->update_cache();
    obj_invalidate(l);
    return at;
}

// Walks the links on each call, so item_list_next is the cheaper way to step through a long list.
item_list_item *item_list_get(Obj *obj, int32_t index) {
    ItemList *l = as_list(obj);
    return l ? l->node_at(index) : nullptr;
}

item_list_item *item_list_next(Obj *obj, item_list_item *row) {
    ItemList *l = as_list(obj);
    if (!l || !row) return nullptr;
    // rows are only ever made by item_list_add, as nodes of their list
    auto *n = static_cast<ItemList::Node *>(row);
    // The owner is read from the record itself, so the row must not have been removed yet.
    if (n->owner != l) return nullptr;
    return n->next;
}

int32_t item_list_count(const Obj *obj) {
    const ItemList *l = as_list(obj);
    return l ? l->count : 0;
}

int32_t item_list_selected(const Obj *obj) {
    const ItemList *l = as_list(obj);
    return l ? l->selected : -1;
}

// The list is completely reset before the event goes out, so handlers see it empty and may add
// rows again.
void item_list_clear(Obj *obj) {
    ItemList *l = as_list(obj);
    if (!l) return;
    l->stop_scrolling();
    l->remove_all();
    l->selected = -1;
    l->set_scroll(0);
    obj_invalidate(l);
    // A change handler that clears the list again would otherwise recurse without end.
    if (l->clearing) return;
    l->clearing = true;
    QPointer<Obj> guard(l);
    if (event_send(l, LV_EVENT_VALUE_CHANGED) == Res::Inv || !guard) return;
    l->clearing = false;
}

void item_list_select(Obj *obj, int32_t index) {
    ItemList *l = as_list(obj);
    if (!l || index < 0 || index >= l->count) return;
    // Set before the event so that handlers read the new index. The event is sent even when this
    // row was already selected, and the list does not scroll to it.
    l->selected = index;
    QPointer<Obj> guard(l);
    if (event_send(l, LV_EVENT_VALUE_CHANGED) == Res::Inv || !guard) return;
    obj_invalidate(l);
}

void item_list_show(Obj *obj, int32_t index) {
    ItemList *l = as_list(obj);
    if (!l || index < 0 || index >= l->count) return;
    const int64_t h = std::max<int32_t>(1, l->row_height);
    const int64_t top = index * h + l->scroll;
    // The first half accepts a row cut off by the top edge, the second one that starts inside the
    // content. A list in motion keeps moving in that case, since the animations are stopped
    // further down.
    if ((top < 0 && top + h > 0) || (top >= 0 && top < l->content_height)) return;
    l->stop_scrolling();
    // A hidden row is brought to the top edge. For row 8 of ten 20 px rows in a height of 99, -160
    // would leave just 40 px filled, so the lowest offset -101 is used and the row lands at y 59.
    int64_t s = -(index * h);
    // the list ends at the bottom edge, but a list shorter than the content stays at the top
    if (s < 0 && l->rows_height() + s < l->content_height) s = l->scroll_min();
    l->set_scroll(s);
    obj_invalidate(l);
}

void item_list_page_up(Obj *obj) {
    ItemList *l = as_list(obj);
    if (!l) return;
    // A running animation would overwrite the new offset at its next step.
    l->stop_scrolling();
    if (l->rows_height() > l->content_height)
        l->set_scroll(std::min<int64_t>(0, static_cast<int64_t>(l->scroll) + l->content_height));
    else
        l->set_scroll(0);
    obj_invalidate(l);
}

void item_list_page_down(Obj *obj) {
    ItemList *l = as_list(obj);
    if (!l) return;
    l->stop_scrolling();
    const int64_t total = l->rows_height();
    if (total > l->content_height) {
        int64_t s = static_cast<int64_t>(l->scroll) - l->content_height;
        // With 200 px of rows, content height 99 and offset -60, a full page would give -159; the
        // list stops at -101 with its last row at the bottom edge.
        if (total + s < l->content_height) s = l->content_height - total;
        l->set_scroll(s);
    } else {
        l->set_scroll(0);
    }
    obj_invalidate(l);
}
