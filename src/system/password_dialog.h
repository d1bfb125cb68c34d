#pragma once
// The change-password dialog: current, new and confirmed password typed through the masked text
// entry, sent to the mixer in one configuration command. The mixer's reply closes it (success) or
// leaves it open with a toast (failure). Made on first use inside the given parent, then hidden and
// shown again; the passwords are wiped whenever it opens or closes.
#include "widgets/lvq/lvq.h"

enum password_field : int {
    PASSWORD_FIELD_CURRENT,
    PASSWORD_FIELD_NEW,
    PASSWORD_FIELD_CONFIRM,
    PASSWORD_FIELD_COUNT,
};

void password_dialog_open(lvq::Obj *parent);
// Hides it and wipes the passwords; does nothing before it exists.
void password_dialog_close();

// Whether the dialog exists and is shown. Tests reach its parts by name: "password_dialog",
// "password_dialog.current", ".new", ".confirm", ".change", ".cancel".
bool password_dialog_visible();
