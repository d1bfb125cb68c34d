/*
 * Builds a modal list of sixteen choices over the screen and reports the confirmed one through a
 * callback. The caller owns the record, while the widgets hang on the top layer and may be
 * destroyed first, so the veil pointer doubles as the sign that they still exist and is checked
 * before they are used. The choice is held in the radio group: efx_picker_show presets it, taps
 * change it, and the confirm button reads it. Hiding only sets a flag, so one picker is built once
 * and shown many times.
 */
#include "pages/efx_picker.h"

#include "base/lang.h"
#include "widgets/lvq/lvq.h"
#include "widgets/ui_toolkit.h"

#include <QString>

using namespace lvq;

namespace {

// Out of 255, so the page stays faintly visible at roughly 70 percent cover.
constexpr opa_t VEIL_OPA = 178;
constexpr color_t DIALOG_SHADOW = 0x07E0;
constexpr color_t ENTRY_BG = 0x4208;
constexpr coord_t ENTRY_HEIGHT = 64;
constexpr coord_t BUTTON_HEIGHT = 64;
// The side squared must equal EFX_PICKER_ENTRIES, and both track arrays below need this many
// tracks before their end marker; change them together.
constexpr int GRID_SIDE = 4;

// Four equal columns and four rows as high as their entries.
const coord_t GRID_COLUMNS[] = {LV_GRID_FR(1), LV_GRID_FR(1), LV_GRID_FR(1), LV_GRID_FR(1),
                                LV_GRID_TEMPLATE_LAST};
const coord_t GRID_ROWS[] = {LV_GRID_CONTENT, LV_GRID_CONTENT, LV_GRID_CONTENT, LV_GRID_CONTENT,
                             LV_GRID_TEMPLATE_LAST};

} // namespace

struct efx_picker {
    // Null once the widgets are gone. The entry, button and label pointers are not reset at that
    // point, so test this one before using them.
    Obj *veil = nullptr;
    Obj *entries[EFX_PICKER_ENTRIES] = {};
    // Not a widget: it is released by hand in veil_deleted.
    ui_radio_group *group = nullptr;
    Obj *cancel = nullptr, *cancel_label = nullptr;
    Obj *ok = nullptr, *ok_label = nullptr;
    // Called with user_data and the checked entry, or -1; may be null.
    efx_picker_confirm_fn confirm = nullptr;
    void *user_data = nullptr;
};

