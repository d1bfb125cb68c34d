#pragma once
// The effects page's picker dialog: a veil over the whole screen (on the top layer, above every
// page) with a dialog of sixteen checkable entries in a 4 x 4 grid, one of which may be checked,
// and the cancel and confirm buttons. The effects page has two: the factory programs of the unit
// and, for a user program, the effect types. A tap on the veil or cancel closes the picker
// without a choice; confirm hands the checked entry (or none) to the page and closes it.
#include "widgets/lvq/lvq.h"

constexpr int EFX_PICKER_ENTRIES = 16;

// entry: the checked entry 0..15, or -1 when none is checked.
using efx_picker_confirm_fn = void (*)(void *user_data, int entry);

struct efx_picker;

// Built hidden on the top layer. Tests reach its parts by name: the veil "<name>", the dialog
// "<name>.dialog", the entries "<name>.entry<k>", the buttons "<name>.cancel" and "<name>.ok".
efx_picker *efx_picker_create(const char *name, efx_picker_confirm_fn confirm, void *user_data);
// Deletes its objects (when they still exist) and the record; null is ignored.
void efx_picker_delete(efx_picker *p);

void efx_picker_set_entry_text(efx_picker *p, int entry, const char *text);
// The translated button texts.
void efx_picker_apply_texts(efx_picker *p);

// Shows the picker with entry checked (-1: none checked).
void efx_picker_show(efx_picker *p, int entry);
void efx_picker_hide(efx_picker *p);
bool efx_picker_visible(const efx_picker *p);
// The checked entry, -1 for none.
int efx_picker_checked(const efx_picker *p);
