#pragma once
// The permanent full-window notice shown when the mixer that answered is of another kind.
#include "widgets/lvq/lvq.h"

void rejected_notice_show();
