#pragma once
// The copy page, shown inside the settings page: copies every setting of one input channel to other
// input channels, or of one output to other outputs, by writing the source's words into the targets'
// words, and shows a progress text until the writes have gone out.
#include "system/page_manager.h"

#include <cstdint>

extern const page_ops page_set_copy_ops;

// The strips this page offers: input channels 1-12 and the outputs AUX1-AUX4 and AUX5/6.
constexpr int COPY_INPUTS = 12;
constexpr int COPY_OUTPUTS = 5;
// The input grid has cells for 24 labels; only the first 12 are shown.
constexpr int COPY_INPUT_CELLS = 24;
constexpr uint32_t COPY_CHECK_MS = 1000;
constexpr uint32_t COPY_FINISHED_MS = 1000;

enum copy_section_id : int { COPY_SECTION_INPUT, COPY_SECTION_OUTPUT, COPY_SECTION_COUNT };

// Tests reach the page's parts by name, with <s> "in" or "out": "copy.<s>.title", "copy.<s>.source"
// (the dropdown), "copy.<s>.copy" (the button), "copy.<s>.status", "copy.<s>.target<i>".
