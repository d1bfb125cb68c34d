#include "app/app_main.h"

#include "app/core/supervision.h"
#include "app/loading_overlay.h"
#include "app/quit_signals.h"
#include "app/rejected_notice.h"
#include "app/startup_trace.h"
#include "app/tour.h"
#include "app/window_state.h"
#include "base/lang.h"
#include "link/discovery.h"
#include "link/frame.h"
#include "link/link_kind.h"
#include "link/transport.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/dispatch.h"
#include "model/engine.h"
#include "model/media_client.h"
#include "model/panel.h"
#include "model/param.h"
#include "model/scene_store.h"
#include "model/state_dump.h"
#include "model/ui_hooks.h"
#include "pages/devinfo_page.h"
#include "pages/network_page.h"
#include "pages/output_page.h"
#include "pages/pages.h"
#include "pages/player_page.h"
#include "platform/asset.h"
#include "platform/hostinfo.h"
#include "platform/settings.h"
#include "platform/sem.h"
#include "platform/tick.h"
#include "remote/remote_control.h"
#include "system/demo_mode.h"
#include "system/device_list.h"
#include "system/key_shortcuts.h"
#include "system/show_dialogs.h"
#include "system/lock_screen.h"
#include "system/nav_bar.h"
#include "system/page_manager.h"
#include "system/password_dialog.h"
#include "system/reset_dialog.h"
#include "system/scene_file_dialogs.h"
#include "widgets/lvq/lvq.h"
#include "widgets/lvq/widgets/label.h"
#include "widgets/native_edit.h"
#include "widgets/text_entry.h"
#include "widgets/ui_toolkit.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace lvq;

