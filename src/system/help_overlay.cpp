/*
 * Shows a list of keyboard shortcuts on the top layer, built from a static table the first time it
 * is opened and afterwards only hidden and shown again. g_cover is a QPointer, which turns null by
 * itself when the object is destroyed, so the next opening builds a new cover. Opening, closing
 * and the visibility test all go through that pointer.
 */
#include "system/help_overlay.h"

#include "base/lang.h"
#include "system/dialog_kit.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

#include <QPointer>

#include <string>

using namespace lvq;

namespace {

constexpr color_t KEY_TEXT = 0xFFE0; // yellow, so the keys stand out from what they do

// One line of the help. Slots of texts that are not filled in are null, and row_text takes the
// first null as the end.
struct help_row {
    const char *key;
    // Source texts through lang_lookup; several are joined with " / ".
    const char *texts[5];
};

const help_row ROWS[] = {
    {"Left / Right", {"调整所选的值"}},
    {"PgUp / PgDn", {"一次调整十步"}},
    {"Esc", {"关闭对话框或列表"}},
    {"Alt+1 ... Alt+5", {"主页", "推子层", "辅助输出", "多媒体", "系统设置"}},
    {"F1", {"显示或关闭本帮助"}},
    {"F11", {"全屏显示或退出全屏"}},
};

// Gone with the display that held it (tests replace the display).
QPointer<Obj> g_cover;

// Joins the translated texts with a separator between them but none at the ends. The Alt row fills
// all five slots, so there the loop ends with the array and not at a null.
std::string row_text(const help_row &r) {
    std::string s;
    for (const char *t : r.texts) {
        if (!t) break;
        if (!s.empty()) s += " / ";
        s += lang_lookup(t);
    }
    return s;
}

void cover_clicked(Event *) {
    help_overlay_close();
}

Obj *text_label(Obj *parent, const std::string &text, color_t color, const Font *font) {
    Obj *l = label_create(parent);
    obj_set_style_text_font(l, font, LV_PART_MAIN);
    obj_set_style_text_color(l, color, LV_PART_MAIN);
    label_set_text(l, text.c_str());
    return l;
}

void build() {
    Obj *layer = layer_top();
    // Without a top layer g_cover stays null, and help_overlay_open gives up at its second test.
    if (!layer) return;
    Obj *cover = obj_create(layer);
    cover->setObjectName("key_help");
    ui_style_box(cover, LV_PCT(100), LV_PCT(100), 0, LV_OPA_70, 0x0000, 0, 0);
    obj_clear_flag(cover, LV_OBJ_FLAG_SCROLLABLE);
    obj_add_event_cb(cover, cover_clicked, LV_EVENT_CLICKED, nullptr);

    Obj *panel = obj_create(cover);
    ui_style_box(panel, LV_SIZE_CONTENT, LV_SIZE_CONTENT, 24, LV_OPA_COVER, DIALOG_PANEL_BG, 12, 1);
    obj_set_style_border_color(panel, 0xA514, LV_PART_MAIN);
    ui_style_flex(panel, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  12);
    // Neither the panel nor its rows take clicks, so a tap on them reaches the cover behind and
    // closes the help like a tap beside the panel.
    obj_clear_flag(panel, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_CLICKABLE);
    obj_center(panel);

    text_label(panel, lang_lookup("键盘快捷键"), DIALOG_TEXT, ui_font_24)->setObjectName("key_help.title");
    int i = 0;
    for (const help_row &r : ROWS) {
        Obj *row = obj_create(panel);
        ui_style_box(row, LV_SIZE_CONTENT, LV_SIZE_CONTENT, 0, LV_OPA_TRANSP, 0x0000, 0, 0);
        ui_style_flex(row, LV_FLEX_FLOW_ROW, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_CENTER, LV_FLEX_ALIGN_CENTER,
                      16);
        obj_clear_flag(row, LV_OBJ_FLAG_SCROLLABLE | LV_OBJ_FLAG_CLICKABLE);
        row->setObjectName(QStringLiteral("key_help.row%1").arg(i));
        Obj *key = text_label(row, r.key, KEY_TEXT, ui_font_20);
        // The keys line up in one column wide enough for the longest.
        obj_set_width(key, 200);
        key->setObjectName(QStringLiteral("key_help.key%1").arg(i));
        text_label(row, row_text(r), DIALOG_TEXT, ui_font_20)
            ->setObjectName(QStringLiteral("key_help.text%1").arg(i));
        ++i;
    }
    // Stored last, once the cover has all its rows.
    g_cover = cover;
}

} // namespace

void help_overlay_open() {
    if (!g_cover) build();
    if (!g_cover) return;
    obj_clear_flag(g_cover, LV_OBJ_FLAG_HIDDEN);
    // Other objects may have been added to the top layer since the last opening, so the cover is
    // raised each time.
    obj_move_foreground(g_cover);
}

void help_overlay_close() {
    // The cover is hidden and not deleted, which also makes it harmless to close from its own
    // click handler.
    if (g_cover) obj_add_flag(g_cover, LV_OBJ_FLAG_HIDDEN);
}

void help_overlay_toggle() {
    if (help_overlay_visible())
        help_overlay_close();
    else
        help_overlay_open();
}

bool help_overlay_visible() {
    // A cover that was never built, or was destroyed with its display, counts as not visible.
    return g_cover && obj_is_visible(g_cover);
}
