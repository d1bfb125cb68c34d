#pragma once
// Renaming a strip from the name button of its channel strip, as the channel pages do it: the typed
// entry opens over the button with the strip's current name, an empty text restores the default
// name, and the new name goes to the mixer's name store.
#include "widgets/lvq/lvq.h"

#include <string>

// The name a strip shows: the user's name from the name store, or its default name when empty.
std::string strip_shown_name(int group, int index);

// Told the name a rename stored for (group, index); the page shows it on its name button.
using strip_renamed_fn = void (*)(int group, int index, const char *name);

// Opens the typed entry over name_button for the strip. On delivery the name is stored with
// strip_name_set and passed to renamed (when set) as the store holds it.
void strip_name_entry_open(lvq::Obj *name_button, int group, int index, strip_renamed_fn renamed);
