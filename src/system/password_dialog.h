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

// For tests and the tour (null / false before the dialog exists): the cover, a field's value label,
// the change and cancel buttons, and whether it is shown.
lvq::Obj *password_dialog_obj();
lvq::Obj *password_dialog_field(int field);
lvq::Obj *password_dialog_change_button();
lvq::Obj *password_dialog_cancel_button();
bool password_dialog_visible();
