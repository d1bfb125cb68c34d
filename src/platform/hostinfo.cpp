/*
 * Derives the interface language and the temporary directory from environment variables, falling
 * back to English and /tmp.
 */
#include "platform/hostinfo.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

bool locale_is_zh_cn(const char *locale) {
    if (!locale) return false;
    std::string s;
    for (const char *p = locale; *p && *p != '.' && *p != '@'; p++)
        s.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
    // zh_Hans_CN.UTF-8 arrives here as zh_hans_cn and splits into zh, hans and cn; a plain zh
    // stays one part and is refused below.
    std::vector<std::string> parts(1);
    for (char c : s) {
        if (c == '_' || c == '-')
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    if (parts[0] != "zh") return false;
    if (parts.size() == 2) return parts[1] == "cn";
    if (parts.size() == 3) return parts[1] == "hans" && parts[2] == "cn";
    return false;
}

bool system_lang_is_zh_cn() {
    for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char *v = std::getenv(name);
        // The first variable with a value decides alone: LC_ALL=C gives false even when LANG is
        // zh_CN.
        if (v && v[0]) return locale_is_zh_cn(v);
    }
    return false;
}

const char *system_lang_name() {
    return system_lang_is_zh_cn() ? "zh-cn" : "en";
}

std::string temp_dir_path() {
    std::string path = "/tmp";
    const char *dir = std::getenv("TMPDIR");
    struct stat st;
    // stat follows links, so a link to a directory is accepted too.
    if (dir && dir[0] && stat(dir, &st) == 0 && S_ISDIR(st.st_mode)) path = dir;
    if (path.back() != '/') path += '/';
    return path;
}