namespace {

constexpr uint32_t LOOP_WAIT_MS = 20;       // the longest wait while something polls each pass
constexpr uint32_t LOOP_IDLE_MAX_MS = 1000; // the longest sleep with nothing due
constexpr const char *PRESET_FILE = "preset.bin";
constexpr int WINDOW_ICON_PX = 64;

app_options g_options;
AppWindow *g_window = nullptr;

void print(const char *text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

// ---- what the engine asks of the interface ----

// Hands an engine notice to a slot of the shown page, with the page's container.
template <auto Slot, typename... Args> void to_current_page(Args... args) {
    Obj *c = nullptr;
    const page_ops *ops = ui_current_page(&c);
    if (ops && ops->*Slot) (ops->*Slot)(c, args...);
}

void hook_page_on_param(ParamId id, uint16_t value, int origin) {
    to_current_page<&page_ops::on_param>(id, value, static_cast<uint8_t>(origin));
}

bool hook_pages_ready() {
    return ui_current_page_id() != PAGE_COUNT;
}

void hook_nav_bar_meter(uint8_t group, uint8_t index, double level_db) {
    nav_bar_set_meter(nav_bar_get(), group, index, level_db);
}

void hook_toast(const ui_toast *t) {
    if (t) ui_toast_show(t->text, t->color, t->ms, ui_font_get(t->font_px, 0), t->modal);
}

void hook_nav_bar_online(bool online) {
    nav_bar_set_online(nav_bar_get(), online);
}

// Hands a control-surface event to a slot of the main manager's page of an id, when that page
// has been built.
template <auto Slot, typename... Args> void to_created_page(int page_id, Args... args) {
    Obj *c = page_manager_container(ui_main_manager, page_id);
    const page_ops *ops = c && page_id >= 0 && page_id < PAGE_COUNT ? page_table[page_id] : nullptr;
    if (ops && ops->*Slot) (ops->*Slot)(c, args...);
}

bool busy_overlay_hidden() {
    return !ui_busy_overlay || obj_has_flag(ui_busy_overlay, LV_OBJ_FLAG_HIDDEN);
}

void busy_label_set(const char *text, uint16_t color) {
    if (!ui_busy_label) return;
    label_set_text(ui_busy_label, text ? text : "");
    obj_set_style_text_color(ui_busy_label, color, LV_PART_MAIN);
}

void busy_overlay_show() {
    if (!ui_busy_overlay) return;
    obj_clear_flag(ui_busy_overlay, LV_OBJ_FLAG_HIDDEN);
    obj_move_foreground(ui_busy_overlay);
}

void busy_overlay_hide() {
    if (ui_busy_overlay) obj_add_flag(ui_busy_overlay, LV_OBJ_FLAG_HIDDEN);
}

// ---- waiting for the next pass ----

// The event dispatcher the loop waits in; the reader threads wake it (wakeUp is thread-safe).
std::atomic<QAbstractEventDispatcher *> g_loop_dispatcher{nullptr};

// Fires when the wait's deadline comes; the wait itself returns after any event.
class LoopAlarm : public QObject {
public:
    using QObject::QObject;

protected:
    void timerEvent(QTimerEvent *) override {}
};

// app_wake's listener (reader threads, the scene-file reader, the dispatcher): with rx_sem
// released, the loop's wait for window events ends at once.
void loop_wake() {
    if (QAbstractEventDispatcher *d = g_loop_dispatcher.load(std::memory_order_acquire)) d->wakeUp();
}

// Takes every count of rx_sem; true when there was one (frames arrived, or the dispatcher wants
// the next pass without a wait).
bool sem_take_all(sem_handle *sem) {
    bool taken = false;
    while (sem && sem_count(sem) > 0 && sem_wait(sem, 0) == -1)
        taken = true;
    return taken;
}

// How long the loop may sleep before its next pass: until the first deadline of the timers, the
// input reads, the animations, the senders and the media client. Frames and window events end
// the sleep themselves. While anything moves (a gesture, an animation, requests waiting for the
// senders, the tour, a transport without a reader thread, which is polled) a pass still comes at
// least every LOOP_WAIT_MS; only with everything still does the loop sleep longer.
uint32_t loop_wait_budget() {
    uint32_t wait = timer_handler_next_due_ms(LOOP_IDLE_MAX_MS);
    bool moving = anim_next_step_ms(UINT32_MAX) != UINT32_MAX ||
                  indev_next_read_ms(UINT32_MAX) != UINT32_MAX || tour_running();
    if (dispatch_enabled) {
        wait = media_next_due_ms(wait);
        moving = moving || link_dispatch_next_due_ms(UINT32_MAX) != UINT32_MAX || link_kind == LINK_KIND_TCP;
        wait = link_dispatch_next_due_ms(wait);
    }
    return moving ? std::min(wait, LOOP_WAIT_MS) : wait;
}

// Sleeps until a frame arrives, a window event comes (input, paint requests, posted calls) or
// `ms` pass, whichever is first. The events are processed by the wait, so a paint requested in
// the last pass happens now.
void loop_wait(uint32_t ms) {
    sem_handle *sem = rx_sem.load(std::memory_order_acquire);
    QAbstractEventDispatcher *d = QAbstractEventDispatcher::instance();
    if (!d) {
        sem_wait(sem, ms);
        return;
    }
    g_loop_dispatcher.store(d, std::memory_order_release);
    if (sem_take_all(sem) || ms == 0) return;
    static QPointer<LoopAlarm> alarm;
    if (!alarm) alarm = new LoopAlarm(QCoreApplication::instance());
    const int id = alarm->startTimer(std::chrono::milliseconds(ms), Qt::PreciseTimer);
    d->processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    alarm->killTimer(id);
    sem_take_all(sem);
}

// ---- the wheel ----

void wheel_key(Event *e) {
    uint32_t key = event_get_key(e);
    if (key == LV_KEY_LEFT)
        panel_step(0, 1);
    else if (key == LV_KEY_RIGHT)
        panel_step(0, -1);
}

// The program's icon: the bar's colours and the model name.
QIcon program_icon() {
    QPixmap pm(WINDOW_ICON_PX, WINDOW_ICON_PX);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(color_to_qcolor(0x4208));
    p.setPen(QPen(color_to_qcolor(0x07E0), 3));
    p.drawRoundedRect(QRectF(2, 2, WINDOW_ICON_PX - 4, WINDOW_ICON_PX - 4), 10, 10);
    QFont f;
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, WINDOW_ICON_PX, WINDOW_ICON_PX), Qt::AlignCenter, "M20");
    return QIcon(pm);
}

} // namespace

QWidget *main_window_find() {
    return g_window;
}

const app_options &app_current_options() {
    return g_options;
}

