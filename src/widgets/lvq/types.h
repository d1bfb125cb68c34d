/*
 * Gives lvq its shared numbers: integer aliases, named constants, the area and point structs, and
 * small functions that pack and unpack encoded values. A coord_t can carry a pixel count, a
 * percentage, the content size or a grid track, told apart by its value alone, so callers test the
 * kind before taking the number out. Some constant groups are bits to be joined with |, others are
 * plain numbering, where joining two gives a different member. The aliases are ordinary integers
 * to the compiler, which does not reject a part passed where a state belongs.
 */
#pragma once
// Basic types and constants of lvq, spelled as the graphics library spells them so that page code
// translates name for name: lv_coord_t -> lvq::coord_t, LV_PCT -> lvq::LV_PCT, and so on.
#include <cstdint>

namespace lvq {

using coord_t = int32_t;
using opa_t = uint8_t;
using color_t = uint16_t; // RGB565 everywhere; QColor only at paint time
using state_t = uint16_t;
using part_t = uint32_t;
using style_selector_t = uint32_t;
using event_code_t = uint32_t;
using obj_flag_t = uint32_t;
using dir_t = uint8_t;
using align_t = uint8_t;

enum class Res { Ok, Inv }; // Inv: the object was deleted while handling an event

// ---- coordinates: the library's encoding of percentages and content size ----
inline constexpr coord_t LV_COORD_TYPE_SHIFT = 13;
// Bits 13 and 14 (0x6000) hold the type, which leaves the 13 bits below for the number.
inline constexpr coord_t LV_COORD_TYPE_MASK = 3 << LV_COORD_TYPE_SHIFT;
inline constexpr coord_t LV_COORD_TYPE_SPECIAL = 1 << LV_COORD_TYPE_SHIFT;
// 8191, the largest pixel value that leaves both type bits clear.
inline constexpr coord_t LV_COORD_MAX = (1 << LV_COORD_TYPE_SHIFT) - 1;
inline constexpr coord_t LV_COORD_MIN = -LV_COORD_MAX;

// Both type bits are compared, not just bit 13: a small negative such as -1 has both set in two's
// complement and must still count as a plain pixel value.
constexpr bool coord_is_special(coord_t x) {
    return (x & LV_COORD_TYPE_MASK) == LV_COORD_TYPE_SPECIAL;
}
// Meant for values that passed coord_is_special. On a negative pixel value it clears bits that
// belong to the number, so -1 would become -24577.
constexpr coord_t coord_plain(coord_t x) {
    return x & ~LV_COORD_TYPE_MASK;
}
constexpr coord_t coord_set_special(coord_t x) {
    return x | LV_COORD_TYPE_SPECIAL;
}
// Negative percentages are stored above 1000, because the number part has no sign: 50 becomes 8192
// + 50 = 8242, and -20 becomes 8192 + 1020 = 9212. The input must stay within -1000 to 1000; 1001
// would read back as -1.
constexpr coord_t LV_PCT(coord_t x) {
    return x < 0 ? coord_set_special(1000 - x) : coord_set_special(x);
}
// The limit of 2000 is the code of -1000 %, the last percentage; the content size uses 2001 and so
// is special without being a percentage.
constexpr bool coord_is_pct(coord_t x) {
    return coord_is_special(x) && coord_plain(x) <= 2000;
}
// Undoes LV_PCT: 9212 has the plain part 1020, which gives 1000 - 1020 = -20. The result means
// something only when coord_is_pct holds.
constexpr coord_t coord_get_pct(coord_t x) {
    return coord_plain(x) > 1000 ? 1000 - coord_plain(x) : coord_plain(x);
}
// 8192 + 2001 = 10193, one past the percentage codes.
inline constexpr coord_t LV_SIZE_CONTENT = coord_set_special(2001);
constexpr bool coord_is_content(coord_t x) {
    return x == LV_SIZE_CONTENT;
}
// Lies above LV_COORD_MAX with both type bits set, so coord_is_special is false for it and it
// works as a very large radius.
inline constexpr coord_t LV_RADIUS_CIRCLE = 0x7FFF;

// The library's dpi scaling at 130 dpi: dpx(n) = max(1, (130 n + 80) / 160).
inline constexpr coord_t LV_DPI_DEF = 130;
// Adding 80, half of 160, rounds to the nearest pixel: dpx(10) is 1380 / 160 = 8. Zero stays zero
// so that "no padding" remains none, while any other small size keeps at least one pixel; negative
// input also ends at 1.
constexpr coord_t dpx(coord_t n) {
    return n == 0 ? 0 : ((LV_DPI_DEF * n + 80) / 160 > 1 ? (LV_DPI_DEF * n + 80) / 160 : 1);
}

// Inclusive area, like lv_area_t. Display coordinates unless a function says local.
struct Area {
    // The default is an empty area: with x2 = -1 the width is 0 and contains() is false for every
    // point.
    coord_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
    // Both end columns belong to the area, hence the + 1: x1 = 10 and x2 = 19 make a width of 10.
    constexpr coord_t width() const { return x2 - x1 + 1; }
    constexpr coord_t height() const { return y2 - y1 + 1; }
    constexpr bool contains(coord_t x, coord_t y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
    // Compares the four corners, so two empty areas with different corners are not equal.
    constexpr bool operator==(const Area &) const = default;
};
struct Point {
    coord_t x = 0, y = 0;
    constexpr bool operator==(const Point &) const = default;
};

// Pointer form of Area::width() for translated page code; the pointer must not be null.
inline coord_t area_get_width(const Area *a) {
    return a->width();
}
inline coord_t area_get_height(const Area *a) {
    return a->height();
}
// The corners are stored as given, without sorting; x2 below x1 - 1 yields a negative width.
inline void area_set(Area *a, coord_t x1, coord_t y1, coord_t x2, coord_t y2) {
    *a = {x1, y1, x2, y2};
}
// Both corners move by the same amount, so the size stays. The new value is built in full from the
// old corners before it is assigned.
inline void area_move(Area *a, coord_t dx, coord_t dy) {
    *a = {a->x1 + dx, a->y1 + dy, a->x2 + dx, a->y2 + dy};
}
// The amounts apply to each side, so the width grows by twice w: 10 to 19 with w = 2 becomes 8 to
// 21, 14 wide. Negative amounts shrink the area and can turn it inside out.
inline void area_increase(Area *a, coord_t w, coord_t h) {
    *a = {a->x1 - w, a->y1 - h, a->x2 + w, a->y2 + h};
}
bool area_intersect(Area *out, const Area *a, const Area *b);

// ---- opacity ----
inline constexpr opa_t LV_OPA_TRANSP = 0;
inline constexpr opa_t LV_OPA_0 = 0;
// The named steps are percentages of 255 with the fraction dropped: 10 % is 25.5, stored as 25,
// and 50 % is 127.
inline constexpr opa_t LV_OPA_10 = 25;
inline constexpr opa_t LV_OPA_20 = 51;
inline constexpr opa_t LV_OPA_30 = 76;
inline constexpr opa_t LV_OPA_40 = 102;
inline constexpr opa_t LV_OPA_50 = 127;
inline constexpr opa_t LV_OPA_60 = 153;
inline constexpr opa_t LV_OPA_70 = 178;
inline constexpr opa_t LV_OPA_80 = 204;
inline constexpr opa_t LV_OPA_90 = 229;
inline constexpr opa_t LV_OPA_100 = 255;
inline constexpr opa_t LV_OPA_COVER = 255;
// In the graphics library these two are cut-offs near the ends of the range, where drawing may
// treat an opacity as fully transparent or fully covering.
inline constexpr opa_t LV_OPA_MIN = 2;
inline constexpr opa_t LV_OPA_MAX = 253;

// ---- parts and states (selector = part | state) ----
inline constexpr part_t LV_PART_MAIN = 0x000000;
// Parts are numbers in bits 16 to 23, clear of the 16 state bits, so LV_PART_KNOB |
// LV_STATE_PRESSED is 0x030020. Two parts must not be joined: scrollbar | indicator equals the
// knob.
inline constexpr part_t LV_PART_SCROLLBAR = 0x010000;
inline constexpr part_t LV_PART_INDICATOR = 0x020000;
inline constexpr part_t LV_PART_KNOB = 0x030000;
inline constexpr part_t LV_PART_SELECTED = 0x040000;
inline constexpr part_t LV_PART_ITEMS = 0x050000;
inline constexpr part_t LV_PART_TICKS = 0x060000;
inline constexpr part_t LV_PART_CURSOR = 0x070000;
// Own parts can use 0x080000 to 0x0E0000 in steps of 0x010000; the next value is LV_PART_ANY.
inline constexpr part_t LV_PART_CUSTOM_FIRST = 0x080000;
inline constexpr part_t LV_PART_ANY = 0x0F0000;
inline constexpr uint32_t LV_PART_MASK = 0xFF0000;

inline constexpr state_t LV_STATE_DEFAULT = 0x0000;
// Each state is one bit, so an object can be in several at once: checked and pressed together are
// 0x0021. The default state is the absence of them all.
inline constexpr state_t LV_STATE_CHECKED = 0x0001;
inline constexpr state_t LV_STATE_FOCUSED = 0x0002;
inline constexpr state_t LV_STATE_FOCUS_KEY = 0x0004;
inline constexpr state_t LV_STATE_EDITED = 0x0008;
inline constexpr state_t LV_STATE_HOVERED = 0x0010;
inline constexpr state_t LV_STATE_PRESSED = 0x0020;
inline constexpr state_t LV_STATE_SCROLLED = 0x0040;
inline constexpr state_t LV_STATE_DISABLED = 0x0080;
inline constexpr state_t LV_STATE_USER_1 = 0x1000;
inline constexpr state_t LV_STATE_USER_2 = 0x2000;
inline constexpr state_t LV_STATE_USER_3 = 0x4000;
inline constexpr state_t LV_STATE_USER_4 = 0x8000;
inline constexpr state_t LV_STATE_ANY = 0xFFFF;

// ---- object flags ----
inline constexpr obj_flag_t LV_OBJ_FLAG_HIDDEN = 1u << 0;
// Each flag has its own bit, so sets are joined with | and tested with &. A new flag needs a bit
// not taken below.
inline constexpr obj_flag_t LV_OBJ_FLAG_CLICKABLE = 1u << 1;
inline constexpr obj_flag_t LV_OBJ_FLAG_CLICK_FOCUSABLE = 1u << 2;
inline constexpr obj_flag_t LV_OBJ_FLAG_CHECKABLE = 1u << 3;
inline constexpr obj_flag_t LV_OBJ_FLAG_SCROLLABLE = 1u << 4;
inline constexpr obj_flag_t LV_OBJ_FLAG_SCROLL_ELASTIC = 1u << 5;
inline constexpr obj_flag_t LV_OBJ_FLAG_SCROLL_MOMENTUM = 1u << 6;
inline constexpr obj_flag_t LV_OBJ_FLAG_SCROLL_ONE = 1u << 7;
inline constexpr obj_flag_t LV_OBJ_FLAG_SCROLL_CHAIN_HOR = 1u << 8;
inline constexpr obj_flag_t LV_OBJ_FLAG_SCROLL_CHAIN_VER = 1u << 9;
inline constexpr obj_flag_t LV_OBJ_FLAG_SCROLL_CHAIN =
    LV_OBJ_FLAG_SCROLL_CHAIN_HOR | LV_OBJ_FLAG_SCROLL_CHAIN_VER;
inline constexpr obj_flag_t LV_OBJ_FLAG_SCROLL_ON_FOCUS = 1u << 10;
inline constexpr obj_flag_t LV_OBJ_FLAG_SCROLL_WITH_ARROW = 1u << 11;
inline constexpr obj_flag_t LV_OBJ_FLAG_SNAPPABLE = 1u << 12;
inline constexpr obj_flag_t LV_OBJ_FLAG_PRESS_LOCK = 1u << 13;
inline constexpr obj_flag_t LV_OBJ_FLAG_EVENT_BUBBLE = 1u << 14;
inline constexpr obj_flag_t LV_OBJ_FLAG_GESTURE_BUBBLE = 1u << 15;
inline constexpr obj_flag_t LV_OBJ_FLAG_ADV_HITTEST = 1u << 16;
inline constexpr obj_flag_t LV_OBJ_FLAG_IGNORE_LAYOUT = 1u << 17;
inline constexpr obj_flag_t LV_OBJ_FLAG_FLOATING = 1u << 18;
inline constexpr obj_flag_t LV_OBJ_FLAG_OVERFLOW_VISIBLE = 1u << 19;
inline constexpr obj_flag_t LV_OBJ_FLAG_USER_1 = 1u << 27;
inline constexpr obj_flag_t LV_OBJ_FLAG_USER_2 = 1u << 28;
inline constexpr obj_flag_t LV_OBJ_FLAG_USER_3 = 1u << 29;
inline constexpr obj_flag_t LV_OBJ_FLAG_USER_4 = 1u << 30;

// ---- events ----
inline constexpr event_code_t LV_EVENT_ALL = 0;
// Event codes are consecutive numbers, not bits: LV_EVENT_PRESSED | LV_EVENT_PRESSING would be 3,
// which is LV_EVENT_PRESS_LOST. A code added to the list must stay below LV_EVENT_LAST, which has
// to move up with it.
inline constexpr event_code_t LV_EVENT_PRESSED = 1;
inline constexpr event_code_t LV_EVENT_PRESSING = 2;
inline constexpr event_code_t LV_EVENT_PRESS_LOST = 3;
inline constexpr event_code_t LV_EVENT_SHORT_CLICKED = 4;
inline constexpr event_code_t LV_EVENT_LONG_PRESSED = 5;
inline constexpr event_code_t LV_EVENT_LONG_PRESSED_REPEAT = 6;
inline constexpr event_code_t LV_EVENT_CLICKED = 7;
inline constexpr event_code_t LV_EVENT_RELEASED = 8;
inline constexpr event_code_t LV_EVENT_SCROLL_BEGIN = 9;
inline constexpr event_code_t LV_EVENT_SCROLL_THROW_BEGIN = 10;
inline constexpr event_code_t LV_EVENT_SCROLL_END = 11;
inline constexpr event_code_t LV_EVENT_SCROLL = 12;
inline constexpr event_code_t LV_EVENT_GESTURE = 13;
inline constexpr event_code_t LV_EVENT_KEY = 14;
inline constexpr event_code_t LV_EVENT_FOCUSED = 15;
inline constexpr event_code_t LV_EVENT_DEFOCUSED = 16;
inline constexpr event_code_t LV_EVENT_LEAVE = 17;
inline constexpr event_code_t LV_EVENT_HIT_TEST = 18;
inline constexpr event_code_t LV_EVENT_COVER_CHECK = 19;
inline constexpr event_code_t LV_EVENT_REFR_EXT_DRAW_SIZE = 20;
inline constexpr event_code_t LV_EVENT_DRAW_MAIN_BEGIN = 21;
inline constexpr event_code_t LV_EVENT_DRAW_MAIN = 22;
inline constexpr event_code_t LV_EVENT_DRAW_MAIN_END = 23;
inline constexpr event_code_t LV_EVENT_DRAW_POST_BEGIN = 24;
inline constexpr event_code_t LV_EVENT_DRAW_POST = 25;
inline constexpr event_code_t LV_EVENT_DRAW_POST_END = 26;
inline constexpr event_code_t LV_EVENT_DRAW_PART_BEGIN = 27;
inline constexpr event_code_t LV_EVENT_DRAW_PART_END = 28;
inline constexpr event_code_t LV_EVENT_VALUE_CHANGED = 29;
inline constexpr event_code_t LV_EVENT_INSERT = 30;
inline constexpr event_code_t LV_EVENT_REFRESH = 31;
inline constexpr event_code_t LV_EVENT_READY = 32;
inline constexpr event_code_t LV_EVENT_CANCEL = 33;
inline constexpr event_code_t LV_EVENT_DELETE = 34;
inline constexpr event_code_t LV_EVENT_CHILD_CHANGED = 35;
inline constexpr event_code_t LV_EVENT_CHILD_CREATED = 36;
inline constexpr event_code_t LV_EVENT_CHILD_DELETED = 37;
inline constexpr event_code_t LV_EVENT_SIZE_CHANGED = 38;
inline constexpr event_code_t LV_EVENT_STYLE_CHANGED = 39;
inline constexpr event_code_t LV_EVENT_LAYOUT_CHANGED = 40;
inline constexpr event_code_t LV_EVENT_GET_SELF_SIZE = 41;
inline constexpr event_code_t LV_EVENT_LAST = 42; // first id handed out by event_register_id

// ---- alignment ----
inline constexpr align_t LV_ALIGN_DEFAULT = 0;
inline constexpr align_t LV_ALIGN_TOP_LEFT = 1;
inline constexpr align_t LV_ALIGN_TOP_MID = 2;
inline constexpr align_t LV_ALIGN_TOP_RIGHT = 3;
inline constexpr align_t LV_ALIGN_BOTTOM_LEFT = 4;
inline constexpr align_t LV_ALIGN_BOTTOM_MID = 5;
inline constexpr align_t LV_ALIGN_BOTTOM_RIGHT = 6;
inline constexpr align_t LV_ALIGN_LEFT_MID = 7;
inline constexpr align_t LV_ALIGN_RIGHT_MID = 8;
inline constexpr align_t LV_ALIGN_CENTER = 9;
// In the library, the values from here on place an object outside the edges of its base, where 1
// to 9 place it inside. The first word names the side, the second the position along it.
inline constexpr align_t LV_ALIGN_OUT_TOP_LEFT = 10;
inline constexpr align_t LV_ALIGN_OUT_TOP_MID = 11;
inline constexpr align_t LV_ALIGN_OUT_TOP_RIGHT = 12;
inline constexpr align_t LV_ALIGN_OUT_BOTTOM_LEFT = 13;
inline constexpr align_t LV_ALIGN_OUT_BOTTOM_MID = 14;
inline constexpr align_t LV_ALIGN_OUT_BOTTOM_RIGHT = 15;
inline constexpr align_t LV_ALIGN_OUT_LEFT_TOP = 16;
inline constexpr align_t LV_ALIGN_OUT_LEFT_MID = 17;
inline constexpr align_t LV_ALIGN_OUT_LEFT_BOTTOM = 18;
inline constexpr align_t LV_ALIGN_OUT_RIGHT_TOP = 19;
inline constexpr align_t LV_ALIGN_OUT_RIGHT_MID = 20;
inline constexpr align_t LV_ALIGN_OUT_RIGHT_BOTTOM = 21;

// ---- directions ----
inline constexpr dir_t LV_DIR_NONE = 0;
// Directions are bits, so a set can be tested with &; horizontal is 3, vertical 12 and all of them
// 15.
inline constexpr dir_t LV_DIR_LEFT = 1;
inline constexpr dir_t LV_DIR_RIGHT = 2;
inline constexpr dir_t LV_DIR_TOP = 4;
inline constexpr dir_t LV_DIR_BOTTOM = 8;
inline constexpr dir_t LV_DIR_HOR = LV_DIR_LEFT | LV_DIR_RIGHT;
inline constexpr dir_t LV_DIR_VER = LV_DIR_TOP | LV_DIR_BOTTOM;
inline constexpr dir_t LV_DIR_ALL = LV_DIR_HOR | LV_DIR_VER;

// ---- layouts ----
inline constexpr int32_t LV_LAYOUT_NONE = 0;
inline constexpr int32_t LV_LAYOUT_FLEX = 1;
inline constexpr int32_t LV_LAYOUT_GRID = 2;

// A flow is built from these three bits. Row is merely the missing column bit, so it has the value
// 0 and can only be recognised by testing that LV_FLEX_COLUMN is clear.
inline constexpr int32_t LV_FLEX_COLUMN = 1 << 0;
inline constexpr int32_t LV_FLEX_WRAP = 1 << 2;
inline constexpr int32_t LV_FLEX_REVERSE = 1 << 3;
inline constexpr int32_t LV_FLEX_FLOW_ROW = 0;
inline constexpr int32_t LV_FLEX_FLOW_COLUMN = LV_FLEX_COLUMN;
inline constexpr int32_t LV_FLEX_FLOW_ROW_WRAP = LV_FLEX_WRAP;
inline constexpr int32_t LV_FLEX_FLOW_ROW_REVERSE = LV_FLEX_REVERSE;
inline constexpr int32_t LV_FLEX_FLOW_ROW_WRAP_REVERSE = LV_FLEX_WRAP | LV_FLEX_REVERSE;
inline constexpr int32_t LV_FLEX_FLOW_COLUMN_WRAP = LV_FLEX_COLUMN | LV_FLEX_WRAP;
inline constexpr int32_t LV_FLEX_FLOW_COLUMN_REVERSE = LV_FLEX_COLUMN | LV_FLEX_REVERSE;
inline constexpr int32_t LV_FLEX_FLOW_COLUMN_WRAP_REVERSE = LV_FLEX_COLUMN | LV_FLEX_WRAP | LV_FLEX_REVERSE;

inline constexpr int32_t LV_FLEX_ALIGN_START = 0;
inline constexpr int32_t LV_FLEX_ALIGN_END = 1;
inline constexpr int32_t LV_FLEX_ALIGN_CENTER = 2;
inline constexpr int32_t LV_FLEX_ALIGN_SPACE_EVENLY = 3;
inline constexpr int32_t LV_FLEX_ALIGN_SPACE_AROUND = 4;
inline constexpr int32_t LV_FLEX_ALIGN_SPACE_BETWEEN = 5;

// The numbering differs from the flex one: center is 1 and end is 2 here, but the other way round
// there, so the two sets cannot be exchanged.
inline constexpr int32_t LV_GRID_ALIGN_START = 0;
inline constexpr int32_t LV_GRID_ALIGN_CENTER = 1;
inline constexpr int32_t LV_GRID_ALIGN_END = 2;
inline constexpr int32_t LV_GRID_ALIGN_STRETCH = 3;
inline constexpr int32_t LV_GRID_ALIGN_SPACE_EVENLY = 4;
inline constexpr int32_t LV_GRID_ALIGN_SPACE_AROUND = 5;
inline constexpr int32_t LV_GRID_ALIGN_SPACE_BETWEEN = 6;

// Fractions are packed into the top of the pixel range: LV_GRID_FR(1) is 8091 + 1 = 8092. Only 1
// to 99 work, since 100 would give 8191, the value of LV_GRID_TEMPLATE_LAST.
constexpr coord_t LV_GRID_FR(coord_t x) {
    return LV_COORD_MAX - 100 + x;
}
// 8090, just below the fraction codes, so grid_is_fr is false for it.
inline constexpr coord_t LV_GRID_CONTENT = LV_COORD_MAX - 101;
inline constexpr coord_t LV_GRID_TEMPLATE_LAST = LV_COORD_MAX;
// Both bounds are exclusive: the lower one leaves out a fraction of 0, the upper one the end
// marker of a track list.
constexpr bool grid_is_fr(coord_t x) {
    return x > LV_COORD_MAX - 100 && x < LV_COORD_MAX;
}
// Gives 3 for 8094, and 0 for a pixel size, the content size or the end marker, so 0 means "no
// fraction".
constexpr coord_t grid_get_fr(coord_t x) {
    return grid_is_fr(x) ? x - (LV_COORD_MAX - 100) : 0;
}

// ---- border sides, text, scrollbars, animation switch ----
inline constexpr int32_t LV_BORDER_SIDE_NONE = 0;
// Sides are bits, but in another order than the directions: bottom is 1 here and 8 in
// LV_DIR_BOTTOM, so one set cannot stand in for the other.
inline constexpr int32_t LV_BORDER_SIDE_BOTTOM = 1;
inline constexpr int32_t LV_BORDER_SIDE_TOP = 2;
inline constexpr int32_t LV_BORDER_SIDE_LEFT = 4;
inline constexpr int32_t LV_BORDER_SIDE_RIGHT = 8;
inline constexpr int32_t LV_BORDER_SIDE_FULL = 15;

inline constexpr int32_t LV_TEXT_ALIGN_AUTO = 0;
inline constexpr int32_t LV_TEXT_ALIGN_LEFT = 1;
inline constexpr int32_t LV_TEXT_ALIGN_CENTER = 2;
inline constexpr int32_t LV_TEXT_ALIGN_RIGHT = 3;

inline constexpr uint32_t LV_TEXT_FLAG_NONE = 0;
// Unlike the alignments above, these are bits and can be joined.
inline constexpr uint32_t LV_TEXT_FLAG_RECOLOR = 1;
inline constexpr uint32_t LV_TEXT_FLAG_EXPAND = 2;
inline constexpr uint32_t LV_TEXT_FLAG_FIT = 4;

inline constexpr uint8_t LV_SCROLLBAR_MODE_OFF = 0;
inline constexpr uint8_t LV_SCROLLBAR_MODE_ON = 1;
inline constexpr uint8_t LV_SCROLLBAR_MODE_ACTIVE = 2;
inline constexpr uint8_t LV_SCROLLBAR_MODE_AUTO = 3;

// Converts to bool by itself, but a plain bool needs a cast to become an anim_enable_t.
enum anim_enable_t : bool { LV_ANIM_OFF = false, LV_ANIM_ON = true };

// ---- keys ----
inline constexpr uint32_t LV_KEY_UP = 17;
inline constexpr uint32_t LV_KEY_DOWN = 18;
inline constexpr uint32_t LV_KEY_RIGHT = 19;
inline constexpr uint32_t LV_KEY_LEFT = 20;
inline constexpr uint32_t LV_KEY_ESC = 27;
inline constexpr uint32_t LV_KEY_DEL = 127;
inline constexpr uint32_t LV_KEY_BACKSPACE = 8;
inline constexpr uint32_t LV_KEY_ENTER = 10;
inline constexpr uint32_t LV_KEY_NEXT = 9;
inline constexpr uint32_t LV_KEY_PREV = 11;
inline constexpr uint32_t LV_KEY_HOME = 2;
inline constexpr uint32_t LV_KEY_END = 3;

// ---- symbols (Font Awesome 4.7 code points, drawn with the symbol font) ----
#define LV_SYMBOL_OK "\xEF\x80\x8C"    // U+F00C
// Macros rather than constants, so a symbol joins with a neighbouring literal at compile time, as
// in LV_SYMBOL_OK " Save". Each is one character but three bytes of UTF-8, which matters when text
// is cut or measured by bytes.
#define LV_SYMBOL_CLOSE "\xEF\x80\x8D" // U+F00D
#define LV_SYMBOL_LEFT "\xEF\x81\x93"  // U+F053
#define LV_SYMBOL_RIGHT "\xEF\x81\x94" // U+F054
#define LV_SYMBOL_DOWN "\xEF\x81\xB8"  // U+F078
#define LV_SYMBOL_UP "\xEF\x81\xB7"    // U+F077
#define LV_SYMBOL_PLUS "\xEF\x81\xA7"  // U+F067
#define LV_SYMBOL_MINUS "\xEF\x81\xA8" // U+F068

} // namespace lvq
