/*
 * Keeps a local file of factory scene records and runs the progress display for calling and saving
 * scenes. preset_store_ensure builds the expected contents in memory and rewrites the file only
 * when it differs. For a call or save, progress_start creates a periodic timer and the request is
 * then issued; progress_tick polls scene_call_done or scene_save_done and ends in a success toast
 * or a failure text. Calls and saves share that one timer, and a non-null g_progress refuses the
 * next request. The display is reached through scene_hooks and ui_hooks, whose slots are tested
 * before use.
 */
#include "model/scene_store.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include "base/lang.h"
#include "link/frame.h"
#include "model/commands.h"
#include "model/param.h"
#include "model/ui_hooks.h"
#include "platform/byte_order.h"
#include "platform/hostinfo.h"
#include "platform/sched.h"

// ---------------------------------------------------------------------------------------------
// Preset file

void scene_factory_record(uint8_t *out) {
    // Zeroing first gives the gap between the words and the name its required zeros, and pads the
    // name.
    memset(out, 0, SCENE_RECORD_SIZE);
    uint16_t image[PARAM_COUNT];
    param_defaults_build(image, PARAM_COUNT);
    for (size_t i = 0; i < PARAM_COUNT; ++i)
        le16_put(out + 2 * i, image[i]);
    static const char name[] = "Factory";
    memcpy(out + SCENE_RECORD_NAME_OFFSET, name, sizeof name);
    // Must come last: the checksum covers the words, the gap and the name.
    uint16_t crc = frame_crc16(out, SCENE_RECORD_CRC_OFFSET);
    le16_put(out + SCENE_RECORD_CRC_OFFSET, crc);
}

static bool file_holds(const std::string &path, const uint8_t *expected, size_t size) {
    FILE *f = fopen(path.c_str(), "rb");
    if (!f) return false;
    // One byte of extra room exposes a file that is too long: it would return size + 1 bytes and
    // fail the length test.
    std::vector<uint8_t> bytes(size + 1);
    size_t got = fread(bytes.data(), 1, size + 1, f);
    fclose(f);
    return got == size && memcmp(bytes.data(), expected, size) == 0;
}

