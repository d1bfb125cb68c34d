#pragma once
// The scene page, shown inside the settings page: the mixer's 16 scene slots as a grid of named
// cells (one of them selected) and five buttons that rename, call, save, import and export the
// selected scene. Calls and saves show their progress through the shared busy overlay (the timer
// lives in model/scene_store.cpp); the control-surface scene keys select a cell here.
#include "system/page_manager.h"

extern const page_ops page_set_mode_ops;

constexpr int SCENE_GRID_ROWS = 3;
constexpr int SCENE_GRID_COLUMNS = 6;
constexpr lvq::coord_t SCENE_CELL_HEIGHT = 120;
constexpr lvq::coord_t SCENE_BUTTON_HEIGHT = 64;
constexpr uint32_t SCENE_IMPORT_WATCH_MS = 20;
constexpr uint16_t SCENE_RENAME_ENTRY_ID = 0xFFFF; // free text for the text entry

enum scene_button : int {
    SCENE_BUTTON_RENAME,
    SCENE_BUTTON_CALL,
    SCENE_BUTTON_SAVE,
    SCENE_BUTTON_IMPORT,
    SCENE_BUTTON_EXPORT,
    SCENE_BUTTON_COUNT,
};

// Selects the cell of scene slot 0-15 (no action runs). Does nothing before the page exists.
void scene_page_select(int slot);

// For tests and the tour: the selected scene (0 when none) and whether the import watch timer
// runs; 0 / false before the page exists. Tests reach the page's parts by name: the name label of
// scene n "scene.cell<n>" (1-16), the buttons "scene.rename", ".call", ".save", ".import", ".export".
int scene_page_selected();
bool scene_page_import_watch_running();
