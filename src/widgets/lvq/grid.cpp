// The grid layout engine: track sizes from the column and row templates, track placement, then each
// cell's alignment or stretch. The pass that calls it is in obj_pos.cpp.
#include "widgets/lvq/layout_p.h"

#include <algorithm>

namespace lvq {

static std::vector<coord_t> read_template(const coord_t *dsc) {
    std::vector<coord_t> v;
    if (!dsc) return v;
    // Reading stops at LV_GRID_TEMPLATE_LAST or after 64 entries, whichever comes first.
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
        const coord_t t = tpl[i];
        // FR tracks only add their weight in this pass; they are sized after the loop, once the
        // space taken by the px and content tracks is known.
        if (grid_is_fr(t)) {
            fr_sum += grid_get_fr(t);
            continue;
        }
        if (t == LV_GRID_CONTENT) {
            coord_t m = 0;
            for (const Obj *c : items) {
                // Hidden items do not widen a content track, though grid() still gives them a
                // cell.
                if (c->has_flag(LV_OBJ_FLAG_HIDDEN)) continue;
                const int32_t pos =
                    hor ? c->get_style_grid_cell_column_pos() : c->get_style_grid_cell_row_pos();
                const int32_t span =
                    hor ? c->get_style_grid_cell_column_span() : c->get_style_grid_cell_row_span();
                // An item that spans several tracks is left out, since its size belongs to no
                // single one; a content track without a one-track item stays 0.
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
        // The n - 1 gaps come off before the FR tracks share the rest, and tracks that already
        // overfill the content leave 0 rather than a negative size.
        const coord_t free = std::max<coord_t>(0, content - fixed - gap * static_cast<coord_t>(n - 1));
        size_t last_fr = 0;
        for (size_t i = 0; i < n; ++i)
            if (grid_is_fr(tpl[i])) last_fr = i;
        // The last FR track is worked out from the remainder to absorb rounding: 100 px over three
        // 1 FR tracks gives 33, 33 and 100 - 100 * 2 / 3 = 34.
        for (size_t i = 0; i < n; ++i) {
            if (!grid_is_fr(tpl[i])) continue;
            const coord_t fr = grid_get_fr(tpl[i]);
            size[i] = i == last_fr ? free - free * (fr_sum - fr) / fr_sum : free * fr / fr_sum;
        }
    }
    return size;
}

void Engine::grid(Obj *o, const Insets &ins, coord_t cw, coord_t ch, bool w_content, bool h_content) {
    const std::vector<coord_t> cols = read_template(o->get_style_grid_column_dsc_array());
    const std::vector<coord_t> rows = read_template(o->get_style_grid_row_dsc_array());
    // A null template also arrives here as an empty vector. Past this point the size() - 1 gap
    // counts and the clamps to ncol - 1 and nrow - 1 rely on at least one track per axis.
    if (cols.empty() || rows.empty()) return;
    std::vector<Obj *> items;
    for (Obj *c : o->obj_children())
        if (!c->has_flag_any(LV_OBJ_FLAG_IGNORE_LAYOUT | LV_OBJ_FLAG_FLOATING)) items.push_back(c);
    const coord_t gap_c = o->get_style_pad_column(), gap_r = o->get_style_pad_row();
    const std::vector<coord_t> cw_s = grid_tracks(o, items, true, cols, cw, gap_c);
    const std::vector<coord_t> rh_s = grid_tracks(o, items, false, rows, ch, gap_r);

    // Each offset is the sum of the tracks, gaps and extra spacing before it: sizes 50 and 30 with
    // gap 10, start 0 and no extra give 0 and 60.
    auto positions = [](const std::vector<coord_t> &s, coord_t gap, int32_t align, coord_t content,
                        bool is_content) {
        std::vector<coord_t> pos(s.size(), 0);
        coord_t used = 0;
        for (coord_t v : s)
            used += v;
        used += gap * static_cast<coord_t>(s.size() - 1);
        coord_t start = 0, extra = 0;
        // A content-sized axis has no spare space to share out, so its tracks start at 0 and align
        // is ignored.
        if (!is_content) {
            // grid alignments: START 0, CENTER 1, END 2, STRETCH 3, SPACE_EVENLY 4, AROUND 5, BETWEEN 6
            static const int32_t to_flex[] = {LV_FLEX_ALIGN_START,        LV_FLEX_ALIGN_CENTER,
                                              LV_FLEX_ALIGN_END,          LV_FLEX_ALIGN_START,
                                              LV_FLEX_ALIGN_SPACE_EVENLY, LV_FLEX_ALIGN_SPACE_AROUND,
                                              LV_FLEX_ALIGN_SPACE_BETWEEN};
            // STRETCH places the tracks like START, and a value outside 0 to 6 falls back to START
            // instead of indexing past the table.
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
    // The scroll offset is taken off here, so a new layout pass keeps the content where it was
    // scrolled to.
    const coord_t ox = ins.l - o->in().scroll_x, oy = ins.t - o->in().scroll_y;
    for (Obj *c : items) {
        const int32_t ncol = static_cast<int32_t>(cols.size()), nrow = static_cast<int32_t>(rows.size());
        // A cell outside the template is pulled to the last track and its span cut to what
        // remains: with 3 columns, position 5 and span 4 become 2 and 1.
        const int32_t col = std::clamp(c->get_style_grid_cell_column_pos(), 0, ncol - 1);
        const int32_t row = std::clamp(c->get_style_grid_cell_row_pos(), 0, nrow - 1);
        const int32_t cspan = std::clamp(c->get_style_grid_cell_column_span(), 1, ncol - col);
        const int32_t rspan = std::clamp(c->get_style_grid_cell_row_span(), 1, nrow - row);
        const coord_t cell_x = cx[static_cast<size_t>(col)];
        const coord_t cell_y = ry[static_cast<size_t>(row)];
        const size_t lc = static_cast<size_t>(col + cspan - 1), lr = static_cast<size_t>(row + rspan - 1);
        // Measured to the far edge of the last spanned track, which takes in the spacing between:
        // columns of 50 at 0 and 60 give a two-column cell 60 + 50 - 0 = 110.
        const coord_t cell_w = cx[lc] + cw_s[lc] - cell_x;
        const coord_t cell_h = ry[lr] + rh_s[lr] - cell_y;
        const int32_t xa = c->get_style_grid_cell_x_align(), ya = c->get_style_grid_cell_y_align();
        // Stretching comes before the offsets below, which read the item's size and must see the
        // result.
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

// ---------------------------------------------------------------- grid API

void obj_set_grid_dsc_array(Obj *obj, const coord_t col_dsc[], const coord_t row_dsc[]) {
    obj_set_style_grid_column_dsc_array(obj, col_dsc, 0);
    obj_set_style_grid_row_dsc_array(obj, row_dsc, 0);
    obj_set_style_layout(obj, LV_LAYOUT_GRID, 0);
}
void obj_set_grid_align(Obj *obj, int32_t column_align, int32_t row_align) {
    obj_set_style_grid_column_align(obj, column_align, 0);
    obj_set_style_grid_row_align(obj, row_align, 0);
}
// The column arguments come first as a group, then the row ones; the two alignments place the item
// inside its cell, not the tracks.
void obj_set_grid_cell(Obj *obj, int32_t column_align, int32_t col_pos, int32_t col_span, int32_t row_align,
                       int32_t row_pos, int32_t row_span) {
    obj_set_style_grid_cell_column_pos(obj, col_pos, 0);
    obj_set_style_grid_cell_column_span(obj, col_span, 0);
    obj_set_style_grid_cell_x_align(obj, column_align, 0);
    obj_set_style_grid_cell_row_pos(obj, row_pos, 0);
    obj_set_style_grid_cell_row_span(obj, row_span, 0);
    obj_set_style_grid_cell_y_align(obj, row_align, 0);
}

} // namespace lvq