namespace {

void set_name(Obj *o, const char *name, const QString &part) {
    o->setObjectName(QString::fromUtf8(name) + part);
}

// The veil is deleted with the screen's top layer, possibly before the page that owns the record.
void veil_deleted(Event *e) {
    efx_picker *p = static_cast<efx_picker *>(event_get_user_data(e));
    if (!p) return;
    // The entries go away with the veil, so the group over them is released here. Setting it to
    // null keeps efx_picker_delete from releasing it a second time, and the record itself stays
    // for its owner to delete.
    ui_radio_group_delete(p->group);
    p->group = nullptr;
    p->veil = nullptr;
}

// Only a tap on the veil itself closes: taps on the dialog end there.
void veil_clicked(Event *e) {
    efx_picker *p = static_cast<efx_picker *>(event_get_user_data(e));
    if (p && event_get_target(e) == p->veil) efx_picker_hide(p);
}

void cancel_clicked(Event *e) {
    efx_picker_hide(static_cast<efx_picker *>(event_get_user_data(e)));
}

void ok_clicked(Event *e) {
    efx_picker *p = static_cast<efx_picker *>(event_get_user_data(e));
    if (!p) return;
    // The choice is read first and the dialog is hidden before the callback runs, so a callback
    // that opens a picker again does not have it closed on return. With nothing checked the
    // callback still runs and gets -1, which it must handle.
    const int entry = efx_picker_checked(p);
    efx_picker_hide(p);
    if (p->confirm) p->confirm(p->user_data, entry);
}

// The label is handed back through the pointer so that efx_picker_apply_texts can change its text
// later. The record becomes the click handler's data, so it has to outlive the button.
Obj *make_button(Obj *parent, Obj **label, const char *text, event_cb_t cb, efx_picker *p) {
    Obj *b = btn_create(parent);
    ui_style_box(b, LV_PCT(30), BUTTON_HEIGHT, -1, LV_OPA_COVER, palette_main(LV_PALETTE_BLUE_GREY), 4, -1);
    obj_set_style_bg_color(b, palette_main(LV_PALETTE_ORANGE), LV_PART_MAIN | LV_STATE_PRESSED);
    *label = label_create(b);
    obj_set_style_text_color(*label, 0xFFFF, LV_PART_MAIN);
    obj_center(*label);
    label_set_text(*label, text);
    obj_add_event_cb(b, cb, LV_EVENT_SHORT_CLICKED, p);
    return b;
}

Obj *make_entry(Obj *grid, int k) {
    Obj *l = label_create(grid);
    obj_set_style_bg_color(l, ENTRY_BG, LV_PART_MAIN);
    obj_set_style_bg_opa(l, LV_OPA_COVER, LV_PART_MAIN);
    obj_set_style_radius(l, 4, LV_PART_MAIN);
    obj_set_style_bg_color(l, palette_main(LV_PALETTE_BLUE), LV_PART_MAIN | LV_STATE_CHECKED);
    obj_set_style_text_color(l, 0xFFFF, LV_PART_MAIN);
    obj_set_height(l, ENTRY_HEIGHT);
    // Entries fill the grid row by row: entry 6 lands in column 6 % 4 = 2 and row 6 / 4 = 1.
    obj_set_grid_cell(l, LV_GRID_ALIGN_STRETCH, k % GRID_SIDE, 1, LV_GRID_ALIGN_STRETCH, k / GRID_SIDE, 1);
    obj_add_flag(l, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_CHECKABLE);
    ui_label_center_text(l);
    // Stays empty until efx_picker_set_entry_text names the entry.
    label_set_text(l, "");
    return l;
}

} // namespace

