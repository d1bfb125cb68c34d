/*
 * Builds one column of labelled rows in the settings area and passes what the user does there to
 * the mixer's configuration, the dialogs, the show files and MIDI learn. The page's state is one
 * record, created with the container, reachable through g_info and freed by the container's delete
 * event. Handlers and setters go through g_info and do nothing while it is null. Showing the page
 * asks the mixer for its name and firmware, and the two setters at the end put such values into
 * the labels. Typed text comes back through accept callbacks, which check that the page and label
 * that opened the entry are still current.
 */
#include "pages/devinfo_page.h"

#include "base/version.h"
#include "model/commands.h"
#include "remote/midi_in.h"
#include "remote/remote_control.h"
#include "system/dialog_kit.h"
#include "system/lock_screen.h"
#include "system/password_dialog.h"
#include "system/reset_dialog.h"
#include "system/show_dialogs.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"

#include <cstdio>
#include <cstring>

using namespace lvq;

namespace {

constexpr color_t SEPARATOR_BORDER = 0x52CB;
// Both text entries on this page pass this same number. Their accept callbacks ignore it and
// recognise the edit by its target label and user data.
constexpr uint16_t FREE_TEXT_ID = 0xFFFF;
// The name may be left empty, in which case the message sent is just "DEVNAME=" with nothing after
// it.
constexpr int16_t NAME_ENTRY_FLAGS =
    static_cast<int16_t>(TEXT_ENTRY_ALLOW_EMPTY | TEXT_ENTRY_TAP_OUTSIDE_ACCEPTS);
constexpr const char *DEVICE_NAME_AT_CREATION = "KT-M20";

// The container's delete event frees the record. The Obj pointers in it belong to the widget tree
// and must not be deleted here.
struct devinfo_page_rec {
    Obj *container = nullptr;
    Obj *name = nullptr;
    Obj *firmware = nullptr;
    Obj *ui_version = nullptr;
    // Indexed by devinfo_button and filled in by make_button. The Learn and Save buttons of MIDI
    // learn are not kept here.
    Obj *buttons[DEVINFO_BUTTON_COUNT] = {};
    Obj *midi_address = nullptr;
    Obj *midi_status = nullptr;
};

// The setters and the learn callback receive no container, so this pointer is their only way to
// the page. Null means that no page exists.
devinfo_page_rec *g_info = nullptr;

// Clears g_info only if it still points at this record. If a second page was created before the
// first is deleted, g_info already belongs to the second and has to stay.
void page_deleted(Event *e) {
    devinfo_page_rec *r = static_cast<devinfo_page_rec *>(event_get_user_data(e));
    if (g_info == r) g_info = nullptr;
    r->container->user_data = nullptr;
    delete r;
}

// A name the mixer cannot keep (over 32 bytes) is ignored, and so is one with a line break, which
// would end the DEVNAME line of the message and start another key.
void name_accepted(Obj *target, uint16_t, uint8_t, void *user_data, const char *text) {
    devinfo_page_rec *r = static_cast<devinfo_page_rec *>(user_data);
    // The comparison with g_info comes first, so a record freed while the entry was open is
    // rejected before r->name is read.
    if (r != g_info || target != r->name || !text) return;
    // The limit counts bytes, not characters. A Chinese character usually takes three bytes in
    // UTF-8, so ten of them (30 bytes) pass and eleven (33 bytes) are refused.
    if (std::strlen(text) > DEVICE_NAME_MAX_BYTES || std::strchr(text, '\n')) return;
    label_set_text(r->name, text);
    // Large enough for the longest accepted name: 8 bytes for "DEVNAME=", 32 for the name and 1
    // for the terminator make 41 of the 48 bytes, so snprintf never cuts the name short.
    char message[DEVICE_NAME_MAX_BYTES + 16];
    std::snprintf(message, sizeof message, "DEVNAME=%s", text);
    config_write(message);
}

// MIDI learn: the address typed here is bound to the next control moved on the MIDI input.
constexpr const char *MIDI_LEARN_FIRST_ADDRESS = "/in/1/level";
// Unlike the name's flags, these leave out TEXT_ENTRY_ALLOW_EMPTY, because learning needs an
// address to bind.
constexpr int16_t ADDRESS_ENTRY_FLAGS = static_cast<int16_t>(TEXT_ENTRY_TAP_OUTSIDE_ACCEPTS);

// Looks the page up at the moment of the call, so a learn result that arrives after the page has
// gone is dropped.
void midi_status(const std::string &text) {
    if (g_info) label_set_text(g_info->midi_status, text.c_str());
}

// The label is the only place the address is kept, and midi_learn_clicked reads it back from
// there. A refused text therefore leaves the earlier address in force and changes only the status
// line.
void midi_address_accepted(Obj *target, uint16_t, uint8_t, void *user_data, const char *text) {
    devinfo_page_rec *r = static_cast<devinfo_page_rec *>(user_data);
    if (r != g_info || target != r->midi_address || !text) return;
    remote_target t;
    // Lock and page addresses parse correctly but are refused as well, since a MIDI control may
    // not be bound to them from here.
    if (!remote_address_parse(text, &t) || t.kind == REMOTE_LOCK || t.kind == REMOTE_PAGE) {
        midi_status(std::string("Not an address MIDI can reach: ") + text);
        return;
    }
    label_set_text(r->midi_address, text);
    midi_status("");
}

void midi_address_clicked(Event *) {
    if (g_info)
        text_entry_open(midi_address_accepted, nullptr, g_info->midi_address, FREE_TEXT_ID,
                        ADDRESS_ENTRY_FLAGS, g_info, label_get_text(g_info->midi_address));
}

void midi_learn_clicked(Event *) {
    if (!g_info) return;
    if (!midi_in_running()) {
        midi_status("MIDI input is off (-midi NAME)");
        return;
    }
    // Set before learning starts, so that a result reported straight away replaces this text and
    // is not overwritten by it.
    midi_status("Move a control...");
    // A key bound to a scene address calls scene 1 until the file says otherwise.
    midi_in_learn(label_get_text(g_info->midi_address), 1, [](bool ok, const char *text) {
        midi_status(ok ? std::string("Learned: ") + text : std::string(text));
    });
}

// Writes the whole current MIDI map, not just the last learned binding. On failure the status line
// shows the error text filled in by midi_map_save.
void midi_save_clicked(Event *) {
    if (!g_info) return;
    std::string error;
    const std::string &path = remote_midi_map_path();
    if (midi_map_save(path.c_str(), midi_in_map(), &error))
        midi_status("Saved to " + path);
    else
        midi_status(error);
}

void name_clicked(Event *) {
    if (g_info)
        text_entry_open(name_accepted, nullptr, g_info->name, FREE_TEXT_ID, NAME_ENTRY_FLAGS, g_info,
                        label_get_text(g_info->name));
}

// One handler serves all the buttons made by make_button. The user data is not a real pointer but
// the devinfo_button number stored in one, so it must never be dereferenced.
void button_clicked(Event *e) {
    if (!g_info) return;
    switch (static_cast<int>(reinterpret_cast<intptr_t>(event_get_user_data(e)))) {
    case DEVINFO_BUTTON_PASSWORD:
        password_dialog_open(g_info->container);
        return;
    case DEVINFO_BUTTON_LOCK:
        lock_screen_open(LOCK_SCREEN_LOCK);
        return;
    case DEVINFO_BUTTON_RESET:
        reset_dialog_open();
        return;
    case DEVINFO_BUTTON_SAVE_SHOW:
        show_save_clicked();
        return;
    case DEVINFO_BUTTON_OPEN_SHOW:
        show_open_clicked();
        return;
    default:
        return;
    }
}

// Adds a thin separator and then the row below it, and returns the row for the caller to fill.
Obj *make_row(Obj *column, const char *name) {
    Obj *sep = obj_create(column);
    ui_style_box(sep, LV_PCT(100), 1, 0, LV_OPA_TRANSP, 0x0000, 0, 1);
    obj_set_style_border_color(sep, SEPARATOR_BORDER, LV_PART_MAIN);
    obj_clear_flag(sep, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_CLICKABLE);

    Obj *row = dialog_box(column, LV_PCT(100), DEVINFO_ROW_HEIGHT);
    obj_set_style_pad_all(row, 8, LV_PART_MAIN);
    ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER, 4);
    Obj *label = dialog_text(row, name, nullptr);
    // The fixed width lines up the values of all rows. Rows with an empty name keep this label
    // too, so their contents start at the same position.
    obj_set_width(label, DEVINFO_NAME_WIDTH);
    return row;
}

