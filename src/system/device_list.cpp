/*
 * Shows a page over the active screen that lists discovered mixers and leads either to a link with
 * the chosen one or to the demo. g_list points to the state of the one open page: it is set when
 * the page is complete and cleared by the page's delete event, so handlers test it first.
 * Discovery fills the list after the page is built. Each row carries its address in user_data, and
 * Connect reads it back from the checked row.
 */
#include "system/device_list.h"

#include "base/lang.h"
#include "link/discovery.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "system/demo_mode.h"
#include "widgets/lvq/widgets/button.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/lvq/widgets/list.h"
#include "widgets/ui_toolkit.h"

#include <cstdio>
#include <memory>
#include <new>

using namespace lvq;

namespace {

constexpr color_t WHITE = 0xFFFF;
constexpr color_t GREY = 0x8410;
constexpr color_t ENTRY_BG = 0x3186;
constexpr color_t ENTRY_CHECKED_BG = 0x0580;
constexpr color_t SHADOW_GREEN = 0x07E0;

struct device_list_state {
    Obj *page = nullptr;
    Obj *refresh = nullptr;
    Obj *connect = nullptr;
    Obj *demo = nullptr;
    Obj *list = nullptr;
};

device_list_state *g_list = nullptr;

// A transparent box without border, as the rows of the panel are.
void transparent_row(Obj *o) {
    ui_style_box(o, LV_PCT(100), LV_SIZE_CONTENT, 8, LV_OPA_TRANSP, 0x0000, -1, 0);
    obj_clear_flag(o, LV_OBJ_FLAG_SCROLLABLE);
}

// The sizes are minimums, so a longer translation can widen the button instead of being squeezed.
// The text is a lookup key for lang_lookup, not the final caption.
Obj *panel_button(Obj *parent, const char *text, coord_t min_w, coord_t min_h, coord_t pad) {
    Obj *b = btn_create(parent);
    obj_set_style_min_width(b, min_w, LV_PART_MAIN);
    obj_set_style_min_height(b, min_h, LV_PART_MAIN);
    obj_set_style_radius(b, 6, LV_PART_MAIN);
    obj_set_style_pad_all(b, pad, LV_PART_MAIN);
    Obj *label = label_create(b);
    obj_set_style_text_color(label, WHITE, LV_PART_MAIN);
    obj_set_style_text_font(label, ui_font_16, LV_PART_MAIN);
    label_set_text(label, lang_lookup(text));
    obj_center(label);
    return b;
}

// Makes the rows act as a radio group: every sibling is unchecked first, so connect_clicked finds
// at most one checked row.
void entry_tapped(Event *e) {
    Obj *entry = event_get_current_target(e);
    Obj *list = obj_get_parent(entry);
    if (!list) return;
    for (uint32_t i = 0; i < obj_get_child_cnt(list); ++i) {
        Obj *other = obj_get_child(list, static_cast<int32_t>(i));
        if (other != entry) obj_clear_state(other, LV_STATE_CHECKED);
    }
    // Setting the state outright, instead of relying on the toggle of a checkable object, leaves
    // the row chosen when it is tapped a second time.
    obj_add_state(entry, LV_STATE_CHECKED);
}

void add_entry(Obj *list, const discovery_entry &d) {
    Obj *entry = list_add_btn(list, ImgSrc(), d.name);
    // The address itself is stored in the pointer, so there is nothing to allocate or free.
    // device_list_entry_address casts it back.
    entry->user_data = reinterpret_cast<void *>(static_cast<uintptr_t>(d.address));
    obj_add_flag(entry, LV_OBJ_FLAG_CHECKABLE);
    obj_set_style_bg_color(entry, ENTRY_BG, LV_PART_MAIN);
    obj_set_style_bg_color(entry, ENTRY_CHECKED_BG, LV_PART_MAIN | LV_STATE_CHECKED);
    ui_style_flex(entry, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  1);
    if (Obj *name = obj_get_child(entry, 0)) obj_set_style_text_color(name, WHITE, LV_PART_MAIN);

    char dotted[16] = "";
    if (d.address) ipv4_format(d.address, dotted, sizeof dotted);
    Obj *second = label_create(entry);
    // A named device shows its address in grey brackets after the name, at most 17 characters.
    // Without a name the bare address is the row's only text, so it gets the white of a name.
    if (d.name[0] != '\0') {
        char text[24] = "";
        if (d.address) std::snprintf(text, sizeof text, "(%s)", dotted);
        label_set_text(second, text);
        obj_set_style_text_color(second, GREY, LV_PART_MAIN);
        obj_set_style_text_font(second, ui_font_16, LV_PART_MAIN);
    } else {
        label_set_text(second, dotted);
        obj_set_style_text_color(second, WHITE, LV_PART_MAIN);
    }
    obj_add_event_cb(entry, entry_tapped, LV_EVENT_CLICKED, nullptr);
}

void discovery_deferred(void *, void *) {
    device_list_refresh();
}

void refresh_clicked(Event *) {
    device_list_refresh();
}

// Deletion is deferred because the callers are click handlers of buttons inside this page, which
// must outlive their own event. g_list stays set until page_deleted runs, and the is_deleting test
// avoids a second deletion.
void close_page() {
    if (g_list && g_list->page && !g_list->page->is_deleting()) obj_del_async(g_list->page);
}

void connect_clicked(Event *) {
    if (!g_list) return;
    Obj *list = g_list->list;
    for (uint32_t i = 0; i < obj_get_child_cnt(list); ++i) {
        Obj *entry = obj_get_child(list, static_cast<int32_t>(i));
        // With no row checked the loop runs out, nothing is sent and the page stays open.
        if (!obj_has_state(entry, LV_STATE_CHECKED)) continue;
        // The peer is set before the requests are made, so that they concern the chosen mixer.
        link_set_peer(device_list_entry_address(entry));
        sync_request_all();
        close_page();
        return;
    }
}

void demo_clicked(Event *) {
    close_page();
    demo_start();
}

// Frees the state together with its page, whatever caused the deletion. The comparison keeps the
// end of one page from clearing a g_list that already points to another.
void page_deleted(Event *e) {
    device_list_state *s = static_cast<device_list_state *>(event_get_user_data(e));
    if (g_list == s) g_list = nullptr;
    delete s;
}

} // namespace

