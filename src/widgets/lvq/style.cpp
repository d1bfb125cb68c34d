/*
 * Stores style properties, works out which value an object ends up with, and refreshes objects
 * when their styles change. Reads go through Obj::style_get, which asks resolve_own about one
 * object at a time, climbs the parents for inheritable properties and ends at a default. Writes to
 * an object change its local or added list and finish in style_changed. Writes to a bare Style
 * notify nobody, so obj_report_style_change has to follow once objects use it. The typed accessors
 * are generated from LVQ_STYLE_PROPS, and the theme builds its shared styles with them on first
 * use.
 */
#include "widgets/lvq/color.h"
#include "widgets/lvq/font.h"
#include "widgets/lvq/obj_p.h"

#include <algorithm>

namespace lvq {

// ---------------------------------------------------------------- properties

uint8_t style_prop_flags(style_prop_t prop) {
    // The cases are generated from the property table, so a new row there needs no edit here.
    switch (prop) {
#define LVQ_X(name, ID, T, F)                                                                                \
    case LV_STYLE_##ID:                                                                                      \
        return static_cast<uint8_t>(F);
        LVQ_STYLE_PROPS(LVQ_X)
#undef LVQ_X
    default:
        // Reached for LV_STYLE_PROP_INV and for ids outside the table. style_changed tests for
        // both itself, because a result of 0 would look like a property without side effects.
        return 0;
    }
}

StyleValue style_prop_default(style_prop_t prop) {
    // Properties without a case read as zero, false or null. A pointer property must put its
    // default in ptr, as the font does, since style_value_as reads ptr for pointer types.
    switch (prop) {
    // Obj::style_get answers for width and height from the object's own width_def and height_def
    // before it gets here, so these two serve direct callers.
    case LV_STYLE_WIDTH:
    case LV_STYLE_HEIGHT:
        return {LV_SIZE_CONTENT, nullptr};
    case LV_STYLE_MAX_WIDTH:
    case LV_STYLE_MAX_HEIGHT:
        return {LV_COORD_MAX, nullptr};
    case LV_STYLE_BG_COLOR:
        return {0xFFFF, nullptr};
    case LV_STYLE_BORDER_OPA:
    case LV_STYLE_SHADOW_OPA:
    case LV_STYLE_IMG_OPA:
    case LV_STYLE_LINE_OPA:
    case LV_STYLE_ARC_OPA:
    case LV_STYLE_TEXT_OPA:
    case LV_STYLE_OPA:
        return {LV_OPA_COVER, nullptr};
    case LV_STYLE_BORDER_SIDE:
        return {LV_BORDER_SIDE_FULL, nullptr};
    case LV_STYLE_TRANSFORM_ZOOM:
        return {256, nullptr};
    case LV_STYLE_TEXT_FONT:
        return {0, font_default()};
    case LV_STYLE_TEXT_ALIGN:
        return {LV_TEXT_ALIGN_AUTO, nullptr};
    case LV_STYLE_GRID_CELL_COLUMN_SPAN:
    case LV_STYLE_GRID_CELL_ROW_SPAN:
        return {1, nullptr};
    case LV_STYLE_GRID_CELL_X_ALIGN:
    case LV_STYLE_GRID_CELL_Y_ALIGN:
        return {LV_GRID_ALIGN_START, nullptr};
    case LV_STYLE_ARC_WIDTH:
    case LV_STYLE_LINE_WIDTH:
        return {0, nullptr};
    default:
        return {};
    }
}

void Style::set(style_prop_t prop, StyleValue v) {
    // Overwriting in place keeps one entry per property. Style::get can then stop at the first
    // hit, and remove has a single entry to erase.
    for (auto &p : props_)
        if (p.first == prop) {
            p.second = v;
            return;
        }
    props_.emplace_back(prop, v);
}

bool Style::remove(style_prop_t prop) {
    auto it = std::find_if(props_.begin(), props_.end(), [prop](const auto &p) { return p.first == prop; });
    if (it == props_.end()) return false;
    props_.erase(it);
    return true;
}

void style_init(Style *style) {
    style->reset();
}
void style_reset(Style *style) {
    style->reset();
}
void style_set_prop(Style *style, style_prop_t prop, StyleValue value) {
    style->set(prop, value);
}
bool style_remove_prop(Style *style, style_prop_t prop) {
    return style->remove(prop);
}

// ---------------------------------------------------------------- resolution

static bool resolve_own(const Obj *o, style_prop_t prop, part_t part, StyleValue *out) {
    // Looks at one object only, in its current state, and leaves the winning value in out. Entries
    // are visited in falling priority, local ones first and then added styles from newest to
    // oldest, so on equal states the first hit stands.
    const Obj::Internal &in = o->in();
    const state_t st = o->state;
    // Starts below every state value, so an entry for state 0 can still win; if it is still -1 at
    // the end, nothing matched.
    int best = -1;
    for (const auto &l : in.local) {
        if ((l.selector & LV_PART_MASK) != part) continue;
        const state_t s = static_cast<state_t>(l.selector & 0xFFFF);
        // An entry applies only if the object has all of its state bits. With an object state of
        // 0x0022, entries for 0x0002, 0x0020 and 0x0022 apply and 0x0040 does not. 0x0022 wins if
        // it sets the property, otherwise 0x0020.
        if ((s & ~st) != 0 || static_cast<int>(s) <= best) continue;
        // best moves only when the style really sets the property. An entry for a higher state
        // that lacks it must not hide a lower one that has it.
        if (l.style.get(prop, out)) best = s;
    }
    // Going backwards lets the style added last win a tie, because the <= test turns down an equal
    // state met afterwards.
    for (auto it = in.added.rbegin(); it != in.added.rend(); ++it) {
        if ((it->selector & LV_PART_MASK) != part) continue;
        const state_t s = static_cast<state_t>(it->selector & 0xFFFF);
        if ((s & ~st) != 0 || static_cast<int>(s) <= best) continue;
        if (it->style->get(prop, out)) best = s;
    }
    return best >= 0;
}

// Each pass returns, leaves the loop, switches to the main part of the same object or moves up one
// parent, so the search ends at the root at the latest. For text_color on a scrollbar part the
// order is own scrollbar part, own main part, parent's main part, grandparent's main part. Each
// ancestor is matched against its own state, so a pressed parent can pass its pressed text colour
// down.
StyleValue Obj::style_get(style_prop_t prop, part_t part) const {
    StyleValue v;
    const bool inherit = (style_prop_flags(prop) & LVQ_PROP_INHERIT) != 0;
    const Obj *o = this;
    // An inherited property of another part falls back to the object's own main part first, then
    // to the parents' main parts, as the graphics library resolves it.
    for (;;) {
        if (resolve_own(o, prop, part, &v)) return v;
        if (!inherit) break;
        if (part != LV_PART_MAIN) {
            part = LV_PART_MAIN;
            continue;
        }
        if (!o->parent_obj()) break;
        o = o->parent_obj();
    }
    // Width and height are not inherited, so the loop has looked at this object only, and its own
    // default size takes the place of the table default.
    if (prop == LV_STYLE_WIDTH) return {in_->width_def, nullptr};
    if (prop == LV_STYLE_HEIGHT) return {in_->height_def, nullptr};
    return style_prop_default(prop);
}

// The argument order differs from style_get, which takes the property first. obj must not be null.
StyleValue obj_get_style_prop(const Obj *obj, part_t part, style_prop_t prop) {
    return obj->style_get(prop, part);
}

// ---------------------------------------------------------------- changes

static void style_changed(Obj *obj, style_prop_t prop) {
    // Every change invalidates the object; the rest decides whether the layout is marked too. A
    // bg_color change has no flags and stops here, while pad_top, shadow_width and text_color each
    // carry a flag that leads to the layout call.
    obj_invalidate(obj);
    // LV_STYLE_PROP_INV stands for a change that cannot be narrowed to one property, such as
    // adding a whole style, so every flag is assumed.
    const uint8_t f = prop == LV_STYLE_PROP_INV ? 0xFF : style_prop_flags(prop);
    // Ids from LV_STYLE_LAST_BUILT_IN_PROP upwards have no table row and therefore no flags; they
    // are treated as affecting the layout.
    if (f & (LVQ_PROP_LAYOUT | LVQ_PROP_EXT_DRAW | LVQ_PROP_INHERIT) || prop >= LV_STYLE_LAST_BUILT_IN_PROP ||
        prop == LV_STYLE_PROP_INV)
        obj_mark_layout_as_dirty(obj);
    else if (prop == LV_STYLE_BORDER_POST || prop == LV_STYLE_BORDER_OPA || prop == LV_STYLE_OPA)
        obj_mark_layout_as_dirty(obj); // may need or drop the post companion
}

void obj_refresh_style(Obj *obj, part_t, style_prop_t prop) {
    if (obj) style_changed(obj, prop);
}

void obj_set_local_style_prop(Obj *obj, style_prop_t prop, StyleValue value, style_selector_t selector) {
    if (!obj) return;
    auto &local = obj->in().local;
    // Each selector has one local entry, matched by equality of the whole part and state value.
    // Further properties for the same selector join its existing Style.
    auto it = std::find_if(local.begin(), local.end(),
                           [selector](const auto &l) { return l.selector == selector; });
    if (it == local.end()) {
        local.push_back({selector, Style{}});
        // push_back may move the vector's storage and end the validity of the old iterator, so it
        // is taken anew.
        it = local.end() - 1;
    }
    it->style.set(prop, value);
    style_changed(obj, prop);
}

bool obj_get_local_style_prop(const Obj *obj, style_prop_t prop, StyleValue *value,
                              style_selector_t selector) {
    if (!obj) return false;
    // Reads only what was stored under exactly this selector, with no state matching, inheritance
    // or default. When the result is false, value is left untouched.
    for (const auto &l : obj->in().local)
        if (l.selector == selector) return l.style.get(prop, value);
    return false;
}

bool obj_remove_local_style_prop(Obj *obj, style_prop_t prop, style_selector_t selector) {
    if (!obj) return false;
    // An entry whose Style becomes empty stays in the list, where it matches no property and is
    // reused by the next set for that selector. Only a real removal causes a refresh.
    for (auto &l : obj->in().local)
        if (l.selector == selector && l.style.remove(prop)) {
            style_changed(obj, prop);
            return true;
        }
    return false;
}

void obj_add_style(Obj *obj, Style *style, style_selector_t selector) {
    if (!obj || !style) return;
    // The object keeps the pointer, so the Style must live as long as it is listed here.
    // Duplicates are not filtered: the same pair can be listed twice, and obj_remove_style then
    // takes out both.
    obj->in().added.push_back({style, selector});
    style_changed(obj, LV_STYLE_PROP_INV);
}

static bool selector_matches(style_selector_t entry, style_selector_t selector) {
    // Serves removal, so states must be equal, unlike the subset test in resolve_own. Asking for a
    // part with state 0 leaves that part's entries for other states alone. LV_PART_ANY and
    // LV_STATE_ANY each switch off their own test.
    const part_t part = selector & LV_PART_MASK;
    const state_t state = static_cast<state_t>(selector & 0xFFFF);
    if (part != LV_PART_ANY && (entry & LV_PART_MASK) != part) return false;
    if (state != LV_STATE_ANY && (entry & 0xFFFF) != state) return false;
    return true;
}

void obj_remove_style(Obj *obj, Style *style, style_selector_t selector) {
    if (!obj) return;
    auto &in = obj->in();
    // A null style matches every added style under the selector. remove_if keeps the remaining
    // entries in their order, which matters because position decides ties.
    in.added.erase(std::remove_if(in.added.begin(), in.added.end(),
                                  [&](const auto &a) {
                                      return (!style || a.style == style) &&
                                             selector_matches(a.selector, selector);
                                  }),
                   in.added.end());
    // Local properties go as well, but only when no particular style was named.
    if (!style)
        in.local.erase(std::remove_if(in.local.begin(), in.local.end(),
                                      [&](const auto &l) { return selector_matches(l.selector, selector); }),
                       in.local.end());
    style_changed(obj, LV_STYLE_PROP_INV);
}

void obj_remove_style_all(Obj *obj) {
    // The two wildcards match every selector, and the null style extends the removal to the local
    // properties.
    obj_remove_style(obj, nullptr, LV_PART_ANY | LV_STATE_ANY);
}

void obj_report_style_change(Style *style) {
    // A Style holds no list of its users, so every object in the registry is searched for the
    // pointer.
    for (Obj *o : obj_registry_snapshot()) {
        if (!style) {
            style_changed(o, LV_STYLE_PROP_INV);
            continue;
        }
        for (const auto &a : o->in().added)
            if (a.style == style) {
                style_changed(o, LV_STYLE_PROP_INV);
                // One refresh covers the whole object, even if the style was added under several
                // selectors.
                break;
            }
    }
}

// ---------------------------------------------------------------- typed accessors

#define LVQ_X(name, ID, T, F)                                                                                \
    void obj_set_style_##name(Obj *obj, T value, style_selector_t selector) {                                \
        obj_set_local_style_prop(obj, LV_STYLE_##ID, style_value<T>(value), selector);                       \
    }                                                                                                        \
    T obj_get_style_##name(const Obj *obj, part_t part) {                                                    \
        return obj->style<T>(LV_STYLE_##ID, part);                                                           \
    }                                                                                                        \
    void style_set_##name(Style *style, T value) {                                                           \
        style->set(LV_STYLE_##ID, style_value<T>(value));                                                    \
    }
// Each row yields three functions. For bg_color, obj_set_style_bg_color writes a local property
// and refreshes the object, obj_get_style_bg_color reads the value through the object, and
// style_set_bg_color edits a Style without telling any object.
LVQ_STYLE_PROPS(LVQ_X)
#undef LVQ_X

void obj_set_style_pad_all(Obj *obj, coord_t v, style_selector_t sel) {
    // Covers the four sides only; pad_row and pad_column are set by obj_set_style_pad_gap. Each
    // call is a complete local write, so the object is refreshed four times.
    obj_set_style_pad_top(obj, v, sel);
    obj_set_style_pad_bottom(obj, v, sel);
    obj_set_style_pad_left(obj, v, sel);
    obj_set_style_pad_right(obj, v, sel);
}
void obj_set_style_pad_hor(Obj *obj, coord_t v, style_selector_t sel) {
    obj_set_style_pad_left(obj, v, sel);
    obj_set_style_pad_right(obj, v, sel);
}
void obj_set_style_pad_ver(Obj *obj, coord_t v, style_selector_t sel) {
    obj_set_style_pad_top(obj, v, sel);
    obj_set_style_pad_bottom(obj, v, sel);
}
void obj_set_style_pad_gap(Obj *obj, coord_t v, style_selector_t sel) {
    obj_set_style_pad_row(obj, v, sel);
    obj_set_style_pad_column(obj, v, sel);
}
void obj_set_style_size(Obj *obj, coord_t v, style_selector_t sel) {
    obj_set_style_width(obj, v, sel);
    obj_set_style_height(obj, v, sel);
}
void style_set_pad_all(Style *s, coord_t v) {
    // Writes to the Style alone, so objects already using it are not refreshed.
    style_set_pad_top(s, v);
    style_set_pad_bottom(s, v);
    style_set_pad_left(s, v);
    style_set_pad_right(s, v);
}
void style_set_pad_hor(Style *s, coord_t v) {
    style_set_pad_left(s, v);
    style_set_pad_right(s, v);
}
void style_set_pad_ver(Style *s, coord_t v) {
    style_set_pad_top(s, v);
    style_set_pad_bottom(s, v);
}
void style_set_pad_gap(Style *s, coord_t v) {
    style_set_pad_row(s, v);
    style_set_pad_column(s, v);
}
void style_set_size(Style *s, coord_t v) {
    style_set_width(s, v);
    style_set_height(s, v);
}

// ---------------------------------------------------------------- the default theme
// Light mode, large display, at 130 dpi. Colours: primary 0x24BE (blue), secondary 0xF206 (red),
// grey 0xE71C (lighten 2), text 0x2104 (darken 4), scrollbar 0x9CF3 (grey).

namespace theme {

namespace {

constexpr color_t PRIMARY = 0x24BE;
constexpr color_t SECONDARY = 0xF206;
constexpr color_t GREY = 0xE71C;
constexpr color_t TEXT = 0x2104;
// Also the card's line colour and the button's shadow colour, so a change reaches beyond
// scrollbars.
constexpr color_t SCROLLBAR = 0x9CF3;
constexpr color_t SCREEN_BG = 0xF7BE;
const coord_t PAD_DEF = dpx(25);    // 20
const coord_t PAD_SMALL = dpx(14);  // 11
const coord_t PAD_TINY = dpx(5);    // 4
const coord_t RADIUS_DEF = dpx(12); // 10

// A plain function pointer is enough, because the init lambdas capture nothing and the constants
// they use sit at namespace scope. The Style is never deleted, so pointers held by objects stay
// valid until the program ends.
Style *make(void (*init)(Style *)) {
    Style *s = new Style;
    init(s);
    return s;
}

} // namespace

// Each function builds its Style on the first call and returns the same pointer from then on,
// which obj_remove_style needs since it compares pointers. The body is a macro argument, and
// braces do not protect commas there: write one call per statement and keep commas inside
// parentheses.
#define LVQ_THEME_STYLE(name, body)                                                                          \
    Style *name() {                                                                                          \
        static Style *s = make([](Style *st) { body });                                                      \
        return s;                                                                                            \
    }

// text_color is inheritable, so setting it on a screen reaches every descendant that finds no
// nearer value. In the styles below, pad_row and pad_column appear next to pad_all because pad_all
// leaves them out. Bodies that only cast st to void define styles without properties; adding one
// changes no resolved value, but it is still a distinct pointer to add and remove.
LVQ_THEME_STYLE(scr, {
    style_set_bg_opa(st, LV_OPA_COVER);
    style_set_bg_color(st, SCREEN_BG);
    style_set_text_color(st, TEXT);
    style_set_pad_row(st, PAD_SMALL);
    style_set_pad_column(st, PAD_SMALL);
})

LVQ_THEME_STYLE(card, {
    style_set_radius(st, RADIUS_DEF);
    style_set_bg_opa(st, LV_OPA_COVER);
    style_set_bg_color(st, 0xFFFF);
    style_set_border_color(st, GREY);
    style_set_border_width(st, dpx(2));
    style_set_border_post(st, true);
    style_set_text_color(st, TEXT);
    style_set_pad_all(st, PAD_DEF);
    style_set_pad_row(st, PAD_SMALL);
    style_set_pad_column(st, PAD_SMALL);
    style_set_line_color(st, SCROLLBAR);
    style_set_line_width(st, dpx(1));
})

LVQ_THEME_STYLE(scrollbar, {
    style_set_bg_color(st, SCROLLBAR);
    style_set_radius(st, LV_RADIUS_CIRCLE);
    style_set_pad_all(st, dpx(7));
    style_set_width(st, dpx(5));
    style_set_bg_opa(st, LV_OPA_40);
})

LVQ_THEME_STYLE(scrollbar_scrolled, { style_set_bg_opa(st, LV_OPA_COVER); })

LVQ_THEME_STYLE(pressed, { style_set_color_filter_opa(st, 35); })

LVQ_THEME_STYLE(btn, {
    style_set_radius(st, dpx(16));
    style_set_bg_opa(st, LV_OPA_COVER);
    style_set_bg_color(st, PRIMARY);
    style_set_shadow_color(st, SCROLLBAR);
    style_set_shadow_width(st, dpx(3));
    style_set_shadow_opa(st, LV_OPA_50);
    style_set_shadow_ofs_y(st, dpx(3));
    style_set_text_color(st, 0xFFFF);
    style_set_pad_hor(st, PAD_DEF);
    style_set_pad_ver(st, PAD_SMALL);
    style_set_pad_column(st, dpx(5));
    style_set_pad_row(st, dpx(5));
})

LVQ_THEME_STYLE(btn_checked, {
    style_set_bg_color(st, SECONDARY);
    style_set_text_color(st, 0xFFFF);
})

LVQ_THEME_STYLE(bg_color_primary, {
    style_set_bg_color(st, PRIMARY);
    style_set_text_color(st, 0xFFFF);
    style_set_bg_opa(st, LV_OPA_COVER);
})

LVQ_THEME_STYLE(bg_color_primary_muted, {
    style_set_bg_color(st, PRIMARY);
    style_set_text_color(st, PRIMARY);
    style_set_bg_opa(st, LV_OPA_20);
})

LVQ_THEME_STYLE(bg_color_white, {
    style_set_bg_color(st, 0xFFFF);
    style_set_bg_opa(st, LV_OPA_COVER);
    style_set_text_color(st, TEXT);
})

LVQ_THEME_STYLE(bg_color_grey, {
    style_set_bg_color(st, GREY);
    style_set_bg_opa(st, LV_OPA_COVER);
    style_set_text_color(st, TEXT);
})

LVQ_THEME_STYLE(circle, { style_set_radius(st, LV_RADIUS_CIRCLE); })

LVQ_THEME_STYLE(knob, {
    style_set_bg_color(st, PRIMARY);
    style_set_bg_opa(st, LV_OPA_COVER);
    style_set_pad_all(st, dpx(6));
    style_set_radius(st, LV_RADIUS_CIRCLE);
})

LVQ_THEME_STYLE(pad_small, {
    style_set_pad_all(st, PAD_SMALL);
    style_set_pad_gap(st, PAD_SMALL);
})

LVQ_THEME_STYLE(pad_zero, {
    style_set_pad_all(st, 0);
    style_set_pad_row(st, 0);
    style_set_pad_column(st, 0);
})

LVQ_THEME_STYLE(pad_gap, {
    style_set_pad_row(st, dpx(10));
    style_set_pad_column(st, dpx(10));
})

LVQ_THEME_STYLE(line_space_large, { style_set_text_line_space(st, dpx(20)); })

LVQ_THEME_STYLE(no_radius, { style_set_radius(st, 0); })

LVQ_THEME_STYLE(outline_none, { (void)st; })

LVQ_THEME_STYLE(arc_indic, {
    style_set_arc_color(st, GREY);
    style_set_arc_width(st, dpx(15));
    style_set_arc_rounded(st, true);
})

LVQ_THEME_STYLE(arc_indic_primary, { style_set_arc_color(st, PRIMARY); })

LVQ_THEME_STYLE(switch_knob, {
    style_set_pad_all(st, -dpx(4));
    style_set_bg_color(st, 0xFFFF);
})

LVQ_THEME_STYLE(cb_marker, {
    style_set_pad_all(st, dpx(3));
    style_set_border_width(st, dpx(2));
    style_set_border_color(st, PRIMARY);
    style_set_bg_color(st, 0xFFFF);
    style_set_bg_opa(st, LV_OPA_COVER);
    style_set_radius(st, RADIUS_DEF / 2);
})

LVQ_THEME_STYLE(cb_marker_checked, {
    style_set_text_color(st, 0xFFFF);
    style_set_text_font(st, font_montserrat(14));
})

LVQ_THEME_STYLE(list_bg, {
    style_set_pad_hor(st, PAD_DEF);
    style_set_pad_ver(st, 0);
    style_set_pad_gap(st, 0);
    style_set_clip_corner(st, true);
})

LVQ_THEME_STYLE(list_btn, {
    style_set_border_width(st, dpx(1));
    style_set_border_color(st, GREY);
    style_set_border_side(st, LV_BORDER_SIDE_BOTTOM);
    style_set_pad_all(st, PAD_SMALL);
    style_set_pad_column(st, PAD_SMALL);
})

LVQ_THEME_STYLE(list_item_grow, { (void)st; })

LVQ_THEME_STYLE(list_label, { style_set_pad_all(st, PAD_SMALL); })

LVQ_THEME_STYLE(ddlist_flip, { style_set_transform_angle(st, 1800); })

LVQ_THEME_STYLE(transition_none, { (void)st; })

LVQ_THEME_STYLE(anim_fast, { style_set_anim_time(st, 120); })

LVQ_THEME_STYLE(line, {
    style_set_line_width(st, 1);
    style_set_line_color(st, TEXT);
})

LVQ_THEME_STYLE(disabled, { (void)st; })

#undef LVQ_THEME_STYLE

} // namespace theme

} // namespace lvq
