// The layout pass: sizes (px, %, content, min/max), align, flex, grid, scroll offsets, then Qt geometry
// and synchronous SIZE_CHANGED. A tree with a dirty object is recomputed whole: the result depends only
// on styles, flags, child order and scroll offsets, so it is the same however the tree got dirty.
#include "widgets/lvq/obj_p.h"

#include <QPointer>

#include <algorithm>

namespace lvq {

namespace {

// Resolution used for roots without a parent widget; layout_tree also falls back to it when the
// host widget reports a width or height of zero or less.
coord_t g_hor_res = 1280;
coord_t g_ver_res = 800;
// Roots waiting for a pass, without duplicates. These are raw pointers, so an entry may be stale
// by the time a pass gets to it; run_pass asks the object registry before it dereferences one.
std::vector<Obj *> g_dirty_roots;
// Nesting depth shared by update_layout and obj_update_layout. SIZE_CHANGED and SCROLL handlers
// run inside a pass and may ask for a layout themselves; the counter stops such a chain at five
// levels.
int g_layout_depth = 0;

// Distance from the outer edge to the content box on each side: border width plus padding.
struct Insets {
    coord_t l, t, r, b;
};

Insets insets(const Obj *o) {
    const coord_t bw = o->get_style_border_width();
    return {bw + o->get_style_pad_left(), bw + o->get_style_pad_top(), bw + o->get_style_pad_right(),
            bw + o->get_style_pad_bottom()};
}

// What a child needs to know about its parent to size itself.
struct Avail {
    coord_t w, h;   // parent's content size
    bool w_content; // parent's width is content-sized: % widths collapse
    bool h_content;
};

// Resolves a value that may be a percentage; plain pixels pass through unchanged. The division
// truncates, so 50 % of 125 gives 62.
coord_t pct_of(coord_t v, coord_t base) {
    return coord_is_pct(v) ? base * coord_get_pct(v) / 100 : v;
}

// The minimum wins when the two bounds contradict each other: v 50 with min 80 and max 60 gives
// 80. std::clamp would be undefined for such bounds.
coord_t clamp_size(coord_t v, coord_t mn, coord_t mx) {
    return std::max(mn, std::min(v, mx));
}

// Tells whether flex or grid owns the child's position. A hidden child still counts as owned, so
// place_children does not hand it to place_aligned even though flex leaves it out.
bool is_layout_positioned(const Obj *parent, const Obj *child) {
    if (child->has_flag_any(LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_FLOATING)) return false;
    const int32_t l = parent->get_style_layout();
    return l == LV_LAYOUT_FLEX || l == LV_LAYOUT_GRID;
}

// The flex filter. Unlike is_layout_positioned it also drops hidden children, so they take neither
// room nor a gap in a track.
bool skipped_by_layout(const Obj *c) {
    return c->has_flag_any(LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_FLOATING);
}

// A resize to report once the pass is over. The object is held by QPointer because a handler that
// ran earlier in the list may have deleted it.
struct SizeChange {
    QPointer<Obj> obj;
    Area old;
};
struct ScrollChange {
    QPointer<Obj> obj;
};

// Computes one or more trees. For each root layout_obj settles sizes and parent-relative
// positions, place_root positions the root itself, and apply turns the result into absolute
// coordinates and widget geometry. That order is required, since each step reads what the one
// before it stored in Internal. No event is sent from here; the two lists collect what run_pass
// reports afterwards.
class Engine {
public:
    // Filled by apply after it has visited an object's children, which is what puts children
    // before their parents.
    std::vector<SizeChange> size_changes;
    std::vector<ScrollChange> scroll_changes;

