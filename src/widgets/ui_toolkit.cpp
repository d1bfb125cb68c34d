/*
 * Builds the small shared parts of the interface on lvq objects and keeps what they need between
 * calls. Fonts, the toast and the busy overlay live in file-level variables, while stacks and
 * chips hang a heap record on the object's user_data and free it in a DELETE handler. Handlers
 * also clear the toast and overlay pointers when their objects go, so the next show or create call
 * builds them again. ui_fonts_init has to run before the first toast without a font of its own,
 * since ui_font_16 is null until then. Timers drive the end of the toast and the deferred calls,
 * so both depend on the timer handler being run.
 */
#include "widgets/ui_toolkit.h"

#include "platform/asset.h"
#include "platform/tick.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/lvq/widgets/spinner.h"

#include <QByteArray>
#include <QString>

#include <cstring>
#include <list>
#include <new>
#include <string>
#include <vector>

using namespace lvq;

const Font *ui_font_14 = nullptr;
const Font *ui_font_16 = nullptr;
const Font *ui_font_20 = nullptr;
const Font *ui_font_22 = nullptr;
const Font *ui_font_24 = nullptr;
const Font *ui_font_32 = nullptr;

Obj *ui_busy_overlay = nullptr;
Obj *ui_busy_label = nullptr;

// ---------------------------------------------------------------------------------------------
// Fonts

namespace {

struct font_record {
    std::string file;
    int px;
    int style; // the FreeType binding's style bits: bold is 2
    Font *font;
};

// Indexed directly by pixel size, hence the extra element: sizes 1 to 64 use slots 1 to 64 and
// slot 0 stays null. An empty slot means that no font of that size has been made yet.
font_record *g_font_cache[UI_FONT_CACHE_SLOTS + 1];
// Set by the first attempt to load the family, whether it worked or not. An empty g_family with
// this flag set therefore means that loading failed.
bool g_family_tried = false;
QString g_family;
// The same family name in UTF-8, kept so that ui_font_family can hand out a pointer that stays
// valid after it returns.
std::string g_family_utf8;

// The fallback for ui_font_get. It asks the active screen at each call and takes the default font
// when there is no screen or the screen has no text font.
const Font *screen_font() {
    Obj *scr = scr_act();
    const Font *f = scr ? scr->get_style_text_font() : nullptr;
    return f ? f : font_default();
}

// Reads the interface font from the asset volume once and registers it.
const QString &interface_family() {
    if (g_family_tried) return g_family;
    // Set before the work starts, so that a missing or unreadable font file is not tried again at
    // every font request. Only ui_fonts_reset allows another attempt.
    g_family_tried = true;
    const char *path = asset_font_path();
    if (!path) return g_family;
    // In place in the volume's image when it can be: neither a read nor a copy of the 2.5 MB face,
    // and its pages are shared with the program file instead of being the program's own memory.
    size_t size = 0;
    // fromRawData stores just the pointer and the size, so the view has to stay mapped for as long
    // as the registered font data is in use.
    if (const uint8_t *view = asset_view(path, &size)) {
        g_family = font_register_data(
            QByteArray::fromRawData(reinterpret_cast<const char *>(view), static_cast<qsizetype>(size)));
    } else {
        // Without a view the file is read into a buffer, which is then moved into the
        // registration. A failed or empty read leaves both family strings empty.
        std::vector<uint8_t> bytes;
        if (asset_read_all(path, bytes) != 0 || bytes.empty()) return g_family;
        g_family = font_register_bytes(std::move(bytes));
    }
    g_family_utf8 = g_family.toStdString();
    return g_family;
}

} // namespace

// Goes from cheap to costly: range check, cached font, family, new font. Only a font that was
// really created is cached. A fallback is not, so the next request for that size tries again and
// otherwise follows whatever screen is active then.
const Font *ui_font_get(int px, int bold) {
    if (px < 1 || px > UI_FONT_CACHE_SLOTS) return screen_font();
    if (g_font_cache[px]) return g_font_cache[px]->font;
    const QString &family = interface_family();
    if (family.isEmpty()) return screen_font();
    font_record *r = new (std::nothrow) font_record{g_family_utf8, px, bold ? 2 : 0, nullptr};
    if (!r) return screen_font();
    r->font = font_create(family, px, r->style != 0);
    if (!r->font) {
        delete r;
        return screen_font();
    }
    // Stored only now that the record has a font, because the lookup at the top hands out the font
    // of any filled slot without checking it for null.
    g_font_cache[px] = r;
    return r->font;
}

