#pragma once
// The dynamics editor: a dialog over the input page (noise gate and compressor, page "charts") or
// over the output page (compressor only, page "outcomp") that edits the dynamics words of the strip
// its parent shows. Each lives in its parent's own page manager: the parent shows that manager when
// its gate/compressor button is pressed, enters the dialog with its strip on every strip change,
// and forwards show, hide, on_step and on_param to it. The close button hides the manager again.
//
// Tests reach the parts by name, "<page>.<part>" with page "charts" or "outcomp": the dialog
// "dialog", "close", the section titles "gate_title" and "comp_title", the switches "gate_switch" and
// "comp_switch", the graphs "gate_graph" and "comp_graph", the tiles "gate_threshold", "threshold", "ratio",
// "attack", "release", and the step controls "plus", "minus", "drag".
#include "system/page_manager.h"

extern const page_ops page_charts_ops;
extern const page_ops page_outcomp_ops;
