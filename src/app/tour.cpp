#include "app/tour.h"

#include "app/core/supervision.h"
#include "app/loading_overlay.h"
#include "model/app_state.h"
#include "model/dispatch.h"
#include "model/media_client.h"
#include "pages/efx_page.h"
#include "pages/input_page.h"
#include "pages/output_page.h"
#include "pages/player_page.h"
#include "pages/setting_page.h"
#include "platform/tick.h"
#include "system/device_list.h"
#include "system/page_manager.h"
#include "widgets/lvq/display.h"

#include <QDir>
#include <QImage>
#include <QString>

#include <cstdio>
#include <vector>

using namespace lvq;

namespace {

enum tour_phase { TOUR_OFF, TOUR_WAIT_READ, TOUR_SETTLE, TOUR_DONE };

struct tour_stop {
    int32_t id;
    Obj *manager; // the manager that shows it; null for the main manager
};

// Pictures of dialogs that a page opens over itself, taken after every page: the page they belong to
// and how the dialog is opened.
struct tour_dialog {
    const char *name;
    int32_t page;
    void (*open)();
};
const tour_dialog TOUR_DIALOGS[] = {
    {"efx_programs", PAGE_EFX, efx_page_show_program_picker},
    {"efx_types", PAGE_EFX, efx_page_show_type_picker},
};
constexpr size_t TOUR_DIALOG_COUNT = sizeof TOUR_DIALOGS / sizeof TOUR_DIALOGS[0];

struct tour_state {
    tour_phase phase = TOUR_OFF;
    QString dir;
    uint32_t since = 0;
    std::vector<int32_t> main_ids;
    size_t next_main = 0;
    int32_t next_sub = 0; // next page id to look for among the sub-managers
    size_t next_dialog = 0;
    int32_t current = PAGE_COUNT;
    const char *dialog = nullptr; // the dialog in the picture, null for a page alone
    int saved = 0;
    int player_stage = 0; // the media player's own steps, see player_step
};

tour_state g_tour;

// The main page that holds a manager: the page container right below the main manager.
int32_t host_page_of(Obj *manager) {
    Obj *o = manager;
    while (o && obj_get_parent(o) != ui_main_manager)
        o = obj_get_parent(o);
    if (!o) return PAGE_COUNT;
    for (int32_t id = 0; id < PAGE_COUNT; ++id)
        if (page_manager_container(ui_main_manager, id) == o) return id;
    return PAGE_COUNT;
}

bool has_page(int32_t id) {
    return id >= 0 && id < PAGE_COUNT && page_table[id] && page_table[id]->create;
}

// Shows sub-page id in manager m as a user would reach it: on the settings page through its menu,
// so that the menu's checked entry and the title match the picture.
void open_sub_page(Obj *m, int32_t id) {
    for (int i = 0; i < SETTING_ENTRY_COUNT; ++i)
        if (SETTING_SUB_PAGES[i] == id && m == setting_page_manager()) {
            if (Obj *row = setting_page_entry(i)) {
                event_send(row, LV_EVENT_CLICKED);
                return;
            }
        }
    // The dynamics editors open over the input and output pages through their buttons.
    if (m == input_page_sub_manager() && id == PAGE_CHARTS) {
        event_send(input_page_gate_button(), LV_EVENT_CLICKED);
        return;
    }
    if (m == output_page_sub_manager() && id == PAGE_OUTCOMP) {
        event_send(output_page_comp_button(), LV_EVENT_CLICKED);
        return;
    }
    page_manager_switch(m, id, 0);
}

// Shows the next page; false when every page has been visited.
bool show_next() {
    while (g_tour.next_main < g_tour.main_ids.size()) {
        int32_t id = g_tour.main_ids[g_tour.next_main++];
        ui_switch_page(id, 0);
        g_tour.current = id;
        return true;
    }
    for (; g_tour.next_sub < PAGE_COUNT; ++g_tour.next_sub) {
        int32_t id = g_tour.next_sub;
        if (!has_page(id) || page_manager_has(ui_main_manager, id)) continue;
        for (int32_t k = 0; k < page_manager_count(); ++k) {
            Obj *m = page_manager_at(k);
            if (m == ui_main_manager || !page_manager_has(m, id)) continue;
            int32_t host = host_page_of(m);
            if (host == PAGE_COUNT) continue;
            ui_switch_page(host, 0);
            open_sub_page(m, id);
            g_tour.current = id;
            ++g_tour.next_sub;
            return true;
        }
    }
    while (g_tour.next_dialog < TOUR_DIALOG_COUNT) {
        const tour_dialog &d = TOUR_DIALOGS[g_tour.next_dialog++];
        if (!has_page(d.page)) continue;
        // Entering the page again closes what the previous picture left open.
        ui_switch_page(d.page, 0);
        d.open();
        g_tour.current = d.page;
        g_tour.dialog = d.name;
        return true;
    }
    return false;
}

// Online, the full read that followed the rising edge done, and its overlay gone.
bool tour_read_settled() {
    return link_was_online && read_finished_reported && !resync_scheduled() && !loading_overlay_get();
}

void save_picture(const char *suffix = "") {
    Display *d = disp_get_default();
    const page_ops *ops = has_page(g_tour.current) ? page_table[g_tour.current] : nullptr;
    if (!d || !ops || !ops->name) return;
    const char *name = g_tour.dialog ? g_tour.dialog : ops->name;
    QString path = g_tour.dir + "/" + QString::fromUtf8(name) + QString::fromUtf8(suffix) + ".png";
    // The drawing surface whole, also where a small screen clips the window.
    if (d->grab().toImage().save(path, "PNG"))
        ++g_tour.saved;
    else
        std::printf("tour: cannot write %s\n", path.toUtf8().constData());
}

void finish() {
    std::printf("tour: %d pictures in %s\n", g_tour.saved, g_tour.dir.toUtf8().constData());
    std::fflush(stdout);
    g_tour.phase = TOUR_DONE;
    quit_requested = true;
}

// The media player is pictured with its library scanned and a song playing, then in its recorder
// and Bluetooth views. Returns true while it has more to do.
bool player_step() {
    const uint32_t waited = tick_get() - g_tour.since;
    switch (g_tour.player_stage) {
    case 0: // the scan that the page started on show
        if ((media_scanning() ||
             (media_device_state() == MEDIA_DEVICE_UDISK && media_song_count_found() == 0)) &&
            waited < TOUR_PLAYER_SCAN_MS)
            return true;
        if (media_device_state() == MEDIA_DEVICE_UDISK && media_player_state() != MEDIA_PLAYER_PLAYING)
            media_play();
        break;
    case 1: // a few seconds of playing, so that the position and the turntable move
        if (waited < TOUR_PLAYER_PLAY_MS) return true;
        save_picture();
        ui_switch_page(PAGE_PLAYER, MEDIA_SOURCE_RECORDER);
        break;
    case 2: // past the source-follow hold, so that the picture shows what the mixer reports
        if (waited < PLAYER_FOLLOW_HOLD_MS + 500) return true;
        save_picture("_recorder");
        ui_switch_page(PAGE_PLAYER, MEDIA_SOURCE_BLUETOOTH);
        break;
    case 3:
        if (waited < PLAYER_FOLLOW_HOLD_MS + 500) return true;
        save_picture("_bluetooth");
        ui_switch_page(PAGE_PLAYER, MEDIA_SOURCE_UDISK);
        return false;
    default:
        return false;
    }
    ++g_tour.player_stage;
    g_tour.since = tick_get();
    return true;
}

} // namespace

