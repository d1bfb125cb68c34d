/*
 * Builds a page of mini strips and keeps their names, levels and meters in step with the mixer's
 * words. home_create puts a home_rec in the container's user data and in g_page, and each mini
 * strip carries a mini_rec whose tag says which strip it stands for. Words and names that arrive
 * are matched to a strip by that tag, and a moved fader or a tap uses the same tag in the other
 * direction. home_show asks for the words and starts the meter timers, home_hide stops them, and
 * the delete handlers free the records.
 */
#include "pages/home_page.h"

#include "model/commands.h"
#include "model/names.h"
#include "model/param.h"
#include "model/param_set.h"
#include "model/ui_hooks.h"
#include "pages/strip_meter.h"
#include "values/names.h"
#include "values/value_conv.h"
#include "values/value_text.h"
#include "values/value_type.h"
#include "widgets/fader.h"
#include "widgets/level_meter.h"
#include "widgets/lvq/lvq.h"
#include "widgets/ui_toolkit.h"

#include <cstdio>

using namespace lvq;

namespace {

constexpr color_t PAGE_BG = 0x0000;
constexpr color_t MINI_BG = 0x4AAD;
constexpr color_t LEVEL_TEXT = 0xFF80;
constexpr color_t NAME_BOX_BG = 0xA514;
constexpr color_t NAME_INPUT = 0x8410;
constexpr color_t NAME_OUTPUT = 0x7458;
constexpr color_t NAME_EFFECT = 0xF567;
constexpr color_t NAME_MAIN = 0xE002;
constexpr color_t MAIN_FILL = 0xF568;
// The name box takes its height from its text; this floor keeps it from shrinking under a short or
// empty name.
constexpr coord_t NAME_MIN_HEIGHT = 35;
// The narrow width applies to all bars of a strip once it has a third one.
constexpr coord_t BAR_WIDTH = 6, BAR_NARROW = 4;
constexpr const char *KNOB_GREY = "0:res/assets/slider/small/img_slider_grey.png";
constexpr const char *KNOB_GREEN = "0:res/assets/slider/small/img_slider_green.png";
constexpr const char *KNOB_BLUE = "0:res/assets/slider/small/img_slider_blue.png";
constexpr const char *KNOB_GOLD = "0:res/assets/slider/small/img_slider_gold.png";
constexpr const char *KNOB_RED = "0:res/assets/slider/small/img_slider_red.png";

// Owned by its mini strip object and freed in mini_deleted. bars is filled from index 0 without
// gaps, and entries from bar_count on stay null.
struct mini_rec {
    int32_t tag = 0;
    Obj *name_label = nullptr;
    Obj *name_box = nullptr;
    Obj *level_label = nullptr;
    Obj *fader = nullptr;
    Obj *meter_box = nullptr;
    Obj *bars[MINI_STRIP_MAX_BARS] = {};
    int bar_count = 0;
};

// Owned by the page container and freed in page_deleted. strips follows the order of STRIP_TAGS,
// and the code that walks it expects each entry to be set, which holds once home_create has
// finished.
struct home_rec {
    Obj *container = nullptr;
    Obj *strips[HOME_STRIPS] = {};
    strip_meter_timers meters;
};

// The page that exists now, or null. The timer ticks and the functions without a container
// argument reach the page through it and have to test it first.
home_rec *g_page = nullptr;

// The cast is unchecked, so pass only objects made by mini_strip_create; other objects may keep
// something else in their user data.
mini_rec *rec_of(const Obj *mini) {
    return mini ? static_cast<mini_rec *>(mini->user_data) : nullptr;
}

// The 22 strips in reading order; the two gaps of row 2 come after position 13.
const int32_t STRIP_TAGS[HOME_STRIPS] = {
    strip_make_tag(STRIP_GROUP_INPUT, 0),  strip_make_tag(STRIP_GROUP_INPUT, 1),
    strip_make_tag(STRIP_GROUP_INPUT, 2),  strip_make_tag(STRIP_GROUP_INPUT, 3),
    strip_make_tag(STRIP_GROUP_INPUT, 4),  strip_make_tag(STRIP_GROUP_INPUT, 5),
    strip_make_tag(STRIP_GROUP_INPUT, 6),  strip_make_tag(STRIP_GROUP_INPUT, 7),
    strip_make_tag(STRIP_GROUP_INPUT, 8),  strip_make_tag(STRIP_GROUP_INPUT, 9),
    strip_make_tag(STRIP_GROUP_INPUT, 10), strip_make_tag(STRIP_GROUP_INPUT, 11),
    strip_make_tag(STRIP_GROUP_INPUT, 12), strip_make_tag(STRIP_GROUP_INPUT, 24),
    strip_make_tag(STRIP_GROUP_OUTPUT, 0), strip_make_tag(STRIP_GROUP_OUTPUT, 1),
    strip_make_tag(STRIP_GROUP_OUTPUT, 2), strip_make_tag(STRIP_GROUP_OUTPUT, 3),
    strip_make_tag(STRIP_GROUP_OUTPUT, 4), strip_make_tag(STRIP_GROUP_EFFECT, 0),
    strip_make_tag(STRIP_GROUP_EFFECT, 1), strip_make_tag(STRIP_GROUP_OUTPUT, OUTPUT_MAIN_L),
};
// Row r holds positions ROW_STARTS[r] up to but not including ROW_STARTS[r + 1], which gives rows
// of 8, 6 and 8 strips. The extra last entry closes the last row.
constexpr int ROW_STARTS[HOME_ROWS + 1] = {0, 8, 14, 22};

// Null for a strip that has no place on this page, such as input 13, so callers must test the
// result.
Obj *strip_for(const home_rec *r, int group, int index) {
    const int32_t tag = strip_make_tag(group, index);
    for (Obj *s : r->strips)
        if (rec_of(s)->tag == tag) return s;
    return nullptr;
}

// The handlers of the fader and the name box hold the same record pointer; both are children of
// the mini strip and go away with it.
void mini_deleted(Event *e) {
    Obj *mini = event_get_current_target(e);
    delete rec_of(mini);
    mini->user_data = nullptr;
}

// The tag's index is passed on as the page argument, so the main output opens the output page at
// OUTPUT_MAIN_L. Tags of other groups do nothing.
void open_strip_page(int32_t tag) {
    const int group = strip_tag_group(tag), index = strip_tag_index(tag);
    if (group == STRIP_GROUP_INPUT)
        ui_switch_page(PAGE_INPUT, index);
    else if (group == STRIP_GROUP_EFFECT)
        ui_switch_page(PAGE_EFX, index);
    else if (group == STRIP_GROUP_OUTPUT)
        ui_switch_page(PAGE_OUTPUT, index);
}

// Serves both the strip body and its name box; each registers it with the strip's record, so it
// does not matter which one was hit.
void strip_tapped(Event *e) {
    mini_rec *m = static_cast<mini_rec *>(event_get_user_data(e));
    if (m) open_strip_page(m->tag);
}

void fader_moved(Event *e) {
    mini_rec *m = static_cast<mini_rec *>(event_get_user_data(e));
    if (!m) return;
    // The value goes out in the fader's scaled units, the same units in which show_fader_word sets
    // it.
    strip_set_level(strip_tag_group(m->tag), strip_tag_index(m->tag), fader_get_value(m->fader), true);
}

void set_name(mini_rec *m, const char *text) {
    label_set_text(m->name_label, text);
    // The font is chosen again with each text, so a strip returns to the larger font when a
    // one-line name replaces a two-line one.
    obj_set_style_text_font(m->name_label, ui_text_has_newline(text) ? ui_font_16 : ui_font_22, LV_PART_MAIN);
}

// Label and knob are both derived from the same word, so they cannot disagree. The label needs the
// text without its unit, because "dB" goes on a second line.
void show_fader_word(mini_rec *m, uint16_t word) {
    char text[40];
    std::snprintf(text, sizeof text, "%s\ndB", value_text_bare(VT_FADER, word).c_str());
    label_set_text(m->level_label, text);
    fader_set_value(m->fader, value_to_scaled(VT_FADER, value_from_word(VT_FADER, word)));
}

// ---- meters ----

void meter_request_tick(Timer *) {
    // This tick only sends requests and does not wait for answers; meter_display_tick draws
    // whatever strip_meter_bytes can deliver at its own time.
    if (!g_page || !strip_meter_active()) return;
    param_request_read_range(2, 9);
    param_request_read(14);
    param_request_read_range(41, 45);
    param_request_read(47);
}

void meter_display_tick(Timer *) {
    if (!g_page || !strip_meter_active()) return;
    for (Obj *s : g_page->strips) {
        mini_rec *m = rec_of(s);
        const int group = strip_tag_group(m->tag), index = strip_tag_index(m->tag);
        int8_t bytes[2];
        // Without meter data for the strip its bars keep the value they had.
        if (!strip_meter_bytes(group, index, bytes) || !m->bars[0]) continue;
        // The next value is worked out from the one the bar shows now and the new byte, so the bar
        // itself holds the state between ticks.
        level_meter_set_value(m->bars[0], strip_meter_next(level_meter_get_value(m->bars[0]), bytes[0]));
        // The second byte is used just for the left member of a stereo pair, the same condition
        // under which style_strip adds the second bar.
        if (is_stereo_left(group, index) && m->bars[1])
            level_meter_set_value(m->bars[1], strip_meter_next(level_meter_get_value(m->bars[1]), bytes[1]));
    }
}

void page_deleted(Event *e) {
    home_rec *r = static_cast<home_rec *>(event_get_user_data(e));
    // The timers go first, while the record that holds them still exists.
    strip_meter_stop(r->meters);
    // The test keeps a newer page registered if an older one is deleted after the newer one was
    // created.
    if (g_page == r) g_page = nullptr;
    if (ui_hooks.home_refresh_names == home_refresh_names) ui_hooks.home_refresh_names = nullptr;
    delete r;
}

// ---- page slots ----

void style_strip(Obj *mini, int group, int index) {
    // The last two branches tell the main output from the others by index alone, so they rely on
    // the tag being an output once input and effect are ruled out.
    mini_rec *m = rec_of(mini);
    color_t name_bg = NAME_INPUT;
    const char *knob = KNOB_GREY;
    if (group == STRIP_GROUP_INPUT) {
        knob = is_stereo_left(group, index) ? KNOB_GREEN : KNOB_GREY;
    } else if (group == STRIP_GROUP_EFFECT) {
        name_bg = NAME_EFFECT;
        knob = KNOB_GOLD;
    } else if (index == OUTPUT_MAIN_L) {
        name_bg = NAME_MAIN;
        knob = KNOB_RED;
        fader_set_fill_color(m->fader, MAIN_FILL);
    } else {
        name_bg = NAME_OUTPUT;
        knob = KNOB_BLUE;
    }
    obj_set_style_bg_color(m->name_box, name_bg, LV_PART_MAIN);
    fader_set_knob_image(m->fader, knob);
    mini_strip_add_meter(mini);
    // A stereo pair is represented here by its left member, which therefore gets a second bar.
    if (is_stereo_left(group, index)) mini_strip_add_meter(mini);
}

void home_create(Obj *container, int32_t) {
    home_rec *r = new home_rec;
    r->container = container;
    container->user_data = r;
    // Set before the strips are built because home_refresh_names, called at the end, works on
    // g_page.
    g_page = r;
    obj_add_event_cb(container, page_deleted, LV_EVENT_DELETE, r);

    ui_style_box(container, LV_PCT(100), LV_PCT(100), 4, LV_OPA_COVER, PAGE_BG, 0, 0);
    ui_style_flex(container, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  LV_FLEX_ALIGN_START, 4);
    obj_clear_flag(container, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_SCROLL_ELASTIC);

    for (int row = 0; row < HOME_ROWS; ++row) {
        Obj *line = obj_create(container);
        ui_style_box(line, LV_PCT(100), -1, 0, LV_OPA_TRANSP, 0x0000, 0, 0);
        ui_style_flex(line, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                      4);
        for (int p = ROW_STARTS[row]; p < ROW_STARTS[row + 1]; ++p) {
            const int32_t tag = STRIP_TAGS[p];
            r->strips[p] = mini_strip_create(line, tag);
            style_strip(r->strips[p], strip_tag_group(tag), strip_tag_index(tag));
        }
        // Fills a short row up to HOME_COLUMNS: the second row has 14 - 8 = 6 strips, so gap runs
        // through 6 and 7 and adds two empty boxes. They take the same size arguments as a mini
        // strip, so that the columns line up with the full rows.
        for (int gap = ROW_STARTS[row + 1] - ROW_STARTS[row]; gap < HOME_COLUMNS; ++gap) {
            Obj *empty = obj_create(line);
            ui_style_box(empty, -1, LV_PCT(100), 0, LV_OPA_TRANSP, 0x0000, 0, 0);
            ui_style_flex(empty, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                          LV_FLEX_ALIGN_START, -1);
        }
    }
    // Has to follow the loops, since it visits all positions and reads the record of each.
    home_refresh_names();
    ui_hooks.home_refresh_names = home_refresh_names;
}

// Only the timers stop; the strips and their last values remain for the next home_show.
void home_hide(Obj *container) {
    home_rec *r = static_cast<home_rec *>(container->user_data);
    if (r) strip_meter_stop(r->meters);
}

// Asks for the word and has the value held now shown at once, so the page does not wait for the
// answer.
void request_and_show(ParamId id) {
    param_request_read(id);
    ui_notify_param(id);
}

void home_show(Obj *container) {
    home_rec *r = static_cast<home_rec *>(container->user_data);
    if (!r) return;
    // Names may have changed while the page was hidden, so they are read again on each show.
    home_refresh_names();
    for (int i = 0; i < INPUT_COUNT; ++i)
        request_and_show(strip_level_word(STRIP_GROUP_INPUT, i));
    for (int o = 0; o < OUTPUT_COUNT; ++o)
        request_and_show(strip_level_word(STRIP_GROUP_OUTPUT, o));
    for (int u = 0; u < EFFECT_COUNT; ++u)
        request_and_show(strip_level_word(STRIP_GROUP_EFFECT, u));
    // The DCAs have no strip here, and home_on_param drops their words at its group test. This
    // loop and the next have them read and announced, but draw nothing on this page.
    for (int d = 0; d < DCA_COUNT; ++d)
        request_and_show(strip_level_word(STRIP_GROUP_DCA, d));
    // A DCA's mask is split over two words, so both halves are requested.
    for (int d = 0; d < DCA_COUNT; ++d)
        for (int slot : {DCA_MASK_HIGH, DCA_MASK_LOW})
            request_and_show(param_strip_word(STRIP_GROUP_DCA, d, slot));
    strip_meter_start(r->meters, meter_request_tick, meter_display_tick, r);
}

void home_on_param(Obj *container, ParamId id, uint16_t word, uint8_t) {
    home_rec *r = container ? static_cast<home_rec *>(container->user_data) : nullptr;
    if (!r || id >= PARAM_COUNT) return;
    const int group = param_strip_group(id), index = param_strip_index(id);
    if (group != STRIP_GROUP_INPUT && group != STRIP_GROUP_EFFECT && group != STRIP_GROUP_OUTPUT) return;
    // Of a strip's many words only the fader level is shown here; the others end at this test.
    if (strip_level_word(group, index) != id) return;
    Obj *s = strip_for(r, group, index);
    if (s) show_fader_word(rec_of(s), word);
}

// A strip name arrived from the mixer: shown on its mini strip, nothing is written back.
void home_on_strip_name(Obj *container, int slot, const char *text) {
    home_rec *r = container ? static_cast<home_rec *>(container->user_data) : nullptr;
    if (!r || slot < 0 || slot >= STRIP_NAME_COUNT) return;
    // The strip is found by its name slot, not its tag, because that is how names arrive.
    for (Obj *s : r->strips) {
        mini_rec *m = rec_of(s);
        const int group = strip_tag_group(m->tag), index = strip_tag_index(m->tag);
        if (name_slot(group, index) != slot) continue;
        // An empty or null text means that the user gave no name, so the default name comes back.
        if (text && text[0])
            set_name(m, text);
        else
            set_name(m, channel_name(group, index).c_str());
    }
}

} // namespace

