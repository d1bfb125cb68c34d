/*
 * Copies a store into a show, and a show back into a store or a running engine. Taking a show
 * copies the live words and the scene words unfiltered; applying one filters only the live words
 * through mixer_owned. sim_engine_apply_show wraps the store version and adds what a running
 * engine needs: transfers reset, the dirty flag, a log line and a report.
 */
#include "sim_show.h"

#include <cstring>

#include "sim_engine.h"
#include "sim_reports.h"

namespace {

bool mixer_owned(size_t id) {
    return id == PARAM_FACTORY_RESET || (id >= SIM_MEDIA_OWNER_FIRST && id <= SIM_MEDIA_OWNER_LAST);
}

} // namespace

void sim_show_from_store(const sim_store *store, show_data *show) {
    show_clear(show);
    show_name_set(show->device_name, sizeof show->device_name, store->devname);
    memcpy(show->words, store->image, sizeof show->words);
    for (int k = 0; k < SHOW_STRIP_NAME_COUNT; ++k)
        show_name_set(show->strip_names[k], SHOW_NAME_FIELD, store->strip_names[k]);
    for (int n = 0; n < SHOW_SCENE_COUNT; ++n) {
        const sim_scene &from = store->scenes[n];
        show_scene &to = show->scenes[n];
        show_name_set(to.name, SHOW_NAME_FIELD, from.name);
        for (int k = 0; k < SHOW_STRIP_NAME_COUNT; ++k)
            show_name_set(to.strip_names[k], SHOW_NAME_FIELD, from.strip_names[k]);
        memcpy(to.words, from.words, sizeof to.words);
    }
}

void sim_store_apply_show(sim_store *store, const show_data &show) {
    // Word by word, not memcpy, so that the mixer's own words are skipped; scene words below are
    // copied whole.
    for (size_t id = 0; id < PARAM_COUNT; ++id)
        if (!mixer_owned(id)) store->image[id] = show.words[id];
    for (int k = 0; k < SIM_STRIP_NAME_COUNT; ++k)
        sim_name_set(store->strip_names[k], show.strip_names[k], SHOW_NAME_FIELD);
    for (int n = 0; n < SIM_SCENE_COUNT; ++n) {
        const show_scene &from = show.scenes[n];
        sim_scene &to = store->scenes[n];
        sim_name_set(to.name, from.name, SHOW_NAME_FIELD);
        for (int k = 0; k < SIM_STRIP_NAME_COUNT; ++k)
            sim_name_set(to.strip_names[k], from.strip_names[k], SHOW_NAME_FIELD);
        memcpy(to.words, from.words, sizeof to.words);
    }
    // An empty or refused name leaves the old one in place. Clearing first keeps a NUL after even
    // a full 32-byte name.
    if (show.device_name[0] && sim_devname_acceptable(show.device_name)) {
        memset(store->devname, 0, sizeof store->devname);
        memcpy(store->devname, show.device_name, strnlen(show.device_name, SIM_DEVNAME_MAX));
    }
}

void sim_engine_apply_show(sim_engine *e, const show_data &show, uint32_t now) {
    sim_store_apply_show(&e->store, show);
    for (sim_xfer &x : e->xfer)
        x = sim_xfer{};
    e->dirty = true;
    sim_engine_log(e, "show loaded");
    // The pairs are read from the image, so the show must already be applied.
    sim_report_pairs(e,
                     {{PARAM_SCENE_CURRENT, e->store.image[PARAM_SCENE_CURRENT]},
                      {PARAM_PANEL_LOCK, e->store.image[PARAM_PANEL_LOCK]}},
                     now);
}