int tour_start(const std::string &dir) {
    QString qdir = QString::fromStdString(dir);
    if (!QDir().mkpath(qdir)) {
        std::printf("tour: cannot make the directory %s\n", dir.c_str());
        std::fflush(stdout);
        return -1;
    }
    g_tour = tour_state{};
    g_tour.dir = QDir(qdir).absolutePath();
    g_tour.phase = TOUR_WAIT_READ;
    g_tour.since = tick_get();
    return 0;
}

bool tour_running() {
    return g_tour.phase == TOUR_WAIT_READ || g_tour.phase == TOUR_SETTLE;
}

int tour_saved() {
    return g_tour.saved;
}

void tour_poll() {
    switch (g_tour.phase) {
    case TOUR_WAIT_READ:
        if (!tour_read_settled() && tick_get() - g_tour.since < TOUR_READ_WAIT_MS) return;
        // The pages are the subject: a device list still open is closed, as its demo button would.
        if (Obj *list = device_list_page()) obj_del(list);
        for (int32_t id = 0; id < PAGE_COUNT; ++id)
            if (has_page(id) && page_manager_has(ui_main_manager, id)) g_tour.main_ids.push_back(id);
        if (!show_next()) return finish();
        g_tour.phase = TOUR_SETTLE;
        g_tour.since = tick_get();
        return;
    case TOUR_SETTLE:
        if (tick_get() - g_tour.since < TOUR_SETTLE_MS) return;
        if (g_tour.current == PAGE_PLAYER && !g_tour.dialog) {
            if (player_step()) return;
        } else {
            save_picture();
        }
        if (!show_next()) return finish();
        g_tour.since = tick_get();
        return;
    case TOUR_OFF:
    case TOUR_DONE:
        return;
    }
}