void ui_fonts_init() {
    ui_font_14 = ui_font_get(14, 0);
    ui_font_16 = ui_font_get(16, 0);
    ui_font_24 = ui_font_get(24, 0);
    ui_font_32 = ui_font_get(32, 0);
    ui_font_20 = ui_font_get(20, 0);
    ui_font_22 = ui_font_get(22, 0);
}

void ui_images_from_volume() {
    // The loader prefers a view into the volume, which costs no copy but must remain mapped while
    // the picture uses it. On failure it returns false and leaves the output array as it was.
    img_set_loader([](const char *path, QByteArray *out) {
        size_t size = 0;
        if (const uint8_t *view = asset_view(path, &size)) {
            *out =
                QByteArray::fromRawData(reinterpret_cast<const char *>(view), static_cast<qsizetype>(size));
            return true;
        }
        // This buffer dies when the loader returns, so the fallback builds a QByteArray that owns
        // a copy instead of using fromRawData again.
        std::vector<uint8_t> bytes;
        if (asset_read_all(path, bytes) != 0) return false;
        *out = QByteArray(reinterpret_cast<const char *>(bytes.data()), static_cast<qsizetype>(bytes.size()));
        return true;
    });
}

// The six shared ui_font pointers keep their old values here. They change only when ui_fonts_init
// runs again.
void ui_fonts_reset() {
    for (font_record *&r : g_font_cache)
        r = nullptr; // the fonts themselves stay: objects may still point at them
    g_family_tried = false;
    g_family.clear();
    g_family_utf8.clear();
}

// Loads the family first if nobody has asked for a font yet. The returned pointer belongs to this
// module and must not be kept across ui_fonts_reset, which clears the string behind it.
const char *ui_font_family() {
    interface_family();
    return g_family_utf8.c_str();
}

// ---------------------------------------------------------------------------------------------
// Styling

void ui_style_box(Obj *obj, int16_t width, int16_t height, int16_t padding, uint8_t bg_opa, color_t bg_color,
                  int16_t radius, int16_t border_width) {
    // A negative padding or radius leaves the object's present value alone, while background and
    // border width are always written. With width -2 the object gets flex grow 2 and no width. If
    // width and height are both negative, the grow factor from height is set last and is the one
    // that stays.
    if (!obj) return;
    if (padding >= 0) {
        obj_set_style_pad_left(obj, padding, LV_PART_MAIN);
        obj_set_style_pad_right(obj, padding, LV_PART_MAIN);
        obj_set_style_pad_top(obj, padding, LV_PART_MAIN);
        obj_set_style_pad_bottom(obj, padding, LV_PART_MAIN);
    }
    obj_set_style_bg_opa(obj, bg_opa, LV_PART_MAIN);
    obj_set_style_bg_color(obj, bg_color, LV_PART_MAIN);
    if (radius >= 0) obj_set_style_radius(obj, radius, LV_PART_MAIN);
    obj_set_style_border_width(obj, border_width, LV_PART_MAIN);
    if (width >= 0)
        obj_set_width(obj, width);
    else
        obj_set_flex_grow(obj, static_cast<uint8_t>(-width));
    if (height >= 0)
        obj_set_height(obj, height);
    else
        obj_set_flex_grow(obj, static_cast<uint8_t>(-height));
}

void ui_style_flex(Obj *obj, int32_t flow, int32_t main_place, int32_t cross_place, int32_t track_place,
                   int16_t gap) {
    if (!obj) return;
    obj_set_layout(obj, LV_LAYOUT_FLEX);
    obj_set_flex_flow(obj, flow);
    obj_set_flex_align(obj, main_place, cross_place, track_place);
    // Row and column gap are set together. A negative gap leaves both as they were, whereas 0
    // removes them.
    if (gap >= 0) {
        obj_set_style_pad_row(obj, gap, LV_PART_MAIN);
        obj_set_style_pad_column(obj, gap, LV_PART_MAIN);
    }
}

