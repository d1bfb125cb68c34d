/*
 * Runs the media player page: it turns media client events into widget updates and user clicks
 * into media commands. What belongs to one page instance lives in the record behind g_player,
 * while g_mod keeps what must outlast it, such as the claim heartbeat, the recording flag and the
 * scan lock. Status reports drive most of it: they refresh the numbers, start library scans and
 * pull the view to the device's source, and found songs fill the library and both lists.
 * player_page_install must run first, because it registers the event table; player_show then
 * decides whether the player is usable.
 */
#include "pages/player_page.h"

#include "base/lang.h"
#include "model/media_client.h"
#include "model/panel.h"
#include "model/param.h"
#include "model/param_set.h"
#include "pages/player_page_p.h"
#include "platform/tick.h"
#include "platform/utf8.h"
#include "widgets/item_list.h"
#include "widgets/lvq/lvq.h"
#include "widgets/turntable.h"
#include "widgets/ui_toolkit.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

using namespace lvq;

namespace {

constexpr color_t WHITE = 0xFFFF;
constexpr color_t CONNECTED_COLOR = 0x07E0;
constexpr const char *PLAY_IMAGE = "0:res/media/png_icon_play.png";
constexpr const char *PAUSE_IMAGE = "0:res/media/png_icon_pause.png";
constexpr const char *REPEAT_ALL_IMAGE = "0:res/media/png_icon_repeat_all.png";
constexpr const char *REPEAT_ONE_IMAGE = "0:res/media/png_icon_repeat_one.png";
constexpr int32_t ROTATION_START = 1;
constexpr int32_t ROTATION_FULL = 3600;
// Its type value can carry a second number above the low byte, so code that compares sources masks
// with 0xFF or handles this one apart.
constexpr int32_t DIGITAL_SOURCE = MEDIA_SOURCE_DIGITAL;

// Null until player_create has built the view, and again after page_deleted. The event table stays
// registered without a page, so event handlers and timers test this first.
player_rec *g_player = nullptr;

// Module state: kept while the page does not exist.
struct player_module {
    // Set from media_player_available in player_show; player_on_param can only take it away, so
    // regaining the player needs another show.
    bool available = false;
    Timer *heartbeat = nullptr;
    bool recording = false;
    Timer *blink = nullptr;
    // Last format written to the badge, so that the label changes only when the format does.
    uint8_t format_shown = 0;
    // Blocks automatic scans: set when a scan starts or the disk is pulled, released by a plug-in
    // or by a finished scan with the disk still present.
    bool scan_lock = false;
    bool disk_present = false;
    // While set and younger than PLAYER_FOLLOW_HOLD_MS, status reports may not change the shown
    // source.
    bool follow_hold = false;
    uint32_t follow_hold_ms = 0;
    // Time of the previous position frame, used to detect the step from second 59 to 0.
    uint8_t prev_minutes = 0, prev_seconds = 0;
};
player_module g_mod;

// ---------------------------------------------------------------- small helpers

void forget_timer(Timer *t) {
    if (g_mod.heartbeat == t) g_mod.heartbeat = nullptr;
    if (g_mod.blink == t) g_mod.blink = nullptr;
    if (g_player) {
        if (g_player->browse_timer == t) g_player->browse_timer = nullptr;
        if (g_player->pick_timer == t) g_player->pick_timer = nullptr;
        if (g_player->spin_timer == t) g_player->spin_timer = nullptr;
    }
}

// A timer whose holder forgets it however it ends (its last run, a delete, a scheduler reset).
Timer *make_timer(timer_cb_t cb, uint32_t period, int32_t repeat) {
    Timer *t = timer_create(cb, period, nullptr);
    timer_set_repeat_count(t, repeat);
    t->on_delete = forget_timer;
    return t;
}

// Takes the holder by reference and clears it as well, because forget_timer cannot reach a record
// that g_player no longer points to.
void stop_timer(Timer *&t) {
    if (t) timer_del(t); // forget_timer clears t
    t = nullptr;
}

// The remainders keep both parts at two digits, so the text stays at five characters; 125 minutes
// would show as 25.
void set_text_fmt2(Obj *label, unsigned a, unsigned b) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u", a % 100, b % 100);
    label_set_text(label, text);
}

