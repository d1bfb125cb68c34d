/*
 * Registers the page records at start-up and answers which channel a page shows. The index query
 * asks the page modules directly, so no copy of that state is kept here.
 */
#include "pages/efx_page.h"
#include "pages/input_page.h"
#include "pages/output_page.h"
#include "pages/pages.h"

void page_ops_register_all() {
    static const page_ops *const ALL[] = {
        &page_home_ops,     &page_home_layer_ops, &page_input_ops,    &page_output_ops,   &page_efx_ops,
        &page_player_ops,   &page_setting_ops,    &page_set_mode_ops, &page_set_copy_ops, &page_network_ops,
        &page_set_lang_ops, &page_set_sys_ops,    &page_charts_ops,   &page_outcomp_ops,
    };
    for (const page_ops *ops : ALL)
        page_ops_register(ops);
}

// The entered check comes first, so a current index is not read before the page's first visit.
int pages_shown_index(int32_t page_id) {
    if (page_id == PAGE_INPUT) return input_page_entered() ? input_page_current_strip() : -1;
    if (page_id == PAGE_OUTPUT) return output_page_entered() ? output_page_current_bus() : -1;
    if (page_id == PAGE_EFX) return efx_page_entered() ? efx_page_current_unit() : -1;
    return -1;
}
