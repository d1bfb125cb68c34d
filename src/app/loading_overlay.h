#pragma once
// The loading overlay shown while the first full read of a mixer runs, with its 10 s limit.
#include "widgets/lvq/lvq.h"

#include <cstdint>

constexpr uint32_t LOADING_LIMIT_MS = 10000;

// Creates the overlay when it does not exist and (re)starts the 10 s limit.
void loading_overlay_show();
// Deletes the overlay and its timer when they exist.
void loading_overlay_hide();
lvq::Obj *loading_overlay_get(); // null while hidden; for tests
