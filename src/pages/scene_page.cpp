/*
 * Lets the user pick one of the numbered scenes in a grid and rename, call, save, import or export
 * it with a row of buttons. The choice lives only in the radio group and is read from there at
 * each click, so no second copy can go stale. Page callbacks find their record through the
 * container's user data; callbacks without a container use g_page. The record lives from
 * scene_create to the container's delete event, while the import timer runs only from show to
 * hide.
 */
#include "pages/scene_page.h"

#include "base/lang.h"
#include "model/commands.h"
#include "model/names.h"
#include "model/param.h"
#include "model/scene_store.h"
#include "model/scene_xfer.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"

#include <cstdint>
#include <cstdio>

using namespace lvq;

namespace {

constexpr color_t WHITE = 0xFFFF;
constexpr color_t YELLOW = 0xFFE0;
constexpr color_t CELL_BG = 0x4A49;
constexpr uint32_t HINT_TOAST_MS = 1500;

// The index of an entry is also the number that make_button attaches to the click and
// button_clicked switches on, so the order must match the SCENE_BUTTON_ constants and the object
// names below. The texts are translation keys, looked up when they are shown.
const char *const BUTTON_TEXTS[SCENE_BUTTON_COUNT] = {"修改名称", "调用模式", "保存模式", "导入", "导出"};
const char *const BUTTON_OBJECT_NAMES[SCENE_BUTTON_COUNT] = {"scene.rename", "scene.call", "scene.save",
                                                             "scene.import", "scene.export"};

// Allocated in scene_create and owned by the container, whose delete event frees it.
struct scene_page_rec {
    Obj *container = nullptr;
    Obj *cells[SCENE_SLOT_COUNT] = {}; // the name labels, scene n at n - 1
    ui_radio_group *group = nullptr;
    Obj *buttons[SCENE_BUTTON_COUNT] = {};
    // Null while the watch is stopped, which is also how scene_page_import_watch_running tells.
    Timer *import_watch = nullptr;
};

// The page created last, or null when there is none. Callbacks that outlive a page compare against
// it before they touch a record.
scene_page_rec *g_page = nullptr;

scene_page_rec *rec_of(const Obj *container) {
    return container ? static_cast<scene_page_rec *>(container->user_data) : nullptr;
}

bool valid_scene(int n) {
    return n >= 1 && n <= SCENE_SLOT_COUNT;
}

// The scene number of a name label, 0 for anything else.
int scene_of(const scene_page_rec *r, const Obj *label) {
    // A null label matches nothing, not even a cell that is still null. A hit at index 4 returns
    // scene 5.
    for (int k = 0; k < SCENE_SLOT_COUNT; ++k)
        if (label && r->cells[k] == label) return k + 1;
    return 0;
}

// A number outside the range, such as 0 or 17, leaves the current selection as it is.
void select_scene(scene_page_rec *r, int n) {
    if (r && valid_scene(n)) ui_radio_group_select(r->group, r->cells[n - 1]);
}

void import_watch_tick(Timer *) {
    scene_import_poll();
}

// May be called twice, as happens when a hidden page is deleted: the pointer is cleared, so the
// timer is deleted once.
void import_watch_stop(scene_page_rec *r) {
    if (r->import_watch) timer_del(r->import_watch);
    r->import_watch = nullptr;
}

// The timer and the group go first, while the record is still intact. The container's user data is
// cleared before the delete, so rec_of returns null from then on and not a dangling pointer.
void page_deleted(Event *e) {
    scene_page_rec *r = static_cast<scene_page_rec *>(event_get_user_data(e));
    import_watch_stop(r);
    ui_radio_group_delete(r->group);
    if (g_page == r) g_page = nullptr;
    if (scene_hooks.scene_page_select == scene_page_select) scene_hooks.scene_page_select = nullptr;
    r->container->user_data = nullptr;
    delete r;
}

// ---- buttons ----

// The rename entry's result: the label shows what the store kept (cut to a whole character).
void rename_accepted(Obj *target, uint16_t, uint8_t flags, void *user_data, const char *text) {
    scene_page_rec *r = static_cast<scene_page_rec *>(user_data);
    const int n = flags;
    // The text entry may report after its page is gone, so r is compared with g_page before it is
    // dereferenced; the order of these tests matters. For scene 5, flags is 5 and the target must
    // be cells[4].
    if (r != g_page || !valid_scene(n) || r->cells[n - 1] != target || !text) return;
    scene_name_set(n, text);
    label_set_text(target, scene_name(n));
}

void button_clicked(Event *e) {
    scene_page_rec *r = g_page;
    if (!r) return;
    const int button = static_cast<int>(reinterpret_cast<intptr_t>(event_get_user_data(e)));
    const int n = scene_of(r, ui_radio_group_get_selected(r->group));
    // All five buttons act on a selected scene, so without one they only show the hint.
    if (!n) {
        ui_toast_show(lang_lookup("请选择一个场景模式!"), YELLOW, HINT_TOAST_MS, ui_font_24, false);
        return;
    }
    switch (button) {
    case SCENE_BUTTON_RENAME:
        // No renaming while a scene operation is still in progress.
        if (scene_progress_running()) return;
        text_entry_open(rename_accepted, nullptr, r->cells[n - 1], SCENE_RENAME_ENTRY_ID,
                        static_cast<int16_t>(n), r, scene_name(n));
        return;
    case SCENE_BUTTON_CALL:
        scene_call_start(n); // refused while the progress timer runs
        return;
    case SCENE_BUTTON_SAVE:
        scene_save_start(n);
        return;
    case SCENE_BUTTON_IMPORT:
        scene_import_open_dialog(n);
        return;
    case SCENE_BUTTON_EXPORT:
        // A second click during an export does nothing and does not start another one.
        if (!scene_export_running()) scene_export_start(n);
        return;
    default:
        return;
    }
}

// ---- building ----

Obj *plain_box(Obj *parent, coord_t w, coord_t h) {
    Obj *o = obj_create(parent);
    ui_style_box(o, w, h, 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(o, LV_OBJ_FLAG_SCROLLABLE);
    return o;
}

Obj *white_label(Obj *parent) {
    Obj *label = label_create(parent);
    obj_set_style_text_color(label, WHITE, LV_PART_MAIN);
    return label;
}

void make_cell(scene_page_rec *r, Obj *row, int cell) {
    Obj *box = plain_box(row, -1, SCENE_CELL_HEIGHT);
    ui_style_flex(box, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  8);
    // Only the name label inside reacts to a click, not the gap or the number below it.
    obj_clear_flag(box, LV_OBJ_FLAG_CLICKABLE);
    // The return comes after the box is created, so an empty cell still takes its place and the
    // last row keeps its column widths.
    if (cell >= SCENE_SLOT_COUNT) return; // the two cells after scene 16 stay empty

    Obj *name = white_label(box);
    ui_style_box(name, LV_PCT(100), -1, -1, LV_OPA_COVER, CELL_BG, 4, 0);
    obj_set_style_bg_color(name, palette_main(LV_PALETTE_BLUE), LV_PART_MAIN | LV_STATE_CHECKED);
    ui_label_center_text(name);
    // Labels are not clickable by default. Checkable adds the checked state that the blue
    // background above is bound to.
    obj_add_flag(name, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_CHECKABLE);
    label_set_text(name, scene_name(cell + 1));
    name->setObjectName(QStringLiteral("scene.cell%1").arg(cell + 1));
    r->cells[cell] = name;

    // Twelve bytes hold any 32-bit int: up to ten digits, a sign and the terminator.
    char number[12];
    std::snprintf(number, sizeof number, "%d", cell + 1);
    label_set_text(white_label(box), number);
}

void make_button(scene_page_rec *r, Obj *row, int button) {
    Obj *b = white_label(row);
    ui_style_box(b, -1, SCENE_BUTTON_HEIGHT, -1, LV_OPA_COVER, palette_main(LV_PALETTE_BLUE_GREY), 4, 0);
    obj_set_style_bg_color(b, palette_main(LV_PALETTE_ORANGE), LV_PART_MAIN | LV_STATE_PRESSED);
    ui_label_center_text(b);
    obj_add_flag(b, LV_OBJ_FLAG_CLICKABLE);
    label_set_text(b, lang_lookup(BUTTON_TEXTS[button]));
    // The short click is sent only when the press ends before it counts as a long one, so holding
    // a button does not trigger it. The index is carried in the user data pointer itself and
    // points to nothing.
    obj_add_event_cb(b, button_clicked, LV_EVENT_SHORT_CLICKED,
                     reinterpret_cast<void *>(static_cast<intptr_t>(button)));
    b->setObjectName(BUTTON_OBJECT_NAMES[button]);
    r->buttons[button] = b;
}

// ---- page slots ----

void scene_create(Obj *container, int32_t) {
    scene_page_rec *r = new scene_page_rec;
    r->container = container;
    container->user_data = r;
    g_page = r;
    obj_add_event_cb(container, page_deleted, LV_EVENT_DELETE, r);

    ui_style_box(container, LV_PCT(100), LV_PCT(100), 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(container, LV_OBJ_FLAG_SCROLLABLE);

    Obj *panel = plain_box(container, LV_PCT(80), LV_PCT(74));
    obj_center(panel);
    ui_style_flex(panel, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  16);

    Obj *grid = plain_box(panel, LV_PCT(100), LV_SIZE_CONTENT);
    ui_style_flex(grid, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  8);
    for (int row = 0; row < SCENE_GRID_ROWS; ++row) {
        Obj *line = plain_box(grid, LV_PCT(100), LV_SIZE_CONTENT);
        ui_style_flex(line, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                      8);
        for (int col = 0; col < SCENE_GRID_COLUMNS; ++col)
            make_cell(r, line, row * SCENE_GRID_COLUMNS + col);
    }
    // Takes the array of cells, so the grid has to be complete by now.
    r->group = ui_radio_group_create(r->cells, SCENE_SLOT_COUNT);

    Obj *buttons = plain_box(panel, LV_PCT(100), LV_SIZE_CONTENT);
    ui_style_flex(buttons, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  16);
    for (int b = 0; b < SCENE_BUTTON_COUNT; ++b)
        make_button(r, buttons, b);

    // Lets code that knows no container select a scene; page_deleted takes the hook back.
    scene_hooks.scene_page_select = scene_page_select;
}

void scene_hide(Obj *container) {
    if (scene_page_rec *r = rec_of(container)) import_watch_stop(r);
}

void scene_show(Obj *container) {
    scene_page_rec *r = rec_of(container);
    if (!r) return;
    // The read only asks for the value. The next line selects what is known now, and an answer
    // that differs arrives through scene_on_param.
    param_request_read(PARAM_SCENE_CURRENT);
    select_scene(r, param_get(PARAM_SCENE_CURRENT));
    // Names and button texts are set again on each show, so that renames and a language change
    // made while the page was hidden become visible.
    for (int n = 1; n <= SCENE_SLOT_COUNT; ++n)
        label_set_text(r->cells[n - 1], scene_name(n));
    if (!scene_progress_running() && ui_busy_label) label_set_text(ui_busy_label, "");
    for (int b = 0; b < SCENE_BUTTON_COUNT; ++b)
        label_set_text(r->buttons[b], lang_lookup(BUTTON_TEXTS[b]));
    // Showing the page again without a hide keeps the running timer; a second one would overwrite
    // the pointer and could no longer be stopped.
    if (!r->import_watch) {
        r->import_watch = timer_create(import_watch_tick, SCENE_IMPORT_WATCH_MS, r);
        // the file reader wakes the loop when it hands a file over
        timer_set_lazy(r->import_watch, true);
    }
}

void scene_on_param(Obj *container, ParamId id, uint16_t value, uint8_t) {
    if (id == PARAM_SCENE_CURRENT) select_scene(rec_of(container), value);
}

void scene_on_scene_name(Obj *container, int n, const char *text) {
    scene_page_rec *r = rec_of(container);
    if (r && valid_scene(n)) label_set_text(r->cells[n - 1], text ? text : "");
}

} // namespace

// The entries are positional, so they must follow the member order of page_ops; a null entry is an
// event this page does not handle.
const page_ops page_set_mode_ops = {
    PAGE_SET_MODE, "set_mode", scene_create,   scene_hide, scene_show,          nullptr,
    nullptr,       nullptr,    scene_on_param, nullptr,    scene_on_scene_name,
};

// Slots count from 0 and scenes from 1: slot 0 selects scene 1, slot 15 scene 16. A slot out of
// range, or a call without a page, changes nothing.
void scene_page_select(int slot) {
    select_scene(g_page, slot + 1);
}

// Returns the scene number counted from 1, so 0 can stand for both no page and no selection.
int scene_page_selected() {
    return g_page ? scene_of(g_page, ui_radio_group_get_selected(g_page->group)) : 0;
}

bool scene_page_import_watch_running() {
    return g_page && g_page->import_watch;
}
