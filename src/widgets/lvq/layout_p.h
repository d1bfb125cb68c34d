#pragma once
// The layout pass shared by the geometry module (obj_pos.cpp) and the flex and grid engines
// (flex.cpp, grid.cpp). For the lvq modules only.
#include "widgets/lvq/obj_p.h"

#include <QPointer>

#include <algorithm>
#include <vector>

namespace lvq {

struct Insets {
    coord_t l, t, r, b;
};

inline Insets insets(const Obj *o) {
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

inline coord_t pct_of(coord_t v, coord_t base) {
    return coord_is_pct(v) ? base * coord_get_pct(v) / 100 : v;
}

inline coord_t clamp_size(coord_t v, coord_t mn, coord_t mx) {
    return std::max(mn, std::min(v, mx));
}

struct SizeChange {
    QPointer<Obj> obj;
    Area old;
};
struct ScrollChange {
    QPointer<Obj> obj;
};

// One layout pass over one or more trees. It collects the SIZE_CHANGED and SCROLL events, which the
// caller sends once the geometry of every tree is final.
class Engine {
public:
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

// Start offset and extra gap between items or tracks (flex.cpp); the grid places its tracks with it too.
void place_content(int32_t align, coord_t max, coord_t used, int32_t n, coord_t *start, coord_t *gap);

} // namespace lvq
