#pragma once
#include <cstddef>
#include <cstdint>

#include "model/param.h"
#include "model/show_file.h"

// A whole show to and from a connected mixer, built on the transfers it already has: the 16 stored
// scenes one after the other through the stored-scene transfer (run quietly), the live words
// through the parameter senders, the strip names through the name senders and the device name
// through a configuration write. A step timer drives it; the interface shows its progress and its
// report through show_transfer_hooks. Main thread only.

constexpr uint32_t SHOW_STEP_MS = 50;
// After the last live word went out: how long the senders (and the owed retries) get to have
// everything acknowledged before the rest is reported as not confirmed.
constexpr uint32_t SHOW_CONFIRM_LIMIT_MS = 15000;

// Whether a live word travels with a show sent to a mixer. Not the words the mixer keeps to itself
// (0-63: meters and system registers such as the factory reset; 2196, the current scene;
// 2269-2280, the media player's owner and the panel lock; 2606, a checksum): a scene call leaves
// exactly these alone too.
bool show_word_is_sent(ParamId id);

struct show_send_report {
    bool scene_written[SHOW_SCENE_COUNT];
    int scenes_written;
    int words_sent, words_unconfirmed;
    int names_sent, names_unconfirmed;
    bool device_name_sent;
    // The link went down during the send: what had not been written by then stays unwritten, and
    // nothing after that point counts as confirmed.
    bool link_lost;
};

struct show_transfer_hooks_table {
    // Progress text, already translated; shown over the pages while a transfer runs.
    void (*progress)(const char *text);
    // The end of a send: the report and its text (already translated).
    void (*sent)(const show_send_report *report, const char *text);
    // The end of a collection: the whole show, or null when it failed (text says why).
    void (*collected)(const show_data *show, const char *text);
};
extern show_transfer_hooks_table show_transfer_hooks;

// Sends a checked show to the connected mixer. False (nothing sent) while a show or scene transfer
// runs.
bool show_send_start(const show_data &show);
// Reads the mixer's 16 stored scenes and takes the live image and names from the interface's own
// copy (read whole from the mixer). False while a show or scene transfer runs.
bool show_collect_start();
bool show_transfer_running();
// Stops a running transfer without a report; for tests and shutdown.
void show_transfer_reset();

// The report as one text, e.g. "Show written: 16 scenes, 2507 words, 40 strip names."
void show_send_report_text(const show_send_report &report, char *dst, size_t size);