// The caller owns the returned record and gives it back with efx_picker_delete, even if the
// widgets have been destroyed in the meantime.
efx_picker *efx_picker_create(const char *name, efx_picker_confirm_fn confirm, void *user_data) {
    efx_picker *p = new efx_picker;
    p->confirm = confirm;
    p->user_data = user_data;

    p->veil = obj_create(layer_top());
    set_name(p->veil, name, QString());
    ui_style_box(p->veil, LV_PCT(100), LV_PCT(100), 0, VEIL_OPA, 0x0000, 0, 0);
    obj_clear_flag(p->veil, LV_OBJ_FLAG_SCROLLABLE);
    // The top layer does not inherit the screen's text font.
    obj_set_style_text_font(p->veil, ui_font_20, LV_PART_MAIN);
    obj_add_flag(p->veil, LV_OBJ_FLAG_HIDDEN);
    obj_add_event_cb(p->veil, veil_clicked, LV_EVENT_SHORT_CLICKED, p);
    // One delete handler on the veil is enough, since the dialog and everything in it are its
    // descendants.
    obj_add_event_cb(p->veil, veil_deleted, LV_EVENT_DELETE, p);

    Obj *dialog = obj_create(p->veil);
    set_name(dialog, name, QStringLiteral(".dialog"));
    ui_style_box(dialog, LV_PCT(70), LV_SIZE_CONTENT, 16, LV_OPA_COVER, 0x0000, 8, 0);
    obj_set_style_shadow_color(dialog, DIALOG_SHADOW, LV_PART_MAIN);
    obj_set_style_shadow_opa(dialog, LV_OPA_COVER, LV_PART_MAIN);
    obj_set_style_shadow_width(dialog, 20, LV_PART_MAIN);
    obj_clear_flag(dialog, LV_OBJ_FLAG_SCROLLABLE);
    ui_style_flex(dialog, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, 16);
    obj_center(dialog);

    Obj *grid = obj_create(dialog);
    ui_style_box(grid, LV_PCT(100), LV_SIZE_CONTENT, 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(grid, LV_OBJ_FLAG_SCROLLABLE);
    obj_set_style_pad_row(grid, 8, LV_PART_MAIN);
    obj_set_style_pad_column(grid, 8, LV_PART_MAIN);
    obj_set_grid_dsc_array(grid, GRID_COLUMNS, GRID_ROWS);
    for (int k = 0; k < EFX_PICKER_ENTRIES; ++k) {
        p->entries[k] = make_entry(grid, k);
        set_name(p->entries[k], name, QStringLiteral(".entry%1").arg(k));
    }
    // Takes the entry array, so it has to follow the loop that fills it.
    p->group = ui_radio_group_create(p->entries, EFX_PICKER_ENTRIES);

    Obj *separator = obj_create(dialog);
    ui_style_box(separator, LV_PCT(100), 1, 0, LV_OPA_COVER, palette_main(LV_PALETTE_GREY), 0, 0);

    Obj *row = obj_create(dialog);
    ui_style_box(row, LV_PCT(100), BUTTON_HEIGHT, 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    obj_clear_flag(row, LV_OBJ_FLAG_SCROLLABLE);
    ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_SPACE_AROUND, LV_FLEX_ALIGN_CENTER,
                  LV_FLEX_ALIGN_CENTER, -1);
    // The texts given here are the untranslated keys; efx_picker_apply_texts looks up the same
    // keys for the current language.
    p->cancel = make_button(row, &p->cancel_label, "取消", cancel_clicked, p);
    p->ok = make_button(row, &p->ok_label, "确认", ok_clicked, p);
    set_name(p->cancel, name, QStringLiteral(".cancel"));
    set_name(p->ok, name, QStringLiteral(".ok"));
    return p;
}

void efx_picker_delete(efx_picker *p) {
    if (!p) return;
    // The veil's delete event releases the group while the record still lives.
    if (p->veil) obj_del(p->veil);
    ui_radio_group_delete(p->group);
    delete p;
}

void efx_picker_set_entry_text(efx_picker *p, int entry, const char *text) {
    // Bad indexes and a picker whose widgets are gone are ignored without a report.
    if (!p || entry < 0 || entry >= EFX_PICKER_ENTRIES || !p->entries[entry] || !p->veil) return;
    label_set_text(p->entries[entry], text);
}

void efx_picker_apply_texts(efx_picker *p) {
    if (!p || !p->veil) return;
    label_set_text(p->cancel_label, lang_lookup("取消"));
    label_set_text(p->ok_label, lang_lookup("确认"));
}

void efx_picker_show(efx_picker *p, int entry) {
    if (!p || !p->veil) return;
    const bool valid = entry >= 0 && entry < EFX_PICKER_ENTRIES;
    // Each opening starts from the caller's entry, so a choice tapped and then cancelled last time
    // does not linger. An index outside 0 to 15 clears the selection.
    ui_radio_group_select(p->group, valid ? p->entries[entry] : nullptr);
    obj_clear_flag(p->veil, LV_OBJ_FLAG_HIDDEN);
    // Other objects can share the top layer, such as the page's second picker, so the one just
    // opened is raised above them.
    obj_move_foreground(p->veil);
}

void efx_picker_hide(efx_picker *p) {
    // Harmless when already hidden; the selection and the texts are kept.
    if (p && p->veil) obj_add_flag(p->veil, LV_OBJ_FLAG_HIDDEN);
}

bool efx_picker_visible(const efx_picker *p) {
    return p && p->veil && !obj_has_flag(p->veil, LV_OBJ_FLAG_HIDDEN);
}

int efx_picker_checked(const efx_picker *p) {
    if (!p || !p->veil) return -1;
    const Obj *sel = ui_radio_group_get_selected(p->group);
    // The group reports a widget, so its index is found by comparing pointers. No selection, a
    // null picker and destroyed widgets all give -1.
    for (int k = 0; k < EFX_PICKER_ENTRIES; ++k)
        if (sel && p->entries[k] == sel) return k;
    return -1;
}