void app_hooks_install() {
    ui_hooks.page_on_param = hook_page_on_param;
    ui_hooks.page_on_scene_name = to_current_page<&page_ops::on_scene_name, int, const char *>;
    ui_hooks.page_on_strip_name = to_current_page<&page_ops::on_strip_name, int, const char *>;
    ui_hooks.pages_ready = hook_pages_ready;
    ui_hooks.nav_bar_set_meter = hook_nav_bar_meter;
    ui_hooks.loading_overlay_hide = loading_overlay_hide;
    ui_hooks.rejected_notice_show = rejected_notice_show;
    ui_hooks.toast_show = hook_toast;
    ui_hooks.lock_screen_open_unlock = lock_screen_open_unlock;
    ui_hooks.lock_screen_hide = lock_screen_hide;
    ui_hooks.password_change_succeeded = password_dialog_close;
    ui_hooks.factory_reset_succeeded = reset_dialog_close;
    ui_hooks.devinfo_set_name = devinfo_set_name;
    ui_hooks.devinfo_set_firmware = devinfo_set_firmware;
    ui_hooks.network_on_value = network_on_value;
    ui_hooks.network_on_saved = network_on_saved;
    ui_hooks.network_on_scan_result = network_on_scan_result;
    ui_hooks.headphone_popup_show = headphone_popup_show;

    panel_hooks.current_page_id = [] { return static_cast<int>(ui_current_page_id()); };
    panel_hooks.page_shown_index = [](int id) { return pages_shown_index(id); };
    panel_hooks.switch_page = [](int id, int32_t argument) { ui_switch_page(id, argument); };
    panel_hooks.page_created = [](int id) { return page_manager_container(ui_main_manager, id) != nullptr; };
    panel_hooks.page_on_key = to_created_page<&page_ops::on_key, uint16_t>;
    panel_hooks.page_on_step = to_created_page<&page_ops::on_step, int, int16_t>;

    scene_hooks.busy_overlay_hidden = busy_overlay_hidden;
    scene_hooks.busy_label_set = busy_label_set;
    scene_hooks.busy_overlay_show = busy_overlay_show;
    scene_hooks.busy_overlay_hide = busy_overlay_hide;
    scene_file_dialogs_install();
    show_dialogs_install();

    supervision_hooks.loading_overlay_show = loading_overlay_show;
    supervision_hooks.nav_bar_set_online = hook_nav_bar_online;
    supervision_hooks.device_list_is_open = device_list_is_open;
    player_page_install();
}

void app_build_ui() {
    param_defaults_init();
    panel_init();
    param_defaults_build(param_image, PARAM_COUNT);
    engine_init();
    media_init();
    app_wake_listener.store(loop_wake, std::memory_order_release);
    link_open(app_wake);
    app_hooks_install();
    // every page switch closes the typed entry and the edit icon
    text_entry_install_page_hooks();
    // the keyboard's shortcuts beyond the arrow keys
    key_shortcuts_install();
    page_ops_register_all();

    Obj *scr = scr_act();
    ui_root = obj_create(scr);
    ui_root->setObjectName("ui_root");
    ui_style_box(ui_root, LV_PCT(100), LV_PCT(100), 0, LV_OPA_TRANSP, 0x0000, 0, 0);
    ui_style_flex(ui_root, LV_FLEX_FLOW_COLUMN, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START, LV_FLEX_ALIGN_START,
                  0);
    obj_clear_flag(ui_root, LV_OBJ_FLAG_SCROLLABLE);
    obj_add_event_cb(
        ui_root, [](Event *) { ui_root = nullptr; }, LV_EVENT_DELETE, nullptr);
    ui_busy_overlay_create();
    if (nav_bar_enabled) nav_bar_create(ui_root);
    static const int32_t MAIN_IDS[] = {0, 1, 2, 3, 4, 5, 6, 7};
    ui_main_manager = page_manager_create(ui_root, MAIN_IDS, 8);
    ui_main_manager->setObjectName("main_manager");
    obj_set_flex_grow(ui_main_manager, 1);
    ui_switch_page(PAGE_HOME, 0);

    app_sem_create();
    dispatch_enabled = true;
}

void app_wheel_install() {
    // The pointer's wheel is this platform's encoder: one notch is one key to the focused object.
    Obj *scr = scr_act();
    if (!scr) return;
    Obj *o = obj_create(scr);
    o->setObjectName("wheel_target");
    obj_remove_style_all(o);
    obj_set_size(o, 1, 1);
    obj_set_style_bg_opa(o, LV_OPA_TRANSP, LV_PART_MAIN);
    obj_clear_flag(o, LV_OBJ_FLAG_CLICKABLE | LV_OBJ_FLAG_SCROLLABLE);
    obj_add_flag(o, LV_OBJ_FLAG_HIDDEN);
    Group *g = group_create();
    group_add_obj(g, o);
    group_set_default(g);
    group_focus_obj(o);
    group_set_editing(g, true);
    obj_add_event_cb(o, wheel_key, LV_EVENT_KEY, nullptr);
}

