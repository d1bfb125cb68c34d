// The layout pass: sizes (px, %, content, min/max), align, flex (flex.cpp), grid (grid.cpp), scroll
// offsets, then Qt geometry and synchronous SIZE_CHANGED; and the geometry API on top of it.
// A pass lays out again only the subtrees that hold a change: a changed object's parent places it, so
// the parent's subtree is recomputed against what its own parent gave it last time; when that changes
// the parent's size (or the parent is stretched over a grid cell) the work moves one level up. The result
// depends only on styles, flags, child order and scroll offsets, so it is the same as a pass over the whole
// tree however the tree got dirty.
#include "widgets/lvq/layout_p.h"

#include <algorithm>

namespace lvq {

namespace {

coord_t g_hor_res = 1280;
coord_t g_ver_res = 800;
std::vector<Obj *> g_dirty; // subtrees to lay out again (flag layout_queued set)
int g_layout_depth = 0;
uint32_t g_layout_passes = 0;
uint32_t g_layout_objs = 0;

bool is_layout_positioned(const Obj *parent, const Obj *child) {
    if (child->has_flag_any(LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_FLOATING)) return false;
    const int32_t l = parent->get_style_layout();
    return l == LV_LAYOUT_FLEX || l == LV_LAYOUT_GRID;
}

} // namespace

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

// Size on one axis of an object sized to its content: the larger of its self size (text, picture) plus
// both insets, and the far edge of its furthest child plus the far inset. Hidden and floating children
// do not count. Children placed by flex or grid, or aligned to the near side, count with their far
// edge where they stand. Children aligned to the centre or the far side move with the size being
// computed, so they count only when their offset on this axis is 0, and then with their own size
// after the near inset. Measured as if the scroll offset were 0.
static coord_t content_extent(const Obj *o, bool hor, const Insets &ins, coord_t self) {
    coord_t res = LV_COORD_MIN;
    const coord_t scroll = hor ? o->in().scroll_x : o->in().scroll_y;
    for (const Obj *c : o->obj_children()) {
        if (c->has_flag_any(LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_FLOATING)) continue;
        const auto &ci = c->in();
        const coord_t pos = (hor ? ci.x : ci.y) + scroll;
        const coord_t size = hor ? ci.w : ci.h;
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
        if (near)
            res = std::max(res, pos + size);
        else if ((hor ? c->get_style_x() : c->get_style_y()) == 0)
            res = std::max(res, (hor ? ins.l : ins.t) + size);
    }
    const coord_t self_total = self + (hor ? ins.l + ins.r : ins.t + ins.b);
    if (res == LV_COORD_MIN) return self_total;
    res += hor ? ins.r : ins.b;
    return std::max(res, self_total);
}

void Engine::layout_obj(Obj *o, const Avail &a) {
    ++g_layout_objs;
    Obj::Internal &in = o->in();
    in.avail_w = a.w;
    in.avail_h = a.h;
    in.avail_w_content = a.w_content;
    in.avail_h_content = a.h_content;
    const Insets ins = insets(o);
    const bool w_content = !in.size_forced_w && coord_is_content(o->get_style_width());
    const bool h_content = !in.size_forced_h && coord_is_content(o->get_style_height());

    coord_t w = in.size_forced_w ? in.forced_w : w_content ? in.w : resolve_axis(o, true, a, ins.l + ins.r);
    coord_t h = in.size_forced_h ? in.forced_h : h_content ? in.h : resolve_axis(o, false, a, ins.t + ins.b);

    // Self size (text, picture): wraps to the content width when the width is not content-sized.
    const Point self = o->self_size(w_content ? LV_COORD_MAX : std::max<coord_t>(0, w - ins.l - ins.r));
    if (w_content) w = std::max<coord_t>(w, 0);

    // Children size themselves against this object's content box.
    const Avail ca = child_avail(o, w, h, w_content, h_content);
    for (Obj *c : o->obj_children()) {
        c->in().size_forced_w = c->in().size_forced_h = false;
        layout_obj(c, ca);
    }

    for (int round = 0; round < 3; ++round) {
        place_children(o, w, h, w_content, h_content);
        if (!w_content && !h_content) break;
        coord_t nw = w, nh = h;
        if (w_content) {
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
    in.w = w;
    in.h = h;
    adjust_scroll(o, ins);
}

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

void Engine::place_aligned(Obj *c, const Insets &pi, coord_t psx, coord_t psy, coord_t cw, coord_t ch) {
    Obj::Internal &ci = c->in();
    coord_t x = pct_of(c->get_style_x(), cw);
    coord_t y = pct_of(c->get_style_y(), ch);
    const coord_t w = ci.w, h = ci.h;
    switch (c->get_style_align()) {
    case LV_ALIGN_TOP_MID:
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
    const bool floating = c->has_flag(LV_OBJ_FLAG_FLOATING);
    ci.x = pi.l + x - (floating ? 0 : psx) + c->get_style_translate_x();
    ci.y = pi.t + y - (floating ? 0 : psy) + c->get_style_translate_y();
}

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

// When the content shrank while scrolled, scroll back so that no empty space shows at the far end.
void Engine::adjust_scroll(Obj *o, const Insets &ins) {
    Obj::Internal &in = o->in();
    if ((in.scroll_x == 0 && in.scroll_y == 0) || scroll_engine_owns(o)) return;
    coord_t right = LV_COORD_MIN, bottom = LV_COORD_MIN;
    for (const Obj *c : o->obj_children()) {
        if (c->has_flag_any(LV_OBJ_FLAG_HIDDEN | LV_OBJ_FLAG_FLOATING)) continue;
        right = std::max(right, c->in().x + c->in().w - 1);
        bottom = std::max(bottom, c->in().y + c->in().h - 1);
    }
    coord_t dx = 0, dy = 0;
    const coord_t sr = right == LV_COORD_MIN ? -in.scroll_x : right - (in.w - 1 - ins.r);
    const coord_t sb = bottom == LV_COORD_MIN ? -in.scroll_y : bottom - (in.h - 1 - ins.b);
    if (in.scroll_x > 0 && sr < 0) dx = std::min(in.scroll_x, -sr);
    if (in.scroll_y > 0 && sb < 0) dy = std::min(in.scroll_y, -sb);
    if (in.scroll_x < 0) dx = in.scroll_x; // pulled beyond the start with nobody holding it
    if (in.scroll_y < 0) dy = in.scroll_y;
    if (!dx && !dy) return;
    in.scroll_x -= dx;
    in.scroll_y -= dy;
    for (Obj *c : o->obj_children()) {
        c->in().x += dx;
        c->in().y += dy;
    }
    scroll_changes.push_back({o});
}

void Engine::place_root(Obj *o, coord_t aw, coord_t ah) {
    place_aligned(o, Insets{0, 0, 0, 0}, 0, 0, aw, ah);
}

void Engine::apply(Obj *o, coord_t px, coord_t py, coord_t pext) {
    Obj::Internal &in = o->in();
    const Area nc{px + in.x, py + in.y, px + in.x + in.w - 1, py + in.y + in.h - 1};
    const Area old = o->coords();
    const bool size_changed = !in.placed || old.width() != nc.width() || old.height() != nc.height();
    ObjAccess::set_coords(o, nc);
    in.ext = std::max<coord_t>(0, o->ext_draw_size());
    const QRect qr(in.x + pext - in.ext, in.y + pext - in.ext, in.w + 2 * in.ext, in.h + 2 * in.ext);
    if (o->geometry() != qr) o->setGeometry(qr);
    for (Obj *c : o->obj_children())
        apply(c, nc.x1, nc.y1, in.ext);
    obj_refresh_companions(o);
    if (size_changed && (in.placed || in.w != 0 || in.h != 0))
        size_changes.push_back({o, in.placed ? old : Area{nc.x1, nc.y1, nc.x1 - 1, nc.y1 - 1}});
    in.placed = true;
}

static void layout_tree(Obj *root, Engine &eng) {
    QWidget *host = root->parentWidget();
    const coord_t aw = host ? host->width() : g_hor_res;
    const coord_t ah = host ? host->height() : g_ver_res;
    root->in().size_forced_w = root->in().size_forced_h = false;
    eng.layout_obj(root, Avail{aw > 0 ? aw : g_hor_res, ah > 0 ? ah : g_ver_res, false, false});
    eng.place_root(root, aw, ah);
    eng.apply(root, 0, 0, 0);
}

// ---------------------------------------------------------------- dirty tracking

Obj *obj_root(const Obj *obj) {
    if (!obj) return nullptr;
    while (obj->parent_obj())
        obj = obj->parent_obj();
    return const_cast<Obj *>(obj);
}

static void queue_subtree(Obj *o) {
    if (o->in().layout_queued) return;
    o->in().layout_queued = true;
    g_dirty.push_back(o);
}

void layout_forget(Obj *obj) {
    if (!obj->in().layout_queued) return;
    obj->in().layout_queued = false;
    g_dirty.erase(std::remove(g_dirty.begin(), g_dirty.end(), obj), g_dirty.end());
}

// The parent places the object, so its subtree is the least that must be laid out again.
void obj_mark_layout_as_dirty(Obj *obj) {
    if (!obj) return;
    Obj *p = obj->parent_obj();
    queue_subtree(p ? p : obj);
}

bool layout_pending() {
    return !g_dirty.empty();
}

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

uint32_t layout_pass_count() {
    return g_layout_passes;
}
uint32_t layout_obj_count() {
    return g_layout_objs;
}

static int depth_of(const Obj *o) {
    int d = 0;
    while ((o = o->parent_obj()))
        ++d;
    return d;
}

static bool inside_any(const Obj *o, const std::vector<Obj *> &done) {
    for (; o; o = o->parent_obj())
        if (std::find(done.begin(), done.end(), o) != done.end()) return true;
    return false;
}

// Lays out t's subtree again with what its parent gave it last time, moving up while that is not
// enough: t never placed, t stretched by its parent's grid, or t's size changed.
static void layout_subtree(Obj *t, Engine &eng, std::vector<Obj *> &done) {
    for (;;) {
        if (inside_any(t, done)) return;
        Obj *p = t->parent_obj();
        if (!p) {
            layout_tree(t, eng);
            done.push_back(t);
            return;
        }
        Obj::Internal &in = t->in();
        // A grid sizes its content tracks from its items' own sizes, which a stretched item no longer
        // shows; flex grow sizes from the free space alone, so a grown item can be laid out by itself.
        const bool stretched =
            (in.size_forced_w || in.size_forced_h) && p->get_style_layout() == LV_LAYOUT_GRID;
        if (!in.placed || !p->in().placed || stretched) {
            t = p;
            continue;
        }
        const coord_t w = in.w, h = in.h;
        eng.layout_obj(t, Avail{in.avail_w, in.avail_h, in.avail_w_content, in.avail_h_content});
        if (in.w != w || in.h != h) {
            t = p;
            continue;
        }
        eng.apply(t, p->coords().x1, p->coords().y1, p->in().ext);
        done.push_back(t);
        return;
    }
}

static void run_pass(std::vector<Obj *> &subtrees) {
    ++g_layout_passes;
    Engine eng;
    // Outer subtrees first: an inner one inside a subtree already laid out is done with it.
    std::vector<std::pair<int, Obj *>> order;
    for (Obj *o : subtrees)
        if (obj_registry_contains(o)) order.emplace_back(depth_of(o), o);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<Obj *> done;
    for (auto &[d, o] : order)
        layout_subtree(o, eng, done);
    // Events after the geometry of the whole tree is final; children before parents.
    for (auto &sc : eng.size_changes)
        if (sc.obj) event_send(sc.obj, LV_EVENT_SIZE_CHANGED, &sc.old);
    for (auto &sc : eng.scroll_changes)
        if (sc.obj) event_send(sc.obj, LV_EVENT_SCROLL);
}

static std::vector<Obj *> take_dirty(const Obj *root) {
    std::vector<Obj *> taken, kept;
    for (Obj *o : g_dirty) {
        if (!root || obj_root(o) == root) {
            o->in().layout_queued = false;
            taken.push_back(o);
        } else {
            kept.push_back(o);
        }
    }
    g_dirty.swap(kept);
    return taken;
}

void update_layout() {
    if (g_layout_depth > 4) return;
    ++g_layout_depth;
    for (int iter = 0; iter < 6 && !g_dirty.empty(); ++iter) {
        std::vector<Obj *> subtrees = take_dirty(nullptr);
        run_pass(subtrees);
    }
    --g_layout_depth;
}

void obj_update_layout(const Obj *obj) {
    if (!obj) return;
    Obj *root = obj_root(obj);
    if (g_layout_depth > 4) return;
    ++g_layout_depth;
    for (int iter = 0; iter < 6; ++iter) {
        std::vector<Obj *> subtrees = take_dirty(root);
        if (subtrees.empty() && root->in().placed) break;
        if (!root->in().placed) subtrees.push_back(root);
        run_pass(subtrees);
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

void layout_shift_children(Obj *obj, coord_t dx, coord_t dy) {
    if (!dx && !dy) return;
    for (Obj *c : obj->obj_children()) {
        Obj::Internal &ci = c->in();
        ci.x += dx;
        ci.y += dy;
        move_subtree_coords(c, dx, dy);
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

void obj_align_to(Obj *obj, const Obj *base, align_t align, coord_t x_ofs, coord_t y_ofs) {
    if (!obj) return;
    obj_update_layout(obj);
    if (!base) base = obj->parent_obj();
    if (!base) return;
    obj_update_layout(base);
    const coord_t bw = base->coords().width(), bh = base->coords().height();
    const coord_t w = obj->coords().width(), h = obj->coords().height();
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
    obj_set_style_align(obj, LV_ALIGN_TOP_LEFT, 0);
    obj_set_pos(obj, rx - obj->get_style_translate_x(), ry - obj->get_style_translate_y());
}

void obj_set_layout(Obj *obj, int32_t layout) {
    obj_set_style_layout(obj, layout, 0);
}

void obj_get_coords(const Obj *obj, Area *out) {
    *out = obj->coords();
}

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
coord_t obj_get_scroll_left(const Obj *obj) {
    return obj->in().scroll_x;
}
coord_t obj_get_scroll_top(const Obj *obj) {
    return obj->in().scroll_y;
}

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
    const coord_t content_w = in.w - ins.l - ins.r;
    const coord_t content_h = in.h - ins.t - ins.b;
    const coord_t self = obj->self_size(content_w).y - content_h - in.scroll_y;
    if (res == LV_COORD_MIN) return self;
    return std::max(res - (in.h - 1 - ins.b), self);
}

void obj_set_scroll_dir(Obj *obj, dir_t dir) {
    if (obj) obj->scroll_dir = dir;
}
void obj_set_scrollbar_mode(Obj *obj, uint8_t mode) {
    if (!obj) return;
    obj->scrollbar_mode = mode;
    obj_mark_layout_as_dirty(obj);
    obj_invalidate(obj);
}

} // namespace lvq
