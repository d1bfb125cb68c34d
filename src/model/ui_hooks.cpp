/*
 * Holds the hook table and carries parameter words through it: ui_notify_param gives a word to the
 * visible page first and then, if it is a fader word, to the navigation-bar meter.
 */
#include "model/ui_hooks.h"

#include "values/value_conv.h"
#include "values/value_type.h"

ui_hooks_table ui_hooks = {};

void ui_hooks_clear() {
    ui_hooks = {};
}

void ui_notify_param(ParamId id) {
    if (id >= PARAM_COUNT) return;
    if (ui_hooks.page_on_param) ui_hooks.page_on_param(id, param_get(id), PARAM_ORIGIN_READ);
    if (param_value_type(id) == VT_FADER) ui_notify_meter(id);
}

void ui_notify_meter(ParamId id) {
    if (id >= PARAM_COUNT || !ui_hooks.nav_bar_set_meter) return;
    if (param_value_type(id) != VT_FADER) return;
    ui_hooks.nav_bar_set_meter(param_strip_group(id), param_strip_index(id),
                               value_from_word(VT_FADER, param_get(id)));
}
