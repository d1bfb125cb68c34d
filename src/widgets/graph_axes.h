#pragma once
// The tick labels of the graphs' axes (EQ graph, dynamics curve, gate envelope).
#include "widgets/graph_math.h"
#include "widgets/lvq/draw.h"

#include <vector>

// y labels right-aligned in the column label_x .. label_x + label_w, each centred on its tick row
// (the top position carries the last tick's text and sits just above it); x labels centred under
// their tick column, below the plot (x0, y0, plot_h). Ticks with an empty label are skipped.
void graph_draw_axis_labels(lvq::DrawCtx *ctx, lvq::DrawLabelDsc label, const std::vector<eq_tick> &x_ticks,
                            const std::vector<eq_tick> &y_ticks, lvq::coord_t label_x, lvq::coord_t label_w,
                            lvq::coord_t line_h, lvq::coord_t x0, lvq::coord_t y0, lvq::coord_t plot_h);
