/*
 * Moves a whole show to or from the mixer as a timer-driven state machine over one shared run
 * record. A start call claims the run and hands over the show data. Each tick then either waits
 * for the current scene transfer, records its result and starts the next, or, late in a send,
 * polls until no live word or name is outstanding. A send ends in a report, a collection in a
 * filled show or a failure text, both delivered through the hooks. The stage is idle again before
 * that final hook runs, while the show data stays allocated until the next run or a reset.
 */
#include "model/show_transfer.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "base/lang.h"
#include "model/app_state.h"
#include "model/commands.h"
#include "model/names.h"
#include "model/owed.h"
#include "model/param_set.h"
#include "model/scene_file.h"
#include "model/scene_xfer.h"
#include "platform/sched.h"
#include "platform/tick.h"

show_transfer_hooks_table show_transfer_hooks;

namespace {

// LIVE_WAIT is reached only by a send, once every scene has been tried; a collection goes from
// SCENES straight back to IDLE.
enum stage : int { IDLE, SCENES, LIVE_WAIT };

struct run_state {
    bool sending = false;
    int stage = IDLE;
    int scene = 0;        // 1-16: the scene in transit, 0 before the first
    bool started = false; // its transfer was started
    uint32_t live_since = 0;
    std::unique_ptr<show_data> show;
    show_send_report report{};
    sched_timer *timer = nullptr;
};

run_state g;

// The translation itself is the snprintf format, so it must take the same two integers in the same
// order.
void progress(const char *format, int a, int b) {
    if (!show_transfer_hooks.progress) return;
    char text[128];
    snprintf(text, sizeof text, lang_lookup(format), a, b);
    show_transfer_hooks.progress(text);
}

// Leaves g.show and g.report alone, because the finish functions still read them after this call.
void end_run() {
    if (g.timer) sched_timer_del(g.timer);
    g.timer = nullptr;
    g.stage = IDLE;
    scene_xfer_set_quiet(false);
}

// Adds the owed writes to the words whose pending bit is still set. The count is not limited to
// the show's words, so another outstanding write keeps it above zero too.
int unconfirmed_words() {
    int n = static_cast<int>(owed_count(OWED_WRITE));
    for (ParamId id = 0; id < PARAM_COUNT; ++id)
        if (pending_test(param_writes, id)) ++n;
    return n;
}

int unconfirmed_names() {
    int n = static_cast<int>(owed_count(OWED_STRIP_NAME_WRITE));
    // The shift binds tighter than &, so this tests bit k, one bit per strip name.
    for (int k = 0; k < STRIP_NAME_COUNT; ++k)
        if (strip_name_writes.mask >> k & 1u) ++n;
    return n;
}

// Only hands the values over; step_live() watches for their confirmation. The sent counts taken
// here are what the report later subtracts the unconfirmed ones from.
void start_live() {
    const show_data &show = *g.show;
    for (ParamId id = 0; id < PARAM_COUNT; ++id) {
        if (!show_word_is_sent(id)) continue;
        param_store(id, show.words[id]);
        ++g.report.words_sent;
    }
    for (int k = 0; k < STRIP_NAME_COUNT; ++k) {
        strip_name_set(k, show.strip_names[k]);
        ++g.report.names_sent;
    }
    if (show.device_name[0] && !strchr(show.device_name, '\n')) {
        // "DEVNAME=" takes 8 characters, so the 16 extra bytes hold it and the terminator beside a
        // full name field.
        char message[SHOW_DEVNAME_FIELD + 16];
        snprintf(message, sizeof message, "DEVNAME=%s", show.device_name);
        config_write(message);
        g.report.device_name_sent = true;
    }
    g.stage = LIVE_WAIT;
    // Taken after everything was handed over, so the limit measures only the wait.
    g.live_since = tick_get();
}

void finish_send() {
    // Once the link is lost in the live stage, even words and names acknowledged earlier count as
    // unconfirmed: 40 names sent gives 40 unconfirmed. This must be decided before end_run()
    // resets the stage.
    if (g.stage == LIVE_WAIT && g.report.link_lost) {
        g.report.words_unconfirmed = g.report.words_sent;
        g.report.names_unconfirmed = g.report.names_sent;
    } else {
        g.report.words_unconfirmed = unconfirmed_words();
        g.report.names_unconfirmed = unconfirmed_names();
    }
    end_run();
    // The interface reads the mixer whole again, so that every page shows what the mixer now holds.
    sync_request_all();
    char text[256];
    show_send_report_text(g.report, text, sizeof text);
    // The hook gets the shared report itself, which the next run overwrites, and a text that lives
    // only for this call.
    if (show_transfer_hooks.sent) show_transfer_hooks.sent(&g.report, text);
}

void finish_collect(bool ok) {
    end_run();
    if (!show_transfer_hooks.collected) return;
    if (!ok) {
        char text[128];
        snprintf(text, sizeof text, lang_lookup("Reading the show failed at scene %d!"), g.scene);
        show_transfer_hooks.collected(nullptr, text);
        return;
    }
    show_data &show = *g.show;
    // The live words are taken after the last scene, from the interface's image as it stands then;
    // the size of show.words sets how much is copied.
    memcpy(show.words, param_image, sizeof show.words);
    for (int k = 0; k < SHOW_STRIP_NAME_COUNT; ++k)
        show_name_set(show.strip_names[k], SHOW_NAME_FIELD, strip_names[k]);
    show_transfer_hooks.collected(&show, lang_lookup("Show read from the mixer."));
}

// Scenes count from 1 and the array from 0, so scene 16 lands in scenes[15]. xfer serves one scene
// after another and must be copied out before the next export starts.
void take_collected_scene() {
    show_scene &scene = g.show->scenes[g.scene - 1];
    show_name_set(scene.name, SHOW_NAME_FIELD, xfer.scene_name);
    for (int k = 0; k < SHOW_STRIP_NAME_COUNT; ++k)
        show_name_set(scene.strip_names[k], SHOW_NAME_FIELD, xfer.strip_names[k]);
    memcpy(scene.words, xfer.image, sizeof scene.words);
}

// One scene after the other; each waits until the previous transfer has ended.
void step_scenes() {
    if (scene_import_running() || scene_export_running()) return;
    // Without a started transfer there is no outcome to take: on the first tick, or after a scene
    // that could not start, the last outcome would belong to something else.
    if (g.started) {
        const bool ok = scene_xfer_last_outcome() == XFER_OUTCOME_OK;
        // A failed scene is only noted in a send, which carries on, but it ends a collection,
        // since a show with a gap is not delivered.
        if (g.sending) {
            g.report.scene_written[g.scene - 1] = ok;
            if (ok) ++g.report.scenes_written;
        } else if (ok) {
            take_collected_scene();
        } else {
            finish_collect(false);
            return;
        }
        g.started = false;
    }
    // Tested after the outcome was taken, so a scene that completed before the loss still counts
    // as written.
    if (g.sending && g.report.link_lost) {
        // No further scene, and no live words: they would go nowhere.
        finish_send();
        return;
    }
    // Tested before the increment, so g.scene stays within 1-16 as an index.
    if (g.scene == SHOW_SCENE_COUNT) {
        if (g.sending)
            start_live();
        else
            finish_collect(true);
        return;
    }
    ++g.scene;
    if (g.sending) {
        const show_scene &from = g.show->scenes[g.scene - 1];
        auto content = std::make_unique<scene_content>();
        memset(content.get(), 0, sizeof *content);
        content->num = g.scene;
        scene_copy_name(content->name, SCENE_NAME_SIZE - 1, from.name);
        for (int k = 0; k < SHOW_STRIP_NAME_COUNT; ++k)
            scene_copy_name(content->strip_names[k], SCENE_NAME_SIZE - 1, from.strip_names[k]);
        memcpy(content->image, from.words, sizeof content->image);
        g.started = scene_import_start(g.scene, *content);
        progress("Writing the show: scene %d of %d...", g.scene, SHOW_SCENE_COUNT);
    } else {
        scene_export_start(g.scene);
        // Whether the export began is read from its running state right after the call.
        g.started = scene_export_running();
        progress("Reading the show: scene %d of %d...", g.scene, SHOW_SCENE_COUNT);
    }
    // A transfer that could not start counts as failed.
    if (!g.started && g.sending) g.report.scene_written[g.scene - 1] = false;
    // A send tries the next scene on the next tick instead.
    if (!g.started && !g.sending) finish_collect(false);
}

void step_live() {
    const int words = unconfirmed_words(), names = unconfirmed_names();
    // At 50 ms a step, the 15000 ms limit allows about 300 polls; what is left then goes into the
    // report.
    if ((words == 0 && names == 0) || g.report.link_lost ||
        tick_get() - g.live_since > SHOW_CONFIRM_LIMIT_MS) {
        finish_send();
        return;
    }
    progress("Writing the show: settings, %d words and %d names left...", words, names);
}

void step(sched_timer *) {
    // Stays set for the rest of the run, even if the link returns. A collection does not watch the
    // link here; a failed scene ends it.
    if (g.sending && !link_online) g.report.link_lost = true;
    if (g.stage == SCENES)
        step_scenes();
    else if (g.stage == LIVE_WAIT)
        step_live();
}

// A refusal changes nothing in g. The caller sets g.show after this returns, which relies on the
// timer not calling step() during its creation.
bool begin(bool sending) {
    if (g.stage != IDLE || scene_import_running() || scene_export_running()) return false;
    g.sending = sending;
    g.stage = SCENES;
    g.scene = 0;
    g.started = false;
    g.report = show_send_report{};
    scene_xfer_set_quiet(true);
    g.timer = sched_timer_create(step, SHOW_STEP_MS, nullptr);
    return true;
}

} // namespace

