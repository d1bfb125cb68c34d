#pragma once
#include "model/strip.h"
#include "values/value_str.h"

// Default channel names. The strip facts pages ask besides (stereo pairs, name slots, meter words,
// DCA members) live with the strips in the model.

// Translated default name; empty for a group other than the four.
value_str channel_name(int group, int index);