void ui_obj_set_tag(Obj *obj, int32_t tag) {
    if (obj) obj->tag = tag;
}

int32_t ui_obj_get_tag(const Obj *obj) {
    return obj ? obj->tag : 0;
}

// ---------------------------------------------------------------------------------------------
// Text

namespace {

// Counts the line breaks written in the text, with CR LF as one break: at the CR the next byte is
// LF, so only the LF adds a line. "a\r\nb" and "a\rb" both give 2, and empty or null text gives 1.
int text_line_count(const char *text) {
    int lines = 1;
    for (const char *p = text; p && *p; ++p) {
        if (*p == '\n')
            ++lines;
        else if (*p == '\r' && p[1] != '\n')
            ++lines;
    }
    return lines;
}

// Works out the vertical offset just before the label is drawn, so changes of text, font or height
// are picked up without a further call. With height 50, two lines of 18 and a border of 1, the
// offset is (50 - 36 - 2) / 2 = 6. An event from anything but a label is ignored.
void center_text_draw_begin(Event *e) {
    Label *label = dynamic_cast<Label *>(event_get_target(e));
    if (!label) return;
    const Font *font = label->get_style_text_font();
    coord_t line_height = font_get_line_height(font ? font : font_default());
    coord_t border = label->get_style_border_width();
    coord_t h = obj_get_height(label);
    // Truncated toward zero, as C division does.
    label->set_text_offset_y((h - text_line_count(label->text()) * line_height - 2 * border) / 2);
}

} // namespace

void ui_label_center_text(Obj *label) {
    if (!label) return;
    obj_set_style_text_align(label, LV_TEXT_ALIGN_CENTER, LV_PART_MAIN);
    obj_add_event_cb(label, center_text_draw_begin, LV_EVENT_DRAW_MAIN_BEGIN, nullptr);
}

// Places the box of one line, whatever the text holds. An area from y 10 to 49 is 40 high, so a
// line height of 20 gives y1 = 10 + (40 - 20) / 2 = 20 and y2 = 40. A line taller than the area
// sticks out above and below. The caller's area is not changed.
void ui_draw_label_vcenter(DrawCtx *ctx, const DrawLabelDsc *dsc, const Area *area, const char *text,
                           void *hint) {
    if (!ctx || !dsc || !area) return;
    coord_t line_height = font_get_line_height(dsc->font ? dsc->font : font_default());
    Area a = *area;
    a.y1 = area->y1 + ((area->y2 - area->y1 + 1) - line_height) / 2;
    a.y2 = a.y1 + line_height;
    draw_label(ctx, dsc, &a, text, hint);
}

// Looks for LF alone. A lone CR, which counts as a line break in text_line_count, gives false
// here.
bool ui_text_has_newline(const char *text) {
    return text && std::strchr(text, '\n') != nullptr;
}

std::string ui_text_fill(const char *pattern, const char *marker, const char *value) {
    std::string out = pattern ? pattern : "";
    // An empty marker would be found at position 0 and the value put in front of the text, so the
    // pattern is returned unchanged.
    if (!marker || !marker[0]) return out;
    const size_t at = out.find(marker);
    if (at == std::string::npos) return out;
    // Replaces one occurrence only: "%d of %d" filled with "3" becomes "3 of %d". A pattern with
    // two markers needs a second call on the result. A null value removes the marker.
    return out.replace(at, std::strlen(marker), value ? value : "");
}

// ---------------------------------------------------------------------------------------------
// Toast

namespace {

// State of the single toast. The holder and label are built once and then only hidden and shown,
// while the timer exists only during a countdown.
struct toast_state {
    Obj *holder = nullptr;
    Obj *label = nullptr;
    uint32_t duration = 0;
    uint32_t start = 0;
    Timer *timer = nullptr;
};
toast_state g_toast;

// Runs every UI_TOAST_CHECK_MS, so the toast goes at the first check at or after its duration and
// not exactly on time. The unsigned subtraction stays right when the tick counter wraps: start
// 0xFFFFFFF0 and now 0x10 give 32 ms.
void toast_check(Timer *t) {
    if (tick_get() - g_toast.start < g_toast.duration) return;
    g_toast.duration = 0;
    timer_del(t);
    g_toast.timer = nullptr;
    if (g_toast.holder) obj_add_flag(g_toast.holder, LV_OBJ_FLAG_HIDDEN);
}

// Runs when the holder is deleted. The timer has to go as well, or it would keep checking a toast
// that no longer exists.
void toast_forget(Event *) {
    // The layers live as long as the display; a test display that goes takes the toast with it.
    g_toast.holder = nullptr;
    g_toast.label = nullptr;
    if (g_toast.timer) timer_del(g_toast.timer);
    g_toast.timer = nullptr;
}

} // namespace

