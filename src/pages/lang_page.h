#pragma once
// The language page, shown inside the settings page: two options, English and Simplified Chinese.
// Choosing one writes the language setting; the new language takes effect at the next start, so
// the page only shows a notice asking for a restart.
#include "system/page_manager.h"

extern const page_ops page_set_lang_ops;

enum lang_option : int { LANG_OPTION_EN, LANG_OPTION_ZH, LANG_OPTION_COUNT };
constexpr lvq::coord_t LANG_OPTION_WIDTH = 280;
constexpr lvq::coord_t LANG_OPTION_HEIGHT = 64;

// The checked option (-1 for none, and before the page exists). Tests reach the page's parts by
// name: "lang.en", "lang.zh" and the restart notice "lang.notice".
int lang_page_checked();
