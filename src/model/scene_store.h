#pragma once
#include <cstddef>
#include <cstdint>

// Scenes kept by the mixer in 16 slots ("modes"): the call and save requests with their progress
// display, and the local preset file of factory scene records. The pending requests themselves
// (scene_call_request, scene_save_request, scene_call_pending, scene_save_pending) are kept with
// the other outgoing commands (model/commands.h), the names in model/names.h (scene_name).

constexpr int SCENE_SLOT_COUNT = 16;

// scene_record: 8192 bytes, little-endian: 2607 words, zeros, a 38-byte name at 8152, and at 8190
// the CRC-16 of bytes 0-8189, low byte first.
constexpr size_t SCENE_RECORD_SIZE = 8192;
constexpr size_t SCENE_RECORD_NAME_OFFSET = 8152;
constexpr size_t SCENE_RECORD_NAME_SIZE = 38;
constexpr size_t SCENE_RECORD_CRC_OFFSET = 8190;
constexpr size_t PRESET_STORE_SIZE = SCENE_SLOT_COUNT * SCENE_RECORD_SIZE; // 131072

// The default image, the name "Factory" and its checksum.
void scene_factory_record(uint8_t *out);

enum : int {
    PRESET_STORE_KEPT = 0,    // the file was already exactly 16 factory records
    PRESET_STORE_WRITTEN = 1, // it was missing, of another size or different, and is now correct
    PRESET_STORE_FAILED = -1, // it could not be written; the interface runs on without it
};

// Ensures that file_name in the temporary directory holds 16 factory records. A correct file is
// left untouched; anything else is replaced whole (written beside it, then renamed over it).
int preset_store_ensure(const char *file_name);

// ---------------------------------------------------------------------------------------------
// Interface calls of the scene features (progress overlay, scene page, file dialogs). The
// interface fills the table at start-up; any slot may be null and is then skipped.

struct scene_hooks_table {
    // ui_busy_overlay and its label ui_busy_label, shared by calls, saves, exports and imports.
    bool (*busy_overlay_hidden)();                            // null: counts as hidden
    void (*busy_label_set)(const char *text, uint16_t color); // "" clears the label
    void (*busy_overlay_show)();                              // shows it in front of its parent
    void (*busy_overlay_hide)();
    // Selects the cell of scene slot 0-15 when the scene page exists.
    void (*scene_page_select)(int slot);
    // Export: hands the finished JSON text to the save thread (which scrambles and writes it).
    // The text is only valid during the call.
    void (*export_save)(const char *text, size_t length);
    // Import: starts the file-open thread; it gives the file's bytes to scene_import_handover_put.
    void (*import_dialog_open)();
};

extern scene_hooks_table scene_hooks;

// Empties every slot; for tests.
void scene_hooks_clear();

// ---------------------------------------------------------------------------------------------
// Call and save with their progress display

constexpr uint32_t SCENE_PROGRESS_PERIOD_MS = 100;
constexpr int SCENE_PROGRESS_OVERLAY_TICK = 4; // the overlay appears at this tick (500 ms)
constexpr int SCENE_PROGRESS_FAIL_TICK = 48;   // no confirmation after this tick: failure
constexpr uint32_t SCENE_FAIL_TEXT_MS = 1000;  // the failure text stays this long

// Whether the call/save progress timer runs (a second call or save is refused meanwhile).
bool scene_progress_running();

// The scene page's call and save buttons: unless the progress timer runs, start it for scene
// n (1-16) and send the request. False when refused.
bool scene_call_start(int n);
bool scene_save_start(int n);

// The control-surface scene keys (slot 0-15): refused while the progress timer runs or a call
// (save) is pending; otherwise the scene page selects the slot's cell and the request starts.
bool scene_call_slot(int slot);
bool scene_save_slot(int slot);

// Stops the progress display and its timers at once; for tests and shutdown.
void scene_progress_reset();
