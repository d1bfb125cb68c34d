#pragma once
// The interface toolkit: one-call styling and flex helpers, the six shared fonts, the toast, the
// busy overlay, deferred calls, radio groups of buttons, view stacks, chips and object tags. Pure
// interface plumbing with no knowledge of the mixer.
#include "widgets/lvq/lvq.h"

#include <cstddef>
#include <cstdint>
#include <string>

// ---- shared fonts (filled by ui_fonts_init, never freed) ----
extern const lvq::Font *ui_font_14;
extern const lvq::Font *ui_font_16;
extern const lvq::Font *ui_font_20; // text font of the active screen
extern const lvq::Font *ui_font_22;
extern const lvq::Font *ui_font_24;
extern const lvq::Font *ui_font_32;

constexpr int UI_FONT_CACHE_SLOTS = 64; // pixel sizes 1..64

// The font of that pixel size from the interface font of the asset volume (the first request for
// a size fixes its style). Sizes outside 1..64, or a font that cannot be created, give the active
// screen's text font. Never null.
const lvq::Font *ui_font_get(int px, int bold);
// Fills the six shared fonts (14, 16, 24, 32, 20, 22 in that order).
void ui_fonts_init();
// Pictures named "0:res/..." are read from the mounted asset volume (lvq's picture loader).
void ui_images_from_volume();
// The family registered from the asset volume, empty when the font file could not be read; for
// tests and the host text box.
const char *ui_font_family();
// Forgets the cache and the family, so that the next request reads the volume again (the fonts
// made so far stay valid); for tests.
void ui_fonts_reset();

// ---- styling ----
// Paddings (when padding >= 0), background, radius (when >= 0) and border width on the main part.
// A width or height >= 0 is a size (pixels, LV_PCT or LV_SIZE_CONTENT); a negative one -n is a flex
// grow factor n instead.
void ui_style_box(lvq::Obj *obj, int16_t width, int16_t height, int16_t padding, uint8_t bg_opa,
                  lvq::color_t bg_color, int16_t radius, int16_t border_width);
// Flex layout with the flow, the three alignments and, when gap >= 0, both gaps.
void ui_style_flex(lvq::Obj *obj, int32_t flow, int32_t main_place, int32_t cross_place, int32_t track_place,
                   int16_t gap);

// ---- object tags: what kind of custom widget an event handler got ----
constexpr uint16_t UI_STYLE_PROP_TAG = 4094;
constexpr int32_t UI_TAG_VALUE_TILE = 'd';
constexpr int32_t UI_TAG_FILTER_CARD = 'e';
void ui_obj_set_tag(lvq::Obj *obj, int32_t tag);
int32_t ui_obj_get_tag(const lvq::Obj *obj); // 0 when none was stored

// ---- text ----
// The label's text centred horizontally and, on every redraw, vertically.
void ui_label_center_text(lvq::Obj *label);
// Draws the text with its line box centred vertically in the area.
void ui_draw_label_vcenter(lvq::DrawCtx *ctx, const lvq::DrawLabelDsc *dsc, const lvq::Area *area,
                           const char *text, void *hint);
// True when the text holds a line feed before its end.
bool ui_text_has_newline(const char *text);
// A translated pattern with its first marker ("%d", "%s") replaced by value. Filled by hand, never
// used as a format, so a translation cannot bring a conversion of its own.
std::string ui_text_fill(const char *pattern, const char *marker, const char *value);

// ---- toast: one short message on the top layer ----
// Shows the text in the colour for duration ms (font null: the 16 px font on the first call; the
// font of the first call stays). Modal: the toast layer takes every touch until it goes. A new call
// while it is shown replaces the text and colour and restarts the duration.
lvq::Obj *ui_toast_show(const char *text, lvq::color_t color, uint32_t duration_ms, const lvq::Font *font,
                        bool modal);
void ui_toast_hide();
// Tests reach the holder and its label by name: "toast", "toast.label".
constexpr uint32_t UI_TOAST_CHECK_MS = 100;

// ---- deferred call: fn(a, b) once, from the timer handler, not before delay_ms ----
using ui_later_fn = void (*)(void *a, void *b);
lvq::Timer *ui_call_later(ui_later_fn fn, void *a, void *b, uint32_t delay_ms);

// ---- busy overlay: a spinner and a progress label over the screen, hidden until used ----
extern lvq::Obj *ui_busy_overlay;
extern lvq::Obj *ui_busy_label;
void ui_busy_overlay_create();

// ---- radio group: buttons of which one carries the checked state ----
struct ui_radio_group;
using ui_radio_group_cb = void (*)(ui_radio_group *group, lvq::Obj *member);
ui_radio_group *ui_radio_group_create(lvq::Obj *const *members, int32_t count);
void ui_radio_group_delete(ui_radio_group *group);
void ui_radio_group_set_cb(ui_radio_group *group, ui_radio_group_cb cb);
void ui_radio_group_set_user_data(ui_radio_group *group, void *user_data);
void *ui_radio_group_get_user_data(const ui_radio_group *group);
// Moves the checked state without calling the callback; null only unchecks.
void ui_radio_group_select(ui_radio_group *group, lvq::Obj *member);
lvq::Obj *ui_radio_group_get_selected(const ui_radio_group *group);

// ---- stack: shows one of several views ----
lvq::Obj *ui_stack_create(lvq::Obj *parent);
int32_t ui_stack_add(lvq::Obj *stack, lvq::Obj *view);
void ui_stack_show(lvq::Obj *stack, lvq::Obj *view);
void ui_stack_show_index(lvq::Obj *stack, int32_t index);
lvq::Obj *ui_stack_get_active(lvq::Obj *stack);
int32_t ui_stack_get_active_index(lvq::Obj *stack);

// ---- chip: a small padded box with a centred label ----
lvq::Obj *ui_chip_create(lvq::Obj *parent);
void ui_chip_set_text(lvq::Obj *chip, const char *text);
lvq::Obj *ui_chip_get_label(lvq::Obj *chip);