    void layout_obj(Obj *o, const Avail &a);
    void place_root(Obj *o, coord_t avail_w, coord_t avail_h);
    void apply(Obj *o, coord_t px, coord_t py, coord_t pext);

private:
    coord_t resolve_axis(const Obj *o, bool hor, const Avail &a, coord_t own_insets);
    void place_children(Obj *o, coord_t w, coord_t h, bool w_content, bool h_content);
    void place_aligned(Obj *child, const Insets &pi, coord_t pscroll_x, coord_t pscroll_y, coord_t cw,
                       coord_t ch);
    void flex(Obj *o, const Insets &ins, coord_t cw, coord_t ch, bool w_content, bool h_content);
    void grid(Obj *o, const Insets &ins, coord_t cw, coord_t ch, bool w_content, bool h_content);
    void force_size(Obj *child, const Avail &a, bool hor, coord_t size);
    void adjust_scroll(Obj *o, const Insets &ins);
    Avail child_avail(const Obj *o, coord_t w, coord_t h, bool w_content, bool h_content) const {
        const Insets ins = insets(o);
        return {w - ins.l - ins.r, h - ins.t - ins.b, w_content, h_content};
    }
};

// Size of an axis that is neither forced nor content-sized. A percentage of a content-sized parent
// would be circular, so it collapses to the object's own insets; otherwise 50 % of a 300 px
// content box is 150. The limits apply in both cases, and percentage limits are still taken from
// the parent's current content size.
coord_t Engine::resolve_axis(const Obj *o, bool hor, const Avail &a, coord_t own_insets) {
    const coord_t v = hor ? o->get_style_width() : o->get_style_height();
    const coord_t base = hor ? a.w : a.h;
    const bool pcontent = hor ? a.w_content : a.h_content;
    coord_t s;
    if (coord_is_pct(v))
        s = pcontent ? own_insets : base * coord_get_pct(v) / 100;
    else
        s = v;
    const coord_t mn = pct_of(hor ? o->get_style_min_width() : o->get_style_min_height(), base);
    const coord_t mx = pct_of(hor ? o->get_style_max_width() : o->get_style_max_height(), base);
    return clamp_size(s, mn, mx);
}

// Content size on one axis (§ content rule): the self size plus insets, or the furthest edge of the
// visible children plus the far insets; children aligned to the centre or far side count with their
// own size only when their offset is 0. Measured as if the scroll offset were 0.
static coord_t content_extent(const Obj *o, bool hor, const Insets &ins, coord_t self) {
    // LV_COORD_MIN marks that no child has counted yet. Starting from 0 would make an object
    // without children look as if it had one ending at its outer edge.
    coord_t res = LV_COORD_MIN;
    const coord_t scroll = hor ? o->in().scroll_x : o->in().scroll_y;
    for (const Obj *c : o->obj_children()) {
        if (c->has_flag_any(LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_FLOATING)) continue;
        const auto &ci = c->in();
        // Placement subtracted the scroll offset, so adding it back keeps the content size the
        // same while the object is being scrolled.
        const coord_t pos = (hor ? ci.x : ci.y) + scroll;
        const coord_t size = hor ? ci.w : ci.h;
        // Flex and grid have already worked the position out from the tracks, so the style
        // alignment of such a child has no say here.
        if (is_layout_positioned(o, c)) {
            res = std::max(res, pos + size);
            continue;
        }
        const align_t al = c->get_style_align();
        bool near;
        if (hor)
            near = al == LV_ALIGN_DEFAULT || al == LV_ALIGN_TOP_LEFT || al == LV_ALIGN_BOTTOM_LEFT ||
                   al == LV_ALIGN_LEFT_MID;
        else
            near = al == LV_ALIGN_DEFAULT || al == LV_ALIGN_TOP_LEFT || al == LV_ALIGN_TOP_MID ||
                   al == LV_ALIGN_TOP_RIGHT;
        // A near-aligned child has a position that does not depend on this object's size, so its
        // real edge can be used. Using the real edge of a centred or far-aligned child would feed
        // the size back into itself.
        if (near)
            res = std::max(res, pos + size);
        else if ((hor ? c->get_style_x() : c->get_style_y()) == 0)
            res = std::max(res, (hor ? ins.l : ins.t) + size);
    }
    const coord_t self_total = self + (hor ? ins.l + ins.r : ins.t + ins.b);
    if (res == LV_COORD_MIN) return self_total;
    // Positions count from the outer edge and so already contain the near inset; only the far one
    // is missing. A child at x 10 with width 80 and a right inset of 10 gives 100.
    res += hor ? ins.r : ins.b;
    return std::max(res, self_total);
}

// Sizes an object and its subtree: first its own size where that is known, then the children
// against its content box, then their placement, and finally the content size that follows from
// the placement. Positions written on the way are relative to the direct parent, so a subtree can
// be laid out again without knowing where it will end up.
void Engine::layout_obj(Obj *o, const Avail &a) {
    Obj::Internal &in = o->in();
    const Insets ins = insets(o);
    // A size imposed by the parent through force_size overrides the style, including a content
    // width or height.
    const bool w_content = !in.size_forced_w && coord_is_content(o->get_style_width());
    const bool h_content = !in.size_forced_h && coord_is_content(o->get_style_height());

    // A content-sized axis starts from the size left by the previous layout; the rounds below
    // replace that guess.
    coord_t w = in.size_forced_w ? in.forced_w : w_content ? in.w : resolve_axis(o, true, a, ins.l + ins.r);
    coord_t h = in.size_forced_h ? in.forced_h : h_content ? in.h : resolve_axis(o, false, a, ins.t + ins.b);

    // Self size (text, picture): wraps to the content width when the width is not content-sized.
    const Point self = o->self_size(w_content ? LV_COORD_MAX : std::max<coord_t>(0, w - ins.l - ins.r));
    if (w_content) w = std::max<coord_t>(w, 0);

    // Children size themselves against this object's content box.
    const Avail ca = child_avail(o, w, h, w_content, h_content);
    for (Obj *c : o->obj_children()) {
        // Forced sizes belong to the parent's current layout. A flag left over from an earlier one
        // would hide the child's own style size, for instance after its grow factor was removed.
        c->in().size_forced_w = c->in().size_forced_h = false;
        layout_obj(c, ca);
    }

    // Placement depends on the size and a content size depends on the placement, so both are
    // repeated until nothing changes, three rounds at most. With insets of 10 and an 80 px
    // left-aligned child, a start of 0 gives 100 in the first round, and the second round places
    // against 100 and confirms it.
    for (int round = 0; round < 3; ++round) {
        place_children(o, w, h, w_content, h_content);
        if (!w_content && !h_content) break;
        coord_t nw = w, nh = h;
        if (w_content) {
            // Limits are percentages of the parent's content size, not of the size being worked
            // out here.
            const coord_t mn = pct_of(o->get_style_min_width(), a.w),
                          mx = pct_of(o->get_style_max_width(), a.w);
            nw = clamp_size(content_extent(o, true, ins, self.x), mn, mx);
        }
        if (h_content) {
            const coord_t mn = pct_of(o->get_style_min_height(), a.h),
                          mx = pct_of(o->get_style_max_height(), a.h);
            nh = clamp_size(content_extent(o, false, ins, self.y), mn, mx);
        }
        if (nw == w && nh == h) break;
        w = nw;
        h = nh;
    }
    // The size must be stored before adjust_scroll, which reads it from Internal to find the far
    // edge of the view.
    in.w = w;
    in.h = h;
    adjust_scroll(o, ins);
}

// Imposes a size on one axis for flex growth or grid stretch. The subtree is laid out again only
// when the size differs from the current one. The flag stays set, so forcing the height later
// keeps a width that was forced before it.
void Engine::force_size(Obj *child, const Avail &a, bool hor, coord_t size) {
    Obj::Internal &ci = child->in();
    const coord_t cur = hor ? ci.w : ci.h;
    if (hor) {
        ci.size_forced_w = true;
        ci.forced_w = size;
    } else {
        ci.size_forced_h = true;
        ci.forced_h = size;
    }
    if (cur != size) layout_obj(child, a);
}

// Places a child from its alignment and its x and y offsets, where percentages refer to the
// parent's content box. The child's size must be final, because the centre and far alignments
// subtract it.
void Engine::place_aligned(Obj *c, const Insets &pi, coord_t psx, coord_t psy, coord_t cw, coord_t ch) {
    Obj::Internal &ci = c->in();
    coord_t x = pct_of(c->get_style_x(), cw);
    coord_t y = pct_of(c->get_style_y(), ch);
    const coord_t w = ci.w, h = ci.h;
    switch (c->get_style_align()) {
    case LV_ALIGN_TOP_MID:
        // The halves are truncated separately, which is not the same as halving the difference:
        // 100 and 51 give 50 - 25 = 25, while (100 - 51) / 2 would give 24. obj_align_to rounds in
        // the same way, so both agree to the pixel.
        x += cw / 2 - w / 2;
        break;
    case LV_ALIGN_TOP_RIGHT:
        x += cw - w;
        break;
    case LV_ALIGN_BOTTOM_LEFT:
        y += ch - h;
        break;
    case LV_ALIGN_BOTTOM_MID:
        x += cw / 2 - w / 2;
        y += ch - h;
        break;
    case LV_ALIGN_BOTTOM_RIGHT:
        x += cw - w;
        y += ch - h;
        break;
    case LV_ALIGN_LEFT_MID:
        y += ch / 2 - h / 2;
        break;
    case LV_ALIGN_RIGHT_MID:
        x += cw - w;
        y += ch / 2 - h / 2;
        break;
    case LV_ALIGN_CENTER:
        x += cw / 2 - w / 2;
        y += ch / 2 - h / 2;
        break;
    default:
        break;
    }
    // A floating child ignores the parent's scroll offset and so keeps its place in the view.
    const bool floating = c->has_flag(LV_OBJ_FLAG_FLOATING);
    ci.x = pi.l + x - (floating ? 0 : psx) + c->get_style_translate_x();
    ci.y = pi.t + y - (floating ? 0 : psy) + c->get_style_translate_y();
}

// Runs the container's layout and then aligns the children it does not own. In a flex or grid
// container those are the floating ones and the ones that ignore the layout.
void Engine::place_children(Obj *o, coord_t w, coord_t h, bool w_content, bool h_content) {
    const auto &kids = o->obj_children();
    if (kids.empty()) return;
    const Insets ins = insets(o);
    const coord_t cw = w - ins.l - ins.r, ch = h - ins.t - ins.b;
    const int32_t layout = o->get_style_layout();
    if (layout == LV_LAYOUT_FLEX)
        flex(o, ins, cw, ch, w_content, h_content);
    else if (layout == LV_LAYOUT_GRID)
        grid(o, ins, cw, ch, w_content, h_content);
    for (Obj *c : kids)
        if (!is_layout_positioned(o, c)) place_aligned(c, ins, o->in().scroll_x, o->in().scroll_y, cw, ch);
}

// place(align, max, used, n): start offset and extra gap between items or tracks.
static void place_content(int32_t align, coord_t max, coord_t used, int32_t n, coord_t *start, coord_t *gap) {
    // Negative when the content is larger than the space. END and CENTER then start before the
    // origin: max 100 with used 120 gives -20 for END and -10 for CENTER.
    const coord_t free = max - used;
    // A single item has no neighbour to be spaced from, so it is centred. This also keeps the
    // division by n - 1 below from dividing by zero.
    if (n <= 1 && (align == LV_FLEX_ALIGN_SPACE_BETWEEN || align == LV_FLEX_ALIGN_SPACE_AROUND ||
                   align == LV_FLEX_ALIGN_SPACE_EVENLY))
        align = LV_FLEX_ALIGN_CENTER;
    *start = 0;
    *gap = 0;
    // The gap comes on top of the normal item gap, which is already part of used. With 30 px free
    // and three items, SPACE_BETWEEN gives a gap of 15, SPACE_AROUND a gap of 10 and a start of 5,
    // and SPACE_EVENLY 7 for both.
    switch (align) {
    case LV_FLEX_ALIGN_END:
        *start = free;
        break;
    case LV_FLEX_ALIGN_CENTER:
        *start = free / 2;
        break;
    case LV_FLEX_ALIGN_SPACE_BETWEEN:
        *gap = free / (n - 1);
        break;
    case LV_FLEX_ALIGN_SPACE_AROUND:
        *gap = free / n;
        *start = *gap / 2;
        break;
    case LV_FLEX_ALIGN_SPACE_EVENLY:
        *gap = free / (n + 1);
        *start = *gap;
        break;
    default:
        break;
    }
}

// One row of a row flow or one column of a column flow. The main size is the full container length
// as soon as a grow item is in it, otherwise the sum of its items and gaps.
struct FlexTrack {
    size_t first = 0, last = 0; // [first, last) into the item list
    coord_t fixed = 0;          // fixed main sum including gaps
    coord_t main = 0;
    coord_t cross = 0;
    int32_t grow_sum = 0;
};

// Splits the visible items into tracks, shares out the free space among grow items, and then
// positions track by track. Main is the direction of the flow and cross the other one, so the same
// code serves rows and columns.
void Engine::flex(Obj *o, const Insets &ins, coord_t cw, coord_t ch, bool w_content, bool h_content) {
    const int32_t flow = o->get_style_flex_flow();
    const bool row = !(flow & LV_FLEX_COLUMN);
    // A content-sized main axis has no length of its own to fill, so both wrapping and growing are
    // switched off for it.
    const bool main_content = row ? w_content : h_content;
    const bool cross_content = row ? h_content : w_content;
    const bool wrap = (flow & LV_FLEX_WRAP) && !main_content;
    const coord_t item_gap = row ? o->get_style_pad_column() : o->get_style_pad_row();
    const coord_t track_gap = row ? o->get_style_pad_row() : o->get_style_pad_column();
    const coord_t max_main = row ? cw : ch;
    const coord_t max_cross = row ? ch : cw;
    const Avail ca{cw, ch, w_content, h_content};

    std::vector<Obj *> items;
    for (Obj *c : o->obj_children())
        if (!skipped_by_layout(c)) items.push_back(c);
    // Reversing the list is all that the reverse flows need: tracks are still filled and placed
    // from the start, just with the last child first.
    if (flow & LV_FLEX_REVERSE) std::reverse(items.begin(), items.end());
    if (items.empty()) return;

    auto main_size = [row](const Obj *c) { return row ? c->in().w : c->in().h; };
    auto cross_size = [row](const Obj *c) { return row ? c->in().h : c->in().w; };
    auto grow_of = [main_content](const Obj *c) { return main_content ? 0 : c->get_style_flex_grow(); };

    std::vector<FlexTrack> tracks;
    for (size_t i = 0; i < items.size();) {
        FlexTrack t;
        t.first = i;
        size_t j = i;
        for (; j < items.size(); ++j) {
            const Obj *c = items[j];
            const int32_t g = grow_of(c);
            // A grow item contributes just its gap and cannot start a new track, as its size is
            // not known before the track is complete.
            if (g) {
                t.grow_sum += g;
                t.fixed += item_gap;
            } else {
                const coord_t s = main_size(c);
                // fixed still ends in a gap here, so the sum is exact: in 200 px with a gap of 10,
                // two 95 px items fit (105 + 95) and a third does not (210 + 95). The j > i test
                // accepts an item wider than the container as the first of its track; without it
                // the outer loop would not advance.
                if (wrap && j > i && t.fixed + s > max_main) break;
                t.fixed += s + item_gap;
            }
            t.cross = std::max(t.cross, cross_size(c));
        }
        t.last = j;
        // Takes off the gap counted after the last item.
        if (t.fixed > 0) t.fixed -= item_gap;
        t.main = t.grow_sum ? max_main : t.fixed;
        tracks.push_back(t);
        i = j;
    }

    // Grow items first: they change their own cross size only through their content, so the
    // track's cross size is taken again after they are sized.
    const coord_t base_main = row ? cw : ch;
    for (FlexTrack &t : tracks) {
        if (!t.grow_sum) continue;
        struct Grow {
            Obj *obj;
            int32_t g;
            coord_t mn, mx, size;
            bool clamped;
        };
        std::vector<Grow> gs;
        for (size_t k = t.first; k < t.last; ++k) {
            Obj *c = items[k];
            if (const int32_t g = grow_of(c)) {
                const coord_t mn =
                    pct_of(row ? c->get_style_min_width() : c->get_style_min_height(), base_main);
                const coord_t mx =
                    pct_of(row ? c->get_style_max_width() : c->get_style_max_height(), base_main);
                gs.push_back({c, g, mn, mx, 0, false});
            }
        }
        // An item that hits its limit leaves the sharing, and the rest is divided again. With 300
        // px free, three items of grow 1 and a maximum of 50 on the last, the first pass gives
        // 100, 100 and 50, the second 125, 125 and 50. Clamped items stay clamped and a repeat
        // needs a newly clamped one, so the loop ends.
        bool again = true;
        while (again) {
            again = false;
            coord_t free = t.main - t.fixed;
            int32_t grow_left = 0;
            for (const Grow &gr : gs) {
                if (gr.clamped)
                    free -= gr.size;
                else
                    grow_left += gr.g;
            }
            for (Grow &gr : gs) {
                if (gr.clamped) continue;
                // Dividing what is left by the grow factors that are left hands the rounding
                // remainder to later items: 100 px for three items of grow 1 become 33, 33 and 34.
                const coord_t unit = grow_left ? free / grow_left : 0;
                const coord_t size = unit * gr.g;
                const coord_t clamped = clamp_size(size, gr.mn, gr.mx);
                if (clamped != size) {
                    gr.clamped = true;
                    again = true;
                }
                gr.size = clamped;
                grow_left -= gr.g;
                free -= clamped;
            }
        }
        for (const Grow &gr : gs)
            force_size(gr.obj, ca, row, gr.size);
        t.cross = 0;
        for (size_t k = t.first; k < t.last; ++k)
            t.cross = std::max(t.cross, cross_size(items[k]));
    }

    // Tracks on the cross axis.
    coord_t cross_pos = 0, track_extra = 0;
    const int32_t track_place = o->get_style_flex_track_place();
    // Tracks are aligned only when there can be free cross space. START needs no offset, and a
    // content-sized cross axis takes its size from the tracks.
    if (track_place != LV_FLEX_ALIGN_START && !cross_content) {
        coord_t total = 0;
        for (const FlexTrack &t : tracks)
            total += t.cross;
        total += track_gap * static_cast<coord_t>(tracks.size() - 1);
        place_content(track_place, max_cross, total, static_cast<int32_t>(tracks.size()), &cross_pos,
                      &track_extra);
    }

    const int32_t main_place = o->get_style_flex_main_place();
    const int32_t cross_place = o->get_style_flex_cross_place();
    // Origin of the content box as seen from the parent's outer corner, moved by the scroll
    // offset.
    const coord_t ox = ins.l - o->in().scroll_x, oy = ins.t - o->in().scroll_y;
    for (const FlexTrack &t : tracks) {
        // Measured again from the items, because the grow items now have their final sizes and may
        // fall short of the track length through rounding or a maximum.
        coord_t used = 0;
        const int32_t n = static_cast<int32_t>(t.last - t.first);
        for (size_t k = t.first; k < t.last; ++k)
            used += main_size(items[k]);
        used += item_gap * (n - 1);
        coord_t main_pos, extra;
        place_content(main_place, max_main, used, n, &main_pos, &extra);
        for (size_t k = t.first; k < t.last; ++k) {
            Obj *c = items[k];
            coord_t cross_ofs = 0;
            if (cross_place == LV_FLEX_ALIGN_END)
                cross_ofs = t.cross - cross_size(c);
            else if (cross_place == LV_FLEX_ALIGN_CENTER)
                cross_ofs = (((t.cross + 1) & ~1) - cross_size(c)) / 2;
            const coord_t tx = c->get_style_translate_x(), ty = c->get_style_translate_y();
            if (row) {
                c->in().x = ox + main_pos + tx;
                c->in().y = oy + cross_pos + cross_ofs + ty;
            } else {
                c->in().x = ox + cross_pos + cross_ofs + tx;
                c->in().y = oy + main_pos + ty;
            }
            main_pos += main_size(c) + item_gap + extra;
        }
        cross_pos += t.cross + track_gap + track_extra;
    }
}

// Copies the track list up to LV_GRID_TEMPLATE_LAST, at most 64 entries. A null pointer gives an
// empty list, on which grid gives up.
static std::vector<coord_t> read_template(const coord_t *dsc) {
    std::vector<coord_t> v;
    if (!dsc) return v;
    for (int i = 0; i < 64 && dsc[i] != LV_GRID_TEMPLATE_LAST; ++i)
        v.push_back(dsc[i]);
    return v;
}

// Track sizes of one grid axis: px as given, content as the largest one-track item, FR from what is left.
static std::vector<coord_t> grid_tracks(const Obj *o, const std::vector<Obj *> &items, bool hor,
                                        const std::vector<coord_t> &tpl, coord_t content, coord_t gap) {
    const size_t n = tpl.size();
    std::vector<coord_t> size(n, 0);
    coord_t fixed = 0;
    int32_t fr_sum = 0;
    for (size_t i = 0; i < n; ++i) {
        // First pass: pixel and content tracks get their size and are summed up, while FR tracks
        // only add to the divisor, since their share depends on that sum.
        const coord_t t = tpl[i];
        if (grid_is_fr(t)) {
            fr_sum += grid_get_fr(t);
            continue;
        }
        if (t == LV_GRID_CONTENT) {
            coord_t m = 0;
            // Hidden items and items spanning several tracks do not widen a content track; a track
            // without a suitable item gets size 0.
            for (const Obj *c : items) {
                if (c->has_flag(LV_OBJ_FLAG_HIDDEN)) continue;
                const int32_t pos =
                    hor ? c->get_style_grid_cell_column_pos() : c->get_style_grid_cell_row_pos();
                const int32_t span =
                    hor ? c->get_style_grid_cell_column_span() : c->get_style_grid_cell_row_span();
                if (pos == static_cast<int32_t>(i) && span == 1) m = std::max(m, hor ? c->in().w : c->in().h);
            }
            size[i] = m;
        } else {
            size[i] = t;
        }
        fixed += size[i];
    }
    (void)o;
    if (fr_sum > 0) {
        // Space left after the fixed tracks and the gaps. When those already fill the content box,
        // the FR tracks shrink to 0 instead of turning negative.
        const coord_t free = std::max<coord_t>(0, content - fixed - gap * static_cast<coord_t>(n - 1));
        size_t last_fr = 0;
        for (size_t i = 0; i < n; ++i)
            if (grid_is_fr(tpl[i])) last_fr = i;
        for (size_t i = 0; i < n; ++i) {
            if (!grid_is_fr(tpl[i])) continue;
            const coord_t fr = grid_get_fr(tpl[i]);
            // The last FR track is computed from the other end so that it absorbs the rounding:
            // 100 px over 1, 1 and 1 FR give 33, 33 and 100 - 66 = 34.
            size[i] = i == last_fr ? free - free * (fr_sum - fr) / fr_sum : free * fr / fr_sum;
        }
    }
    return size;
}

// Sizes the tracks on both axes, finds their start positions and puts each item into its cell.
// Item sizes from layout_obj must be known before, because content tracks are measured from them.
// Without both templates nothing is placed, and the children keep the positions they had.
void Engine::grid(Obj *o, const Insets &ins, coord_t cw, coord_t ch, bool w_content, bool h_content) {
    const std::vector<coord_t> cols = read_template(o->get_style_grid_column_dsc_array());
    const std::vector<coord_t> rows = read_template(o->get_style_grid_row_dsc_array());
    if (cols.empty() || rows.empty()) return;
    std::vector<Obj *> items;
    // Hidden items stay in the list, unlike in flex: they are given a cell but grid_tracks does
    // not count them.
    for (Obj *c : o->obj_children())
        if (!c->has_flag_any(LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_FLOATING)) items.push_back(c);
    const coord_t gap_c = o->get_style_pad_column(), gap_r = o->get_style_pad_row();
    const std::vector<coord_t> cw_s = grid_tracks(o, items, true, cols, cw, gap_c);
    const std::vector<coord_t> rh_s = grid_tracks(o, items, false, rows, ch, gap_r);

    auto positions = [](const std::vector<coord_t> &s, coord_t gap, int32_t align, coord_t content,
                        bool is_content) {
        std::vector<coord_t> pos(s.size(), 0);
        coord_t used = 0;
        for (coord_t v : s)
            used += v;
        used += gap * static_cast<coord_t>(s.size() - 1);
        coord_t start = 0, extra = 0;
        // On a content-sized axis the tracks themselves define the size, so there is no free space
        // and they start at 0.
        if (!is_content) {
            // grid alignments: START 0, CENTER 1, END 2, STRETCH 3, SPACE_EVENLY 4, AROUND 5, BETWEEN 6
            static const int32_t to_flex[] = {LV_FLEX_ALIGN_START,        LV_FLEX_ALIGN_CENTER,
                                              LV_FLEX_ALIGN_END,          LV_FLEX_ALIGN_START,
                                              LV_FLEX_ALIGN_SPACE_EVENLY, LV_FLEX_ALIGN_SPACE_AROUND,
                                              LV_FLEX_ALIGN_SPACE_BETWEEN};
            // A value outside the table falls back to START. STRETCH maps to START as well, so it
            // does not enlarge tracks here.
            const int32_t fa = align >= 0 && align <= 6 ? to_flex[align] : LV_FLEX_ALIGN_START;
            place_content(fa, content, used, static_cast<int32_t>(s.size()), &start, &extra);
        }
        coord_t p = start;
        for (size_t i = 0; i < s.size(); ++i) {
            pos[i] = p;
            p += s[i] + gap + extra;
        }
        return pos;
    };
    const std::vector<coord_t> cx = positions(cw_s, gap_c, o->get_style_grid_column_align(), cw, w_content);
    const std::vector<coord_t> ry = positions(rh_s, gap_r, o->get_style_grid_row_align(), ch, h_content);

    const Avail ca{cw, ch, w_content, h_content};
    const coord_t ox = ins.l - o->in().scroll_x, oy = ins.t - o->in().scroll_y;
    for (Obj *c : items) {
        const int32_t ncol = static_cast<int32_t>(cols.size()), nrow = static_cast<int32_t>(rows.size());
        // Positions and spans are limited to the tracks that exist: column 2 of 4 with span 5
        // becomes span 2. The upper bounds cannot fall below the lower ones, because both
        // templates have at least one track.
        const int32_t col = std::clamp(c->get_style_grid_cell_column_pos(), 0, ncol - 1);
        const int32_t row = std::clamp(c->get_style_grid_cell_row_pos(), 0, nrow - 1);
        const int32_t cspan = std::clamp(c->get_style_grid_cell_column_span(), 1, ncol - col);
        const int32_t rspan = std::clamp(c->get_style_grid_cell_row_span(), 1, nrow - row);
        const coord_t cell_x = cx[static_cast<size_t>(col)];
        const coord_t cell_y = ry[static_cast<size_t>(row)];
        const size_t lc = static_cast<size_t>(col + cspan - 1), lr = static_cast<size_t>(row + rspan - 1);
        // Measured from the start of the first track to the end of the last, so a span includes
        // the gaps between: two 50 px tracks with a gap of 10 give 60 + 50 - 0 = 110.
        const coord_t cell_w = cx[lc] + cw_s[lc] - cell_x;
        const coord_t cell_h = ry[lr] + rh_s[lr] - cell_y;
        const int32_t xa = c->get_style_grid_cell_x_align(), ya = c->get_style_grid_cell_y_align();
        // Stretching comes before the alignment below, which reads the item's size. Width goes
        // first, so that the height is forced on an item whose width is already settled.
        if (xa == LV_GRID_ALIGN_STRETCH) force_size(c, ca, true, cell_w);
        if (ya == LV_GRID_ALIGN_STRETCH) force_size(c, ca, false, cell_h);
        coord_t x = cell_x, y = cell_y;
        if (xa == LV_GRID_ALIGN_CENTER)
            x += (cell_w - c->in().w) / 2;
        else if (xa == LV_GRID_ALIGN_END)
            x += cell_w - c->in().w;
        if (ya == LV_GRID_ALIGN_CENTER)
            y += (cell_h - c->in().h) / 2;
        else if (ya == LV_GRID_ALIGN_END)
            y += cell_h - c->in().h;
        c->in().x = ox + x + c->get_style_translate_x();
        c->in().y = oy + y + c->get_style_translate_y();
    }
}

// When the content shrank while scrolled, scroll back so that no empty space shows at the far end.
void Engine::adjust_scroll(Obj *o, const Insets &ins) {
    Obj::Internal &in = o->in();
    // While the scroll engine holds the object, an offset beyond the ends can be intended, so it
    // is left alone.
    if ((in.scroll_x == 0 && in.scroll_y == 0) || scroll_engine_owns(o)) return;
    coord_t right = LV_COORD_MIN, bottom = LV_COORD_MIN;
    for (const Obj *c : o->obj_children()) {
        if (c->has_flag_any(LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_FLOATING)) continue;
        right = std::max(right, c->in().x + c->in().w - 1);
        bottom = std::max(bottom, c->in().y + c->in().h - 1);
    }
    coord_t dx = 0, dy = 0;
    // How far the content reaches past the right edge of the content box; negative means empty
    // space. With width 200, right inset 10 and the last pixel at 149 this is 149 - 189 = -40, so
    // a scroll offset of 50 goes back by 40 to 10. Without counted children the whole offset is
    // undone.
    const coord_t sr = right == LV_COORD_MIN ? -in.scroll_x : right - (in.w - 1 - ins.r);
    const coord_t sb = bottom == LV_COORD_MIN ? -in.scroll_y : bottom - (in.h - 1 - ins.b);
    // Limited to the current offset so that closing the gap does not scroll past the start.
    if (in.scroll_x > 0 && sr < 0) dx = std::min(in.scroll_x, -sr);
    if (in.scroll_y > 0 && sb < 0) dy = std::min(in.scroll_y, -sb);
    if (in.scroll_x < 0) dx = in.scroll_x; // pulled beyond the start with nobody holding it
    if (in.scroll_y < 0) dy = in.scroll_y;
    if (!dx && !dy) return;
    in.scroll_x -= dx;
    in.scroll_y -= dy;
    // The children were placed with the old offset. Shifting their relative positions is enough,
    // because apply has yet to derive coordinates and widget geometry from them.
    for (Obj *c : o->obj_children()) {
        c->in().x += dx;
        c->in().y += dy;
    }
    scroll_changes.push_back({o});
}

// A root is aligned within the available area like a child, but with no insets and no scroll
// offset.
void Engine::place_root(Obj *o, coord_t aw, coord_t ah) {
    place_aligned(o, Insets{0, 0, 0, 0}, 0, 0, aw, ah);
}

// Walks the tree top down and publishes the result: absolute coordinates, widget geometry and the
// list of resized objects. px and py are the parent's absolute corner, and pext is the margin by
// which the parent's widget exceeds its object.
void Engine::apply(Obj *o, coord_t px, coord_t py, coord_t pext) {
    Obj::Internal &in = o->in();
    // Areas include their last pixel, so a width of 100 at x 10 ends at 109.
    const Area nc{px + in.x, py + in.y, px + in.x + in.w - 1, py + in.y + in.h - 1};
    const Area old = o->coords();
    const bool size_changed = !in.placed || old.width() != nc.width() || old.height() != nc.height();
    ObjAccess::set_coords(o, nc);
    // Must be stored before the children are visited, since it is passed to them as pext.
    in.ext = std::max<coord_t>(0, o->ext_draw_size());
    // The widget is larger than the object by ext on each side, to leave room for drawing outside
    // its bounds. Its position counts from the parent's widget, whose corner lies pext outside the
    // parent object: x 10, pext 4 and ext 6 give 8, and a width of 100 becomes 112.
    const QRect qr(in.x + pext - in.ext, in.y + pext - in.ext, in.w + 2 * in.ext, in.h + 2 * in.ext);
    if (o->geometry() != qr) o->setGeometry(qr);
    for (Obj *c : o->obj_children())
        apply(c, nc.x1, nc.y1, in.ext);
    obj_refresh_companions(o);
    // A first placement is reported with an empty old area at the new corner, where x2 = x1 - 1
    // makes the width 0. An object that is placed for the first time at 0 by 0 has not changed
    // size and is not reported.
    if (size_changed && (in.placed || in.w != 0 || in.h != 0))
        size_changes.push_back({o, in.placed ? old : Area{nc.x1, nc.y1, nc.x1 - 1, nc.y1 - 1}});
    // Set last, because the size comparison and the old area above depend on whether this is the
    // first placement.
    in.placed = true;
}

// Lays out one complete tree. A root has no parent that could force a size, so flags left from a
// time when it was a flex or grid child are cleared.
void layout_tree(Obj *root, Engine &eng) {
    QWidget *host = root->parentWidget();
    const coord_t aw = host ? host->width() : g_hor_res;
    const coord_t ah = host ? host->height() : g_ver_res;
    root->in().size_forced_w = root->in().size_forced_h = false;
    eng.layout_obj(root, Avail{aw > 0 ? aw : g_hor_res, ah > 0 ? ah : g_ver_res, false, false});
    eng.place_root(root, aw, ah);
    eng.apply(root, 0, 0, 0);
}

} // namespace

// ---------------------------------------------------------------- dirty tracking

Obj *obj_root(const Obj *obj) {
    if (!obj) return nullptr;
    while (obj->parent_obj())
        obj = obj->parent_obj();
    return const_cast<Obj *>(obj);
}

// Adds a root once, however often its tree is changed before the next pass.
void layout_mark_root_dirty(Obj *root) {
    if (std::find(g_dirty_roots.begin(), g_dirty_roots.end(), root) == g_dirty_roots.end())
        g_dirty_roots.push_back(root);
}

// Compares pointers without dereferencing them, and removes the root from the waiting list.
void layout_forget_root(Obj *root) {
    g_dirty_roots.erase(std::remove(g_dirty_roots.begin(), g_dirty_roots.end(), root), g_dirty_roots.end());
}

// Marks the whole tree through its root, as a change in one object can affect the sizes of its
// ancestors and siblings. Null is ignored.
void obj_mark_layout_as_dirty(Obj *obj) {
    if (obj) layout_mark_root_dirty(obj_root(obj));
}

bool layout_pending() {
    return !g_dirty_roots.empty();
}

// Stores the values and marks nothing dirty, so roots that are already laid out keep their
// geometry until something else marks them.
void layout_set_resolution(coord_t w, coord_t h) {
    g_hor_res = w;
    g_ver_res = h;
}
coord_t disp_get_hor_res() {
    return g_hor_res;
}
coord_t disp_get_ver_res() {
    return g_ver_res;
}

// Lays out the given roots with one Engine and then sends the events. Handlers may delete objects,
// change styles or mark trees dirty again; the callers pick up such marks by looping.
static void run_pass(const std::vector<Obj *> &roots) {
    Engine eng;
    for (Obj *r : roots) {
        // An event handler of an earlier pass may have deleted the object after it was marked.
        if (!obj_registry_contains(r)) continue;
        if (r->parent_obj()) { // was a root when marked, re-parented since: lay out its tree instead
            Obj *real = obj_root(r);
            // If the real root is in the list too, its own entry takes care of the tree.
            if (std::find(roots.begin(), roots.end(), real) == roots.end()) layout_tree(real, eng);
            continue;
        }
        layout_tree(r, eng);
    }
    // Events after the geometry of the whole tree is final; children before parents.
    for (auto &sc : eng.size_changes)
        if (sc.obj) event_send(sc.obj, LV_EVENT_SIZE_CHANGED, &sc.old);
    // Scroll events follow after the resize events, when the final coordinates can already be
    // read.
    for (auto &sc : eng.scroll_changes)
        if (sc.obj) event_send(sc.obj, LV_EVENT_SCROLL);
}

// Brings the dirty trees up to date. Handlers can dirty trees again, so passes repeat up to six
// times; what is still dirty after that stays queued for a later call, which keeps two handlers
// that undo each other from hanging the program.
void update_layout() {
    if (g_layout_depth > 4) return;
    ++g_layout_depth;
    for (int iter = 0; iter < 6 && !g_dirty_roots.empty(); ++iter) {
        std::vector<Obj *> roots;
        // The swap empties the global list first, so that marks made by handlers go into a fresh
        // list instead of changing the one being iterated.
        roots.swap(g_dirty_roots);
        run_pass(roots);
    }
    --g_layout_depth;
}

// Like update_layout, but for the tree of one object; other dirty trees stay queued. It returns at
// once when the tree is clean and has been placed before, which makes it cheap to call before
// reading coordinates.
void obj_update_layout(const Obj *obj) {
    if (!obj) return;
    Obj *root = obj_root(obj);
    if (std::find(g_dirty_roots.begin(), g_dirty_roots.end(), root) == g_dirty_roots.end() &&
        root->in().placed)
        return;
    if (g_layout_depth > 4) return;
    ++g_layout_depth;
    for (int iter = 0; iter < 6; ++iter) {
        auto it = std::find(g_dirty_roots.begin(), g_dirty_roots.end(), root);
        if (it == g_dirty_roots.end() && root->in().placed) break;
        // Removed before the pass, so that an entry found afterwards must come from a handler and
        // calls for another round.
        if (it != g_dirty_roots.end()) g_dirty_roots.erase(it);
        run_pass({root});
    }
    --g_layout_depth;
}

// ---------------------------------------------------------------- scroll offsets

static void move_subtree_coords(Obj *o, coord_t dx, coord_t dy) {
    Area a = o->coords();
    area_move(&a, dx, dy);
    ObjAccess::set_coords(o, a);
    for (Obj *c : o->obj_children())
        move_subtree_coords(c, dx, dy);
}

// Moves the children for scrolling without a layout pass. The scroll offset is not touched here:
// the caller has to change it by the opposite amount, or the next pass, which places from that
// offset, puts the children elsewhere.
void layout_shift_children(Obj *obj, coord_t dx, coord_t dy) {
    if (!dx && !dy) return;
    for (Obj *c : obj->obj_children()) {
        Obj::Internal &ci = c->in();
        ci.x += dx;
        ci.y += dy;
        move_subtree_coords(c, dx, dy);
        // The same formula as in apply. Moving the direct children is enough, as Qt carries their
        // child widgets along.
        c->move(ci.x + obj->in().ext - ci.ext, ci.y + obj->in().ext - ci.ext);
        if (ci.shadow) ci.shadow->move(ci.shadow->x() + dx, ci.shadow->y() + dy);
    }
}

// ---------------------------------------------------------------- geometry API

void obj_set_pos(Obj *obj, coord_t x, coord_t y) {
    obj_set_style_x(obj, x, 0);
    obj_set_style_y(obj, y, 0);
}
void obj_set_x(Obj *obj, coord_t x) {
    obj_set_style_x(obj, x, 0);
}
void obj_set_y(Obj *obj, coord_t y) {
    obj_set_style_y(obj, y, 0);
}
void obj_set_size(Obj *obj, coord_t w, coord_t h) {
    obj_set_style_width(obj, w, 0);
    obj_set_style_height(obj, h, 0);
}
void obj_set_width(Obj *obj, coord_t w) {
    obj_set_style_width(obj, w, 0);
}
void obj_set_height(Obj *obj, coord_t h) {
    obj_set_style_height(obj, h, 0);
}
void obj_set_align(Obj *obj, align_t align) {
    obj_set_style_align(obj, align, 0);
}
void obj_align(Obj *obj, align_t align, coord_t x_ofs, coord_t y_ofs) {
    obj_set_style_align(obj, align, 0);
    obj_set_pos(obj, x_ofs, y_ofs);
}

// Aligns once against the current geometry of base, which need not be an ancestor or even in the
// same tree; if base moves later, obj does not follow. The result goes into x and y, which flex
// and grid do not read, so it has no effect on a child they position.
void obj_align_to(Obj *obj, const Obj *base, align_t align, coord_t x_ofs, coord_t y_ofs) {
    if (!obj) return;
    // Both trees must be up to date, since the calculation reads absolute coordinates and sizes.
    obj_update_layout(obj);
    // Without a base the parent's outer box is used, not its content box. A root without a base
    // has nothing to align to and is left alone.
    if (!base) base = obj->parent_obj();
    if (!base) return;
    obj_update_layout(base);
    const coord_t bw = base->coords().width(), bh = base->coords().height();
    const coord_t w = obj->coords().width(), h = obj->coords().height();
    // Offset from the outer top left corner of base; the OUT variants put obj beside the box
    // instead of inside it.
    coord_t x = 0, y = 0;
    switch (align) {
    case LV_ALIGN_CENTER:
        x = bw / 2 - w / 2;
        y = bh / 2 - h / 2;
        break;
    case LV_ALIGN_TOP_LEFT:
        break;
    case LV_ALIGN_TOP_MID:
        x = bw / 2 - w / 2;
        break;
    case LV_ALIGN_TOP_RIGHT:
        x = bw - w;
        break;
    case LV_ALIGN_BOTTOM_LEFT:
        y = bh - h;
        break;
    case LV_ALIGN_BOTTOM_MID:
        x = bw / 2 - w / 2;
        y = bh - h;
        break;
    case LV_ALIGN_BOTTOM_RIGHT:
        x = bw - w;
        y = bh - h;
        break;
    case LV_ALIGN_LEFT_MID:
        y = bh / 2 - h / 2;
        break;
    case LV_ALIGN_RIGHT_MID:
        x = bw - w;
        y = bh / 2 - h / 2;
        break;
    case LV_ALIGN_OUT_TOP_LEFT:
        y = -h;
        break;
    case LV_ALIGN_OUT_TOP_MID:
        x = bw / 2 - w / 2;
        y = -h;
        break;
    case LV_ALIGN_OUT_TOP_RIGHT:
        x = bw - w;
        y = -h;
        break;
    case LV_ALIGN_OUT_BOTTOM_LEFT:
        y = bh;
        break;
    case LV_ALIGN_OUT_BOTTOM_MID:
        x = bw / 2 - w / 2;
        y = bh;
        break;
    case LV_ALIGN_OUT_BOTTOM_RIGHT:
        x = bw - w;
        y = bh;
        break;
    case LV_ALIGN_OUT_LEFT_TOP:
        x = -w;
        break;
    case LV_ALIGN_OUT_LEFT_MID:
        x = -w;
        y = bh / 2 - h / 2;
        break;
    case LV_ALIGN_OUT_LEFT_BOTTOM:
        x = -w;
        y = bh - h;
        break;
    case LV_ALIGN_OUT_RIGHT_TOP:
        x = bw;
        break;
    case LV_ALIGN_OUT_RIGHT_MID:
        x = bw;
        y = bh / 2 - h / 2;
        break;
    case LV_ALIGN_OUT_RIGHT_BOTTOM:
        x = bw;
        y = bh - h;
        break;
    default:
        break;
    }
    // Stored as x and y relative to the parent's content origin, so that the object lands at the
    // computed Display position.
    const coord_t abs_x = base->coords().x1 + x + x_ofs, abs_y = base->coords().y1 + y + y_ofs;
    coord_t rx = abs_x, ry = abs_y;
    if (const Obj *p = obj->parent_obj()) {
        const Insets pi = insets(p);
        rx = abs_x - (p->coords().x1 + pi.l - p->in().scroll_x);
        ry = abs_y - (p->coords().y1 + pi.t - p->in().scroll_y);
    }
    // The stored offsets count from the top left of the content box, so any earlier alignment has
    // to go. Translation is taken off below because place_aligned adds it again.
    obj_set_style_align(obj, LV_ALIGN_TOP_LEFT, 0);
    obj_set_pos(obj, rx - obj->get_style_translate_x(), ry - obj->get_style_translate_y());
}

void obj_set_layout(Obj *obj, int32_t layout) {
    obj_set_style_layout(obj, layout, 0);
}
// Setting a flow also turns the object into a flex container.
void obj_set_flex_flow(Obj *obj, int32_t flow) {
    obj_set_style_flex_flow(obj, flow, 0);
    obj_set_style_layout(obj, LV_LAYOUT_FLEX, 0);
}
void obj_set_flex_align(Obj *obj, int32_t main_place, int32_t cross_place, int32_t track_place) {
    obj_set_style_flex_main_place(obj, main_place, 0);
    obj_set_style_flex_cross_place(obj, cross_place, 0);
    obj_set_style_flex_track_place(obj, track_place, 0);
}
// A factor above 0 replaces the object's main size by a share of the free space; 0 keeps its own
// size. It has no effect while the container is content-sized along the flow.
void obj_set_flex_grow(Obj *obj, uint8_t grow) {
    obj_set_style_flex_grow(obj, grow, 0);
}
// Also turns the object into a grid container. Each list ends with LV_GRID_TEMPLATE_LAST, and grid
// places nothing unless both have at least one track.
void obj_set_grid_dsc_array(Obj *obj, const coord_t col_dsc[], const coord_t row_dsc[]) {
    obj_set_style_grid_column_dsc_array(obj, col_dsc, 0);
    obj_set_style_grid_row_dsc_array(obj, row_dsc, 0);
    obj_set_style_layout(obj, LV_LAYOUT_GRID, 0);
}
void obj_set_grid_align(Obj *obj, int32_t column_align, int32_t row_align) {
    obj_set_style_grid_column_align(obj, column_align, 0);
    obj_set_style_grid_row_align(obj, row_align, 0);
}
// Values are stored as given; grid limits position and span to the existing tracks when it lays
// out.
void obj_set_grid_cell(Obj *obj, int32_t column_align, int32_t col_pos, int32_t col_span, int32_t row_align,
                       int32_t row_pos, int32_t row_span) {
    obj_set_style_grid_cell_column_pos(obj, col_pos, 0);
    obj_set_style_grid_cell_column_span(obj, col_span, 0);
    obj_set_style_grid_cell_x_align(obj, column_align, 0);
    obj_set_style_grid_cell_row_pos(obj, row_pos, 0);
    obj_set_style_grid_cell_row_span(obj, row_span, 0);
    obj_set_style_grid_cell_y_align(obj, row_align, 0);
}

void obj_get_coords(const Obj *obj, Area *out) {
    *out = obj->coords();
}

// Position within the parent's content with scrolling taken out, as of the last layout. With the
// parent at 100, border 2, padding 8, scroll 30 and the child at 90 this is 90 - 100 + 30 - 8 - 2
// = 10. A root returns its absolute position.
coord_t obj_get_x(const Obj *obj) {
    const Obj *p = obj->parent_obj();
    if (!p) return obj->coords().x1;
    return obj->coords().x1 - p->coords().x1 + p->in().scroll_x - p->get_style_pad_left() -
           p->get_style_border_width();
}
coord_t obj_get_y(const Obj *obj) {
    const Obj *p = obj->parent_obj();
    if (!p) return obj->coords().y1;
    return obj->coords().y1 - p->coords().y1 + p->in().scroll_y - p->get_style_pad_top() -
           p->get_style_border_width();
}
// One past the last pixel, unlike x2 of an Area: x 10 with width 50 gives 60. obj_get_y2 does the
// same vertically.
coord_t obj_get_x2(const Obj *obj) {
    return obj_get_x(obj) + obj_get_width(obj);
}
coord_t obj_get_y2(const Obj *obj) {
    return obj_get_y(obj) + obj_get_height(obj);
}
coord_t obj_get_width(const Obj *obj) {
    return obj->coords().width();
}
coord_t obj_get_height(const Obj *obj) {
    return obj->coords().height();
}
// Can be negative when border and padding exceed the width.
coord_t obj_get_content_width(const Obj *obj) {
    const Insets i = insets(obj);
    return obj_get_width(obj) - i.l - i.r;
}
coord_t obj_get_content_height(const Obj *obj) {
    const Insets i = insets(obj);
    return obj_get_height(obj) - i.t - i.b;
}
void obj_get_content_coords(const Obj *obj, Area *out) {
    const Insets i = insets(obj);
    const Area &c = obj->coords();
    *out = {c.x1 + i.l, c.y1 + i.t, c.x2 - i.r, c.y2 - i.b};
}
coord_t obj_get_self_width(const Obj *obj) {
    return obj->self_size(obj_get_content_width(obj)).x;
}
// The height depends on wrapping, so the content width is passed in here too.
coord_t obj_get_self_height(const Obj *obj) {
    return obj->self_size(obj_get_content_width(obj)).y;
}

// Scroll extents from the current geometry.
coord_t obj_get_scroll_x(const Obj *obj) {
    return obj->in().scroll_x;
}
coord_t obj_get_scroll_y(const Obj *obj) {
    return obj->in().scroll_y;
}
// The distance that can be scrolled back to the start equals the offset itself; it is negative
// while the content is pulled beyond the start.
coord_t obj_get_scroll_left(const Obj *obj) {
    return obj->in().scroll_x;
}
coord_t obj_get_scroll_top(const Obj *obj) {
    return obj->in().scroll_y;
}

// Distance left to scroll towards the right end: a last child pixel at 249 in a 200 px object with
// a right inset of 10 gives 249 - 189 = 60. A negative value means empty space at that end. The
// object's own content, such as text, counts like a child.
coord_t obj_get_scroll_right(const Obj *obj) {
    const Insets ins = insets(obj);
    const auto &in = obj->in();
    coord_t res = LV_COORD_MIN;
    for (const Obj *c : obj->obj_children())
        if (!c->has_flag_any(LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_FLOATING))
            res = std::max(res, c->in().x + c->in().w - 1);
    const coord_t content_w = in.w - ins.l - ins.r;
    const coord_t self = obj->self_size(content_w).x - content_w - in.scroll_x;
    if (res == LV_COORD_MIN) return self;
    return std::max(res - (in.w - 1 - ins.r), self);
}

coord_t obj_get_scroll_bottom(const Obj *obj) {
    const Insets ins = insets(obj);
    const auto &in = obj->in();
    coord_t res = LV_COORD_MIN;
    for (const Obj *c : obj->obj_children())
        if (!c->has_flag_any(LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_FLOATING))
            res = std::max(res, c->in().y + c->in().h - 1);
    // The width is needed even for the vertical extent, because it decides how the object's own
    // content wraps and how tall it becomes.
    const coord_t content_w = in.w - ins.l - ins.r;
    const coord_t content_h = in.h - ins.t - ins.b;
    const coord_t self = obj->self_size(content_w).y - content_h - in.scroll_y;
    if (res == LV_COORD_MIN) return self;
    return std::max(res - (in.h - 1 - ins.b), self);
}

void obj_set_scroll_dir(Obj *obj, dir_t dir) {
    if (obj) obj->scroll_dir = dir;
}
// Marks the tree for a new layout as well as repainting the object, while obj_set_scroll_dir only
// stores its value.
void obj_set_scrollbar_mode(Obj *obj, uint8_t mode) {
    if (!obj) return;
    obj->scrollbar_mode = mode;
    obj_mark_layout_as_dirty(obj);
    obj_invalidate(obj);
}

} // namespace lvq
