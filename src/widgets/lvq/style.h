/*
 * Declares the property table and what is built on it. LVQ_STYLE_PROPS is the single list of
 * properties, and expanding it with different macros yields the ids, the flag lookup and the typed
 * accessors, so these cannot drift apart. Values of any type travel as a StyleValue, packed by
 * style_value and unpacked by style_value_as with the type from the table. A Style collects such
 * values, and the obj_ functions attach them to objects and refresh those objects. The theme
 * functions hand out ready-made Styles for the same calls.
 */
#pragma once
// Style properties, Style objects and their resolution on an object.
//
// A property is an id plus a value. An object holds local properties per selector (part | state)
// and a list of added (Style *, selector) pairs. get(prop, part) in the object's current state:
// among the entries of that part whose state bits are all present, the highest state value wins;
// on a tie local beats added and a later-added style beats an earlier one; an inherited property
// that nothing matches comes from the parent's main part; otherwise the default.
#include "widgets/lvq/types.h"

#include <type_traits>
#include <utility>
#include <vector>

namespace lvq {

// Obj and Font appear here only behind pointers, so forward declarations are enough and their
// headers stay out.
class Obj;
struct Font;

using style_prop_t = uint16_t;

// Carries a value of any table type. Pointer types use ptr and the rest use num, while the other
// member stays zero or null, so a default StyleValue reads as zero, false or null for either kind.
struct StyleValue {
    int32_t num = 0;
    const void *ptr = nullptr;
};

// Property flags.
inline constexpr uint8_t LVQ_PROP_INHERIT = 1;  // taken from the parent when unset
// The flags are single bits that a table row can combine: text_font has INHERIT | LAYOUT, 1 | 2 =
// 3.
inline constexpr uint8_t LVQ_PROP_LAYOUT = 2;   // changes geometry: marks the layout dirty
// Marks the layout dirty on a change, just as the other two flags do.
inline constexpr uint8_t LVQ_PROP_EXT_DRAW = 4; // draws outside the object (shadow)

// X(name, ID, C type, flags)
#define LVQ_STYLE_PROPS(X)                                                                                   \
    X(width, WIDTH, coord_t, LVQ_PROP_LAYOUT)                                                                \
    X(min_width, MIN_WIDTH, coord_t, LVQ_PROP_LAYOUT)                                                        \
    X(max_width, MAX_WIDTH, coord_t, LVQ_PROP_LAYOUT)                                                        \
    X(height, HEIGHT, coord_t, LVQ_PROP_LAYOUT)                                                              \
    X(min_height, MIN_HEIGHT, coord_t, LVQ_PROP_LAYOUT)                                                      \
    X(max_height, MAX_HEIGHT, coord_t, LVQ_PROP_LAYOUT)                                                      \
    X(x, X, coord_t, LVQ_PROP_LAYOUT)                                                                        \
    X(y, Y, coord_t, LVQ_PROP_LAYOUT)                                                                        \
    X(align, ALIGN, align_t, LVQ_PROP_LAYOUT)                                                                \
    X(translate_x, TRANSLATE_X, coord_t, LVQ_PROP_LAYOUT)                                                    \
    X(translate_y, TRANSLATE_Y, coord_t, LVQ_PROP_LAYOUT)                                                    \
    X(transform_zoom, TRANSFORM_ZOOM, coord_t, 0)                                                            \
    X(transform_angle, TRANSFORM_ANGLE, coord_t, 0)                                                          \
    X(pad_top, PAD_TOP, coord_t, LVQ_PROP_LAYOUT)                                                            \
    X(pad_bottom, PAD_BOTTOM, coord_t, LVQ_PROP_LAYOUT)                                                      \
    X(pad_left, PAD_LEFT, coord_t, LVQ_PROP_LAYOUT)                                                          \
    X(pad_right, PAD_RIGHT, coord_t, LVQ_PROP_LAYOUT)                                                        \
    X(pad_row, PAD_ROW, coord_t, LVQ_PROP_LAYOUT)                                                            \
    X(pad_column, PAD_COLUMN, coord_t, LVQ_PROP_LAYOUT)                                                      \
    X(bg_color, BG_COLOR, color_t, 0)                                                                        \
    X(bg_opa, BG_OPA, opa_t, 0)                                                                              \
    X(border_color, BORDER_COLOR, color_t, 0)                                                                \
    X(border_opa, BORDER_OPA, opa_t, 0)                                                                      \
    X(border_width, BORDER_WIDTH, coord_t, LVQ_PROP_LAYOUT)                                                  \
    X(border_side, BORDER_SIDE, int32_t, 0)                                                                  \
    X(border_post, BORDER_POST, bool, 0)                                                                     \
    X(shadow_width, SHADOW_WIDTH, coord_t, LVQ_PROP_EXT_DRAW)                                                \
    X(shadow_ofs_x, SHADOW_OFS_X, coord_t, LVQ_PROP_EXT_DRAW)                                                \
    X(shadow_ofs_y, SHADOW_OFS_Y, coord_t, LVQ_PROP_EXT_DRAW)                                                \
    X(shadow_spread, SHADOW_SPREAD, coord_t, LVQ_PROP_EXT_DRAW)                                              \
    X(shadow_color, SHADOW_COLOR, color_t, LVQ_PROP_EXT_DRAW)                                                \
    X(shadow_opa, SHADOW_OPA, opa_t, LVQ_PROP_EXT_DRAW)                                                      \
    X(img_opa, IMG_OPA, opa_t, 0)                                                                            \
    X(img_recolor, IMG_RECOLOR, color_t, 0)                                                                  \
    X(img_recolor_opa, IMG_RECOLOR_OPA, opa_t, 0)                                                            \
    X(line_width, LINE_WIDTH, coord_t, 0)                                                                    \
    X(line_dash_width, LINE_DASH_WIDTH, coord_t, 0)                                                          \
    X(line_dash_gap, LINE_DASH_GAP, coord_t, 0)                                                              \
    X(line_rounded, LINE_ROUNDED, bool, 0)                                                                   \
    X(line_color, LINE_COLOR, color_t, 0)                                                                    \
    X(line_opa, LINE_OPA, opa_t, 0)                                                                          \
    X(arc_width, ARC_WIDTH, coord_t, 0)                                                                      \
    X(arc_rounded, ARC_ROUNDED, bool, 0)                                                                     \
    X(arc_color, ARC_COLOR, color_t, 0)                                                                      \
    X(arc_opa, ARC_OPA, opa_t, 0)                                                                            \
    X(text_color, TEXT_COLOR, color_t, LVQ_PROP_INHERIT)                                                     \
    X(text_opa, TEXT_OPA, opa_t, LVQ_PROP_INHERIT)                                                           \
    X(text_font, TEXT_FONT, const Font *, LVQ_PROP_INHERIT | LVQ_PROP_LAYOUT)                                \
    X(text_letter_space, TEXT_LETTER_SPACE, coord_t, LVQ_PROP_INHERIT | LVQ_PROP_LAYOUT)                     \
    X(text_line_space, TEXT_LINE_SPACE, coord_t, LVQ_PROP_INHERIT | LVQ_PROP_LAYOUT)                         \
    X(text_align, TEXT_ALIGN, int32_t, LVQ_PROP_INHERIT | LVQ_PROP_LAYOUT)                                   \
    X(radius, RADIUS, coord_t, 0)                                                                            \
    X(clip_corner, CLIP_CORNER, bool, 0)                                                                     \
    X(opa, OPA, opa_t, LVQ_PROP_INHERIT)                                                                     \
    X(color_filter_opa, COLOR_FILTER_OPA, opa_t, 0)                                                          \
    X(anim_time, ANIM_TIME, uint32_t, 0)                                                                     \
    X(anim_speed, ANIM_SPEED, uint32_t, 0)                                                                   \
    X(layout, LAYOUT, int32_t, LVQ_PROP_LAYOUT)                                                              \
    X(flex_flow, FLEX_FLOW, int32_t, LVQ_PROP_LAYOUT)                                                        \
    X(flex_main_place, FLEX_MAIN_PLACE, int32_t, LVQ_PROP_LAYOUT)                                            \
    X(flex_cross_place, FLEX_CROSS_PLACE, int32_t, LVQ_PROP_LAYOUT)                                          \
    X(flex_track_place, FLEX_TRACK_PLACE, int32_t, LVQ_PROP_LAYOUT)                                          \
    X(flex_grow, FLEX_GROW, uint8_t, LVQ_PROP_LAYOUT)                                                        \
    X(grid_column_dsc_array, GRID_COLUMN_DSC_ARRAY, const coord_t *, LVQ_PROP_LAYOUT)                        \
    X(grid_row_dsc_array, GRID_ROW_DSC_ARRAY, const coord_t *, LVQ_PROP_LAYOUT)                              \
    X(grid_column_align, GRID_COLUMN_ALIGN, int32_t, LVQ_PROP_LAYOUT)                                        \
    X(grid_row_align, GRID_ROW_ALIGN, int32_t, LVQ_PROP_LAYOUT)                                              \
    X(grid_cell_column_pos, GRID_CELL_COLUMN_POS, int32_t, LVQ_PROP_LAYOUT)                                  \
    X(grid_cell_column_span, GRID_CELL_COLUMN_SPAN, int32_t, LVQ_PROP_LAYOUT)                                \
    X(grid_cell_x_align, GRID_CELL_X_ALIGN, int32_t, LVQ_PROP_LAYOUT)                                        \
    X(grid_cell_row_pos, GRID_CELL_ROW_POS, int32_t, LVQ_PROP_LAYOUT)                                        \
    X(grid_cell_row_span, GRID_CELL_ROW_SPAN, int32_t, LVQ_PROP_LAYOUT)                                      \
    X(grid_cell_y_align, GRID_CELL_Y_ALIGN, int32_t, LVQ_PROP_LAYOUT)

// Ids follow the order of the table, starting at 1: width is 1, min_width 2, max_width 3, height
// 4. Inserting or moving a row renumbers the rows after it, so ids should not be stored outside
// the program. 0 stays free to mean no particular property.
enum : style_prop_t {
    LV_STYLE_PROP_INV = 0,
#define LVQ_X(name, ID, T, F) LV_STYLE_##ID,
    // Each row adds one enumerator with its own comma, which leaves LV_STYLE_LAST_BUILT_IN_PROP
    // one past the last real id.
    LVQ_STYLE_PROPS(LVQ_X)
#undef LVQ_X
        LV_STYLE_LAST_BUILT_IN_PROP,
};

// Returns the LVQ_PROP_ bits of the row, or 0 for an id without one.
uint8_t style_prop_flags(style_prop_t prop);
// The value used when no style sets the property, without regard to any object.
StyleValue style_prop_default(style_prop_t prop);

// Conversions between typed values and StyleValue.
template <class T> inline StyleValue style_value(T v) {
    // The branch not chosen is discarded at compile time, which is needed because a pointer cannot
    // be static_cast to int32_t. Numbers, bools and enums all go into num. A uint32_t above the
    // int32_t range is stored as a negative number, for example 3000000000 as -1294967296, and
    // turns back into 3000000000 when read as uint32_t.
    if constexpr (std::is_pointer_v<T>)
        return StyleValue{0, static_cast<const void *>(v)};
    else
        return StyleValue{static_cast<int32_t>(v), nullptr};
}
// T must be of the same kind as the type the value was packed with: a number read as a pointer
// gives null, and a pointer read as a number gives 0. Pointer types must point to const, since
// static_cast cannot drop the const of ptr.
template <class T> inline T style_value_as(const StyleValue &v) {
    if constexpr (std::is_pointer_v<T>)
        return static_cast<T>(v.ptr);
    else if constexpr (std::is_same_v<T, bool>)
        return v.num != 0;
    else
        return static_cast<T>(v.num);
}

// lv_style_t: a small list of properties, shared by the objects it is added to.
class Style {
public:
    // On a miss, out is left untouched. The resolution code relies on this, as it passes the same
    // out to one style after another and must keep the best value found so far.
    bool get(style_prop_t prop, StyleValue *out) const {
        for (const auto &p : props_)
            if (p.first == prop) {
                *out = p.second;
                return true;
            }
        return false;
    }
    // Tells a property that was set to zero from one that was never set, without copying the
    // value.
    bool has(style_prop_t prop) const {
        for (const auto &p : props_)
            if (p.first == prop) return true;
        return false;
    }
    // Replaces the value if the property is present, otherwise appends it. The id is not checked
    // against the table.
    void set(style_prop_t prop, StyleValue v);
    // Returns false if the property was not set.
    bool remove(style_prop_t prop);
    // Objects that hold this Style keep it in their lists; they find nothing in it from now on and
    // fall through to their other styles or defaults.
    void reset() { props_.clear(); }
    bool empty() const { return props_.empty(); }
    // Gives a view of the live list, not a copy: a later set, remove or reset can invalidate
    // iterators and references taken from it.
    const std::vector<std::pair<style_prop_t, StyleValue>> &props() const { return props_; }

private:
    // Holds at most one entry per property id, in the order of first setting. Lookups are linear,
    // which suits short lists, and the order has no effect on the result.
    std::vector<std::pair<style_prop_t, StyleValue>> props_;
};

// Does the same as style_reset. The Style must already be constructed, and calling this on one in
// use drops its properties.
void style_init(Style *style);
void style_reset(Style *style);
void style_set_prop(Style *style, style_prop_t prop, StyleValue value);
// True only if the property was there. Objects using the Style are not refreshed.
bool style_remove_prop(Style *style, style_prop_t prop);

// On objects.
void obj_add_style(Obj *obj, Style *style, style_selector_t selector);
// style == nullptr removes every added style of that selector; LV_PART_ANY | LV_STATE_ANY matches all.
void obj_remove_style(Obj *obj, Style *style, style_selector_t selector);
// Clears both the added styles and the local properties, theme styles included, so the object is
// left with inherited values and defaults.
void obj_remove_style_all(Obj *obj);
// After changing a Style that objects use: refresh them (nullptr: every object).
void obj_report_style_change(Style *style);
// A null obj is ignored, and so is part: the whole object is refreshed. Pass LV_STYLE_PROP_INV
// when more than one property may have changed.
void obj_refresh_style(Obj *obj, part_t part, style_prop_t prop);

// Does nothing for a null obj. A local value beats an added style only at an equal state value: a
// local one for state 0 still loses to an added one for a higher state that applies.
void obj_set_local_style_prop(Obj *obj, style_prop_t prop, StyleValue value, style_selector_t selector);
// Tells whether this exact selector sets the property locally; use obj_get_style_prop for the
// value in effect.
bool obj_get_local_style_prop(const Obj *obj, style_prop_t prop, StyleValue *value,
                              style_selector_t selector);
// True if a value was removed, in which case the object has been refreshed.
bool obj_remove_local_style_prop(Obj *obj, style_prop_t prop, style_selector_t selector);
// The value in effect for the part in the object's current state, after inheritance and defaults.
StyleValue obj_get_style_prop(const Obj *obj, part_t part, style_prop_t prop);

// Typed setters and getters: obj_set_style_<name>, obj_get_style_<name>, style_set_<name>.
#define LVQ_X(name, ID, T, F)                                                                                \
    void obj_set_style_##name(Obj *obj, T value, style_selector_t selector);                                 \
    T obj_get_style_##name(const Obj *obj, part_t part);                                                     \
    void style_set_##name(Style *style, T value);
// The C type in each row becomes the parameter and return type, so callers of these functions
// never handle a StyleValue.
LVQ_STYLE_PROPS(LVQ_X)
#undef LVQ_X

// Shorthands of the library.
void obj_set_style_pad_all(Obj *obj, coord_t value, style_selector_t selector);
void obj_set_style_pad_hor(Obj *obj, coord_t value, style_selector_t selector);
void obj_set_style_pad_ver(Obj *obj, coord_t value, style_selector_t selector);
// Sets pad_row and pad_column, the two paddings that pad_all does not touch.
void obj_set_style_pad_gap(Obj *obj, coord_t value, style_selector_t selector);
// Gives width and height the same value.
void obj_set_style_size(Obj *obj, coord_t value, style_selector_t selector);
// The Style versions take no selector; part and state are chosen when the Style is added to an
// object.
void style_set_pad_all(Style *style, coord_t value);
void style_set_pad_hor(Style *style, coord_t value);
void style_set_pad_ver(Style *style, coord_t value);
void style_set_pad_gap(Style *style, coord_t value);
void style_set_size(Style *style, coord_t value);

// The default theme (light, large display). Internal styles shared by the stock widgets.
namespace theme {
// Every theme function returns the same shared Style on each call, created on the first. Callers
// must not delete it, and an edit affects all objects that hold it once they are refreshed.
Style *scr();
Style *card();
Style *scrollbar();
// Sets only the background opacity, so it goes on top of scrollbar, which supplies colour, width
// and radius. Under the same state it must be added after scrollbar to win the tie.
Style *scrollbar_scrolled();
// Sets nothing but color_filter_opa, leaving the colours of the other styles in place.
Style *pressed();
Style *btn();
// Replaces the background and text colours only; shape, shadow and padding still come from btn.
Style *btn_checked();
Style *bg_color_primary();
Style *bg_color_primary_muted();
Style *bg_color_white();
Style *bg_color_grey();
Style *circle();
Style *knob();
Style *pad_small();
// Sets explicit zeros, which override padding from styles added earlier; leaving the properties
// unset would let that padding through.
Style *pad_zero();
Style *pad_gap();
Style *line_space_large();
Style *no_radius();
// Has no properties, like list_item_grow, transition_none and disabled.
Style *outline_none();
Style *arc_indic();
Style *arc_indic_primary();
// Uses negative padding on all sides and a white background, but sets neither opacity nor radius,
// so those must come from another style such as knob.
Style *switch_knob();
// The radius is half the default one, 10 / 2 = 5 at 130 dpi.
Style *cb_marker();
Style *cb_marker_checked();
// Zero vertical padding and gaps put the rows edge to edge, and clip_corner is switched on.
Style *list_bg();
// Draws a bottom border only, as a divider between rows.
Style *list_btn();
Style *list_item_grow();
Style *list_label();
Style *ddlist_flip();
Style *transition_none();
Style *anim_fast();
Style *line();
Style *disabled();
} // namespace theme

} // namespace lvq
