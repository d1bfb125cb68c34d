#pragma once
// The settings page: a menu of five entries on the left (scenes, copy, network, language, system)
// and, on the right, a title and a page manager of its own that holds the five sub-pages. Page
// events that reach the settings page go on to whichever sub-page is visible. Every visit opens on
// the scene sub-page.
#include "system/page_manager.h"

extern const page_ops page_setting_ops;

constexpr int SETTING_ENTRY_COUNT = 5;
constexpr lvq::coord_t SETTING_MENU_WIDTH = 200;
constexpr lvq::coord_t SETTING_HEADER_HEIGHT = 56;
constexpr lvq::coord_t SETTING_ENTRY_HEIGHT = 64;
constexpr lvq::coord_t SETTING_TITLE_HEIGHT = 36;

// The sub-page of each menu entry, in menu order.
extern const int32_t SETTING_SUB_PAGES[SETTING_ENTRY_COUNT];

// The source text of a sub-page's menu label and title ("模式" for the scene page), "" for ids
// that are not sub-pages of this page.
const char *setting_sub_page_text(int32_t id);

// Sets every text of the page again through lang_lookup (after a language change). Does nothing
// before the page exists.
void settings_retranslate();

// For tests and the tour (null / -1 before the page exists): the menu rows, the checked entry and
// the sub-page manager. Tests reach the other parts by name: "setting.entry<i>.label",
// "setting.title", "setting.header", "setting.header_title".
lvq::Obj *setting_page_entry(int index);
int setting_page_checked_entry();
lvq::Obj *setting_page_manager();