// The number serves both as an index into r->buttons and as the handler's user data, so it has to
// be below DEVINFO_BUTTON_COUNT.
Obj *make_button(devinfo_page_rec *r, Obj *row, int button, const char *text) {
    Obj *b = dialog_button(row, -1, LV_PCT(100), text, button_clicked,
                           reinterpret_cast<void *>(static_cast<intptr_t>(button)));
    r->buttons[button] = b;
    return b;
}

Obj *value_text(Obj *row, const char *text) {
    Obj *label = label_create(row);
    obj_set_style_text_color(label, DIALOG_TEXT, LV_PART_MAIN);
    label_set_text(label, text);
    return label;
}

void devinfo_create(Obj *container, int32_t) {
    devinfo_page_rec *r = new devinfo_page_rec;
    r->container = container;
    // The record is attached and its delete handler registered before any widget is built, so
    // deleting the container always frees it.
    container->user_data = r;
    g_info = r;
    obj_add_event_cb(container, page_deleted, LV_EVENT_DELETE, r);
    ui_style_box(container, LV_PCT(100), LV_PCT(100), 0, LV_OPA_TRANSP, 0x0000, -1, 0);
    obj_clear_flag(container, LV_OBJ_FLAG_SCROLLABLE);

    Obj *column = dialog_box(container, LV_PCT(50), LV_PCT(100));
    obj_set_style_pad_all(column, 12, LV_PART_MAIN);
    ui_style_flex(column, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  4);

    Obj *row = make_row(column, "设备名称:");
    r->name = dialog_value_label(row);
    r->name->setObjectName("devinfo.name");
    label_set_text(r->name, DEVICE_NAME_AT_CREATION);
    obj_add_event_cb(r->name, name_clicked, LV_EVENT_SHORT_CLICKED, nullptr);

    row = make_row(column, "锁定:");
    make_button(r, row, DEVINFO_BUTTON_PASSWORD, "修改密码...")->setObjectName("devinfo.password");
    make_button(r, row, DEVINFO_BUTTON_LOCK, "锁定")->setObjectName("devinfo.lock");

    row = make_row(column, "恢复出厂设置:");
    make_button(r, row, DEVINFO_BUTTON_RESET, "重置")->setObjectName("devinfo.reset");
    // An empty box where other rows have their second button. It is not clickable, so it does not
    // react to presses.
    Obj *spacer = dialog_box(row, -1, LV_PCT(100));
    obj_clear_flag(spacer, LV_OBJ_FLAG_CLICKABLE);

    // A whole mixer to and from a show file, kept here so that the scene page keeps its layout.
    row = make_row(column, "Show file:");
    make_button(r, row, DEVINFO_BUTTON_SAVE_SHOW, "Save show")->setObjectName("devinfo.save_show");
    make_button(r, row, DEVINFO_BUTTON_OPEN_SHOW, "Open show")->setObjectName("devinfo.open_show");

    row = make_row(column, "UI版本:");
    r->ui_version = value_text(row, app_version_string());
    r->ui_version->setObjectName("devinfo.ui_version");

    row = make_row(column, "固件版本:");
    r->firmware = value_text(row, "");
    r->firmware->setObjectName("devinfo.firmware");

    row = make_row(column, "MIDI learn:");
    r->midi_address = dialog_value_label(row);
    r->midi_address->setObjectName("devinfo.midi_address");
    label_set_text(r->midi_address, MIDI_LEARN_FIRST_ADDRESS);
    obj_add_event_cb(r->midi_address, midi_address_clicked, LV_EVENT_SHORT_CLICKED, nullptr);
    // The buttons on a row of their own, so the address has the whole width.
    row = make_row(column, "");
    dialog_button(row, -1, LV_PCT(100), "Learn", midi_learn_clicked, nullptr)
        ->setObjectName("devinfo.midi_learn");
    dialog_button(row, -1, LV_PCT(100), "Save", midi_save_clicked, nullptr)
        ->setObjectName("devinfo.midi_save");
    row = make_row(column, "");
    r->midi_status = value_text(row, "");
    r->midi_status->setObjectName("devinfo.midi_status");
}

// Closes password and reset dialogs left open from an earlier visit, then asks for three keys in
// one message, one per line with nothing after the equals sign.
void devinfo_show(Obj *) {
    password_dialog_close();
    reset_dialog_close();
    config_read_request("DEVNAME=\nFW_VER=\nFW_BUILD=");
}

} // namespace

const page_ops page_set_sys_ops = {
    PAGE_SET_SYS, "set_sys", devinfo_create, nullptr, devinfo_show, nullptr,
    nullptr,      nullptr,   nullptr,        nullptr, nullptr,
};

// Changes only the label and sends nothing, so a name reported by the mixer is not written back to
// it. Null shows as an empty text.
void devinfo_set_name(const char *name) {
    if (g_info) label_set_text(g_info->name, name ? name : "");
}

void devinfo_set_firmware(const char *version) {
    if (g_info) label_set_text(g_info->firmware, version ? version : "");
}
