#pragma once
#include <string>

// What the host tells about itself: its language and its temporary directory.

// Whether a locale name stands for Chinese as used in mainland China: language "zh", region
// "CN", and when a script is given, Simplified ("Hans"). Case, '_' or '-' as separators, a
// codeset (".UTF-8") and a modifier ("@...") do not matter: zh_CN, zh_CN.UTF-8, zh-CN and
// zh_Hans_CN qualify; zh, zh_TW, zh_SG, zh_Hant_CN and en_US do not.
bool locale_is_zh_cn(const char *locale);

// The system's language from the environment (LC_ALL, else LC_MESSAGES, else LANG: the first
// that is set and not empty), by the rule above.
bool system_lang_is_zh_cn();
// "zh-cn" when the system's language is Chinese as used in mainland China, else "en".
const char *system_lang_name();

// The temporary directory with a trailing '/': TMPDIR when it names a directory, else /tmp.
std::string temp_dir_path();
