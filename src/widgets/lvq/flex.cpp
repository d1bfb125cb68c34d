// The flex layout engine: items in tracks along the main axis (wrapping when asked), grow, then main,
// cross and track placement. The pass that calls it is in obj_pos.cpp.
#include "widgets/lvq/layout_p.h"

#include <algorithm>

namespace lvq {

namespace {

bool skipped_by_layout(const Obj *c) {
    return c->has_flag_any(LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_FLOATING);
}

struct FlexTrack {
    size_t first = 0, last = 0; // [first, last) into the item list
    coord_t fixed = 0;          // fixed main sum including gaps
    coord_t main = 0;
    coord_t cross = 0;
    int32_t grow_sum = 0;
};

} // namespace

// place(align, max, used, n): start offset and extra gap between items or tracks.
void place_content(int32_t align, coord_t max, coord_t used, int32_t n, coord_t *start, coord_t *gap) {
    const coord_t free = max - used;
    if (n <= 1 && (align == LV_FLEX_ALIGN_SPACE_BETWEEN || align == LV_FLEX_ALIGN_SPACE_AROUND ||
                   align == LV_FLEX_ALIGN_SPACE_EVENLY))
        align = LV_FLEX_ALIGN_CENTER;
    *start = 0;
    *gap = 0;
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

void Engine::flex(Obj *o, const Insets &ins, coord_t cw, coord_t ch, bool w_content, bool h_content) {
    const int32_t flow = o->get_style_flex_flow();
    const bool row = !(flow & LV_FLEX_COLUMN);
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
            if (g) {
                t.grow_sum += g;
                t.fixed += item_gap;
            } else {
                const coord_t s = main_size(c);
                if (wrap && j > i && t.fixed + s > max_main) break;
                t.fixed += s + item_gap;
            }
            t.cross = std::max(t.cross, cross_size(c));
        }
        t.last = j;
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
    if (track_place != LV_FLEX_ALIGN_START && !cross_content) {
        coord_t total = 0;
        for (const FlexTrack &t : tracks)
            total += t.cross;
        total += track_gap * static_cast<coord_t>(tracks.size() - 1);
        place_content(track_place, max_cross, total, static_cast<int32_t>(tracks.size()), &cross_pos,
                      &track_extra);
    }

    // Sized to its content on the main axis, there is no free space to share: every main placement is
    // START (as in the library the pages are written for), which the size computed from the items also
    // needs to settle in one round instead of halving its way down from a stale size.
    const int32_t main_place = main_content ? LV_FLEX_ALIGN_START : o->get_style_flex_main_place();
    const int32_t cross_place = o->get_style_flex_cross_place();
    const coord_t ox = ins.l - o->in().scroll_x, oy = ins.t - o->in().scroll_y;
    for (const FlexTrack &t : tracks) {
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

// ---------------------------------------------------------------- flex API

void obj_set_flex_flow(Obj *obj, int32_t flow) {
    obj_set_style_flex_flow(obj, flow, 0);
    obj_set_style_layout(obj, LV_LAYOUT_FLEX, 0);
}
void obj_set_flex_align(Obj *obj, int32_t main_place, int32_t cross_place, int32_t track_place) {
    obj_set_style_flex_main_place(obj, main_place, 0);
    obj_set_style_flex_cross_place(obj, cross_place, 0);
    obj_set_style_flex_track_place(obj, track_place, 0);
}
void obj_set_flex_grow(Obj *obj, uint8_t grow) {
    obj_set_style_flex_grow(obj, grow, 0);
}

} // namespace lvq