void device_list_open() {
    // The demo mixer keeps what was done in it: the Demo button goes back to it.
    if (demo_running()) demo_stop();
    // Disconnecting comes before the test for an open page, so a second call also drops the link
    // and then merely raises the existing page.
    link_set_peer(0);
    link_online = false;
    sync_cancel_all();
    if (g_list) {
        obj_move_foreground(g_list->page);
        return;
    }
    Obj *scr = scr_act();
    if (!scr) return;
    device_list_state *s = new device_list_state;

    Obj *page = obj_create(scr);
    page->setObjectName("device_list");
    ui_style_box(page, LV_PCT(100), LV_PCT(100), 0, LV_OPA_80, 0x0000, 0, 0);
    // Being clickable, the page catches taps beside the panel that would otherwise reach the
    // screen below. Ignoring the layout keeps the parent from arranging it among its other
    // children.
    obj_add_flag(page, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_IGNORE_LAYOUT);
    ui_style_flex(page, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  16);
    s->page = page;

    Obj *panel = obj_create(page);
    ui_style_box(panel, LV_PCT(35), LV_SIZE_CONTENT, 16, LV_OPA_COVER, 0x0000, 8, 0);
    obj_set_style_shadow_color(panel, SHADOW_GREEN, LV_PART_MAIN);
    obj_set_style_shadow_width(panel, 20, LV_PART_MAIN);
    obj_set_style_shadow_opa(panel, LV_OPA_COVER, LV_PART_MAIN);
    ui_style_flex(panel, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_START,
                  8);

    Obj *header = obj_create(panel);
    transparent_row(header);
    ui_style_flex(header, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_SPACE_BETWEEN, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 16);
    Obj *title = label_create(header);
    obj_set_style_text_color(title, WHITE, LV_PART_MAIN);
    label_set_text(title, lang_lookup("Device List:"));
    s->refresh = panel_button(header, "Refresh", 64, 32, 8);
    s->refresh->setObjectName("device_list.refresh");

    Obj *list = list_create(panel);
    list->setObjectName("device_list.list");
    // The height is fixed while the panel's follows its content, so many entries scroll inside the
    // list instead of stretching the panel.
    ui_style_box(list, LV_PCT(100), 200, 0, LV_OPA_TRANSP, 0x0000, -1, 1);
    obj_set_style_border_opa(list, LV_OPA_40, LV_PART_MAIN);
    s->list = list;

    Obj *buttons = obj_create(panel);
    transparent_row(buttons);
    ui_style_flex(buttons, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_SPACE_AROUND, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 16);
    s->connect = panel_button(buttons, "Connect", 80, 40, 0);
    s->connect->setObjectName("device_list.connect");
    s->demo = panel_button(buttons, "Demo", 80, 40, 0);
    s->demo->setObjectName("device_list.demo");

    obj_add_event_cb(s->refresh, refresh_clicked, LV_EVENT_SHORT_CLICKED, nullptr);
    obj_add_event_cb(s->connect, connect_clicked, LV_EVENT_SHORT_CLICKED, nullptr);
    obj_add_event_cb(s->demo, demo_clicked, LV_EVENT_SHORT_CLICKED, nullptr);
    // From here the page's delete event is responsible for freeing s.
    obj_add_event_cb(page, page_deleted, LV_EVENT_DELETE, s);
    g_list = s;
    // The page comes up with an empty list and discovery follows in a later call. If the page is
    // gone by then, device_list_refresh finds g_list null and does nothing.
    ui_call_later(discovery_deferred, nullptr, nullptr, DEVICE_LIST_DISCOVERY_DELAY_MS);
}

bool device_list_is_open() {
    return g_list != nullptr;
}

void device_list_refresh() {
    if (!g_list) return;
    // Old rows go first, so repeated refreshes do not pile up duplicates. If the allocation below
    // fails, the list simply stays empty.
    obj_clean(g_list->list);
    std::unique_ptr<discovery_table> table(new (std::nothrow) discovery_table);
    if (!table) return;
    discovery_run(table.get());
    // Tested again because the page may have been closed while discovery ran, and its list would
    // be gone with it.
    if (!g_list) return;
    for (size_t i = 0; i < table->count; ++i)
        add_entry(g_list->list, table->entries[i]);
}

Obj *device_list_page() {
    return g_list ? g_list->page : nullptr;
}

// Null yields 0, the same value as a row without an address.
uint32_t device_list_entry_address(Obj *entry) {
    return entry ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entry->user_data)) : 0;
}
