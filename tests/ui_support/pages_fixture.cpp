/*
 * Runs the whole interface over a fake link whose send function appends each frame to
 * PageShell::sent. SetUp resets the engine, installs that link, builds the interface and makes the
 * program's own poll the loop pass. Tests then read the traffic back through written() or the raw
 * frames, and TearDown takes everything apart in stages around the deletion of the Display.
 */
#include "pages_fixture.h"

#include "engine_reset.h"

#include "app/app_main.h"
#include "base/lang.h"
#include "link/frame.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/scene_store.h"
#include "platform/asset.h"
#include "system/page_manager.h"
#include "widgets/fader.h"
#include "widgets/native_edit.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"

#include <QCoreApplication>

namespace pages_test {

lvq::color_t pixel565(const QImage &shot, int x, int y) {
    return lvq::rgb888_to_rgb565(shot.pixel(x, y));
}

QPoint fader_knob_point(lvq::Obj *fader) {
    const lvq::Point p = dynamic_cast<const Fader *>(fader)->knob_center();
    return {p.x, p.y};
}

entered_page g_entered;

namespace {
void record_create(lvq::Obj *, int32_t) {}
// The enter callback is not told which page it belongs to, so the id is a template argument and
// each page gets its own function.
template <int32_t ID> int record_enter(lvq::Obj *, int32_t arg) {
    g_entered = {ID, arg};
    return 0;
}
template <int32_t ID>
const page_ops RECORDING_PAGE = {ID,      "recording", record_create, nullptr, nullptr, record_enter<ID>,
                                 nullptr, nullptr,     nullptr,       nullptr, nullptr};
} // namespace

void register_recording_pages() {
    page_ops_register(&RECORDING_PAGE<PAGE_INPUT>);
    page_ops_register(&RECORDING_PAGE<PAGE_OUTPUT>);
    page_ops_register(&RECORDING_PAGE<PAGE_EFX>);
    g_entered = {};
}

lvq::Obj *PagesTest::bare(lvq::Obj *parent, lvq::coord_t w, lvq::coord_t h) {
    lvq::Obj *o = lvq::obj_create(parent);
    lvq::obj_remove_style_all(o);
    lvq::obj_set_size(o, w, h);
    return o;
}

std::vector<std::vector<uint8_t>> PageShell::sent;

namespace {

void fake_open() {}
void fake_send(const uint8_t *b, size_t n) {
    PageShell::sent.emplace_back(b, b + n);
}
// Nothing ever arrives over this link; tests hand mixer data to the hooks or the dispatcher
// themselves.
size_t fake_receive(byte_ring *) {
    return 0;
}
void fake_close() {}
const link_backend fake_backend = {"fake", fake_open, fake_send, fake_receive, fake_close};

} // namespace

void PageShell::SetUp() {
    PagesTest::SetUp();
    display->activateWindow();
    lang_select("en");
    ui_test::reset_engine_state();
    sent.clear();
    // Must follow the engine reset, which would put the built-in backends back.
    for (int k = LINK_KIND_SERIAL; k <= LINK_KIND_NONE; ++k)
        link_backend_replace(k, &fake_backend);
    nav_bar_enabled = true;
    native_edit_create();
    app_build_ui();
    // Set after the base SetUp, which clears the pass. Frames sent from here on, including those
    // of the 40 ms below, stay in sent until a test clears it.
    lvq::ui_test_set_pass(app_poll_nowait);
    lvq::ui_test_advance(40);
}

void PageShell::TearDown() {
    text_entry_cancel();
    // Only the timers go here; widget delete handlers run in the base TearDown next and may still
    // read the other state.
    ui_test::reset_engine_state(ui_test::engine_reset::timers);
    PagesTest::TearDown();
    if (lvq::Group *g = lvq::group_get_default()) lvq::group_del(g);
    ui_edit_icon_hide_fn = nullptr;
    ui_text_entry_cancel_fn = native_edit_hide;
    native_edit_set_keys(nullptr, nullptr);
    lvq::ui_test_set_pass(nullptr);
    // Closes the link while the fake backends are still registered; the full reset below removes
    // them.
    link_close();
    ui_test::reset_engine_state();
    lang_select("zh-cn");
}

std::vector<std::pair<uint16_t, uint16_t>> PageShell::written() {
    std::vector<std::pair<uint16_t, uint16_t>> out;
    for (const auto &f : sent) {
        if (f.size() < 5 || f[0] != FRAME_LEAD || f[2] != CMD_PARAM_WRITE) continue;
        // The last two bytes are not payload. A frame with two words has 13 bytes, so end is 11
        // and i takes 3 and 7. The size check above keeps this subtraction from wrapping.
        const size_t end = f.size() - 2;
        for (size_t i = 3; i + 4 <= end; i += 4)
            out.emplace_back(static_cast<uint16_t>(f[i] << 8 | f[i + 1]),
                             static_cast<uint16_t>(f[i + 2] << 8 | f[i + 3]));
    }
    return out;
}

std::vector<uint16_t> PageShell::polled_meter_words() {
    // With dispatch off the read marks stay pending instead of being sent, and the reset drops
    // earlier ones. The 55 ms cover one 50 ms period but not two. Dispatch is on afterwards,
    // whatever it was before.
    dispatch_enabled = false;
    commands_reset();
    lvq::ui_test_advance(55);
    dispatch_enabled = true;
    std::vector<uint16_t> ids;
    for (uint16_t id = 0; id < 64; ++id)
        if (pending_test(param_reads, id)) ids.push_back(id);
    return ids;
}

void PageShell::set_synchronised(bool on) {
    link_online = on;
    read_finished_reported = on;
}

} // namespace pages_test