int app_init(int argc, char **argv) {
    startup_trace_mark("Qt and window");
    char lang[16];
    settings_read_lang(lang, sizeof lang);
    lang_init(lang_table);
    lang_choose(lang, system_lang_is_zh_cn());

    local_datacenter = local_service_probe();
    std::printf("local device: %s\r\n", local_datacenter ? "true" : "false");
    print("parsing cmdline...\n");
    std::string message;
    cmdline_result parsed = cmdline_parse(argc, argv, &g_options, &message);
    if (parsed == CMDLINE_HELP) {
        print(message.c_str());
        print(WINDOW_USAGE);
        quit_requested = true; // nothing more to do: the loop does not run
        return 0;
    }
    if (parsed != CMDLINE_OK) {
        print(message.c_str());
        return 1;
    }
    cmdline_apply(g_options);
    print("parse cmdline finished!\n");
    startup_trace_mark("probe and command line");

    ui_fonts_init();
    obj_set_style_text_font(scr_act(), ui_font_20, LV_PART_MAIN);
    startup_trace_mark("fonts");
    native_edit_create();
    // Without a hardware keyboard only the on-screen one can type.
    if (g_options.osk || text_entry_touch_only()) text_entry_set_backend(TEXT_ENTRY_OSK);
    app_build_ui();
    startup_trace_mark("interface");

    if (g_options.connect) {
        // As the device list's connect button would, without the list.
        link_set_peer(g_options.connect);
        sync_request_all();
    } else if (g_options.demo) {
        demo_start();
    } else {
        device_list_open();
    }
    app_wheel_install();
    // OSC and MIDI go through the same model as a touch; off unless asked for.
    remote_config remote{g_options.osc_port, g_options.osc_bind, g_options.osc_raw, g_options.midi_port,
                         g_options.midi_map};
    remote_config_from_settings(&remote, g_options.osc_bind_given);
    remote_start(remote);
    supervision_start();
    if (!g_options.tour_dir.empty() && tour_start(g_options.tour_dir) != 0) return 1;
    return 0;
}

void app_poll_nowait() {
    QCoreApplication::processEvents();
    if (g_window && g_window->close_requested()) quit_requested = true;
    timer_handler();
    if (dispatch_enabled) link_dispatch();
    if (tour_running()) tour_poll();
}

uint32_t app_loop_wait_ms() {
    return loop_wait_budget();
}

void app_poll() {
    if (tick_is_fake())
        sem_wait(rx_sem.load(std::memory_order_acquire), LOOP_WAIT_MS); // advances the fake clock
    else
        loop_wait(loop_wait_budget());
    app_poll_nowait();
}

int app_main(int argc, char **argv) {
    preset_store_ensure(PRESET_FILE);
    // A peer that goes away must not end the program through a broken pipe.
    std::signal(SIGPIPE, SIG_IGN);

    for (int i = 1; i < argc; ++i) {
        switch (cmdline_early_option(argv[i])) {
        case EARLY_MKDEF:
            return preset_store_ensure(PRESET_FILE) == PRESET_STORE_FAILED ? 1 : 0;
        case EARLY_WDC:
            print("waiting datacenter...\n");
            print(local_service_wait() ? "ok!\n" : "error!\n");
            break;
        case EARLY_NONE:
            break;
        }
    }

    window_options win_opts;
    std::string win_message;
    if (!window_options_take(&argc, argv, &win_opts, &win_message)) {
        print(win_message.c_str());
        return 1;
    }

    // A forced scale is Qt's own device scale: the window stays a 1280 x 800 surface in its logical
    // pixels, drawn crisp at the factor on the 1:1 path, which repaints only what changed (the
    // scaled scene path repaints far more and is left to windows the surface must be fitted into).
    if (win_opts.scale > 0.0) {
        const double base =
            qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qgetenv("QT_SCALE_FACTOR").toDouble() : 1.0;
        qputenv("QT_SCALE_FACTOR", QByteArray::number(win_opts.scale * (base > 0.0 ? base : 1.0)));
        win_opts.scale = 0.0;
    }

    asset_volume_mount();
    std::srand(tick_get());

    QApplication app(argc, argv);
    ui_images_from_volume();
    auto window = std::make_unique<AppWindow>(QStringLiteral("KT-M20"));
    window->setWindowIcon(program_icon());
    startup_trace_install(window->display());
    if (!window_show(window.get(), win_opts)) return -1;
    g_window = window.get();

    // SIGUSR1 writes the state file of a running program (-dump-state), for soak comparisons.
    quit_signals_install([] {
        if (!g_options.dump_state.empty()) state_dump_write(g_options.dump_state.c_str());
    });
    int status = app_init(argc, argv);
    if (status == 0) {
        while (!quit_requested)
            app_poll();
    }
    dispatch_enabled = false;
    remote_stop();
    supervision_stop();
    link_close();
    scene_file_dialogs_join();
    if (status == 0 && !g_options.dump_state.empty() && !state_dump_write(g_options.dump_state.c_str())) {
        std::fprintf(stderr, "cannot write the state to '%s'\n", g_options.dump_state.c_str());
        status = 1;
    }
    quit_signals_remove();
    if (status == 0) window_state_write(window->remembered_geometry(), window->isFullScreen());
    g_window = nullptr;
    return status;
}
