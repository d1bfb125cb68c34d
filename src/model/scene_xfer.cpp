/*
 * Moves one stored scene between the mixer and `xfer`, with one request outstanding at a time.
 * start_run creates a timer whose tick walks g_run through the words, the strip names and the
 * scene name, and for an import also a commit. The request functions note in `xfer` what they
 * asked for; xfer_on_frame compares answers with that note, stores their data and raises a flag
 * that the next tick acts on. A file to import comes from another thread through a locked slot,
 * which scene_import_poll empties before it starts the transfer.
 */
#include "model/scene_xfer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/lang.h"
#include "link/frame.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/engine_slots.h"
#include "model/scene_store.h"
#include "model/ui_hooks.h"
#include "platform/byte_order.h"
#include "platform/sched.h"
#include "platform/tick.h"

// Zero filling alone would leave pending at 0, which is XFER_WORDS_READ, as if a read were already
// outstanding. -1 matches no kind of answer.
xfer_state xfer = [] {
    xfer_state s{};
    s.pending = -1;
    return s;
}();

namespace {

constexpr uint16_t COLOR_WHITE = 0xFFFF;
constexpr uint16_t COLOR_GREEN = 0x07E0;
constexpr uint16_t COLOR_RED = 0xF800;
constexpr uint8_t TOAST_FONT_PX = 24;

// Stages of both transfers.
enum : int {
    STAGE_IDLE = 0,
    STAGE_WORDS = 1,
    STAGE_STRIP_NAMES = 2,
    STAGE_SCENE_NAME = 3,
    EXPORT_DONE = 4,
    EXPORT_FAILED = 5,
    IMPORT_COMMIT = 4,
    IMPORT_DONE = 5,
    IMPORT_FAILED = 6,
};

struct xfer_run {
    bool importing;
    int stage;
    int slot;
    int next_start; // E
    int count;      // C
    int name_index; // k
    bool first_tick;
    // There are two clocks: last_progress restarts when an answer is noticed and decides failure,
    // last_tx restarts with a send and decides repeats. If a repeat also moved last_progress, a
    // silent mixer would never fail the run.
    uint32_t last_progress;
    uint32_t last_tx;
    sched_timer *timer;
};

xfer_run g_run;
int g_import_target = 0;
// A whole show moves 16 scenes in a row with its own progress display: no overlay, no toasts, and
// an export's scene stays in `xfer` instead of going to the save dialog.
bool g_quiet = false;
scene_xfer_outcome g_outcome = XFER_OUTCOME_NONE;

// The hand-over slot between the file-open thread and the main thread.
std::mutex g_handover_lock;
// The text alone cannot tell a waiting file from none, because an empty file is handed over too
// and has to reach the parser.
bool g_handover_full = false;
std::vector<uint8_t> g_handover_text;

// When frame_build gives 0, nothing is sent or reported. The request is already recorded as
// outstanding, so a running transfer repeats it after the resend time.
void send(uint8_t cmd, const uint8_t *payload, size_t n) {
    uint8_t frame[FRAME_BUF_SIZE];
    size_t len = frame_build(frame, sizeof frame, cmd, payload, n);
    if (len) frame_send(frame, len);
}

// Runs before the frame goes out, for first sends and repeats alike. Clearing the flag means that
// a later true value belongs to this request or to an identical earlier sending of it.
void outstanding(int slot, uint16_t start, int index, xfer_arrival kind) {
    xfer.slot = slot;
    xfer.start = start;
    xfer.index = index;
    xfer.pending = kind;
    xfer.arrived[kind] = false;
}

void toast(const char *source_text, uint16_t color, uint32_t ms, bool modal) {
    if (!ui_hooks.toast_show || g_quiet) return;
    ui_toast t{lang_lookup(source_text), color, ms, TOAST_FONT_PX, modal};
    ui_hooks.toast_show(&t);
}

void busy_show(const char *format, int n) {
    if (g_quiet) return;
    char text[96];
    // The translated text serves as the printf format, so it must take exactly one int. Anything
    // beyond 95 bytes is cut off.
    snprintf(text, sizeof text, lang_lookup(format), n);
    if (scene_hooks.busy_label_set) scene_hooks.busy_label_set(text, COLOR_WHITE);
    if (scene_hooks.busy_overlay_show) scene_hooks.busy_overlay_show();
}

// Copies a received name: at most max bytes, stopping at a NUL, then terminated.
void copy_received_name(char *dst, const uint8_t *src, size_t max) {
    size_t n = 0;
    while (n < max && src[n])
        ++n;
    memcpy(dst, src, n);
    dst[n] = '\0';
}

// Makes the current stage's request go out on the next tick.
void make_due(uint32_t now) {
    // Going back 1000 ms passes both the 100 ms and the 500 ms resend limit. Soon after tick 0 the
    // result wraps, but now - last_tx is unsigned and still gives 1000.
    g_run.last_tx = now - 2 * XFER_COMMIT_RESEND_MS;
}

void send_words_request(int slot, int start, int count) {
    if (g_run.importing)
        xfer_write_words(slot, static_cast<uint16_t>(start), static_cast<uint8_t>(count));
    else
        xfer_read_words(slot, static_cast<uint16_t>(start), static_cast<uint8_t>(count));
}

void send_strip_name_request(int slot, int index) {
    if (g_run.importing)
        xfer_write_strip_name(slot, index);
    else
        xfer_read_strip_name(slot, index);
}

void send_scene_name_request(int slot) {
    if (g_run.importing)
        xfer_write_scene_name(slot);
    else
        xfer_read_scene_name(slot);
}

// Sends nothing itself: the next tick finds no arrival and an expired resend time, and so issues
// the new stage's first request. The flags are cleared so that an earlier answer cannot complete
// the stage before it has asked.
void enter_stage(int stage, uint32_t now) {
    g_run.stage = stage;
    for (bool &a : xfer.arrived)
        a = false;
    make_due(now);
}

// Runs before stop_run, so the transfer still counts as running during export_save, and a new
// start from that hook is refused.
void finish_export() {
    toast("导出成功!", COLOR_GREEN, 2000, false);
    // The checksum sits in the last word, index 2606. It is set ahead of the quiet return because
    // a quiet caller takes the image from `xfer`.
    xfer.image[PARAM_COUNT - 1] = scene_image_checksum(xfer.image);
    auto scene = std::make_unique<scene_content>();
    scene->num = g_run.slot;
    memcpy(scene->name, xfer.scene_name, sizeof scene->name);
    memcpy(scene->strip_names, xfer.strip_names, sizeof scene->strip_names);
    memcpy(scene->image, xfer.image, sizeof scene->image);
    if (g_quiet) return;
    const std::string text = scene_file_text(*scene);
    if (scene_hooks.export_save) scene_hooks.export_save(text.c_str(), text.size());
}

void stop_run() {
    if (g_run.timer) sched_timer_del(g_run.timer);
    g_run.timer = nullptr;
    g_run.stage = STAGE_IDLE;
    if (scene_hooks.busy_overlay_hide && !g_quiet) scene_hooks.busy_overlay_hide();
}

// One step of the words, strip-name and scene-name stages; both transfers share it.
void step_transfer(uint32_t now) {
    // A call either moves on after an arrival or repeats the request once its time is up. The
    // arrival is tested first, because sending again would clear its flag through outstanding.
    const bool imp = g_run.importing;
    switch (g_run.stage) {
    case STAGE_WORDS: {
        const xfer_arrival kind = imp ? XFER_WORDS_WRITTEN : XFER_WORDS_READ;
        if (xfer.arrived[kind]) {
            g_run.last_progress = now;
            // next_start climbs from 0 in steps of 60 to 2580, and then the cap gives 2607 with
            // count 27. Once that block is answered as well, m equals next_start and the stage
            // ends, after 45 blocks. The block at 2580 still asks for 60 words, so its ids 2607 to
            // 2639 lie past the image, and both directions must tolerate that.
            const int m = std::min(g_run.next_start + XFER_BLOCK_WORDS, static_cast<int>(PARAM_COUNT));
            if (m == g_run.next_start) {
                enter_stage(STAGE_STRIP_NAMES, now);
                return;
            }
            // The next block starts where the previous one was meant to end; the mixer expects
            // exactly this sequence, ending with (2607, 27).
            g_run.count = m - g_run.next_start;
            g_run.next_start = m;
            send_words_request(g_run.slot, g_run.next_start, g_run.count);
            g_run.last_tx = now;
        } else if (now - g_run.last_tx > XFER_RESEND_MS) {
            send_words_request(g_run.slot, g_run.next_start, g_run.count);
            g_run.last_tx = now;
        }
        return;
    }
    case STAGE_STRIP_NAMES: {
        const xfer_arrival kind = imp ? XFER_STRIP_NAME_WRITTEN : XFER_STRIP_NAME_READ;
        if (xfer.arrived[kind]) {
            g_run.last_progress = now;
            // name_index is the index last asked for, so with 40 names the stage ends when 39 is
            // answered. Index 0 goes out through the resend branch below.
            if (g_run.name_index == static_cast<int>(SCENE_STRIP_NAME_COUNT) - 1) {
                enter_stage(STAGE_SCENE_NAME, now);
                return;
            }
            ++g_run.name_index;
            send_strip_name_request(g_run.slot, g_run.name_index);
            g_run.last_tx = now;
        } else if (now - g_run.last_tx > XFER_RESEND_MS) {
            send_strip_name_request(g_run.slot, g_run.name_index);
            g_run.last_tx = now;
        }
        return;
    }
    case STAGE_SCENE_NAME: {
        const xfer_arrival kind = imp ? XFER_SCENE_NAME_WRITTEN : XFER_SCENE_NAME_READ;
        if (xfer.arrived[kind]) {
            g_run.last_progress = now;
            enter_stage(imp ? IMPORT_COMMIT : EXPORT_DONE, now);
        } else if (now - g_run.last_tx > XFER_RESEND_MS) {
            send_scene_name_request(g_run.slot);
            g_run.last_tx = now;
        }
        return;
    }
    case IMPORT_COMMIT: // EXPORT_DONE has the same number; only an import gets here
        if (xfer.arrived[XFER_COMMIT_DONE]) {
            g_run.last_progress = now;
            g_run.stage = IMPORT_DONE;
        } else if (now - g_run.last_tx > XFER_COMMIT_RESEND_MS) {
            xfer_commit(g_run.slot);
            g_run.last_tx = now;
        }
        return;
    default:
        return;
    }
}

// Steps the run, then checks for silence, then handles an end reached in this same tick. Stage
// numbers 4 and 5 mean different things for an export and an import, so the tests for an end must
// be split by direction first.
void transfer_tick(sched_timer *) {
    const uint32_t now = tick_get();
    if (g_run.first_tick) {
        g_run.first_tick = false;
        g_run.count = XFER_BLOCK_WORDS;
        // Timing starts at the first tick, not in start_run. The 200 ms taken off leave the first
        // answer 2800 of the 3000 ms.
        g_run.last_progress = now - 200;
        make_due(now);
    }
    const bool imp = g_run.importing;
    if (!(!imp && g_run.stage == EXPORT_DONE)) step_transfer(now);

    // The end stages lie outside this range, so a run that finished in this tick cannot turn into
    // a failure. An answer handled above has already restarted last_progress.
    const bool working =
        g_run.stage >= STAGE_WORDS && g_run.stage <= (imp ? IMPORT_COMMIT : STAGE_SCENE_NAME);
    if (working && now - g_run.last_progress > XFER_FAIL_MS)
        g_run.stage = imp ? IMPORT_FAILED : EXPORT_FAILED;

    if (imp) {
        if (g_run.stage == IMPORT_DONE) {
            g_outcome = XFER_OUTCOME_OK;
            toast("导入成功!", COLOR_GREEN, 2000, false);
            sync_request_scene_names();
            stop_run();
        } else if (g_run.stage == IMPORT_FAILED) {
            g_outcome = XFER_OUTCOME_FAILED;
            toast("导入失败!", COLOR_RED, 2000, false);
            stop_run();
        }
    } else {
        if (g_run.stage == EXPORT_DONE) {
            // Set before finish_export, so the export_save hook already reads the outcome as OK.
            g_outcome = XFER_OUTCOME_OK;
            finish_export();
            stop_run();
        } else if (g_run.stage == EXPORT_FAILED) {
            g_outcome = XFER_OUTCOME_FAILED;
            toast("导出失败!", COLOR_RED, 2000, false);
            stop_run();
        }
    }
}

// The caller must have checked that no run is active, since g_run is overwritten together with its
// timer pointer. It must also have prepared `xfer`, because an import sends from there. The first
// request waits for the first tick.
void start_run(bool importing, int slot) {
    g_outcome = XFER_OUTCOME_NONE;
    g_run = xfer_run{};
    g_run.importing = importing;
    g_run.stage = STAGE_WORDS;
    g_run.slot = slot;
    g_run.first_tick = true;
    for (bool &a : xfer.arrived)
        a = false;
    g_run.timer = sched_timer_create(transfer_tick, XFER_STEP_MS, nullptr);
    busy_show(importing ? "导入到场景%d..." : "从场景%d导出...", slot);
}

bool transfer_running() {
    return g_run.stage != STAGE_IDLE;
}

// An answer counts only for the outstanding request: a late or stray one never touches the
// scene in transit.
bool answers(const uint8_t *frame, xfer_arrival kind) {
    // A pending of -1 equals no kind, so nothing is accepted before a first request. Reading
    // frame[3] relies on the length check in xfer_on_frame.
    return xfer.pending == kind && frame[3] == xfer.slot;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Requests

void xfer_read_words(int slot, uint16_t start, uint8_t count) {
    outstanding(slot, start, 0, XFER_WORDS_READ);
    uint8_t payload[4] = {static_cast<uint8_t>(slot), count};
    be16_put(payload + 2, start);
    send(CMD_XFER_READ, payload, sizeof payload);
}

void xfer_write_words(int slot, uint16_t start, uint8_t count) {
    outstanding(slot, start, 0, XFER_WORDS_WRITTEN);
    uint8_t payload[4 + 2 * 255];
    payload[0] = static_cast<uint8_t>(slot);
    payload[1] = count;
    be16_put(payload + 2, start);
    for (size_t i = 0; i < count; ++i) {
        const size_t id = start + i;
        // The closing block, 27 words from 2607, therefore consists of zeros.
        be16_put(payload + 4 + 2 * i, id < PARAM_COUNT ? xfer.image[id] : 0);
    }
    send(CMD_XFER_WRITE, payload, 4 + 2 * size_t(count));
}

void xfer_read_strip_name(int slot, int index) {
    outstanding(slot, 0, index, XFER_STRIP_NAME_READ);
    const uint8_t payload[2] = {static_cast<uint8_t>(slot), static_cast<uint8_t>(index)};
    send(CMD_XFER_NAME_READ, payload, sizeof payload);
}

void xfer_write_strip_name(int slot, int index) {
    outstanding(slot, 0, index, XFER_STRIP_NAME_WRITTEN);
    if (index < 0 || index >= static_cast<int>(SCENE_STRIP_NAME_COUNT)) return;
    uint8_t payload[2 + SCENE_NAME_SIZE];
    payload[0] = static_cast<uint8_t>(slot);
    payload[1] = static_cast<uint8_t>(index);
    const size_t len = strnlen(xfer.strip_names[index], SCENE_NAME_SIZE - 1);
    memcpy(payload + 2, xfer.strip_names[index], len);
    send(CMD_XFER_NAME_WRITE, payload, 2 + len);
}

void xfer_read_scene_name(int slot) {
    outstanding(slot, 0, 0, XFER_SCENE_NAME_READ);
    const uint8_t payload[1] = {static_cast<uint8_t>(slot)};
    send(CMD_XFER_SCENE_NAME_READ, payload, sizeof payload);
}

void xfer_write_scene_name(int slot) {
    outstanding(slot, 0, 0, XFER_SCENE_NAME_WRITTEN);
    uint8_t payload[1 + SCENE_NAME_SIZE];
    payload[0] = static_cast<uint8_t>(slot);
    const size_t len = strnlen(xfer.scene_name, SCENE_NAME_SIZE - 1);
    memcpy(payload + 1, xfer.scene_name, len);
    send(CMD_XFER_SCENE_NAME_WRITE, payload, 1 + len);
}

void xfer_commit(int slot) {
    outstanding(slot, 0, 0, XFER_COMMIT_DONE);
    const uint8_t payload[1] = {static_cast<uint8_t>(slot)};
    send(CMD_XFER_FINISH, payload, sizeof payload);
}

// ---------------------------------------------------------------------------------------------
// Answers

void xfer_on_frame(const uint8_t *frame, size_t h) {
    // Data begins at index 4 at the earliest and two more bytes follow it, so 6 is the shortest
    // answer. The check also covers the reads of frame[2] to frame[4] below.
    if (!frame || h < 6 || h > FRAME_BUF_SIZE) return;
    switch (frame[2]) {
    case CMD_XFER_READ: {
        // Slot and kind are not enough. If block 60 was sent twice and answered twice, the second
        // answer arrives while 120 is outstanding and must not complete it.
        if (!answers(frame, XFER_WORDS_READ) || h < 9 || be16_get(frame + 5) != xfer.start) return;
        const size_t count = frame[4];
        // An answer that claims more words than it carries is damaged: none of it is used.
        if (h < 9 + 2 * count) return;
        for (size_t i = 0; i < count; ++i) {
            const size_t id = size_t(xfer.start) + i;
            if (id < PARAM_COUNT) xfer.image[id] = be16_get(frame + 7 + 2 * i);
        }
        xfer.arrived[XFER_WORDS_READ] = true;
        return;
    }
    case CMD_XFER_WRITE:
        if (answers(frame, XFER_WORDS_WRITTEN) && h >= 9 && be16_get(frame + 5) == xfer.start)
            xfer.arrived[XFER_WORDS_WRITTEN] = true;
        return;
    case CMD_XFER_FINISH:
        if (answers(frame, XFER_COMMIT_DONE)) xfer.arrived[XFER_COMMIT_DONE] = true;
        return;
    case CMD_XFER_NAME_READ: {
        const int index = frame[4];
        // The test h < 7 keeps h - 7 from wrapping to a huge size, and the bound on index keeps
        // the copy inside strip_names.
        if (!answers(frame, XFER_STRIP_NAME_READ) || h < 7 || index != xfer.index ||
            index >= static_cast<int>(SCENE_STRIP_NAME_COUNT))
            return;
        copy_received_name(xfer.strip_names[index], frame + 5, std::min<size_t>(h - 7, SCENE_NAME_SIZE - 1));
        xfer.arrived[XFER_STRIP_NAME_READ] = true;
        return;
    }
    case CMD_XFER_NAME_WRITE:
        if (answers(frame, XFER_STRIP_NAME_WRITTEN) && h >= 7 && frame[4] == xfer.index)
            xfer.arrived[XFER_STRIP_NAME_WRITTEN] = true;
        return;
    case CMD_XFER_SCENE_NAME_READ:
        if (!answers(frame, XFER_SCENE_NAME_READ)) return;
        copy_received_name(xfer.scene_name, frame + 4, std::min<size_t>(h - 6, SCENE_NAME_SIZE - 1));
        xfer.arrived[XFER_SCENE_NAME_READ] = true;
        return;
    case CMD_XFER_SCENE_NAME_WRITE:
        if (answers(frame, XFER_SCENE_NAME_WRITTEN)) xfer.arrived[XFER_SCENE_NAME_WRITTEN] = true;
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Export and import

void scene_xfer_init() {
    scene_xfer_reset();
    engine_slots.xfer_on_frame = xfer_on_frame;
}

void scene_export_start(int n) {
    if (transfer_running() || n < 1 || n > SCENE_SLOT_COUNT) return;
    memset(&xfer, 0, sizeof xfer);
    xfer.pending = -1;
    start_run(false, n);
}

bool scene_export_running() {
    return transfer_running() && !g_run.importing;
}
bool scene_import_running() {
    return transfer_running() && g_run.importing;
}
int scene_xfer_stage() {
    return g_run.stage;
}

// Copies the scene into `xfer`, so the caller may free its own afterwards; repeated requests take
// their data from the copy.
bool scene_import_start(int n, const scene_content &scene) {
    if (transfer_running() || n < 1 || n > SCENE_SLOT_COUNT) return false;
    memset(&xfer, 0, sizeof xfer);
    xfer.pending = -1;
    memcpy(xfer.image, scene.image, sizeof xfer.image);
    xfer.image[PARAM_COUNT - 1] = scene_image_checksum(xfer.image);
    for (size_t k = 0; k < SCENE_STRIP_NAME_COUNT; ++k)
        scene_copy_name(xfer.strip_names[k], SCENE_NAME_SIZE - 1, scene.strip_names[k]);
    scene_copy_name(xfer.scene_name, SCENE_NAME_SIZE - 1, scene.name);
    start_run(true, n);
    return true;
}

// The slot is emptied before the dialog opens, so an older file cannot end up in the new target.
void scene_import_open_dialog(int n) {
    g_import_target = n;
    scene_import_handover_clear();
    if (scene_hooks.import_dialog_open) scene_hooks.import_dialog_open();
}

void scene_import_handover_put(const uint8_t *file_bytes, size_t n) {
    // A file beyond any scene's size is kept only as far as needed to refuse it.
    const size_t keep = std::min(n, SCENE_FILE_MAX_BYTES + 1);
    // The one byte kept beyond the limit is what makes the size test in scene_import_poll refuse
    // the file. A null file_bytes gives an empty text.
    std::vector<uint8_t> text(file_bytes, file_bytes + (file_bytes ? keep : 0));
    scene_scramble(text.data(), text.size());
    {
        std::lock_guard<std::mutex> lock(g_handover_lock);
        // Copying and unscrambling happen before the lock is taken, so the main thread waits for
        // no more than a swap.
        g_handover_text.swap(text);
        g_handover_full = true;
    }
    app_wake(); // the scene page's watch takes it in the next pass
}

void scene_import_handover_clear() {
    std::lock_guard<std::mutex> lock(g_handover_lock);
    g_handover_text.clear();
    g_handover_full = false;
}

void scene_import_poll() {
    if (transfer_running()) return;
    std::vector<uint8_t> text;
    {
        std::lock_guard<std::mutex> lock(g_handover_lock);
        if (!g_handover_full) return;
        text.swap(g_handover_text);
        // Cleared on taking the file, not after parsing, so a refused file is reported once and
        // not again on the next poll.
        g_handover_full = false;
    }
    auto scene = std::make_unique<scene_content>();
    scene_import_status status =
        text.size() > SCENE_FILE_MAX_BYTES
            ? SCENE_IMPORT_NOT_JSON
            : scene_file_parse_text(reinterpret_cast<const char *>(text.data()), text.size(), scene.get());
    if (status != SCENE_IMPORT_OK) {
        toast(scene_import_message(status), COLOR_RED, scene_import_message_ms(status), true);
        return;
    }
    // The target is 0 until a dialog has been opened. scene_import_start would refuse that too,
    // but it just returns false and shows the user nothing.
    if (g_import_target < 1 || g_import_target > SCENE_SLOT_COUNT) {
        toast("导入失败!", COLOR_RED, 2000, true);
        return;
    }
    scene_import_start(g_import_target, *scene);
}

// Switch this between transfers: turned on during a run, it makes stop_run leave the overlay that
// start_run showed.
void scene_xfer_set_quiet(bool quiet) {
    g_quiet = quiet;
}

scene_xfer_outcome scene_xfer_last_outcome() {
    return g_outcome;
}

void scene_xfer_reset() {
    g_quiet = false;
    g_outcome = XFER_OUTCOME_NONE;
    // Has to come before g_run is cleared, which would lose the pointer while the timer went on
    // calling transfer_tick.
    if (g_run.timer) sched_timer_del(g_run.timer);
    g_run = xfer_run{};
    g_import_target = 0;
    memset(&xfer, 0, sizeof xfer);
    xfer.pending = -1;
    scene_import_handover_clear();
}