Obj *ui_toast_show(const char *text, color_t color, uint32_t duration_ms, const Font *font, bool modal) {
    // The objects are built on the first call, or again after toast_forget. Later calls skip this
    // block, which is why the font argument has no effect then.
    if (!g_toast.holder) {
        Obj *layer = layer_top();
        if (!layer) return nullptr;
        Obj *holder = obj_create(layer);
        holder->setObjectName("toast");
        obj_set_style_border_width(holder, 0, LV_PART_MAIN);
        obj_set_style_bg_opa(holder, LV_OPA_TRANSP, LV_PART_MAIN);
        obj_set_style_radius(holder, 0, LV_PART_MAIN);
        obj_set_size(holder, LV_PCT(100), LV_PCT(100));
        obj_add_event_cb(holder, toast_forget, LV_EVENT_DELETE, nullptr);

        Obj *label = label_create(holder);
        label->setObjectName("toast.label");
        obj_set_style_pad_top(label, 16, LV_PART_MAIN);
        obj_set_style_pad_bottom(label, 16, LV_PART_MAIN);
        obj_set_style_pad_left(label, 48, LV_PART_MAIN);
        obj_set_style_pad_right(label, 48, LV_PART_MAIN);
        obj_set_style_bg_color(label, 0x4208, LV_PART_MAIN);
        obj_set_style_bg_opa(label, LV_OPA_COVER, LV_PART_MAIN);
        obj_set_style_border_width(label, 1, LV_PART_MAIN);
        obj_set_style_border_color(label, 0xFFFF, LV_PART_MAIN);
        obj_set_style_border_opa(label, LV_OPA_COVER, LV_PART_MAIN);
        obj_set_style_radius(label, 12, LV_PART_MAIN);
        obj_set_style_text_font(label, font ? font : ui_font_16, LV_PART_MAIN);
        obj_set_size(label, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
        obj_align(label, LV_ALIGN_CENTER, 0, 0);
        g_toast.holder = holder;
        g_toast.label = label;
    }
    obj_set_style_text_color(g_toast.label, color, LV_PART_MAIN);
    label_set_text(g_toast.label, text ? text : "");
    g_toast.duration = duration_ms;
    g_toast.start = tick_get();
    // A timer that is still running is kept. It reads start and duration at each check, so the
    // values just stored already restart the countdown.
    if (!g_toast.timer) {
        g_toast.timer = timer_create(toast_check, UI_TOAST_CHECK_MS, nullptr);
        // Repeats without limit, since toast_check itself deletes the timer when the time is up.
        timer_set_repeat_count(g_toast.timer, -1);
    }
    obj_clear_flag(g_toast.holder, LV_OBJ_FLAG_HIDDEN);
    // Puts the toast above whatever else was added to the top layer since it was last shown.
    obj_move_foreground(g_toast.holder);
    // The holder is reused and covers the whole layer, so the flag is set or cleared at each call.
    // Otherwise a plain toast after a modal one would go on taking touches.
    if (modal)
        obj_add_flag(g_toast.holder, LV_OBJ_FLAG_CLICKABLE);
    else
        obj_clear_flag(g_toast.holder, LV_OBJ_FLAG_CLICKABLE);
    return g_toast.holder;
}

// Ends the toast early but keeps its objects for the next call. Does nothing when no toast has
// been built.
void ui_toast_hide() {
    if (g_toast.holder) obj_add_flag(g_toast.holder, LV_OBJ_FLAG_HIDDEN);
    if (g_toast.timer) timer_del(g_toast.timer);
    g_toast.timer = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Deferred calls

namespace {

// Arguments of one deferred call, owned by the timer through its user_data. What the two pointers
// point to is not owned and has to live until the call is made.
struct later_call {
    ui_later_fn fn;
    void *a;
    void *b;
};

void later_fire(Timer *t) {
    later_call *c = static_cast<later_call *>(t->user_data);
    // Repeat count 1: the scheduler deletes the timer after this callback.
    if (c) {
        // Copied and freed before the call. user_data is cleared too, so that the timer's
        // on_delete, which runs after this callback, finds null and does not free the record a
        // second time.
        later_call call = *c;
        delete c;
        t->user_data = nullptr;
        if (call.fn) call.fn(call.a, call.b);
    }
}

} // namespace

// Returns null when nothing could be scheduled, and then fn is never called. The returned timer
// may be deleted to cancel the call, but the pointer must not be used once the call has fired,
// since the timer is deleted then.
Timer *ui_call_later(ui_later_fn fn, void *a, void *b, uint32_t delay_ms) {
    later_call *c = new (std::nothrow) later_call{fn, a, b};
    if (!c) return nullptr;
    Timer *t = timer_create(later_fire, delay_ms, c);
    if (!t) {
        delete c;
        return nullptr;
    }
    // a caller may delete the timer before it fires: the record goes with it
    t->on_delete = [](Timer *timer) {
        delete static_cast<later_call *>(timer->user_data);
        timer->user_data = nullptr;
    };
    timer_set_repeat_count(t, 1);
    return t;
}

// ---------------------------------------------------------------------------------------------
// Busy overlay

namespace {

// Clears both shared pointers when the overlay is deleted, for instance along with its screen, so
// that ui_busy_overlay_create can build one on the next screen.
void busy_forget(Event *) {
    ui_busy_overlay = nullptr;
    ui_busy_label = nullptr;
}

} // namespace

void ui_busy_overlay_create() {
    Obj *scr = scr_act();
    // One overlay exists at a time. While it does, further calls change nothing, even if another
    // screen has become active.
    if (!scr || ui_busy_overlay) return;
    Obj *o = obj_create(scr);
    obj_set_size(o, LV_PCT(100), LV_PCT(100));
    obj_set_style_pad_all(o, 0, LV_PART_MAIN);
    obj_set_style_bg_color(o, 0x0000, LV_PART_MAIN);
    obj_set_style_bg_opa(o, LV_OPA_70, LV_PART_MAIN);
    obj_set_style_radius(o, 0, LV_PART_MAIN);
    obj_set_style_border_width(o, 0, LV_PART_MAIN);
    ui_style_flex(o, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  24);
    // IGNORE_LAYOUT keeps the overlay out of the screen's own layout, so it covers the other
    // widgets instead of taking a place among them.
    obj_add_flag(o, LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_HIDDEN);
    obj_add_event_cb(o, busy_forget, LV_EVENT_DELETE, nullptr);
    spinner_create(o, 1000, 60);
    Obj *label = label_create(o);
    obj_set_style_text_color(label, 0xFFFF, LV_PART_MAIN);
    obj_set_style_bg_color(label, 0x4208, LV_PART_MAIN);
    obj_set_style_bg_opa(label, LV_OPA_COVER, LV_PART_MAIN);
    obj_set_style_pad_all(label, 12, LV_PART_MAIN);
    obj_set_style_radius(label, 8, LV_PART_MAIN);
    label_set_text(label, "");
    ui_busy_overlay = o;
    ui_busy_label = label;
}

// ---------------------------------------------------------------------------------------------
// Radio groups

struct ui_radio_group {
    std::vector<Obj *> members;
    std::vector<EventDsc *> handlers;
    int32_t count = 0;
    Obj *selected = nullptr;
    ui_radio_group_cb callback = nullptr;
    void *user_data = nullptr;
};

namespace {

// Unchecks the old member before checking the new one, so that no two stay checked. The old one is
// left alone when it is also the new one.
void radio_move_check(ui_radio_group *g, Obj *member) {
    if (g->selected && g->selected != member) {
        obj_clear_state(g->selected, LV_STATE_CHECKED);
        obj_invalidate(g->selected);
    }
    if (member) {
        // A checkable member has already toggled itself on release: add, never toggle.
        obj_add_state(member, LV_STATE_CHECKED);
        obj_invalidate(member);
    }
    g->selected = member;
}

// Runs for a click on a member. A second click on the selected one would have toggled it off, so
// it is checked again and the callback is called again. The callback comes last and already sees
// the new member as selected.
void radio_clicked(Event *e) {
    ui_radio_group *g = static_cast<ui_radio_group *>(event_get_user_data(e));
    Obj *member = event_get_current_target(e);
    if (!g || !member) return;
    radio_move_check(g, member);
    if (g->callback) g->callback(g, member);
}

} // namespace

ui_radio_group *ui_radio_group_create(Obj *const *members, int32_t count) {
    ui_radio_group *g = new (std::nothrow) ui_radio_group;
    if (!g) return nullptr;
    // A negative count is treated as an empty group. Null entries keep their index but get no
    // handler, and nothing is selected at first.
    if (count < 0) count = 0;
    g->count = count;
    g->members.assign(static_cast<size_t>(count), nullptr);
    g->handlers.assign(static_cast<size_t>(count), nullptr);
    for (int32_t i = 0; i < count; ++i) {
        Obj *m = members ? members[i] : nullptr;
        g->members[static_cast<size_t>(i)] = m;
        if (m) g->handlers[static_cast<size_t>(i)] = obj_add_event_cb(m, radio_clicked, LV_EVENT_CLICKED, g);
    }
    return g;
}

// The click handlers carry the group as their user data, so they must come off the members before
// the group is freed. Members that were deleted earlier are skipped by the validity check, and the
// others stay in place without their group.
void ui_radio_group_delete(ui_radio_group *g) {
    if (!g) return;
    for (size_t i = 0; i < g->members.size(); ++i)
        if (g->members[i] && g->handlers[i] && obj_is_valid(g->members[i]))
            obj_remove_event_dsc(g->members[i], g->handlers[i]);
    delete g;
}

void ui_radio_group_set_cb(ui_radio_group *g, ui_radio_group_cb cb) {
    if (g) g->callback = cb;
}

void ui_radio_group_set_user_data(ui_radio_group *g, void *user_data) {
    if (g) g->user_data = user_data;
}

void *ui_radio_group_get_user_data(const ui_radio_group *g) {
    return g ? g->user_data : nullptr;
}

void ui_radio_group_select(ui_radio_group *g, Obj *member) {
    if (!g) return;
    // Selecting the current member again returns at once, without a state change or a redraw.
    if (member && member == g->selected) return;
    if (!member) {
        if (g->selected) {
            obj_clear_state(g->selected, LV_STATE_CHECKED);
            obj_invalidate(g->selected);
        }
        g->selected = nullptr;
        return;
    }
    radio_move_check(g, member);
}

Obj *ui_radio_group_get_selected(const ui_radio_group *g) {
    return g ? g->selected : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Stacks

namespace {

using view_list = std::list<Obj *>;

// Reads user_data as a view list, so the stack functions may be given only objects made by
// ui_stack_create. Their user_data must not be used for anything else.
view_list *stack_views(Obj *stack) {
    return stack ? static_cast<view_list *>(stack->user_data) : nullptr;
}

// Frees the list with the stack and clears the pointer, after which stack_views gives null. The
// list holds plain pointers, so no view is deleted here.
void stack_deleted(Event *e) {
    Obj *stack = event_get_current_target(e);
    delete stack_views(stack);
    stack->user_data = nullptr;
}

// A view deleted before its stack leaves the list.
void stack_view_deleted(Event *e) {
    Obj *stack = static_cast<Obj *>(event_get_user_data(e));
    Obj *view = event_get_current_target(e);
    if (view_list *l = stack_views(stack); l && obj_is_valid(stack) && !stack->is_deleting()) l->remove(view);
}

} // namespace

Obj *ui_stack_create(Obj *parent) {
    Obj *s = obj_create(parent);
    obj_set_style_pad_all(s, 0, LV_PART_MAIN);
    obj_set_style_border_opa(s, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_set_style_border_width(s, 0, LV_PART_MAIN);
    obj_set_style_bg_opa(s, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_set_style_radius(s, 0, LV_PART_MAIN);
    obj_clear_flag(s, LV_OBJ_FLAG_SCROLLABLE);
    s->user_data = new view_list;
    obj_add_event_cb(s, stack_deleted, LV_EVENT_DELETE, nullptr);
    return s;
}

// Makes the view a child of the stack and returns its index, or -1 if either is missing. The first
// view keeps its hidden flag as it is. Each later one is shown at once and hides the rest, so a
// caller who wants another view in front has to show it after the last add.
int32_t ui_stack_add(Obj *stack, Obj *view) {
    view_list *l = stack_views(stack);
    if (!l || !view) return -1;
    l->push_back(view);
    obj_set_parent(view, stack);
    obj_set_style_border_width(view, 0, LV_PART_MAIN);
    obj_set_style_bg_opa(view, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_set_style_radius(view, 0, LV_PART_MAIN);
    obj_set_size(view, LV_PCT(100), LV_PCT(100));
    obj_add_event_cb(view, stack_view_deleted, LV_EVENT_DELETE, stack);
    if (l->size() == 1) return 0;
    ui_stack_show(stack, view);
    return static_cast<int32_t>(l->size()) - 1;
}

// Goes through the whole list, so exactly the given view ends up visible. A view that is not in
// the stack, or null, hides them all.
void ui_stack_show(Obj *stack, Obj *view) {
    view_list *l = stack_views(stack);
    if (!l) return;
    for (Obj *v : *l) {
        if (v == view)
            obj_clear_flag(v, LV_OBJ_FLAG_HIDDEN);
        else
            obj_add_flag(v, LV_OBJ_FLAG_HIDDEN);
    }
}

void ui_stack_show_index(Obj *stack, int32_t index) {
    view_list *l = stack_views(stack);
    if (!l || index < 0 || static_cast<size_t>(index) >= l->size()) return;
    auto it = l->begin();
    // A list has no direct access by index, so this walks from the front. The range check before
    // it keeps the walk inside the list.
    std::advance(it, index);
    ui_stack_show(stack, *it);
}

// The hidden flags are the only record of which view is active: the first one not hidden counts.
// Null means that the stack is empty or everything in it is hidden.
Obj *ui_stack_get_active(Obj *stack) {
    view_list *l = stack_views(stack);
    if (!l) return nullptr;
    for (Obj *v : *l)
        if (!obj_has_flag(v, LV_OBJ_FLAG_HIDDEN)) return v;
    return nullptr;
}

int32_t ui_stack_get_active_index(Obj *stack) {
    view_list *l = stack_views(stack);
    if (!l) return -1;
    int32_t i = 0;
    for (Obj *v : *l) {
        if (!obj_has_flag(v, LV_OBJ_FLAG_HIDDEN)) return i;
        ++i;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------
// Chips

namespace {

// Kept in the chip's user_data so that the label can be found without searching the children. The
// label itself is a child of the chip and is not freed with the record.
struct chip_record {
    Obj *label;
};

void chip_deleted(Event *e) {
    Obj *chip = event_get_current_target(e);
    delete static_cast<chip_record *>(chip->user_data);
    chip->user_data = nullptr;
}

} // namespace

// The size follows the content, so the chip grows with its text plus 8 pixels of padding on each
// side.
Obj *ui_chip_create(Obj *parent) {
    Obj *chip = obj_create(parent);
    obj_set_style_pad_all(chip, 8, LV_PART_MAIN);
    obj_set_style_radius(chip, 4, LV_PART_MAIN);
    obj_set_size(chip, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    Obj *label = label_create(chip);
    obj_align(label, LV_ALIGN_CENTER, 0, 0);
    chip->user_data = new chip_record{label};
    obj_add_event_cb(chip, chip_deleted, LV_EVENT_DELETE, nullptr);
    return chip;
}

void ui_chip_set_text(Obj *chip, const char *text) {
    if (Obj *label = ui_chip_get_label(chip)) label_set_text(label, text ? text : "");
}

// Expects a chip from ui_chip_create, because user_data is read as a chip_record unchecked. Null
// gives null, which also makes ui_chip_set_text do nothing.
Obj *ui_chip_get_label(Obj *chip) {
    chip_record *r = chip ? static_cast<chip_record *>(chip->user_data) : nullptr;
    return r ? r->label : nullptr;
}
