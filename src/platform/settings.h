#pragma once
#include <cstddef>

// The settings file: "nativecfg.ini" in the working directory, an INI file whose section "app"
// holds the key "LANG" (the language's locale name).
//
// Reading follows the usual INI rules: section and key names without regard to case, blanks
// around names and values ignored, a value in matching quotes unquoted, lines starting with ';'
// or '#' are comments, a UTF-8 byte-order mark is skipped. The first matching key counts.
// Writing keeps every other line of the file (other sections, keys, comments) and its line
// ends, and replaces the file in one step (a temporary file renamed over it), so that a crash
// never leaves half a file.

constexpr const char *SETTINGS_FILE_NAME = "nativecfg.ini";
constexpr size_t SETTINGS_FILE_MAX = 1 << 20; // a larger file is not read, nor rewritten

// The file used; tests point it elsewhere (null: back to "nativecfg.ini").
void settings_set_path(const char *path);
const char *settings_path();

// "LANG" of section "app"; when it is missing or empty, "zh-cn" or "en" by the system's
// language (hostinfo.h). Cut to size - 1 bytes (never inside a UTF-8 character) and terminated.
void settings_read_lang(char *buffer, size_t size);
// Writes "LANG" = value into section "app". 0, or -1 when the value holds a line break or the
// file cannot be written.
int settings_write_lang(const char *value);

// The general form. settings_read: the value's length (before cutting), or -1 when the file,
// section or key is missing. settings_write: 0 or -1; section and key may not hold '[', ']',
// '=' or line breaks, the value no line breaks.
int settings_read(const char *section, const char *key, char *buffer, size_t size);
int settings_write(const char *section, const char *key, const char *value);