bool show_word_is_sent(ParamId id) {
    // Also turns away ids past the image, so a true result is a valid index into the words.
    if (id >= PARAM_COUNT || id < 64) return false;
    if (id == PARAM_SCENE_CURRENT || id == PARAM_LAST) return false;
    return id < PARAM_MIXER_OWN_FIRST || id > PARAM_MIXER_OWN_LAST;
}

bool show_send_start(const show_data &show) {
    // Copied before anything else: the argument may be the collected show held in g.show, which
    // the assignment below frees.
    auto copy = std::make_unique<show_data>(show);
    if (!begin(true)) return false;
    g.show = std::move(copy);
    progress("Writing the show: scene %d of %d...", 1, SHOW_SCENE_COUNT);
    return true;
}

bool show_collect_start() {
    auto show = std::make_unique<show_data>();
    show_clear(show.get());
    if (!begin(false)) return false;
    // Frees the show of the previous run, including one handed to the collected hook.
    g.show = std::move(show);
    progress("Reading the show: scene %d of %d...", 1, SHOW_SCENE_COUNT);
    return true;
}

bool show_transfer_running() {
    return g.stage != IDLE;
}

void show_transfer_reset() {
    end_run();
    g.show.reset();
}

// The first counts are the confirmed ones: 40 names sent with 3 unconfirmed reads as 37 strip
// names, and the 3 follow at the end.
void show_send_report_text(const show_send_report &r, char *dst, size_t size) {
    if (!dst || size == 0) return;
    const bool complete =
        r.scenes_written == SHOW_SCENE_COUNT && r.words_unconfirmed == 0 && r.names_unconfirmed == 0;
    std::string text = lang_lookup(complete ? "Show written:" : "Show written in part:");
    char part[160];
    snprintf(part, sizeof part, lang_lookup(" %d of %d scenes, %d words, %d strip names"), r.scenes_written,
             SHOW_SCENE_COUNT, r.words_sent - r.words_unconfirmed, r.names_sent - r.names_unconfirmed);
    text += part;
    if (r.device_name_sent) text += lang_lookup(", the device name");
    text += ".";
    if (r.scenes_written < SHOW_SCENE_COUNT) {
        text += lang_lookup(" Failed scenes:");
        // The report starts with every scene false, so scenes never tried are listed too: if the
        // link goes during scene 5, the list runs from 5 to 16.
        for (int n = 0; n < SHOW_SCENE_COUNT; ++n)
            if (!r.scene_written[n]) text += " " + std::to_string(n + 1);
        text += ".";
    }
    if (r.link_lost) text += lang_lookup(" The link to the mixer was lost.");
    if (r.words_unconfirmed || r.names_unconfirmed) {
        snprintf(part, sizeof part, lang_lookup(" Not confirmed: %d words, %d strip names."),
                 r.words_unconfirmed, r.names_unconfirmed);
        text += part;
    }
    // Passed as an argument, so a percent sign in the text is not read as a format.
    snprintf(dst, size, "%s", text.c_str());
}