// Filled by position, so the order must match page_ops. Compared with the input page, the enter
// and step entries are null: this page has no current strip and takes no encoder steps.
const page_ops page_home_ops = {
    PAGE_HOME, "home",  home_create,   home_hide,          home_show, nullptr,
    nullptr,   nullptr, home_on_param, home_on_strip_name, nullptr,
};

// The record is stored before any handler is added, because the handlers carry it as their user
// data. The strip comes without meter bars and with no name set; the caller adds bars with
// mini_strip_add_meter and the names come from home_refresh_names.
Obj *mini_strip_create(Obj *parent, int32_t tag) {
    Obj *mini = obj_create(parent);
    mini_rec *m = new mini_rec;
    m->tag = tag;
    mini->user_data = m;
    obj_add_event_cb(mini, mini_deleted, LV_EVENT_DELETE, nullptr);
    ui_style_box(mini, -1, LV_PCT(100), 4, LV_OPA_COVER, MINI_BG, 0, 0);
    ui_style_flex(mini, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  2);
    obj_add_event_cb(mini, strip_tapped, LV_EVENT_SHORT_CLICKED, m);

    Obj *upper = obj_create(mini);
    ui_style_box(upper, LV_PCT(100), -1, 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    ui_style_flex(upper, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, -1);
    // Taps on the empty upper area fall through to the strip.
    obj_clear_flag(upper, LV_OBJ_FLAG_CLICKABLE);

    m->fader = fader_create(upper);
    ui_style_box(m->fader, -1, LV_PCT(100), 4, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_set_style_text_color(m->fader, 0xFFFF, LV_PART_MAIN);
    obj_set_style_text_font(m->fader, ui_font_14, LV_PART_MAIN);
    obj_add_event_cb(m->fader, fader_moved, LV_EVENT_VALUE_CHANGED, m);

    m->level_label = label_create(upper);
    obj_set_style_text_color(m->level_label, LEVEL_TEXT, LV_PART_MAIN);
    obj_set_style_text_font(m->level_label, ui_font_16, LV_PART_MAIN);
    obj_set_style_text_align(m->level_label, LV_TEXT_ALIGN_CENTER, LV_PART_MAIN);
    label_set_text(m->level_label, "-118.0\ndB");
    // Taken out of the row layout and pinned to the top right corner, so that a longer or shorter
    // level text does not push the fader and the meters about.
    obj_add_flag(m->level_label, LV_OBJ_FLAG_IGNORE_LAYOUT);
    obj_align(m->level_label, LV_ALIGN_TOP_RIGHT, 0, 0);

    m->meter_box = obj_create(upper);
    ui_style_box(m->meter_box, LV_PCT(40), LV_PCT(100), 4, LV_OPA_TRANSP, 0x0000, 0, 0);
    ui_style_flex(m->meter_box, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_END, 4);
    obj_clear_flag(m->meter_box, LV_OBJ_FLAG_CLICKABLE);

    m->name_box = obj_create(mini);
    ui_style_box(m->name_box, LV_PCT(100), LV_SIZE_CONTENT, 2, LV_OPA_COVER, NAME_BOX_BG, 0, 0);
    obj_set_style_min_height(m->name_box, NAME_MIN_HEIGHT, LV_PART_MAIN);
    // The name box stays clickable and so receives taps itself instead of the strip beneath; it
    // needs the handler too.
    obj_add_event_cb(m->name_box, strip_tapped, LV_EVENT_SHORT_CLICKED, m);
    m->name_label = label_create(m->name_box);
    obj_set_style_text_color(m->name_label, 0xFFFF, LV_PART_MAIN);
    obj_set_style_text_align(m->name_label, LV_TEXT_ALIGN_CENTER, LV_PART_MAIN);
    obj_set_style_text_font(m->name_label, ui_font_22, LV_PART_MAIN);
    obj_center(m->name_label);
    return mini;
}

// The bar is not clickable, so that a tap on it reaches the strip.
static Obj *new_bar(mini_rec *m, coord_t width) {
    Obj *bar = level_meter_create(m->meter_box);
    obj_set_size(bar, width, LV_PCT(80));
    level_meter_set_range(bar, 0, STRIP_METER_RANGE);
    obj_clear_flag(bar, LV_OBJ_FLAG_CLICKABLE);
    return bar;
}

// bar_count selects both the layout step and the place of the new bar, and goes up only after the
// bar is stored. The fourth call finds 3, fills bars[3] and leaves 4; a fifth returns null.
Obj *mini_strip_add_meter(Obj *mini) {
    mini_rec *m = rec_of(mini);
    if (!m || m->bar_count >= MINI_STRIP_MAX_BARS) return nullptr;
    switch (m->bar_count) {
    case 0:
    case 1:
        m->bars[m->bar_count] = new_bar(m, BAR_WIDTH);
        break;
    case 2: {
        obj_set_width(m->bars[0], BAR_NARROW);
        obj_set_width(m->bars[1], BAR_NARROW);
        // The row lays out its children in the order of creation, so making the spacer before the
        // third bar puts it between the two pairs. It is not entered in bars and does not count.
        Obj *spacer = obj_create(m->meter_box);
        obj_remove_style_all(spacer);
        obj_set_size(spacer, BAR_NARROW, LV_PCT(80));
        obj_clear_flag(spacer, LV_OBJ_FLAG_CLICKABLE);
        m->bars[2] = new_bar(m, BAR_NARROW);
        break;
    }
    default:
        m->bars[3] = new_bar(m, BAR_NARROW);
        break;
    }
    return m->bars[m->bar_count++];
}

void home_refresh_names() {
    if (!g_page) return;
    for (Obj *s : g_page->strips) {
        mini_rec *m = rec_of(s);
        const int group = strip_tag_group(m->tag), index = strip_tag_index(m->tag);
        // The groups are compared as a range, so this depends on the numeric order of the group
        // constants.
        if (group < STRIP_GROUP_INPUT || group > STRIP_GROUP_OUTPUT) continue;
        const char *user = strip_names[name_slot(group, index)];
        if (user[0])
            set_name(m, user);
        else
            set_name(m, channel_name(group, index).c_str());
    }
}

// Null before the page exists and for a position outside 0 to 21.
Obj *home_page_strip(int position) {
    return g_page && position >= 0 && position < HOME_STRIPS ? g_page->strips[position] : nullptr;
}

// This and the getters below accept an object without a record and answer 0 or null.
int32_t mini_strip_tag(const Obj *mini) {
    const mini_rec *m = rec_of(mini);
    return m ? m->tag : 0;
}

Obj *mini_strip_fader(const Obj *mini) {
    const mini_rec *m = rec_of(mini);
    return m ? m->fader : nullptr;
}

Obj *mini_strip_level_label(const Obj *mini) {
    const mini_rec *m = rec_of(mini);
    return m ? m->level_label : nullptr;
}

Obj *mini_strip_name_box(const Obj *mini) {
    const mini_rec *m = rec_of(mini);
    return m ? m->name_box : nullptr;
}

Obj *mini_strip_name_label(const Obj *mini) {
    const mini_rec *m = rec_of(mini);
    return m ? m->name_label : nullptr;
}

Obj *mini_strip_bar(const Obj *mini, int index) {
    const mini_rec *m = rec_of(mini);
    // The limit is the array size, not bar_count; a bar that was not added is still null and is
    // returned as such.
    return m && index >= 0 && index < MINI_STRIP_MAX_BARS ? m->bars[index] : nullptr;
}

int mini_strip_bar_count(const Obj *mini) {
    const mini_rec *m = rec_of(mini);
    return m ? m->bar_count : 0;
}

bool home_page_timers_running() {
    return g_page && strip_meter_running(g_page->meters);
}