void set_number(Obj *label, int n) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", n);
    label_set_text(label, text);
}

// The index found here is shared by PLAYER_SOURCE_TYPES, the dropdown entries and the record's
// views, so the three must keep the same order.
int source_entry_of(int32_t type) {
    for (int i = 0; i < PLAYER_SOURCE_COUNT; ++i)
        if (PLAYER_SOURCE_TYPES[i] == type) return i;
    return -1;
}

// Selects the entry of that type and shows its view; false when the table has no such entry.
bool show_source(int32_t type) {
    const int entry = source_entry_of(type);
    if (entry < 0) return false;
    if (g_player) {
        dropdown_set_selected(g_player->source, static_cast<uint16_t>(entry));
        ui_stack_show(g_player->stack, g_player->views[entry]);
    }
    return true;
}

// Called after a local source choice, so that a status still naming the old source does not flip
// the view back before the device has switched.
void start_follow_hold() {
    g_mod.follow_hold = true;
    g_mod.follow_hold_ms = tick_get();
}

// The low byte picks the source; for the digital one the bits above it are passed on, so 2 * 256 +
// DIGITAL_SOURCE calls media_select_digital(2). Unknown types send nothing.
void send_select(int32_t type) {
    const int low = type & 0xFF;
    switch (low) {
    case MEDIA_SOURCE_UDISK:
        media_select_udisk();
        break;
    case MEDIA_SOURCE_RECORDER:
        media_select_recorder();
        break;
    case MEDIA_SOURCE_BLUETOOTH:
        media_select_bluetooth();
        break;
    case MEDIA_SOURCE_USBAUDIO:
        media_select_usbaudio();
        break;
    case DIGITAL_SOURCE:
        media_select_digital(type >> 8);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- ownership

void heartbeat_tick(Timer *) {
    if (ui_current_page_id() == PAGE_PLAYER || media_scanning() ||
        (g_mod.recording && media_player_available())) {
        param_set(MEDIA_CLAIM_WORD, 1);
        return;
    }
    stop_timer(g_mod.heartbeat);
    param_set(MEDIA_CLAIM_WORD, 0);
}

void show_busy(player_rec *r) {
    player_set_hidden(r->busy, false);
    obj_move_foreground(r->busy);
}

// ---------------------------------------------------------------- library and lists

void spin_tick(Timer *) {
    if (!g_player) return;
    // Wrapping at 3600 keeps the angle within the int16_t it is cast to.
    g_player->rotation = (g_player->rotation + PLAYER_SPIN_STEP) % ROTATION_FULL;
    img_set_angle(g_player->refresh_img, static_cast<int16_t>(g_player->rotation));
}

void stop_spinning(player_rec *r) {
    stop_timer(r->spin_timer);
    r->rotation = ROTATION_START;
    img_set_angle(r->refresh_img, ROTATION_START);
}

void show_file_list(player_rec *r, const player_folder *f) {
    player_set_hidden(r->folders, true);
    player_set_hidden(r->files, false);
    label_set_text(r->path, f->name.c_str());
}

// The song id travels in the row's user data pointer itself, not as an address, and file_selected
// casts it back. The 16 extra bytes of the buffer hold the longest int, at 11 characters, and the
// dot.
void add_song_row(player_rec *r, int position, const player_song &s) {
    char text[16 + PLAYER_SONG_NAME_MAX + 1];
    std::snprintf(text, sizeof text, "%d.%s", position, s.name.c_str());
    item_list_add(r->files, -1, text, reinterpret_cast<void *>(static_cast<uintptr_t>(s.id)));
}

// Folder rows and library entries share one index, so the two must grow and be cleared together.
// Returns null when nothing is selected.
player_folder *selected_folder(player_rec *r) {
    const int32_t sel = item_list_selected(r->folders);
    if (sel < 0 || static_cast<size_t>(sel) >= r->library.size()) return nullptr;
    return r->library[static_cast<size_t>(sel)].get();
}

// Rebuilds the file rows in song order, so row i is always songs[i] and is numbered i + 1. If the
// playing id occurs twice, the first row is marked.
void fill_file_list(player_rec *r, const player_folder *f) {
    item_list_clear(r->files);
    int32_t playing_row = -1;
    for (size_t i = 0; i < f->songs.size(); ++i) {
        add_song_row(r, static_cast<int>(i + 1), f->songs[i]);
        if (f->songs[i].id == r->playing_id && playing_row < 0) playing_row = static_cast<int32_t>(i);
    }
    if (playing_row >= 0) {
        item_list_select(r->files, playing_row);
        item_list_show(r->files, playing_row);
    }
    show_file_list(r, f);
}

// Finds the first song with the playing id and brings its row into view. An id not in the library
// changes nothing; on_item_found marks that song if the scan reaches it later.
void select_playing_item(player_rec *r) {
    for (size_t fi = 0; fi < r->library.size(); ++fi) {
        const player_folder *f = r->library[fi].get();
        for (size_t si = 0; si < f->songs.size(); ++si) {
            if (f->songs[si].id != r->playing_id) continue;
            const int32_t row = static_cast<int32_t>(si);
            // The selected folder's rows are already in the file list, so moving the selection is
            // enough; another folder needs its rows loaded first.
            if (selected_folder(r) == f) {
                item_list_select(r->files, row);
            } else {
                item_list_select(r->folders, static_cast<int32_t>(fi));
                fill_file_list(r, f);
            }
            if (obj_has_flag(r->files, LV_OBJ_FLAG_HIDDEN)) show_file_list(r, f);
            item_list_show(r->files, row);
            return;
        }
    }
}

// Ends the browsing period after PLAYER_BROWSE_MS without list activity and returns the lists to
// the playing song.
void browse_timeout(Timer *) {
    if (!g_player) return;
    g_player->browsing = false;
    select_playing_item(g_player);
}

void start_browsing(player_rec *r) {
    r->browsing = true;
    // Further activity restarts the running period instead of adding a second timer.
    if (r->browse_timer) {
        timer_reset(r->browse_timer);
        return;
    }
    r->browse_timer = make_timer(browse_timeout, PLAYER_BROWSE_MS, 1);
}

// Empties the library together with both lists, since folder rows carry pointers to the library's
// folders, and returns to the folder level.
void reset_browser(player_rec *r) {
    r->library.clear();
    r->folder_songs = 0;
    item_list_clear(r->folders);
    item_list_clear(r->files);
    player_set_hidden(r->files, true);
    player_set_hidden(r->folders, false);
    label_set_text(r->path, "/");
    for (Obj *l : {r->found, r->scan_count, r->number, r->count})
        label_set_text(l, "0");
    label_set_text(r->elapsed, "00:00");
    label_set_text(r->total, "00:00");
    bar_set_value(r->progress, 0, LV_ANIM_OFF);
    // With zero here, the next status with a nonzero song count differs from it and can start a
    // new scan; the refresh button relies on this.
    r->last_scan_count = 0;
}

// ---------------------------------------------------------------- media events

void on_udisk_plugged() {
    media_print("==== usb disk plug in ====");
    g_mod.scan_lock = false;
    g_mod.disk_present = true;
}

void on_udisk_pulled() {
    media_print("==== usb disk pull out ====");
    g_mod.scan_lock = true;
    // Cleared before the scan is stopped, so that on_scan_finished does not release the lock for a
    // disk that is gone.
    g_mod.disk_present = false;
    if (media_scanning()) media_scan_stop();
    if (g_player) reset_browser(g_player);
}

void on_source_changed(uint8_t source) {
    if (source != MEDIA_SOURCE_UDISK && media_scanning()) media_scan_stop();
    media_print("play device: %s\n", media_source_name(source));
}

void blink_tick(Timer *) {
    lamp_set(PLAYER_RECORD_LAMP, !lamp_get(PLAYER_RECORD_LAMP));
}

// Only recording and idle matter here; other states leave the flag and the label as they are.
// Without a page the event is dropped, and player_create catches up by passing in the current
// state.
void on_player_state_changed(uint8_t state) {
    player_rec *r = g_player;
    if (!r) return;
    if (state == MEDIA_PLAYER_RECORDING) {
        g_mod.recording = true;
        label_set_text(r->rec_label, lang_lookup("保存"));
        if (!g_mod.blink) g_mod.blink = make_timer(blink_tick, PLAYER_BLINK_MS, -1);
    } else if (state == MEDIA_PLAYER_IDLE) {
        if (g_mod.recording) {
            g_mod.recording = false;
            label_set_text(r->rec_label, lang_lookup("开始录音"));
            label_set_text(r->rec_time, "00:00");
        }
        if (g_mod.blink) {
            stop_timer(g_mod.blink);
            // Blinking may have stopped in either phase, so the lamps are set afresh.
            lamps_refresh_all();
        }
    }
}

void on_bluetooth_changed(bool connected, bool playing) {
    player_rec *r = g_player;
    if (!r) return;
    img_set_src(r->bt_play, playing ? PAUSE_IMAGE : PLAY_IMAGE);
    label_set_text(r->bt_status, lang_lookup(connected ? "已连接" : "未连接"));
    obj_set_style_text_color(r->bt_status, connected ? CONNECTED_COLOR : WHITE, LV_PART_MAIN);
}

// Takes the lock before starting, so later status reports cannot start a second scan;
// on_scan_finished releases it if the disk is still there.
void start_automatic_scan(player_rec *r) {
    g_mod.scan_lock = true;
    reset_browser(r);
    media_scan_start();
    player_set_hidden(r->scan_box, false);
    if (!r->spin_timer) r->spin_timer = make_timer(spin_tick, PLAYER_SPIN_MS, -1);
}

// Handles the periodic play status. With the recorder as source only the recording time is
// updated, and the song numbers and scan logic are passed over.
void on_play_status(uint16_t count, uint16_t number, uint8_t minutes, uint8_t seconds, uint8_t format,
                    bool repeat_one) {
    player_rec *r = g_player;
    if (!r) return;
    if (media_source() == MEDIA_SOURCE_RECORDER) {
        if (g_mod.recording) set_text_fmt2(r->rec_time, minutes, seconds);
        return;
    }
    r->song_count = count;
    const uint8_t state = media_player_state();
    if (state == MEDIA_PLAYER_PLAYING || state == MEDIA_PLAYER_LOADED) {
        if (number != r->song_number) {
            r->song_number = number;
            media_print("song change: %d\n", number);
        }
        set_number(r->number, number);
        set_number(r->count, count);
        set_number(r->scan_count, count);
    }
    r->minutes = minutes;
    r->seconds = seconds;
    set_text_fmt2(r->elapsed, minutes, seconds);
    if (format != g_mod.format_shown) {
        label_set_text(r->badge, media_format_name(format));
        g_mod.format_shown = format;
    }
    const char *repeat = repeat_one ? REPEAT_ONE_IMAGE : REPEAT_ALL_IMAGE;
    const ImgSrc *shown = img_get_src(r->repeat_img);
    // Status frames repeat, so the image is set only when the repeat mode has really changed.
    if (!shown || !(*shown == ImgSrc(repeat))) img_set_src(r->repeat_img, repeat);

    // Scans only when the reported count differs from the last finished scan: after a scan that
    // ended with 120 songs, a status of 120 does nothing and 121 starts over.
    if (g_mod.available && !g_mod.scan_lock && count != 0 && count != r->last_scan_count && !media_scanning())
        start_automatic_scan(r);
}

// Handles the position frame, which carries seconds but no minutes; the minutes come from the last
// status frame. A new song id moves the lists to that song, even during browsing.
void on_position(uint8_t seconds, uint8_t total_minutes, uint8_t total_seconds, uint32_t id, uint32_t) {
    player_rec *r = g_player;
    if (!r) return;
    if (id != r->playing_id) {
        r->playing_id = id;
        select_playing_item(r);
    }
    // The status frame lags behind the position frame at a minute change.
    if (seconds == 0 && g_mod.prev_seconds == 59 && g_mod.prev_minutes == r->minutes) ++r->minutes;
    // Stores the corrected minute: after 03:59 a frame with second 0 gives 4, and since 4 is kept
    // here, a repeated frame does not count up again.
    g_mod.prev_minutes = r->minutes;
    g_mod.prev_seconds = seconds;
    r->seconds = seconds;
    r->total_minutes = total_minutes;
    r->total_seconds = total_seconds;
    const unsigned total = total_seconds + 60u * total_minutes;
    // A total of zero would divide by zero, so the bar then keeps its value. At 90 of 240 seconds
    // the integer division gives 37.
    if (total != 0)
        bar_set_value(r->progress, static_cast<int32_t>((r->seconds + 60u * r->minutes) * 100u / total),
                      LV_ANIM_OFF);
    set_text_fmt2(r->total, total_minutes, total_seconds);
}

// Makes the view follow the device once the hold has run out. The digital source moves the view
// only in player state 0, and a source without a table entry falls back to the USB disk view.
void follow_source() {
    if (g_mod.follow_hold && tick_elapsed(g_mod.follow_hold_ms) < PLAYER_FOLLOW_HOLD_MS) return;
    g_mod.follow_hold = false;
    const uint8_t source = media_source();
    if (source == DIGITAL_SOURCE) {
        if (media_player_state() == 0) show_source(DIGITAL_SOURCE);
        return;
    }
    if (!show_source(source)) show_source(MEDIA_SOURCE_UDISK);
}

void on_status(const uint8_t *) {
    player_rec *r = g_player;
    if (!r) return;
    const bool playing = media_player_state() == MEDIA_PLAYER_PLAYING;
    // Comparing with the state already drawn keeps the turntable from being started or stopped
    // again on each status.
    if (playing != r->shows_playing) {
        r->shows_playing = playing;
        img_set_src(r->play_img, playing ? PAUSE_IMAGE : PLAY_IMAGE);
        if (playing)
            turntable_play(r->turntable);
        else
            turntable_stop(r->turntable);
    }
    follow_source();
}

// Adds one scanned song to the library and to whichever list shows its folder. Songs arrive folder
// by folder, with first marking a new folder, so the song always belongs to the last entry.
void on_item_found(const media_tree_node *folder, const char *name, uint32_t id, uint16_t, bool first) {
    player_rec *r = g_player;
    if (!r) return;
    // An empty library also opens a folder, because a reset during a scan can make the next song
    // arrive without the first mark.
    if (first || r->library.empty()) {
        auto f = std::make_unique<player_folder>();
        const char *fname = folder && folder->name ? folder->name : "";
        f->name.assign(fname, utf8_cut_len(fname, std::strlen(fname), PLAYER_FOLDER_NAME_MAX));
        // The row keeps a raw pointer to the folder. It stays valid when the unique_ptr is moved
        // into the library, as the folder itself does not move.
        item_list_add(r->folders, -1, f->name.c_str(), f.get());
        r->library.push_back(std::move(f));
        r->folder_songs = 0;
    }
    player_folder *last = r->library.back().get();
    const char *sname = name ? name : "";
    last->songs.push_back(
        {id, std::string(sname, utf8_cut_len(sname, std::strlen(sname), PLAYER_SONG_NAME_MAX))});
    ++r->folder_songs;
    const int32_t last_row = static_cast<int32_t>(r->library.size()) - 1;
    // The suffix is written straight into the row, so the list must be invalidated below to redraw
    // it.
    if (item_list_item *row = item_list_get(r->folders, last_row))
        std::snprintf(row->suffix, sizeof row->suffix, "(%d)", r->folder_songs);
    obj_invalidate(r->folders);

    // When the growing folder is the open one, its new song is appended instead of refilling the
    // whole list.
    if (item_list_selected(r->folders) == last_row) {
        add_song_row(r, item_list_count(r->files) + 1, last->songs.back());
        if (id == r->playing_id) {
            const int32_t file_row = item_list_count(r->files) - 1;
            item_list_select(r->files, file_row);
            if (!r->browsing) item_list_show(r->files, file_row);
        }
    } else if (id == r->playing_id && !r->browsing) {
        item_list_select(r->folders, last_row);
        fill_file_list(r, last);
    }
    const int found = media_song_count_found();
    set_number(r->found, found);
    // Finding more songs than the device reports ends the scan: with a reported count of 10, the
    // eleventh song stops it.
    if (r->song_count != 0 && r->song_count < found && media_scanning()) media_scan_stop();
}

void on_scan_finished(int count, int reason) {
    media_print("scan finished! count: %d    err: %d\n", count, reason);
    if (g_mod.disk_present) g_mod.scan_lock = false;
    player_rec *r = g_player;
    if (!r) return;
    // Remembered so that on_play_status does not scan again while the device reports this same
    // count.
    r->last_scan_count = count;
    player_set_hidden(r->scan_box, true);
    stop_spinning(r);
}

// The entries are matched by position to the fields of media_events; a null marks an event this
// page does not handle.
const media_events PLAYER_EVENTS = {
    on_udisk_plugged,        on_udisk_pulled,      nullptr,        nullptr,     on_source_changed,
    on_player_state_changed, on_bluetooth_changed, on_play_status, on_position, on_status,
    on_item_found,           on_scan_finished,     nullptr,
};

// ---------------------------------------------------------------- user actions

player_rec *usable() {
    return g_player && g_mod.available ? g_player : nullptr;
}

void back_clicked(Event *) {
    ui_switch_page(PAGE_HOME_LAYER, -1);
}

// Only clears the lists; the new scan comes from the next status report that meets the conditions
// in on_play_status.
void refresh_clicked(Event *) {
    player_rec *r = usable();
    if (r && !media_scanning()) reset_browser(r);
}

// Returns from the files to the folder level and keeps the folder selected. It counts as browsing,
// so the view goes back to the playing song after the timeout.
void leave_clicked(Event *) {
    player_rec *r = usable();
    if (!r) return;
    player_set_hidden(r->files, true);
    player_set_hidden(r->folders, false);
    label_set_text(r->path, "/");
    const int32_t sel = item_list_selected(r->folders);
    if (sel >= 0) item_list_show(r->folders, sel);
    start_browsing(r);
}

void page_clicked(Event *e) {
    player_rec *r = usable();
    if (!r) return;
    // Both paging keys act on whichever list is visible, and exactly one of the two is hidden at a
    // time.
    Obj *list = obj_has_flag(r->files, LV_OBJ_FLAG_HIDDEN) ? r->folders : r->files;
    if (event_get_target(e) == r->pgup)
        item_list_page_up(list);
    else
        item_list_page_down(list);
    start_browsing(r);
}

// The values index COMMANDS and travel as event user data, so both lists must keep the same order.
// CMD_REPEAT is 0 and arrives as a null pointer, which is a valid command here.
enum player_command : intptr_t { CMD_REPEAT, CMD_PREV, CMD_NEXT, CMD_RECORD, CMD_TOGGLE };
void (*const COMMANDS[])() = {media_repeat, media_prev, media_next, media_record, media_toggle};

void media_clicked(Event *e) {
    if (!usable()) return;
    COMMANDS[reinterpret_cast<intptr_t>(event_get_user_data(e))]();
}

void play_clicked(Event *) {
    player_rec *r = usable();
    if (!r) return;
    // Decides by the icon on display rather than the live state, so the click does what the user
    // sees.
    if (r->shows_playing)
        media_pause();
    else
        media_play();
}

void source_changed(Event *) {
    player_rec *r = usable();
    if (!r) return;
    const uint16_t entry = dropdown_get_selected(r->source);
    if (entry >= PLAYER_SOURCE_COUNT) return;
    send_select(PLAYER_SOURCE_TYPES[entry]);
    ui_stack_show(r->stack, r->views[entry]);
    // Keeps follow_source from undoing the choice while the device is still switching.
    start_follow_hold();
}

// The open list of the dropdown takes its look when it first appears.
void source_list_style(Event *e) {
    Obj *list = dropdown_get_list(event_get_target(e));
    if (!list) return;
    obj_set_style_pad_all(list, 12, LV_PART_MAIN);
    obj_set_style_text_font(list, ui_font_24, LV_PART_MAIN);
    obj_set_style_radius(list, 0, LV_PART_MAIN);
    obj_set_style_border_width(list, 1, LV_PART_MAIN);
    obj_set_style_bg_opa(list, 229, LV_PART_MAIN);
    obj_set_style_shadow_color(list, 0x0000, LV_PART_MAIN);
    obj_set_style_shadow_opa(list, LV_OPA_COVER, LV_PART_MAIN);
    obj_set_style_shadow_width(list, 20, LV_PART_MAIN);
    obj_set_style_shadow_ofs_x(list, 4, LV_PART_MAIN);
    obj_set_style_shadow_ofs_y(list, 4, LV_PART_MAIN);
}

void folder_selected(Obj *, int32_t index, item_list_item *) {
    player_rec *r = usable();
    if (!r || index < 0 || static_cast<size_t>(index) >= r->library.size()) return;
    fill_file_list(r, r->library[static_cast<size_t>(index)].get());
}

// Plays the file picked last; file_selected restarts this one-shot timer on each pick, so running
// quickly through the rows sends one request and not one per row.
void pick_timeout(Timer *) {
    if (g_player) media_play_item(g_player->picked_id);
}

void file_selected(Obj *, int32_t, item_list_item *row) {
    player_rec *r = usable();
    if (!r || !row) return;
    r->picked_id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(row->user_data));
    if (r->pick_timer)
        timer_reset(r->pick_timer);
    else
        r->pick_timer = make_timer(pick_timeout, PLAYER_PICK_MS, 1);
}

void list_touched(Event *) {
    if (player_rec *r = usable()) start_browsing(r);
}

void on_click(Obj *obj, event_cb_t cb, void *user_data = nullptr, event_code_t code = LV_EVENT_CLICKED) {
    obj_add_event_cb(obj, cb, code, user_data);
}

void *command_data(player_command c) {
    return reinterpret_cast<void *>(c);
}

void add_handlers(player_rec *r) {
    on_click(r->back, back_clicked);
    on_click(r->busy, back_clicked, nullptr, LV_EVENT_SHORT_CLICKED);
    on_click(r->refresh, refresh_clicked);
    on_click(r->leave, leave_clicked);
    on_click(r->pgup, page_clicked);
    on_click(r->pgdn, page_clicked);
    on_click(r->repeat, media_clicked, command_data(CMD_REPEAT));
    on_click(r->prev, media_clicked, command_data(CMD_PREV));
    on_click(r->next, media_clicked, command_data(CMD_NEXT));
    on_click(r->play, play_clicked);
    on_click(r->rec_btn, media_clicked, command_data(CMD_RECORD), LV_EVENT_SHORT_CLICKED);
    on_click(r->bt_prev, media_clicked, command_data(CMD_PREV), LV_EVENT_SHORT_CLICKED);
    on_click(r->bt_play, media_clicked, command_data(CMD_TOGGLE), LV_EVENT_SHORT_CLICKED);
    on_click(r->bt_next, media_clicked, command_data(CMD_NEXT), LV_EVENT_SHORT_CLICKED);
    obj_add_event_cb(r->source, source_changed, LV_EVENT_VALUE_CHANGED, nullptr);
    obj_add_event_cb(r->source, source_list_style, LV_EVENT_RELEASED, nullptr);
    item_list_set_select_cb(r->folders, folder_selected);
    item_list_set_select_cb(r->files, file_selected);
    // Pressing is included so that a finger resting on a list keeps renewing the browsing period.
    for (Obj *list : {r->folders, r->files})
        for (event_code_t code :
             {LV_EVENT_PRESSED, LV_EVENT_PRESSING, LV_EVENT_PRESS_LOST, LV_EVENT_RELEASED})
            obj_add_event_cb(list, list_touched, code, nullptr);
}

// ---------------------------------------------------------------- page_ops

void page_deleted(Event *e) {
    player_rec *r = static_cast<player_rec *>(event_get_user_data(e));
    for (Timer **t : {&r->browse_timer, &r->pick_timer, &r->spin_timer})
        if (*t) stop_timer(*t);
    // Leaves g_player alone if it already points to a newer page's record.
    if (g_player == r) g_player = nullptr;
    r->container->user_data = nullptr;
    delete r;
}

// Builds the page; the container's delete event owns the record from here on.
void player_create(Obj *container, int32_t) {
    player_rec *r = new player_rec;
    r->container = container;
    container->user_data = r;
    obj_add_event_cb(container, page_deleted, LV_EVENT_DELETE, r);
    player_view_build(r, container);
    add_handlers(r);

    ui_stack_show(r->stack, r->views[PLAYER_VIEW_BROWSER]);
    // Must precede the two calls at the end, which return at once while g_player is null and would
    // leave the new widgets without the current recording and bluetooth state.
    g_player = r;
    player_set_hidden(r->scan_box, true);
    img_set_angle(r->refresh_img, ROTATION_START);
    on_player_state_changed(media_player_state());
    on_bluetooth_changed(media_bt_connected(), media_bt_playing());
}

void player_hide(Obj *) {
    if (g_player && dropdown_is_open(g_player->source)) dropdown_close(g_player->source);
}

// Brings the texts, source and claim up to date each time the page appears. With no source
// selected it picks the USB disk if the device reports one, otherwise bluetooth.
void player_show(Obj *) {
    player_rec *r = g_player;
    if (!r) return;
    player_view_texts(r);
    ui_toast_hide();
    const uint8_t source = media_source();
    if (source == DIGITAL_SOURCE) {
        // Here the player state goes above the low byte: state 2 looks up the entry 2 * 256 +
        // DIGITAL_SOURCE.
        show_source(media_player_state() * 256 + DIGITAL_SOURCE);
    } else if (source == MEDIA_SOURCE_NONE) {
        if (media_device_state() == MEDIA_DEVICE_UDISK)
            media_select_udisk();
        else
            media_select_bluetooth();
        start_follow_hold();
    }
    g_mod.available = media_player_available();
    if (g_mod.available) {
        player_set_hidden(r->busy, true);
        param_set(MEDIA_CLAIM_WORD, 1);
        // A heartbeat kept alive by a scan or recording since the last visit is reused.
        if (!g_mod.heartbeat) g_mod.heartbeat = make_timer(heartbeat_tick, PLAYER_HEARTBEAT_MS, -1);
    } else {
        show_busy(r);
    }
}

// The argument holds the source in its low byte and, for the digital source, a number in the next
// byte, of which only 0 and 2 are sent. -1 keeps the current source, but with no source selected
// the argument is replaced by the USB disk, even if it was -1.
int player_enter(Obj *, int32_t argument) {
    if (media_source() == MEDIA_SOURCE_NONE) argument = MEDIA_SOURCE_UDISK;
    if (argument == -1) return 0;
    const int low = argument & 0xFF;
    const int above = (argument >> 8) & 0xFF;
    if (low != DIGITAL_SOURCE) {
        show_source(low);
        // a recording in progress is left alone
        if (low != MEDIA_SOURCE_RECORDER || media_player_state() != MEDIA_PLAYER_RECORDING) send_select(low);
    } else if (above == 0 || above == 2) {
        media_select_digital(above);
    }
    start_follow_hold();
    return 0;
}

// Reacts to losing the player: the claim word changed and the player is no longer available. The
// heartbeat must stop, or its next run could write the claim again.
void player_on_param(Obj *, ParamId id, uint16_t, uint8_t) {
    if (id != MEDIA_CLAIM_WORD || !g_mod.available || media_player_available()) return;
    g_mod.available = false;
    if (g_player) show_busy(g_player);
    stop_timer(g_mod.heartbeat);
}

} // namespace

const page_ops page_player_ops = {
    PAGE_PLAYER, "player", player_create,   player_hide, player_show, player_enter,
    nullptr,     nullptr,  player_on_param, nullptr,     nullptr,
};

// Resets the module to its start state. The timers are stopped before g_mod is overwritten, since
// their handles would otherwise be lost while they kept running.
void player_page_install() {
    stop_timer(g_mod.heartbeat);
    stop_timer(g_mod.blink);
    g_mod = player_module{};
    media_set_events(&PLAYER_EVENTS);
}

bool player_page_available() {
    return g_mod.available;
}
bool player_page_scan_locked() {
    return g_mod.scan_lock;
}
bool player_page_recording() {
    return g_mod.recording;
}
bool player_page_heartbeat_running() {
    // Reliable after the heartbeat ends by itself, because stopping it also clears the handle.
    return g_mod.heartbeat != nullptr;
}
