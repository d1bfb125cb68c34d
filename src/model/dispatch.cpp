/*
 * Runs one pass of the link. link_dispatch takes in received bytes, cuts them into frames, hands
 * each to dispatch_frame, then compares the pending flags with the previous pass to detect
 * finished batches, and calls the senders last. dispatch_frame stores parameter words and clears
 * the marks they answer before pages hear of them through hooks, so a hook finds the image up to
 * date. Hooks and engine slots may be null and are tested before each call. The pending tables are
 * shared with the request functions, which handlers call to start follow-up reads.
 */
#include "model/dispatch.h"

#include "base/lang.h"
#include "link/frame.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/engine_slots.h"
#include "model/kv.h"
#include "model/names.h"
#include "model/owed.h"
#include "model/param_set.h"
#include "model/ui_hooks.h"
#include "platform/byte_order.h"
#include "platform/tick.h"
#include "values/value_type.h"

#include <cstdio>
#include <cstring>

bool sync_end_seen = false;
bool read_finished_reported = false;

namespace {

constexpr size_t PAIR_FRAME_MIN = 9;  // a pair list is processed only from this length on
constexpr size_t NAME_FRAME_CAP = 37; // names: min(H, 37) - 6 bytes from byte 4
constexpr size_t KV_KEY_SIZE = 64;    // keys and values up to 63 bytes
constexpr size_t KV_VALUE_SIZE = 64;
constexpr uint8_t TOAST_FONT_PX = 20;
constexpr uint16_t COLOR_GREEN = 0x07E0, COLOR_RED = 0xF800;
constexpr ParamId HIDDEN_FIRST = 2, HIDDEN_LAST = 53; // never reported to pages
constexpr ParamId PARAM_HEADPHONE = 2053;
constexpr uint16_t CONTROL_KEY = 1, CONTROL_STEP_FIRST = 53, CONTROL_STEP_LAST = 103;
constexpr char DEVICE_NAME_DEFAULT[] = "KT-M20";

const uint8_t PROBE_FRAME[] = {0x80, 0x05, 0x06, 0x00, 0x00, 0x13, 0xC5};
const uint8_t PROBE_ANSWER[] = {0x80, 0x07, 0x06, 0x00, 0x00, 0x00, 0x00, 0x7F, 0x13};

// Reused for every frame. Handlers and hooks receive pointers into it, so text they want to keep
// must be copied before the next frame is extracted.
uint8_t g_frame[FRAME_BUF_SIZE];
// The pending flags as they stood before the senders ran in the previous pass; link_dispatch
// compares them with the current ones to find a batch that has ended.
bool g_prev_reads = false, g_prev_writes = false, g_prev_strip_names = false;
bool g_prev_reads_out = false, g_owed_reads_seen = false;
bool g_sender_group_ran = false;
uint32_t g_last_sender_group = 0;
bool g_lock_state = false;

void print_line(const char *text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void toast(const char *source_text, uint16_t color, uint32_t ms) {
    if (!ui_hooks.toast_show) return;
    // The source text is the key for the translation lookup. The record lives on the stack, so the
    // hook may use the pointer only during the call.
    ui_toast t{lang_lookup(source_text), color, ms, TOAST_FONT_PX, true};
    ui_hooks.toast_show(&t);
}

// Stores every pair of a cmd 6 or cmd 37 frame and clears the reads it answers.
// A read answer carries the word as it was when the mixer read it. When the user changed the word
// after the read was asked (a tap while a page's entry read is on its way), that answer is older
// than the change still waiting to be written: storing it would send the stale word in the write
// and lose the tap. Such a word keeps the user's value; the pending write brings the mixer level.
// A mixer-side report (cmd 37) is a change made on the mixer after ours and is stored as always.
// A write that ran out of transmissions and is owed counts as waiting to be written too.
bool stale_read_answer(ParamId id, int origin) {
    return origin == PARAM_ORIGIN_READ && (pending_test(param_writes, id) || owed_test(OWED_WRITE, id));
}

void apply_pairs(const uint8_t *frame, size_t h, int origin) {
    // Five bytes belong to the frame itself and each pair takes four: length 9 holds one pair, 13
    // holds two, and an incomplete pair at the end is ignored. Callers must ensure the minimum
    // length, as the unsigned subtraction would wrap below 5.
    size_t pairs = (h - 5) / 4;
    for (size_t k = 0; k < pairs; ++k) {
        const uint8_t *p = frame + 3 + 4 * k;
        ParamId id = be16_get(p);
        if (id >= PARAM_COUNT) continue;
        // Cleared before the stale check: even an answer whose value is discarded settles the
        // read.
        owed_clear(OWED_READ, id);
        if (stale_read_answer(id, origin)) {
            // The read counts as answered although the value is not stored; otherwise it would be
            // repeated until its transmissions ran out.
            pending_clear(param_reads, id);
            retry_reset(param_reads.retry[id]);
            continue;
        }
        // The mixer changed the word after our write: its change wins over a write still owed.
        if (origin == PARAM_ORIGIN_MIXER) owed_clear(OWED_WRITE, id);
        param_image[id] = be16_get(p + 2);
        // The hook gets only the id, so the new word has to be in param_image first.
        if (engine_slots.lamps_param_changed) engine_slots.lamps_param_changed(id);
        pending_clear(param_reads, id);
        retry_reset(param_reads.retry[id]);
    }
}

void report_pairs(const uint8_t *frame, size_t h, int origin) {
    if (h < PAIR_FRAME_MIN) return;
    // While the pages are not ready the whole report is skipped, including the end-of-sync mark
    // and the lock state; the words themselves were already stored by apply_pairs.
    if (ui_hooks.pages_ready && !ui_hooks.pages_ready()) return;
    // A second walk over a frame that apply_pairs has finished with, so a page told of the first
    // pair can already read the later ones from param_image.
    size_t pairs = (h - 5) / 4;
    for (size_t k = 0; k < pairs; ++k) {
        const uint8_t *p = frame + 3 + 4 * k;
        ParamId id = be16_get(p);
        uint16_t value = be16_get(p + 2);
        // Tested ahead of the skips below, so that the sync still ends when the last word's answer
        // is stale.
        if (id == PARAM_LAST) sync_end_seen = true;
        if (id >= HIDDEN_FIRST && id <= HIDDEN_LAST) continue;
        if (id < PARAM_COUNT && stale_read_answer(id, origin)) continue;
        if (id == PARAM_PANEL_LOCK) lock_state_changed(value != 0);
        if (id >= PARAM_COUNT) continue;
        if (origin == PARAM_ORIGIN_MIXER && id == PARAM_SCENE_CURRENT) {
            // The mixer changed scene by itself: everything may have changed.
            sync_cancel_all();
            // Has to follow the cancel, which would wipe the new marks. Strip names are not asked
            // for here: read_finished_check requests them once the words are in.
            sync_request_params();
            sync_request_scene_names();
        }
        // Waiting for sync_end_seen keeps the popup closed while a full read is still under way.
        if (origin == PARAM_ORIGIN_MIXER && id == PARAM_HEADPHONE && sync_end_seen &&
            ui_hooks.headphone_popup_show)
            ui_hooks.headphone_popup_show();
        if (ui_hooks.page_on_param) ui_hooks.page_on_param(id, value, origin);
        if (param_value_type(id) == VT_FADER) ui_notify_meter(id);
    }
}

void store_received_name(char *dst, const uint8_t *frame, size_t h) {
    // Six bytes are not part of the name: three in front of the payload, the number, and two at
    // the end. Length 20 gives 14 bytes, lengths from 37 on give 31, and a frame under 6 gives an
    // empty source.
    size_t n = h < 6 ? 0 : (h < NAME_FRAME_CAP ? h : NAME_FRAME_CAP) - 6;
    name_store_copy(dst, reinterpret_cast<const char *>(frame + 4), n);
}

void handle_device_message(const char *text) {
    kv_reader r = kv_open(text, std::strlen(text));
    char key[KV_KEY_SIZE], value[KV_VALUE_SIZE];
    while (kv_next(&r, key, sizeof key, value, sizeof value)) {
        if (std::strcmp(key, "DEVNAME") == 0) {
            // A mixer without a name is given the default at once. value is overwritten as well,
            // so the page shows the new name without waiting for another answer.
            if (std::strcmp(value, "unnamed") == 0) {
                char text_out[KV_KEY_SIZE];
                std::snprintf(text_out, sizeof text_out, "DEVNAME=%s", DEVICE_NAME_DEFAULT);
                config_write(text_out);
                std::snprintf(value, sizeof value, "%s", DEVICE_NAME_DEFAULT);
            }
            if (ui_hooks.devinfo_set_name) ui_hooks.devinfo_set_name(value);
        } else if (std::strcmp(key, "FW_VER") == 0) {
            // FW_VER and FW_BUILD are caught before the last branch, so they do not reach the
            // network page as settings.
            if (ui_hooks.devinfo_set_firmware) ui_hooks.devinfo_set_firmware(value);
        } else if (std::strcmp(key, "FW_BUILD") == 0) {
            // not shown
        } else if (ui_hooks.network_on_value) {
            ui_hooks.network_on_value(key, value);
        }
    }
    kv_close(&r);
}

void handle_command_result(const char *text) {
    kv_reader r = kv_open(text, std::strlen(text));
    char cmd[KV_VALUE_SIZE], result[KV_VALUE_SIZE];
    bool has_cmd = kv_find(&r, "CMD", cmd, sizeof cmd);
    // A missing RESULT counts as failure, just like any value other than OK.
    bool ok = kv_find(&r, "RESULT", result, sizeof result) && std::strcmp(result, "OK") == 0;
    kv_close(&r);
    if (!has_cmd) {
        // A result without CMD confirms saved settings. A text that starts with DEVNAME belongs to
        // the device name, so the network page is not told of it.
        if (std::strncmp(text, "DEVNAME", 7) != 0 && ui_hooks.network_on_saved) ui_hooks.network_on_saved();
        return;
    }
    if (std::strcmp(cmd, "CHGPWD") == 0) {
        if (ok) {
            toast("修改密码成功!", COLOR_GREEN, 1500);
            if (ui_hooks.password_change_succeeded) ui_hooks.password_change_succeeded();
        } else {
            toast("修改密码失败!", COLOR_RED, 1500);
        }
    } else if (std::strcmp(cmd, "CHGLOCK") == 0) {
        // Only a failure is shown for CHGLOCK, while RESET below reports only success.
        if (!ok) toast("fail!", COLOR_RED, 1500);
    } else if (std::strcmp(cmd, "RESET") == 0) {
        if (ok) {
            toast("出厂设置已成功恢复! 设备将自动重新启动.", COLOR_GREEN, 5000);
            if (ui_hooks.factory_reset_succeeded) ui_hooks.factory_reset_succeeded();
        }
    }
}

// The scan list: count NUL-terminated names from byte 4. Only names that end inside the frame
// are passed on, so that a count larger than the frame holds reads nothing beyond it.
void handle_scan_result(uint8_t *frame, size_t h) {
    if (h < 6 || !ui_hooks.network_on_scan_result) return;
    // Overwrites the first of the two closing bytes, so that a last name without its own NUL still
    // ends inside the frame.
    frame[h - 2] = 0;
    int wanted = frame[3];
    int found = 0;
    size_t pos = 4;
    while (found < wanted && pos < h - 2) {
        // The searched span includes index h - 2, where the NUL was just placed. With h = 12 and
        // "ab" and "cd" stored from byte 4, the NULs at 6 and 9 move pos to 7 and then 10, where
        // the loop ends with found = 2 even if the count byte says 5.
        const void *nul = std::memchr(frame + pos, 0, h - 2 - pos + 1);
        if (!nul) break;
        pos = static_cast<size_t>(static_cast<const uint8_t *>(nul) - frame) + 1;
        found++;
    }
    ui_hooks.network_on_scan_result(found, reinterpret_cast<const char *>(frame + 4));
}

void handle_panel(const uint8_t *frame, size_t h) {
    if (h < PAIR_FRAME_MIN) return;
    size_t pairs = (h - 5) / 4;
    for (size_t k = 0; k < pairs; ++k) {
        uint16_t control = be16_get(frame + 3 + 4 * k);
        uint16_t value = be16_get(frame + 5 + 4 * k);
        if (control == CONTROL_KEY) {
            if (engine_slots.panel_key) engine_slots.panel_key(value);
        } else if (control >= CONTROL_STEP_FIRST && control <= CONTROL_STEP_LAST) {
            // Control 53 becomes step control 0 and 103 becomes 50. The value is a signed step, so
            // 0xFFFF arrives as -1.
            if (engine_slots.panel_step)
                engine_slots.panel_step(control - CONTROL_STEP_FIRST, static_cast<int16_t>(value));
        }
    }
}

void scene_called(uint8_t number) {
    // Must be cleared before the loop: while a scene call is pending, param_request_read holds
    // back words 2-53, and the new scene's values for them would not be fetched.
    scene_call = {0, 0, 0};
    sync_end_seen = false;
    read_finished_reported = false;
    for (size_t id = 0; id < PARAM_COUNT; ++id) {
        // Writes still waiting belong to the scene just left and would alter the new one.
        pending_clear(param_writes, static_cast<ParamId>(id));
        param_request_read(static_cast<ParamId>(id));
    }
    owed_clear_kind(OWED_WRITE);
    owed_clear_kind(OWED_READ);
    owed_catch_up_cancel();
    scene_call_done = true;
    std::printf("call mode %d success!\n", number);
    std::fflush(stdout);
}

void read_finished_check() {
    // The read ended without PARAM_LAST having been reported. Leaving the reported flag down lets
    // a later call, after owed reads have come in, run the actions below.
    if (!sync_end_seen) {
        read_finished_reported = false;
        return;
    }
    if (read_finished_reported) return;
    print_line("read finished!\n");
    read_finished_reported = true;
    // Needs the complete image, which is why it waits for the end of the read and does not run per
    // word.
    strip_links_rebuild_from_image();
    if (engine_slots.lamps_refresh_all) engine_slots.lamps_refresh_all();
    config_read_request("DEVNAME=");
    // Strip names are fetched only after the parameters, as a separate batch whose end
    // link_dispatch detects by itself.
    sync_request_strip_names();
    if (ui_hooks.loading_overlay_hide) ui_hooks.loading_overlay_hide();
}

} // namespace

void lock_state_changed(bool locked) {
    // Acts on changes only. The lock word comes again with every full read, and repeating the same
    // state must not open or hide the screen again.
    if (locked == g_lock_state) return;
    g_lock_state = locked;
    if (locked) {
        // Panel keys and re-reads of words 2-53 stop at once, whether or not a screen is shown.
        ui_locked = true;
        if (ui_hooks.lock_screen_open_unlock) ui_hooks.lock_screen_open_unlock();
        return;
    }
    if (ui_hooks.lock_screen_hide) ui_hooks.lock_screen_hide();
    ui_locked = false;
    if (engine_slots.lamps_refresh_all) engine_slots.lamps_refresh_all();
}

void dispatch_frame(uint8_t *frame, size_t h) {
    // 5 is the length of a frame without payload. The h - 2 and h - 5 calculations in the handlers
    // depend on this lower limit.
    if (!frame || h < 5 || h > FRAME_BUF_SIZE) return;
    uint8_t cmd = frame[2];
    bool has_b3 = h >= 6; // a frame without payload has no byte 3 of its own
    uint8_t b3 = has_b3 ? frame[3] : 0;

    if ((cmd == CMD_PARAM_READ || cmd == CMD_PARAM_REPORT) && h >= PAIR_FRAME_MIN)
        apply_pairs(frame, h, cmd == CMD_PARAM_READ ? PARAM_ORIGIN_READ : PARAM_ORIGIN_MIXER);

    switch (cmd) {
    case CMD_IDENTITY:
        // A shorter identity frame is ignored, and the mixer is neither accepted nor rejected by
        // it.
        if (h >= 10) device_identity_check(be16_get(frame + 4), frame[6]);
        break;
    case CMD_SCENE_CALL:
        // Only a confirmation for the scene still pending counts. The test for 0 matters because
        // scene_call.number is 0 when no call is pending.
        if (has_b3 && b3 != 0 && b3 == scene_call.number) scene_called(b3);
        break;
    case CMD_PARAM_WRITE:
        if (h >= PAIR_FRAME_MIN) {
            size_t pairs = (h - 5) / 4;
            for (size_t k = 0; k < pairs; ++k) {
                ParamId id = be16_get(frame + 3 + 4 * k);
                // A write is settled only if the mixer returns the value now in the image. If 10
                // was sent and the user has since moved to 12, the reply with 10 leaves the mark
                // in place and 12 is still sent.
                if (id >= PARAM_COUNT || be16_get(frame + 5 + 4 * k) != param_image[id]) continue;
                owed_clear(OWED_WRITE, id);
                pending_clear(param_writes, id);
                retry_reset(param_writes.retry[id]);
            }
        }
        break;
    case CMD_SCENE_NAME_READ:
        if (has_b3 && b3 >= 1 && b3 <= SCENE_NAME_COUNT) {
            // Only the bit is cleared; scene_name_reads_pending falls in the next
            // send_scene_name_reads that finds the mask empty.
            scene_name_reads.mask &= ~(uint64_t{1} << (b3 - 1));
            owed_clear(OWED_SCENE_NAME_READ, b3 - 1u);
            store_received_name(scene_names[b3 - 1], frame, h);
            if (ui_hooks.page_on_scene_name) ui_hooks.page_on_scene_name(b3, scene_names[b3 - 1]);
        }
        break;
    case CMD_PARAM_READ:
        link_online = true;
        link_last_rx_ms = tick_get();
        // The probe is 7 bytes long, below PAIR_FRAME_MIN, so it was not stored as a pair. It
        // still marks the link as online, gets its fixed answer and is not reported to the pages.
        if (h == sizeof PROBE_FRAME && link_kind == LINK_KIND_SERIAL &&
            std::memcmp(frame, PROBE_FRAME, sizeof PROBE_FRAME) == 0) {
            frame_send(PROBE_ANSWER, sizeof PROBE_ANSWER);
            break;
        }
        report_pairs(frame, h, PARAM_ORIGIN_READ);
        // Answers keep coming while reads are out; let the next pass take them without waiting,
        // unless a write or scene request wants the sender pace kept.
        if (!writes_pending && scene_call.number == 0 && scene_save.number == 0) app_wake();
        break;
    case CMD_SCENE_NAME_SET:
        if (has_b3 && b3 >= 1 && b3 <= 32) {
            scene_name_writes.mask &= ~(uint64_t{1} << (b3 - 1));
            owed_clear(OWED_SCENE_NAME_WRITE, b3 - 1u);
        }
        break;
    case CMD_SCENE_SAVE:
        // Unlike a scene call, the confirmation is not compared with the number being saved.
        scene_save = {0, 0, 0};
        scene_save_done = true;
        print_line("save mode success!\n");
        break;
    case CMD_PARAM_REPORT:
        // Sent back unchanged before report_pairs, whose hooks and resynchronisation may queue or
        // send frames of their own.
        frame_send(frame, h);
        report_pairs(frame, h, PARAM_ORIGIN_MIXER);
        break;
    case CMD_STRIP_NAME_READ:
        if (has_b3 && b3 < STRIP_NAME_COUNT) {
            strip_name_reads.mask &= ~(uint64_t{1} << b3);
            owed_clear(OWED_STRIP_NAME_READ, b3);
            store_received_name(strip_names[b3], frame, h);
            if (ui_hooks.page_on_strip_name) ui_hooks.page_on_strip_name(b3, strip_names[b3]);
        }
        break;
    case CMD_STRIP_NAME_SET:
        if (has_b3 && b3 <= 63) {
            strip_name_writes.mask &= ~(uint64_t{1} << b3);
            owed_clear(OWED_STRIP_NAME_WRITE, b3);
        }
        break;
    case CMD_WIFI_SCAN:
        handle_scan_result(frame, h);
        break;
    case CMD_SETTINGS:
        // Turns the payload into a C string by overwriting the first closing byte; a frame of 5
        // bytes becomes an empty text.
        frame[h - 2] = 0;
        handle_device_message(reinterpret_cast<const char *>(frame + 3));
        break;
    case CMD_COMMAND:
        frame[h - 2] = 0;
        handle_command_result(reinterpret_cast<const char *>(frame + 3));
        break;
    case CMD_XFER_READ:
    case CMD_XFER_WRITE:
    case CMD_XFER_FINISH:
    case CMD_XFER_NAME_READ:
    case CMD_XFER_NAME_WRITE:
    case CMD_XFER_SCENE_NAME_READ:
    case CMD_XFER_SCENE_NAME_WRITE:
        if (engine_slots.xfer_on_frame) engine_slots.xfer_on_frame(frame, h);
        break;
    case CMD_PANEL:
        frame_send(frame, h);
        handle_panel(frame, h);
        break;
    case CMD_MEDIA_STATUS:
        if (engine_slots.media_on_status_frame) engine_slots.media_on_status_frame(frame, h);
        break;
    default:
        break; // lamp acknowledgements (99) and unknown commands
    }
}

void link_dispatch() {
    uint32_t now = tick_get();
    if (link_receive(&rx_ring) > 0) {
        // The first round extracts with search off; the second turns it on and runs only while
        // bytes remain in the ring. A negative result keeps the round going without a dispatch,
        // and 0 ends it.
        for (bool search : {false, true}) {
            for (;;) {
                if (search && ring_count(&rx_ring) == 0) break;
                int n = frame_extract(&rx_ring, g_frame, sizeof g_frame, search);
                if (n == 0) break;
                if (n > 0) dispatch_frame(g_frame, static_cast<size_t>(n));
            }
        }
    }

    // send_param_reads lowers reads_pending after g_prev_reads was saved, so the fall is noticed
    // one pass later, once that pass's frames have been handled.
    if (g_prev_reads && !reads_pending) read_finished_check();
    // Owed reads settle after the fresh ones ran out: only then is a read that lost words complete.
    // When the read-finished actions already ran, the words that came late may change the links.
    bool reads_out = reads_pending || owed_count(OWED_READ) != 0;
    if (owed_count(OWED_READ) != 0) g_owed_reads_seen = true;
    // Covers a read that lost words. If PARAM_LAST was lost, the check above did nothing; when the
    // owed read brings it, the full set of finishing actions runs here. If they had already run,
    // only links and lamps are rebuilt, without asking for the names again.
    if (g_prev_reads_out && !reads_out && g_owed_reads_seen) {
        g_owed_reads_seen = false;
        if (read_finished_reported) {
            strip_links_rebuild_from_image();
            if (engine_slots.lamps_refresh_all) engine_slots.lamps_refresh_all();
        } else {
            read_finished_check();
        }
    }
    g_prev_reads_out = reads_out;
    if (g_prev_writes && !writes_pending) copy_busy = false;
    // Refreshes once for the whole batch, when the last strip-name read has been answered or given
    // up.
    if (g_prev_strip_names && !strip_names_pending) {
        if (ui_hooks.home_refresh_names) ui_hooks.home_refresh_names();
        if (ui_hooks.layer_refresh_names) ui_hooks.layer_refresh_names();
    }
    // Saved before the senders run, because they are what lowers these flags; saving afterwards
    // would hide the change from the next pass.
    g_prev_reads = reads_pending;
    g_prev_writes = writes_pending;
    g_prev_strip_names = strip_names_pending;

    // Called on every pass, so retry countdowns of parameter reads advance per pass, while those
    // in the group below advance once per SENDER_GROUP_MS at most.
    send_param_reads();
    // The unsigned difference stays right when the tick counter wraps: now = 5 and last =
    // 0xFFFFFFFB give 10. The first pass after a reset sends without waiting.
    if (!g_sender_group_ran || now - g_last_sender_group >= SENDER_GROUP_MS) {
        g_sender_group_ran = true;
        g_last_sender_group = now;
        send_param_writes();
        send_scene_call();
        send_scene_save();
        send_scene_name_reads();
        send_scene_name_writes();
        send_strip_name_reads();
        send_strip_name_writes();
        send_owed();
    }

    if (engine_slots.media_tick) engine_slots.media_tick();
}

// Tells how long the caller may wait before the sender group has work again. With nothing pending
// that is the whole limit; otherwise it is the rest of the interval, capped by limit. If the group
// last ran 3 ms short of a full interval ago, the result is 3, and once the interval is over it is
// 0.
uint32_t link_dispatch_next_due_ms(uint32_t limit) {
    const bool waiting = writes_pending || reads_pending || scene_name_reads_pending ||
                         scene_name_writes_pending || strip_names_pending || strip_name_writes_pending ||
                         scene_call.number != 0 || scene_save.number != 0 || owed_any() ||
                         owed_catch_up_wanted();
    if (!waiting) return limit;
    if (!g_sender_group_ran) return 0;
    const uint32_t elapsed = tick_get() - g_last_sender_group;
    const uint32_t left = elapsed >= SENDER_GROUP_MS ? 0 : SENDER_GROUP_MS - elapsed;
    return left < limit ? left : limit;
}

void dispatch_reset() {
    g_prev_reads = g_prev_writes = g_prev_strip_names = false;
    g_prev_reads_out = g_owed_reads_seen = false;
    g_sender_group_ran = false;
    g_last_sender_group = 0;
    // Only the remembered state is reset: no lock hook runs, and ui_locked is left to
    // app_state_reset.
    g_lock_state = false;
    sync_end_seen = false;
    read_finished_reported = false;
}
