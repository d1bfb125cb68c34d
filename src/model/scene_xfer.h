#pragma once
#include <cstddef>
#include <cstdint>

#include "model/param.h"
#include "model/scene_file.h"

// Stored-scene transfer: export of a slot to a scene file and import of a scene file into a slot.
// Both move the scene's 2607 words, its 40 strip names and its name in blocks (cmds 90-94, 106,
// 107), each request repeated until the mixer answers, as a state machine on a 10 ms timer. The
// file dialogs belong to the interface (scene_hooks); this module takes and gives the bytes.

constexpr uint32_t XFER_STEP_MS = 10;
constexpr uint32_t XFER_RESEND_MS = 100;        // an unanswered request goes out again after this
constexpr uint32_t XFER_COMMIT_RESEND_MS = 500; // the same for the commit
constexpr uint32_t XFER_FAIL_MS = 3000;         // no answer for this long: the transfer fails
constexpr int XFER_BLOCK_WORDS = 60;

// The answers that complete a request; the dispatcher sets them, a new request clears its own.
enum xfer_arrival : int {
    XFER_WORDS_READ,
    XFER_WORDS_WRITTEN,
    XFER_COMMIT_DONE,
    XFER_STRIP_NAME_READ,
    XFER_STRIP_NAME_WRITTEN,
    XFER_SCENE_NAME_READ,
    XFER_SCENE_NAME_WRITTEN,
    XFER_ARRIVAL_COUNT,
};

// The transfer state (main thread): the scene in transit and the outstanding request.
struct xfer_state {
    uint16_t image[PARAM_COUNT];
    char strip_names[SCENE_STRIP_NAME_COUNT][SCENE_NAME_SIZE];
    char scene_name[SCENE_NAME_SIZE];
    int slot;       // of the outstanding request
    uint16_t start; // its first word
    int index;      // its strip-name index
    int pending;    // its kind (xfer_arrival), -1 for none: only its answer is taken
    bool arrived[XFER_ARRIVAL_COUNT];
};
extern xfer_state xfer;

// Requests: each sends one frame at once and records it as outstanding.
void xfer_read_words(int slot, uint16_t start, uint8_t count);
void xfer_write_words(int slot, uint16_t start, uint8_t count); // words >= 2607 go out as 0
void xfer_read_strip_name(int slot, int index);
void xfer_write_strip_name(int slot, int index);
void xfer_read_scene_name(int slot);
void xfer_write_scene_name(int slot);
void xfer_commit(int slot);

// The mixer's answers (cmds 90-94, 106, 107): the whole frame of n bytes.
void xfer_on_frame(const uint8_t *frame, size_t n);

// Clears the transfer state and any running transfer, and routes the answers from the dispatcher.
void scene_xfer_init();

// Export of scene n (1-16): ignored while a transfer runs. On success the JSON text goes to
// scene_hooks.export_save.
void scene_export_start(int n);
bool scene_export_running();

// Import, dialog part (main thread): remembers slot n as the target, discards a file not yet
// taken and asks the interface to open its file dialog.
void scene_import_open_dialog(int n);
// Import, from the file-open thread: unscrambles a copy of the file's bytes and leaves it in the
// hand-over slot (at most one file; a newer one replaces it). Safe from any thread.
void scene_import_handover_put(const uint8_t *file_bytes, size_t n);
// From the file-open thread when its dialog could not be created: empties the hand-over slot.
void scene_import_handover_clear();
// Import, parse part (every 20 ms while the scene page is shown): takes a waiting file, checks it
// and starts the transfer into the target slot, or shows why it was refused. A file waits while
// another transfer runs.
void scene_import_poll();
// Starts the import transfer of a checked scene into slot n; false while a transfer runs.
bool scene_import_start(int n, const scene_content &scene);
bool scene_import_running();

// Quiet transfers (a whole show's 16 scenes in a row): no progress overlay, no toasts, and an
// export's scene stays in `xfer` for the caller instead of going to the save dialog.
void scene_xfer_set_quiet(bool quiet);
enum scene_xfer_outcome : int { XFER_OUTCOME_NONE, XFER_OUTCOME_OK, XFER_OUTCOME_FAILED };
// How the last transfer ended (NONE while it runs or before the first).
scene_xfer_outcome scene_xfer_last_outcome();

// The running transfer's stage (0 when none); for tests.
int scene_xfer_stage();
// Stops a running transfer without messages and forgets the hand-over slot; for tests.
void scene_xfer_reset();
