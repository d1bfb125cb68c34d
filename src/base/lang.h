#pragma once

// Interface texts are Simplified Chinese source texts; lang_lookup gives the current language's text.

struct lang_phrase {
    const char *source;      // nullptr ends the list
    const char *translation; // nullptr: no translation, the source is shown
};

struct lang_record {
    const char *name;            // locale name, "en" or "zh-cn"
    const lang_phrase *phrases;  // may be null
};

// "en" then "zh-cn", ending with a record whose name is null.
extern const lang_record lang_table[];

int lang_init(const lang_record *table);  // 0, or -1 when the table or its first entry is absent
int lang_select(const char *name);        // 0 when a record has exactly this name
const char *lang_lookup(const char *text);
const char *lang_current_name();          // nullptr before lang_init

// Start-up choice: the "LANG" setting (may be null or empty), else "zh-cn" when the system's
// language is Chinese as used in mainland China, else "en".
void lang_choose(const char *setting, bool system_is_zh_cn);
