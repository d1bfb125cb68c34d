/*
 * Places the tick texts of both axes around a plot, taking the tick positions as already computed.
 */
#include "widgets/graph_axes.h"

#include "widgets/lvq/font.h"

using namespace lvq;

void graph_draw_axis_labels(DrawCtx *ctx, DrawLabelDsc label, const std::vector<eq_tick> &x_ticks,
                            const std::vector<eq_tick> &y_ticks, coord_t label_x, coord_t label_w,
                            coord_t line_h, coord_t x0, coord_t y0, coord_t plot_h) {
    label.align = LV_TEXT_ALIGN_RIGHT;
    const size_t ny = y_ticks.size();
    for (size_t k = 0; k < ny; ++k) {
        // Positions count up from the bottom but rows count down, so row k takes the text of the
        // mirrored tick; this fits evenly spaced ticks.
        const eq_tick &t = y_ticks[ny - 1 - k];
        if (!t.label[0]) continue;
        const coord_t yc = y0 + y_ticks[k].position;
        // The lowest label ends just above its row instead of being centred on it, which keeps it
        // clear of the x labels below the plot.
        const coord_t top = k == ny - 1 ? yc - line_h : yc - line_h / 2;
        const Area a{label_x, top, label_x + label_w, top + line_h - 1};
        draw_label(ctx, &label, &a, t.label);
    }
    label.align = LV_TEXT_ALIGN_LEFT;
    for (const eq_tick &t : x_ticks) {
        if (!t.label[0]) continue;
        Point sz;
        txt_get_size(&sz, t.label, label.font, label.letter_space, label.line_space, LV_COORD_MAX,
                     LV_TEXT_FLAG_NONE);
        const coord_t x1 = x0 + t.position - sz.x / 2;
        const Area a{x1, y0 + plot_h, x1 + sz.x - 1, y0 + plot_h + sz.y - 1};
        draw_label(ctx, &label, &a, t.label);
    }
}
