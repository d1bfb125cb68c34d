#pragma once
// The interface as the program builds it (navigation bar, main page manager, pictures and font of
// the asset volume) over a transport that drops every frame, on the fake clock: the shared set-up of
// the page benchmarks. The caller creates and shows its Display (or its host) between the two calls.
#include "app/app_main.h"
#include "asset_builtin.h"
#include "base/lang.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/dispatch.h"
#include "platform/asset.h"
#include "platform/tick.h"
#include "system/page_manager.h"
#include "widgets/lvq/lvq.h"
#include "widgets/native_edit.h"
#include "widgets/ui_toolkit.h"

namespace bench_ui {

inline void drop_open() {}
inline void drop_send(const uint8_t *, size_t) {}
inline size_t drop_receive(byte_ring *) {
    return 0;
}
inline void drop_close() {}
inline const link_backend drop_backend = {"drop", drop_open, drop_send, drop_receive, drop_close};

// Loop passes 5 ms apart on the fake clock.
inline void passes(int n) {
    for (int i = 0; i < n; ++i) {
        tick_fake_advance(5);
        app_poll_nowait();
    }
}

// Before the Display exists: the clock, the asset volume, the pictures, the dropping transport.
inline void prepare() {
    tick_fake_enable(100000);
    asset_volume_use_builtin();
    asset_volume_mount();
    ui_images_from_volume();
    for (int k = 1; k <= 5; ++k)
        link_backend_replace(k, &drop_backend);
}

// Once the Display is shown: language, fonts, the interface on `page`, online, settled.
inline void build(int32_t page) {
    lang_init(lang_table);
    lang_select("en");
    ui_fonts_init();
    lvq::obj_set_style_text_font(lvq::scr_act(), ui_font_20, lvq::LV_PART_MAIN);
    native_edit_create();
    app_build_ui();
    ui_switch_page(page, 0);
    link_online = true;
    read_finished_reported = true;
    passes(20);
}

} // namespace bench_ui
