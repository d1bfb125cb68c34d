/*
 * Copies the words of one input or output strip into the strips checked as targets in the same
 * section. copy_create builds both sections and keeps their record in the container's user_data
 * and in g_copy. A click on a copy button raises copy_busy, writes the words and starts a timer
 * that polls the flag; once the flag is down, the finished text appears and a second, single-run
 * timer empties the status labels. Both timers point at the record, so page_deleted stops them
 * before freeing it.
 */
#include "pages/copy_page.h"

#include "base/lang.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/strip.h"
#include "model/ui_hooks.h"
#include "values/names.h"
#include "values/value_type.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/widgets/dropdown.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <cstdint>
#include <string>

using namespace lvq;

namespace {

constexpr color_t WHITE = 0xFFFF;
constexpr color_t GREEN = 0x07E0;
constexpr color_t BUTTON_BG = 0x63F1;         // palette blue grey
constexpr color_t BUTTON_PRESSED_BG = 0xFCC0; // palette orange
constexpr color_t TARGET_BG = 0x4208;
constexpr color_t TARGET_CHECKED_BG = 0x24BE; // palette blue
constexpr coord_t TARGET_HEIGHT = 48;
constexpr coord_t BUTTON_WIDTH = 128, BUTTON_HEIGHT = 48;
constexpr coord_t DROPDOWN_WIDTH = 180;
constexpr coord_t CAPTION_MIN_WIDTH = 80;
constexpr int GRID_COLUMNS = 8;

// The slot of an output that a copy leaves alone when either side is the stereo output: the second
// monitor word, which a stereo bus uses for its right side.
constexpr int OUT_STEREO_KEPT_SLOT = OUT_SOLO_R;

// These five tables run in parallel and are indexed by section, so a new section needs an entry in
// each. SECTION_STRIPS counts the strips that can be copied, SECTION_CELLS the target labels that
// are built; input cells beyond the strip count stay hidden.
const char *const SECTION_KEYS[COPY_SECTION_COUNT] = {"in", "out"};
const char *const SECTION_TITLES[COPY_SECTION_COUNT] = {"输入通道", "输出通道"};
const uint8_t SECTION_GROUPS[COPY_SECTION_COUNT] = {STRIP_GROUP_INPUT, STRIP_GROUP_OUTPUT};
const int SECTION_STRIPS[COPY_SECTION_COUNT] = {COPY_INPUTS, COPY_OUTPUTS};
const int SECTION_CELLS[COPY_SECTION_COUNT] = {COPY_INPUT_CELLS, COPY_OUTPUTS};

// The widgets of one section. button and button_label hold the same object, a label styled as a
// button. targets is sized by the input cells and shared by both section kinds, so that size must
// also cover the outputs.
struct copy_section {
    Obj *title = nullptr;
    Obj *source_caption = nullptr;
    Obj *target_caption = nullptr;
    Obj *source = nullptr; // the dropdown
    Obj *button = nullptr;
    Obj *button_label = nullptr;
    Obj *status = nullptr;
    Obj *targets[COPY_INPUT_CELLS] = {};
};

// Owned by the page: created in copy_create and deleted in page_deleted. check and clear are null
// whenever no such timer exists, which the code relies on to decide whether to start or stop one.
struct copy_page_rec {
    Obj *container = nullptr;
    copy_section sections[COPY_SECTION_COUNT];
    Timer *check = nullptr; // at most one copy is watched
    Timer *clear = nullptr; // empties the status labels after the finished text
    int started = -1;       // the section whose copy is watched
};

// The record of the page created last. copy_clicked needs it because its event user data is
// already taken by the section number.
copy_page_rec *g_copy = nullptr;

// Gives null for a null container and for one whose record page_deleted has already freed.
copy_page_rec *rec_of(const Obj *container) {
    return container ? static_cast<copy_page_rec *>(container->user_data) : nullptr;
}

// Builds names such as "copy.in.title" or "copy.out.target3".
std::string object_name(int s, const char *part) {
    return std::string("copy.") + SECTION_KEYS[s] + "." + part;
}

// Takes the pointer by reference so that the record's field ends up null. A null timer is
// accepted, so callers need not check first.
void stop_timer(Timer *&t) {
    if (t) timer_del(t);
    t = nullptr;
}

// However a timer goes (its last run, a stop, the scheduler emptied), the record forgets it.
void timer_gone(Timer *t) {
    copy_page_rec *r = static_cast<copy_page_rec *>(t->user_data);
    if (r->check == t) r->check = nullptr;
    if (r->clear == t) r->clear = nullptr;
}

// Pairs the timer with its record and with timer_gone. Create this page's timers here: one made
// without on_delete would leave a dangling pointer in the record after its last run.
Timer *start_timer(copy_page_rec *r, timer_cb_t cb, uint32_t period) {
    Timer *t = timer_create(cb, period, r);
    t->on_delete = timer_gone;
    return t;
}

// The timers go first, because timer_gone still writes into the record. g_copy is cleared only if
// it points to this record, since a newer page may have replaced it before the old container was
// deleted.
void page_deleted(Event *e) {
    copy_page_rec *r = static_cast<copy_page_rec *>(event_get_user_data(e));
    stop_timer(r->check);
    stop_timer(r->clear);
    if (g_copy == r) g_copy = nullptr;
    r->container->user_data = nullptr;
    delete r;
}

// ---- copying ----

bool stereo_output(int index) {
    return is_stereo_left(STRIP_GROUP_OUTPUT, index) || is_stereo_left(STRIP_GROUP_OUTPUT, index - 1);
}

// Writes every word of the source strip into the target strip (both of the section's group).
void copy_strip(int section, int source, int target) {
    const uint8_t group = SECTION_GROUPS[section];
    const int size = strip_block_of(group).size;
    // One stereo side is enough to keep the slot, whether it is the source or the target.
    const bool keep_stereo_slot =
        group == STRIP_GROUP_OUTPUT && (stereo_output(source) || stereo_output(target));
    const ParamId kept_word = param_strip_word(group, target, OUT_STEREO_KEPT_SLOT);
    // Read before the loop, because the writes below can change this word. For inputs the value is
    // read but not used.
    const uint16_t kept = param_get(kept_word);
    for (int k = 0; k < size; ++k) {
        if (keep_stereo_slot && k == OUT_STEREO_KEPT_SLOT) continue;
        const ParamId from = param_strip_word(group, source, k);
        const ParamId to = param_strip_word(group, target, k);
        param_set(to, param_get(from));
        // The loop tells the navigation-bar meter about fader words but does not report the words
        // to the visible page.
        if (param_value_type(to) == VT_FADER) ui_notify_meter(to);
    }
    // The set path writes a strip's two monitor words together, so setting the first one changed the
    // kept word too: it gets its old value back (the senders send only the final value).
    if (keep_stereo_slot && param_get(kept_word) != kept) param_set(kept_word, kept);
}

// Empties both sections, not just the one that finished: a progress text can remain in the other
// one if a second copy began there before check_tick had seen the first one end.
void clear_tick(Timer *t) {
    copy_page_rec *r = static_cast<copy_page_rec *>(t->user_data);
    for (copy_section &s : r->sections)
        label_set_text(s.status, "");
}

// Polls every COPY_CHECK_MS and does nothing while the copy is still under way.
void check_tick(Timer *t) {
    copy_page_rec *r = static_cast<copy_page_rec *>(t->user_data);
    if (copy_busy) return;
    // This deletes the timer that is running this callback, so t must not be used from here on; r
    // was taken from it beforehand.
    stop_timer(r->check);
    if (r->started >= 0) {
        Obj *status = r->sections[r->started].status;
        obj_set_style_text_color(status, GREEN, LV_PART_MAIN);
        label_set_text(status, lang_lookup("复制完成！"));
    }
    r->started = -1;
    // Any older timer is stopped before its pointer is overwritten; otherwise it would run on with
    // nothing in the record to stop it by.
    stop_timer(r->clear);
    r->clear = start_timer(r, clear_tick, COPY_FINISHED_MS);
    // After its single run the timer is deleted by the scheduler, and timer_gone then clears
    // r->clear.
    timer_set_repeat_count(r->clear, 1);
}

// Ignored while a copy is under way. The dropdown lists the strips from index 0 without gaps, so
// the selected position is also the source's strip index.
void copy_clicked(Event *e) {
    copy_page_rec *r = g_copy;
    const int s = static_cast<int>(reinterpret_cast<intptr_t>(event_get_user_data(e)));
    if (!r || s < 0 || s >= COPY_SECTION_COUNT || copy_busy) return;
    copy_section &sec = r->sections[s];
    const int source = dropdown_get_selected(sec.source);
    int targets[COPY_INPUT_CELLS];
    int n = 0;
    // Stops at the strip count, so hidden cells are not looked at.
    for (int i = 0; i < SECTION_STRIPS[s]; ++i)
        if (obj_has_state(sec.targets[i], LV_STATE_CHECKED)) targets[n++] = i;
    // Leaves before copy_busy is raised if there is nothing to write. With source 3, checking just
    // 3 ends here; checking 3, 4 and 7 goes on, and the loop below skips 3 and writes 4 and 7.
    if (n == 0 || (n == 1 && targets[0] == source)) return;

    // Raised before the first write, so the whole batch is written with the flag up.
    copy_busy = true;
    for (int k = 0; k < n; ++k)
        if (targets[k] != source) copy_strip(s, source, targets[k]);

    // A finished text still waiting to be emptied must not empty this copy's progress.
    stop_timer(r->clear);
    obj_set_style_text_color(sec.status, WHITE, LV_PART_MAIN);
    label_set_text(sec.status, lang_lookup("正在复制..."));
    r->started = s;
    // A check timer may still exist if the previous copy ended but its tick has not come yet. It
    // is kept and now reports for the section just stored in started.
    if (!r->check) r->check = start_timer(r, check_tick, COPY_CHECK_MS);
}

// The open list of a source dropdown: the list is made when it first opens.
void source_clicked(Event *e) {
    Obj *list = dropdown_get_list(event_get_target(e));
    if (!list) return;
    obj_set_style_text_font(list, ui_font_20, LV_PART_MAIN);
    obj_set_style_radius(list, 0, LV_PART_MAIN);
    obj_set_style_border_width(list, 1, LV_PART_MAIN);
}

// ---- texts ----

std::string strip_options(int s) {
    std::string options;
    for (int i = 0; i < SECTION_STRIPS[s]; ++i) {
        if (i) options += '\n';
        options += channel_name(SECTION_GROUPS[s], i).c_str();
    }
    return options;
}

// Runs at creation and again on each show, so these labels follow a language change made while the
// page was hidden. Status texts are left alone, as a copy may be under way.
void set_texts(copy_page_rec *r) {
    for (int s = 0; s < COPY_SECTION_COUNT; ++s) {
        copy_section &sec = r->sections[s];
        label_set_text(sec.title, lang_lookup(SECTION_TITLES[s]));
        label_set_text(sec.source_caption, lang_lookup("源通道"));
        label_set_text(sec.target_caption, lang_lookup("目标通道"));
        label_set_text(sec.button_label, lang_lookup("复制"));
        for (int i = 0; i < SECTION_STRIPS[s]; ++i)
            label_set_text(sec.targets[i], channel_name(SECTION_GROUPS[s], i).c_str());
    }
}

// ---- building ----

Obj *plain_box(Obj *parent, coord_t w, coord_t h) {
    Obj *o = obj_create(parent);
    ui_style_box(o, static_cast<int16_t>(w), static_cast<int16_t>(h), 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(o, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_CLICKABLE);
    return o;
}

// A null font leaves the inherited one in place. The text is emptied at once so that nothing shows
// until set_texts or a copy fills it.
Obj *white_label(Obj *parent, const Font *font) {
    Obj *label = label_create(parent);
    obj_set_style_text_color(label, WHITE, LV_PART_MAIN);
    if (font) obj_set_style_text_font(label, font, LV_PART_MAIN);
    label_set_text(label, "");
    return label;
}

// A row of the section: 100 % wide, padding 1, flex row centred, gap 16, with its caption box.
Obj *section_row(Obj *section, Obj **caption) {
    Obj *row = plain_box(section, LV_PCT(100), LV_SIZE_CONTENT);
    obj_set_style_pad_all(row, 1, LV_PART_MAIN);
    ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  16);
    Obj *box = plain_box(row, LV_SIZE_CONTENT, LV_SIZE_CONTENT);
    obj_set_style_min_width(box, CAPTION_MIN_WIDTH, LV_PART_MAIN);
    ui_style_flex(box, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, 0);
    *caption = white_label(box, nullptr);
    return row;
}

// CHECKABLE makes a tap toggle the CHECKED state, which needs no handler here: the style shows it
// and copy_clicked reads it. The checks stay set after a copy.
Obj *make_target(copy_page_rec *r, int s, int i, Obj *parent) {
    Obj *t = label_create(parent);
    ui_style_box(t, LV_SIZE_CONTENT, TARGET_HEIGHT, 0, LV_OPA_COVER, TARGET_BG, 4, 0);
    obj_set_style_bg_color(t, TARGET_CHECKED_BG, LV_PART_MAIN | LV_STATE_CHECKED);
    obj_set_style_text_color(t, WHITE, LV_PART_MAIN);
    ui_label_center_text(t);
    obj_add_flag(t, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_CHECKABLE);
    t->setObjectName(QString::fromStdString(object_name(s, ("target" + std::to_string(i)).c_str())));
    r->sections[s].targets[i] = t;
    return t;
}

void make_section(copy_page_rec *r, Obj *column, int s) {
    copy_section &sec = r->sections[s];
    // The input section is as high as its content, while the output section grows into the height
    // that remains.
    Obj *section = plain_box(column, LV_PCT(100), s == COPY_SECTION_INPUT ? LV_SIZE_CONTENT : -1);
    obj_set_style_pad_all(section, 1, LV_PART_MAIN);
    ui_style_flex(section, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 16);
    sec.title = white_label(section, nullptr);
    sec.title->setObjectName(QString::fromStdString(object_name(s, "title")));

    // Source row: the dropdown, then the copy button and the status label.
    Obj *row = section_row(section, &sec.source_caption);
    Obj *box = plain_box(row, -1, LV_SIZE_CONTENT);
    ui_style_flex(box, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 16);
    sec.source = dropdown_create(box);
    sec.source->setObjectName(QString::fromStdString(object_name(s, "source")));
    obj_set_style_text_font(sec.source, ui_font_24, LV_PART_MAIN);
    obj_set_style_pad_top(sec.source, 2, LV_PART_MAIN);
    obj_set_style_pad_bottom(sec.source, 2, LV_PART_MAIN);
    obj_set_style_pad_left(sec.source, 4, LV_PART_MAIN);
    obj_set_style_pad_right(sec.source, 4, LV_PART_MAIN);
    obj_set_style_radius(sec.source, 5, LV_PART_MAIN);
    obj_set_style_border_width(sec.source, 0, LV_PART_MAIN);
    obj_set_size(sec.source, DROPDOWN_WIDTH, LV_SIZE_CONTENT);
    dropdown_set_options(sec.source, strip_options(s).c_str());
    obj_add_event_cb(sec.source, source_clicked, LV_EVENT_CLICKED, nullptr);

    Obj *actions = plain_box(box, -1, LV_SIZE_CONTENT);
    ui_style_flex(actions, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  16);
    sec.button = label_create(actions);
    sec.button_label = sec.button;
    ui_style_box(sec.button, BUTTON_WIDTH, BUTTON_HEIGHT, 1, LV_OPA_COVER, BUTTON_BG, 4, 0);
    obj_set_style_bg_color(sec.button, BUTTON_PRESSED_BG, LV_PART_MAIN | LV_STATE_PRESSED);
    obj_set_style_text_color(sec.button, WHITE, LV_PART_MAIN);
    ui_label_center_text(sec.button);
    obj_add_flag(sec.button, LV_OBJ_FLAG_CLICKABLE);
    sec.button->setObjectName(QString::fromStdString(object_name(s, "copy")));
    // The section number travels inside the user data pointer and is cast back in copy_clicked.
    // SHORT_CLICKED does not fire after a long press, so holding the button starts no copy.
    obj_add_event_cb(sec.button, copy_clicked, LV_EVENT_SHORT_CLICKED,
                     reinterpret_cast<void *>(static_cast<intptr_t>(s)));
    sec.status = white_label(actions, nullptr);
    sec.status->setObjectName(QString::fromStdString(object_name(s, "status")));

    // Target row.
    row = section_row(section, &sec.target_caption);
    if (s == COPY_SECTION_INPUT) {
        // LVGL's grid keeps pointers to these arrays instead of copying them, so they are static;
        // local arrays would be gone when the layout is computed.
        static const coord_t cols[] = {LV_GRID_FR(1), LV_GRID_FR(1), LV_GRID_FR(1),
                                       LV_GRID_FR(1), LV_GRID_FR(1), LV_GRID_FR(1),
                                       LV_GRID_FR(1), LV_GRID_FR(1), LV_GRID_TEMPLATE_LAST};
        static const coord_t rows[] = {LV_GRID_CONTENT, LV_GRID_CONTENT, LV_GRID_CONTENT,
                                       LV_GRID_TEMPLATE_LAST};
        Obj *grid = plain_box(row, -1, LV_SIZE_CONTENT);
        obj_set_grid_dsc_array(grid, cols, rows);
        obj_set_style_pad_row(grid, 8, LV_PART_MAIN);
        obj_set_style_pad_column(grid, 8, LV_PART_MAIN);
        for (int i = 0; i < SECTION_CELLS[s]; ++i) {
            Obj *t = make_target(r, s, i, grid);
            // Fills the grid row by row: i = 10 goes to column 10 % 8 = 2 in row 10 / 8 = 1. Three
            // rows of eight take at most 24 cells, so more inputs need another entry in rows.
            obj_set_grid_cell(t, LV_GRID_ALIGN_STRETCH, i % GRID_COLUMNS, 1, LV_GRID_ALIGN_STRETCH,
                              i / GRID_COLUMNS, 1);
            // A hidden cell cannot be tapped, and it also gets no text, because set_texts stops at
            // the strip count.
            if (i >= SECTION_STRIPS[s]) obj_add_flag(t, LV_OBJ_FLAG_HIDDEN);
        }
    } else {
        Obj *line = plain_box(row, -1, LV_SIZE_CONTENT);
        ui_style_flex(line, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                      LV_FLEX_ALIGN_CENTER, 8);
        for (int i = 0; i < SECTION_CELLS[s]; ++i)
            obj_set_flex_grow(make_target(r, s, i, line), 1);
    }
}

// The record and its delete handler are attached before any child is built. set_texts comes last
// because it writes to labels that make_section creates.
void copy_create(Obj *container, int32_t) {
    copy_page_rec *r = new copy_page_rec;
    r->container = container;
    container->user_data = r;
    g_copy = r;
    obj_add_event_cb(container, page_deleted, LV_EVENT_DELETE, r);
    ui_style_box(container, LV_PCT(100), LV_PCT(100), 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(container, LV_OBJ_FLAG_SCROLLABLE);

    Obj *column = plain_box(container, LV_PCT(100), LV_PCT(100));
    obj_set_style_pad_all(column, 16, LV_PART_MAIN);
    ui_style_flex(column, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 64);
    obj_center(column);
    for (int s = 0; s < COPY_SECTION_COUNT; ++s)
        make_section(r, column, s);
    set_texts(r);
}

// The current scene is requested on each show, even if the container has no record.
void copy_show(Obj *container) {
    copy_page_rec *r = rec_of(container);
    param_request_read(PARAM_SCENE_CURRENT);
    if (r) set_texts(r);
}

} // namespace

// The initialisers are positional and must follow the member order of page_ops; the page leaves
// the null entries unused. Of the page's own operations none stops the timers, so a copy is still
// watched while the page is hidden, until the container is deleted.
const page_ops page_set_copy_ops = {
    PAGE_SET_COPY, "set_copy", copy_create, nullptr, copy_show, nullptr,
    nullptr,       nullptr,    nullptr,     nullptr, nullptr,
};