static bool write_whole(const std::string &path, const uint8_t *bytes, size_t size) {
    // Written to a fresh file beside the target (mkstemp: never through someone's symlink) and
    // renamed over it, so a crash never leaves half a file.
    std::string tmp = path + ".XXXXXX";
    // mkstemp replaces the X characters in place, so tmp then holds the real name that rename and
    // unlink need.
    int fd = mkstemp(tmp.data());
    if (fd < 0) return false;
    // mkstemp creates the file for its owner only; this lets others read it.
    bool ok = fchmod(fd, 0644) == 0;
    size_t done = 0;
    while (ok && done < size) {
        ssize_t n = write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // write may accept only part of the data, so the loop goes on from done. A result of 0
        // counts as failure and keeps the loop from spinning.
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    // The data is flushed before the rename, so the final name is not given to contents still
    // waiting to reach the disk.
    ok = ok && fsync(fd) == 0;
    // close stands first so that it runs even when ok is already false; the other way round the
    // descriptor would leak after a failed write.
    ok = close(fd) == 0 && ok;
    if (ok && rename(tmp.c_str(), path.c_str()) == 0) return true;
    unlink(tmp.c_str());
    return false;
}

int preset_store_ensure(const char *file_name) {
    if (!file_name || !file_name[0]) return PRESET_STORE_FAILED;
    // No separator is added here, so temp_dir_path has to end with one.
    const std::string path = temp_dir_path() + file_name;
    std::vector<uint8_t> expected(PRESET_STORE_SIZE);
    scene_factory_record(expected.data());
    // The first record is the template; this copies it to records 1-15.
    for (int k = 1; k < SCENE_SLOT_COUNT; ++k)
        memcpy(expected.data() + k * SCENE_RECORD_SIZE, expected.data(), SCENE_RECORD_SIZE);
    if (file_holds(path, expected.data(), expected.size())) return PRESET_STORE_KEPT;
    return write_whole(path, expected.data(), expected.size()) ? PRESET_STORE_WRITTEN : PRESET_STORE_FAILED;
}

// ---------------------------------------------------------------------------------------------
// Interface hooks

scene_hooks_table scene_hooks = {};

void scene_hooks_clear() {
    scene_hooks = {};
}

// ---------------------------------------------------------------------------------------------
// Call and save progress

namespace {

struct progress_texts {
    const char *in_progress; // with the scene number
    const char *success;
    const char *failure;
};

constexpr progress_texts CALL_TEXTS = {"调用模式%d...", "调用成功!", "调用失败!"};
constexpr progress_texts SAVE_TEXTS = {"保存到模式%d...", "保存成功!", "保存失败!"};

constexpr uint16_t COLOR_WHITE = 0xFFFF;
constexpr uint16_t COLOR_GREEN = 0x07E0;
constexpr uint16_t COLOR_RED = 0xF800;

// At most one of these two timers exists: progress_tick clears g_progress before it creates
// g_fail_text, and progress_start removes g_fail_text before it creates g_progress.
sched_timer *g_progress = nullptr;
sched_timer *g_fail_text = nullptr;
int g_progress_ticks = 0;
bool g_progress_save = false;

void busy_label(const char *text, uint16_t color) {
    if (scene_hooks.busy_label_set) scene_hooks.busy_label_set(text, color);
}

void busy_hide() {
    if (scene_hooks.busy_overlay_hide) scene_hooks.busy_overlay_hide();
}

void fail_text_done(sched_timer *timer) {
    sched_timer_del(timer);
    // Forgetting the deleted timer keeps progress_start and scene_progress_reset from deleting it
    // a second time.
    g_fail_text = nullptr;
    busy_label("", COLOR_WHITE);
    busy_hide();
}

void progress_tick(sched_timer *timer) {
    // The first callback sees tick 0 after 100 ms, so tick t falls at (t + 1) * 100 ms: the
    // overlay comes at tick 4 after 500 ms, and failure at tick 49 after 5000 ms.
    const int tick = g_progress_ticks++;
    const progress_texts &texts = g_progress_save ? SAVE_TEXTS : CALL_TEXTS;
    const int n = static_cast<int>(reinterpret_cast<intptr_t>(timer->user_data));
    const bool done = g_progress_save ? scene_save_done : scene_call_done;
    // Tested before the time limit, so a confirmation found on the last tick still counts as
    // success. One found before tick 4 gives only the toast, without the overlay.
    if (done) {
        sched_timer_del(timer);
        g_progress = nullptr;
        if (ui_hooks.toast_show) {
            ui_toast toast{lang_lookup(texts.success), COLOR_GREEN, 1000, 24, false};
            ui_hooks.toast_show(&toast);
        }
        busy_hide();
        return;
    }
    // The equality makes this happen once per request. An overlay that is already visible is left
    // alone, with its label.
    if (tick == SCENE_PROGRESS_OVERLAY_TICK &&
        (!scene_hooks.busy_overlay_hidden || scene_hooks.busy_overlay_hidden())) {
        char text[96];
        // The translated text serves as the format, so a translation must keep exactly one %d.
        snprintf(text, sizeof text, lang_lookup(texts.in_progress), n);
        busy_label(text, COLOR_WHITE);
        if (scene_hooks.busy_overlay_show) scene_hooks.busy_overlay_show();
    }
    if (tick > SCENE_PROGRESS_FAIL_TICK) {
        // The overlay is not hidden here; the failure text stays until fail_text_done clears the
        // label and hides it.
        busy_label(lang_lookup(texts.failure), COLOR_RED);
        sched_timer_del(timer);
        g_progress = nullptr;
        g_fail_text = sched_timer_create(fail_text_done, SCENE_FAIL_TEXT_MS, nullptr);
        sched_timer_set_repeat_count(g_fail_text, 1);
    }
}

void progress_start(int n, bool save) {
    // A failure text still showing belongs to the previous request; the new one takes over.
    if (g_fail_text) {
        sched_timer_del(g_fail_text);
        g_fail_text = nullptr;
    }
    g_progress_ticks = 0;
    g_progress_save = save;
    // The scene number travels inside the pointer value itself, so there is nothing to free;
    // progress_tick casts it back.
    g_progress = sched_timer_create(progress_tick, SCENE_PROGRESS_PERIOD_MS,
                                    reinterpret_cast<void *>(static_cast<intptr_t>(n)));
}

bool valid_scene(int n) {
    return n >= 1 && n <= SCENE_SLOT_COUNT;
}

} // namespace

bool scene_progress_running() {
    return g_progress != nullptr;
}

bool scene_call_start(int n) {
    if (g_progress || !valid_scene(n)) return false;
    progress_start(n, false);
    scene_call_request(n);
    return true;
}

bool scene_save_start(int n) {
    if (g_progress || !valid_scene(n)) return false;
    progress_start(n, true);
    scene_save_request(n);
    return true;
}

bool scene_call_slot(int slot) {
    // g_progress covers only the display, so an outstanding call is asked for separately. The
    // refusals come before the page selection, so a refused key does not move the selected cell.
    if (g_progress || scene_call_pending() != 0 || slot < 0 || slot >= SCENE_SLOT_COUNT) return false;
    if (scene_hooks.scene_page_select) scene_hooks.scene_page_select(slot);
    // Keys count from 0 and scenes from 1: slot 15 calls scene 16.
    return scene_call_start(slot + 1);
}

bool scene_save_slot(int slot) {
    // Here a pending save blocks the key; a pending call matters only while its progress timer
    // runs.
    if (g_progress || scene_save_pending() != 0 || slot < 0 || slot >= SCENE_SLOT_COUNT) return false;
    if (scene_hooks.scene_page_select) scene_hooks.scene_page_select(slot);
    return scene_save_start(slot + 1);
}

void scene_progress_reset() {
    if (g_progress) sched_timer_del(g_progress);
    if (g_fail_text) sched_timer_del(g_fail_text);
    // Clearing the pointers lets the next request start. g_progress_save needs no reset because
    // progress_start sets it each time.
    g_progress = g_fail_text = nullptr;
    g_progress_ticks = 0;
}
