/*
 * Covers the system layer with a dark, mostly opaque box and centres a translated message on it;
 * g_notice keeps a second call from stacking another copy.
 */
#include "app/rejected_notice.h"

#include "base/lang.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/ui_toolkit.h"

using namespace lvq;

namespace {

Obj *g_notice = nullptr;

// Also the lookup key: it must equal the phrase list's source text byte for byte, or lang_lookup
// returns it untranslated.
const char *const NOTICE_TEXT = "您的设备连接出现了问题.\n可能是浏览器使用了过期的缓存数据造成的.\n"
                                "你可以通过清除浏览器缓存然后重新连接设备来解决此问题.";

} // namespace

void rejected_notice_show() {
    if (g_notice) return;
    Obj *layer = layer_sys();
    if (!layer) return;
    Obj *o = obj_create(layer);
    o->setObjectName("rejected_notice");
    ui_style_box(o, LV_PCT(100), LV_PCT(100), 0, LV_OPA_80, 0x0000, 0, 0);
    // Clickable, so that the box takes the presses instead of the widgets beneath it.
    obj_add_flag(o, LV_OBJ_FLAG_CLICKABLE);
    obj_add_event_cb(
        o, [](Event *) { g_notice = nullptr; }, LV_EVENT_DELETE, nullptr);

    Obj *label = label_create(o);
    ui_style_box(label, LV_SIZE_CONTENT, LV_SIZE_CONTENT, 32, LV_OPA_COVER, 0x0000, 8, 1);
    obj_set_style_border_color(label, 0x630C, LV_PART_MAIN);
    obj_set_style_border_opa(label, LV_OPA_COVER, LV_PART_MAIN);
    obj_set_style_text_color(label, 0xFFFF, LV_PART_MAIN);
    obj_set_style_text_font(label, ui_font_24, LV_PART_MAIN);
    obj_set_style_text_align(label, LV_TEXT_ALIGN_CENTER, LV_PART_MAIN);
    label_set_text(label, lang_lookup(NOTICE_TEXT));
    obj_center(label);
    g_notice = o;
}
